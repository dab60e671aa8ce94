/*
 * Tests the start-up decision that lets a run skip the whole-file check of the local database.
 * Each case records a clean end with a chosen age and start count, then may change the file, its
 * journal or the note, and expects beimStart to name why a full check is due. beimStart also
 * removes the note, so a second call finds none. A second test shows that the note of a linked
 * path lies beside the real file.
 */
#include "store/Startpruefung.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "store/DataFolder.h"
#include "support/TestSupport.h"

namespace {

using Grund = Startpruefung::Grund;

// One day in seconds; negated, it dates the last check a day after now.
constexpr qint64 Tag = 24 * 3600;

// Overwrites `n` bytes at `offset` in place and puts the modification time
// back, as a writer that hides its traces would.
void ueberschreibenOhneSpur(const QString& path, qint64 offset, int n) {
  struct stat vorher {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &vorher), 0);
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset));
    // The block ends before the times are reset, so QFile flushes and closes first; a later flush
    // would stamp a new modification time.
    ASSERT_EQ(f.write(QByteArray(n, '\x5A')), n);
  }
  // utimensat takes the access time, then the modification time. Restoring both from the earlier
  // stat means the change can only be seen in the content, not in the timestamps.
  const timespec zeiten[2] = {vorher.st_atim, vorher.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), zeiten, 0), 0);
}

struct Fall {
  const char* name;
  qint64 letztePruefungVorSekunden;  // age of the last whole-file check in the note
  int starts;                        // starts since then in the note
  // Left empty when nothing should happen between the clean end and the next start.
  std::function<void(const QString& db, DbFixture& f)> danach;  // what happens after the clean end
  Grund erwartet;
};

TEST(Startpruefung, WholeFileCheckIsSkippedOnlyAfterACleanEndOfThisVeryFile) {
  // These cases pin the limits. A note with MaxStarts - 2 starts is still clean, one with
  // MaxStarts - 1 is due, and an age of exactly MaxAgeSeconds is due.
  const Fall faelle[] = {
      {"clean end, file untouched", 3600, 3, {}, Grund::Sauber},
      {"clean end, one start short of the limit", 3600, Startpruefung::MaxStarts - 2, {}, Grund::Sauber},
      {"no note: the last run did not end normally", 3600, 3,
       [](const QString& db, DbFixture&) { QFile::remove(Startpruefung::vermerkPfad(db)); }, Grund::KeinVermerk},
      {"another program wrote a row since",
       3600, 3,
       [](const QString& db, DbFixture&) {
         auto other = Datenbank::open(db);
         ASSERT_TRUE(other);
         ASSERT_TRUE(other->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (7, 'x', '')"));
       },
       Grund::DateiVeraendert},
      {"bytes overwritten in place, modification time put back", 3600, 3,
       [](const QString& db, DbFixture&) { ueberschreibenOhneSpur(db, 4096 + 200, 16); }, Grund::DateiVeraendert},
      {"replaced by an identical copy", 3600, 3,
       [](const QString& db, DbFixture&) {
         ASSERT_TRUE(QFile::copy(db, db + ".copy"));
         ASSERT_TRUE(QFile::remove(db));
         ASSERT_TRUE(QFile::rename(db + ".copy", db));
       },
       Grund::DateiVeraendert},
      {"journal of an unfinished transaction beside it", 3600, 3,
       [](const QString& db, DbFixture&) {
         QFile j(db + "-journal");
         ASSERT_TRUE(j.open(QIODevice::WriteOnly));
         j.write("journal");
       },
       Grund::Journal},
      {"note damaged", 3600, 3,
       [](const QString& db, DbFixture&) {
         QFile n(Startpruefung::vermerkPfad(db));
         ASSERT_TRUE(n.open(QIODevice::WriteOnly));
         n.write("r5d clean end 1\nnot a number\n3\nx\n");
       },
       Grund::Unlesbar},
      {"limit of starts reached", 3600, Startpruefung::MaxStarts - 1, {}, Grund::Faellig},
      {"last whole-file check too old", Startpruefung::MaxAgeSeconds, 3, {}, Grund::Faellig},
      {"last whole-file check in the future (clock set back)", -Tag, 3, {}, Grund::Faellig},
  };
  for (const Fall& fall : faelle) {
    DbFixture f;
    const QString db = databasePath(f.dataDir());
    // Drops the fixture's own connection before the clean end is recorded, so only the case's own
    // steps touch the file afterwards.
    f.db.reset();
    const qint64 jetzt = QDateTime::currentSecsSinceEpoch();
    // The last check is dated now minus the age, so the age -Tag puts it one day ahead of now.
    ASSERT_TRUE(Startpruefung::sauberesEnde(db, jetzt - fall.letztePruefungVorSekunden, fall.starts)) << fall.name;
    if (fall.danach) fall.danach(db, f);
    const Startpruefung::Entscheidung e = Startpruefung::beimStart(db, jetzt);
    EXPECT_EQ(e.grund, fall.erwartet) << fall.name;
    EXPECT_EQ(e.ganzPruefen(), fall.erwartet != Grund::Sauber) << fall.name;
    if (e.grund == Grund::Sauber) {
      EXPECT_EQ(e.starts, fall.starts) << fall.name;
      // A clean start hands back the note's count and time unchanged.
      EXPECT_EQ(e.letztePruefung, jetzt - fall.letztePruefungVorSekunden) << fall.name;
    }
    // Taken away at once: a run that now crashes leaves nothing for the next start.
    EXPECT_FALSE(QFileInfo::exists(Startpruefung::vermerkPfad(db))) << fall.name;
    EXPECT_EQ(Startpruefung::beimStart(db, jetzt).grund, Grund::KeinVermerk) << fall.name;
  }
}

// The note lies beside the file itself, so a data folder that reaches the
// database through a link shares it with the folder that holds the file.
TEST(Startpruefung, NoteOfADatabaseReachedThroughALinkLiesBesideTheFile) {
  DbFixture f;
  const QString db = databasePath(f.dataDir());
  f.db.reset();
  QTemporaryDir other;
  const QString link = databasePath(other.path());
  ASSERT_TRUE(QFile::link(db, link));
  // The link and the file it points to yield one note path.
  EXPECT_EQ(Startpruefung::vermerkPfad(link), Startpruefung::vermerkPfad(db));
  const qint64 jetzt = QDateTime::currentSecsSinceEpoch();
  ASSERT_TRUE(Startpruefung::sauberesEnde(link, jetzt, 0));
  // The note written through the link is found again through the file's own path.
  EXPECT_EQ(Startpruefung::beimStart(db, jetzt).grund, Grund::Sauber);
}

}  // namespace
