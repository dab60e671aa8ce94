/*
 * Builds the login dialog: a combo box of testers, each entry carrying its row number as item
 * data, and a password box. The constructor clears LoginAbgebrochen and LoginOK before filling the
 * list. OK fetches the stored hash of the chosen row and lets Passwort_Pruefen compare it with the
 * typed text, then writes the result into the shared AppState. reject sets LoginAbgebrochen, so
 * after exec the caller can tell a cancelled login from a failed one.
 */
#include "admin/Pwdfrm.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/Passwort.h"
#include "admin/Pictures.h"
#include "common/AppState.h"
#include "store/Pruefer.h"

Pwdfrm::Pwdfrm(Datenbank& db, AppState& state, Meldungen& /*meldungen*/, QWidget* parent)
    : QDialog(parent), db_(db), state_(state) {
  setObjectName(QStringLiteral("Pwdfrm"));
  userLabel_ = new QLabel(this);
  user_ = new QComboBox(this);
  user_->setObjectName(QStringLiteral("User"));
  user_->setMinimumWidth(200);
  passwortLabel_ = new QLabel(this);
  passwort_ = new QLineEdit(this);
  passwort_->setObjectName(QStringLiteral("Passwort"));
  passwort_->setEchoMode(QLineEdit::Password);
  // The box takes no more characters than PasswortLaenge, the same limit PrueferPasswortSetzen
  // enforces when a password is stored.
  passwort_->setMaxLength(PasswortLaenge);
  ok_ = new QPushButton(QIcon(okPicture()), QString(), this);
  ok_->setObjectName(QStringLiteral("OkButton"));
  cancel_ = new QPushButton(QIcon(cancelPicture()), QString(), this);
  cancel_->setObjectName(QStringLiteral("CancelButton"));
  for (QPushButton* b : {ok_, cancel_}) b->setIconSize(QSize(24, 24));
  // Enter anywhere in the dialog is OK.
  ok_->setDefault(true);
  // Cancel never becomes the default when focused, so Enter still means OK even with the focus on
  // Cancel.
  cancel_->setAutoDefault(false);

  auto* form = new QFormLayout;
  form->addRow(userLabel_, user_);
  form->addRow(passwortLabel_, passwort_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* all = new QVBoxLayout(this);
  all->addLayout(form);
  all->addLayout(buttons);
  all->setSizeConstraint(QLayout::SetFixedSize);

  connect(ok_, &QPushButton::clicked, this, &Pwdfrm::OkButton_Click);
  connect(cancel_, &QPushButton::clicked, this, &Pwdfrm::CancelButton_Click);

  state_.LoginAbgebrochen = false;
  SpracheAendern();
  state_.LoginOK = false;
  // Each entry carries its row's number, so the password is checked against
  // exactly the row chosen; the administrator is its delivered row, never
  // another one of that name.
  Pruefer pruefer(db_);
  adminNr_ = pruefer.administrator();
  if (state_.NurAdministrator) {
    // Without an administrator row the entry carries an invalid QVariant, and gespeicherterHash
    // then yields an empty hash for it.
    user_->addItem(Pruefer::Administrator, adminNr_ ? QVariant(*adminNr_) : QVariant());
  } else {
    for (const auto& [nr, name] : pruefer.loginListe()) user_->addItem(name, nr);
  }
  // Preselects the last entry. On an empty list count()-1 is -1, which leaves no selection, and
  // OkButton_Click treats that as a failed login.
  user_->setCurrentIndex(user_->count() - 1);
  passwort_->setFocus();
}

void Pwdfrm::SpracheAendern() {
  if (state_.Sprache == 1) {
    setWindowTitle(QStringLiteral("Prüfer-Login-Form"));
    userLabel_->setText(QStringLiteral("Prüfer:"));
    passwortLabel_->setText(QStringLiteral("Passwort:"));
    cancel_->setToolTip(QStringLiteral("Abbrechen"));
  } else if (state_.Sprache == 2) {
    setWindowTitle(QStringLiteral("Auditor-Login-Form"));
    userLabel_->setText(QStringLiteral("Auditor:"));
    passwortLabel_->setText(QStringLiteral("Password:"));
    cancel_->setToolTip(QStringLiteral("Cancel"));
  }
  ok_->setToolTip(QStringLiteral("OK"));
}

QString Pwdfrm::gespeicherterHash() const {
  const QVariant key = user_->currentData();
  // The hash is read for the row number stored in the entry, not looked up by the shown name.
  return key.isValid() ? Pruefer(db_).passwortHash(key.toInt()) : QString();
}

void Pwdfrm::OkButton_Click() {
  state_.AdministratorAngemeldet = false;
  const QString name = user_->currentText();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // A current index of -1 fails at once; the && skips the hash lookup.
  state_.LoginOK = user_->currentIndex() >= 0 && Passwort_Pruefen(gespeicherterHash(), passwort_->text());
  QApplication::restoreOverrideCursor();
  if (state_.LoginOK) {
    // Rights hinge on the row number, so another row whose name only differs in case never gets
    // administrator rights.
    state_.AdministratorAngemeldet = adminNr_ && user_->currentData() == QVariant(*adminNr_);
    state_.AngemeldeterPruefer = name;
  }
  // Accepts even after a wrong password. LoginOK false with LoginAbgebrochen still false tells the
  // caller the password was wrong.
  passwort_->clear();
  accept();
}

void Pwdfrm::CancelButton_Click() { reject(); }

// Escape and the window's close button cancel like the Cancel button: the
// caller then stops silently instead of reporting a wrong password.
void Pwdfrm::reject() {
  state_.LoginAbgebrochen = true;
  state_.LoginOK = false;
  QDialog::reject();
}
