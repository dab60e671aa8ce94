/*
 * Builds a fresh store for one test. A local file database is created in every case; for the
 * server engine a new database of the shared cluster also gets the server schema, and its URL is
 * written into the folder's ini so that Speicher::oeffnen joins it as a bench does. The
 * constructor then checks that the store chose the expected engine and wires the sink, db, lokal
 * and Meldungen. SpeicherTest::SetUp skips or fails a server case without the cluster.
 */
#include "support/SpeicherFixture.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QUrl>

#include "store/DataFolder.h"
#include "store/Datenbankziel.h"
#include "store/Serverschema.h"
#include "support/PgCluster.h"

std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
  // The name generator of R5D_AUF_BEIDEN, so the cases end in /Datei or /Server.
  return info.param == Engine::Server ? "Server" : "Datei";
}

SpeicherFixture::SpeicherFixture(Engine engine) {
  state.Datenverzeichnis = dir.path();
  state.Datenbankpfad = databasePath(dir.path());
  QString err;
  if (!Datenbank::create(state.Datenbankpfad, &err))
    qFatal("cannot create test database: %s", qPrintable(err));
  if (engine == Engine::Server) {
    PgCluster* cluster = PgCluster::instanz(&err);
    if (!cluster) engine = Engine::Datei;  // SpeicherTest skips or fails the test
    const QString name = cluster->neueDatenbank();
    {
      QSqlDatabase pg = cluster->verbinden(name);
      // Anything but Angelegt ends the test run, since a fresh database must be set up from
      // scratch.
      const Serverschema::Ergebnis r = Serverschema::einrichten(pg, &err);
      if (r != Serverschema::Ergebnis::Angelegt)
        qFatal("cannot set up %s: %s", qPrintable(name), qPrintable(err));
      // The connection is closed, dropped and removed, so the store opens its own.
      const QString verbindung = pg.connectionName();
      pg.close();
      pg = QSqlDatabase();
      QSqlDatabase::removeDatabase(verbindung);
    }
    // The socket folder is percent-encoded to fit into the host parameter: /tmp/x becomes
    // %2Ftmp%2Fx.
    url = QStringLiteral("postgresql:///%1?host=%2&user=%3")
              .arg(name, QString::fromLatin1(QUrl::toPercentEncoding(cluster->socketOrdner())),
                   PgCluster::benutzer());
    QFile ini(QDir(dir.path()).filePath(QString::fromLatin1(Datenbankziel::IniName)));
    if (!ini.open(QIODevice::WriteOnly) ||
        ini.write(QStringLiteral("[server]\nurl=%1\n").arg(url).toUtf8()) < 0)
      qFatal("cannot write %s", qPrintable(ini.fileName()));
  }
  speicher = Speicher::oeffnen(dir.path(), QString(), &err, QStringLiteral("Testplatz"));
  if (!speicher) qFatal("cannot open the store: %s", qPrintable(err));
  // Proves that the ini, or its absence, steered oeffnen to the intended engine.
  if (speicher->istServer() != (engine == Engine::Server)) qFatal("the store chose the wrong engine");
  speicher->setErrorSink(&sink);
  db = &speicher->gemeinsam();
  lokal = &speicher->lokal();
  meldungen = std::make_unique<Meldungen>(*db, state, sink);
}

void SpeicherTest::SetUp() {
  if (GetParam() != Engine::Server) return;
  QString grund;
  if (PgCluster::instanz(&grund)) return;
  if (qEnvironmentVariable("R5D_REQUIRE_PG") == QLatin1String("1"))
    FAIL() << "R5D_REQUIRE_PG=1 but the private PostgreSQL cluster is not available: " << grund.toStdString();
  GTEST_SKIP() << "no private PostgreSQL cluster: " << grund.toStdString();
}
