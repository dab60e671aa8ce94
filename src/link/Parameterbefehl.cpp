#include "link/Parameterbefehl.h"

#include "link/Hex.h"
#include "store/Einstellungen.h"

int gueltigePruefzyklen(int pruefzyklen) { return pruefzyklen < 5 || pruefzyklen > 99 ? 5 : pruefzyklen; }

QByteArray Parameterbefehl(int pruefzyklen, bool hupe, int language, bool langeKabel) {
  const int b1 = gueltigePruefzyklen(pruefzyklen) + (hupe ? 128 : 0);
  const int b2 = (language == 2 ? 128 : 0) + (langeKabel ? 64 : 0);
  QByteArray text = QByteArray(1, Ctl::STX) + "B" + Hex2(static_cast<std::int16_t>(b1)) +
                    Hex2(static_cast<std::int16_t>(b2)) + "0000";
  return text + Pruefsumme(text);
}

QByteArray Parameterbefehl(const Einstellungen& e) {
  return Parameterbefehl(e.Pruefzyklen, e.Hupe, e.Language, e.LangeKabel);
}
