#pragma once

#include "admin/RecordDialog.h"
#include "store/Kunden.h"

// Maintains the customers (table Kunden). Closing drops an unsaved entry without asking.
class KundenForm : public RecordDialog {
  Q_OBJECT
 public:
  KundenForm(Datenbank& db, AppState& state, Meldungen& meldungen, QWidget* parent = nullptr);

  void SpracheAendern();

 private:
  std::vector<int> laufnummern() override;
  std::optional<Stammsatz> laden(int laufnummer) override;
  int neueLaufnummer() override;
  void SpeichernButton_Click() override;
  void LoeschenButton_Click() override;

  Kunden kunden_;
};
