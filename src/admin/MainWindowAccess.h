#pragma once

#include <QString>

// What the setup dialog needs of the main window (the main window implements it).
class MainWindowAccess {
 public:
  virtual ~MainWindowAccess() = default;
  virtual void SpracheEinstellen() = 0;
  virtual void setControlCaption(const QString& objectName, const QString& text) = 0;
  virtual void setTitle(const QString& title) = 0;
};
