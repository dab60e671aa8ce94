/*
 * Reads and writes connection lists: the working tables live in the local database (db_), and the
 * projects' stored lists live in the shared one (gemeinsam_). Each method runs its statements in
 * one transaction call on its database and reports any failing statement as false or nullopt.
 * arbeitslisteLesen returns rows with their rowids, and arbeitslisteZurueckschreiben writes
 * changes back through those ids. sollAusProjekt uses one SQL statement when both databases are
 * the same object; otherwise it reads on the shared database and writes through ersetzen.
 */
#include "store/Verbindungstabellen.h"

#include <QSqlQuery>
#include <QVariant>

#include "store/Datenbank.h"

namespace {

// Every Tabelle value, for ausName to try in turn; a value missing here can never be found by
// name.
const Verbindungstabellen::Tabelle AlleTabellen[] = {
    Verbindungstabellen::Tabelle::Arbeitsliste, Verbindungstabellen::Tabelle::VorigeLesung,
    Verbindungstabellen::Tabelle::Soll, Verbindungstabellen::Tabelle::Aktuell,
    Verbindungstabellen::Tabelle::Wackelkontakte};

// Reads six columns in a row, starting at column erste: Laufnummer, Conn1, Pin1, Conn2, Pin2,
// ColorRed. Callers pass 1 when rowid comes first. Any nonzero ColorRed becomes true.
ConnectionRow zeileAus(const QSqlQuery& q, int erste) {
  return ConnectionRow{q.value(erste).toInt(),     q.value(erste + 1).toInt(),
                       q.value(erste + 2).toInt(), q.value(erste + 3).toInt(),
                       q.value(erste + 4).toInt(), q.value(erste + 5).toInt() != 0};
}

}  // namespace

// Wackelkontakte leaves the switch and ends at the final return, so every path yields a name.
QString Verbindungstabellen::name(Tabelle tabelle) {
  switch (tabelle) {
    case Tabelle::Arbeitsliste:
      return QStringLiteral("Verbindungen_Temp");
    case Tabelle::VorigeLesung:
      return QStringLiteral("Verbindungen_Temp_Old");
    case Tabelle::Soll:
      return QStringLiteral("Verbindungen_Soll");
    case Tabelle::Aktuell:
      return QStringLiteral("Verbindungen_Aktuell");
    case Tabelle::Wackelkontakte:
      break;
  }
  return QStringLiteral("Wackelkontakte");
}

// For example, "verbindungen_soll" gives Tabelle::Soll.
std::optional<Verbindungstabellen::Tabelle> Verbindungstabellen::ausName(const QString& n) {
  for (const Tabelle t : AlleTabellen)
    if (name(t).compare(n, Qt::CaseInsensitive) == 0) return t;
  return std::nullopt;
}

std::optional<std::vector<ConnectionRow>> Verbindungstabellen::nachKontakten(Tabelle tabelle) {
  std::vector<ConnectionRow> rows;
  // Inside a transaction a failed read is told apart from an empty table.
  const bool ok = db_.transaction([&] {
    return db_.eachRow(QStringLiteral("SELECT Laufnummer, Conn1, Pin1, Conn2, Pin2, ColorRed FROM ") +
                           name(tabelle) + QStringLiteral(" ORDER BY Conn1,Pin1,Conn2,Pin2"),
                       {}, [&](const QSqlQuery& q) { rows.push_back(zeileAus(q, 0)); });
  });
  if (!ok) return std::nullopt;
  return rows;
}

std::optional<Verbindungstabellen::Arbeitsstand> Verbindungstabellen::arbeitslisteLesen() {
  std::vector<ConnectionRow> rows;
  std::vector<qint64> ids;
  const bool ok = db_.transaction([&] {
    // ORDER BY rowid gives the rows in write order, and ids[i] is the rowid of rows[i];
    // arbeitslisteZurueckschreiben relies on this index pairing.
    return db_.eachRow(QStringLiteral("SELECT rowid, Laufnummer, Conn1, Pin1, Conn2, Pin2, ColorRed "
                                      "FROM Verbindungen_Temp ORDER BY rowid"),
                       {}, [&](const QSqlQuery& q) {
                         ids.push_back(q.value(0).toLongLong());
                         rows.push_back(zeileAus(q, 1));
                       });
  });
  if (!ok) return std::nullopt;
  return Arbeitsstand{Verbindungsliste(std::move(rows)), std::move(ids)};
}

