#include "admin/PrueferForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "admin/Passwort.h"
#include "admin/RecordNavigator.h"
#include "admin/TextBoxes.h"
#include "common/AppState.h"
#include "store/Datenbank.h"
#include "store/Meldungen.h"

namespace {

const QString Administrator = QStringLiteral("Administrator");

}  // namespace

PrueferForm::PrueferForm(Datenbank& db, AppState& state, Meldungen& meldungen, QWidget* parent)
    : RecordDialog(db, state, meldungen, QStringLiteral("Pruefer"), &PrueferForm::neueLaufnummer, parent) {
  setObjectName(QStringLiteral("PrueferForm"));
  auto named = [](QWidget* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
  };
  passwortLabel_ = new QLabel(this);
  passwort_ = static_cast<QLineEdit*>(named(new QLineEdit(this), "Passwort"));
  wiederholungLabel_ = new QLabel(this);
  wiederholung_ = static_cast<QLineEdit*>(named(new QLineEdit(this), "PasswortWiederholung"));
  for (QLineEdit* box : {passwort_, wiederholung_}) {
    box->setMaxLength(PasswortLaenge);
    box->setEchoMode(QLineEdit::Password);
  }
  passwortLeer_ = static_cast<QCheckBox*>(named(new QCheckBox(this), "PasswortLeer"));
  grid_->addWidget(passwortLabel_, 3, 0);
  grid_->addWidget(wiederholungLabel_, 3, 1);
  grid_->addWidget(passwort_, 4, 0);
  grid_->addWidget(wiederholung_, 4, 1);
  grid_->addWidget(passwortLeer_, 5, 0, 1, 2);
  finishLayout();
  for (QWidget* box : std::initializer_list<QWidget*>{pruefername_, passwort_, wiederholung_, bemerkungen_})
    selectAllOnFocus(box);

  connect(passwortLeer_, &QCheckBox::toggled, this, [this](bool leer) {
    if (leer) clearPasswordBoxes();
    passwort_->setEnabled(!leer);
    wiederholung_->setEnabled(!leer);
  });

  bindNavigator();
  SpracheAendern();
  ShowPrueferData();
}

void PrueferForm::SpracheAendern() {
  if (state_.Sprache == 1) {
    setWindowTitle(QStringLiteral("Prüfer-Editieren-Form"));
    nameLabel_->setText(QStringLiteral("Name des Prüfers"));
    bemerkungenLabel_->setText(QStringLiteral("Bemerkungen"));
    neu_->setText(QStringLiteral("Neu"));
    aendern_->setText(QStringLiteral("Ändern"));
    speichern_->setText(QStringLiteral("Speichern"));
    loeschen_->setText(QStringLiteral("Löschen"));
    navigator_->setCaption(QStringLiteral("Prüfer"));
    passwortLabel_->setText(QStringLiteral("Passwort:"));
    wiederholungLabel_->setText(QStringLiteral("Passwort widerholen:"));
    passwortLeer_->setText(QStringLiteral("Leeres Passwort"));
    abbruch_->setToolTip(QStringLiteral("Schließen"));
  } else if (state_.Sprache == 2) {
    setWindowTitle(QStringLiteral("Auditor-Edit-Form"));
    nameLabel_->setText(QStringLiteral("Name of the auditor"));
    bemerkungenLabel_->setText(QStringLiteral("Comments"));
    neu_->setText(QStringLiteral("New"));
    aendern_->setText(QStringLiteral("Change"));
    speichern_->setText(QStringLiteral("Save"));
    loeschen_->setText(QStringLiteral("Delete"));
    navigator_->setCaption(QStringLiteral("Auditor"));
    passwortLabel_->setText(QStringLiteral("Password:"));
    wiederholungLabel_->setText(QStringLiteral("Retype password:"));
    passwortLeer_->setText(QStringLiteral("Empty password"));
    abbruch_->setToolTip(QStringLiteral("Close"));
  }
}

int PrueferForm::neueLaufnummer(Datenbank& db) {
  // Only the exact name is the administrator; a tester called "administrator" still takes a number.
  const QVariant max = db.scalar(
      QStringLiteral("SELECT MAX(Laufnummer) AS LaufnummerMax FROM Pruefer WHERE Pruefername IS NOT ?"),
      {Administrator});
  int n = max.isValid() ? std::max(max.toInt() + 1, 1) : 1;
  // The administrator may stand at any number; never hand out a taken one.
  while (db.scalar(QStringLiteral("SELECT COUNT(*) FROM Pruefer WHERE Laufnummer=?"), {n}).toInt() > 0) ++n;
  return n;
}

