// The editor's side of a test series: the link, the diagram and the menus
// the series borrows.
#include <QAction>
#include <QGuiApplication>
#include <QMenu>

#include "cable/KabeleditorForm.h"
#include "cable/Verbindungslisten.h"
#include "diagram/DiagramWidget.h"

namespace {
// The hourglass while a list is worked out and drawn.
struct Sanduhr {
  Sanduhr() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Sanduhr() { QGuiApplication::restoreOverrideCursor(); }
};
}  // namespace

TesterLink& KabeleditorForm::pruefLink() { return *link_; }

void KabeleditorForm::pruefMessverbindungenLoeschen() {
  diagram_->MessverbindungenLoeschen();
  diagram_->update();
}

void KabeleditorForm::pruefIstAnzeigen() {
  Sanduhr s;
  Verbindungslisten(db_).IstAnzeigen(diagram_->schaltbild(), state_);
  diagram_->update();
}

void KabeleditorForm::pruefSollAnzeigen() {
  Sanduhr s;
  Verbindungslisten(db_).SollAnzeigen(diagram_->schaltbild(), state_);
  diagram_->update();
}

void KabeleditorForm::pruefMenuesSperren() {
  for (QAction* a : {mnuCom->menuAction(), mnuExtras->menuAction(), mnuende, mnuSaveAs, mnuOpen})
    a->setEnabled(false);
}

void KabeleditorForm::pruefMenuesFreigeben() {
  for (QAction* a : {mnuCom->menuAction(), mnuExtras->menuAction(), mnuende, mnuOpen}) a->setEnabled(true);
  // The port menu stays closed to a tester without administrator rights.
  rechteAnwenden();
}

void KabeleditorForm::pruefEditorMenuesVerbergen() { Menues_Sperren(); }

void KabeleditorForm::pruefEditorMenuesZeigen() { Menues_Freigeben(); }
