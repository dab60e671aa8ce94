#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

#include "store/Pruefergebnisse.h"
#include "testing/Pruefanzeige.h"

class Datenbank;
struct AppState;

// Writes the kept history of a test series: one row per judged cable in
// Pruefergebnisse, whatever the project's recording switch says, with the
// names of project, customer and tester as they are at the start of the
// series, the bench and the series' own id.
class Pruefverlauf {
 public:
  Pruefverlauf(Datenbank& db, AppState& state);

  // A new series: a fresh id, and the open project's names are read.
  void serieBeginnen();
  // The row of cable `folge` (from 1) of the series, with its verdict and
  // what was wrong, in the language of the series. Joins the caller's
  // transaction, so the history and the test record go in together.
  bool eintragen(int folge, Kabelergebnis ergebnis, const Fehlerbild& fehler);
  // The row eintragen() writes, for a caller that stores it itself.
  Pruefergebnisse::Ergebnis ergebnis(int folge, Kabelergebnis ergebnis, const Fehlerbild& fehler);

  QString serie() const { return serie_; }

  // The clock of the rows (replaced in tests) and the bench's name.
  std::function<QDateTime()> jetzt = [] { return QDateTime::currentDateTime(); };
  QString platz;

 private:
  Datenbank& db_;
  AppState& state_;
  QString serie_;
  QString kunde_;
  int kundeVon_ = -1;  // the project kunde_ was read for
};
