#include "admin/PrueferForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/Passwort.h"
#include "admin/Pictures.h"
#include "admin/RecordNavigator.h"
#include "admin/TextBoxes.h"
#include "common/AppState.h"
#include "store/Datenbank.h"
#include "store/Meldungen.h"

namespace {

const QString Administrator = QStringLiteral("Administrator");

}  // namespace

PrueferForm::PrueferForm(Datenbank& db, AppState& state, Meldungen& meldungen, QWidget* parent)
    : QDialog(parent), db_(db), state_(state), meldungen_(meldungen) {
  setObjectName(QStringLiteral("PrueferForm"));
  auto named = [](QWidget* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
  };
  nrLabel_ = new QLabel(QStringLiteral("Nr:"), this);
  laufnummer_label_ = static_cast<QLabel*>(named(new QLabel(QStringLiteral("1"), this), "Laufnummer"));
  nameLabel_ = new QLabel(this);
  pruefername_ = static_cast<QLineEdit*>(named(new QLineEdit(this), "Pruefername"));
  pruefername_->setMaxLength(50);
  passwortLabel_ = new QLabel(this);
  passwort_ = static_cast<QLineEdit*>(named(new QLineEdit(this), "Passwort"));
  wiederholungLabel_ = new QLabel(this);
  wiederholung_ = static_cast<QLineEdit*>(named(new QLineEdit(this), "PasswortWiederholung"));
  for (QLineEdit* box : {passwort_, wiederholung_}) {
    box->setMaxLength(PasswortLaenge);
    box->setEchoMode(QLineEdit::Password);
  }
  passwortLeer_ = static_cast<QCheckBox*>(named(new QCheckBox(this), "PasswortLeer"));
  bemerkungenLabel_ = new QLabel(this);
  bemerkungen_ = static_cast<QPlainTextEdit*>(named(new QPlainTextEdit(this), "Bemerkungen"));
  bemerkungen_->setTabChangesFocus(true);
  limitLength(bemerkungen_, 255);
  bemerkungen_->setFixedHeight(bemerkungen_->fontMetrics().lineSpacing() * 6);
  for (QWidget* box : std::initializer_list<QWidget*>{pruefername_, passwort_, wiederholung_, bemerkungen_})
    selectAllOnFocus(box);

  speichern_ = static_cast<QPushButton*>(named(new QPushButton(this), "SpeichernButton"));
  neu_ = static_cast<QPushButton*>(named(new QPushButton(this), "NeuButton"));
  navigator_ = static_cast<RecordNavigator*>(named(new RecordNavigator(this), "PrueferData"));
  aendern_ = static_cast<QPushButton*>(named(new QPushButton(this), "AendernButton"));
  loeschen_ = static_cast<QPushButton*>(named(new QPushButton(this), "LoeschenButton"));
  abbruch_ = static_cast<QPushButton*>(named(new QPushButton(this), "AbbruchButton"));
  abbruch_->setIcon(QIcon(cancelPicture()));
  abbruch_->setIconSize(QSize(24, 24));
  for (QPushButton* b : {speichern_, neu_, aendern_, loeschen_, abbruch_}) b->setAutoDefault(false);
  speichern_->setEnabled(false);

  auto* grid = new QGridLayout;
  auto* nr = new QHBoxLayout;
  nr->addWidget(nrLabel_);
  nr->addWidget(laufnummer_label_);
  nr->addStretch();
  grid->addLayout(nr, 0, 0, 1, 2);
  grid->addWidget(nameLabel_, 1, 0, 1, 2);
  grid->addWidget(pruefername_, 2, 0, 1, 2);
  grid->addWidget(passwortLabel_, 3, 0);
  grid->addWidget(wiederholungLabel_, 3, 1);
  grid->addWidget(passwort_, 4, 0);
  grid->addWidget(wiederholung_, 4, 1);
  grid->addWidget(passwortLeer_, 5, 0, 1, 2);
  grid->addWidget(bemerkungenLabel_, 6, 0, 1, 2);
  grid->addWidget(bemerkungen_, 7, 0, 1, 2);
  auto* row = new QHBoxLayout;
  row->addWidget(speichern_);
  row->addWidget(neu_);
  row->addWidget(navigator_, 1);
  row->addWidget(aendern_);
  row->addWidget(loeschen_);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(abbruch_);
  bottom->addStretch();
  auto* all = new QVBoxLayout(this);
  all->addLayout(grid);
  all->addLayout(row);
  all->addLayout(bottom);
  all->setSizeConstraint(QLayout::SetFixedSize);

  connect(neu_, &QPushButton::clicked, this, &PrueferForm::NeuButton_Click);
  connect(aendern_, &QPushButton::clicked, this, &PrueferForm::AendernButton_Click);
  connect(speichern_, &QPushButton::clicked, this, &PrueferForm::SpeichernButton_Click);
  connect(loeschen_, &QPushButton::clicked, this, &PrueferForm::LoeschenButton_Click);
  connect(abbruch_, &QPushButton::clicked, this, &PrueferForm::reject);
  connect(navigator_, &RecordNavigator::moved, this, &PrueferForm::ShowPrueferData);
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

void PrueferForm::bindNavigator() {
  std::vector<int> keys;
  RecordSet rs =
      db_.query(QStringLiteral("SELECT Laufnummer FROM Pruefer WHERE Laufnummer>0 ORDER BY Laufnummer"));
  for (; !rs.eof(); rs.next()) keys.push_back(rs.value(0).toInt());
  navigator_->setKeys(std::move(keys));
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

void PrueferForm::setEditing(bool editing) {
  neu_->setEnabled(!editing);
  aendern_->setEnabled(!editing);
  loeschen_->setEnabled(!editing && !isAdministrator());
  speichern_->setEnabled(editing);
  // Moving to another row while editing would save the entry under that row's number.
  navigator_->setEnabled(!editing);
}

void PrueferForm::ShowPrueferData() {
  passwortLeer_->setChecked(false);
  clearPasswordBoxes();
  if (navigator_->isEmpty()) {
    laufnummer_ = neueLaufnummer(db_);
    laufnummer_label_->setText(QString::number(laufnummer_));
    aendernActive_ = false;
    setEditing(true);
    navigator_->setEnabled(true);
    return;
  }
  laufnummer_ = navigator_->currentKey();
  RecordSet rs = db_.query(QStringLiteral("SELECT Pruefername, Bemerkungen FROM Pruefer WHERE Laufnummer=?"),
                           {laufnummer_});
  laufnummer_label_->setText(QString::number(laufnummer_));
  pruefername_->setText(rs.value(0).toString());
  bemerkungen_->setPlainText(rs.value(1).toString());
  const bool admin = isAdministrator();
  loeschen_->setEnabled(!admin && neu_->isEnabled());
  pruefername_->setReadOnly(admin);
  bemerkungen_->setReadOnly(admin);
}

void PrueferForm::NeuButton_Click() {
  laufnummer_ = neueLaufnummer(db_);
  laufnummer_label_->setText(QString::number(laufnummer_));
  pruefername_->clear();
  bemerkungen_->clear();
  passwortLeer_->setChecked(false);
  clearPasswordBoxes();
  aendernActive_ = false;
  setEditing(true);
  pruefername_->setReadOnly(false);
  bemerkungen_->setReadOnly(false);
  pruefername_->setFocus();
}

void PrueferForm::AendernButton_Click() {
  setEditing(true);
  aendernActive_ = true;
}

void PrueferForm::SpeichernButton_Click() {
  if (pruefername_->text().isEmpty()) {
    meldungen_.Meldung_Anzeigen(14, 6, 16);
    pruefername_->setFocus();
    return;
  }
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

  setEditing(false);
  const bool neu = !aendernActive_;
  aendernActive_ = false;
  if (neu) {
    bindNavigator();
    if (navigator_->moveToKey(laufnummer_)) return;  // the move shows the row
  }
  ShowPrueferData();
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
  bindNavigator();
  // Stand on the highest-numbered tester.
  if (navigator_->isEmpty())
    ShowPrueferData();
  else
    navigator_->moveLast();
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
