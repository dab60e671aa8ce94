#include "cable/Verbindungslisten.h"

#include <QStringList>
#include <algorithm>

#include "common/AppState.h"
#include "common/Farbe.h"
#include "diagram/Farben.h"
#include "diagram/Placement.h"
#include "diagram/Schaltbild.h"
#include "store/Datenbank.h"
#include "store/Projekte.h"

namespace {
const QStringList Verbindungstabellen = {"Verbindungen_Temp", "Verbindungen_Temp_Old", "Verbindungen_Soll",
                                         "Verbindungen_Aktuell", "Wackelkontakte"};

QColor oder(const QColor& farbe, qint64 vorgabe) { return farbe.isValid() ? farbe : farbeToColor(vorgabe); }

ConnectionRow zeileAus(const RecordSet& rs) {
  return ConnectionRow{rs.value("Laufnummer").toInt(), rs.value("Conn1").toInt(), rs.value("Pin1").toInt(),
                       rs.value("Conn2").toInt(),      rs.value("Pin2").toInt(), rs.value("ColorRed").toInt() != 0};
}
}  // namespace

std::vector<ConnectionRow> Verbindungslisten::zeilen(const QString& tabelle) {
  std::vector<ConnectionRow> rows;
  lesen(tabelle, rows);
  return rows;
}

bool Verbindungslisten::lesen(const QString& tabelle, std::vector<ConnectionRow>& rows) {
  rows.clear();
  // The name becomes part of the statement, so only the known tables pass.
  const auto it = std::find_if(Verbindungstabellen.begin(), Verbindungstabellen.end(),
                               [&](const QString& t) { return t.compare(tabelle, Qt::CaseInsensitive) == 0; });
  if (it == Verbindungstabellen.end()) return false;
  // Inside a transaction a failed read is told apart from an empty table.
  return db_.transaction([&] {
    RecordSet rs = db_.query("SELECT * FROM " + *it + " ORDER BY Conn1,Pin1,Conn2,Pin2");
    rows.reserve(rs.size());
    for (; !rs.eof(); rs.next()) rows.push_back(zeileAus(rs));
    return true;
  });
}

bool Verbindungslisten::Normalisieren() {
  return db_.transaction([&] {
    // The rows to visit and their order are fixed now; each row is read again
    // when its turn comes, since the statements for earlier rows may have
    // changed it. The row identity breaks ties between equal contacts.
    RecordSet ids = db_.query(QStringLiteral(
        "SELECT rowid FROM Verbindungen_Temp ORDER BY Conn1,Pin1,Conn2,Pin2,rowid"));
    for (; !ids.eof(); ids.next()) {
      RecordSet r = db_.query(
          QStringLiteral("SELECT Laufnummer, Conn1, Pin1, Conn2, Pin2 FROM Verbindungen_Temp WHERE rowid=?"),
          {ids.value(0)});
      if (r.eof()) continue;
      const QVariant n = r.value(0), c1 = r.value(1), p1 = r.value(2), c2 = r.value(3), p2 = r.value(4);
      // A null Laufnummer matches no row in "<>", as the comparison with null is never true.
      const bool ok =
          db_.exec(QStringLiteral("UPDATE Verbindungen_Temp SET Conn1=?,Pin1=? WHERE Conn1=? AND Pin1=? "
                                  "AND Laufnummer <> ?"),
                   {c1, p1, c2, p2, n}) &&
          db_.exec(QStringLiteral("UPDATE Verbindungen_Temp SET Conn2=?,Pin2=? WHERE Conn2=? AND Pin2=? "
                                  "AND Laufnummer <> ?"),
                   {c1, p1, c2, p2, n}) &&
          db_.exec(QStringLiteral(
              "UPDATE Verbindungen_Temp SET Conn1=Conn2,Pin1=Pin2,Conn2=Conn1,Pin2=Pin1 WHERE Conn1>Conn2")) &&
          db_.exec(QStringLiteral(
              "UPDATE Verbindungen_Temp SET Pin1=Pin2,Pin2=Pin1 WHERE Conn1=1 AND Conn2=1 AND Pin1>Pin2")) &&
          db_.exec(QStringLiteral(
              "UPDATE Verbindungen_Temp SET Pin1=Pin2,Pin2=Pin1 WHERE Conn1=2 AND Conn2=2 AND Pin1>Pin2"));
      if (!ok) return false;
    }
    return db_.exec(QStringLiteral("DELETE FROM Verbindungen_Temp WHERE Conn1=Conn2 AND Pin1=Pin2"));
  });
}

