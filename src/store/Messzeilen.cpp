/*
 * Writes ConnectionRow lists into one of three tables, chosen by Tabelle and mapped to a table
 * name by name(). ersetzen() runs leeren() and anhaengen() inside one transaction, so the emptying
 * and the new rows happen together.
 */
#include "store/Messzeilen.h"

#include "store/Datenbank.h"

namespace {

QString name(Messzeilen::Tabelle t) {
  switch (t) {
    case Messzeilen::Tabelle::Aktuell:
      return QStringLiteral("Verbindungen_Aktuell");
    case Messzeilen::Tabelle::Wackelkontakte:
      return QStringLiteral("Wackelkontakte");
    case Messzeilen::Tabelle::Arbeitsliste:
      // Arbeitsliste, and any value outside the enum, maps to Verbindungen_Temp.
      break;
  }
  return QStringLiteral("Verbindungen_Temp");
}

}  // namespace

bool Messzeilen::leeren(Tabelle tabelle) { return db_.exec(QStringLiteral("DELETE FROM ") + name(tabelle)); }

bool Messzeilen::anhaengen(Tabelle tabelle, const std::vector<ConnectionRow>& zeilen) {
  return db_.transaction([&] {
    // An empty list succeeds without preparing a statement.
    if (zeilen.empty()) return true;
    // Prepared once for all rows of the list.
    Datenbank::Anweisung einfuegen = db_.vorbereiten(
        QStringLiteral("INSERT INTO ") + name(tabelle) +
        QStringLiteral(" (Laufnummer, Conn1, Pin1, Conn2, Pin2, ColorRed) VALUES (?,?,?,?,?,?)"));
    // The first failed insert ends the loop with false; ColorRed is stored as 1 or 0.
    for (const ConnectionRow& r : zeilen)
      if (!einfuegen.exec({r.Laufnummer, r.Conn1, r.Pin1, r.Conn2, r.Pin2, r.ColorRed ? 1 : 0})) return false;
    return true;
  });
}

bool Messzeilen::ersetzen(Tabelle tabelle, const std::vector<ConnectionRow>& zeilen) {
  return db_.transaction([&] { return leeren(tabelle) && anhaengen(tabelle, zeilen); });
}
