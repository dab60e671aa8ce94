/*
 * Implements the shared frame of the table-maintenance dialogs. A form's constructor runs this
 * constructor for the number and name rows, adds its own grid rows and then calls finishLayout,
 * which appends the remarks and buttons and wires them to the virtual handlers. bindNavigator and
 * ShowPrueferData then fill the screen through the form's laufnummern and laden. laufnummer_ and
 * aendernActive_ are the shared state: startNewEntry sets a fresh number with aendernActive_
 * false, Change sets it true, and afterSave uses it to decide whether the navigator must be
 * reloaded.
 */
#include "admin/RecordDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/Pictures.h"
#include "admin/RecordNavigator.h"
#include "admin/TextBoxes.h"
#include "common/MessageSink.h"
#include "store/Datenbank.h"
#include "store/Meldungen.h"

RecordDialog::RecordDialog(Datenbank& db, AppState& state, Meldungen& meldungen, QWidget* parent)
    : QDialog(parent), db_(db), state_(state), meldungen_(meldungen) {
  nrLabel_ = new QLabel(QStringLiteral("Nr:"), this);
  // Shows 1, matching laufnummer_'s initial value, until ShowPrueferData or a new entry sets the
  // real number.
  laufnummer_label_ = new QLabel(QStringLiteral("1"), this);
  laufnummer_label_->setObjectName(QStringLiteral("Laufnummer"));
  nameLabel_ = new QLabel(this);
  pruefername_ = new QLineEdit(this);
  pruefername_->setObjectName(QStringLiteral("Pruefername"));
  pruefername_->setMaxLength(50);

  grid_ = new QGridLayout;
  auto* nr = new QHBoxLayout;
  nr->addWidget(nrLabel_);
  nr->addWidget(laufnummer_label_);
  nr->addStretch();
  grid_->addLayout(nr, 0, 0, 1, 2);
  grid_->addWidget(nameLabel_, 1, 0, 1, 2);
  grid_->addWidget(pruefername_, 2, 0, 1, 2);
}

void RecordDialog::finishLayout() {
  // Created after the form's own controls, so Tab reaches them in screen order.
  bemerkungenLabel_ = new QLabel(this);
  bemerkungen_ = new QPlainTextEdit(this);
  bemerkungen_->setObjectName(QStringLiteral("Bemerkungen"));
  bemerkungen_->setTabChangesFocus(true);
  // limitLength trims typing or pasting beyond 255 characters back to that length.
  limitLength(bemerkungen_, 255);
  // Fixed at six lines so the dialog, whose layout fixes its size, does not grow with the text.
  bemerkungen_->setFixedHeight(bemerkungen_->fontMetrics().lineSpacing() * 6);

  auto button = [this](const char* name) {
    auto* b = new QPushButton(this);
    b->setObjectName(QLatin1String(name));
    // No button turns default on focus, so Enter in a box never presses Save, Delete or another
    // button.
    b->setAutoDefault(false);
    return b;
  };
  speichern_ = button("SpeichernButton");
  neu_ = button("NeuButton");
  navigator_ = new RecordNavigator(this);
  navigator_->setObjectName(QStringLiteral("PrueferData"));
  aendern_ = button("AendernButton");
  loeschen_ = button("LoeschenButton");
  abbruch_ = button("AbbruchButton");
  abbruch_->setIcon(QIcon(cancelPicture()));
  abbruch_->setIconSize(QSize(24, 24));
  // Save stays off until New or Change starts editing.
  speichern_->setEnabled(false);

  // rowCount covers the rows the form added; with only the base rows 0 to 2 it is 3, so the
  // remarks go below everything.
  const int remarksRow = grid_->rowCount();
  grid_->addWidget(bemerkungenLabel_, remarksRow, 0, 1, 2);
  grid_->addWidget(bemerkungen_, remarksRow + 1, 0, 1, 2);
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
  all->addLayout(grid_);
  all->addLayout(row);
  all->addLayout(bottom);
  all->setSizeConstraint(QLayout::SetFixedSize);

  // Virtual: each form's own handlers and close behaviour answer.
  connect(neu_, &QPushButton::clicked, this, &RecordDialog::NeuButton_Click);
  connect(aendern_, &QPushButton::clicked, this, &RecordDialog::AendernButton_Click);
  connect(speichern_, &QPushButton::clicked, this, &RecordDialog::SpeichernButton_Click);
  connect(loeschen_, &QPushButton::clicked, this, &RecordDialog::LoeschenButton_Click);
  connect(abbruch_, &QPushButton::clicked, this, &RecordDialog::reject);
  // Every navigator move reloads the row on screen from the store.
  connect(navigator_, &RecordNavigator::moved, this, &RecordDialog::ShowPrueferData);
}

