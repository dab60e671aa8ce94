// How `r5d test` ends, told by its exit status and standard error: run
// against r5d-sim on a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "store/Datenbank.h"
#include "support/Kindprozess.h"
#include "support/TestSupport.h"

namespace {

// One way a series can end: the simulator's port, the extra options, whether the simulator is
// silent before `r5d test` starts, the action taken once the first cable is judged, the expected
// exit status, and whether standard error must carry the lost-tester line.
struct Ende {
  const char* name;
  int port;
  QStringList extra;                                    // further options of r5d test
  bool stummVorher;                                     // the tester is silent from the start
  std::function<void(Kind& sim, Kind& r5d)> ausloesen;  // once the first cable is judged
  int exitCode;
  bool verloren;
};

// Sends one command line to the simulator, then takes one line from it with zeile(), so each
// command's answer is consumed before the test goes on.
void befehl(Kind& sim, const QByteArray& b) {
  sim.p.write(b + "\n");
  sim.zeile();
}

TEST(R5dTestExit, LostTesterIsThreeAndTheOtherEndsZero) {
  const Ende enden[] = {
      {"--cables reached",
       3,
       {"--cables", "1"},
       false,
       [](Kind& sim, Kind&) { befehl(sim, "unplug"); },
       0,
       false},
      {"Ctrl+C",
       3,
       {},
       false,
       [](Kind&, Kind& r5d) { ::kill(static_cast<pid_t>(r5d.p.processId()), SIGINT); },
       0,
       false},
      {"tester switched off", 3, {}, false, [](Kind& sim, Kind&) { befehl(sim, "silent on"); }, 3, true},
      {"damaged frames", 11, {}, false, [](Kind& sim, Kind&) { befehl(sim, "badsum 1000"); }, 3, true},
      {"short replies", 3, {}, false, [](Kind& sim, Kind&) { befehl(sim, "short 1000"); }, 3, true},
      {"no tester at the start", 3, {}, true, {}, 1, false},
  };
  // Each case gets its own fixture, simulator and r5d process, so nothing carries over from one
  // case to the next.
  for (const Ende& ende : enden) {
    SCOPED_TRACE(ende.name);
    DbFixture f;
    // ComAutomatisch=0 with Comport set to the case's port ties r5d to the simulator's port; the
    // "damaged frames" case uses 11 instead of 3.
    f.db->exec("UPDATE SystemProperties SET ComAutomatisch=0, Comport=?, Language=2", {ende.port});
    f.db->exec("INSERT INTO Kunden VALUES (3, 'Kunde', '')");
    f.db->exec(
        "INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis, Kunde, Pruefer, Protokoll, "
        "Pruefzyklen) VALUES (7, 'Kabel1', 3, 3, 0, 1, 5)");
    // The project has two connections, 1/5–2/5 and 1/6–2/6; gut.txt below lists the same two, so
    // plugging it gives the verdict "00001 OK".
    f.db->exec(
        "INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (7,1,5,2,5), (7,1,6,2,6)");
    const QString gut = QDir(f.dataDir()).filePath("gut.txt");
    {
      QFile d(gut);
      ASSERT_TRUE(d.open(QIODevice::WriteOnly));
      d.write("1/5 2/5\n1/6 2/6\n");
    }

    Kind sim;
    sim.p.start(R5D_SIM_BINARY, {"--data-dir", f.dataDir(), "--port", QString::number(ende.port), "--pace"});
    ASSERT_TRUE(sim.p.waitForStarted(5000));
    // Waiting for the banner ensures the simulated port is up before r5d opens it.
    ASSERT_TRUE(sim.zeile().startsWith("r5d-sim: COM"));
    // Only "no tester at the start" silences the simulator up front; it has no trigger and expects
    // exit 1 without the lost-tester line.
    befehl(sim, ende.stummVorher ? "silent on" : "plug " + gut.toUtf8());

    Kind r5d;
    r5d.p.start(R5D_BINARY, QStringList{"test", "--data-dir", f.dataDir(), "--project", "Kabel1", "--tester",
                                        "Administrator"} +
                                ende.extra);
    ASSERT_TRUE(r5d.p.waitForStarted(5000));
    r5d.p.write("\n");  // the delivered administrator has no password
    ASSERT_TRUE(r5d.p.waitForBytesWritten(5000));
    // That case never reaches a first verdict, so the test skips straight to waiting for the exit.
    if (ende.ausloesen) {
      // The series is in its loop: the first cable has been judged and waits for its removal.
      ASSERT_EQ(r5d.zeile(), "00001 OK");
      ende.ausloesen(sim, r5d);
    }
    ASSERT_TRUE(r5d.p.waitForFinished(20000));
    EXPECT_EQ(r5d.p.exitStatus(), QProcess::NormalExit);
    const QByteArray err = r5d.p.readAllStandardError();
    EXPECT_EQ(r5d.p.exitCode(), ende.exitCode) << err.constData();
    const QByteArray grund = "r5d test: the tester on port " + QByteArray::number(ende.port) +
                             " stopped answering; the series has ended\n";
    EXPECT_EQ(err.contains(grund), ende.verloren) << err.constData();
    if (ende.ausloesen) {
      // The report of the series is written however it ended.
      const QByteArray out = r5d.p.readAllStandardOutput();
      // Only cases that judged a cable expect the report path on standard output.
      EXPECT_TRUE(out.trimmed().endsWith("_01.csv")) << out.constData();
    }
  }
}

}  // namespace

