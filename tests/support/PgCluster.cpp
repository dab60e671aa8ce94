/*
 * Runs a throwaway PostgreSQL server for the tests. starten checks the binaries and the QPSQL
 * driver, makes a short-named temporary folder owned by the server's user, forks a watchdog shell
 * that waits on a pipe, fills the data folder from a template or from initdb, appends the socket
 * line and starts the server with pg_ctl. instanz keeps one cluster per process and remembers a
 * failed attempt, while neu builds further clusters for the template tests. beenden closes the
 * pipe and reaps the watchdog, which then stops the server and deletes the folder; verwalten,
 * neueDatenbank and verbinden reach the server only through the socket folder as benutzer().
 */
#include "support/PgCluster.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTextStream>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace {

// The user the server runs as when the tests run as root.
constexpr const char* ServerUser = "nobody";

// R5D_PG_BIN overrides the folder of the server binaries; when it is unset or empty, the fixed
// PostgreSQL 15 path is used.
QString binOrdner() {
  const QString env = qEnvironmentVariable("R5D_PG_BIN");
  return env.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin") : env;
}

// The effective uid decides every root branch: running as ServerUser through runuser, and chown of
// the folder and of the copied data.
bool alsRoot() { return geteuid() == 0; }

// Only these four folders are searched, so the result is empty when runuser is in none of them,
// and starten then refuses to run as root.
QString runuserPfad() {
  return QStandardPaths::findExecutable(QStringLiteral("runuser"),
                                        {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
}

// Runs one server binary (as ServerUser when we are root); its output goes
// into *ausgabe for the error text.
bool ausfuehren(const QString& programm, const QStringList& args, QString* ausgabe, int ms = 120000) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  // pg_ctl start hands its server the log file; nothing must wait on our pipes.
  p.setStandardInputFile(QProcess::nullDevice());
  // As root the call becomes runuser -u nobody -- programm args..., so the binary itself runs
  // without root.
  if (alsRoot()) {
    const QString runuser = runuserPfad();
    QStringList a{QStringLiteral("-u"), QString::fromLatin1(ServerUser), QStringLiteral("--"), programm};
    a += args;
    p.start(runuser, a);
  } else {
    p.start(programm, args);
  }
  // On a timeout the process is killed and given five more seconds; success needs a normal exit
  // with code 0 within ms.
  const bool fertig = p.waitForFinished(ms);
  if (!fertig) p.kill(), p.waitForFinished(5000);
  // The merged output is read even on failure, so the caller's reason carries the tool's own
  // complaint.
  if (ausgabe) *ausgabe = QString::fromLocal8Bit(p.readAll()).trimmed();
  return fertig && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A single-quoted value for postgresql.conf.
QString confWert(const QString& s) {
  QString q = s;
  // Doubling each quote is the escape inside single quotes in postgresql.conf: a'b becomes 'a''b'.
  q.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Bump when the initdb call or the shared postgresql.conf lines change: a
// template made with other options then is no longer used.
constexpr const char* PgVorlageFormat = "f1";
// Written into a template folder last, before it is renamed into place.
constexpr const char* PgVorlageFertig = "fertig";

// Runs a tool as ourselves (not as the server's user).
bool pgVorlageWerkzeug(const QString& programm, const QStringList& args) {
  // Unlike ausfuehren there is no runuser here, so the template copies belong to the user running
  // the tests.
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.setStandardInputFile(QProcess::nullDevice());
  p.start(programm, args);
  const bool fertig = p.waitForFinished(120000);
  if (!fertig) p.kill(), p.waitForFinished(5000);
  return fertig && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A recursive copy that keeps modes; the copy belongs to us.
bool pgVorlageKopieren(const QString& von, const QString& nach) {
  // The target does not exist yet in both callers, so cp -R creates it as the copy of von rather
  // than placing von inside it.
  return pgVorlageWerkzeug(
      QStringLiteral("cp"),
      {QStringLiteral("-R"), QStringLiteral("--preserve=mode,timestamps"), QStringLiteral("--"), von, nach});
}

void pgVorlageEntfernen(const QString& pfad) {
  // An empty path is skipped because QDir with an empty path means the current folder.
  if (!pfad.isEmpty()) QDir(pfad).removeRecursively();
}

}  // namespace

QString PgCluster::standardVorlagen() {
  // R5D_BINARY_DIR in the environment wins over the build-time value.
  QString root = qEnvironmentVariable("R5D_BINARY_DIR");
  if (root.isEmpty()) root = QStringLiteral(R5D_BINARY_DIR);
  return QDir(root).filePath(QStringLiteral("pg-vorlagen"));
}

QString PgCluster::vorlagenName() {
  QString version;
  // A failed run or empty output yields an empty name, which turns template use off for this
  // start.
  if (!ausfuehren(QDir(binOrdner()).filePath(QStringLiteral("postgres")), {QStringLiteral("-V")}, &version,
                  30000) ||
      version.isEmpty())
    return QString();
  QString name = QStringLiteral("pg-");
  // Every character outside a-z, A-Z, 0-9, '.' and '-' becomes '_': the output "a (b) 1.2" gives
  // "pg-a__b__1.2-f1".
  for (const QChar c : version) {
    const bool gut = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                     (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                     (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                     c == QLatin1Char('-');
    name += gut ? c : QLatin1Char('_');
  }
  return name + QLatin1Char('-') + QString::fromLatin1(PgVorlageFormat);
}

// On failure the half-built cluster is destroyed here; its destructor runs beenden, so the
// watchdog cleans up what was made.
std::unique_ptr<PgCluster> PgCluster::neu(const QString& vorlagen, QString* grund) {
  std::unique_ptr<PgCluster> c(new PgCluster());
  QString fehler;
  if (!c->starten(vorlagen, &fehler)) {
    if (grund) *grund = fehler;
    return nullptr;
  }
  return c;
}

// The data folder as a copy of a finished template, handed to the server's
// user; false (and nothing left behind) when that does not work.
bool PgCluster::vonVorlage(const QString& vorlage, const QString& daten, uid_t uid, gid_t gid) {
  // A template counts only when both the marker and its data folder exist; the marker is written
  // last in vorlageAnlegen, so a half-made folder is ignored.
  if (!QFileInfo::exists(QDir(vorlage).filePath(QString::fromLatin1(PgVorlageFertig))) ||
      !QFileInfo(QDir(vorlage).filePath(QStringLiteral("data"))).isDir())
    return false;
  bool ok = pgVorlageKopieren(QDir(vorlage).filePath(QStringLiteral("data")), daten);
  // As root the copy is handed to the server's user, since the template itself belongs to the test
  // user.
  if (ok && alsRoot())
    ok = pgVorlageWerkzeug(
        QStringLiteral("chown"),
        {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(uid).arg(gid), QStringLiteral("--"), daten});
  // The server refuses a data folder open to other users, so the copy's mode is narrowed to 0700.
  if (ok) ok = ::chmod(daten.toLocal8Bit().constData(), 0700) == 0;
  // On any failure the partial copy is removed, and starten falls back to initdb.
  if (!ok) pgVorlageEntfernen(daten);
  return ok;
}

// Copies a fresh data folder (initdb and the shared settings, no server run
// yet) into a temporary folder next to the template's place and renames it
// into place. Losing a race or failing leaves no half-made template.
void PgCluster::vorlageAnlegen(const QString& vorlagen, const QString& name, const QString& daten) {
  // An empty name (postgres -V failed) means no template is made.
  if (name.isEmpty() || !QDir().mkpath(vorlagen)) return;
  // mkdtemp fills in XXXXXX; the leading dot and the .tmp part keep this folder apart from
  // finished template names.
  QByteArray muster = QDir(vorlagen).filePath(QStringLiteral(".%1.tmp-XXXXXX").arg(name)).toLocal8Bit();
  if (!mkdtemp(muster.data())) return;
  const QString tmp = QString::fromLocal8Bit(muster);
  bool ok = ::chmod(muster.constData(), 0755) == 0 &&
            pgVorlageKopieren(daten, QDir(tmp).filePath(QStringLiteral("data")));
  if (ok) {
    QFile mark(QDir(tmp).filePath(QString::fromLatin1(PgVorlageFertig)));
    // The marker holds the name and a line end; a failed open or a write of nothing counts as
    // failure.
    ok = mark.open(QIODevice::WriteOnly) && mark.write(name.toUtf8() + '\n') > 0;
  }
  // Renaming onto an existing non-empty folder fails, so when another process has already put this
  // template in place, this copy loses and is removed.
  if (ok) ok = ::rename(muster.constData(), QDir(vorlagen).filePath(name).toLocal8Bit().constData()) == 0;
  if (!ok) pgVorlageEntfernen(tmp);
}

// The statics make the start happen at most once per process: later calls get the same cluster, or
// null with the stored reason, without a retry.
PgCluster* PgCluster::instanz(QString* grund) {
  static std::unique_ptr<PgCluster> cluster;
  static bool versucht = false;
  static QString fehler;
  if (!versucht) {
    versucht = true;
    std::unique_ptr<PgCluster> c(new PgCluster());
    // On failure c is destroyed at the end of this block and its destructor ends the watchdog;
    // fehler keeps the reason for every later call.
    if (c->starten(standardVorlagen(), &fehler)) cluster = std::move(c);
  }
  if (!cluster && grund) *grund = fehler;
  return cluster.get();
}

// Destroying a cluster closes the watchdog's pipe, which is what stops the server and removes its
// folder.
PgCluster::~PgCluster() { beenden(); }

bool PgCluster::starten(const QString& vorlagen, QString* grund) {
  bin_ = binOrdner();
  // Each of the three binaries must be executable in bin_; the first one that is not is named in
  // the reason.
  for (const char* name : {"initdb", "pg_ctl", "postgres"}) {
    const QFileInfo fi(QDir(bin_).filePath(QString::fromLatin1(name)));
    if (!fi.isExecutable()) {
      *grund = QStringLiteral(
                   "PostgreSQL server binary %1 not found (package postgresql-15; scripts/install-deps)")
                   .arg(fi.filePath());
      return false;
    }
  }
  if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
    *grund =
        QStringLiteral("Qt's QPSQL driver is not installed (package libqt6sql6-psql; scripts/install-deps)");
    return false;
  }
  // uid and gid become the owner of the temporary folder and the copied data: the test user's own,
  // or ServerUser's when root.
  uid_t uid = geteuid();
  gid_t gid = getegid();
  if (alsRoot()) {
    const passwd* pw = getpwnam(ServerUser);
    if (!pw) {
      *grund = QStringLiteral("running as root, but there is no user '%1' to run the server as")
                   .arg(QString::fromLatin1(ServerUser));
      return false;
    }
    uid = pw->pw_uid;
    gid = pw->pw_gid;
    if (runuserPfad().isEmpty()) {
      *grund = QStringLiteral("running as root, but runuser is missing");
      return false;
    }
  }

  QElapsedTimer uhr;
  uhr.start();
  // A short path: the socket's path must fit into sun_path.
  QByteArray muster = QDir::tempPath().toLocal8Bit();
  // A temporary path longer than 60 bytes is swapped for /tmp, so that the folder plus the socket
  // file name stay within the socket path limit.
  if (muster.size() > 60) muster = "/tmp";
  muster += "/r5d-pg-XXXXXX";
  if (!mkdtemp(muster.data())) {
    *grund =
        QStringLiteral("cannot create a temporary folder: %1").arg(QString::fromLocal8Bit(strerror(errno)));
    return false;
  }
  ordner_ = QString::fromLocal8Bit(muster);
  // Ownership and mode 0700 let the server's user create its data and socket there and keep others
  // out.
  if (chown(muster.constData(), uid, gid) != 0 || chmod(muster.constData(), 0700) != 0) {
    *grund = QStringLiteral("cannot hand %1 to the server user: %2")
                 .arg(ordner_, QString::fromLocal8Bit(strerror(errno)));
    ::rmdir(muster.constData());
    ordner_.clear();
    return false;
  }

  // The watchdog: waits for the end of our pipe (this process ended in
  // whatever way), then stops the server and removes the folder.
  int rohr[2];
  // O_CLOEXEC keeps both ends out of the programs started later (initdb, pg_ctl, the server); a
  // leftover write end in one of them would keep the watchdog from ever seeing the pipe's end.
  if (pipe2(rohr, O_CLOEXEC) != 0) {
    *grund = QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(strerror(errno)));
    ::rmdir(muster.constData());
    ordner_.clear();
    return false;
  }
  const QByteArray pgctl = QDir(bin_).filePath(QStringLiteral("pg_ctl")).toLocal8Bit();
  // Left empty when not root, so the script's test on $3 fails and the plain pg_ctl call is used.
  const QByteArray modus = alsRoot() ? QByteArray(ServerUser) : QByteArray();
  const QByteArray runuser = runuserPfad().toLocal8Bit();
  // $1 is pg_ctl, $2 the folder, $3 the server user or empty, $4 runuser; cat blocks until every
  // write end of the pipe is closed, then the server is stopped at once and the folder deleted.
  const char* skript =
      "cat >/dev/null; "
      "if [ -n \"$3\" ]; then \"$4\" -u \"$3\" -- \"$1\" -D \"$2/data\" stop -m immediate; "
      "else \"$1\" -D \"$2/data\" stop -m immediate; fi; rm -rf -- \"$2\"";
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();  // not hit by a signal meant for the test's process group
    // The pipe's read end becomes the stdin that cat waits on.
    dup2(rohr[0], 0);
    const int nul = open("/dev/null", O_WRONLY);
    if (nul >= 0) dup2(nul, 1), dup2(nul, 2);
    // Closing every inherited descriptor from 3 up also closes the write end of the pipe in the
    // watchdog, so it never keeps itself waiting.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    execl("/bin/sh", "sh", "-c", skript, "sh", pgctl.constData(), muster.constData(), modus.constData(),
          runuser.constData(), static_cast<char*>(nullptr));
    // Reached only if execl failed; _exit skips the exit handlers copied from the parent.
    _exit(127);
  }
  // The read end belongs to the watchdog alone.
  close(rohr[0]);
  if (pid < 0) {
    close(rohr[1]);
    *grund = QStringLiteral("fork: %1").arg(QString::fromLocal8Bit(strerror(errno)));
    ::rmdir(muster.constData());
    ordner_.clear();
    return false;
  }
  // From here on every failure path calls beenden, so the watchdog removes the folder and whatever
  // is in it.
  waechter_ = pid;
  waechterPipe_ = rohr[1];

  const QString daten = QDir(ordner_).filePath(QStringLiteral("data"));
  const QString name = vorlagenName();
  // True only when a name was found and the template copy succeeded; otherwise initdb builds the
  // data folder.
  ausVorlage_ = !name.isEmpty() && vonVorlage(QDir(vorlagen).filePath(name), daten, uid, gid);
  if (!ausVorlage_) {
    QString ausgabe;
    // -U makes benutzer() the superuser, -A trust lets the socket log in without a password, and
    // --no-sync skips flushing the new files to disk.
    if (!ausfuehren(QDir(bin_).filePath(QStringLiteral("initdb")),
                    {QStringLiteral("-D"), daten, QStringLiteral("-U"), benutzer(), QStringLiteral("-A"),
                     QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                     QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync"),
                     QStringLiteral("--no-instructions")},
                    &ausgabe)) {
      *grund = QStringLiteral("initdb failed: %1").arg(ausgabe);
      beenden();
      return false;
    }
    // No network, nothing durable is needed (shared by every cluster made from
    // the template; bump PgVorlageFormat when this changes).
    QFile conf(QDir(daten).filePath(QStringLiteral("postgresql.conf")));
    if (!conf.open(QIODevice::Append | QIODevice::Text)) {
      *grund = QStringLiteral("cannot write %1").arg(conf.fileName());
      beenden();
      return false;
    }
    QTextStream s(&conf);
    // An empty listen_addresses leaves only the Unix socket; fsync, synchronous commit and full
    // page writes are off to trade durability for speed.
    s << "\nlisten_addresses = ''\n"
      << "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n"
      << "shared_buffers = 16MB\nmax_connections = 40\n";
    s.flush();
    conf.close();
    // The template is taken from the fresh initdb folder before the socket line is added and
    // before the server has run; its failure is silent and only means the next start runs initdb
    // again.
    vorlageAnlegen(vorlagen, name, daten);
  }
  // Only the socket in our own folder: written per cluster, never templated.
  {
    QFile conf(QDir(daten).filePath(QStringLiteral("postgresql.conf")));
    if (!conf.open(QIODevice::Append | QIODevice::Text)) {
      *grund = QStringLiteral("cannot write %1").arg(conf.fileName());
      beenden();
      return false;
    }
    QTextStream s(&conf);
    // This line is appended after the shared lines, so the socket is placed in ordner_ for this
    // cluster alone.
    s << "unix_socket_directories = " << confWert(ordner_) << "\n";
  }
  QString ausgabe;
  // -w waits up to 60 seconds (-t 60) until the server accepts connections; the log lies outside
  // the data folder, in ordner_.
  if (!ausfuehren(QDir(bin_).filePath(QStringLiteral("pg_ctl")),
                  {QStringLiteral("-D"), daten, QStringLiteral("-l"),
                   QDir(ordner_).filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                   QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")},
                  &ausgabe)) {
    // The server's log is added to pg_ctl's own output in the reason.
    QFile log(QDir(ordner_).filePath(QStringLiteral("server.log")));
    const QString logText = log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
    *grund = QStringLiteral("pg_ctl start failed: %1\n%2").arg(ausgabe, logText);
    beenden();
    return false;
  }
  QString fehler;
  // A query through the socket proves that the socket path and the trust login both work before
  // any test relies on them.
  if (!verwalten(QStringLiteral("SELECT 1"), &fehler)) {
    *grund = QStringLiteral("cannot reach the private cluster through its socket: %1").arg(fehler);
    beenden();
    return false;
  }
  // Measured from before mkdtemp, so it covers the template copy or initdb as well as the start.
  startSekunden_ = uhr.elapsed() / 1000.0;
  return true;
}

void PgCluster::beenden() {
  // Closing the last write end ends the watchdog's cat; waitpid then blocks until its script has
  // stopped the server and removed the folder. Both fields go back to -1, so a second call does
  // nothing.
  if (waechterPipe_ >= 0) {
    close(waechterPipe_);
    waechterPipe_ = -1;
  }
  if (waechter_ > 0) {
    int status = 0;
    // Retried when a signal interrupts waitpid.
    while (waitpid(waechter_, &status, 0) < 0 && errno == EINTR) {
    }
    waechter_ = -1;
  }
}

QString PgCluster::neueDatenbank() {
  // The counter gives r5d_test_1, r5d_test_2 and so on, one new name per call within this cluster.
  const QString name = QStringLiteral("r5d_test_%1").arg(++datenbanken_);
  QString fehler;
  // A failed CREATE only warns and the name is still returned, so the failure shows later when
  // connecting to it.
  if (!verwalten(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 STRATEGY FILE_COPY").arg(name),
                 &fehler))
    qWarning("CREATE DATABASE %s: %s", qPrintable(name), qPrintable(fehler));
  return name;
}

QSqlDatabase PgCluster::verbinden(const QString& datenbank) {
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"),
                                              QStringLiteral("r5d-pg-test-%1").arg(++verbindungen_));
  // A host that is a folder path makes the client connect through the Unix socket in that folder.
  db.setHostName(ordner_);
  db.setUserName(benutzer());
  db.setDatabaseName(datenbank);
  db.open();
  return db;
}

bool PgCluster::verwalten(const QString& sql, QString* fehler) {
  // One fixed connection name; the inner block lets db and q go out of scope before
  // removeDatabase, which needs no handle still in use.
  const QString name = QStringLiteral("r5d-pg-admin");
  bool ok = false;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(ordner_);
    db.setUserName(benutzer());
    db.setDatabaseName(QStringLiteral("postgres"));
    if (!db.open()) {
      if (fehler) *fehler = db.lastError().text();
    } else {
      QSqlQuery q(db);
      ok = q.exec(sql);
      if (!ok && fehler) *fehler = q.lastError().text();
      q.finish();
      db.close();
    }
  }
  QSqlDatabase::removeDatabase(name);
  return ok;
}

// The cluster is shared by all tests of the process; each test gets a new database and connection.
void PgTest::SetUp() {
  QString grund;
  cluster = PgCluster::instanz(&grund);
  if (!cluster) {
    // FAIL returns from SetUp, so the skip below is reached only without R5D_REQUIRE_PG=1.
    if (qEnvironmentVariable("R5D_REQUIRE_PG") == QLatin1String("1"))
      FAIL() << "R5D_REQUIRE_PG=1 but the private PostgreSQL cluster is not available: "
             << grund.toStdString();
    GTEST_SKIP() << "no private PostgreSQL cluster: " << grund.toStdString();
  }
  datenbank = cluster->neueDatenbank();
  db = cluster->verbinden(datenbank);
  ASSERT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
}

void PgTest::TearDown() {
  // When SetUp skipped or failed before verbinden, db is invalid and there is no connection to
  // remove.
  if (!db.isValid()) return;
  const QString name = db.connectionName();
  // The name is kept before the handle is dropped, since removeDatabase needs it and must see no
  // open handle.
  db.close();
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase(name);
}