void RecordDialog::bindNavigator() { navigator_->setKeys(laufnummern()); }

void RecordDialog::setEditing(bool editing) {
  neu_->setEnabled(!editing);
  aendern_->setEnabled(!editing);
  // Delete also needs deletable(); PrueferForm, for example, refuses it on the administrator's
  // row.
  loeschen_->setEnabled(!editing && deletable());
  speichern_->setEnabled(editing);
  // Moving to another row while editing would save the entry under that row's number.
  navigator_->setEnabled(!editing);
}

void RecordDialog::startNewEntry() {
  laufnummer_ = neueLaufnummer();
  laufnummer_label_->setText(QString::number(laufnummer_));
  aendernActive_ = false;
  setEditing(true);
}

void RecordDialog::ShowPrueferData() {
  if (navigator_->isEmpty()) {
    // An empty table opens straight into a new entry. setEditing(true) disabled the navigator, so
    // it is re-enabled, but with no keys all its buttons stay disabled.
    startNewEntry();
    navigator_->setEnabled(true);
    return;
  }
  laufnummer_ = navigator_->currentKey();
  // A row gone since the keys were read shows as a default Stammsatz, with empty name and remarks,
  // under its number.
  const Stammsatz satz = laden(laufnummer_).value_or(Stammsatz{});
  laufnummer_label_->setText(QString::number(laufnummer_));
  pruefername_->setText(satz.Pruefername);
  bemerkungen_->setPlainText(satz.Bemerkungen);
}

void RecordDialog::NeuButton_Click() {
  pruefername_->clear();
  bemerkungen_->clear();
  startNewEntry();
  pruefername_->setFocus();
}

void RecordDialog::AendernButton_Click() {
  setEditing(true);
  aendernActive_ = true;
}

bool RecordDialog::nameMissing(int meldung) {
  if (!pruefername_->text().isEmpty()) return false;
  meldungen_.Meldung_Anzeigen(meldung, 6, MsgFlags::Critical);
  pruefername_->setFocus();
  return true;
}

Stammsatz RecordDialog::eingabe() const {
  return Stammsatz{laufnummer_, pruefername_->text(), bemerkungen_->toPlainText()};
}

bool RecordDialog::loeschenMitFragen(int frage, int erfolg,
                                     const std::function<Loeschergebnis(Loeschsperre*)>& loeschen) {
  // Nothing to delete while the navigator holds no rows; no question is asked.
  if (navigator_->isEmpty()) return false;
  if (meldungen_.Meldung_Abfragen(frage, 36, MsgFlags::YesNo | MsgFlags::Question | MsgFlags::DefaultButton2) ==
      MsgAnswer::No)
    return false;
  Loeschsperre sperre;
  // The callback fills sperre when the store refuses; a meldung of 0 means the refusal is silent.
  switch (loeschen(&sperre)) {
    case Loeschergebnis::Gesperrt:
      if (sperre.meldung != 0) meldungen_.Meldung_Anzeigen(sperre.meldung, sperre.titel, MsgFlags::Critical);
      return false;
    case Loeschergebnis::Fehler:
      return false;  // the store has told the user
    case Loeschergebnis::Geloescht:
      break;
  }
  meldungen_.Meldung_Anzeigen(erfolg, 36, MsgFlags::Information);
  return true;
}

void RecordDialog::nummerUebernehmen(int laufnummer) {
  laufnummer_ = laufnummer;
  laufnummer_label_->setText(QString::number(laufnummer_));
}

bool RecordDialog::afterSave() {
  setEditing(false);
  // aendernActive_ false means this save made a new row. A changed row keeps its place in the
  // navigator, so only a new one reloads the keys.
  const bool neu = !aendernActive_;
  aendernActive_ = false;
  if (!neu) return false;
  bindNavigator();
  // moveToKey emits moved, which shows the row. It returns false when the number is not among the
  // visible ones, leaving the navigator on the first row that setKeys chose without signalling.
  return navigator_->moveToKey(laufnummer_);
}

void RecordDialog::afterDelete() {
  // setKeys resets to the first row without a signal, so one of the two branches below must
  // refresh the screen.
  bindNavigator();
  // Stand on the highest-numbered row.
  if (navigator_->isEmpty())
    ShowPrueferData();
  else
    navigator_->moveLast();
}
