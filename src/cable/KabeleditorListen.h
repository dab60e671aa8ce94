#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "common/Contact.h"

struct Messverbindungen;

// The editor's list import and export in the one list-file format ("1/5 2/7"
// a line, '#' comments). On failure the functions leave a message in error
// (naming the line for a bad file) and change nothing.
std::optional<std::vector<ConnectionRow>> listeLesen(const QString& datei, QString* error);
// Writes the drawn lists in their order 1-1, 1-2, 2-2.
bool listeSchreiben(const QString& datei, const Messverbindungen& listen, QString* error);