bool PrueferForm::isAdministrator() const { return pruefername_->text() == Administrator; }

void PrueferForm::clearPasswordBoxes() {
  passwort_->clear();
  wiederholung_->clear();
  passwort_->setModified(false);
  wiederholung_->setModified(false);
}

void PrueferForm::ShowPrueferData() {
  passwortLeer_->setChecked(false);
  clearPasswordBoxes();
  RecordDialog::ShowPrueferData();
  if (navigator_->isEmpty()) return;
  const bool admin = isAdministrator();
  loeschen_->setEnabled(!admin && neu_->isEnabled());
  pruefername_->setReadOnly(admin);
  bemerkungen_->setReadOnly(admin);
}

void PrueferForm::NeuButton_Click() {
  passwortLeer_->setChecked(false);
  clearPasswordBoxes();
  pruefername_->setReadOnly(false);
  bemerkungen_->setReadOnly(false);
  RecordDialog::NeuButton_Click();
}

void PrueferForm::SpeichernButton_Click() {
  if (nameMissing(14)) return;
  // A new tester always gets the password of the boxes (empty when left empty);
  // an existing one keeps its password unless the boxes were typed in.
  const bool leer = passwortLeer_->isChecked();
  const bool neuesPasswort =
      leer || !aendernActive_ || passwort_->isModified() || wiederholung_->isModified();
  if (!leer && neuesPasswort && passwort_->text() != wiederholung_->text()) {
    meldungen_.Meldung_Anzeigen(32, 44, 16);
    passwort_->setFocus();
    return;
  }
  QString hash;
  if (neuesPasswort) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    hash = Passwort_Hashen(leer ? QString() : passwort_->text());
    QApplication::restoreOverrideCursor();
    if (hash.isEmpty()) {
      meldungen_.Box(state_.Sprache == 2 ? QStringLiteral("The password could not be stored.")
                                         : QStringLiteral("Das Passwort konnte nicht gespeichert werden."),
                     state_.Sprache == 2 ? QStringLiteral("Password") : QStringLiteral("Passwort"), 16);
      return;
    }
  }
  const QString name = pruefername_->text();
  const QString bemerkungen = bemerkungen_->toPlainText();
  bool ok;
  if (aendernActive_) {
    ok = neuesPasswort
             ? db_.exec(QStringLiteral(
                            "UPDATE Pruefer SET Pruefername=?, Bemerkungen=?, Passwort=? WHERE Laufnummer=?"),
                        {name, bemerkungen, hash, laufnummer_})
             : db_.exec(QStringLiteral("UPDATE Pruefer SET Pruefername=?, Bemerkungen=? WHERE Laufnummer=?"),
                        {name, bemerkungen, laufnummer_});
  } else {
    ok = db_.exec(
        QStringLiteral(
            "INSERT INTO Pruefer (Laufnummer, Pruefername, Passwort, Bemerkungen) VALUES (?, ?, ?, ?)"),
        {laufnummer_, name, hash, bemerkungen});
  }
  if (!ok) return;  // the store has told the user; the entry stays on screen
  // Shown again also after a change: the password boxes empty, the administrator locked.
  if (!afterSave()) ShowPrueferData();
}

void PrueferForm::LoeschenButton_Click() {
  if (isAdministrator() || navigator_->isEmpty()) return;
  if (meldungen_.Meldung_Abfragen(15, 36, 292) == 7) return;
  if (!db_.query(QStringLiteral("SELECT 1 FROM Projekte WHERE Pruefer=? LIMIT 1"), {laufnummer_}).empty()) {
    meldungen_.Meldung_Anzeigen(22, 38, 16);
    return;
  }
  if (!db_.exec(QStringLiteral("DELETE FROM Pruefer WHERE Laufnummer=?"), {laufnummer_})) return;
  meldungen_.Meldung_Anzeigen(18, 36, 64);
  afterDelete();
}

void PrueferForm::reject() {
  if (speichern_->isEnabled()) {
    if (meldungen_.Meldung_Abfragen(33, 45, 36) == 6) {
      SpeichernButton_Click();
      if (speichern_->isEnabled()) return;  // a check failed: stay open
    }
  }
  QDialog::reject();
}
