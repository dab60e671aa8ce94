#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <QSqlDatabase>
#include <QString>
#include <memory>

// A private PostgreSQL cluster for the tests of the server store: initdb in a
// temporary folder, reachable only through a Unix socket in that folder, with
// trust authentication for that socket. Started once per test process, the
// first time a test asks for it; stopped and removed when the process ends,
// however it ends (a watchdog process does it when our end of its pipe closes,
// so a crash or a kill leaves no server behind).
//
// As root (initdb refuses root) the folder belongs to `nobody` and the server
// binaries run as that user through runuser.
//
// initdb runs once per build folder: the first start copies its fresh data
// folder into a template (made in a temporary folder and renamed into place,
// so a half-made one is never seen), later starts copy the template and add
// only their own socket line. The template's name holds the server's version
// and a tag of the initdb options; it belongs to the user running the tests,
// not to the server's user. Without a usable template a start runs initdb.
class PgCluster {
 public:
  // The running cluster, or null with the reason in *grund (binaries or the
  // QPSQL driver missing, initdb or start failed).
  static PgCluster* instanz(QString* grund);
  // A further cluster of its own whose templates live in `vorlagen` (for the
  // tests of the template); null with the reason in *grund.
  static std::unique_ptr<PgCluster> neu(const QString& vorlagen, QString* grund);
  // Where instanz() keeps its templates: pg-vorlagen in the build folder.
  static QString standardVorlagen();
  // The template's folder name for this server and today's initdb options,
  // from `postgres -V`; empty when that cannot be run.
  static QString vorlagenName();

  ~PgCluster();
  PgCluster(const PgCluster&) = delete;
  PgCluster& operator=(const PgCluster&) = delete;

  QString socketOrdner() const { return ordner_; }
  static QString benutzer() { return QStringLiteral("r5d"); }

  // Creates a fresh, empty database (from template0) and returns its name.
  QString neueDatenbank();
  // Opens a QPSQL connection to `datenbank` under a new connection name.
  QSqlDatabase verbinden(const QString& datenbank);
  // Runs one statement as the cluster's superuser in the database `postgres`.
  bool verwalten(const QString& sql, QString* fehler = nullptr);

  // Seconds the start took (initdb and pg_ctl start), for the report.
  double startSekunden() const { return startSekunden_; }
  // Whether the data folder was copied from a template (not made by initdb).
  bool ausVorlage() const { return ausVorlage_; }

 private:
  PgCluster() = default;
  bool starten(const QString& vorlagen, QString* grund);
  bool vonVorlage(const QString& vorlage, const QString& daten, uid_t uid, gid_t gid);
  void vorlageAnlegen(const QString& vorlagen, const QString& name, const QString& daten);
  void beenden();

  QString ordner_;
  QString bin_;
  pid_t waechter_ = -1;
  int waechterPipe_ = -1;
  double startSekunden_ = 0;
  bool ausVorlage_ = false;
  int datenbanken_ = 0;
  int verbindungen_ = 0;
};

// Base of tests that need a server database: each test gets a fresh database
// of the private cluster in `datenbank` and an open connection in `db`.
// Without the binaries or the driver the test is skipped with the reason, or
// fails when R5D_REQUIRE_PG=1 (CI sets it, so nothing is skipped silently).
class PgTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  PgCluster* cluster = nullptr;
  QString datenbank;
  QSqlDatabase db;
};
