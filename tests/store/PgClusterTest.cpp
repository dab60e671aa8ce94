/*
 * Tests the private PostgreSQL cluster that PgCluster starts for the tests. PgTest supplies the
 * shared cluster, an open connection `db` and its database name `datenbank`. Its tests check that
 * the server listens only on a socket in its own folder and does not run as root, that every test
 * gets an empty database, and that a watchdog stops the server and removes the folder after the
 * test process is killed. PgVorlageTest starts separate clusters in a temporary template folder
 * and checks that later starts copy a finished template and skip stale, foreign or half-made ones.
 */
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
#include <QTemporaryDir>
#include <QThread>

#include "support/PgCluster.h"

namespace {

// The server's process id from its pid file.
pid_t pgClusterServerPid(const QString& ordner) {
  // The first line of postmaster.pid under data/ holds the server's process id; an unreadable file
  // gives -1, and text that is not a number gives 0, which `laeuft` treats as not running.
  QFile f(QDir(ordner).filePath(QStringLiteral("data/postmaster.pid")));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  return pid_t(f.readLine().trimmed().toInt());
}

class PgClusterTest : public PgTest {
 protected:
  // EXPECT rather than ASSERT lets the function return anyway; a failed query leaves an invalid
  // value and so an empty string.
  QString einstellung(const QString& name) {
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT current_setting('%1')").arg(name)) && q.next())
        << q.lastError().text().toStdString();
    return q.value(0).toString();
  }
  static pid_t serverPid(const QString& ordner) { return pgClusterServerPid(ordner); }
  // Signal 0 only tests whether the process exists and may be signalled; without a readable /proc
  // entry it counts as gone.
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
  // An empty listen_addresses means no TCP port, and the socket file lies in the same folder that
  // holds data/ and the pid file.
  EXPECT_EQ(einstellung(QStringLiteral("listen_addresses")), QString());
  EXPECT_EQ(einstellung(QStringLiteral("unix_socket_directories")), cluster->socketOrdner());
  EXPECT_TRUE(QFileInfo::exists(QDir(cluster->socketOrdner()).filePath(QStringLiteral(".s.PGSQL.5432"))));
  EXPECT_EQ(einstellung(QStringLiteral("server_encoding")), QStringLiteral("UTF8"));
  const pid_t pid = serverPid(cluster->socketOrdner());
  ASSERT_TRUE(laeuft(pid));
  struct stat st {};
  ASSERT_EQ(stat(QStringLiteral("/proc/%1").arg(pid).toLocal8Bit().constData(), &st), 0);
  EXPECT_NE(st.st_uid, 0u) << "the server must not run as root";
  // A test run as root expects the server to run as "nobody"; otherwise it runs as the test's own
  // user.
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
  // The public schema of this test's database starts without relations; the table made next must
  // not appear in a second new database.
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
  // The name is kept and the handle dropped before removeDatabase, since Qt keeps a connection
  // registered while handles to it still exist.
  const QString name = c.connectionName();
  c.close();
  c = QSqlDatabase();
  QSqlDatabase::removeDatabase(name);
}

// A test process that is killed leaves neither a running server nor its folder.
TEST_F(PgClusterTest, AKilledTestProcessLeavesNothingBehind) {
  // The test starts itself again as a child with this variable set; the child's branch ends in
  // SIGKILL, so it never reaches the code below.
  if (qEnvironmentVariableIsSet("R5D_PG_KIND_STIRBT")) {
    // The child: its cluster runs; it tells where, then dies without any
    // cleanup of its own.
    std::printf("FOLDER %s\nPID %d\n", qPrintable(cluster->socketOrdner()),
                int(serverPid(cluster->socketOrdner())));
    // SIGKILL skips the normal flush of stdout, so without this the parent would read no lines.
    std::fflush(stdout);
    kill(getpid(), SIGKILL);
  }
  QProcess kind;
  kind.setProgram(QCoreApplication::applicationFilePath());
  // The filter makes the child run only this one test.
  kind.setArguments({QStringLiteral("--gtest_filter=PgClusterTest.AKilledTestProcessLeavesNothingBehind")});
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("R5D_PG_KIND_STIRBT"), QStringLiteral("1"));
  kind.setProcessEnvironment(env);
  kind.start();
  // The limit of 120 s covers the child's own cluster start; being killed by a signal counts as a
  // crash exit.
  ASSERT_TRUE(kind.waitForFinished(120000));
  EXPECT_EQ(kind.exitStatus(), QProcess::CrashExit);
  QString ordner;
  pid_t pid = -1;
  for (const QByteArray& zeile : kind.readAllStandardOutput().split('\n')) {
    // The offsets 7 and 4 skip the prefixes "FOLDER " and "PID ".
    if (zeile.startsWith("FOLDER ")) ordner = QString::fromLocal8Bit(zeile.mid(7));
    if (zeile.startsWith("PID ")) pid = pid_t(zeile.mid(4).toInt());
  }
  ASSERT_FALSE(ordner.isEmpty());
  // A different folder proves the child ran a cluster of its own instead of reusing the parent's.
  ASSERT_NE(ordner, cluster->socketOrdner());
  ASSERT_GT(pid, 0);
  // The watchdog stops the server and removes the folder.
  QElapsedTimer uhr;
  uhr.start();
  while ((QFileInfo::exists(ordner) || laeuft(pid)) && uhr.elapsed() < 20000) QThread::msleep(50);
  EXPECT_FALSE(QFileInfo::exists(ordner)) << ordner.toStdString();
  EXPECT_FALSE(laeuft(pid)) << "server " << pid << " still runs";
}

