#pragma once

#include <optional>
#include <vector>

#include "store/Kabelsuche.h"

// What learning, reading out and programming need of the windows around
// them. Every call has a do-nothing default, so the command line and tests
// override only what they watch.
class TesterAnzeige {
 public:
  virtual ~TesterAnzeige() = default;
  // Mouse pointer: hourglass (true) or arrow.
  virtual void Sanduhr(bool) {}
  // The editor's menus disappear while the tester is busy, and come back.
  virtual void Menues_Sperren() {}
  virtual void Menues_Freigeben() {}
  // The main window's read counter and its label.
  virtual void ZyklusCounterZeigen(bool) {}
  virtual void ZyklusCounterSetzen(int) {}
  // The main window's way back when the tester did not identify itself.
  virtual void ZurueckButtonZeigen() {}
  // Offers the projects with the same connections (modal); returns the one
  // the user took, or nothing on cancel.
  virtual std::optional<GleichesKabel> GleicheKabelWaehlen(const std::vector<GleichesKabel>&) { return std::nullopt; }
  // The editor's title after the open project changed.
  virtual void FormnameAendern() {}
  // The working list now holds a list that no project stores (learnt or
  // read out): a change to save.
  virtual void ArbeitslisteGeaendert() {}
  // The working list holds a new list (learnt, read out, or the stored list
  // of a project taken from the finder): the editor shows it again, in place.
  virtual void ListeNeuLaden() {}
};
