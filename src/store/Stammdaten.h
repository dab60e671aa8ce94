#pragma once

#include <QString>
#include <optional>

// A row of the customers or the testers: the columns both dialogs show.
struct Stammsatz {
  int Laufnummer = 0;
  QString Pruefername;
  QString Bemerkungen;
};

// Why a row may not be deleted: the localised message (number, title) that
// says so. Message 0: there is nothing to tell, the row is simply not offered
// for deletion (the administrator).
struct Loeschsperre {
  int meldung = 0;
  int titel = 0;
};

// Outcome of a delete: gone, refused for the reason in the Loeschsperre, or
// failed in the database (already reported by it).
enum class Loeschergebnis { Geloescht, Gesperrt, Fehler };
