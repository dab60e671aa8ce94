// Two benches test the same project against one server (each its own data
// folder, r5d-sim and `r5d test`); one of them is killed while its save is
// half-way on the server. The server keeps whole records only, and the other
// bench goes on as if nothing happened.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include "store/DataFolder.h"
#include "store/Datenbank.h"
#include "store/Serverschema.h"
#include "support/Kindprozess.h"
#include "support/PgCluster.h"

namespace {

// Time for the series to see the fixture empty after a cable is pulled.
constexpr int LeerMs = 700;

struct Bank {
  QString name;
  QTemporaryDir dir;
  QString kabel;
  Kind sim;
  Kind r5d;
};

void simBefehl(Kind& sim, const QByteArray& b) {
  sim.p.write(b + "\n");
  sim.zeile();
}

QVariant wert(QSqlDatabase& db, const QString& sql) {
  QSqlQuery q(db);
  if (!q.exec(sql) || !q.next()) {
    ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return {};
  }
  return q.value(0);
}

// Waits until `sql` gives true, polling.
bool warten(QSqlDatabase& db, const QString& sql, int ms = 15000) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QSqlQuery q(db);
    if (q.exec(sql) && q.next() && q.value(0).toBool()) return true;
    QThread::msleep(50);
  }
  return false;
}

class ServerKill : public PgTest {
 protected:
  // A bench: data folder joined to the server under its name, tester on
  // port 1 of its own folder, a good cable of the project.
  void bankEinrichten(Bank& b, const QString& name, const QString& url) {
    b.name = name;
    QString err;
    auto lokal = Datenbank::create(databasePath(b.dir.path()), &err);
    ASSERT_TRUE(lokal) << err.toStdString();
    ASSERT_TRUE(lokal->exec("UPDATE SystemProperties SET ComAutomatisch=0, Comport=1, Language=2"));
    QFile ini(QDir(b.dir.path()).filePath("datenbank.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[server]\nurl=%1\n\n[bench]\nname=%2\n").arg(url, name).toUtf8());
    ini.close();
    b.kabel = QDir(b.dir.path()).filePath("gut.txt");
    QFile k(b.kabel);
    ASSERT_TRUE(k.open(QIODevice::WriteOnly));
    k.write("1/5 2/5\n1/6 2/6\n");
    k.close();
    b.sim.p.start(R5D_SIM_BINARY, {"--data-dir", b.dir.path(), "--port", "1", "--pace"});
    ASSERT_TRUE(b.sim.p.waitForStarted(5000));
    ASSERT_TRUE(b.sim.zeile().startsWith("r5d-sim: COM"));
  }

  void serieStarten(Bank& b, const QStringList& extra = {}) {
    b.r5d.p.start(R5D_BINARY, QStringList{"test", "--data-dir", b.dir.path(), "--project", "Kabel1",
                                          "--tester", "Administrator"} +
                                  extra);
    ASSERT_TRUE(b.r5d.p.waitForStarted(5000));
    b.r5d.p.write("\n");  // the delivered administrator has no password
  }

  // Plugs a cable, waits for its verdict line, pulls it and waits until the
  // series has seen the fixture empty.
  void kabelTesten(Bank& b, const QByteArray& erwartet) {
    simBefehl(b.sim, "plug " + b.kabel.toUtf8());
    EXPECT_EQ(b.r5d.zeile(), erwartet)
        << b.name.toStdString() << ": " << b.r5d.p.readAllStandardError().constData();
    simBefehl(b.sim, "unplug");
    QThread::msleep(LeerMs);
  }
};

