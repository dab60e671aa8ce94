#pragma once

#include "link/Parameterbefehl.h"
#include "link/TesterLink.h"

class Datenbank;
class Meldungen;
struct Einstellungen;

// The ports of the settings row; the delivered ones (port 1, search on)
// when the row cannot be read.
PortEinstellungen portEinstellungen(Datenbank& db);

// Ties a link to the program: it tries the ports stored when it opens, shows what it
// reports in the boxes of the stored language and stores the port its search
// finds.
void anbinden(TesterLink& link, Datenbank& db, Meldungen& meldungen);

// The box a link message shows: "Communication-Error", message 28 or 26.
void linkMeldungZeigen(Meldungen& meldungen, LinkMeldung m);
// The box that refuses an operation while `laufend` holds the tester.
void belegtZeigen(Meldungen& meldungen, TesterVorgang laufend);

// The settings of the settings row that the tester keeps.
Testereinstellungen Testereinstellungen_Aus(const Einstellungen& e);
