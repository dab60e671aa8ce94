#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "store/Datenbanken.h"
#include "store/Projekte.h"

class Datenbank;
class Meldungen;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QWidget;
struct AppState;

// The project dialog: opens a project by name, saves the editor's list under
// a name (SpeichernUnterModus), or deletes a project. On success it sets the
// open project in the state, sets ProjektGewaehlt and leaves the project's
// connections in the working list Verbindungen_Temp; the caller then makes
// that list the nominal one.
class ProjekteForm : public QDialog {
  Q_OBJECT
 public:
  // verbindungenSpeichern(number) stores the editor's shown list as the
  // connections of the project (save as only); it runs inside the save's
  // transaction, so a failure leaves the stored projects as they were.
  // Projects in db.gemeinsam(), the working list in db.lokal().
  ProjekteForm(Datenbanken db, AppState& state, Meldungen& meldungen,
               std::function<bool(int)> verbindungenSpeichern = {}, QWidget* parent = nullptr);

  void SpracheEinstellen();
  void ListeAuffuellen();
  void ProjekteAnzeigen();
  // OK: opens or saves; closes the dialog on success.
  bool CheckProjektauswahl();
  void LoeschenButton_Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Liste_Click(QListWidgetItem* item);
  std::optional<int> gewaehlterKunde() const;
  int box(const QString& text, const QString& title, int flags);

  Datenbank& db_;  // the shared data
  AppState& state_;
  Meldungen& meldungen_;
  Projekte projekte_;
  std::function<bool(int)> verbindungenSpeichern_;
  const bool speichernUnter_;
  // The list entry the user picked last: the project Delete acts on.
  std::optional<ProjektEintrag> gewaehlt_;

  QComboBox* Kundenauswahl = nullptr;
  QLineEdit* Projektname = nullptr;
  QListWidget* Liste = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* LoeschenButton = nullptr;
  QLabel* KundeLabel = nullptr;
  QLabel* DateinameLabel = nullptr;
};

// Shows the dialog modally in open or save-as mode (SpeichernUnterModus is
// set for the showing and reset afterwards). Returns ProjektGewaehlt.
bool zeigeProjekteForm(QWidget* parent, Datenbanken db, AppState& state, Meldungen& meldungen,
                       bool speichernUnter, std::function<bool(int)> verbindungenSpeichern = {});
