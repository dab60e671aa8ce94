#include "store/Kabelsuche.h"

#include "common/AppState.h"
#include "store/Datenbank.h"

bool Kabelsuche::IndexAnlegen(Datenbank& db) {
  return db.exec(QStringLiteral(
      "CREATE INDEX IF NOT EXISTS Verbindungen_Kontakte ON Verbindungen (Conn1, Pin1, Conn2, Pin2, Projektnummer)"));
}

std::vector<GleichesKabel> Kabelsuche::GleicheKabelSuchen() {
  std::vector<GleichesKabel> out;
  const QVariant n = db_.scalar(QStringLiteral("SELECT COUNT(Laufnummer) AS Anzahl_Verbindungen FROM Verbindungen_Temp"));
  if (!n.isValid() || n.toInt() == 0) return out;  // no stored project is empty
  // One statement instead of one join per candidate: each learnt row is
  // looked up by its contacts in the index (CROSS JOIN keeps the working
  // list as the outer loop), matches are counted per project, and a project
  // counts only when its whole list has exactly as many rows.
  RecordSet rs = db_.query(
      QStringLiteral(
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

bool Kabelsuche::ProjektUebernehmen(int projektnummer, AppState& state) {
  RecordSet p = db_.query(
      QStringLiteral("SELECT Projektnummer, Projektname, Verzeichnis, Protokoll FROM Projekte WHERE Projektnummer=?"),
      {projektnummer});
  if (p.eof()) return false;
  const bool ok = db_.transaction([&] {
    // Laufnummer = test point of the second contact, as loading a project gives it.
    return db_.exec(QStringLiteral("DELETE FROM Verbindungen_Soll")) &&
           db_.exec(QStringLiteral("INSERT INTO Verbindungen_Soll (Laufnummer, Conn1, Pin1, Conn2, Pin2, ColorRed) "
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
