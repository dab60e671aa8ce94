#pragma once

#include "admin/RecordDialog.h"

// Maintains the customers (table Kunden). Closing drops an unsaved entry without asking.
class KundenForm : public RecordDialog {
  Q_OBJECT
 public:
  KundenForm(Datenbank& db, AppState& state, Meldungen& meldungen, QWidget* parent = nullptr);

  void SpracheAendern();

  // The number a new customer gets: one above the highest customer, at least 1.
  static int neueLaufnummer(Datenbank& db);

 private:
  void SpeichernButton_Click() override;
  void LoeschenButton_Click() override;
};