std::optional<std::vector<ConnectionRow>> Verbindungslisten::NormalisierteArbeitsliste() {
  std::vector<ConnectionRow> rows;
  if (!db_.transaction([&] { return Normalisieren() && lesen(QStringLiteral("Verbindungen_Temp"), rows); }))
    return std::nullopt;
  return rows;
}

bool Verbindungslisten::DatenbankverbindungenZeichnen(Schaltbild& bild, const QColor& farbe) {
  // Normalised and read back in one transaction; drawn after it ended.
  std::optional<std::vector<ConnectionRow>> rows = NormalisierteArbeitsliste();
  if (!rows) return false;
  bild.LinienZeichnen(std::move(*rows), farbe);
  return true;
}

bool Verbindungslisten::SollverbindungenZeichnen(Schaltbild& bild, const QColor& farbe) {
  std::vector<ConnectionRow> rows;
  if (!lesen(QStringLiteral("Verbindungen_Temp"), rows)) return false;
  // LinienZeichnen starts the three lists afresh.
  bild.LinienZeichnen(std::move(rows), farbe);
  return true;
}

bool Verbindungslisten::IstverbindungenZeichnen(Schaltbild& bild, const QColor& farbe) {
  return SollverbindungenZeichnen(bild, farbe);
}

bool Verbindungslisten::SollverbindungenAktualisieren() {
  return db_.transaction([&] {
    return db_.exec(QStringLiteral("DELETE FROM Verbindungen_Soll")) &&
           db_.exec(QStringLiteral("INSERT INTO Verbindungen_Soll SELECT * FROM Verbindungen_Temp"));
  });
}

bool Verbindungslisten::SollverbindungenLaden(int projektnummer) {
  return db_.transaction([&] {
    return db_.exec(QStringLiteral("DELETE FROM Verbindungen_Soll")) &&
           db_.exec(QStringLiteral(
                        "INSERT INTO Verbindungen_Soll (Laufnummer, Conn1, Pin1, Conn2, Pin2, ColorRed) "
                        "SELECT CASE WHEN Conn2=2 THEN Pin2+96 ELSE Pin2 END, Conn1, Pin1, Conn2, Pin2, 0 "
                        "FROM Verbindungen WHERE Projektnummer=? ORDER BY Laufnummer"),
                    {projektnummer});
  });
}

bool Verbindungslisten::SpeichernAlsSoll(int projektnummer, const Messverbindungen& listen) {
  return db_.transaction(
      [&] { return Verbindungen_Speichern(projektnummer, listen) && SollverbindungenLaden(projektnummer); });
}

bool Verbindungslisten::IstAnzeigen(Schaltbild& bild, const AppState& state) {
  const bool wackel = state.WackelkontaktGefunden;
  const bool ok = db_.transaction([&] {
    if (!db_.exec(QStringLiteral("DELETE FROM Verbindungen_Temp"))) return false;
    if (wackel)
      return db_.exec(QStringLiteral("INSERT INTO Verbindungen_Temp SELECT * FROM Wackelkontakte")) &&
             Normalisieren();
    return db_.exec(QStringLiteral("INSERT INTO Verbindungen_Temp SELECT * FROM Verbindungen_Aktuell"));
  });
  bild.MessverbindungenLoeschen();
  if (!ok) return false;
  if (wackel) return SollverbindungenZeichnen(bild, oder(state.FarbeWackelkontakt, Vorgabefarben::Wackelkontakt));
  return IstverbindungenZeichnen(bild, oder(state.FarbeKurzschluss, Vorgabefarben::Kurzschluss));
}

