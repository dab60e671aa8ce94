/*
 * Gives the status field's text and colour for each state, and the line telling how the bench
 * stands with its server. Sprache 1 selects German and any other value English.
 */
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
      // The German text has a leading space and breaks after "Wackel-"; nichtGespeichertText trims
      // the leading space.
      return de ? QStringLiteral(" Wackel- kontakt") : QStringLiteral("Loose contact");
  }
  // Reached only by a value outside the enum.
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

// trimmed() drops the surrounding spaces of the status text, and the line break puts the "not
// saved" note on a second line.
QString nichtGespeichertText(Kabelstatus s, int sprache) {
  return kabelstatusText(s, sprache).trimmed() + QLatin1Char('\n') +
         (sprache == 1 ? QStringLiteral("nicht gespeichert") : QStringLiteral("not saved"));
}

QString serverlageText(const Ergebnisablage::Lage& l, int sprache) {
  const bool de = sprache == 1;
  // Without a server there is never a line.
  if (!l.server) return {};
  // One arg() call each: the server's address may hold '%' (an encoded
  // socket folder) that a second call would take for a place holder.
  const QString wartend = QString::number(l.wartend);
  // The checks run in order of weight: out of reach first, then handed-in results, then
  // reconnection, then results still waiting. The first that applies is the only one told, so
  // getrennt with wartend 3 reads "… – 3 results kept on this bench".
  if (l.getrennt)
    return (de ? QStringLiteral("Server %1 nicht erreichbar (%2) – %3 Ergebnisse auf diesem Prüfplatz gespeichert")
               : QStringLiteral("Server %1 out of reach (%2) – %3 results kept on this bench"))
        .arg(l.ort, l.grund, wartend);
  if (l.nachgereicht > 0)
    return (de ? QStringLiteral("Server %1 wieder erreichbar: %2 Ergebnisse übergeben")
               : QStringLiteral("Server %1 reachable again: %2 results handed in"))
        .arg(l.ort, QString::number(l.nachgereicht));
  if (l.wiederverbunden)
    return (de ? QStringLiteral("Server %1 wieder erreichbar") : QStringLiteral("Server %1 reachable again")).arg(l.ort);
  if (l.wartend > 0)
    return (de ? QStringLiteral("%1 Ergebnisse warten auf diesem Prüfplatz auf den Server (%2)")
               : QStringLiteral("%1 results wait on this bench for the server (%2)"))
        .arg(wartend, l.grund);
  return {};
}
