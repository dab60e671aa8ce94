#pragma once

#include <QColor>
#include <QString>

class Datenbank;
struct AppState;

// Colours used when neither the project nor the settings row has one: the
// values of a delivered settings row.
namespace Vorgabefarben {
inline constexpr qint64 Normal = 16711680;      // blue
inline constexpr qint64 Kurzschluss = 255;      // red
inline constexpr qint64 Wackelkontakt = 36095;  // orange
inline constexpr qint64 Junction = 40960;       // green
}  // namespace Vorgabefarben

// Loads the four diagram colours into the state: from the open project's
// row, a colour it lacks from the settings row, then the fixed values above.
// The project is looked up by name regardless of letter case, preferring the
// row of the open project's customer (two customers may use one name).
void FarbenEinstellen(Datenbank& db, AppState& state);
