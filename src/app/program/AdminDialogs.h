#pragma once

#include "app/MainDialogs.h"

class QWidget;
#include "store/Datenbanken.h"

class Meldungen;
struct AppState;
struct Messverbindungen;

// The real modal dialogs of the main window.
class AdminDialogs : public MainDialogs {
 public:
  AdminDialogs(Datenbanken db, AppState& state, Meldungen& meldungen)
      : db_(db), state_(state), meldungen_(meldungen) {}
  void setParent(QWidget* parent) { parent_ = parent; }
  void login() override;
  void testers() override;
  void customers() override;
  void ausbeute() override;
  void setup(MainWindowAccess& mainWindow) override;
  void about() override;
  // The project dialog of the editor: open, or save the shown lists as.
  void projekte(bool speichernUnter, const Messverbindungen& listen);
  // The project settings of the editor (administrator only); true when OK
  // stored them.
  bool einstellungen();

 private:
  Datenbanken db_;
  AppState& state_;
  Meldungen& meldungen_;
  QWidget* parent_ = nullptr;
};
