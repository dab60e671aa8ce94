#pragma once

#include <QDialog>
#include <functional>

#include "app/Datenordner.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The first start's question: where the delivered database is created. A
// folder line with "…" to pick a folder, OK and Cancel; a refused folder is
// named with the reason in the dialog, which stays open.
class DatenbankAnlegenForm : public QDialog {
  Q_OBJECT
 public:
  // Picks a folder: (parent, title, start folder) -> the folder, empty when cancelled.
  using OrdnerWahl = std::function<QString(QWidget*, const QString&, const QString&)>;

  DatenbankAnlegenForm(const QString& vorschlag, int sprache, std::function<QString(const QString&)> annehmen,
                       QString heimordner, QWidget* parent = nullptr);
  void setOrdnerWahl(OrdnerWahl wahl) { ordnerWahl_ = std::move(wahl); }

  // The folder accepted by OK.
  QString ordner() const { return ordner_; }

  void OKButton_Click();
  void OrdnerButton_Click();

 private:
  void SpracheEinstellen();

  int sprache_;
  std::function<QString(const QString&)> annehmen_;
  QString heimordner_;
  OrdnerWahl ordnerWahl_;
  QString ordner_;
  QLabel* hinweis_ = nullptr;
  QLineEdit* ordnerText_ = nullptr;
  QToolButton* ordnerButton_ = nullptr;
  QLabel* fehler_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* abbrechen_ = nullptr;
};

// The question as the program asks it: the dialog, modal.
class QtDatenbankAnlegenFrage : public DatenbankAnlegenFrage {
 public:
  explicit QtDatenbankAnlegenFrage(QString heimordner) : heimordner_(std::move(heimordner)) {}
  std::optional<QString> fragen(const QString& vorschlag, int sprache,
                                const std::function<QString(const QString&)>& annehmen) override;
  // A box naming the folder, with "Wiederholen", "Anderen Ordner wählen..." and "Beenden".
  Unerreichbar nichtErreichbar(const QString& ordner, int sprache) override;
  // For tests: the folder picker the dialog's "…" uses.
  void setOrdnerWahl(DatenbankAnlegenForm::OrdnerWahl wahl) { ordnerWahl_ = std::move(wahl); }

 private:
  QString heimordner_;
  DatenbankAnlegenForm::OrdnerWahl ordnerWahl_;
};
