/*
 * Tests `ListFile`, the text format for connection lists where each line holds two contacts
 * written as connector/pin. `parse` numbers the rows, puts the lower contact first and rejects bad
 * lines with messages that name the file and line. `read` adds checks on the file itself before
 * parsing. `format`, `write` and `ohneDoppelte` are checked against what `parse` and `read`
 * return.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "common/ListFile.h"

namespace {

TEST(ListFile, ReadsConnectionsSkippingCommentsAndBlankLines) {
  QString error;
  // The input covers a full-line comment, a blank line, a tab separator, a trailing comment, CRLF
  // and a reversed pair.
  const auto rows = ListFile::parse("# a sample\n\n1/5 2/7\n  1/1\t1/49  # bridge\n2/96 2/3\r\n2/7 1/5\n",
                                    "c.txt", &error);
  ASSERT_TRUE(rows) << qPrintable(error);
  // Either order of the two contacts; read from the lower to the higher one.
  EXPECT_EQ(*rows, (std::vector<ConnectionRow>{{1, 1, 5, 2, 7, false},
                                               {2, 1, 1, 1, 49, false},
                                               {3, 2, 3, 2, 96, false},
                                               {4, 1, 5, 2, 7, false}}));
  EXPECT_EQ(ListFile::format(*rows), "1/5 2/7\n1/1 1/49\n2/3 2/96\n1/5 2/7\n");
  // Row 4 equals row 1 once it is read lower-first, so `ohneDoppelte` drops it.
  EXPECT_EQ(ListFile::format(ListFile::ohneDoppelte(*rows)), "1/5 2/7\n1/1 1/49\n2/3 2/96\n");
}

TEST(ListFile, RefusesBadLinesNamingTheLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"1/5 2/7\n1/4 1/4", "c.txt line 2: 1/4 is connected to itself"},
      {"1/4 2/4 2/5", "c.txt line 1: expected two contacts such as '1/5 2/7'"},
      {"\n\n1/4", "c.txt line 3: expected two contacts such as '1/5 2/7'"},
      {"1-4 2/4", "c.txt line 1: '1-4' is not a contact like 1/5"},
      {"x/4 2/4", "c.txt line 1: 'x/4' is not a contact like 1/5"},
      {"1/4 2/4/1", "c.txt line 1: '2/4/1' is not a contact like 1/5"},
      {"3/4 2/4", "c.txt line 1: '3/4': connector must be 1 or 2"},
      {"0/4 2/4", "c.txt line 1: '0/4': connector must be 1 or 2"},
      {"1/4 2/97", "c.txt line 1: '2/97': pin must be 1 to 96"},
      {"1/0 2/9", "c.txt line 1: '1/0': pin must be 1 to 96"},
      {"1/-3 2/9", "c.txt line 1: '1/-3': pin must be 1 to 96"},
  };
  for (const auto& c : cases) {
    QString error;
    EXPECT_FALSE(ListFile::parse(c.text, "c.txt", &error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
  }
  QString many;
  // `MaxRows` + 1 identical lines; the error is reported at the first line over the limit.
  for (int i = 0; i <= ListFile::MaxRows; ++i) many += "1/1 1/2\n";
  QString error;
  EXPECT_FALSE(ListFile::parse(many, "big", &error));
  EXPECT_EQ(error, QString("big line %1: more than %2 connections").arg(ListFile::MaxRows + 1).arg(ListFile::MaxRows));
}

// A NUL byte anywhere, a comment included, makes the file no list; a bad token
// is quoted with at most 40 characters however long it is.
TEST(ListFile, RefusesNulBytesAndQuotesBadTokensShort) {
  const QString lang(1000000, 'x');
  const QString nullen(1000000, '0');
  auto zeros = [](int n) { return QString(n, '0'); };
  const struct {
    QByteArray text;
    QString message;
  } cases[] = {
      {QByteArray("1/5 2/7\n1/4\0 2/4\n", 17), "c.txt line 2: contains a NUL byte, not a connection list"},
      {QByteArray("\0", 1), "c.txt line 1: contains a NUL byte, not a connection list"},
      {QByteArray("1/5 2/7\n\n1/6 2/8 # \0\n", 21),
       "c.txt line 3: contains a NUL byte, not a connection list"},
      {QByteArray("1/5 2/7\n2/4 1/4\0\n", 17), "c.txt line 2: contains a NUL byte, not a connection list"},
      {(lang + " 2/4").toUtf8(), "c.txt line 1: '" + QString(40, 'x') + "...' is not a contact like 1/5"},
      {("1/1 2/2\n1/3 1/" + lang).toUtf8(),
       "c.txt line 2: '1/" + QString(38, 'x') + "...' is not a contact like 1/5"},
      {("1/1 1/" + nullen + "97").toUtf8(), "c.txt line 1: '1/" + zeros(38) + "...': pin must be 1 to 96"},
      {(nullen + "3/4 2/4").toUtf8(), "c.txt line 1: '" + zeros(40) + "...': connector must be 1 or 2"},
      {(nullen + "1/4 1/04").toUtf8(), "c.txt line 1: " + zeros(40) + "... is connected to itself"},
      // 40 characters are quoted whole, 41 are cut.
      {(zeros(37) + "3/4 2/4").toUtf8(), "c.txt line 1: '" + zeros(37) + "3/4': connector must be 1 or 2"},
      {(zeros(38) + "3/4 2/4").toUtf8(), "c.txt line 1: '" + zeros(38) + "3/...': connector must be 1 or 2"},
  };
  for (const auto& c : cases) {
    QString error;
    EXPECT_FALSE(ListFile::parse(QString::fromUtf8(c.text), "c.txt", &error))
        << c.text.left(60).toStdString();
    EXPECT_EQ(error, c.message) << c.text.left(60).toStdString();
  }

  // The same through a file; a NUL byte is not taken for the end of the text.
  QTemporaryDir dir;
  const QString path = dir.filePath("nul.txt");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray("1/5 2/7\n1/6 2/8\0garbage\n", 24));
  f.close();
  QString error;
  EXPECT_FALSE(ListFile::read(path, &error));
  EXPECT_EQ(error, path + " line 2: contains a NUL byte, not a connection list");
}

TEST(ListFile, RefusesWhatIsNotASmallRegularFile) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("fifo");
  // A FIFO would block an ordinary read, so it must be refused by type before any reading.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString big = dir.filePath("big.txt");
  {
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte over `MaxBytes` and made only of comment characters, so the refusal can only come
    // from the size check.
    f.write(QByteArray(ListFile::MaxBytes + 1, '#'));
  }
  const struct {
    QString path;
    QString why;
  } cases[] = {{"/dev/zero", "not a regular file"},
               {fifo, "not a regular file"},
               {dir.path(), "not a regular file"},
               {dir.filePath("missing.txt"), "no such file"},
               {big, "larger than"}};
  for (const auto& c : cases) {
    QString error;
    EXPECT_FALSE(ListFile::read(c.path, &error)) << qPrintable(c.path);
    // Each error begins with the path, ": " and the reason; any detail after that is not checked.
    EXPECT_TRUE(error.startsWith(c.path + ": " + c.why)) << qPrintable(error);
  }
}

TEST(ListFile, WritesWhatItReads) {
  QTemporaryDir dir;
  const QString path = dir.filePath("list.txt");
  QString error;
  // The rows are already numbered from 1 and lower-first, so reading them back gives the identical
  // vector.
  const std::vector<ConnectionRow> rows{{1, 1, 5, 2, 7, false}, {2, 2, 1, 2, 96, false}};
  ASSERT_TRUE(ListFile::write(path, rows, &error)) << qPrintable(error);
  auto back = ListFile::read(path, &error);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, rows);
  // `write` fails into a folder that does not exist, and its error names the path.
  EXPECT_FALSE(ListFile::write(dir.filePath("no/such/folder.txt"), rows, &error));
  EXPECT_TRUE(error.contains("no/such/folder.txt"));
}

}  // namespace
