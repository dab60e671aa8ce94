// The editor's side of a test series: the link, the diagram and the menus
// the series borrows.
#include <QAction>
#include <QMenu>

#include "cable/KabeleditorForm.h"
#include "cable/Verbindungslisten.h"
#include "diagram/DiagramWidget.h"

TesterLink& KabeleditorForm::pruefLink() { return *link_; }

void KabeleditorForm::pruefMessverbindungenLoeschen() {
  diagram_->MessverbindungenLoeschen();
  diagram_->update();
}

void KabeleditorForm::pruefIstAnzeigen() {
  // The hourglass while the list is worked out and drawn.
  const bool schonAn = sanduhr_;
  Sanduhr(true);
  Verbindungslisten(db_).IstAnzeigen(diagram_->schaltbild(), state_);
  diagram_->update();
  if (!schonAn) Sanduhr(false);
}

void KabeleditorForm::pruefSollAnzeigen() {
  // The hourglass while the list is worked out and drawn.
  const bool schonAn = sanduhr_;
  Sanduhr(true);
  Verbindungslisten(db_).SollAnzeigen(diagram_->schaltbild(), state_);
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
