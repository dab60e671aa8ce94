// The editor's tester operations of the "Extras" menu: learning a cable,
// reading out and programming the tester. The work itself lives in
// KabelLernen and TesterProgrammierung; the editor is their display.
#include <QApplication>
#include <QCursor>

#include "cable/GleicheKabelForm.h"
#include "cable/KabeleditorForm.h"
#include "cable/Lernen.h"
#include "cable/Programmieren.h"
#include "common/AppState.h"
#include "link/EventPump.h"
#include "link/TesterLink.h"

// Each operation counts as one wait from its first to its last step: between
// its exchanges it shows modal boxes and the finder, whose event loops would
// otherwise run work held back by an earlier wait (the main window's "back",
// a close request) and unload this window under the running operation. The
// reload the operation asks for as its very last step is drawn as soon as
// the operation has ended (or, inside an outer wait, once that one returned).

// Learning and reading out replace the working list: unsaved changes are
// dropped only after a Yes.

// Each operation takes the tester before it asks anything: while another one
// (a test series, say) holds it, the request is refused with a box and the
// working list, the menus and the pointer stay as they are.

void KabeleditorForm::mnuKabelLernen_Click() {
  if (!administrator()) return;
  TesterBelegung belegung = link_->belegen(TesterVorgang::Lernen);
  if (!belegung) return;
  if (!aenderungenVerwerfenFragen(39)) return;
  {
    EventPump::WaitScope operation(*d_.pump);
    KabelLernen(beide(), state_, meldungen_, *link_, *this).mnuKabelLernen_Click(std::move(belegung));
  }
  gehaltenesNeuLaden();
}

void KabeleditorForm::mnuKabeltesterauslesen_Click() {
  if (!administrator()) return;
  TesterBelegung belegung = link_->belegen(TesterVorgang::Auslesen);
  if (!belegung) return;
  if (!aenderungenVerwerfenFragen(41)) return;
  {
    EventPump::WaitScope operation(*d_.pump);
    TesterProgrammierung(db_, state_, meldungen_, *link_, *this).mnuKabeltesterauslesen_Click(std::move(belegung));
  }
  gehaltenesNeuLaden();
}

void KabeleditorForm::mnuR5DProgrammieren_Click() {
  if (!administrator()) return;
  TesterBelegung belegung = link_->belegen(TesterVorgang::Programmieren);
  if (!belegung) return;
  EventPump::WaitScope operation(*d_.pump);
  TesterProgrammierung(db_, state_, meldungen_, *link_, *this).mnuR5DProgrammieren_Click(std::move(belegung));
}

// ---- the display of the tester operations ----------------------------------

void KabeleditorForm::Sanduhr(bool an) {
  if (an == sanduhr_) return;
  sanduhr_ = an;
  if (an)
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  else
    QApplication::restoreOverrideCursor();
}

void KabeleditorForm::ZyklusCounterZeigen(bool sichtbar) {
  host_.setControlVisible(StripControl::ZyklusCounterLabel, sichtbar);
  host_.setControlVisible(StripControl::ZyklusCounter, sichtbar);
}

void KabeleditorForm::ZyklusCounterSetzen(int n) {
  host_.setControlCaption(StripControl::ZyklusCounter, QString::number(n));
}

void KabeleditorForm::ZurueckButtonZeigen() { host_.setControlVisible(StripControl::ZurueckButton, true); }

std::optional<GleichesKabel> KabeleditorForm::GleicheKabelWaehlen(const std::vector<GleichesKabel>& treffer) {
  return GleicheKabelForm::Waehlen(state_.Sprache, treffer, this);
}

void KabeleditorForm::ArbeitslisteGeaendert() { aenderungMelden(); }

void KabeleditorForm::ListeNeuLaden() { requestReload(); }
