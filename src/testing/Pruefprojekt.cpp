/*
 * Finds a project by name, optionally among one customer's projects, and opens it. Opening loads
 * the project's stored list as the nominal list and copies the project's number, name, folder and
 * protocol flag into AppState. With a server, the load is wrapped so that the stamp it was read at
 * becomes SollStand.
 */
#include "testing/Pruefprojekt.h"

#include "cable/Verbindungslisten.h"
#include "common/AppState.h"
#include "store/Datenbank.h"
#include "store/Kunden.h"
#include "store/Projekte.h"
#include "store/Projektstand.h"

std::optional<Pruefprojekt> Pruefprojekt::finden(Datenbank& db, const QString& name, const QString& kunde,
                                                 QString* fehler) {
  // Writes the reason only when fehler is non-null; it returns nullopt either way.
  auto fail = [&](const QString& why) {
    if (fehler) *fehler = why;
    return std::nullopt;
  };
  std::optional<int> verzeichnis;
  if (!kunde.isEmpty()) {
    const Kundenwahl k = Kunden(db).waehlen(kunde);
    if (!k) return fail(k.fehler(kunde));
    // The customer's Laufnummer is what projects carry as Verzeichnis, and the filter below
    // compares the two.
    verzeichnis = k.laufnummer;
  }
  std::vector<ProjektEintrag> treffer = Projekte(db).findenUeberall(name);
  if (verzeichnis)
    std::erase_if(treffer, [&](const ProjektEintrag& e) { return e.Verzeichnis != *verzeichnis; });
  const auto keinProjekt = [&] {
    return fail(kunde.isEmpty() ? QStringLiteral("no project named '%1'").arg(name)
                                : QStringLiteral("no project named '%1' for customer '%2'").arg(name, kunde));
  };
  if (treffer.empty()) return keinProjekt();
  if (treffer.size() > 1)
    return fail(
        QStringLiteral("several projects are named '%1'; name the customer with --customer").arg(name));
  const std::optional<Projekt> projekt = Projekte(db).laden(treffer.front().Projektnummer);
  // A project that cannot be loaded after being found is reported as missing.
  if (!projekt) return keinProjekt();
  Pruefprojekt p;
  p.Projektnummer = projekt->Projektnummer;
  p.Projektname = projekt->Projektname;
  p.Verzeichnis = projekt->Verzeichnis;
  p.Protokoll = projekt->Protokoll;
  return p;
}

bool Pruefprojekt::oeffnen(Datenbanken db, AppState& state) const {
  // Reset first, so a failed open, or a load that gave no stamp, leaves -1.
  state.SollStand = -1;
  if (db.gemeinsam().istServer()) {
    // The stamp the nominal list is loaded at: a series notices another
    // bench's save by it.
    bool geladen = false;
    // The load runs as the callback, and geladen keeps its own result apart from the returned
    // stand; a load without a stand still opens, with SollStand at -1.
    const std::optional<Stand> stand = Projektstand(db.gemeinsam(), state.Platz).mitStandLesen(Projektnummer, [&] {
      geladen = Verbindungslisten(db).SollverbindungenLaden(Projektnummer);
      return geladen;
    });
    if (!geladen) return false;
    if (stand) state.SollStand = stand->nummer;
  } else if (!Verbindungslisten(db).SollverbindungenLaden(Projektnummer)) {
    return false;
  }
  // Set only after the list loaded, so a failed open leaves the previous project in the state.
  state.AktuellerProjektname = Projektname;
  state.AktuelleProjektnummer = Projektnummer;
  state.AktuellesVerzeichnis = Verzeichnis;
  state.ProtokollAktiv = Protokoll;
  return true;
}
