/*
 * Checks parseCableText, which turns text holding one "conn/pin conn/pin" pair per line into
 * ConnectionRows numbered from 1 in row order. It skips "#" comments, blank lines and surrounding
 * whitespace, including tabs and a CRLF ending.
 */
#include <gtest/gtest.h>

#include "diagram/CableFile.h"

namespace {

TEST(CableFile, ReadsConnectionsSkippingCommentsAndBlankLines) {
  QString error;
  const auto rows =
      parseCableText("# a sample\n\n1/5 2/7\n  1/1\t1/49  # bridge\n2/3 2/96\r\n", "c.txt", &error);
  ASSERT_TRUE(rows) << qPrintable(error);
  EXPECT_EQ(*rows, (std::vector<ConnectionRow>{
                       {1, 1, 5, 2, 7, false}, {2, 1, 1, 1, 49, false}, {3, 2, 3, 2, 96, false}}));
}

TEST(CableFile, RefusesRowsItCannotDrawNamingTheLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"1/5 2/7\n2/7 1/5\n", "c.txt line 2: runs from connector 2 to connector 1; write it as '1/5 2/7'"},
      {"\n1/9 1/3\n",
       "c.txt line 2: runs from a higher to a lower pin of connector 1; write it as '1/3 1/9'"},
      {"2/9 2/3", "c.txt line 1: runs from a higher to a lower pin of connector 2; write it as '2/3 2/9'"},
      {"1/4 1/4", "c.txt line 1: 1/4 is connected to itself"},
      {"1/4 2/4 2/5", "c.txt line 1: expected two contacts such as '1/5 2/7'"},
      {"1/4", "c.txt line 1: expected two contacts such as '1/5 2/7'"},
      {"1-4 2/4", "c.txt line 1: '1-4' is not a contact like 1/5"},
      {"3/4 2/4", "c.txt line 1: '3/4': connector must be 1 or 2"},
      {"1/4 2/97", "c.txt line 1: '2/97': pin must be 1 to 96"},
      {"1/0 2/9", "c.txt line 1: '1/0': pin must be 1 to 96"},
  };
  for (const auto& c : cases) {
    QString error;
    EXPECT_FALSE(parseCableText(c.text, "c.txt", &error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
  }
}

}  // namespace
