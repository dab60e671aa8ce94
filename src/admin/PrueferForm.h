#pragma once

#include <QDialog>

struct AppState;
class Datenbank;
class Meldungen;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class RecordNavigator;

// Maintains the testers (table Pruefer). Passwords are never shown: the two
// password boxes open empty, and an existing tester keeps the stored password
// unless one of them is typed in or "empty password" is ticked.
class PrueferForm : public QDialog {
  Q_OBJECT
 public:
  PrueferForm(Datenbank& db, AppState& state, Meldungen& meldungen, QWidget* parent = nullptr);

  void SpracheAendern();
  void ShowPrueferData();
  bool AendernActive() const { return aendernActive_; }

  // The number a new tester gets: one above the highest tester other than the
  // administrator, at least 1, skipping a number that is taken.
  static int neueLaufnummer(Datenbank& db);

 protected:
  // Close button, window close and Escape: asks about unsaved changes.
  void reject() override;

 private:
  void NeuButton_Click();
  void AendernButton_Click();
  void SpeichernButton_Click();
  void LoeschenButton_Click();
  void bindNavigator();
  void setEditing(bool editing);
  void clearPasswordBoxes();
  bool isAdministrator() const;

  Datenbank& db_;
  AppState& state_;
  Meldungen& meldungen_;
  bool aendernActive_ = false;
  int laufnummer_ = 1;

  QLabel* nrLabel_;
  QLabel* laufnummer_label_;
  QLabel* nameLabel_;
  QLineEdit* pruefername_;
  QLabel* passwortLabel_;
  QLineEdit* passwort_;
  QLabel* wiederholungLabel_;
  QLineEdit* wiederholung_;
  QCheckBox* passwortLeer_;
  QLabel* bemerkungenLabel_;
  QPlainTextEdit* bemerkungen_;
  QPushButton* speichern_;
  QPushButton* neu_;
  RecordNavigator* navigator_;
  QPushButton* aendern_;
  QPushButton* loeschen_;
  QPushButton* abbruch_;
};
