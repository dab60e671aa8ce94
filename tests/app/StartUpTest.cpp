#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <functional>

#include "app/StartUp.h"
#include "store/DataFolder.h"
#include "store/Startpruefung.h"
#include "support/TestSupport.h"

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

struct StartUpFixture {
  QTemporaryDir dataDir;
  QTemporaryDir tempRoot;
  AppState state;
  RecordingMessageSink sink;
  QString dbPath() const { return databasePath(dataDir.path()); }
  StartUpResult start() { return runStartUp(state, {dataDir.path(), tempRoot.path()}, sink); }
};

TEST(StartUp, CompactionKeepsEveryRowAndPurgesDeletedConnections) {
  StartUpFixture f;
  QString err;
  ASSERT_TRUE(initDataFolder(f.dataDir.path(), &err)) << err.toStdString();
  {
    auto db = Datenbank::open(f.dbPath());
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->transaction([&] {
      for (int i = 0; i < 500; ++i)
        if (!db->exec("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2, Geloescht) "
                      "VALUES (?, 1, ?, 2, ?, ?)",
                      {i / 50, i % 96 + 1, (i * 7) % 96 + 1, i % 10 == 0}))
          return false;
      return db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (1, 'Müller', 'x')");
    }));
    // Free pages for the compaction to reclaim.
    ASSERT_TRUE(db->exec("INSERT INTO Messungen (Nr, Datum) VALUES (1, ?)", {QString(400000, 'x')}));
    ASSERT_TRUE(db->exec("DELETE FROM Messungen"));
  }
  const qint64 sizeBefore = QFileInfo(f.dbPath()).size();
  // A stale work file from an earlier start must never reach the database.
  writeFile(QDir(f.dataDir.path()).filePath("temp.mdb"), "stale work file");

  StartUpResult r = f.start();
  ASSERT_EQ(r.status, StartUpResult::Status::Ok) << r.error.toStdString();
  EXPECT_EQ(f.state.Datenbankpfad, f.dbPath());
  EXPECT_LT(QFileInfo(f.dbPath()).size(), sizeBefore) << "the database was not replaced by its compacted copy";
  EXPECT_EQ(r.db->scalar("SELECT COUNT(*) FROM Verbindungen").toInt(), 500);
  EXPECT_EQ(r.db->scalar("SELECT Pruefername FROM Kunden WHERE Laufnummer=1").toString(), "Müller");
  Geloeschte_Verbindungen_Entfernen(*r.db);
  EXPECT_EQ(r.db->scalar("SELECT COUNT(*) FROM Verbindungen").toInt(), 450);
  EXPECT_EQ(r.db->scalar("SELECT COUNT(*) FROM Verbindungen WHERE Geloescht").toInt(), 0);
  EXPECT_TRUE(f.sink.shown.empty());
}

TEST(StartUp, UnreadableOrMissingDatabaseIsReportedAndLeftUnchanged) {
  struct Case {
    const char* name;
    QByteArray content;  // empty: no file at all
  } cases[] = {
      {"missing", {}},
      {"text file", "not a database\n"},
      {"damaged database", QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\xAB')},
  };
  for (const Case& c : cases) {
    StartUpFixture f;
    if (!c.content.isEmpty()) writeFile(f.dbPath(), c.content);
    StartUpResult r = f.start();
    EXPECT_EQ(r.status, StartUpResult::Status::DatabaseMissing) << c.name;
    EXPECT_EQ(r.db, nullptr) << c.name;
    ASSERT_EQ(f.sink.shown.size(), 1u) << c.name;
    EXPECT_EQ(f.sink.shown[0].text, "Datenbank nicht gefunden!");
    EXPECT_EQ(f.sink.shown[0].title, "Datenfehler");
    EXPECT_EQ(f.sink.shown[0].flags, 16);
    if (c.content.isEmpty()) {
      EXPECT_FALSE(QFile::exists(f.dbPath())) << "a missing database must not be created";
    } else {
      EXPECT_EQ(readAll(f.dbPath()), c.content) << c.name;
    }
  }
}

TEST(StartUp, SecondInstanceOnTheSameDataFolderIsRefused) {
  StartUpFixture f;
  QString err;
  ASSERT_TRUE(initDataFolder(f.dataDir.path(), &err));
  StartUpResult first = f.start();
  ASSERT_EQ(first.status, StartUpResult::Status::Ok);

  AppState other;
  RecordingMessageSink sink;
  StartUpResult second = runStartUp(other, {f.dataDir.path(), f.tempRoot.path()}, sink);
  EXPECT_EQ(second.status, StartUpResult::Status::SecondInstance);
  EXPECT_EQ(second.db, nullptr);
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].text, QString("Programm wurde schon mal") + QChar(10) + QChar(13) + "gestartet!");
  EXPECT_EQ(sink.shown[0].title, "Info");
  EXPECT_EQ(sink.shown[0].flags, 64);

  // Once the first instance is gone the folder can be used again.
  first = StartUpResult();
  StartUpResult third = runStartUp(other, {f.dataDir.path(), f.tempRoot.path()}, sink);
  EXPECT_EQ(third.status, StartUpResult::Status::Ok);
}

