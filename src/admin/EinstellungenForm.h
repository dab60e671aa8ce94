#pragma once

#include <QColor>
#include <QDialog>
#include <array>
#include <functional>
#include <optional>

#include "store/Datenbanken.h"

class Datenbank;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class FarbMuster;
struct AppState;

// The platform's colour chooser: starts on anfang; nullopt when cancelled.
using FarbWahl = std::function<std::optional<QColor>(const QColor& anfang, QWidget* parent)>;
// The QColorDialog.
std::optional<QColor> farbeWaehlenMitDialog(const QColor& anfang, QWidget* parent);

// The project settings: cycles, switches, diagram colours and report data of
// the open project, or of the settings row when no project is open. OK writes
// the shown values to the open project's row and to the settings row, sets
// the report defaults and accepts the dialog: the editor is shown again. A
// colour change button writes its colour into the settings row at once,
// independently of OK. Only the administrator changes anything.
class EinstellungenForm : public QDialog {
  Q_OBJECT
 public:
  enum Farbe { Normal = 0, Kurzschluss = 1, Wackelkontakt = 2, Junction = 3 };

  EinstellungenForm(Datenbanken db, AppState& state, FarbWahl farbWahl = {}, QWidget* parent = nullptr);

  void SpracheEinstellen();
  void FarbenEinstellen();
  void AendernButton_Click(Farbe farbe);
  void OKButton_Click();

  QColor musterfarbe(Farbe farbe) const;

 private:
  void werteLaden();
  bool administrator() const;

  Datenbanken db_;  // project rows shared, the settings row the bench's own
  AppState& state_;
  FarbWahl farbWahl_;
  // The open project's number; none when no project is open or its row is gone.
  std::optional<int> projekt_;

  QComboBox* Pruefzyklenanzahl = nullptr;
  QLabel* PruefzyklenLabel = nullptr;
  QCheckBox* LangeKabelCheck = nullptr;
  QCheckBox* HupeCheck = nullptr;
  QCheckBox* ProtokollGenerieren = nullptr;
  QGroupBox* FarbenFrame = nullptr;
  std::array<QLabel*, 4> farbLabel{};
  std::array<FarbMuster*, 4> muster{};
  std::array<QPushButton*, 4> aendern{};
  QGroupBox* ProtokollFrame = nullptr;
  QLabel* LieferantLabel = nullptr;
  QLabel* AdapterLabel = nullptr;
  QLabel* KabelbezeichnungLabel = nullptr;
  QLabel* KabelnummerLabel = nullptr;
  QLabel* KundeLabel = nullptr;
  QLabel* PrueferLabel = nullptr;
  QLabel* AuftragsnummerLabel = nullptr;
  QLineEdit* LieferantName = nullptr;
  QLineEdit* Adapter = nullptr;
  QLineEdit* Kabelbezeichnung = nullptr;
  QLineEdit* Kabelnummer = nullptr;
  QLineEdit* Auftragsnummer = nullptr;
  QComboBox* Kunde = nullptr;
  QComboBox* Pruefer = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* AbbruchButton = nullptr;
};

// Shows the dialog modally (nothing for a tester who is not the administrator).
// True when OK stored the settings.
bool zeigeEinstellungenForm(QWidget* parent, Datenbanken db, AppState& state, FarbWahl farbWahl = {});
