#pragma once

#include <QDialog>

#include "admin/MainWindowAccess.h"

struct AppState;
class Datenbank;
class Meldungen;
class FlagButton;
class QPushButton;

// The main window's title: "R5D-XP", followed by the open project's name.
QString Hauptfenstertitel(const AppState& state);

// Language choice: a click on a flag switches Sprache, stores it and renames
// the main window at once; Cancel does not undo it.
class SetupForm : public QDialog {
  Q_OBJECT
 public:
  SetupForm(Datenbank& db, AppState& state, Meldungen& meldungen, MainWindowAccess& mainWindow,
            QWidget* parent = nullptr);

  void SpracheEinstellen();

 private:
  void spracheWaehlen(int sprache);
  void OKButton_Click();

  Datenbank& db_;
  AppState& state_;
  MainWindowAccess& mainWindow_;
  FlagButton* deutsch_;
  FlagButton* englisch_;
  QPushButton* ok_;
  QPushButton* abbruch_;
};
