#pragma once

#include <QColor>
#include <QString>
#include <vector>

#include "common/Contact.h"
#include "link/Frames.h"
#include "link/LinkTestSupport.h"
#include "link/TesterLink.h"
#include "sim/Cable.h"
#include "sim/SimTester.h"
#include "support/TestSupport.h"
#include "testing/Pruefanzeige.h"

// The cable the series tests define, and a defective one of it: 1/5-2/5
// missing, 1/7-1/8 extra. One definition for all files of this folder.
inline const QString soll = "1/5 2/5\n1/6 2/6\n1/10 1/11";
inline const QString defekt = "1/6 2/6\n1/10 1/11\n1/7 1/8";

// Records everything a series shows.
class RecordingAnzeige : public Pruefanzeige {
 public:
  void statusZeigen(Kabelstatus s, const QString& text, const QColor& farbe) override {
    status.push_back(s);
    texte.push_back(text);
    farben.push_back(farbe);
  }
  void zyklenZeigen(int n) override { zyklen.push_back(n); }
  void zyklenVerbergen() override { ++verborgen; }
  int stueckzahl() const override { return stueck; }
  void stueckzahlSetzen(int n) override { stueck = n; }
  void kabelErwartet() override { ++erwartet; }
  void ergebnisZeigen(const Kabelbefund& b) override { befunde.push_back(b); }
  void serverZeigen(const Ergebnisablage::Lage& l) override { lagen.push_back(l); }
  void listeNeuGeladen(const QString& text) override { listenHinweise.push_back(text); }
  void laufBeginnt() override { ++begonnen; }
  void laufEndet() override { ++beendet; }

  std::vector<Kabelstatus> status;
  std::vector<QString> texte;
  std::vector<QColor> farben;
  std::vector<int> zyklen;
  std::vector<Kabelbefund> befunde;
  std::vector<Ergebnisablage::Lage> lagen;
  std::vector<QString> listenHinweise;
  int stueck = 0, verborgen = 0, erwartet = 0, begonnen = 0, beendet = 0;
};

// A database, the in-process simulated tester on port 1 and a link to it.
struct LaufFixture {
  LaufFixture();
  DbFixture f;
  FakeEventPump pump;
  SimulatedPort port{pump};
  sim::SimTester tester;
  TesterLink link{port, pump};
  RecordingAnzeige anzeige;

  // A customer, a project with the connections of `kabel` (lines "1/5 2/7")
  // filed under it, opened for testing with records on.
  int projektAnlegen(const QString& kunde, const QString& projekt, const QString& kabel);
  // Number of "GI" commands sent so far.
  int giGesendet() const;
};

sim::Cable kabel(const QString& text);
// A partner table from "p:q" pairs, all other points naming themselves.
PartnerTable partner(std::initializer_list<std::pair<int, int>> paare);
// One cycle frame of a partner table, as the tester sends it.
QByteArray frameAus(const PartnerTable& t, char marker = 'G');
// Connection rows of a cable text (Laufnummer = test point of the second contact).
std::vector<ConnectionRow> zeilen(const QString& text);
