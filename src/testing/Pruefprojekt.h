#pragma once

#include <QString>
#include <optional>

#include "store/Datenbanken.h"

class Datenbank;
struct AppState;

// The project a series tests, found by name (and customer) without the
// project dialog.
struct Pruefprojekt {
  int Projektnummer = 0;
  QString Projektname;
  int Verzeichnis = 0;
  bool Protokoll = false;

  // The project of that name (letter case aside) filed under the customer of
  // that name, or under any customer when kunde is empty; nullopt with the
  // reason in *fehler when there is none or more than one.
  static std::optional<Pruefprojekt> finden(Datenbank& db, const QString& name, const QString& kunde,
                                            QString* fehler);

  // Opens it for testing: the shared state names it, and its stored list
  // becomes the nominal list Verbindungen_Soll (Laufnummer = test point of
  // the second contact).
  bool oeffnen(Datenbanken db, AppState& state) const;
};
