#pragma once

#include <QString>

class Datenbank;

// Stores a new password for the tester of that name (found regardless of
// letter case; an exact match wins over others). Fails with a reason when
// no single tester has that name or the password is longer than the login accepts.
bool PrueferPasswortSetzen(Datenbank& db, const QString& name, const QString& passwort, QString* error);
