/*
 * Reads and writes projects and their stored connections through Datenbank. Lookups are single
 * queries, while every change goes through a transaction and reports a failed statement as false
 * or nullopt. Two Datenbank references are kept: on the local file both are the same object, and
 * with a server db_ holds projects and connections while lokal_ holds the settings row and the
 * working list Verbindungen_Temp. speichernUnter drives the save path: table lock, finden, then
 * loeschen or naechsteNummer, then anlegen, the caller's connection writer, and finally
 * arbeitslisteLaden.
 */
#include "store/Projekte.h"

#include "common/AppState.h"
#include "common/Farbe.h"
#include "store/Datenbank.h"
#include "store/Einstellungen.h"
#include "store/Kunden.h"

#include <QSqlQuery>

namespace {
// An invalid colour is bound as a null QVariant, so the column gets NULL instead of a converted
// value.
QVariant farbwert(const QColor& c) { return c.isValid() ? QVariant(colorToFarbe(c)) : QVariant(); }
}  // namespace

std::vector<KundeEintrag> Projekte::kunden() {
  std::vector<KundeEintrag> out;
  // There is no ORDER BY, so the order is whatever the database returns.
  for (RecordSet rs = db_.query(QStringLiteral("SELECT Laufnummer, Pruefername FROM Kunden")); !rs.eof(); rs.next())
    out.push_back(KundeEintrag{rs.value(0).toInt(), rs.value(1).toString()});
  return out;
}

std::optional<int> Projekte::kundennummer(const QString& name) {
  const Kundenwahl w = Kunden(db_).waehlen(name);
  // The Kundenwahl tests false when Kunden::waehlen could not settle on one customer; only then is
  // there no number.
  if (!w) return std::nullopt;
  return w.laufnummer;
}

QString Projekte::kundenname(int laufnummer) {
  // With no matching row the scalar reads as an empty string.
  return db_.scalar(QStringLiteral("SELECT Pruefername FROM Kunden WHERE Laufnummer = ?"), {laufnummer}).toString();
}

std::vector<ProjektEintrag> Projekte::liste(int verzeichnis) {
  std::vector<ProjektEintrag> out;
  for (RecordSet rs = db_.query(QStringLiteral("SELECT Projektnummer, Projektname, Verzeichnis FROM Projekte "
                                               "WHERE Verzeichnis = ? ORDER BY Projektname"),
                                {verzeichnis});
       !rs.eof(); rs.next())
    out.push_back(ProjektEintrag{rs.value(0).toInt(), rs.value(1).toString(), rs.value(2).toInt()});
  return out;
}

std::optional<Projekt> Projekte::laden(int projektnummer) {
  // SELECT * is read by column name below, so the fields do not depend on the table's column
  // order.
  const RecordSet rs = db_.query(QStringLiteral("SELECT * FROM Projekte WHERE Projektnummer = ?"), {projektnummer});
  if (rs.eof()) return std::nullopt;
  Projekt p;
  p.Projektnummer = rs.value("Projektnummer").toInt();
  p.Projektname = rs.value("Projektname").toString();
  p.Verzeichnis = rs.value("Verzeichnis").toInt();
  p.Steckertyp1 = rs.value("Steckertyp1").toInt();
  p.Steckertyp2 = rs.value("Steckertyp2").toInt();
  p.Adapter = rs.value("Adapter").toString();
  p.Kabelbezeichnung = rs.value("Kabelbezeichnung").toString();
  p.Kabelnummer = rs.value("Kabelnummer").toString();
  p.Kunde = rs.value("Kunde").toInt();
  p.Auftragsnummer = rs.value("Auftragsnummer").toString();
  p.Pruefer = rs.value("Pruefer").toInt();
  // Colours come back as 64-bit integers, and a NULL colour reads as 0.
  p.NormalFarbe = rs.value("NormalFarbe").toLongLong();
  p.Kurzschlussfarbe = rs.value("Kurzschlussfarbe").toLongLong();
  p.UnterbrechungFarbe = rs.value("UnterbrechungFarbe").toLongLong();
  p.WackelkontaktFarbe = rs.value("WackelkontaktFarbe").toLongLong();
  p.JunctionFarbe = rs.value("JunctionFarbe").toLongLong();
  p.Pruefzyklen = rs.value("Pruefzyklen").toInt();
  p.Lieferant = rs.value("Lieferant").toString();
  // Switches are stored as integers, and any nonzero value counts as true.
  p.LangeKabel = rs.value("LangeKabel").toInt() != 0;
  p.Hupe = rs.value("Hupe").toInt() != 0;
  p.Protokoll = rs.value("Protokoll").toInt() != 0;
  return p;
}

std::optional<int> Projekte::finden(const QString& name, int verzeichnis) {
  // With several matching rows the lowest number wins: rows numbered 12 and 30 with the same name
  // under this customer give 12.
  const RecordSet rs = db_.query(QStringLiteral("SELECT Projektnummer FROM Projekte WHERE Projektname = ? "
                                                "COLLATE NAME_NOCASE AND Verzeichnis = ? ORDER BY Projektnummer"),
                                 {name, verzeichnis});
  if (rs.eof()) return std::nullopt;
  return rs.value(0).toInt();
}

