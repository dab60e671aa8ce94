#include "admin/KundenForm.h"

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
#include "common/AppState.h"
#include "store/Datenbank.h"
#include "store/Meldungen.h"

KundenForm::KundenForm(Datenbank& db, AppState& state, Meldungen& meldungen, QWidget* parent)
    : QDialog(parent), db_(db), state_(state), meldungen_(meldungen) {
  setObjectName(QStringLiteral("KundenForm"));
  nrLabel_ = new QLabel(QStringLiteral("Nr:"), this);
  laufnummer_label_ = new QLabel(QStringLiteral("1"), this);
  laufnummer_label_->setObjectName(QStringLiteral("Laufnummer"));
  nameLabel_ = new QLabel(this);
  pruefername_ = new QLineEdit(this);
  pruefername_->setObjectName(QStringLiteral("Pruefername"));
  pruefername_->setMaxLength(50);
  bemerkungenLabel_ = new QLabel(this);
  bemerkungen_ = new QPlainTextEdit(this);
  bemerkungen_->setObjectName(QStringLiteral("Bemerkungen"));
  bemerkungen_->setTabChangesFocus(true);
  limitLength(bemerkungen_, 255);
  bemerkungen_->setFixedHeight(bemerkungen_->fontMetrics().lineSpacing() * 6);

  auto button = [this](const char* name) {
    auto* b = new QPushButton(this);
    b->setObjectName(QLatin1String(name));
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
  speichern_->setEnabled(false);

  auto* grid = new QGridLayout;
  auto* nr = new QHBoxLayout;
  nr->addWidget(nrLabel_);
  nr->addWidget(laufnummer_label_);
  nr->addStretch();
  grid->addLayout(nr, 0, 0, 1, 2);
  grid->addWidget(nameLabel_, 1, 0, 1, 2);
  grid->addWidget(pruefername_, 2, 0, 1, 2);
  grid->addWidget(bemerkungenLabel_, 3, 0, 1, 2);
  grid->addWidget(bemerkungen_, 4, 0, 1, 2);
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

  connect(neu_, &QPushButton::clicked, this, &KundenForm::NeuButton_Click);
  connect(aendern_, &QPushButton::clicked, this, &KundenForm::AendernButton_Click);
  connect(speichern_, &QPushButton::clicked, this, &KundenForm::SpeichernButton_Click);
  connect(loeschen_, &QPushButton::clicked, this, &KundenForm::LoeschenButton_Click);
  // Closing drops an unsaved entry without asking.
  connect(abbruch_, &QPushButton::clicked, this, &KundenForm::reject);
  connect(navigator_, &RecordNavigator::moved, this, &KundenForm::ShowPrueferData);

  bindNavigator();
  SpracheAendern();
  ShowPrueferData();
}

void KundenForm::SpracheAendern() {
  if (state_.Sprache == 1) {
    setWindowTitle(QStringLiteral("Kunden-Editieren-Form"));
    nameLabel_->setText(QStringLiteral("Name des Kunden"));
    bemerkungenLabel_->setText(QStringLiteral("Bemerkungen"));
    neu_->setText(QStringLiteral("Neu"));
    aendern_->setText(QStringLiteral("Ändern"));
    speichern_->setText(QStringLiteral("Speichern"));
    loeschen_->setText(QStringLiteral("Löschen"));
    navigator_->setCaption(QStringLiteral("Kunden"));
    abbruch_->setToolTip(QStringLiteral("Schließen"));
  } else if (state_.Sprache == 2) {
    setWindowTitle(QStringLiteral("Customer-Edit-Form"));
    nameLabel_->setText(QStringLiteral("Name of the customer"));
    bemerkungenLabel_->setText(QStringLiteral("Comments"));
    neu_->setText(QStringLiteral("New"));
    aendern_->setText(QStringLiteral("Change"));
    speichern_->setText(QStringLiteral("Save"));
    loeschen_->setText(QStringLiteral("Delete"));
    navigator_->setCaption(QStringLiteral("Customers"));
    abbruch_->setToolTip(QStringLiteral("Close"));
  }
}

void KundenForm::bindNavigator() {
  std::vector<int> keys;
  RecordSet rs =
      db_.query(QStringLiteral("SELECT Laufnummer FROM Kunden WHERE Laufnummer>0 ORDER BY Laufnummer"));
  for (; !rs.eof(); rs.next()) keys.push_back(rs.value(0).toInt());
  navigator_->setKeys(std::move(keys));
}

int KundenForm::neueLaufnummer(Datenbank& db) {
  const QVariant max = db.scalar(QStringLiteral("SELECT MAX(Laufnummer) AS LaufnummerMax FROM Kunden"));
  // Rows at 0 or below are hidden; a new customer must be visible.
  return max.isValid() ? std::max(max.toInt() + 1, 1) : 1;
}

void KundenForm::setEditing(bool editing) {
  neu_->setEnabled(!editing);
  aendern_->setEnabled(!editing);
  loeschen_->setEnabled(!editing);
  speichern_->setEnabled(editing);
  // Moving to another row while editing would save the entry under that row's number.
  navigator_->setEnabled(!editing);
}

void KundenForm::ShowPrueferData() {
  if (navigator_->isEmpty()) {
    laufnummer_ = neueLaufnummer(db_);
    laufnummer_label_->setText(QString::number(laufnummer_));
    aendernActive_ = false;
    setEditing(true);
    navigator_->setEnabled(true);
    return;
  }
  laufnummer_ = navigator_->currentKey();
  RecordSet rs = db_.query(QStringLiteral("SELECT Pruefername, Bemerkungen FROM Kunden WHERE Laufnummer=?"),
                           {laufnummer_});
  laufnummer_label_->setText(QString::number(laufnummer_));
  pruefername_->setText(rs.value(0).toString());
  bemerkungen_->setPlainText(rs.value(1).toString());
}

void KundenForm::NeuButton_Click() {
  laufnummer_ = neueLaufnummer(db_);
  laufnummer_label_->setText(QString::number(laufnummer_));
  pruefername_->clear();
  bemerkungen_->clear();
  aendernActive_ = false;
  setEditing(true);
  pruefername_->setFocus();
}

void KundenForm::AendernButton_Click() {
  setEditing(true);
  aendernActive_ = true;
}

void KundenForm::SpeichernButton_Click() {
  if (pruefername_->text().isEmpty()) {
    meldungen_.Meldung_Anzeigen(19, 6, 16);
    pruefername_->setFocus();
    return;
  }
  const QString name = pruefername_->text();
  const QString bemerkungen = bemerkungen_->toPlainText();
  const bool ok =
      aendernActive_
          ? db_.exec(QStringLiteral("UPDATE Kunden SET Pruefername=?, Bemerkungen=? WHERE Laufnummer=?"),
                     {name, bemerkungen, laufnummer_})
          : db_.exec(
                QStringLiteral("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (?, ?, ?)"),
                {laufnummer_, name, bemerkungen});
  if (!ok) return;  // the store has told the user; the entry stays on screen

  setEditing(false);
  const bool neu = !aendernActive_;
  aendernActive_ = false;
  if (neu) {
    bindNavigator();
    navigator_->moveToKey(laufnummer_);
  }
}

void KundenForm::LoeschenButton_Click() {
  if (navigator_->isEmpty()) return;
  if (meldungen_.Meldung_Abfragen(16, 36, 292) == 7) return;
  // A customer named in a project's report data or holding filed projects stays.
  if (!db_.query(QStringLiteral("SELECT 1 FROM Projekte WHERE Kunde=? OR Verzeichnis=? LIMIT 1"),
                 {laufnummer_, laufnummer_})
           .empty()) {
    meldungen_.Meldung_Anzeigen(21, 37, 16);
    return;
  }
  if (!db_.exec(QStringLiteral("DELETE FROM Kunden WHERE Laufnummer=?"), {laufnummer_})) return;
  meldungen_.Meldung_Anzeigen(17, 36, 64);
  pruefername_->clear();
  bemerkungen_->clear();
  bindNavigator();
  // Stand on the highest-numbered customer.
  if (navigator_->isEmpty())
    ShowPrueferData();
  else
    navigator_->moveLast();
}
