#pragma once

#include <QLocale>

// The locale of the program's language (1 German, 2 English): month and day
// names of calendars, dates in file dialogs. English is the British one:
// weeks begin on Monday as in German, and times are shown on the 24-hour
// clock, as in the rest of the program.
inline QLocale programmLocale(int sprache) {
  return sprache == 1 ? QLocale(QLocale::German, QLocale::Germany)
                      : QLocale(QLocale::English, QLocale::UnitedKingdom);
}
