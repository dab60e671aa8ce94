#pragma once

#include <QColor>
#include <QString>

// Colours used when neither the project nor the settings row has one: the
// values of a delivered settings row.
namespace Vorgabefarben {
inline constexpr qint64 Normal = 16711680;      // blue
inline constexpr qint64 Kurzschluss = 255;      // red
inline constexpr qint64 Wackelkontakt = 36095;  // orange
inline constexpr qint64 Junction = 40960;       // green
}  // namespace Vorgabefarben
