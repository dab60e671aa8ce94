#include "common/Csv.h"

QString csvFeld(const QString& wert) {
  // A spreadsheet reads a cell that begins like this as a formula.
  const bool formel = !wert.isEmpty() && QStringLiteral("=+-@\t\r").contains(wert.front());
  if (!formel && !wert.contains(QLatin1Char(',')) && !wert.contains(QLatin1Char('"')) &&
      !wert.contains(QLatin1Char('\n')) && !wert.contains(QLatin1Char('\r')))
    return wert;
  QString q = wert;
  q.replace(QLatin1String("\""), QLatin1String("\"\""));
  if (formel) q.prepend(QLatin1Char('\''));
  return QLatin1Char('"') + q + QLatin1Char('"');
}
