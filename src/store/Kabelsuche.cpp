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

std::vector<GleichesKabel> Kabelsuche::getrenntSuchen() {
  std::vector<GleichesKabel> out;
  using Kontakte = std::tuple<int, int, int, int>;
  // How often each contact pair stands in the working list.
  std::map<Kontakte, int> arbeitsliste;
  int n = 0;
  if (!db_.lokal().eachRow(
          QStringLiteral("SELECT Conn1, Pin1, Conn2, Pin2 FROM Verbindungen_Temp"), {},
          [&](const QSqlQuery& q) {
            ++arbeitsliste[{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt()}];
            ++n;
          }))
    return out;
  if (n == 0) return out;  // no stored project is empty
  Datenbank& g = db_.gemeinsam();
  // The stored rows of every project with exactly n rows; a project counts
  // when the rows of the working list that find a stored row of the same
  // contacts, counted once per such stored row, are n (as the join counts).
  std::map<int, int> treffer;
  const bool ok = g.transaction([&] {
    return g.eachRow(
        QStringLiteral("SELECT V.Projektnummer, V.Conn1, V.Pin1, V.Conn2, V.Pin2 FROM Verbindungen V"
                       " WHERE V.Projektnummer IN (SELECT Projektnummer FROM Verbindungen"
                       " GROUP BY Projektnummer HAVING COUNT(Laufnummer) = ?)"),
        {n}, [&](const QSqlQuery& q) {
          const auto it = arbeitsliste.find(
              {q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(), q.value(4).toInt()});
          if (it != arbeitsliste.end()) treffer[q.value(0).toInt()] += it->second;
        });
  });
  if (!ok) return out;
  for (const auto& [nr, anzahl] : treffer) {
    if (anzahl != n) continue;
    RecordSet rs =
        g.query(QStringLiteral("SELECT P.Projektnummer, P.Projektname, P.Verzeichnis, K.Pruefername"
                               " FROM Projekte P LEFT JOIN Kunden K ON P.Verzeichnis > 0"
                               " AND K.Laufnummer = P.Verzeichnis WHERE P.Projektnummer = ?"),
                {nr});
    if (rs.eof()) continue;
    GleichesKabel k;
    k.Projektnummer = rs.value(0).toInt();
    k.Projektname = rs.value(1).toString();
    k.Verzeichnis = rs.value(2).toInt();
    if (k.Verzeichnis > 0) k.Kundenname = rs.value(3).toString();
    out.push_back(k);
  }
  return out;  // std::map keeps them ordered by project number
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
