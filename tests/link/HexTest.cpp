#include <gtest/gtest.h>

#include "link/Hex.h"

TEST(Hex, DigitsArePaddedUpperCase) {
  struct Case {
    std::int16_t n;
    const char* hex2;
    const char* hex4;
  };
  const Case cases[] = {{5, "05", "0005"},   {420, "1A4", "01A4"}, {0, "00", "0000"},
                        {255, "FF", "00FF"}, {-1, "FFFF", "FFFF"}, {10, "0A", "000A"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Hex2(c.n), QByteArray(c.hex2)) << c.n;
    EXPECT_EQ(Hex4(c.n), QByteArray(c.hex4)) << c.n;
  }
}

TEST(Hex, DigitValues) {
  EXPECT_EQ(HexZiffer_Wert('0'), 0);
  EXPECT_EQ(HexZiffer_Wert('9'), 9);
  EXPECT_EQ(HexZiffer_Wert('A'), 10);
  EXPECT_EQ(HexZiffer_Wert('F'), 15);
  // Anything else: its code minus 48.
  EXPECT_EQ(HexZiffer_Wert('G'), 23);
  EXPECT_EQ(HexZiffer_Wert('a'), 49);
}

TEST(Hex, ChecksumOfSettingsCommands) {
  const QByteArray stx(1, Ctl::STX);
  EXPECT_EQ(Pruefsumme(stx + "B85800000"), "D9");  // code sum 473 = 0x1D9
  EXPECT_EQ(Pruefsumme(stx + "B8A000000"), "DD");
  EXPECT_EQ(Pruefsumme(stx + "B05C00000"), "DC");
  EXPECT_EQ(Pruefsumme(QByteArray(1, '\x05')), "05");  // padded to two digits
}

TEST(Hex, ChecksumOfReplyFrames) {
  const QByteArray good = QByteArray(1, Ctl::STX) + "E05000000" + "6E" + Ctl::ETX;
  // 2 + 'E' + "05000000" = 2 + 69 + 48*7 + 53 = 460 = 0x1CC
  const QByteArray fixed = QByteArray(1, Ctl::STX) + "E05000000" + "CC" + Ctl::ETX;
  EXPECT_FALSE(checksumMatches(good));
  EXPECT_TRUE(checksumMatches(fixed));
  EXPECT_FALSE(checksumMatches("\x02\x03"));
  EXPECT_FALSE(checksumMatches(""));
}

TEST(Hex, DecodingTakesDigitPairsFromPositionThree) {
  // STX, marker, payload 05 A4 FF, checksum digits 12, ETX: the checksum
  // digits decode as a last extra byte.
  const QByteArray frame = QByteArray(1, Ctl::STX) + "M05A4FF12" + Ctl::ETX;
  EXPECT_EQ(Hex_Dekodieren(frame), QByteArray("\x05\xA4\xFF\x12", 4));
  EXPECT_EQ(Hex_Dekodieren("\x02M"), QByteArray());
  // A pair with a character that is no upper-case hex digit gives 0.
  EXPECT_EQ(Hex_Dekodieren(QByteArray(1, Ctl::STX) + "M0G1a3C00" + Ctl::ETX),
            QByteArray("\x00\x00\x3C\x00", 4));
}