TEST(StartUp, TempFolderIsEmptiedAndRemovedWithoutTouchingAnythingElse) {
  QTemporaryDir root;
  QTemporaryDir outside;
  const QString folder = programTempFolder(root.path());
  ASSERT_TRUE(QDir().mkpath(folder));
  writeFile(QDir(folder).filePath("a.tmp"), "a");
  writeFile(QDir(folder).filePath(".hidden"), "b");
  const QString keep = QDir(outside.path()).filePath("keep.txt");
  writeFile(keep, "keep");
  ASSERT_TRUE(QFile::link(keep, QDir(folder).filePath("link")));

  Tempordner_Leeren(root.path());
  EXPECT_FALSE(QDir(folder).exists());
  EXPECT_EQ(readAll(keep), "keep");
  Tempordner_Leeren(root.path());  // a missing folder is normal
}

// The temp root is shared: a link planted in the folder's place must lead the
// cleaning nowhere.
TEST(StartUp, TempFolderThatIsALinkIsRemovedAsALinkOnly) {
  QTemporaryDir root;
  QTemporaryDir outside;
  const QString victim = QDir(outside.path()).filePath("precious.txt");
  writeFile(victim, "precious");
  ASSERT_TRUE(QFile::link(outside.path(), programTempFolder(root.path())));

  Tempordner_Leeren(root.path());
  EXPECT_EQ(readAll(victim), "precious") << "a file behind the link was deleted";
  EXPECT_TRUE(QDir(outside.path()).exists());
  EXPECT_FALSE(QFileInfo(programTempFolder(root.path())).isSymLink()) << "the link itself stays";
}

TEST(StartUp, TempFolderOfAnotherUserIsNotEmptied) {
  QTemporaryDir root;
  const QString folder = programTempFolder(root.path());
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString file = QDir(folder).filePath("theirs.tmp");
  writeFile(file, "theirs");
  const uid_t other = ::geteuid() == 0 ? 65534 : ::geteuid() + 1;
  if (::chown(QFile::encodeName(folder).constData(), other, other) != 0)
    GTEST_SKIP() << "cannot hand a folder to another user here";
  Tempordner_Leeren(root.path());
  EXPECT_EQ(readAll(file), "theirs");
}

TEST(StartUp, NoWorkFileStaysBehind) {
  StartUpFixture f;
  QString err;
  ASSERT_TRUE(initDataFolder(f.dataDir.path(), &err)) << err.toStdString();
  const QString work = QDir(f.dataDir.path()).filePath("temp.mdb");
  {
    StartUpResult r = f.start();
    ASSERT_EQ(r.status, StartUpResult::Status::Ok);
    EXPECT_FALSE(QFileInfo::exists(work)) << "a second full copy of the database stayed behind";
  }

  // A full disk: the compaction fails half-way; the database stays as it was
  // and no partial work file is left.
  {
    auto db = Datenbank::open(f.dbPath());
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("INSERT INTO Messungen (Nr, Datum) VALUES (1, ?)", {QString(300000, 'y')}));
  }
  const QByteArray before = readAll(f.dbPath());
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool replaced = Datenbank_Komprimieren(f.state);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(replaced);
  EXPECT_EQ(readAll(f.dbPath()), before);
  EXPECT_EQ(QDir(f.dataDir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({"Doviruvi.mdb"}));
}