std::vector<ProjektEintrag> Projekte::findenUeberall(const QString& name) {
  std::vector<ProjektEintrag> out;
  // Ordering by customer number keeps the same name under several customers in a fixed order.
  for (RecordSet rs = db_.query(QStringLiteral("SELECT Projektnummer, Projektname, Verzeichnis FROM Projekte "
                                               "WHERE Projektname = ? COLLATE NAME_NOCASE ORDER BY Verzeichnis"),
                                {name});
       !rs.eof(); rs.next())
    out.push_back(ProjektEintrag{rs.value(0).toInt(), rs.value(1).toString(), rs.value(2).toInt()});
  return out;
}

std::optional<int> Projekte::naechsteNummer() {
  std::optional<int> n;
  // Inside a transaction a failed read is told apart from an empty table.
  const bool ok = db_.transaction([&] {
    const RecordSet rs = db_.query(QStringLiteral("SELECT MAX(Projektnummer) AS ProjektnummerMax FROM Projekte"));
    const QVariant max = rs.value(0);
    // A highest number of 41 gives 42, and a value that is not valid (no rows) gives 1.
    n = max.isValid() ? max.toInt() + 1 : 1;
    return true;
  });
  if (!ok) return std::nullopt;
  return n;
}

bool Projekte::anlegen(int projektnummer, const QString& name, int verzeichnis, const AppState& state) {
  return db_.transaction([&] {
    // The settings come from lokal_, the bench's own database, even when the row goes into the
    // shared one.
    const std::optional<Einstellungen> e = Einstellungen::laden(lokal_);
    if (!e) return false;
    // The 21 placeholders bind by position, so the values must follow the table's column order,
    // which is also the field order of Projekt. Invalid colours become NULL through farbwert, and
    // a non-numeric Vorgabe_Kunde or Vorgabe_Pruefer becomes 0 through toInt.
    return db_.exec(QStringLiteral("INSERT INTO Projekte VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                    {projektnummer, name, verzeichnis, int(state.Steckertyp1), int(state.Steckertyp2),
                     state.Vorgabe_Adapter, state.Vorgabe_Kabelbezeichnung, state.Vorgabe_Kabelnummer,
                     state.Vorgabe_Kunde.toInt(), state.Vorgabe_Auftragsnummer, state.Vorgabe_Pruefer.toInt(),
                     farbwert(e->NormalFarbe), farbwert(e->Kurzschlussfarbe), farbwert(e->UnterbrechungFarbe),
                     farbwert(e->WackelkontaktFarbe), farbwert(e->JunctionFarbe), e->Pruefzyklen, e->Lieferant,
                     int(e->LangeKabel), int(e->Hupe), int(e->Protokoll)});
  });
}

std::optional<int> Projekte::speichernUnter(const QString& name, int verzeichnis, const AppState& state,
                                            const std::function<bool(int)>& verbindungenSpeichern) {
  int nummer = 0;
  const bool ok = db_.transaction([&] {
    // The table lock comes before finden and naechsteNummer. A second bench saving at the same
    // time therefore waits here instead of reading the same highest number or the same existing
    // name.
    if (!db_.sperren("Projekte")) return false;
    std::optional<int> n = finden(name, verzeichnis);
    if (n) {
      // An existing project keeps its number: its row and connections are dropped here and written
      // afresh below.
      if (!loeschen(*n)) return false;
    } else {
      n = naechsteNummer();
      if (!n) return false;
    }
    nummer = *n;
    // When verbindungenSpeichern is empty, no connections are written. The working list is loaded
    // last because it reads the connections just stored.
    return anlegen(nummer, name, verzeichnis, state) && (!verbindungenSpeichern || verbindungenSpeichern(nummer)) &&
           arbeitslisteLaden(nummer);
  });
  if (!ok) return std::nullopt;
  return nummer;
}

bool Projekte::loeschen(int projektnummer) {
  return db_.transaction([&] {
    // Connections are deleted before the project row they are filed under.
    return db_.exec(QStringLiteral("DELETE FROM Verbindungen WHERE Projektnummer = ?"), {projektnummer}) &&
           db_.exec(QStringLiteral("DELETE FROM Projekte WHERE Projektnummer = ?"), {projektnummer});
  });
}

