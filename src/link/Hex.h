#pragma once

#include <QByteArray>
#include <QChar>
#include <cstdint>

// Control characters of the tester protocol.
namespace Ctl {
inline constexpr char STX = 2;
inline constexpr char ETX = 3;
inline constexpr char ACK = 6;
inline constexpr char LF = 10;
}  // namespace Ctl

// Upper-case hexadecimal digits of a 16-bit value, padded with "0" to two and
// four digits. Hex2 of a value above 255 has more digits.
QByteArray Hex2(std::int16_t n);
QByteArray Hex4(std::int16_t n);

// Value of one hexadecimal digit: A..F give 10..15, any other character its
// code minus 48.
int HexZiffer_Wert(char c);

// Bytes from the digit pairs of a reply frame without its ACK: the pairs at
// positions 3-4, 5-6, ... up to the checksum digits. A pair that is not two
// upper-case hex digits gives byte 0, which is no valid test point and no
// valid setting.
QByteArray Hex_Dekodieren(const QByteArray& text);

// Two checksum digits of a command text (STX included): the code sum,
// last two upper-case hex digits.
QByteArray Pruefsumme(const QByteArray& text);

// True when the reply frame (STX, marker, payload, two checksum digits,
// ETX) carries the right checksum.
bool checksumMatches(const QByteArray& frame);

// True when a reply frame without its ACK is well formed: STX, a marker,
// pairs of upper-case hex digits, two checksum digits that match, ETX.
bool replyFrameValid(const QByteArray& frame);
