#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include "support/PgCluster.h"

namespace {

class PgClusterTest : public PgTest {
 protected:
  QString einstellung(const QString& name) {
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT current_setting('%1')").arg(name)) && q.next())
        << q.lastError().text().toStdString();
    return q.value(0).toString();
  }
  // The server's process id from its pid file.
  static pid_t serverPid(const QString& ordner) {
    QFile f(QDir(ordner).filePath(QStringLiteral("data/postmaster.pid")));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return pid_t(f.readLine().trimmed().toInt());
  }
  static bool laeuft(pid_t pid) {
    if (pid <= 0 || kill(pid, 0) != 0) return false;
    // A finished child of someone else may linger as a zombie until reaped.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    return !status.readAll().contains("State:\tZ");
  }
};

// Only the socket in its own folder; run by an unprivileged user.
TEST_F(PgClusterTest, ListensOnlyOnItsSocketAsAnUnprivilegedUser) {
  EXPECT_EQ(einstellung(QStringLiteral("listen_addresses")), QString());
  EXPECT_EQ(einstellung(QStringLiteral("unix_socket_directories")), cluster->socketOrdner());
  EXPECT_TRUE(QFileInfo::exists(QDir(cluster->socketOrdner()).filePath(QStringLiteral(".s.PGSQL.5432"))));
  EXPECT_EQ(einstellung(QStringLiteral("server_encoding")), QStringLiteral("UTF8"));
  const pid_t pid = serverPid(cluster->socketOrdner());
  ASSERT_TRUE(laeuft(pid));
  struct stat st {};
  ASSERT_EQ(stat(QStringLiteral("/proc/%1").arg(pid).toLocal8Bit().constData(), &st), 0);
  EXPECT_NE(st.st_uid, 0u) << "the server must not run as root";
  if (geteuid() == 0) {
    const passwd* pw = getpwnam("nobody");
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(st.st_uid, pw->pw_uid);
  } else {
    EXPECT_EQ(st.st_uid, geteuid());
  }
  std::printf("private cluster started in %.2f s\n", cluster->startSekunden());
}

// Each test gets an empty database of its own.
TEST_F(PgClusterTest, EachTestGetsAFreshDatabase) {
  QSqlQuery q(db);
  ASSERT_TRUE(
      q.exec(QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                            "WHERE n.nspname = 'public'")) &&
      q.next());
  EXPECT_EQ(q.value(0).toInt(), 0);
  ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE spur (x integer)")));
  const QString zweite = cluster->neueDatenbank();
  EXPECT_NE(zweite, datenbank);
  QSqlDatabase c = cluster->verbinden(zweite);
  ASSERT_TRUE(c.isOpen()) << c.lastError().text().toStdString();
  {
    QSqlQuery r(c);
    ASSERT_TRUE(r.exec(QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename = 'spur'")) &&
                r.next());
    EXPECT_EQ(r.value(0).toInt(), 0);
  }
  const QString name = c.connectionName();
  c.close();
  c = QSqlDatabase();
  QSqlDatabase::removeDatabase(name);
}

// A test process that is killed leaves neither a running server nor its folder.
TEST_F(PgClusterTest, AKilledTestProcessLeavesNothingBehind) {
  if (qEnvironmentVariableIsSet("R5D_PG_KIND_STIRBT")) {
    // The child: its cluster runs; it tells where, then dies without any
    // cleanup of its own.
    std::printf("FOLDER %s\nPID %d\n", qPrintable(cluster->socketOrdner()),
                int(serverPid(cluster->socketOrdner())));
    std::fflush(stdout);
    kill(getpid(), SIGKILL);
  }
  QProcess kind;
  kind.setProgram(QCoreApplication::applicationFilePath());
  kind.setArguments({QStringLiteral("--gtest_filter=PgClusterTest.AKilledTestProcessLeavesNothingBehind")});
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("R5D_PG_KIND_STIRBT"), QStringLiteral("1"));
  kind.setProcessEnvironment(env);
  kind.start();
  ASSERT_TRUE(kind.waitForFinished(120000));
  EXPECT_EQ(kind.exitStatus(), QProcess::CrashExit);
  QString ordner;
  pid_t pid = -1;
  for (const QByteArray& zeile : kind.readAllStandardOutput().split('\n')) {
    if (zeile.startsWith("FOLDER ")) ordner = QString::fromLocal8Bit(zeile.mid(7));
    if (zeile.startsWith("PID ")) pid = pid_t(zeile.mid(4).toInt());
  }
  ASSERT_FALSE(ordner.isEmpty());
  ASSERT_NE(ordner, cluster->socketOrdner());
  ASSERT_GT(pid, 0);
  // The watchdog stops the server and removes the folder.
  QElapsedTimer uhr;
  uhr.start();
  while ((QFileInfo::exists(ordner) || laeuft(pid)) && uhr.elapsed() < 20000) QThread::msleep(50);
  EXPECT_FALSE(QFileInfo::exists(ordner)) << ordner.toStdString();
  EXPECT_FALSE(laeuft(pid)) << "server " << pid << " still runs";
}

}  // namespace
