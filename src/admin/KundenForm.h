#pragma once

#include <QDialog>

struct AppState;
class Datenbank;
class Meldungen;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class RecordNavigator;

// Maintains the customers (table Kunden).
class KundenForm : public QDialog {
  Q_OBJECT
 public:
  KundenForm(Datenbank& db, AppState& state, Meldungen& meldungen, QWidget* parent = nullptr);

  void SpracheAendern();
  void ShowPrueferData();
  bool AendernActive() const { return aendernActive_; }

  // The number a new customer gets: one above the highest customer, at least 1.
  static int neueLaufnummer(Datenbank& db);

 private:
  void NeuButton_Click();
  void AendernButton_Click();
  void SpeichernButton_Click();
  void LoeschenButton_Click();
  void bindNavigator();
  void setEditing(bool editing);

  Datenbank& db_;
  AppState& state_;
  Meldungen& meldungen_;
  bool aendernActive_ = false;
  int laufnummer_ = 1;

  QLabel* nrLabel_;
  QLabel* laufnummer_label_;
  QLabel* nameLabel_;
  QLineEdit* pruefername_;
  QLabel* bemerkungenLabel_;
  QPlainTextEdit* bemerkungen_;
  QPushButton* speichern_;
  QPushButton* neu_;
  RecordNavigator* navigator_;
  QPushButton* aendern_;
  QPushButton* loeschen_;
  QPushButton* abbruch_;
};
