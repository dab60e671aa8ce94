/*
 * Converts stored colour integers to QColor and back; farbeToColor reads only the low 24 bits, and
 * colorToFarbe drops alpha.
 */
#pragma once

#include <QColor>
#include <cstdint>

// A stored colour value: red + 256 * green + 65536 * blue.
inline QColor farbeToColor(qint64 value) {
  const auto v = static_cast<std::uint32_t>(value);
  return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}
inline qint64 colorToFarbe(const QColor& c) {
  return qint64(c.red()) + 256 * qint64(c.green()) + 65536 * qint64(c.blue());
}
