#pragma once

#include "admin/RecordDialog.h"
#include "store/Pruefer.h"

class QCheckBox;

// Maintains the testers (table Pruefer). Passwords are never shown: the two
// password boxes open empty, and an existing tester keeps the stored password
// while both boxes are empty; only the "empty password" tick empties it. No row
// but the administrator's may be named "Administrator", in any letter case.
class PrueferForm : public RecordDialog {
  Q_OBJECT
 public:
  PrueferForm(Datenbank& db, AppState& state, Meldungen& meldungen, QWidget* parent = nullptr);

  void SpracheAendern();
  void ShowPrueferData() override;

 protected:
  // Close button, window close and Escape: asks about unsaved changes.
  void reject() override;

 private:
  std::vector<int> laufnummern() override;
  std::optional<Stammsatz> laden(int laufnummer) override;
  int neueLaufnummer() override;
  bool deletable() const override { return !isAdministrator(); }
  void NeuButton_Click() override;
  void SpeichernButton_Click() override;
  void LoeschenButton_Click() override;
  void clearPasswordBoxes();
  bool isAdministrator() const;
  // The literal box refusing a second "Administrator"; the name box takes the focus.
  void nameVorbehaltenMelden();

  Pruefer pruefer_;
  std::optional<int> adminNr_;

  QLabel* passwortLabel_;
  QLineEdit* passwort_;
  QLabel* wiederholungLabel_;
  QLineEdit* wiederholung_;
  QCheckBox* passwortLeer_;
};