bool Projekte::arbeitslisteLaden(int projektnummer) {
  // Laufnummer: the test point of the second contact (pin, plus 96 on connector 2).
  if (&lokal_ != &db_) {
    // Two databases: the stored rows are read from the shared one and
    // written into the local working list, in the same order.
    std::vector<QVariantList> zeilen;
    // Comparing addresses tells whether two databases are in use. One statement cannot copy
    // between them, so the rows are read into memory first, and a failed read returns before the
    // working list is touched. For Laufnummer, Conn2 = 2 and Pin2 = 5 give 101, while Conn2 = 1
    // and Pin2 = 5 give 5.
    if (!db_.eachRow(QStringLiteral("SELECT CASE WHEN Conn2 = 2 THEN Pin2 + 96 ELSE Pin2 END, Conn1, Pin1, Conn2, "
                                    "Pin2 FROM Verbindungen WHERE Projektnummer = ? ORDER BY Laufnummer"),
                     {projektnummer}, [&](const QSqlQuery& q) {
                       zeilen.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(),
                                         q.value(3).toInt(), q.value(4).toInt()});
                     }))
      return false;
    // Clearing and refilling run in one local transaction, so any failed insert makes the whole
    // transaction fail.
    return lokal_.transaction([&] {
      if (!lokal_.exec(QStringLiteral("DELETE FROM Verbindungen_Temp"))) return false;
      for (const QVariantList& z : zeilen)
        if (!lokal_.exec(QStringLiteral("INSERT INTO Verbindungen_Temp (Laufnummer, Conn1, Pin1, Conn2, Pin2) "
                                        "VALUES (?, ?, ?, ?, ?)"),
                         z))
          return false;
      return true;
    });
  }
  // With one database the copy is a single INSERT ... SELECT using the same Laufnummer rule.
  return db_.transaction([&] {
    return db_.exec(QStringLiteral("DELETE FROM Verbindungen_Temp")) &&
           db_.exec(QStringLiteral("INSERT INTO Verbindungen_Temp (Laufnummer, Conn1, Pin1, Conn2, Pin2) "
                                   "SELECT CASE WHEN Conn2 = 2 THEN Pin2 + 96 ELSE Pin2 END, Conn1, Pin1, Conn2, Pin2 "
                                   "FROM Verbindungen WHERE Projektnummer = ? ORDER BY Laufnummer"),
                    {projektnummer});
  });
}

std::vector<ConnectionRow> Projekte::verbindungen(int projektnummer) {
  std::vector<ConnectionRow> out;
  // Pairs 1-1 sort first and 1-2 second; every other pair, 2-2 and also 2-1, comes after them, and
  // each group is ordered by Laufnummer.
  for (RecordSet rs = db_.query(QStringLiteral("SELECT Conn1, Pin1, Conn2, Pin2 FROM Verbindungen WHERE Projektnummer = ? "
                                               "ORDER BY CASE WHEN Conn1 = 1 AND Conn2 = 1 THEN 0 "
                                               "WHEN Conn1 = 1 AND Conn2 = 2 THEN 1 ELSE 2 END, Laufnummer"),
                                {projektnummer});
       !rs.eof(); rs.next()) {
    // The stored Laufnummer is not read: the 0 here is replaced by testPoint of the second
    // contact, and the last field starts false.
    ConnectionRow r{0, rs.value(0).toInt(), rs.value(1).toInt(), rs.value(2).toInt(), rs.value(3).toInt(), false};
    r.Laufnummer = testPoint(r.Conn2, r.Pin2);
    out.push_back(r);
  }
  return out;
}

QString Projekte::kundeDesProjekts(int projektnummer) {
  // The join uses Verzeichnis, the customer the project is filed under, not the Kunde column.
  const QVariant k = db_.scalar(QStringLiteral("SELECT k.Pruefername FROM Projekte p JOIN Kunden k ON "
                                               "k.Laufnummer = p.Verzeichnis WHERE p.Projektnummer = ?"),
                                {projektnummer});
  // A missing project, a missing customer or a NULL name all give an empty string.
  return k.isValid() && !k.isNull() ? k.toString() : QString();
}

// LIMIT 1 means the query only has to find one row.
bool Projekte::vorhanden() { return !db_.query(QStringLiteral("SELECT Projektnummer FROM Projekte LIMIT 1")).empty(); }

// GeloeschteIndexAnlegen repeats this condition, and both texts must stay identical for SQLite to
// use the index.
QString Projekte::geloeschteEntfernenSql() { return QStringLiteral("DELETE FROM Verbindungen WHERE Geloescht <> 0"); }

bool Projekte::geloeschteVerbindungenEntfernen() { return db_.exec(geloeschteEntfernenSql()); }

// IF NOT EXISTS makes repeated calls leave the existing index in place.
bool Projekte::GeloeschteIndexAnlegen(Datenbank& db) {
  // Its condition is the purge's own, word for word: only then does SQLite use it.
  return db.exec(QStringLiteral(
      "CREATE INDEX IF NOT EXISTS Verbindungen_Geloescht ON Verbindungen (Geloescht) WHERE Geloescht <> 0"));
}

Farbwerte Projekte::farbwerte(const QString& name, int verzeichnis) {
  // ORDER BY (Verzeichnis = ?) DESC puts this customer's row first, since a true comparison sorts
  // as 1. Without such a row, the same-named project of another customer is used.
  // UnterbrechungFarbe is not selected.
  return farbwerteAus(db_.query(QStringLiteral("SELECT NormalFarbe, Kurzschlussfarbe, WackelkontaktFarbe, JunctionFarbe "
                                               "FROM Projekte WHERE Projektname = ? COLLATE NAME_NOCASE "
                                               "ORDER BY (Verzeichnis = ?) DESC LIMIT 1"),
                                {name, verzeichnis}));
}