// Clusters of their own whose templates live in a folder of the test.
class PgVorlageTest : public ::testing::Test {
 protected:
  // Without the shared cluster the test is skipped, unless R5D_REQUIRE_PG=1 turns the missing
  // cluster into a failure; `vorlagenName` gives the folder name the template gets inside
  // `vorlagen`.
  void SetUp() override {
    ASSERT_TRUE(vorlagen.isValid());
    QString grund;
    if (!PgCluster::instanz(&grund)) {
      if (qEnvironmentVariable("R5D_REQUIRE_PG") == QLatin1String("1"))
        FAIL() << "R5D_REQUIRE_PG=1 but no private PostgreSQL cluster: " << grund.toStdString();
      GTEST_SKIP() << "no private PostgreSQL cluster: " << grund.toStdString();
    }
    name = PgCluster::vorlagenName();
    ASSERT_FALSE(name.isEmpty());
  }
  // EXPECT reports why the start failed but still returns the null pointer, which each caller
  // checks with ASSERT.
  static std::unique_ptr<PgCluster> starte(const QString& ordner) {
    QString grund;
    std::unique_ptr<PgCluster> c = PgCluster::neu(ordner, &grund);
    EXPECT_TRUE(c) << grund.toStdString();
    return c;
  }
  // One value of a query in the database `postgres` of `c`.
  static QString wert(PgCluster& c, const QString& sql) {
    QString ergebnis = QStringLiteral("<error>");
    QString verbindung;
    {
      QSqlDatabase db = c.verbinden(QStringLiteral("postgres"));
      verbindung = db.connectionName();
      QSqlQuery q(db);
      if (q.exec(sql) && q.next())
        ergebnis = q.value(0).toString();
      else
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(verbindung);
    return ergebnis;
  }
  QTemporaryDir vorlagen;
  QString name;
};

// The first start makes the template, the next ones copy it: each still has
// its own folder, socket and data, and the template stays ours.
TEST_F(PgVorlageTest, ClustersFromTheTemplateAreIndependent) {
  // The first start in an empty folder builds the template instead of copying it, marks it
  // finished and leaves nothing else in the folder.
  std::unique_ptr<PgCluster> erster = starte(vorlagen.path());
  ASSERT_TRUE(erster);
  EXPECT_FALSE(erster->ausVorlage());
  const QString vorlage = QDir(vorlagen.path()).filePath(name);
  ASSERT_TRUE(QFileInfo::exists(QDir(vorlage).filePath(QStringLiteral("fertig"))));
  EXPECT_EQ(QDir(vorlagen.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{name})
      << "no temporary folder is left next to the template";
  struct stat st {};
  ASSERT_EQ(stat(QDir(vorlage).filePath(QStringLiteral("data")).toLocal8Bit().constData(), &st), 0);
  EXPECT_EQ(st.st_uid, geteuid()) << "the template must not belong to the server's user";
  // Mode 0700 with the test user as owner keeps the template private even when the server runs as
  // another user.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::unique_ptr<PgCluster> zweiter = starte(vorlagen.path());
  ASSERT_TRUE(zweiter);
  // A copy of the template still gets its own socket folder, settings read through that socket,
  // and a server process of its own.
  EXPECT_TRUE(zweiter->ausVorlage());
  EXPECT_NE(zweiter->socketOrdner(), erster->socketOrdner());
  EXPECT_EQ(wert(*zweiter, QStringLiteral("SELECT current_setting('unix_socket_directories')")),
            zweiter->socketOrdner());
  EXPECT_EQ(wert(*zweiter, QStringLiteral("SELECT current_setting('fsync')")), QStringLiteral("off"));
  EXPECT_NE(pgClusterServerPid(erster->socketOrdner()), pgClusterServerPid(zweiter->socketOrdner()));
  ASSERT_EQ(
      stat(QDir(zweiter->socketOrdner()).filePath(QStringLiteral("data")).toLocal8Bit().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  if (geteuid() == 0) {
    const passwd* pw = getpwnam("nobody");
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(st.st_uid, pw->pw_uid) << "the copy belongs to the server's user";
  }

  // Tables made in one cluster must not show up in the other, so the copy shares no data.
  const QString zaehlen = QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename = 'spur'");
  ASSERT_TRUE(erster->verwalten(QStringLiteral("CREATE TABLE spur (x integer)")));
  EXPECT_EQ(wert(*erster, zaehlen), QStringLiteral("1"));
  EXPECT_EQ(wert(*zweiter, zaehlen), QStringLiteral("0"));
  ASSERT_TRUE(zweiter->verwalten(QStringLiteral("CREATE TABLE nur_zweiter (x integer)")));
  EXPECT_EQ(wert(*erster, QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename = 'nur_zweiter'")),
            QStringLiteral("0"));
}

// A template of another server version or other initdb options, one without
// its completion mark and one still under its temporary name are all passed
// over: the cluster runs initdb (each decoy would set its own cluster_name).
TEST_F(PgVorlageTest, AStaleForeignOrHalfMadeTemplateIsNotUsed) {
  // A real template is built in a separate folder and its data copied into each decoy with `cp
  // -a`.
  QTemporaryDir quelle;
  ASSERT_TRUE(quelle.isValid());
  ASSERT_TRUE(starte(quelle.path()));
  const QString echt = QDir(quelle.path()).filePath(name + QStringLiteral("/data"));
  ASSERT_TRUE(QFileInfo(echt).isDir());

  struct Attrappe {
    QString ordner;
    bool fertig;
    const char* marke;
  };
  // Cutting at the last hyphen and adding "-f0" gives a name that differs from the expected one
  // only after that hyphen.
  const QString ohneFormat = name.left(name.lastIndexOf(QLatin1Char('-')));
  const Attrappe attrappen[] = {
      {QStringLiteral("pg-postgres__PostgreSQL__9.6.24-f1"), true, "fremd"},
      {ohneFormat + QStringLiteral("-f0"), true, "altformat"},
      {name, false, "halb"},
      {QStringLiteral(".%1.tmp-abc123").arg(name), true, "temporaer"},
  };
  for (const Attrappe& a : attrappen) {
    const QString ziel = QDir(vorlagen.path()).filePath(a.ordner);
    ASSERT_TRUE(QDir().mkpath(ziel));
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), echt, ziel + QStringLiteral("/data")}),
        0);
    QFile conf(ziel + QStringLiteral("/data/postgresql.conf"));
    ASSERT_TRUE(conf.open(QIODevice::Append));
    // The appended cluster_name makes any decoy that was used visible, because a freshly made
    // cluster leaves the setting empty.
    conf.write(QByteArray("\ncluster_name = '") + a.marke + "'\n");
    // The decoy "halb" gets no completion file; the others get one holding their folder name.
    if (a.fertig) {
      QFile mark(ziel + QStringLiteral("/fertig"));
      ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
      mark.write(a.ordner.toUtf8() + '\n');
    }
  }
  std::unique_ptr<PgCluster> c = starte(vorlagen.path());
  ASSERT_TRUE(c);
  EXPECT_FALSE(c->ausVorlage());
  EXPECT_EQ(wert(*c, QStringLiteral("SELECT current_setting('cluster_name')")), QString());
}

}  // namespace
