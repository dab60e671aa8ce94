#include "link/Hex.h"

namespace {

QByteArray hexPadded(std::int16_t n, int width) {
  QByteArray s = QByteArray::number(static_cast<std::uint16_t>(n), 16).toUpper();
  while (s.size() < width) s.prepend('0');
  return s;
}

bool isUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The sum is only ever used modulo 256, so a wide accumulator gives the same
// digits and cannot overflow on long input.
int codeSum(const QByteArray& text, qsizetype count) {
  int sum = 0;
  for (qsizetype i = 0; i < count; ++i) sum += static_cast<unsigned char>(text.at(i));
  return sum;
}

}  // namespace

QByteArray Hex2(std::int16_t n) { return hexPadded(n, 2); }
QByteArray Hex4(std::int16_t n) { return hexPadded(n, 4); }

int HexZiffer_Wert(char c) {
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return static_cast<unsigned char>(c) - 48;
}

QByteArray Hex_Dekodieren(const QByteArray& text) {
  QByteArray out;
  // Positions counted from 1: pairs (3,4), (5,6), ... while the first digit
  // lies at or before length - 2.
  for (qsizetype i = 3; i <= text.size() - 2; i += 2) {
    const char hi = text.at(i - 1);
    const char lo = text.at(i);
    if (isUpperHexDigit(hi) && isUpperHexDigit(lo))
      out.append(static_cast<char>(HexZiffer_Wert(hi) * 16 + HexZiffer_Wert(lo)));
    else
      out.append('\0');
  }
  return out;
}

QByteArray Pruefsumme(const QByteArray& text) {
  return hexPadded(static_cast<std::int16_t>(codeSum(text, text.size()) & 0xFF), 2);
}

bool checksumMatches(const QByteArray& frame) {
  const qsizetype len = frame.size();
  if (len < 3) return false;
  const QByteArray digits = hexPadded(static_cast<std::int16_t>(codeSum(frame, len - 3) & 0xFF), 2);
  return frame.at(len - 3) == digits.at(0) && frame.at(len - 2) == digits.at(1);
}

bool replyFrameValid(const QByteArray& frame) {
  const qsizetype len = frame.size();
  // STX, marker, 2k payload digits, two checksum digits, ETX.
  if (len < 5 || (len - 5) % 2 != 0) return false;
  if (frame.at(0) != Ctl::STX || frame.at(len - 1) != Ctl::ETX) return false;
  for (qsizetype i = 2; i < len - 1; ++i)
    if (!isUpperHexDigit(frame.at(i))) return false;
  return checksumMatches(frame);
}
