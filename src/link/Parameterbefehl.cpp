/*
 * Encodes the tester settings into two bytes, decodes them back, and builds the "B" command from
 * them. Both directions pass the cycle count through gueltigePruefzyklen, so a decoded count is
 * always 5..99.
 */
#include "link/Parameterbefehl.h"

#include "link/Hex.h"

int gueltigePruefzyklen(int zyklen) { return zyklen < 5 || zyklen > 99 ? 5 : zyklen; }

std::uint8_t Einstellungsbyte1(const Testereinstellungen& e) {
  // For example, 20 cycles with the horn give 20 + 128 = 148, sent as "94".
  return static_cast<std::uint8_t>(gueltigePruefzyklen(e.Pruefzyklen) + (e.Hupe ? 128 : 0));
}

std::uint8_t Einstellungsbyte2(const Testereinstellungen& e) {
  return static_cast<std::uint8_t>((e.Language == 2 ? 128 : 0) + (e.LangeKabel ? 64 : 0));
}

Testereinstellungen Einstellungen_Dekodieren(std::uint8_t byte1, std::uint8_t byte2) {
  Testereinstellungen e;
  // The mask drops the horn bit before the count is checked.
  e.Pruefzyklen = gueltigePruefzyklen(byte1 & 0x7F);
  e.Hupe = (byte1 & 0x80) != 0;
  e.Language = (byte2 & 0x80) != 0 ? 2 : 1;
  e.LangeKabel = (byte2 & 0x40) != 0;
  return e;
}

QByteArray Parameterbefehl(const Testereinstellungen& e) {
  QByteArray text(1, Ctl::STX);
  text += 'B';
  text += Hex2(Einstellungsbyte1(e));
  text += Hex2(Einstellungsbyte2(e));
  text += "0000";
  return text + Pruefsumme(text);
}
