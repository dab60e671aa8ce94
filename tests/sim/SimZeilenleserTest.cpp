/*
 * Drives SimZeilenleser with input cut into arbitrary chunks and records what comes out. Complete
 * lines arrive through the first callback, each over-long line is reported through the second, and
 * the largest buffer ever held is recorded. The rule under test: a line longer than MaxZeile is
 * reported once and discarded up to its newline, is never buffered past MaxZeile, and the lines
 * after it arrive unchanged.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

#include "SimConsole.h"

// The simulator's command lines: a line without its end never grows the
// buffer beyond the bound, and the commands after a dropped line are taken.

namespace {

// The result of one run: the lines delivered, how many were dropped as too long, and the peak of
// gepuffert().
struct Ergebnis {
  QList<QByteArray> zeilen;
  int zuLang = 0;
  qsizetype maxGepuffert = 0;
};

Ergebnis lesen(const QList<QByteArray>& stuecke) {
  SimZeilenleser leser;
  Ergebnis e;
  for (const QByteArray& s : stuecke) {
    leser.einlesen(s, [&](const QByteArray& z) { e.zeilen << z; }, [&] { ++e.zuLang; });
    // Sampled after every chunk, which is when the reader must already have trimmed its buffer.
    e.maxGepuffert = std::max(e.maxGepuffert, leser.gepuffert());
  }
  return e;
}

TEST(SimZeilenleser, LongLinesAreDroppedAndLaterCommandsStillArrive) {
  constexpr qsizetype Max = SimZeilenleser::MaxZeile;
  // Exactly Max bytes, the longest line that is still delivered.
  const QByteArray genau(Max, 'a');
  // Max+1 bytes, the shortest line that must be dropped.
  const QByteArray zuviel(Max + 1, 'b');
  const struct {
    const char* fall;
    QList<QByteArray> stuecke;
    QList<QByteArray> zeilen;
    int zuLang;
  } faelle[] = {
      {"plain lines, split anywhere", {"sta", "tus\nunp", "lug\n", "\n"}, {"status", "unplug", ""}, 0},
      {"a line of exactly the bound is taken", {genau + "\nstatus\n"}, {genau, "status"}, 0},
      {"one byte over the bound is dropped", {zuviel + "\nstatus\n"}, {"status"}, 1},
      {"a long line in 1 KiB reads, then a command",
       {QByteArray(1024, 'x'), QByteArray(1024, 'x'), QByteArray(1024, 'x'), "x\nstatus\n"},
       {"status"},
       1},
      {"the bound is reached across reads", {QByteArray(Max - 2, 'c'), "ccc", "c\nquit\n"}, {"quit"}, 1},
      {"two long lines, each reported once", {zuviel + "\n" + zuviel + "\nstatus\n"}, {"status"}, 2},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.fall);
    const Ergebnis e = lesen(f.stuecke);
    EXPECT_EQ(e.zeilen, f.zeilen);
    EXPECT_EQ(e.zuLang, f.zuLang);
    // The bound holds in every case, including input that runs past it.
    EXPECT_LE(e.maxGepuffert, Max);
  }
}

TEST(SimZeilenleser, EndlessInputWithoutALineEndHoldsNoMoreThanTheBound) {
  SimZeilenleser leser;
  int zeilen = 0, zuLang = 0;
  const QByteArray block(4096, 'z');
  // About 4 MB in total with no newline; the buffer is checked after every block.
  for (int i = 0; i < 1000; ++i) {
    leser.einlesen(block, [&](const QByteArray&) { ++zeilen; }, [&] { ++zuLang; });
    ASSERT_LE(leser.gepuffert(), SimZeilenleser::MaxZeile);
  }
  EXPECT_EQ(zeilen, 0);
  // One endless line is reported once, not once per block.
  EXPECT_EQ(zuLang, 1);
  // The pending newline ends the dropped line, so the next line arrives intact.
  leser.einlesen("\nstatus\n", [&](const QByteArray& z) { EXPECT_EQ(z, "status"); ++zeilen; }, [&] { ++zuLang; });
  EXPECT_EQ(zeilen, 1);
}

}  // namespace
