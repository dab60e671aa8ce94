/*
 * Fills the four diagram colours of the state. For each colour it tries the open project first,
 * then the settings row, then the fixed default.
 */
#include "cable/Farben.h"

#include <array>
#include <optional>

#include "common/AppState.h"
#include "common/Farbe.h"
#include "store/Einstellungen.h"
#include "store/Projekte.h"

namespace {
constexpr std::array<qint64, 4> Vorgaben = {Vorgabefarben::Normal, Vorgabefarben::Kurzschluss,
                                            Vorgabefarben::Wackelkontakt, Vorgabefarben::Junction};

}  // namespace

void FarbenEinstellen(Datenbanken db, AppState& state) {
  Farbwerte projekt;
  // Without an open project name, no project row is read and every colour comes from the settings
  // or the defaults.
  if (!state.AktuellerProjektname.isEmpty())
    projekt = Projekte(db.gemeinsam(), db.lokal())
                  .farbwerte(state.AktuellerProjektname, state.AktuellesVerzeichnis);
  const Farbwerte system = Einstellungen::farbwerte(db.lokal());

  std::array<QColor*, 4> ziele = {&state.FarbeNormal, &state.FarbeKurzschluss, &state.FarbeWackelkontakt,
                                  &state.FarbeJunction};
  // ziele and Vorgaben share one order (normal, short circuit, intermittent contact, junction),
  // and index i reads the same slot from both Farbwerte.
  for (std::size_t i = 0; i < ziele.size(); ++i) {
    std::optional<qint64> wert = projekt[i];
    if (!wert) wert = system[i];
    *ziele[i] = farbeToColor(wert.value_or(Vorgaben[i]));
  }
}
