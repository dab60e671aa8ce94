#include "store/Einstellungen.h"

#include "common/Farbe.h"
#include "store/Datenbank.h"

namespace {
QColor farbe(const QVariant& v) { return v.isNull() || !v.isValid() ? QColor() : farbeToColor(v.toLongLong()); }
QVariant wert(const QColor& c) { return c.isValid() ? QVariant(colorToFarbe(c)) : QVariant(); }
}  // namespace

std::optional<Einstellungen> Einstellungen::laden(Datenbank& db) {
  RecordSet rs = db.query(QStringLiteral(
      "SELECT Language, ComAutomatisch, Comport, Pruefzyklen, LangeKabel, Hupe, Protokoll, Lieferant, Kunde, "
      "Pruefer, NormalFarbe, Kurzschlussfarbe, UnterbrechungFarbe, WackelkontaktFarbe, JunctionFarbe "
      "FROM SystemProperties LIMIT 1"));
  if (rs.eof()) return std::nullopt;
  Einstellungen e;
  e.Language = rs.value(0).toInt();
  e.ComAutomatisch = rs.value(1).toInt() != 0;
  e.Comport = rs.value(2).toInt();
  e.Pruefzyklen = rs.value(3).toInt();
  e.LangeKabel = rs.value(4).toInt() != 0;
  e.Hupe = rs.value(5).toInt() != 0;
  e.Protokoll = rs.value(6).toInt() != 0;
  e.Lieferant = rs.value(7).toString();
  e.Kunde = rs.value(8).toInt();
  e.Pruefer = rs.value(9).toInt();
  e.NormalFarbe = farbe(rs.value(10));
  e.Kurzschlussfarbe = farbe(rs.value(11));
  e.UnterbrechungFarbe = farbe(rs.value(12));
  e.WackelkontaktFarbe = farbe(rs.value(13));
  e.JunctionFarbe = farbe(rs.value(14));
  return e;
}

bool Einstellungen::speichern(Datenbank& db) const {
  return db.exec(QStringLiteral("UPDATE SystemProperties SET Language=?, ComAutomatisch=?, Comport=?, Pruefzyklen=?, "
                                "LangeKabel=?, Hupe=?, Protokoll=?, Lieferant=?, Kunde=?, Pruefer=?, NormalFarbe=?, "
                                "Kurzschlussfarbe=?, UnterbrechungFarbe=?, WackelkontaktFarbe=?, JunctionFarbe=?"),
                 {Language, int(ComAutomatisch), Comport, Pruefzyklen, int(LangeKabel), int(Hupe), int(Protokoll),
                  Lieferant, Kunde, Pruefer, wert(NormalFarbe), wert(Kurzschlussfarbe), wert(UnterbrechungFarbe),
                  wert(WackelkontaktFarbe), wert(JunctionFarbe)});
}

std::optional<int> Einstellungen::sprache(Datenbank& db) {
  RecordSet rs = db.query(QStringLiteral("SELECT Language FROM SystemProperties"));
  if (rs.eof()) return std::nullopt;
  return rs.value(0).toInt();
}

bool Einstellungen::spracheSpeichern(Datenbank& db, int language) {
  return db.exec(QStringLiteral("UPDATE SystemProperties SET Language=?"), {language});
}

bool Einstellungen::portSpeichern(Datenbank& db, bool automatisch, int comport) {
  return db.exec(QStringLiteral("UPDATE SystemProperties SET ComAutomatisch=?, Comport=?"), {int(automatisch), comport});
}
