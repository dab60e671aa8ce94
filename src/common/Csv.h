#pragma once

#include <QString>

// One CSV field: unchanged, or between double quotes (inner quotes doubled)
// when it holds a comma, a quote or a line break. A field that a spreadsheet
// would take for a formula (it begins with =, +, -, @, tab or CR) is quoted
// with an apostrophe before its text, so it shows as text.
QString csvFeld(const QString& wert);
