/*
 * Maintains tester rows on top of RecordDialog and adds two password boxes and an empty-password
 * tick. Each showing reloads which row is the administrator's; that row cannot be deleted, and its
 * name and remarks are read-only. Saving checks the reserved name and decides whether a new
 * password is stored. It then hashes that password with Passwort_Hashen and hands the hash to the
 * Pruefer store. Closing the dialog with an unsaved entry offers to save it first.
 */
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
#include "store/Meldungen.h"

PrueferForm::PrueferForm(Datenbank& db, AppState& state, Meldungen& meldungen, QWidget* parent)
    : RecordDialog(db, state, meldungen, parent), pruefer_(db) {
  setObjectName(QStringLiteral("PrueferForm"));
  // Sets the object name and returns the widget as QWidget*, hence the casts back.
  auto named = [](QWidget* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
  };
  passwortLabel_ = new QLabel(this);
  passwort_ = static_cast<QLineEdit*>(named(new QLineEdit(this), "Passwort"));
  wiederholungLabel_ = new QLabel(this);
  wiederholung_ = static_cast<QLineEdit*>(named(new QLineEdit(this), "PasswortWiederholung"));
  for (QLineEdit* box : {passwort_, wiederholung_}) {
    // The box length matches the padding length, so a typed password never exceeds what
    // Passwort_Auffuellen pads to.
    box->setMaxLength(PasswortLaenge);
    box->setEchoMode(QLineEdit::Password);
  }
  passwortLeer_ = static_cast<QCheckBox*>(named(new QCheckBox(this), "PasswortLeer"));
  // The password rows go into the base grid before finishLayout runs.
  grid_->addWidget(passwortLabel_, 3, 0);
  grid_->addWidget(wiederholungLabel_, 3, 1);
  grid_->addWidget(passwort_, 4, 0);
  grid_->addWidget(wiederholung_, 4, 1);
  grid_->addWidget(passwortLeer_, 5, 0, 1, 2);
  finishLayout();
  for (QWidget* box : std::initializer_list<QWidget*>{pruefername_, passwort_, wiederholung_, bemerkungen_})
    selectAllOnFocus(box);

  connect(passwortLeer_, &QCheckBox::toggled, this, [this](bool leer) {
    // Ticking empties and locks both boxes. Unticking unlocks them but leaves them empty.
    if (leer) clearPasswordBoxes();
    passwort_->setEnabled(!leer);
    wiederholung_->setEnabled(!leer);
  });

  bindNavigator();
  SpracheAendern();
  ShowPrueferData();
}

