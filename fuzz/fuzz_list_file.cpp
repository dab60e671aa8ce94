// The list file reader: "1/5 2/7" a line, '#' starts a comment. A list file
// is outside input (import, --list). Any text must be read or refused with a
// message naming its line, never crash; what is read must be rows the rest of
// the program can take, and must read back the same after writing.
//
// Input: the file's bytes.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <set>

#include "FuzzCheck.h"
#include "common/ListFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString text = QString::fromUtf8(bytes);
  QString error;
  const auto rows = ListFile::parse(text, QStringLiteral("f.txt"), &error);
  if (!rows) {
    // "f.txt line N: ..." with N one of the text's lines.
    FUZZ_CHECK(error.startsWith(QStringLiteral("f.txt line ")));
    const QString rest = error.mid(11);
    bool ok = false;
    const int line = rest.left(rest.indexOf(':')).toInt(&ok);
    FUZZ_CHECK(ok && line >= 1 && line <= text.count('\n') + 1);
    // A quoted token is cut: the message never echoes long junk whole.
    FUZZ_CHECK(error.size() <= 200);
    // Without a name the same message starts at "line".
    QString bare;
    FUZZ_CHECK(!ListFile::parse(text, QString(), &bare) && bare == error.mid(6));
    return 0;
  }
  FUZZ_CHECK(int(rows->size()) <= ListFile::MaxRows);
  for (std::size_t i = 0; i < rows->size(); ++i) {
    const ConnectionRow& r = (*rows)[i];
    const Contact a{r.Conn1, r.Pin1}, b{r.Conn2, r.Pin2};
    FUZZ_CHECK(r.Laufnummer == int(i) + 1 && !r.ColorRed);
    FUZZ_CHECK(isValidContact(a) && isValidContact(b) && a < b);
  }
  // Written and read again: the same rows.
  const QString written = ListFile::format(*rows);
  const auto again = ListFile::parse(written, QString(), &error);
  FUZZ_CHECK(again && *again == *rows);

  // Without repeats: the first row of each pair of contacts, in file order.
  const std::vector<ConnectionRow> once = ListFile::ohneDoppelte(*rows);
  std::set<std::pair<int, int>> seen;
  std::size_t next = 0;
  for (const ConnectionRow& r : *rows)
    if (seen.insert({testPoint(r.Conn1, r.Pin1), testPoint(r.Conn2, r.Pin2)}).second) {
      FUZZ_CHECK(next < once.size() && once[next] == r);
      ++next;
    }
  FUZZ_CHECK(next == once.size());
  FUZZ_CHECK(ListFile::ohneDoppelte(once) == once);
  return 0;
}