bool Verbindungslisten::SollAnzeigen(Schaltbild& bild, const AppState& state) {
  const bool ok = db_.transaction([&] {
    return db_.exec(QStringLiteral("DELETE FROM Verbindungen_Temp")) &&
           db_.exec(QStringLiteral("INSERT INTO Verbindungen_Temp SELECT * FROM Verbindungen_Soll"));
  });
  bild.MessverbindungenLoeschen();
  if (!ok) return false;
  return SollverbindungenZeichnen(bild, oder(state.FarbeNormal, Vorgabefarben::Normal));
}

bool Verbindungslisten::Verbindungen_Speichern(int projektnummer, const Messverbindungen& listen) {
  return db_.transaction([&] {
    if (!db_.exec(QStringLiteral("DELETE FROM Verbindungen WHERE Projektnummer=?"), {projektnummer}))
      return false;
    const QString insert =
        QStringLiteral("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (?,?,?,?,?)");
    struct Liste {
      const std::vector<Messverbindung>* eintraege;
      int conn1, conn2;
    };
    const Liste reihenfolge[] = {{&listen.Messverbindungen11, 1, 1},
                                 {&listen.Messverbindungen12, 1, 2},
                                 {&listen.Messverbindungen22, 2, 2}};
    for (const Liste& l : reihenfolge)
      for (const Messverbindung& m : *l.eintraege)
        if (!db_.exec(insert, {projektnummer, l.conn1, m.PinA, l.conn2, m.PinB})) return false;
    return true;
  });
}

bool Verbindungslisten::ProjektLaden(int projektnummer) {
  return Projekte(db_).arbeitslisteLaden(projektnummer);
}

bool Verbindungslisten::ArbeitslisteErsetzen(const std::vector<ConnectionRow>& rows) {
  return db_.transaction([&] {
    if (!db_.exec(QStringLiteral("DELETE FROM Verbindungen_Temp"))) return false;
    for (const ConnectionRow& r : rows)
      if (!db_.exec(QStringLiteral("INSERT INTO Verbindungen_Temp (Laufnummer, Conn1, Pin1, Conn2, Pin2, ColorRed) "
                                   "VALUES (?,?,?,?,?,?)"),
                    {r.Laufnummer, r.Conn1, r.Pin1, r.Conn2, r.Pin2, int(r.ColorRed)}))
        return false;
    return true;
  });
}

std::optional<std::vector<ConnectionRow>> Verbindungslisten::normalisiert(const std::vector<ConnectionRow>& rows) {
  std::optional<std::vector<ConnectionRow>> ergebnis;
  // The working table does the work; it is put back as it was before the
  // transaction ends, and a failure rolls everything back.
  const bool ok = db_.transaction([&] {
    if (!db_.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS Arbeitsliste_Sicherung AS "
                                 "SELECT * FROM Verbindungen_Temp WHERE 0")) ||
        !db_.exec(QStringLiteral("DELETE FROM Arbeitsliste_Sicherung")) ||
        !db_.exec(QStringLiteral("INSERT INTO Arbeitsliste_Sicherung SELECT * FROM Verbindungen_Temp ORDER BY rowid")))
      return false;
    std::vector<ConnectionRow> neu;
    if (!ArbeitslisteErsetzen(rows) || !Normalisieren() || !lesen(QStringLiteral("Verbindungen_Temp"), neu))
      return false;
    ergebnis = std::move(neu);
    return db_.exec(QStringLiteral("DELETE FROM Verbindungen_Temp")) &&
           db_.exec(QStringLiteral("INSERT INTO Verbindungen_Temp SELECT * FROM Arbeitsliste_Sicherung ORDER BY rowid")) &&
           db_.exec(QStringLiteral("DELETE FROM Arbeitsliste_Sicherung"));
  });
  if (!ok) return std::nullopt;
  return ergebnis;
}

Messverbindungen Verbindungslisten::gezeichneteListen(const std::vector<ConnectionRow>& normalisierteZeilen) {
  std::vector<ConnectionRow> rows = normalisierteZeilen;
  nachKontaktenSortieren(rows);
  Messverbindungen m;
  MessverbindungenVerteilen(rows, m);
  return m;
}
