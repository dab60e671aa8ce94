#pragma once

#include "app/MainDialogs.h"
#include "common/AppState.h"

// The main window's dialogs for tests of what comes after the login: every
// login succeeds, the maintenance dialogs do nothing. Header only, so that
// only the tests that host the main window link the app library.
struct AcceptingDialogs : MainDialogs {
  explicit AcceptingDialogs(AppState& s) : state(s) {}
  AppState& state;
  void login() override {
    state.LoginAbgebrochen = false;
    state.LoginOK = true;
  }
  void testers() override {}
  void customers() override {}
  void setup(MainWindowAccess&) override {}
  void about() override {}
};
