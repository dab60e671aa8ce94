#pragma once

class MainWindowAccess;

// The modal dialogs the main window opens. The real ones come from admin/;
// tests script them.
class MainDialogs {
 public:
  virtual ~MainDialogs() = default;
  // Leaves LoginAbgebrochen, LoginOK, AdministratorAngemeldet in the shared state.
  virtual void login() = 0;
  virtual void testers() = 0;
  virtual void customers() = 0;
  // The yield of the kept results (administrator only). Does nothing unless overridden.
  virtual void ausbeute() {}
  virtual void setup(MainWindowAccess& mainWindow) = 0;
  virtual void about() = 0;
};