void PrueferForm::SpracheAendern() {
  // Sprache 1 gives German and 2 gives English; other values change no caption.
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

std::vector<int> PrueferForm::laufnummern() { return pruefer_.laufnummern(); }
std::optional<Stammsatz> PrueferForm::laden(int laufnummer) { return pruefer_.laden(laufnummer); }
int PrueferForm::neueLaufnummer() { return pruefer_.neueLaufnummer(); }

// The row on screen is the administrator's (not merely a row of that name).
bool PrueferForm::isAdministrator() const { return adminNr_ && *adminNr_ == laufnummer_; }

void PrueferForm::clearPasswordBoxes() {
  passwort_->clear();
  wiederholung_->clear();
  // The modified flags are reset too, so the cleared boxes count as untouched.
  passwort_->setModified(false);
  wiederholung_->setModified(false);
}

void PrueferForm::ShowPrueferData() {
  passwortLeer_->setChecked(false);
  clearPasswordBoxes();
  // adminNr_ is read again on every showing, before the base shows the row that isAdministrator
  // compares against.
  adminNr_ = pruefer_.administrator();
  RecordDialog::ShowPrueferData();
  // An empty navigator keeps the states the base set.
  if (navigator_->isEmpty()) return;
  const bool admin = isAdministrator();
  // Delete is never offered for the administrator's row; for other rows it is offered only while
  // New is enabled.
  loeschen_->setEnabled(!admin && neu_->isEnabled());
  pruefername_->setReadOnly(admin);
  bemerkungen_->setReadOnly(admin);
}

void PrueferForm::NeuButton_Click() {
  passwortLeer_->setChecked(false);
  clearPasswordBoxes();
  // The read-only lock left by an administrator row is lifted for the new entry.
  pruefername_->setReadOnly(false);
  bemerkungen_->setReadOnly(false);
  RecordDialog::NeuButton_Click();
}

void PrueferForm::SpeichernButton_Click() {
  if (nameMissing(14)) return;
  Stammsatz pruefer = eingabe();
  const bool deutsch = state_.Sprache != 2;
  // The store checks the reserved name again when saving, and that case is reported the same way.
  if (pruefer_.nameVorbehalten(pruefer.Pruefername, pruefer.Laufnummer)) {
    nameVorbehaltenMelden();
    return;
  }
  // A new tester always gets the password of the boxes (empty when left empty).
  // An existing one keeps its password while both boxes are empty: only the tick
  // stores an empty one, so typing a character and erasing it changes nothing.
  const bool leer = passwortLeer_->isChecked();
  // Example: for an existing tester with no tick and both boxes empty, this is false and hash
  // stays unset, so aendern keeps the old password. For a new tester with empty boxes it is true,
  // and the hash is taken of ten blanks.
  const bool neuesPasswort =
      leer || !aendernActive_ || !passwort_->text().isEmpty() || !wiederholung_->text().isEmpty();
  if (!leer && neuesPasswort && passwort_->text() != wiederholung_->text()) {
    meldungen_.Meldung_Anzeigen(32, 44, MsgFlags::Critical);
    passwort_->setFocus();
    return;
  }
  std::optional<QString> hash;
  if (neuesPasswort) {
    // The slow hash takes noticeable time, hence the wait cursor, which is restored before any
    // message.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    hash = Passwort_Hashen(leer ? QString() : passwort_->text());
    QApplication::restoreOverrideCursor();
    // hash is set whenever neuesPasswort holds; an empty string is how Passwort_Hashen reports
    // failure.
    if (hash->isEmpty()) {
      meldungen_.Box(deutsch ? QStringLiteral("Das Passwort konnte nicht gespeichert werden.")
                             : QStringLiteral("The password could not be stored."),
                     deutsch ? QStringLiteral("Passwort") : QStringLiteral("Password"), MsgFlags::Critical);
      return;
    }
  }
  // A new tester takes the next free number when it is stored: the one shown
  // at New may have gone to another bench meanwhile.
  const Pruefer::Speichern ergebnis =
      aendernActive_ ? pruefer_.aendern(pruefer, hash) : pruefer_.anlegenNeu(pruefer, hash.value_or(QString()));
  if (ergebnis == Pruefer::Speichern::NameVorbehalten) {
    nameVorbehaltenMelden();
    return;
  }
  if (ergebnis != Pruefer::Speichern::Gespeichert) return;  // the store has told the user; the entry stays
  if (!aendernActive_) nummerUebernehmen(pruefer.Laufnummer);
  // Shown again also after a change: the password boxes empty, the administrator locked.
  if (!afterSave()) ShowPrueferData();
}

void PrueferForm::nameVorbehaltenMelden() {
  // Here Sprache 2 gives English and every other value gives German.
  if (state_.Sprache == 2)
    meldungen_.Box(QStringLiteral("The name \"Administrator\" is reserved for the administrator.\n"
                                  "Please choose another name."),
                   QStringLiteral("Input error"), MsgFlags::Critical);
  else
    meldungen_.Box(QStringLiteral("Der Name \"Administrator\" ist dem Administrator vorbehalten.\n"
                                  "Bitte wählen Sie einen anderen Namen."),
                   QStringLiteral("Eingabefehler"), MsgFlags::Critical);
  pruefername_->setFocus();
}

void PrueferForm::LoeschenButton_Click() {
  // The administrator's row is refused even when this is called with Delete enabled.
  if (isAdministrator()) return;
  if (!loeschenMitFragen(15, 18, [this](Loeschsperre* s) { return pruefer_.loeschen(laufnummer_, s); })) return;
  afterDelete();
}

void PrueferForm::reject() {
  // An enabled Save button counts as an unsaved entry. Escape and the window's close button also
  // end up here.
  if (speichern_->isEnabled()) {
    if (meldungen_.Meldung_Abfragen(33, 45, MsgFlags::YesNo | MsgFlags::Question) == MsgAnswer::Yes) {
      SpeichernButton_Click();
      // If the save left Save enabled, a check or the store failed, so the dialog stays open.
      // Answering No closes the dialog and drops the entry.
      if (speichern_->isEnabled()) return;  // a check failed: stay open
    }
  }
  QDialog::reject();
}