TEST(StartUp, UnusableDataFolderIsNamedNotTakenForASecondInstance) {
  QTemporaryDir root;
  const QString missing = QDir(root.path()).filePath("missing");
  const QString plainFile = QDir(root.path()).filePath("plain");
  writeFile(plainFile, "x");
  for (const QString& dir : {missing, plainFile}) {
    AppState state;
    RecordingMessageSink sink;
    StartUpResult r = runStartUp(state, {dir, root.path()}, sink);
    EXPECT_EQ(r.status, StartUpResult::Status::FolderUnusable) << dir.toStdString();
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_TRUE(sink.shown[0].text.contains(dir)) << sink.shown[0].text.toStdString();
    EXPECT_FALSE(sink.shown[0].text.contains("gestartet")) << sink.shown[0].text.toStdString();
    EXPECT_EQ(sink.shown[0].flags, 16);
  }
  EXPECT_FALSE(QFileInfo::exists(missing)) << "the missing folder was created";
}

// Two paths to one database share one lock: a linked data folder and a data
// folder whose database file is a link.
TEST(StartUp, SecondInstanceThroughALinkedPathIsRefused) {
  StartUpFixture f;
  QString err;
  ASSERT_TRUE(initDataFolder(f.dataDir.path(), &err));
  QTemporaryDir other;
  const QString linkedFolder = QDir(other.path()).filePath("linked");
  ASSERT_TRUE(QFile::link(f.dataDir.path(), linkedFolder));
  const QString linkedDbFolder = QDir(other.path()).filePath("dbonly");
  ASSERT_TRUE(QDir().mkpath(linkedDbFolder));
  ASSERT_TRUE(QFile::link(f.dbPath(), databasePath(linkedDbFolder)));

  StartUpResult first = f.start();
  ASSERT_EQ(first.status, StartUpResult::Status::Ok);
  for (const QString& dir : {linkedFolder, linkedDbFolder}) {
    AppState state;
    RecordingMessageSink sink;
    StartUpResult second = runStartUp(state, {dir, f.tempRoot.path()}, sink);
    EXPECT_EQ(second.status, StartUpResult::Status::SecondInstance) << dir.toStdString();
    EXPECT_EQ(second.db, nullptr);
  }
}

TEST(StartUp, LockHeldByACommandIsToldApart) {
  StartUpFixture f;
  QString err;
  ASSERT_TRUE(initDataFolder(f.dataDir.path(), &err));
  auto command = DataFolderLock::acquire(f.dataDir.path(), DataFolderLock::Holder::Command);
  ASSERT_TRUE(command) << command.error.toStdString();
  StartUpResult r = f.start();
  EXPECT_EQ(r.status, StartUpResult::Status::HeldByCommand);
  ASSERT_EQ(f.sink.shown.size(), 1u);
  EXPECT_TRUE(f.sink.shown[0].text.contains("r5d")) << f.sink.shown[0].text.toStdString();
  EXPECT_TRUE(f.sink.shown[0].text.contains(QString::number(QCoreApplication::applicationPid())));

  // The holder ends: its lock file goes and the program starts.
  command = DataFolderLock::Result();
  EXPECT_FALSE(QFileInfo::exists(DataFolderLock::lockFilePath(f.dataDir.path())));
  StartUpResult again = f.start();
  EXPECT_EQ(again.status, StartUpResult::Status::Ok);
}

