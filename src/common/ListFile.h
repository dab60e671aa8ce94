#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "common/Contact.h"

// A connection list as text, the one format of the program and its tools:
// one connection a line, "1/5 2/7" joins connector 1 pin 5 and connector 2
// pin 7; '#' starts a comment; blank lines are ignored. A row may name its
// contacts in either order; it is read from the lower to the higher contact.
// Rows are numbered 1, 2, ... in file order.
namespace ListFile {

// Larger inputs are refused: a cable has at most 96 connections, so these
// leave ample room for comments and unnormalised lists.
inline constexpr qint64 MaxBytes = 1 << 20;
inline constexpr int MaxRows = 4096;
// An error message quotes at most this many characters of a bad token.
inline constexpr int MaxQuotedChars = 40;

// On failure returns nothing and sets error to a message naming the line
// ("NAME line N: ...", or "line N: ..." when name is empty). A NUL byte
// anywhere is an error of its line.
std::optional<std::vector<ConnectionRow>> parse(const QString& text, const QString& name, QString* error);
// Reads a regular file of at most MaxBytes.
std::optional<std::vector<ConnectionRow>> read(const QString& path, QString* error);

// One line "c/p c/p" per row, in the given order.
QString format(const std::vector<ConnectionRow>& rows);
// Writes through a temporary file: on failure an existing file stays as it was.
bool write(const QString& path, const std::vector<ConnectionRow>& rows, QString* error);

// The rows without repeats of the same two contacts (the first one stays).
std::vector<ConnectionRow> ohneDoppelte(const std::vector<ConnectionRow>& rows);

}  // namespace ListFile
