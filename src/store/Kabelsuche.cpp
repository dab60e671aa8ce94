#include "store/Kabelsuche.h"

#include <QSqlQuery>
#include <algorithm>
#include <map>
#include <tuple>

#include "common/AppState.h"
#include "store/Datenbank.h"
#include "store/Verbindungstabellen.h"

bool Kabelsuche::IndexAnlegen(Datenbank& db) {
  return db.exec(
      QStringLiteral("CREATE INDEX IF NOT EXISTS Verbindungen_Kontakte ON Verbindungen (Conn1, Pin1, Conn2, "
                     "Pin2, Projektnummer)"));
}

namespace {

// The rows of a search: number, name, customer number, customer name.
std::vector<GleichesKabel> gefunden(RecordSet& rs) {
  std::vector<GleichesKabel> out;
  for (; !rs.eof(); rs.next()) {
    GleichesKabel k;
    k.Projektnummer = rs.value(0).toInt();
    k.Projektname = rs.value(1).toString();
    k.Verzeichnis = rs.value(2).toInt();
    if (k.Verzeichnis > 0) k.Kundenname = rs.value(3).toString();
    out.push_back(k);
  }
  return out;
}

}  // namespace

std::vector<GleichesKabel> Kabelsuche::GleicheKabelSuchen() {
  if (db_.getrennt()) return getrenntSuchen();
  Datenbank& db = db_.lokal();
  std::vector<GleichesKabel> out;
  const QVariant n =
      db.scalar(QStringLiteral("SELECT COUNT(Laufnummer) AS Anzahl_Verbindungen FROM Verbindungen_Temp"));
  if (!n.isValid() || n.toInt() == 0) return out;  // no stored project is empty
  // One statement instead of one join per candidate: each learnt row is
  // looked up by its contacts in the index (CROSS JOIN keeps the working
  // list as the outer loop), matches are counted per project, and a project
  // counts only when its whole list has exactly as many rows.
  RecordSet rs =
      db.query(QStringLiteral(
                   "SELECT P.Projektnummer, P.Projektname, P.Verzeichnis, K.Pruefername FROM ("
                   " SELECT V.Projektnummer AS Nr FROM Verbindungen_Temp T"
                   " CROSS JOIN Verbindungen V ON T.Pin2 = V.Pin2 AND T.Conn2 = V.Conn2"
                   " AND T.Pin1 = V.Pin1 AND T.Conn1 = V.Conn1"
                   " GROUP BY V.Projektnummer HAVING COUNT(T.Laufnummer) = ?) M"
                   " INNER JOIN Projekte P ON P.Projektnummer = M.Nr"
                   " LEFT JOIN Kunden K ON P.Verzeichnis > 0 AND K.Laufnummer = P.Verzeichnis"
                   " WHERE (SELECT COUNT(W.Laufnummer) FROM Verbindungen W WHERE W.Projektnummer = M.Nr) = ?"
                   " ORDER BY P.Projektnummer"),
               {n, n});
  return gefunden(rs);
}

std::vector<GleichesKabel> Kabelsuche::getrenntSuchen() {
  std::vector<GleichesKabel> out;
  // The working list goes to the server as four integer arrays, one element
  // per row (a doubled row twice, as the join counts it); the server then runs
  // the same search as the local file does, by the contacts' index.
  QStringList c1, p1, c2, p2;
  int n = 0;
  if (!db_.lokal().eachRow(QStringLiteral("SELECT Conn1, Pin1, Conn2, Pin2 FROM Verbindungen_Temp"), {},
                           [&](const QSqlQuery& q) {
                             c1 << QString::number(q.value(0).toInt());
                             p1 << QString::number(q.value(1).toInt());
                             c2 << QString::number(q.value(2).toInt());
                             p2 << QString::number(q.value(3).toInt());
                             ++n;
                           }))
    return out;
  if (n == 0) return out;  // no stored project is empty
  const auto feld = [](const QStringList& l) { return QStringLiteral("{%1}").arg(l.join(QLatin1Char(','))); };
  RecordSet rs = db_.gemeinsam().query(
      QStringLiteral("SELECT P.Projektnummer, P.Projektname, P.Verzeichnis, K.Pruefername FROM ("
                     " SELECT V.Projektnummer AS Nr FROM unnest(?::integer[], ?::integer[], ?::integer[], "
                     "?::integer[]) AS T(Conn1, Pin1, Conn2, Pin2)"
                     " INNER JOIN Verbindungen V ON T.Pin2 = V.Pin2 AND T.Conn2 = V.Conn2"
                     " AND T.Pin1 = V.Pin1 AND T.Conn1 = V.Conn1"
                     " GROUP BY V.Projektnummer HAVING COUNT(*) = ?) M"
                     " INNER JOIN Projekte P ON P.Projektnummer = M.Nr"
                     " LEFT JOIN Kunden K ON P.Verzeichnis > 0 AND K.Laufnummer = P.Verzeichnis"
                     " WHERE (SELECT COUNT(W.Laufnummer) FROM Verbindungen W WHERE W.Projektnummer = M.Nr) = ?"
                     " ORDER BY P.Projektnummer"),
      {feld(c1), feld(p1), feld(c2), feld(p2), n, n});
  return gefunden(rs);
}

bool Kabelsuche::ProjektUebernehmen(int projektnummer, AppState& state) {
  if (db_.getrennt()) {
    RecordSet p = db_.gemeinsam().query(
        QStringLiteral(
            "SELECT Projektnummer, Projektname, Verzeichnis, Protokoll FROM Projekte WHERE Projektnummer=?"),
        {projektnummer});
    if (p.eof() || !Verbindungstabellen(db_).sollAusProjekt(projektnummer)) return false;
    state.AktuelleProjektnummer = p.value(0).toInt();
    state.AktuellerProjektname = p.value(1).toString();
    state.AktuellesVerzeichnis = p.value(2).toInt();
    state.ProtokollAktiv = p.value(3).toInt() != 0;
    state.ProjektGewaehlt = true;
    return true;
  }
  Datenbank& db = db_.lokal();
  RecordSet p = db.query(
      QStringLiteral(
          "SELECT Projektnummer, Projektname, Verzeichnis, Protokoll FROM Projekte WHERE Projektnummer=?"),
      {projektnummer});
  if (p.eof()) return false;
  const bool ok = db.transaction([&] {
    // Laufnummer = test point of the second contact, as loading a project gives it.
    return db.exec(QStringLiteral("DELETE FROM Verbindungen_Soll")) &&
           db.exec(QStringLiteral(
                       "INSERT INTO Verbindungen_Soll (Laufnummer, Conn1, Pin1, Conn2, Pin2, ColorRed) "
                       "SELECT CASE WHEN Conn2=2 THEN Pin2+96 ELSE Pin2 END, Conn1, Pin1, Conn2, Pin2, 0 "
                       "FROM Verbindungen WHERE Projektnummer=? ORDER BY Laufnummer"),
                   {projektnummer});
  });
  if (!ok) return false;
  state.AktuelleProjektnummer = p.value(0).toInt();
  state.AktuellerProjektname = p.value(1).toString();
  state.AktuellesVerzeichnis = p.value(2).toInt();
  state.ProtokollAktiv = p.value(3).toInt() != 0;
  state.ProjektGewaehlt = true;
  return true;
}
