#include "cable/Farben.h"

#include <array>
#include <optional>

#include "common/AppState.h"
#include "common/Farbe.h"
#include "store/Datenbank.h"

namespace {
constexpr std::array<qint64, 4> Vorgaben = {Vorgabefarben::Normal, Vorgabefarben::Kurzschluss,
                                            Vorgabefarben::Wackelkontakt, Vorgabefarben::Junction};

const QString Auswahl = "SELECT NormalFarbe, Kurzschlussfarbe, WackelkontaktFarbe, JunctionFarbe";

std::optional<qint64> farbwert(const RecordSet& rs, int column) {
  if (rs.eof()) return std::nullopt;
  const QVariant v = rs.value(column);
  if (!v.isValid() || v.isNull()) return std::nullopt;
  bool ok = false;
  const qint64 n = v.toLongLong(&ok);
  if (!ok || n < 0 || n > 0xFFFFFF) return std::nullopt;
  return n;
}
}  // namespace

void FarbenEinstellen(Datenbank& db, AppState& state) {
  RecordSet projekt;
  if (!state.AktuellerProjektname.isEmpty()) {
    projekt = db.query(Auswahl +
                           " FROM Projekte WHERE Projektname = ? COLLATE NAME_NOCASE"
                           " ORDER BY (Verzeichnis = ?) DESC LIMIT 1",
                       {state.AktuellerProjektname, state.AktuellesVerzeichnis});
  }
  const RecordSet system = db.query(Auswahl + " FROM SystemProperties LIMIT 1");

  std::array<QColor*, 4> ziele = {&state.FarbeNormal, &state.FarbeKurzschluss, &state.FarbeWackelkontakt,
                                  &state.FarbeJunction};
  for (std::size_t i = 0; i < ziele.size(); ++i) {
    std::optional<qint64> wert = farbwert(projekt, int(i));
    if (!wert) wert = farbwert(system, int(i));
    *ziele[i] = farbeToColor(wert.value_or(Vorgaben[i]));
  }
}
