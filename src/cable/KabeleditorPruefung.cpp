// The editor's side of a test series: the link, the diagram and the menus
// the series borrows.
#include <QAction>
#include <QMenu>

#include "cable/KabeleditorForm.h"

#include <QTimer>
#include "cable/Kabelmodell.h"
#include "cable/Verbindungslisten.h"
#include "common/AppState.h"
#include "diagram/DiagramWidget.h"

TesterLink& KabeleditorForm::pruefLink() { return *link_; }

void KabeleditorForm::pruefMessverbindungenLoeschen() {
  diagram_->MessverbindungenLoeschen();
  // Pins that showed the last cable's missing wires are plain again.
  diagram_->PinsAnzeigen1();
  diagram_->PinsAnzeigen2();
  diagram_->update();
}

void KabeleditorForm::pruefIstAnzeigen() {
  // The hourglass while the list is worked out and drawn.
  const bool schonAn = sanduhr_;
  Sanduhr(true);
  Verbindungslisten(beide()).IstAnzeigen(diagram_->schaltbild(), state_);
  diagram_->update();
  if (!schonAn) Sanduhr(false);
}

void KabeleditorForm::pruefSollAnzeigen() {
  // The hourglass while the list is worked out and drawn.
  const bool schonAn = sanduhr_;
  Sanduhr(true);
  Verbindungslisten(beide()).SollAnzeigen(diagram_->schaltbild(), state_);
  diagram_->update();
  if (!schonAn) Sanduhr(false);
}

void KabeleditorForm::pruefMenuesSperren() {
  for (QAction* a : {mnuCom->menuAction(), mnuExtras->menuAction(), mnuende, mnuSaveAs, mnuOpen})
    a->setEnabled(false);
}

void KabeleditorForm::pruefMenuesFreigeben(bool mitSpeichernUnter) {
  for (QAction* a : {mnuCom->menuAction(), mnuExtras->menuAction(), mnuende, mnuOpen}) a->setEnabled(true);
  if (mitSpeichernUnter) mnuSaveAs->setEnabled(true);
  // The port menu stays closed to a tester without administrator rights.
  rechteAnwenden();
}

void KabeleditorForm::pruefEditorMenuesVerbergen() { Menues_Sperren(); }

void KabeleditorForm::pruefEditorMenuesZeigen() { Menues_Freigeben(); }

void KabeleditorForm::pruefLaufBeginnt() {
  pruefungLaeuft_ = true;
  // The measured lists pass through the working table while the series runs.
  laufArbeitsliste_.reset();
  if (ungespeichert())
    laufArbeitsliste_ = Verbindungslisten(beide()).zeilen(QStringLiteral("Verbindungen_Temp"));
  laufGesperrt_.clear();
  for (QAction* a : {mnuSave, mnuSaveAs, mnuListeImportieren, mnuR5DProgrammieren})
    if (a->isEnabled()) {
      a->setEnabled(false);
      laufGesperrt_.push_back(a);
    }
}

void KabeleditorForm::pruefLaufEndet() {
  pruefungLaeuft_ = false;
  Verbindungslisten listen(beide());
  const std::vector<ConnectionRow> zeilen =
      laufArbeitsliste_ ? *laufArbeitsliste_ : listen.zeilen(QStringLiteral("Verbindungen_Soll"));
  laufArbeitsliste_.reset();
  if (listen.ArbeitslisteErsetzen(zeilen))
    modell_->neuLesen();
  else
    modell_->leeren();
  // "Speichern" comes back only with the edits it stood for.
  for (QAction* a : laufGesperrt_) a->setEnabled(true);
  laufGesperrt_.clear();
  // The series told of another bench's save already; the editor takes the
  // list it judged against (or asks when it holds unsaved changes).
  QTimer::singleShot(0, this, [this] { fremdeAenderungPruefen(true); });
}
