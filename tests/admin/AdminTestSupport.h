#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QString>

#include "support/TestSupport.h"

// Finds a named control of a dialog; fails the test when it is missing.
template <typename T>
T* control(QWidget& dialog, const char* name) {
  T* w = dialog.findChild<T*>(QLatin1String(name));
  if (!w) ADD_FAILURE() << "no control " << name;
  return w;
}

void click(QWidget& dialog, const char* buttonName);
void typeInto(QWidget& dialog, const char* boxName, const QString& text);

// Adds a row directly (with a hashed password for testers).
void addPruefer(DbFixture& f, int nr, const QString& name, const QString& passwort = {});
void addKunde(DbFixture& f, int nr, const QString& name);
void addProjekt(DbFixture& f, int nr, int verzeichnis, int kunde, int pruefer);

// Logs in through the real login dialog; returns LoginOK.
bool login(DbFixture& f, const QString& name, const QString& passwort);
