#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

#include "store/Stammdaten.h"

struct AppState;
class Datenbank;
class Meldungen;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class RecordNavigator;

// Frame of a dialog that keeps the rows of one table by their Laufnummer: the number,
// a name box, a remarks box, the row Save / New / navigator / Change / Delete and a
// close button, and the switch between browsing and editing. The form sets the
// captions, adds its own controls and writes its rows.
class RecordDialog : public QDialog {
  Q_OBJECT
 public:
  bool AendernActive() const { return aendernActive_; }

  // Shows the row the navigator stands on; an empty table starts a new entry.
  virtual void ShowPrueferData();

 protected:
  // Creates the number and the name in grid rows 0 to 2; a form puts its own rows
  // below them, then calls finishLayout().
  RecordDialog(Datenbank& db, AppState& state, Meldungen& meldungen, QWidget* parent);

  // The form's table, through its class in the store.
  virtual std::vector<int> laufnummern() = 0;
  virtual std::optional<Stammsatz> laden(int laufnummer) = 0;
  virtual int neueLaufnummer() = 0;

  // Creates the remarks below the grid's rows and the buttons, lays out the dialog
  // and connects the buttons.
  void finishLayout();

  // Reads the numbers of the visible rows (above 0) into the navigator.
  void bindNavigator();
  void setEditing(bool editing);
  // Whether the row on screen may be deleted.
  virtual bool deletable() const { return true; }

  // Clears the boxes and starts a new entry under the next free number.
  virtual void NeuButton_Click();
  virtual void SpeichernButton_Click() = 0;
  virtual void LoeschenButton_Click() = 0;

  // A missing name is refused with message `meldung`; the name box takes the focus.
  bool nameMissing(int meldung);
  // The row on screen as typed.
  Stammsatz eingabe() const;
  // Delete asked and answered Yes (message `frage`, title 36), then refused with its
  // reason or deleted and told with message `erfolg`. True when the row is gone.
  bool loeschenMitFragen(int frage, int erfolg, const std::function<Loeschergebnis(Loeschsperre*)>& loeschen);
  // The number the store gave a new row (it may differ from the one shown
  // at New when another bench took that one meanwhile); shown at once.
  void nummerUebernehmen(int laufnummer);
  // Back to browsing after a save; a new row joins the navigator, which moves onto it.
  // True when that move showed the row.
  bool afterSave();
  // After a delete: stand on the highest-numbered row, or start a new entry.
  void afterDelete();

  Datenbank& db_;
  AppState& state_;
  Meldungen& meldungen_;
  bool aendernActive_ = false;
  int laufnummer_ = 1;

  QGridLayout* grid_;
  QLabel* nameLabel_;
  QLineEdit* pruefername_;
  QLabel* bemerkungenLabel_ = nullptr;
  QPlainTextEdit* bemerkungen_ = nullptr;
  QPushButton* speichern_ = nullptr;
  QPushButton* neu_ = nullptr;
  RecordNavigator* navigator_ = nullptr;
  QPushButton* aendern_ = nullptr;
  QPushButton* loeschen_ = nullptr;
  QPushButton* abbruch_ = nullptr;

 private:
  void startNewEntry();
  void AendernButton_Click();

  QLabel* nrLabel_;
  QLabel* laufnummer_label_;
};