// herkunft[k] is the index in alt.liste of the row that neu.liste[k] comes from, and it is taken
// as ascending. The alt rows skipped between two entries are deleted, and the extra pass with k ==
// herkunft.size() deletes the tail. With 4 old rows and herkunft {0,2}: row 1 is deleted at k=1
// and row 3 at k=2. The statements are prepared only when first needed.
bool Verbindungstabellen::arbeitslisteZurueckschreiben(const Arbeitsstand& alt,
                                                       const Verbindungsliste::Normalisierung& neu) {
  return db_.transaction([&] {
    std::optional<Datenbank::Anweisung> aendern, loeschen;
    std::size_t naechste = 0;  // next row of alt not yet looked at
    for (std::size_t k = 0; k <= neu.herkunft.size(); ++k) {
      const std::size_t bis = k < neu.herkunft.size() ? neu.herkunft[k] : alt.liste.size();
      // The rows between two survivors were dropped.
      for (; naechste < bis; ++naechste) {
        if (!loeschen)
          loeschen.emplace(db_.vorbereiten(QStringLiteral("DELETE FROM Verbindungen_Temp WHERE rowid=?")));
        if (!loeschen->exec({alt.zeilenIds[naechste]})) return false;
      }
      if (k == neu.herkunft.size()) break;
      const ConnectionRow& a = alt.liste[bis];
      const ConnectionRow& n = neu.liste[k];
      naechste = bis + 1;
      // Contacts unchanged: no UPDATE for this row.
      if (a.Conn1 == n.Conn1 && a.Pin1 == n.Pin1 && a.Conn2 == n.Conn2 && a.Pin2 == n.Pin2) continue;
      if (!aendern)
        aendern.emplace(db_.vorbereiten(
            QStringLiteral("UPDATE Verbindungen_Temp SET Conn1=?,Pin1=?,Conn2=?,Pin2=? WHERE rowid=?")));
      if (!aendern->exec({n.Conn1, n.Pin1, n.Conn2, n.Pin2, alt.zeilenIds[bis]})) return false;
    }
    return true;
  });
}

bool Verbindungstabellen::ersetzen(Tabelle tabelle, const Verbindungsliste& liste) {
  return db_.transaction([&] {
    // Every row goes first; an empty list then leaves the table empty without preparing the
    // insert.
    if (!db_.exec(QStringLiteral("DELETE FROM ") + name(tabelle))) return false;
    if (liste.empty()) return true;
    Datenbank::Anweisung einfuegen = db_.vorbereiten(
        QStringLiteral("INSERT INTO ") + name(tabelle) +
        QStringLiteral(" (Laufnummer, Conn1, Pin1, Conn2, Pin2, ColorRed) VALUES (?,?,?,?,?,?)"));
    for (const ConnectionRow& r : liste)
      if (!einfuegen.exec({r.Laufnummer, r.Conn1, r.Pin1, r.Conn2, r.Pin2, int(r.ColorRed)})) return false;
    return true;
  });
}

bool Verbindungstabellen::kopieren(Tabelle von, Tabelle nach) {
  return db_.transaction([&] {
    // SELECT * needs both tables to have the same columns in the same order.
    return db_.exec(QStringLiteral("DELETE FROM ") + name(nach)) &&
           db_.exec(QStringLiteral("INSERT INTO ") + name(nach) + QStringLiteral(" SELECT * FROM ") +
                    name(von));
  });
}

bool Verbindungstabellen::projektlisteSpeichern(int projektnummer, const Verbindungsliste& liste) {
  return gemeinsam_.transaction([&] {
    // Laufnummer is not bound here; the database numbers the new rows.
    if (!gemeinsam_.exec(QStringLiteral("DELETE FROM Verbindungen WHERE Projektnummer=?"), {projektnummer}))
      return false;
    if (liste.empty()) return true;
    Datenbank::Anweisung einfuegen = gemeinsam_.vorbereiten(QStringLiteral(
        "INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (?,?,?,?,?)"));
    for (const ConnectionRow& r : liste)
      if (!einfuegen.exec({projektnummer, r.Conn1, r.Pin1, r.Conn2, r.Pin2})) return false;
    return true;
  });
}

bool Verbindungstabellen::sollAusProjekt(int projektnummer) {
  // The nominal Laufnummer is Pin2+96 when Conn2 is 2, else Pin2: Conn2=2, Pin2=5 gives 101, and
  // Conn2=1, Pin2=5 gives 5. ColorRed is always 0.
  const QString soll = QStringLiteral(
      "SELECT CASE WHEN Conn2=2 THEN Pin2+96 ELSE Pin2 END, Conn1, Pin1, Conn2, Pin2, 0 "
      "FROM Verbindungen WHERE Projektnummer=? ORDER BY Laufnummer");
  // Same Datenbank object: a single INSERT … SELECT runs in one transaction.
  if (&gemeinsam_ == &db_)
    return db_.transaction([&] {
      return db_.exec(QStringLiteral("DELETE FROM Verbindungen_Soll")) &&
             db_.exec(QStringLiteral("INSERT INTO Verbindungen_Soll (Laufnummer, Conn1, Pin1, Conn2, Pin2, "
                                     "ColorRed) ") +
                          soll,
                      {projektnummer});
    });
  // Two engines: the stored list is read from the server, then written here.
  std::vector<ConnectionRow> rows;
  // A failed read returns before anything is written, so Verbindungen_Soll keeps its old rows.
  if (!gemeinsam_.transaction([&] {
        return gemeinsam_.eachRow(soll, {projektnummer},
                                  [&](const QSqlQuery& q) { rows.push_back(zeileAus(q, 0)); });
      }))
    return false;
  return ersetzen(Tabelle::Soll, Verbindungsliste(std::move(rows)));
}
