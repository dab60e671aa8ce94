#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "common/Contact.h"
#include "link/TesterBelegung.h"
#include "store/Datenbanken.h"
#include "store/Kabelsuche.h"

class Meldungen;
class TesterLink;
class TesterAnzeige;
struct AppState;

// Learning a good cable from the tester: several reads into the working
// list, then the search for stored projects with the same connections.
// The menu entry's work without the window: the editor supplies the
// display, the command line a quiet one.
class KabelLernen {
 public:
  // The working lists and settings in db.lokal(); the finder asks db.gemeinsam().
  KabelLernen(Datenbanken db, AppState& state, Meldungen& meldungen, TesterLink& link, TesterAnzeige& anzeige)
      : db_(db.lokal()), beide_(db), state_(state), meldungen_(meldungen), link_(link), anzeige_(anzeige) {}

  struct Ergebnis {
    bool gelernt = false;             // every read arrived; the list is the last read
    int lesungen = 0;                 // reads completed
    bool unterschiedlich = false;     // two reads of the run differed
    bool projektUebernommen = false;  // the user took an equal stored project
    bool abgelehnt = false;           // another operation held the tester: nothing was done
    std::vector<GleichesKabel> gleicheKabel;
  };

  // Number of reads for a stored cycle count: its low byte, 0 read as 1.
  static int Leseanzahl(int pruefzyklen);

  // The learning run. `lesungen` overrides the stored count (command line).
  // On success the working list holds the last read and, as the very last
  // step, the display is asked to show it again.
  // The run holds the link throughout: `belegung` when the caller acquired
  // it already, else taken here; while another operation holds it the run
  // is refused with a box and touches nothing.
  Ergebnis mnuKabelLernen_Click(std::optional<int> lesungen = std::nullopt);
  Ergebnis mnuKabelLernen_Click(TesterBelegung belegung, std::optional<int> lesungen = std::nullopt);

  // The warning shown when reads differed.
  static QString UnterschiedText(int sprache);

 private:
  Ergebnis lernen(std::optional<int> lesungen);

  Datenbank& db_;
  Datenbanken beide_;
  AppState& state_;
  Meldungen& meldungen_;
  TesterLink& link_;
  TesterAnzeige& anzeige_;
};
