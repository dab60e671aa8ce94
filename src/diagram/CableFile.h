#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "common/Contact.h"

// A cable as text: one connection a line, "1/5 2/7" joins connector 1 pin 5
// and connector 2 pin 7; '#' starts a comment; blank lines are ignored. A
// drawable list runs from the lower to the higher contact, so a row from
// connector 2 to connector 1, from a higher to a lower pin of one connector,
// or from a pin to itself is refused. Rows are numbered 1, 2, ... in file order.
// On failure returns nothing and sets error to a message naming the line.
std::optional<std::vector<ConnectionRow>> parseCableText(const QString& text, const QString& name,
                                                         QString* error);
std::optional<std::vector<ConnectionRow>> readCableFile(const QString& path, QString* error);
