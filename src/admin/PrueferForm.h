#pragma once

#include "admin/RecordDialog.h"

class QCheckBox;

// Maintains the testers (table Pruefer). Passwords are never shown: the two
// password boxes open empty, and an existing tester keeps the stored password
// unless one of them is typed in or "empty password" is ticked.
class PrueferForm : public RecordDialog {
  Q_OBJECT
 public:
  PrueferForm(Datenbank& db, AppState& state, Meldungen& meldungen, QWidget* parent = nullptr);

  void SpracheAendern();
  void ShowPrueferData() override;

  // The number a new tester gets: one above the highest tester other than the
  // administrator, at least 1, skipping a number that is taken.
  static int neueLaufnummer(Datenbank& db);

 protected:
  // Close button, window close and Escape: asks about unsaved changes.
  void reject() override;

 private:
  bool deletable() const override { return !isAdministrator(); }
  void NeuButton_Click() override;
  void SpeichernButton_Click() override;
  void LoeschenButton_Click() override;
  void clearPasswordBoxes();
  bool isAdministrator() const;

  QLabel* passwortLabel_;
  QLineEdit* passwort_;
  QLabel* wiederholungLabel_;
  QLineEdit* wiederholung_;
  QCheckBox* passwortLeer_;
};