// The first instance holds the database; the second reads its language
// without writing: the file keeps every byte and its time, no journal
// appears, and a transaction of the first instance that is still open
// neither blocks the reading nor shows through.
TEST(StartUp, SecondInstanceSpeaksTheStoredLanguageWithoutWritingTheDatabase) {
  const struct {
    int sprache;
    QString programm, befehl;
  } faelle[] = {
      {1, QString("Programm wurde schon mal") + QChar(10) + QChar(13) + "gestartet!", "Ein r5d-Befehl (Prozess "},
      {2, QString("Program has already") + QChar(10) + QChar(13) + "been started!", "An r5d command (process "},
  };
  for (const auto& fall : faelle) {
    StartUpFixture f;
    QString err;
    ASSERT_TRUE(initDataFolder(f.dataDir.path(), &err));
    {
      auto db = Datenbank::open(f.dbPath());
      ASSERT_TRUE(db && db->exec("UPDATE SystemProperties SET Language=?", {fall.sprache}));
    }
    StartUpResult first = f.start();
    ASSERT_EQ(first.status, StartUpResult::Status::Ok);
    const QByteArray bytes = readAll(f.dbPath());
    const QDateTime time = QFileInfo(f.dbPath()).lastModified();
    const QStringList files = QDir(f.dataDir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);

    AppState other;
    RecordingMessageSink sink;
    EXPECT_EQ(runStartUp(other, {f.dataDir.path(), f.tempRoot.path()}, sink).status,
              StartUpResult::Status::SecondInstance);
    EXPECT_TRUE(readAll(f.dbPath()) == bytes) << "the second instance wrote the database";
    EXPECT_TRUE(QFileInfo(f.dbPath()).lastModified() == time) << "the second instance wrote the database";
    EXPECT_EQ(QDir(f.dataDir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), files);
    ASSERT_TRUE(first.db->transaction([&] {
      if (!first.db->exec("UPDATE SystemProperties SET Language=?", {3 - fall.sprache})) return false;
      EXPECT_EQ(runStartUp(other, {f.dataDir.path(), f.tempRoot.path()}, sink).status,
                StartUpResult::Status::SecondInstance);
      return false;  // rolled back: the stored language stays
    }) == false);
    ASSERT_EQ(sink.shown.size(), 2u);
    for (const MessageBoxRequest& box : sink.shown) {
      EXPECT_EQ(box.text.toStdString(), fall.programm.toStdString());
      EXPECT_EQ(box.title, "Info");
      EXPECT_EQ(box.flags, 64);
    }
    EXPECT_EQ(gespeicherteSprache(f.dataDir.path()), fall.sprache);

    // An r5d command holding the database: its box in the stored language too.
    first = StartUpResult();
    auto command = DataFolderLock::acquire(f.dataDir.path(), DataFolderLock::Holder::Command);
    ASSERT_TRUE(command);
    RecordingMessageSink commandSink;
    EXPECT_EQ(runStartUp(other, {f.dataDir.path(), f.tempRoot.path()}, commandSink).status,
              StartUpResult::Status::HeldByCommand);
    ASSERT_EQ(commandSink.shown.size(), 1u);
    EXPECT_TRUE(commandSink.shown[0].text.startsWith(fall.befehl)) << commandSink.shown[0].text.toStdString();
  }
}

// Nothing to read: German, and nothing is created.
TEST(StartUp, StoredLanguageOfAFolderWithoutADatabaseIsGerman) {
  QTemporaryDir dir;
  writeFile(QDir(dir.path()).filePath("Doviruvi.mdb"), "not a database\n");
  QTemporaryDir empty;
  EXPECT_EQ(gespeicherteSprache(dir.path()), 1);
  EXPECT_EQ(gespeicherteSprache(empty.path()), 1);
  EXPECT_EQ(gespeicherteSprache(QDir(empty.path()).filePath("missing")), 1);
  EXPECT_EQ(readAll(QDir(dir.path()).filePath("Doviruvi.mdb")), "not a database\n");
  EXPECT_TRUE(QDir(empty.path()).isEmpty());
}

}  // namespace

namespace {

// A data folder with enough stored connections that their indexes span many pages.
void grosseDatenbank(StartUpFixture& f) {
  QString err;
  ASSERT_TRUE(initDataFolder(f.dataDir.path(), &err)) << err.toStdString();
  auto db = Datenbank::open(f.dbPath());
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->transaction([&] {
    auto v = db->vorbereiten(
        "INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2, Geloescht) VALUES (?, 1, ?, 2, ?, 0)");
    for (int i = 0; i < 3000; ++i)
      if (!v.exec({i / 60 + 1, i % 96 + 1, (i * 7) % 96 + 1})) return false;
    return true;
  }));
}

// Starts the program and ends it normally, as "Beenden" does.
StartUpResult startUndEnde(StartUpFixture& f) {
  StartUpResult r = f.start();
  if (r.status == StartUpResult::Status::Ok) {
    SauberesEnde ende(r);
    ende.sauber();
  }
  return r;
}

// Overwrites the first page of the table or index `name` with garbage. With
// keepTime, the modification time is put back afterwards.
void seiteZerstoeren(const QString& path, const char* name, bool keepTime) {
  qint64 page = 0, size = 0;
  {
    auto db = Datenbank::open(path, nullptr, Datenbank::Modus::NurLesen);
    ASSERT_TRUE(db);
    page = db->scalar("SELECT rootpage FROM sqlite_master WHERE name = ?", {QString::fromLatin1(name)}).toLongLong();
    size = db->scalar("PRAGMA page_size").toLongLong();
  }
  ASSERT_GT(page, 1) << name;
  struct stat vorher {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &vorher), 0);
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek((page - 1) * size));
    ASSERT_EQ(f.write(QByteArray(size, '\xA5')), size);
  }
  if (keepTime) {
    const timespec zeiten[2] = {vorher.st_atim, vorher.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), zeiten, 0), 0);
  }
}

