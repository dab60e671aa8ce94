#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/StartUp.h"
#include "store/DataFolder.h"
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

}  // namespace
