// `r5d test` against the simulator on a pseudo-terminal with the shared data
// on the local file, on a server named in datenbank.ini, and on a server
// named with --database: the same series, the records and history where the
// shared data is, each row with the bench's name.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QThread>

#include "TestingSupport.h"
#include "store/Datenbank.h"
#include "store/Datenbankziel.h"
#include "store/Kunden.h"
#include "store/Projekte.h"
#include "support/Kindprozess.h"
#include "support/PgCluster.h"
#include "support/SpeicherFixture.h"

namespace {

// Where the shared data lives: the local file, a server URL in datenbank.ini, or a server URL
// passed with --database.
enum class Weg { Datei, Ini, Option };

class R5dTestAmServer : public ::testing::TestWithParam<Weg> {
 protected:
  // The file variant needs no server; the server variants are skipped without the private
  // PostgreSQL cluster, unless R5D_REQUIRE_PG=1 makes its absence a failure.
  void SetUp() override {
    if (GetParam() == Weg::Datei) return;
    QString grund;
    if (PgCluster::instanz(&grund)) return;
    if (qEnvironmentVariable("R5D_REQUIRE_PG") == QLatin1String("1"))
      FAIL() << "R5D_REQUIRE_PG=1 but the private PostgreSQL cluster is not available: "
             << grund.toStdString();
    GTEST_SKIP() << "no private PostgreSQL cluster: " << grund.toStdString();
  }
};

void schreiben(const QString& pfad, const QByteArray& text) {
  QFile d(pfad);
  // A file that cannot be written stops the whole test binary through qFatal.
  if (!d.open(QIODevice::WriteOnly) || d.write(text) < 0) qFatal("cannot write %s", qPrintable(pfad));
}

TEST_P(R5dTestAmServer, SeriesWritesRecordsAndHistoryWithTheBenchName) {
  // Customer, project and connections go to the shared database; the port and language settings go
  // to the local one, even on a server.
  SpeicherFixture f(GetParam() == Weg::Datei ? Engine::Datei : Engine::Server);
  ASSERT_TRUE(Kunden(*f.db).anlegen({3, "Kunde", ""}));
  ASSERT_TRUE(Projekte(*f.db, *f.lokal).anlegen(7, "Kabel1", 3, f.state));
  ASSERT_TRUE(f.db->exec("UPDATE Projekte SET Protokoll=1 WHERE Projektnummer=7"));
  ASSERT_TRUE(f.db->exec(
      "INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (7,1,5,2,5), (7,1,6,2,6)"));
  ASSERT_TRUE(f.lokal->exec("UPDATE SystemProperties SET ComAutomatisch=0, Comport=3, Language=1"));
  const QString url = f.url;
  // The fixture's store is released before the command runs; the URL is copied out first for the
  // ini file and the --database option.
  f.speicher.reset();
  const QString ini = QDir(f.dataDir()).filePath(QString::fromLatin1(Datenbankziel::IniName));
  QStringList extra;
  // Every variant names the bench "Platz 3", which each history row must carry; only Ini names the
  // server in the file.
  if (GetParam() == Weg::Ini) {
    schreiben(ini, QStringLiteral("[server]\nurl=%1\n[bench]\nname=Platz 3\n").arg(url).toUtf8());
  } else {
    schreiben(ini, "[bench]\nname=Platz 3\n");
    if (GetParam() == Weg::Option) extra << "--database" << url;
  }
  const QString gut = QDir(f.dataDir()).filePath("gut.txt"),
                defekt = QDir(f.dataDir()).filePath("defekt.txt");
  schreiben(gut, "1/5 2/5\n1/6 2/6\n");
  schreiben(defekt, "1/6 2/6\n1/7 1/8\n");

  Kind sim;
  sim.p.start(R5D_SIM_BINARY, {"--data-dir", f.dataDir(), "--port", "3", "--pace"});
  ASSERT_TRUE(sim.p.waitForStarted(5000));
  ASSERT_TRUE(sim.zeile().startsWith("r5d-sim: COM3 -> "));
  const auto befehl = [&](const QByteArray& b) {
    sim.p.write(b + "\n");
    sim.zeile();
  };

  befehl("plug " + gut.toUtf8());
  Kind r5d;
  // --cables 2 ends the series after the defect cable; the empty line below is the password.
  r5d.p.start(R5D_BINARY, QStringList{"test", "--data-dir", f.dataDir(), "--project", "kabel1", "--tester",
                                      "Administrator", "--cables", "2"} +
                              extra);
  ASSERT_TRUE(r5d.p.waitForStarted(5000));
  r5d.p.write("\n");
  EXPECT_EQ(r5d.zeile(), "00001 OK") << r5d.p.readAllStandardError().constData();
  befehl("unplug");
  QThread::msleep(2000);  // long enough for the three empty readings
  befehl("plug " + defekt.toUtf8());
  EXPECT_EQ(r5d.zeile(), QString::fromUtf8("00002 DEFEKT fehlt 1/5-2/5 zusätzlich 1/7-1/8").toUtf8());
  befehl("unplug");
  const QString bericht =
      QDir(f.dataDir())
          .filePath("Protokolle/Kunde/Kabel1_" + QDate::currentDate().toString("yyyyMMdd") + "_01.csv");
  EXPECT_EQ(QString::fromUtf8(r5d.zeile()), bericht);
  ASSERT_TRUE(r5d.p.waitForFinished(15000));
  EXPECT_EQ(r5d.p.exitCode(), 0) << r5d.p.readAllStandardError().constData();
  QFile csv(bericht);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  EXPECT_TRUE(csv.readAll().contains(",00002,FEHLER,,"));

  // Read back where the shared data lives, as the next command opens it.
  QString err;
  // The Ini variant passes no URL here, so datenbank.ini alone must lead back to the server.
  auto speicher = Speicher::oeffnen(f.dataDir(), GetParam() == Weg::Option ? url : QString(), &err);
  ASSERT_TRUE(speicher) << err.toStdString();
  ASSERT_EQ(speicher->istServer(), GetParam() != Weg::Datei);
  Datenbank& g = speicher->gemeinsam();
  // Folge runs 1, 2 and Urteil 0, 1: the good cable is OK, the second is defect.
  const RecordSet verlauf = g.query("SELECT Platz, Folge, Urteil FROM Pruefergebnisse ORDER BY Nr");
  ASSERT_EQ(verlauf.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(verlauf.rows()[i].value(0).toString(), "Platz 3");
    EXPECT_EQ(verlauf.rows()[i].value(1).toInt(), int(i) + 1);
    EXPECT_EQ(verlauf.rows()[i].value(2).toInt(), int(i));
  }
  EXPECT_EQ(g.scalar("SELECT COUNT(*) FROM Messungen").toInt(), 0);
  // On a server no history row lands in the local database.
  if (speicher->istServer())
    EXPECT_EQ(speicher->lokal().scalar("SELECT COUNT(*) FROM Pruefergebnisse").toInt(), 0);

  // The history command reads it from the same place.
  Kind history;
  // history gets the same extra options, so it reads from the same place; its two output lines
  // match the two rows, the fifth tab-separated field being the bench name.
  history.p.start(R5D_BINARY, QStringList{"history", "--data-dir", f.dataDir()} + extra);
  ASSERT_TRUE(history.p.waitForFinished(15000));
  EXPECT_EQ(history.p.exitCode(), 0) << history.p.readAllStandardError().constData();
  const QList<QByteArray> zeilen = history.p.readAllStandardOutput().trimmed().split('\n');
  ASSERT_EQ(zeilen.size(), 2);
  EXPECT_EQ(zeilen[1].split('\t').value(4), "Platz 3");
}

INSTANTIATE_TEST_SUITE_P(Wege, R5dTestAmServer, ::testing::Values(Weg::Datei, Weg::Ini, Weg::Option),
                         [](const ::testing::TestParamInfo<Weg>& info) {
                           return info.param == Weg::Datei ? std::string("Datei")
                                  : info.param == Weg::Ini ? std::string("Ini")
                                                           : std::string("Option");
                         });

}  // namespace