// A result that nothing can keep (another process holds the file's write
// lock past the busy timeout; the disk is full): its verdict is never
// printed, the series ends with exit 1 and says why, and the file holds
// exactly the verdicts printed.
namespace {

// Mounts a tmpfs over a temporary folder; montiert stays false when mount fails, for instance
// without the needed privileges.
struct Tmpfs {
  QTemporaryDir dir;
  bool montiert = false;
  explicit Tmpfs(const char* groesse) {
    montiert = ::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0, groesse) == 0;
  }
  ~Tmpfs() {
    // MNT_DETACH lets the unmount go through even while files in it are still open.
    if (montiert) ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
  }
};

// Fills the file system of `ordner` up to its last byte.
void vollschreiben(const QString& ordner) {
  // Writes 4096-byte blocks until a write or flush fails, then single bytes, so the last partial
  // block is filled too and no free byte is left.
  QFile f(QDir(ordner).filePath("fuellung"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  const QByteArray block(4096, 'x');
  while (f.write(block) == block.size() && f.flush()) {
  }
  const QByteArray byte(1, 'x');
  while (f.write(byte) == 1 && f.flush()) {
  }
}

}  // namespace

TEST(R5dTestExit, AResultThatCannotBeStoredIsNeverPrintedAndEndsWithOne) {
  enum class Fehler { Sperre, VollePlatte };
  for (const Fehler fehler : {Fehler::Sperre, Fehler::VollePlatte}) {
    SCOPED_TRACE(fehler == Fehler::Sperre ? "write lock held" : "disk full");
    // A 3 MB limit keeps filling the disk quick; the write-lock case runs even when the mount
    // failed.
    Tmpfs platte("size=3m");
    if (fehler == Fehler::VollePlatte && !platte.montiert) {
      ADD_FAILURE() << "cannot mount a tmpfs (the tests run as root in CI)";
      continue;
    }
    const QString ordner = fehler == Fehler::VollePlatte ? platte.dir.path() : platte.dir.path() + "/daten";
    ASSERT_TRUE(QDir().mkpath(ordner + "/Protokolle"));
    const QString pfad = ordner + "/Doviruvi.mdb";
    {
      QString fehlertext;
      auto db = Datenbank::create(pfad, &fehlertext);
      ASSERT_TRUE(db) << fehlertext.toStdString();
      db->exec("UPDATE SystemProperties SET ComAutomatisch=0, Comport=3, Language=2");
      db->exec("INSERT INTO Kunden VALUES (3, 'Kunde', '')");
      db->exec(
          "INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis, Kunde, Pruefer, Protokoll, "
          "Pruefzyklen) VALUES (7, 'Kabel1', 3, 3, 0, 1, 5)");
      db->exec("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (7,1,5,2,5), (7,1,6,2,6)");
    }
    QTemporaryDir simOrdner;
    const QString gut = QDir(simOrdner.path()).filePath("gut.txt");
    {
      QFile d(gut);
      ASSERT_TRUE(d.open(QIODevice::WriteOnly));
      d.write("1/5 2/5\n1/6 2/6\n");
    }
    Kind sim;
    sim.p.start(R5D_SIM_BINARY, {"--data-dir", ordner, "--port", "3", "--pace"});
    ASSERT_TRUE(sim.p.waitForStarted(5000));
    ASSERT_TRUE(sim.zeile().startsWith("r5d-sim: COM"));
    befehl(sim, "plug " + gut.toUtf8());

    Kind r5d;
    r5d.p.start(R5D_BINARY, {"test", "--data-dir", ordner, "--project", "Kabel1", "--tester", "Administrator"});
    ASSERT_TRUE(r5d.p.waitForStarted(5000));
    r5d.p.write("\n");
    ASSERT_TRUE(r5d.p.waitForBytesWritten(5000));
    // The first cable is stored normally before the fault is set up, so exactly one result should
    // reach the file.
    ASSERT_EQ(r5d.zeile(), "00001 OK");

    sqlite3* fremd = nullptr;
    if (fehler == Fehler::Sperre) {
      ASSERT_EQ(sqlite3_open(QFile::encodeName(pfad).constData(), &fremd), SQLITE_OK);
      // BEGIN IMMEDIATE takes the database's write lock from a second connection and holds it
      // until the ROLLBACK after r5d has ended.
      ASSERT_EQ(sqlite3_exec(fremd, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    } else {
      vollschreiben(ordner);
    }
    // Unplugging, waiting and plugging again makes r5d judge a second cable, whose result can no
    // longer be stored.
    befehl(sim, "unplug");
    QThread::msleep(2000);  // long enough for the three empty readings, even on a busy machine
    befehl(sim, "plug " + gut.toUtf8());
    ASSERT_TRUE(r5d.p.waitForFinished(30000));
    if (fremd) {
      sqlite3_exec(fremd, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(fremd);
    }
    // Freeing the filler gives space back before the database is reopened for the count below.
    QFile::remove(QDir(ordner).filePath("fuellung"));
    const QByteArray err = r5d.p.readAllStandardError();
    const QByteArray out = r5d.p.readAllStandardOutput();
    EXPECT_EQ(r5d.p.exitCode(), 1) << err.constData();
    EXPECT_FALSE(out.contains("00002")) << out.constData();
    EXPECT_TRUE(err.contains("The result of cable 2 could not be saved")) << err.constData();
    QString fehlertext;
    auto db = Datenbank::open(pfad, &fehlertext);
    ASSERT_TRUE(db) << fehlertext.toStdString();
    // Only cable 1's row exists, matching the single verdict that was printed.
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM Pruefergebnisse").toInt(), 1);
  }
}