ino_t inode(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

// The whole file is read and compacted after every run that did not end
// normally, after any other writer, and at the latest after MaxStarts starts
// or MaxAgeSeconds; otherwise only the small tables are checked and the file
// is left in place.
TEST(StartUp, WholeFileIsCheckedUnlessTheLastRunEndedNormallyOnThisVeryFile) {
  struct Case {
    const char* name;
    std::function<void(StartUpFixture&)> between;  // after a first run that ended normally
    bool whole;
  } cases[] = {
      {"the last run ended normally", [](StartUpFixture&) {}, false},
      {"the last run did not end normally (crash, kill, power loss)",
       [](StartUpFixture& f) {
         StartUpResult r = f.start();
         ASSERT_EQ(r.status, StartUpResult::Status::Ok);
         EXPECT_FALSE(r.ganzGeprueft);
         // Gone without sauber(): the event loop never returned (an exception, or no
         // destructor at all after a crash).
         SauberesEnde ende(r);
       },
       true},
      {"an r5d command wrote the file since",
       [](StartUpFixture& f) {
         auto db = Datenbank::open(f.dbPath());
         ASSERT_TRUE(db);
         ASSERT_TRUE(db->exec("UPDATE SystemProperties SET Pruefzyklen = 7"));
       },
       true},
      {"the whole file was last checked too many starts ago",
       [](StartUpFixture& f) {
         ASSERT_TRUE(Startpruefung::sauberesEnde(f.dbPath(), QDateTime::currentSecsSinceEpoch(),
                                                 Startpruefung::MaxStarts - 1));
       },
       true},
      {"the whole file was last checked too long ago",
       [](StartUpFixture& f) {
         ASSERT_TRUE(Startpruefung::sauberesEnde(
             f.dbPath(), QDateTime::currentSecsSinceEpoch() - Startpruefung::MaxAgeSeconds - 60, 0));
       },
       true},
  };
  for (const Case& c : cases) {
    StartUpFixture f;
    grosseDatenbank(f);
    StartUpResult first = startUndEnde(f);
    ASSERT_EQ(first.status, StartUpResult::Status::Ok) << c.name;
    EXPECT_TRUE(first.ganzGeprueft) << c.name << ": a first start has no note to trust";
    first = StartUpResult();
    c.between(f);
    const ino_t before = inode(f.dbPath());
    StartUpResult r = f.start();
    ASSERT_EQ(r.status, StartUpResult::Status::Ok) << c.name;
    EXPECT_EQ(r.ganzGeprueft, c.whole) << c.name;
    // The whole-file start compacts through a checked copy; the other leaves the file in place.
    EXPECT_EQ(r.komprimiert, c.whole) << c.name;
    EXPECT_EQ(inode(f.dbPath()) == before, !c.whole) << c.name;
    EXPECT_EQ(r.db->scalar("SELECT COUNT(*) FROM Verbindungen").toInt(), 3000) << c.name;
    EXPECT_FALSE(QFileInfo::exists(Startpruefung::vermerkPfad(f.dbPath())))
        << c.name << ": a running program must leave no note of a clean end";
    EXPECT_TRUE(f.sink.shown.empty()) << c.name;
  }
}

// Damage is refused ("Datenbank nicht gefunden!") and the file is neither
// used nor replaced: damage in the big table whenever the whole file is read,
// damage in the small tables at every start.
TEST(StartUp, DamagedDatabaseIsRefusedAndLeftAsItIs) {
  struct Case {
    const char* name;
    const char* damaged;  // table or index whose page is destroyed after a run that ended normally
    bool keepTime;        // the modification time is put back
    int noteStarts;       // >= 0: a note for the damaged file itself is written (damage no writer left a trace of)
    bool freePages = false;  // the file has pages to reclaim
  } cases[] = {
      {"stored connections, the run that damaged it did not end normally", "Verbindungen_Projekt", false, -2},
      {"stored connections, overwritten behind the program's back", "Verbindungen_Projekt", true, -1},
      {"stored connections, unnoticed damage found by the regular whole-file check", "Verbindungen_Projekt", false,
       Startpruefung::MaxStarts - 1},
      {"stored connections, unnoticed damage found by the compaction's check", "Verbindungen_Projekt", false, 0,
       true},
      {"testers, unnoticed damage found by the small-table check at every start", "Pruefer", false, 0},
  };
  for (const Case& c : cases) {
    StartUpFixture f;
    grosseDatenbank(f);
    if (c.freePages) {
      auto db = Datenbank::open(f.dbPath());
      ASSERT_TRUE(db);
      ASSERT_TRUE(db->exec("DELETE FROM Messungen"));
      ASSERT_TRUE(db->exec("INSERT INTO Messungen (Nr, Datum) VALUES (1, ?)", {QString(100000, 'x')}));
    }
    ASSERT_EQ(startUndEnde(f).status, StartUpResult::Status::Ok) << c.name;
    if (c.freePages) {
      auto db = Datenbank::open(f.dbPath());
      ASSERT_TRUE(db);
      ASSERT_TRUE(db->exec("DELETE FROM Messungen"));
      ASSERT_GT(db->freieSeiten(), 0);
    }
    if (c.noteStarts == -2) QFile::remove(Startpruefung::vermerkPfad(f.dbPath()));
    seiteZerstoeren(f.dbPath(), c.damaged, c.keepTime);
    if (c.noteStarts >= 0)
      ASSERT_TRUE(Startpruefung::sauberesEnde(f.dbPath(), QDateTime::currentSecsSinceEpoch(), c.noteStarts));
    const QByteArray damaged = readAll(f.dbPath());

    StartUpResult r = f.start();
    EXPECT_EQ(r.status, StartUpResult::Status::DatabaseMissing) << c.name;
    EXPECT_EQ(r.db, nullptr) << c.name;
    ASSERT_EQ(f.sink.shown.size(), 1u) << c.name;
    EXPECT_EQ(f.sink.shown[0].text, "Datenbank nicht gefunden!") << c.name;
    EXPECT_EQ(f.sink.shown[0].title, "Datenfehler") << c.name;
    EXPECT_EQ(f.sink.shown[0].flags, 16) << c.name;
    EXPECT_TRUE(readAll(f.dbPath()) == damaged) << c.name << ": the damaged file was changed or replaced";
    EXPECT_FALSE(QFileInfo::exists(QDir(f.dataDir.path()).filePath("temp.mdb"))) << c.name;
  }
}

// A start that may skip the whole-file check still compacts when the file
// has pages to reclaim, through a checked copy, keeping every row.
TEST(StartUp, PagesToReclaimAreCompactedEvenAfterANormalEnd) {
  struct Case {
    const char* name;
    bool freePages;  // the run before deleted enough to free whole pages
  } cases[] = {{"pages freed in the last run", true}, {"nothing freed", false}};
  for (const Case& c : cases) {
    StartUpFixture f;
    grosseDatenbank(f);
    {
      StartUpResult r = f.start();
      ASSERT_EQ(r.status, StartUpResult::Status::Ok);
      SauberesEnde ende(r);
      if (c.freePages) {
        ASSERT_TRUE(r.db->exec("DELETE FROM Verbindungen WHERE Projektnummer > 25"));
        ASSERT_GT(r.db->freieSeiten(), 0) << c.name;
      } else {
        ASSERT_EQ(r.db->freieSeiten(), 0) << c.name;
      }
      ende.sauber();
    }
    const qint64 sizeBefore = QFileInfo(f.dbPath()).size();
    const ino_t before = inode(f.dbPath());
    StartUpResult r = f.start();
    ASSERT_EQ(r.status, StartUpResult::Status::Ok) << c.name;
    EXPECT_EQ(r.komprimiert, c.freePages) << c.name;
    EXPECT_EQ(r.db->freieSeiten(), 0) << c.name;
    EXPECT_EQ(QFileInfo(f.dbPath()).size() < sizeBefore, c.freePages) << c.name;
    EXPECT_EQ(inode(f.dbPath()) == before, !c.freePages) << c.name;
    EXPECT_EQ(r.db->scalar("SELECT COUNT(*) FROM Verbindungen").toInt(), c.freePages ? 1500 : 3000) << c.name;
    EXPECT_FALSE(QFileInfo::exists(QDir(f.dataDir.path()).filePath("temp.mdb"))) << c.name;
  }
}
