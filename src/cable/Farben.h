#pragma once

#include "diagram/Farben.h"
#include "store/Datenbanken.h"

struct AppState;

// Loads the four diagram colours into the state: from the open project's
// row, a colour it lacks from the settings row, then the fixed values of
// Vorgabefarben. The project is looked up by name regardless of letter case,
// preferring the row of the open project's customer (two customers may use
// one name).
void FarbenEinstellen(Datenbanken db, AppState& state);
