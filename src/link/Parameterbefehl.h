#pragma once

#include <QByteArray>
#include <cstdint>

// The tester's settings as two bytes, the same layout in the parameter
// command "B" and in the reply to "EG": byte 1 bits 0-6 the test cycles,
// bit 7 the horn; byte 2 bit 7 English, bit 6 long-cable mode.
struct Testereinstellungen {
  int Pruefzyklen = 5;  // 5..99
  bool Hupe = false;
  int Language = 1;  // 1 German, 2 English
  bool LangeKabel = false;
};

// The cycle count the tester can take: 5..99; anything else becomes 5, so a
// count never spills into the horn bit.
int gueltigePruefzyklen(int zyklen);

// The two settings bytes to send.
std::uint8_t Einstellungsbyte1(const Testereinstellungen& e);
std::uint8_t Einstellungsbyte2(const Testereinstellungen& e);

// The settings the tester reports in bytes 1 and 2 of its "EG" reply; an
// out-of-range cycle count reads as 5, bits 0-5 of byte 2 are ignored.
Testereinstellungen Einstellungen_Dekodieren(std::uint8_t byte1, std::uint8_t byte2);

// STX, "B", the four parameter bytes as hex digits and the checksum (no
// ETX: Befehl_Senden appends it). The one builder of this command.
QByteArray Parameterbefehl(const Testereinstellungen& e);
inline QByteArray Parameterbefehl(int pruefzyklen, bool hupe, int language, bool langeKabel) {
  return Parameterbefehl(Testereinstellungen{pruefzyklen, hupe, language, langeKabel});
}
