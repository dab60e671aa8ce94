#include "admin/KundenForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "admin/RecordNavigator.h"
#include "common/AppState.h"
#include "store/Datenbank.h"
#include "store/Meldungen.h"

KundenForm::KundenForm(Datenbank& db, AppState& state, Meldungen& meldungen, QWidget* parent)
    : RecordDialog(db, state, meldungen, QStringLiteral("Kunden"), &KundenForm::neueLaufnummer, parent) {
  setObjectName(QStringLiteral("KundenForm"));
  finishLayout();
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

int KundenForm::neueLaufnummer(Datenbank& db) {
  const QVariant max = db.scalar(QStringLiteral("SELECT MAX(Laufnummer) AS LaufnummerMax FROM Kunden"));
  // Rows at 0 or below are hidden; a new customer must be visible.
  return max.isValid() ? std::max(max.toInt() + 1, 1) : 1;
}

void KundenForm::SpeichernButton_Click() {
  if (nameMissing(19)) return;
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
  afterSave();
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
  afterDelete();
}
