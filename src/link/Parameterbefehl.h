#pragma once

#include <QByteArray>

struct Einstellungen;

// Cycle count as the tester takes it: 5..99; anything else goes out as 5, so
// that no count above 127 can reach the horn bit of the settings byte.
int gueltigePruefzyklen(int pruefzyklen);

// The settings command "B": STX, "B", settings byte 1 (cycles, + 128 for the
// horn), byte 2 (128 for English, + 64 for long cables), "0000" and the
// checksum digits. Without ETX: Befehl_Senden appends it.
QByteArray Parameterbefehl(int pruefzyklen, bool hupe, int language, bool langeKabel);
QByteArray Parameterbefehl(const Einstellungen& einstellungen);