TEST_F(ServerKill, AKilledBenchLeavesWholeRecordsOnlyAndTheOtherBenchGoesOn) {
  ASSERT_TRUE(Serverschema::einrichten(db, nullptr) == Serverschema::Ergebnis::Angelegt);
  QSqlQuery q(db);
  ASSERT_TRUE(q.exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (3, 'Kunde', '')"));
  ASSERT_TRUE(
      q.exec("INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis, Steckertyp1, Steckertyp2, "
             "Kunde, Pruefer, Protokoll, Pruefzyklen) VALUES (7, 'Kabel1', 3, 1, 1, 3, 0, 1, 5)"));
  ASSERT_TRUE(
      q.exec("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (7,1,5,2,5), "
             "(7,1,6,2,6)"));
  const QString url =
      QStringLiteral("postgresql:///%1?host=%2&user=%3")
          .arg(datenbank, QString::fromLatin1(QUrl::toPercentEncoding(cluster->socketOrdner())),
               PgCluster::benutzer());

  Bank b1, b2;
  bankEinrichten(b1, "B1", url);
  bankEinrichten(b2, "B2", url);
  if (HasFatalFailure()) return;
  serieStarten(b1);
  serieStarten(b2, {"--cables", "4"});
  if (HasFatalFailure()) return;

  kabelTesten(b1, "00001 OK");
  kabelTesten(b2, "00001 OK");  // numbered per bench

  // Another session holds the day's counts: B1's next save stops there,
  // its test record and history row written but not committed.
  QSqlDatabase halter = cluster->verbinden(datenbank);
  ASSERT_TRUE(halter.transaction());
  QSqlQuery sperre(halter);
  ASSERT_TRUE(sperre.exec("SELECT Geprueft FROM Pruefergebnisse_Tage FOR UPDATE"))
      << sperre.lastError().text().toStdString();
  simBefehl(b1.sim, "plug " + b1.kabel.toUtf8());
  ASSERT_TRUE(warten(db,
                     "SELECT count(*) = 1 FROM pg_stat_activity WHERE application_name = 'B1' AND "
                     "wait_event_type = 'Lock'"))
      << "B1's save did not reach the held counts";
  ::kill(static_cast<pid_t>(b1.r5d.p.processId()), SIGKILL);
  ASSERT_TRUE(b1.r5d.p.waitForFinished(5000));
  halter.rollback();
  // The server ends the killed bench's session and drops what it had written.
  EXPECT_TRUE(warten(db, "SELECT count(*) = 0 FROM pg_stat_activity WHERE application_name = 'B1'"));

  // B2 goes on; its series ends after its 4th cable with its report.
  kabelTesten(b2, "00002 OK");
  kabelTesten(b2, "00003 OK");
  kabelTesten(b2, "00004 OK");
  ASSERT_TRUE(b2.r5d.p.waitForFinished(20000));
  EXPECT_EQ(b2.r5d.p.exitCode(), 0) << b2.r5d.p.readAllStandardError().constData();
  const QByteArray bericht = b2.r5d.p.readAllStandardOutput().trimmed();
  EXPECT_TRUE(bericht.endsWith("_01.csv")) << bericht.constData();

  const struct {
    const char* was;
    const char* sql;
    QVariant erwartet;
  } pruefungen[] = {
      {"B1: the cable judged before the kill, nothing of the killed save",
       "SELECT string_agg(Folge::text, ',' ORDER BY Folge) FROM Pruefergebnisse WHERE Platz = 'B1'", "1"},
      {"B1: its test record waits for its next report",
       "SELECT string_agg(Nr::text, ',' ORDER BY Nr) FROM Messungen WHERE Platz = 'B1'", "1"},
      {"B2: every cable of its series",
       "SELECT string_agg(Folge::text, ',' ORDER BY Folge) FROM Pruefergebnisse "
       "WHERE Platz = 'B2'",
       "1,2,3,4"},
      {"B2: its records went into its report", "SELECT count(*) FROM Messungen WHERE Platz = 'B2'", 0},
      {"the day's count is the sum of the rows",
       "SELECT sum(Geprueft) = (SELECT count(*) FROM Pruefergebnisse) FROM Pruefergebnisse_Tage", true},
  };
  for (const auto& p : pruefungen) {
    SCOPED_TRACE(p.was);
    EXPECT_EQ(wert(db, p.sql).toString(), p.erwartet.toString());
  }
  // B2's report holds its own four records, numbered as its screen showed them.
  QFile csv(QString::fromLocal8Bit(bericht));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  QStringList nummern;
  for (const QByteArray& zeile : csv.readAll().split('\n'))
    if (zeile.startsWith(",0")) nummern << QString::fromLatin1(zeile.mid(1, 5));
  EXPECT_EQ(nummern, QStringList({"00001", "00002", "00003", "00004"}));
  halter.close();
}

}  // namespace
