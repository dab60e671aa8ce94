#include "testing/Pruefanzeige.h"

#include "common/Farbe.h"

QString kabelstatusText(Kabelstatus s, int sprache) {
  const bool de = sprache == 1;
  switch (s) {
    case Kabelstatus::KabelStecken:
      return de ? QStringLiteral("Kabel stecken") : QStringLiteral("Put in cable");
    case Kabelstatus::Pruefung:
      return de ? QStringLiteral("Prüfung") : QStringLiteral("Checking");
    case Kabelstatus::OK:
      return QStringLiteral("OK");
    case Kabelstatus::Defekt:
      return de ? QStringLiteral("Defekt") : QStringLiteral("Defect");
    case Kabelstatus::Wackelkontakt:
      return de ? QStringLiteral(" Wackel- kontakt") : QStringLiteral("Loose contact");
  }
  return {};
}

QColor kabelstatusFarbe(Kabelstatus s) {
  // Stored colour values: red + 256 * green + 65536 * blue.
  switch (s) {
    case Kabelstatus::KabelStecken:
      return farbeToColor(0x00FFFF);  // yellow
    case Kabelstatus::Pruefung:
      return farbeToColor(0xFF00FF);  // magenta
    case Kabelstatus::OK:
      return farbeToColor(0x00FF00);  // green
    case Kabelstatus::Defekt:
    case Kabelstatus::Wackelkontakt:
      return farbeToColor(0x0000FF);  // red
  }
  return {};
}
