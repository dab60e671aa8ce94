#include "testing/Pruefprojekt.h"

#include "cable/Verbindungslisten.h"
#include "common/AppState.h"
#include "store/Datenbank.h"

std::optional<Pruefprojekt> Pruefprojekt::finden(Datenbank& db, const QString& name, const QString& kunde,
                                                 QString* fehler) {
  auto fail = [&](const QString& why) {
    if (fehler) *fehler = why;
    return std::nullopt;
  };
  RecordSet rs;
  if (kunde.isEmpty()) {
    rs = db.query(QStringLiteral("SELECT Projektnummer, Projektname, Verzeichnis, Protokoll FROM Projekte "
                                 "WHERE Projektname = ? COLLATE NAME_NOCASE ORDER BY Projektnummer"),
                  {name});
  } else {
    RecordSet k = db.query(
        QStringLiteral(
            "SELECT Laufnummer FROM Kunden WHERE Pruefername = ? COLLATE NAME_NOCASE ORDER BY Laufnummer"),
        {kunde});
    if (k.eof()) return fail(QStringLiteral("no customer named '%1'").arg(kunde));
    if (k.size() > 1) return fail(QStringLiteral("several customers are named '%1'").arg(kunde));
    rs = db.query(QStringLiteral(
                      "SELECT Projektnummer, Projektname, Verzeichnis, Protokoll FROM Projekte "
                      "WHERE Projektname = ? COLLATE NAME_NOCASE AND Verzeichnis = ? ORDER BY Projektnummer"),
                  {name, k.value(0)});
  }
  if (rs.eof())
    return fail(kunde.isEmpty() ? QStringLiteral("no project named '%1'").arg(name)
                                : QStringLiteral("no project named '%1' for customer '%2'").arg(name, kunde));
  if (rs.size() > 1)
    return fail(
        QStringLiteral("several projects are named '%1'; name the customer with --customer").arg(name));
  Pruefprojekt p;
  p.Projektnummer = rs.value(0).toInt();
  p.Projektname = rs.value(1).toString();
  p.Verzeichnis = rs.value(2).toInt();
  p.Protokoll = rs.value(3).toInt() != 0;
  return p;
}

bool Pruefprojekt::oeffnen(Datenbank& db, AppState& state) const {
  if (!Verbindungslisten(db).SollverbindungenLaden(Projektnummer)) return false;
  state.AktuellerProjektname = Projektname;
  state.AktuelleProjektnummer = Projektnummer;
  state.AktuellesVerzeichnis = Verzeichnis;
  state.ProtokollAktiv = Protokoll;
  return true;
}
