#pragma once

#include <QString>

// What the setup dialog needs of the main window (the main window implements it).
class MainWindowAccess {
 public:
  virtual ~MainWindowAccess() = default;
  // The main window's caption procedure: reads the stored language and sets its menus and buttons.
  virtual void SpracheEinstellen() = 0;
  // Caption of one of the main window's controls, by object name (e.g. "PruefungButton").
  virtual void setControlCaption(const QString& objectName, const QString& text) = 0;
  // The main window's title.
  virtual void setTitle(const QString& title) = 0;
};
