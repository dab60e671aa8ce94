/*
 * Serves the project settings dialog. It reads two name lists through one helper and updates a
 * project row's settings columns with a single UPDATE, always on the Datenbank passed in.
 */
#include "store/Projekteinstellungen.h"

#include "store/Datenbank.h"

namespace {
// Column 0 becomes the number and column 1 the name, in the order the query sorts them.
std::vector<NamenEintrag> namen(Datenbank& db, const QString& sql) {
  std::vector<NamenEintrag> out;
  for (RecordSet rs = db.query(sql); !rs.eof(); rs.next())
    out.push_back(NamenEintrag{rs.value(0).toInt(), rs.value(1).toString()});
  return out;
}
}  // namespace

std::vector<NamenEintrag> Projekteinstellungen::kunden(Datenbank& db) {
  return namen(db, QStringLiteral("SELECT Laufnummer, Pruefername FROM Kunden ORDER BY Laufnummer"));
}

std::vector<NamenEintrag> Projekteinstellungen::pruefer(Datenbank& db) {
  return namen(db, QStringLiteral("SELECT Laufnummer, Pruefername FROM Pruefer ORDER BY Laufnummer"));
}

bool Projekteinstellungen::speichern(Datenbank& db, const Projekt& p) {
  // Name, Verzeichnis, connector types and UnterbrechungFarbe are left as they are. Switches are
  // written as 0 or 1, and the row is chosen by Projektnummer, bound as the last parameter.
  return db.exec(QStringLiteral("UPDATE Projekte SET Pruefzyklen=?, Lieferant=?, Adapter=?, Kabelbezeichnung=?, "
                                "Kabelnummer=?, Kunde=?, Auftragsnummer=?, Pruefer=?, NormalFarbe=?, "
                                "Kurzschlussfarbe=?, WackelkontaktFarbe=?, JunctionFarbe=?, Hupe=?, LangeKabel=?, "
                                "Protokoll=? WHERE Projektnummer=?"),
                 {p.Pruefzyklen, p.Lieferant, p.Adapter, p.Kabelbezeichnung, p.Kabelnummer, p.Kunde,
                  p.Auftragsnummer, p.Pruefer, p.NormalFarbe, p.Kurzschlussfarbe, p.WackelkontaktFarbe,
                  p.JunctionFarbe, int(p.Hupe), int(p.LangeKabel), int(p.Protokoll), p.Projektnummer});
}
