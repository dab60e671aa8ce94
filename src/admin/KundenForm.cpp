/*
 * Maintains customer rows on top of RecordDialog. The three overrides feed the base's navigation
 * from the Kunden store, and the constructor lays out, binds the navigator, sets captions and
 * shows the first row. Save and delete work on the entry on screen through the same store. A store
 * call that fails leaves the entry on screen and ends the click.
 */
#include "admin/KundenForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "admin/RecordNavigator.h"
#include "common/AppState.h"
#include "store/Meldungen.h"

KundenForm::KundenForm(Datenbank& db, AppState& state, Meldungen& meldungen, QWidget* parent)
    : RecordDialog(db, state, meldungen, parent), kunden_(db) {
  setObjectName(QStringLiteral("KundenForm"));
  finishLayout();
  bindNavigator();
  SpracheAendern();
  ShowPrueferData();
}

void KundenForm::SpracheAendern() {
  // Sprache 1 gives German captions and 2 gives English; any other value leaves the captions as
  // they are.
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

std::vector<int> KundenForm::laufnummern() { return kunden_.laufnummern(); }
std::optional<Stammsatz> KundenForm::laden(int laufnummer) { return kunden_.laden(laufnummer); }
int KundenForm::neueLaufnummer() { return kunden_.neueLaufnummer(); }

void KundenForm::SpeichernButton_Click() {
  // When nameMissing returns true, the save ends before anything is read from the boxes.
  if (nameMissing(19)) return;
  Stammsatz kunde = eingabe();
  // A new customer takes the next free number when it is stored: the one
  // shown at New may have gone to another bench meanwhile.
  if (!(aendernActive_ ? kunden_.aendern(kunde) : kunden_.anlegenNeu(kunde)))
    return;  // the store has told the user; the entry stays on screen
  // Only a new entry takes over the number kunde carries after storing; a change keeps the number
  // on screen.
  if (!aendernActive_) nummerUebernehmen(kunde.Laufnummer);
  afterSave();
}

void KundenForm::LoeschenButton_Click() {
  if (!loeschenMitFragen(16, 17, [this](Loeschsperre* s) { return kunden_.loeschen(laufnummer_, s); })) return;
  // The name and remarks boxes are emptied here, before afterDelete runs.
  pruefername_->clear();
  bemerkungen_->clear();
  afterDelete();
}
