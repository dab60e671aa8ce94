#pragma once

#include <QColor>
#include <QString>

#include "store/Ergebnisablage.h"
#include "testing/Verbindungsvergleich.h"

// States of the status field during a test series.
enum class Kabelstatus { KabelStecken, Pruefung, OK, Defekt, Wackelkontakt };

// Text of the status field in the language Sprache (1 German, else English)
// and its colour.
QString kabelstatusText(Kabelstatus s, int sprache);
QColor kabelstatusFarbe(Kabelstatus s);
// The status field's text of a verdict that could not be stored.
QString nichtGespeichertText(Kabelstatus s, int sprache);

// The line that tells how the bench stands with its server (empty when all
// is well and nothing happened), in the language `sprache`.
QString serverlageText(const Ergebnisablage::Lage& lage, int sprache);

enum class Kabelergebnis { OK, Defekt, Wackelkontakt };

// What one tested cable came to.
struct Kabelbefund {
  Kabelergebnis ergebnis = Kabelergebnis::OK;
  // Number of its test record (as in the report); without records the
  // cable's number within the series.
  int nr = 0;
  Fehlerbild fehler;
  // The result could be neither stored nor queued: the verdict is shown as
  // not kept and the series ends.
  bool nichtGespeichert = false;
};

// Everything a test series shows. The main window shows it in its status
// field, cycle counter and piece counter; the command line prints it.
class Pruefanzeige {
 public:
  virtual ~Pruefanzeige() = default;

  // The status field: its state, its text and its colour.
  virtual void statusZeigen(Kabelstatus zustand, const QString& text, const QColor& farbe) = 0;
  // Cycle counter: shown with a value while a cable is measured.
  virtual void zyklenZeigen(int zyklen) = 0;
  virtual void zyklenVerbergen() = 0;
  // The piece counter. The user may change it while the series waits; the
  // series reads it whenever it sends it to the tester.
  virtual int stueckzahl() const = 0;
  virtual void stueckzahlSetzen(int n) = 0;
  // A new cable is awaited: the measured connections of the last one leave
  // the diagram.
  virtual void kabelErwartet() = 0;
  // A cable was judged: OK, defect (with what is wrong) or loose contact
  // (with the contacts that flickered).
  virtual void ergebnisZeigen(const Kabelbefund& befund) = 0;
  // How the bench stands with its server: out of reach (its results go to
  // the bench's queue), back again, results handed in.
  virtual void serverZeigen(const Ergebnisablage::Lage& lage) { (void)lage; }
  // Another bench saved the project during the series: its list is the
  // nominal list from the next cable on; `text` says so.
  virtual void listeNeuGeladen(const QString& text) { (void)text; }
  // Start and end of the series (the window shows and hides its controls).
  virtual void laufBeginnt() {}
  virtual void laufEndet() {}
};
