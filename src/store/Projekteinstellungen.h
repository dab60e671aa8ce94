#pragma once

#include <QString>
#include <vector>

#include "store/Projekte.h"

class Datenbank;

// A customer or tester as the settings dialog lists it.
struct NamenEintrag {
  int Laufnummer = 0;
  QString Name;
};

// The reads and writes of the project settings dialog that the settings row
// (Einstellungen) and the project list (Projekte) do not offer. Every text is
// a bound parameter.
namespace Projekteinstellungen {
// Every customer / tester, the hidden number-0 rows included, by number.
std::vector<NamenEintrag> kunden(Datenbank& db);
std::vector<NamenEintrag> pruefer(Datenbank& db);
// Writes the settings columns of a project row (cycles, supplier, adapter,
// cable name and number, customer, order number, tester, the four diagram
// colours, buzzer, long cables, report).
bool speichern(Datenbank& db, const Projekt& p);
}  // namespace Projekteinstellungen
