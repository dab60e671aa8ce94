/*
 * Builds a fixed-size dialog showing the program name, its version, a notice line and the bench
 * name, in English when Sprache is 2 and in German otherwise. The constructor stacks four centred
 * labels above a default OK button that accepts the dialog. showEvent and changeEvent put the
 * keyboard focus back on OK whenever the dialog is shown or becomes the active window again.
 */
#include "admin/AboutForm.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/AppState.h"

#ifndef R5D_VERSION
// When the build does not define R5D_VERSION, the dialog shows version 0.0.0.
#define R5D_VERSION "0.0.0"
#endif

QString AboutForm::version() { return QStringLiteral(R5D_VERSION); }

AboutForm::AboutForm(const AppState& state, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutForm"));
  // Any Sprache value other than 2 gives the German texts.
  const bool en = state.Sprache == 2;
  setWindowTitle(en ? QStringLiteral("About R5D-XP") : QStringLiteral("Über R5D-XP"));

  auto* name = new QLabel(QStringLiteral("R5D-XP"), this);
  name->setObjectName(QStringLiteral("Programmname"));
  QFont big = name->font();
  big.setPointSizeF(big.pointSizeF() * 2);
  big.setBold(true);
  name->setFont(big);
  auto* version = new QLabel(QStringLiteral("Version %1").arg(AboutForm::version()), this);
  version->setObjectName(QStringLiteral("Version"));
  auto* notice = new QLabel(en ? QStringLiteral("Program for the R5D cable tester.")
                               : QStringLiteral("Programm für den Kabeltester R5D."),
                            this);
  notice->setObjectName(QStringLiteral("Hinweis"));
  // The bench's name as its test records and history rows carry it.
  auto* platz = new QLabel((en ? QStringLiteral("Bench: %1") : QStringLiteral("Prüfplatz: %1")).arg(state.Platz), this);
  platz->setObjectName(QStringLiteral("Platz"));
  // The bench name can be selected with the mouse, so it can be copied out.
  platz->setTextInteractionFlags(Qt::TextSelectableByMouse);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("OKButton"));
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &AboutForm::accept);

  auto* all = new QVBoxLayout(this);
  for (QLabel* l : {name, version, notice, platz}) {
    l->setAlignment(Qt::AlignCenter);
    all->addWidget(l);
  }
  all->addSpacing(12);
  all->addWidget(ok_, 0, Qt::AlignCenter);
  // SetFixedSize holds the dialog at its layout's size hint, so it cannot be resized.
  all->setSizeConstraint(QLayout::SetFixedSize);
}

// Whenever the box comes up, OK has the focus.
void AboutForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  ok_->setFocus();
}

void AboutForm::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  // Focus also returns to OK when the dialog becomes active after another window had it; losing
  // activation changes nothing.
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) ok_->setFocus();
}
