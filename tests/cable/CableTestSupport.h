#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "cable/TesterAnzeige.h"
#include "common/Contact.h"
#include "link/LinkTestSupport.h"
#include "link/TesterLink.h"
#include "sim/SimTester.h"
#include "support/TestSupport.h"

// A display that records what the operations asked of it and answers the
// finder from a script.
struct RecordingAnzeige : TesterAnzeige {
  std::vector<int> zaehler;
  bool zurueck = false;
  int gesperrt = 0, freigegeben = 0, formname = 0, geschlossen = 0;
  std::vector<std::vector<GleichesKabel>> angeboten;
  std::optional<int> wahl;  // index of the entry to take, nothing for cancel

  void Menues_Sperren() override { ++gesperrt; }
  void Menues_Freigeben() override { ++freigegeben; }
  void ZyklusCounterSetzen(int n) override { zaehler.push_back(n); }
  void ZurueckButtonZeigen() override { zurueck = true; }
  std::optional<GleichesKabel> GleicheKabelWaehlen(const std::vector<GleichesKabel>& t) override {
    angeboten.push_back(t);
    if (wahl && *wahl < static_cast<int>(t.size())) return t[*wahl];
    return std::nullopt;
  }
  void FormnameAendern() override { ++formname; }
  void EditorSchliessen() override { ++geschlossen; }
};

// An in-memory port that lets a test change the device before a command reaches it.
struct HookedPort : SimulatedPort {
  using SimulatedPort::SimulatedPort;
  std::function<void(const QByteArray&)> beforeWrite;
  bool write(const QByteArray& bytes) override {
    if (beforeWrite) beforeWrite(bytes);
    return SimulatedPort::write(bytes);
  }
};

// A database, the simulated tester on port 1 and a link to it.
struct TesterFixture : DbFixture {
  TesterFixture();
  FakeEventPump pump;
  HookedPort port{pump};
  sim::SimTester tester;
  TesterLink link{port, pump};
  RecordingAnzeige anzeige;

  // The commands written, without STX, ETX and parameters.
  std::vector<QByteArray> befehle() const;
  int anzahl(const QByteArray& befehl) const;

  std::vector<ConnectionRow> zeilen(const QString& tabelle);
  // Stores a project with its connections; returns its number.
  int projekt(int nr, const QString& name, int kunde, const std::vector<ConnectionRow>& rows,
              bool protokoll = false);
  void kunde(int nr, const QString& name);
};

// Oriented connection rows from "c/p c/p" pairs; Laufnummer = test point of
// the second contact.
std::vector<ConnectionRow> rows(std::initializer_list<std::pair<Contact, Contact>> pairs);
sim::Cable cableOf(const std::vector<ConnectionRow>& rows);
