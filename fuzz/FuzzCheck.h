#pragma once

// Shared pieces of the fuzz targets: a check that stops the run with a
// report, and a plain reading of the reply frame layout written here from
// the protocol, not taken from the code under test.

#include <QByteArray>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                      \
  do {                                                                                        \
    if (!(cond)) {                                                                            \
      std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                           \
    }                                                                                         \
  } while (0)

namespace fuzz {

inline constexpr char STX = 0x02;
inline constexpr char ETX = 0x03;
inline constexpr char ACK = 0x06;
inline constexpr int CycleFrame = 389;

inline bool upperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Two upper-case digits of the low byte of the code sum of t.
inline QByteArray sumDigits(const QByteArray& t) {
  unsigned sum = 0;
  for (const char c : t) sum += static_cast<unsigned char>(c);
  char out[3];
  std::snprintf(out, sizeof out, "%02X", sum & 0xFFu);
  return QByteArray(out, 2);
}

// The two characters before the last are the code sum of all before them.
inline bool sumFits(const QByteArray& t) {
  return t.size() >= 3 && sumDigits(t.left(t.size() - 3)) == t.mid(t.size() - 3, 2);
}

// A reply frame without its ACK: STX, one marker character, pairs of
// upper-case hex digits, two checksum digits, ETX.
inline bool frameSound(const QByteArray& t) {
  if (t.size() < 5 || t.size() % 2 == 0 || t.front() != STX || t.back() != ETX) return false;
  for (qsizetype i = 2; i < t.size() - 1; ++i)
    if (!upperHex(t[i])) return false;
  return sumFits(t);
}

// The frame a tester sends for these payload bytes.
inline QByteArray frameOf(char marker, const QByteArray& payload) {
  QByteArray f;
  f += STX;
  f += marker;
  for (const char b : payload) {
    char two[3];
    std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(b));
    f += QByteArray(two, 2);
  }
  f += sumDigits(f);
  f += ETX;
  return f;
}

}  // namespace fuzz
