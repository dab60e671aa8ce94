#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "admin/Ausbeute.h"

struct AppState;
class Datenbank;
class Meldungen;
class QBarCategoryAxis;
class QBarSet;
class QChartView;
class QLineSeries;
class QValueAxis;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

// Yield of the kept results: a customer, a project or all of them and a
// range of days give a table per day, a bar chart of the same and the most
// frequent defects; the table can be exported as CSV. Opened by the
// administrator only.
class AusbeuteForm : public QDialog {
  Q_OBJECT
 public:
  AusbeuteForm(Datenbank& db, AppState& state, Meldungen& meldungen, QWidget* parent = nullptr);
  ~AusbeuteForm() override;

  void SpracheAendern();

  // Chooses the CSV file; gets the proposed path (in the data folder), returns the chosen path or
  // an empty text when cancelled. Replaced in tests.
  using DateiWahl = std::function<QString(QWidget* parent, const QString& vorschlag)>;
  void setDateiWahl(DateiWahl wahl) { dateiWahl_ = std::move(wahl); }

  // Selects a customer and a project (empty: all) and a range, and shows them.
  void auswaehlen(const AusbeuteAuswahl& auswahl);
  const AusbeuteBericht& bericht() const { return bericht_; }

 private:
  void kundenFuellen();
  void projekteFuellen();
  void anzeigen();
  void tabelleFuellen();
  void diagrammAnlegen();
  void diagrammFuellen();
  void fehlerFuellen();
  void CsvButton_Click();
  AusbeuteAuswahl auswahl() const;

  Datenbank& db_;
  AppState& state_;
  Meldungen& meldungen_;
  std::unique_ptr<Pruefergebnisse> ergebnisse_;
  std::unique_ptr<Ausbeute> ausbeute_;
  AusbeuteAuswahl gezeigt_;  // the choice bericht_ was made for
  AusbeuteBericht bericht_;
  DateiWahl dateiWahl_;
  bool fuellt_ = false;  // combo boxes are being filled: no query per item

  QLabel* kundeLabel_;
  QComboBox* kunde_;
  QLabel* projektLabel_;
  QComboBox* projekt_;
  QLabel* vonLabel_;
  QDateEdit* von_;
  QLabel* bisLabel_;
  QDateEdit* bis_;
  QTableWidget* tabelle_;
  QChartView* diagramm_;
  // Built once; a new choice only replaces their values (axes removed from a
  // shown chart would leave their labels behind).
  QBarSet* okBalken_ = nullptr;
  QBarSet* defektBalken_ = nullptr;
  QBarSet* wackelBalken_ = nullptr;
  QLineSeries* ausbeuteLinie_ = nullptr;
  QBarCategoryAxis* achseTage_ = nullptr;
  QValueAxis* achseStueck_ = nullptr;
  QValueAxis* achseProzent_ = nullptr;
  QLabel* fehlerLabel_;
  QTableWidget* fehler_;
  QPushButton* csv_;
  QPushButton* schliessen_;
};
