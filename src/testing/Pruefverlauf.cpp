#include "testing/Pruefverlauf.h"

#include <QSysInfo>
#include <QUuid>

#include "common/AppState.h"
#include "store/Datenbank.h"
#include "store/Projekte.h"
#include "store/Pruefergebnisse.h"

Pruefverlauf::Pruefverlauf(Datenbank& db, AppState& state)
    : platz(state.Platz.isEmpty() ? QSysInfo::machineHostName() : state.Platz), db_(db), state_(state) {}

void Pruefverlauf::serieBeginnen() {
  serie_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // The customer the project is filed under, by name: the row outlives both.
  // While the server is out of reach the name read for the project before
  // stays: the results kept on the bench carry it to the server later.
  // A read that failed leaves the name unknown here; the hand-in fills it
  // from the project then.
  const int projekt = state_.AktuelleProjektnummer;
  const bool vorher = db_.setStumm(true);
  db_.erreichbar();
  const bool gelesen = !db_.verbindungVerloren();
  const QString kunde = gelesen ? Projekte(db_).kundeDesProjekts(projekt) : QString();
  const bool ok = gelesen && !db_.verbindungVerloren();
  db_.setStumm(vorher);
  if (!ok) {
    if (projekt != kundeVon_) {
      kunde_.clear();
      kundeVon_ = -1;
    }
    return;
  }
  kunde_ = kunde;
  kundeVon_ = projekt;
}

bool Pruefverlauf::eintragen(int folge, Kabelergebnis ergebnis, const Fehlerbild& fehler) {
  return Pruefergebnisse(db_).eintragen(this->ergebnis(folge, ergebnis, fehler));
}

Pruefergebnisse::Ergebnis Pruefverlauf::ergebnis(int folge, Kabelergebnis ergebnis,
                                                 const Fehlerbild& fehler) {
  if (serie_.isEmpty()) serieBeginnen();
  Pruefergebnisse::Ergebnis e;
  e.projektNr = state_.AktuelleProjektnummer;
  e.projekt = state_.AktuellerProjektname;
  e.kunde = kunde_;
  e.pruefer = state_.AngemeldeterPruefer;
  e.platz = platz;
  e.serie = serie_;
  e.folge = folge;
  e.zeit = jetzt();
  switch (ergebnis) {
    case Kabelergebnis::OK:
      e.urteil = Pruefergebnisse::Urteil::OK;
      break;
    case Kabelergebnis::Defekt:
      e.urteil = Pruefergebnisse::Urteil::Defekt;
      break;
    case Kabelergebnis::Wackelkontakt:
      e.urteil = Pruefergebnisse::Urteil::Wackelkontakt;
      break;
  }
  e.detail = fehler.text(state_.Sprache);
  return e;
}
