#pragma once

#include <QColor>
#include <QString>

#include "testing/Verbindungsvergleich.h"

// States of the status field during a test series.
enum class Kabelstatus { KabelStecken, Pruefung, OK, Defekt, Wackelkontakt };

// Text of the status field in the language Sprache (1 German, else English)
// and its colour.
QString kabelstatusText(Kabelstatus s, int sprache);
QColor kabelstatusFarbe(Kabelstatus s);

enum class Kabelergebnis { OK, Defekt, Wackelkontakt };

// What one tested cable came to.
struct Kabelbefund {
  Kabelergebnis ergebnis = Kabelergebnis::OK;
  // Number of its test record (as in the report); without records the
  // cable's number within the series.
  int nr = 0;
  Fehlerbild fehler;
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
  // Start and end of the series (the window shows and hides its controls).
  virtual void laufBeginnt() {}
  virtual void laufEndet() {}
};
