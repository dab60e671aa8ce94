/*
 * Tests the lock between the running program, started in this process with runStartUp, and r5d
 * commands that write, run as child processes. Folder makes a fresh data folder, and storedHash
 * reads the administrator's password hash, which shows whether a `password` command got to write.
 * Each test starts one side first and checks that the other side is refused or reported while the
 * lock is held, then, where shown, that things work again once the holder ends.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "admin/Passwort.h"
#include "app/StartUp.h"
#include "store/DataFolder.h"
#include "support/TestSupport.h"

namespace {

// Returns an empty string when the database cannot be opened, so a comparison then fails instead
// of crashing.
QString storedHash(const QString& dataDir) {
  auto db = Datenbank::open(databasePath(dataDir));
  return db ? db->scalar("SELECT Passwort FROM Pruefer WHERE Pruefername='Administrator'").toString() : QString();
}

struct Folder {
  QTemporaryDir data;
  QTemporaryDir temp;
  Folder() {
    QString err;
    EXPECT_TRUE(initDataFolder(data.path(), &err)) << err.toStdString();
  }
};

// `r5d password` on dir, fed with the password twice unless keepOpen.
void startPassword(QProcess& p, const QString& dataDir, const QString& password, bool keepOpen = false) {
  // With keepOpen the password is not sent and stdin stays open, so the command waits at its
  // prompt while holding the lock.
  p.start(QStringLiteral(R5D_BINARY), {"password", "--data-dir", dataDir, "Administrator"});
  ASSERT_TRUE(p.waitForStarted());
  if (!keepOpen) {
    p.write((password + '\n' + password + '\n').toUtf8());
    p.closeWriteChannel();
  }
}

TEST(WriterLock, CommandsThatWriteAreRefusedWhileTheProgramRuns) {
  Folder f;
  QTemporaryDir other;
  const QString linked = QDir(other.path()).filePath("linked");
  // The symlink leads to the same folder, so the lock must be found through another path as well.
  ASSERT_TRUE(QFile::link(f.data.path(), linked));
  AppState state;
  RecordingMessageSink sink;
  StartUpResult program = runStartUp(state, {f.data.path(), f.temp.path()}, sink);
  ASSERT_EQ(program.status, StartUpResult::Status::Ok);
  const QString before = storedHash(f.data.path());

  for (const QString& dir : {f.data.path(), linked}) {
    QProcess password;
    startPassword(password, dir, "geheim");
    ASSERT_TRUE(password.waitForFinished(30000));
    EXPECT_EQ(password.exitCode(), 1) << dir.toStdString();
    const QString err = QString::fromLocal8Bit(password.readAllStandardError());
    EXPECT_TRUE(err.contains("the program is running")) << err.toStdString();
    EXPECT_FALSE(QString::fromLocal8Bit(password.readAllStandardOutput()).contains("changed"));

    // `probe` is refused the same way while the program holds the folder.
    QProcess probe;
    probe.start(QStringLiteral(R5D_BINARY), {"probe", "--data-dir", dir});
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(probe.readAllStandardError()).contains("the program is running"));
  }
  // The hash is unchanged after attempts through both paths.
  EXPECT_EQ(storedHash(f.data.path()), before);
}

TEST(WriterLock, ProgramStartedWhileACommandWritesSaysSo) {
  Folder f;
  QProcess password;
  startPassword(password, f.data.path(), {}, /*keepOpen=*/true);
  // The command takes the lock before it asks for the password.
  const QString lockFile = DataFolderLock::lockFilePath(f.data.path());
  QElapsedTimer t;
  t.start();
  while (!QFileInfo::exists(lockFile) && t.elapsed() < 20000) QThread::msleep(20);
  ASSERT_TRUE(QFileInfo::exists(lockFile));
  QThread::msleep(100);

  AppState state;
  RecordingMessageSink sink;
  StartUpResult program = runStartUp(state, {f.data.path(), f.temp.path()}, sink);
  EXPECT_EQ(program.status, StartUpResult::Status::HeldByCommand);
  ASSERT_EQ(sink.shown.size(), 1u);
  // The message names the process id of the command that holds the folder.
  EXPECT_TRUE(sink.shown[0].text.contains(QString::number(password.processId()))) << sink.shown[0].text.toStdString();

  // Answering the prompt lets the command finish its write and release the lock, after which
  // startup succeeds again.
  password.write("neu1\nneu1\n");
  password.closeWriteChannel();
  ASSERT_TRUE(password.waitForFinished(30000));
  EXPECT_EQ(password.exitCode(), 0) << password.readAllStandardError().toStdString();
  EXPECT_TRUE(Passwort_Pruefen(storedHash(f.data.path()), "neu1"));
  EXPECT_EQ(runStartUp(state, {f.data.path(), f.temp.path()}, sink).status, StartUpResult::Status::Ok);
}

// A command that wrote the file ends it as the program does: the log folded
// back, nothing beside the file, the file resting in the rollback-journal mode.
TEST(WriterLock, CommandThatWroteLeavesNothingBesideTheFile) {
  Folder f;
  QProcess password;
  startPassword(password, f.data.path(), "geheim");
  ASSERT_TRUE(password.waitForFinished(30000));
  ASSERT_EQ(password.exitCode(), 0) << password.readAllStandardError().toStdString();
  const QString db = databasePath(f.data.path());
  // No -wal, -shm or -journal file may be left beside the database after the command ends.
  for (const char* beiwerk : {"-wal", "-shm", "-journal"})
    EXPECT_FALSE(QFileInfo::exists(db + beiwerk)) << beiwerk;
  QFile datei(db);
  ASSERT_TRUE(datei.open(QIODevice::ReadOnly));
  const QByteArray kopf = datei.read(20);
  ASSERT_EQ(kopf.size(), 20);
  // In the SQLite file header, bytes 18 and 19 are the write and read format versions. The value 1
  // means rollback journal and 2 would mean WAL.
  EXPECT_EQ(int(kopf[18]), 1) << "the file must rest in the rollback-journal mode";
  EXPECT_EQ(int(kopf[19]), 1);
  EXPECT_TRUE(Passwort_Pruefen(storedHash(f.data.path()), "geheim"));
}

}  // namespace
