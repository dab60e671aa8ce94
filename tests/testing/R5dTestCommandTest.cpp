/*
 * Runs `r5d test` as a child process against the r5d-sim simulator, which the fixture starts on
 * COM3 over a data folder holding one customer, project 7 with two expected connections, and two
 * cable files. Each test drives the simulator through commands on its stdin (plug, unplug, loose,
 * status), reads the command's result lines, and then checks exit code, stderr, the report CSV and
 * the database. The cases are a full three-cable series, SIGKILL at moments around the writing of
 * a result, SIGINT, an unwritable report folder, and password handling. Cables must be plugged and
 * pulled in the order the running series awaits them, since the command only judges what is
 * plugged while it waits.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "TestingSupport.h"
#include "store/DataFolderLock.h"
#include "store/Datenbank.h"
#include "support/Kindprozess.h"

namespace {

// Every test gets a fresh DbFixture data folder and a simulator started in SetUp; gut and defekt
// hold the paths of the two cable files.
struct R5dTestCommand : ::testing::Test {
  DbFixture f;
  QString gut, defekt;
  Kind sim;

  void SetUp() override {
    // ComAutomatisch=0 with Comport=3 sends the command to the simulator's COM3; Language=1 gives
    // the German texts (DEFEKT, fehlt, zusätzlich) that the result lines are compared with.
    f.db->exec("UPDATE SystemProperties SET ComAutomatisch=0, Comport=3, Language=1");
    f.db->exec("INSERT INTO Kunden VALUES (3, 'Müller/Söhne', '')");
    // Protokoll=1 turns the report on; the project is stored as Kabel1, while most tests start the
    // command with kabel1 in lower case.
    f.db->exec(
        "INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis, Kunde, Pruefer, Protokoll, "
        "Pruefzyklen) "
        "VALUES (7, 'Kabel1', 3, 3, 0, 1, 5)");
    // gut.txt holds exactly these two connections; defekt.txt lacks 1/5–2/5 and adds 1/7–1/8,
    // which gives the line "fehlt 1/5-2/5 zusätzlich 1/7-1/8".
    f.db->exec(
        "INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (7,1,5,2,5), (7,1,6,2,6)");
    gut = QDir(f.dataDir()).filePath("gut.txt");
    defekt = QDir(f.dataDir()).filePath("defekt.txt");
    schreiben(gut, "1/5 2/5\n1/6 2/6\n");
    schreiben(defekt, "1/6 2/6\n1/7 1/8\n");
    simStarten();
  }
  void simStarten() {
    sim.p.start(R5D_SIM_BINARY, {"--data-dir", f.dataDir(), "--port", "3", "--pace"});
    ASSERT_TRUE(sim.p.waitForStarted(5000));
    // The simulator's first line names its port; reading it here makes sure it is listening before
    // any command starts.
    ASSERT_TRUE(sim.zeile().startsWith("r5d-sim: COM3 -> "));
  }
  static void schreiben(const QString& pfad, const QByteArray& text) {
    QFile d(pfad);
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.write(text);
  }
  // Each simulator command is answered by one line, read here so that it cannot be mistaken for
  // the reply to a later status query.
  void befehl(const QByteArray& b) {
    sim.p.write(b + "\n");
    sim.zeile();
  }
  // An empty password line is accepted for Administrator in these tests, while "nicht" is refused.
  void starten(Kind& r5d, const QStringList& extra, const QByteArray& passwort) {
    r5d.p.start(R5D_BINARY, QStringList{"test", "--data-dir", f.dataDir(), "--project", "kabel1", "--tester",
                                        "Administrator"} +
                                extra);
    ASSERT_TRUE(r5d.p.waitForStarted(5000));
    r5d.p.write(passwort + "\n");
    ASSERT_TRUE(r5d.p.waitForBytesWritten(5000));
  }
};

// Each verdict line carries a five-digit cable number from 00001; after the third cable the
// command prints the report path as its last line and exits 0.
TEST_F(R5dTestCommand, TestsCablesOverAPseudoTerminal) {
  befehl("plug " + gut.toUtf8());
  Kind r5d;
  starten(r5d, {"--cables", "3"}, "");
  EXPECT_EQ(r5d.zeile(), "00001 OK");
  befehl("unplug");
  QThread::msleep(2000);  // long enough for the three empty readings, even on a busy machine
  befehl("plug " + defekt.toUtf8());
  EXPECT_EQ(r5d.zeile(), QString::fromUtf8("00002 DEFEKT fehlt 1/5-2/5 zusätzlich 1/7-1/8").toUtf8());
  befehl("unplug");
  QThread::msleep(2000);
  // Marking point 1/5 as loose before plugging the good cable makes it judged WACKELKONTAKT on
  // connection 1/5 2/5.
  befehl("loose 1/5");
  befehl("plug " + gut.toUtf8());
  EXPECT_EQ(r5d.zeile(), "00003 WACKELKONTAKT 1/5 2/5");
  befehl("unplug");
  // The slash in the customer name becomes %2F in the folder name; the file is named from project,
  // today's date and _01.
  const QString bericht = QDir(f.dataDir())
                              .filePath(QString::fromUtf8("Protokolle/Müller%2FSöhne/Kabel1_") +
                                        QDate::currentDate().toString("yyyyMMdd") + "_01.csv");
  EXPECT_EQ(QString::fromUtf8(r5d.zeile()), bericht);
  ASSERT_TRUE(r5d.p.waitForFinished(15000));
  EXPECT_EQ(r5d.p.exitCode(), 0) << r5d.p.readAllStandardError().constData();
  QFile d(bericht);
  ASSERT_TRUE(d.open(QIODevice::ReadOnly));
  const QByteArray csv = d.readAll();
  // The report is Latin-1 with CRLF line ends (\xFC is ü); the literal is split because "\xFCfer"
  // would read the following "fe" into one hex escape.
  EXPECT_TRUE(
      csv.contains(",Pr\xFC"
                   "fer:,Administrator\r\n"));
  // A wrong connection is marked in the first error column, a loose contact in the second.
  EXPECT_TRUE(csv.contains(",00002,FEHLER,,"));
  EXPECT_TRUE(csv.contains(",00003,,FEHLER,"));
  // Once the report is written no record stays in Messungen; in the failing-report test below the
  // record is kept.
  EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Messungen").toInt(), 0);
}

// A series killed with SIGKILL, at moments around the writing of a cable's
// result, never leaves a history row without its test record or a record
// without its row; record numbers and sequence numbers stay gapless.
TEST_F(R5dTestCommand, KillLeavesHistoryAndRecordsConsistent) {
  // For example a measured 1000 ms gives kills 600, 900, 1000 and 1100 ms after the third plug,
  // i.e. before, around and after its verdict is stored.
  const double anteil[] = {0.6, 0.9, 1.0, 1.1};  // of the time a cable takes from plug to verdict
  // The database persists across rounds, so this counts the rows left by earlier rounds and each
  // round judges only its own new ones.
  int frueher = 0;
  for (double a : anteil) {
    SCOPED_TRACE(a);
    Kind r5d;
    starten(r5d, {}, "");
    befehl("plug " + gut.toUtf8());
    const QByteArray erste = r5d.zeile();
    ASSERT_TRUE(erste.endsWith(" OK")) << erste.constData() << r5d.p.readAllStandardError().constData();
    befehl("unplug");
    QThread::msleep(1500);
    QElapsedTimer uhr;
    uhr.start();
    befehl("plug " + defekt.toUtf8());
    const QByteArray zweite = r5d.zeile();
    ASSERT_TRUE(zweite.contains("DEFEKT")) << zweite.constData();
    const qint64 dauer = uhr.elapsed();
    befehl("unplug");
    QThread::msleep(1500);
    befehl("plug " + gut.toUtf8());
    QThread::msleep(static_cast<unsigned long>(dauer * a));
    ASSERT_EQ(r5d.p.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(r5d.p.processId()), SIGKILL);
    ASSERT_TRUE(r5d.p.waitForFinished(5000));
    EXPECT_EQ(r5d.p.exitStatus(), QProcess::CrashExit);
    // A fresh tester for the next round: the killed program may have left
    // half an exchange on the line.
    sim.p.kill();
    ASSERT_TRUE(sim.p.waitForFinished(5000));
    simStarten();

    EXPECT_EQ(f.db->scalar("PRAGMA integrity_check").toString(), "ok");
    const RecordSet verlauf = f.db->query("SELECT Serie, Folge, Urteil FROM Pruefergebnisse ORDER BY Nr");
    const RecordSet saetze =
        f.db->query("SELECT Nr, VerbindungsFehler, WackelkontaktFehler FROM Messungen ORDER BY rowid");
    // Rows and records are paired by position, history ordered by Nr and records by rowid.
    ASSERT_EQ(verlauf.size(), saetze.size());
    // This series left two or three rows, numbered from 1.
    const int neu = static_cast<int>(verlauf.size()) - frueher;
    EXPECT_GE(neu, 2);
    EXPECT_LE(neu, 3);
    QString serie;
    int folge = 0;
    for (std::size_t i = 0; i < verlauf.size(); ++i) {
      const QSqlRecord& v = verlauf.rows()[i];
      const QSqlRecord& s = saetze.rows()[i];
      // Record numbers run 1, 2, 3 … across all rounds together, proving no gap after a kill.
      EXPECT_EQ(s.value(0).toInt(), int(i) + 1);
      // Folge restarts at 1 whenever Serie changes: rows of series A give 1, 2, 3, then series B
      // gives 1, 2.
      folge = v.value(0).toString() == serie ? folge + 1 : 1;
      serie = v.value(0).toString();
      EXPECT_EQ(v.value(1).toInt(), folge);
      // The row's verdict is the record's: OK, defect (a wrong connection).
      const int urteil = v.value(2).toInt();
      // In every series only the second cable is the defect one, so verdict 1 at Folge 2 and 0
      // (OK) otherwise.
      EXPECT_EQ(urteil, folge == 2 ? 1 : 0);
      EXPECT_EQ(s.value(1).toInt() != 0, urteil == 1);
      EXPECT_EQ(s.value(2).toInt() != 0, urteil == 2);
    }
    // The per-day view must count exactly the rows present, none twice and none missing after a
    // kill.
    EXPECT_EQ(f.db->scalar("SELECT SUM(Geprueft) FROM Pruefergebnisse_Tage").toInt(), int(verlauf.size()));
    frueher = static_cast<int>(verlauf.size());
  }
}

// Language=2 gives the English FAIL; record 4 exists before the series, so the report still has a
// line although no cable is tested.
TEST_F(R5dTestCommand, InterruptEndsTheSeriesAndWritesTheReport) {
  f.db->exec("UPDATE SystemProperties SET Language=2, Hupe=1");
  f.db->exec(
      "INSERT INTO Messungen (Nr, VerbindungsFehler, Datum, Uhrzeit) VALUES (4, 1, '2009-10-17', "
      "'14:05:00')");
  Kind r5d;
  starten(r5d, {}, "");
  // The series has sent its settings and waits for a cable in the empty fixture.
  for (int i = 0; i < 100; ++i) {
    sim.p.write("status\n");
    if (sim.zeile().contains("settings 85 80")) break;
    QThread::msleep(100);
  }
  QThread::msleep(300);
  ASSERT_EQ(r5d.p.state(), QProcess::Running);
  ::kill(static_cast<pid_t>(r5d.p.processId()), SIGINT);
  ASSERT_TRUE(r5d.p.waitForFinished(5000));
  EXPECT_EQ(r5d.p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(r5d.p.exitCode(), 0) << r5d.p.readAllStandardError().constData();
  const QString pfad = QString::fromUtf8(r5d.p.readAllStandardOutput().trimmed());
  EXPECT_TRUE(pfad.endsWith("_01.csv")) << qPrintable(pfad);
  QFile d(pfad);
  ASSERT_TRUE(d.open(QIODevice::ReadOnly));
  // The stored date 2009-10-17 and time 14:05:00 appear as 17.10.2009 and 14:05.
  EXPECT_TRUE(d.readAll().contains(",00004,FAIL,,17.10.2009,14:05\r\n"));
}

TEST_F(R5dTestCommand, AReportThatCannotBeWrittenEndsWithExit1AndKeepsTheRecords) {
  // A file where the customer's report folder belongs.
  QDir().mkpath(QDir(f.dataDir()).filePath("Protokolle"));
  // A plain file in place of the customer folder makes creating the folder fail.
  QFile sperre(QDir(f.dataDir()).filePath(QString::fromUtf8("Protokolle/Müller%2FSöhne")));
  ASSERT_TRUE(sperre.open(QIODevice::WriteOnly));
  sperre.close();
  befehl("plug " + gut.toUtf8());
  Kind r5d;
  r5d.p.start(R5D_BINARY, {"test", "--data-dir", f.dataDir(), "--project", "kabel1", "--tester",
                           "Administrator", "--cables", "1"});
  ASSERT_TRUE(r5d.p.waitForStarted(5000));
  r5d.p.write("\n");
  EXPECT_EQ(r5d.zeile(), "00001 OK");
  befehl("unplug");
  ASSERT_TRUE(r5d.p.waitForFinished(15000));
  // Exit 1 with the German folder message and the English command message; the record of the
  // tested cable stays in Messungen.
  EXPECT_EQ(r5d.p.exitCode(), 1);
  const QByteArray fehler = r5d.p.readAllStandardError();
  EXPECT_TRUE(fehler.contains("Der Ordner kann nicht angelegt werden.")) << fehler.constData();
  EXPECT_TRUE(fehler.contains("r5d test: the test report could not be written")) << fehler.constData();
  EXPECT_TRUE(r5d.p.readAllStandardOutput().isEmpty());  // no report path
  EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Messungen WHERE Projektnummer=7").toInt(), 1);
}

// A refused password gives exit 1 and no report path, and the status query shows the simulator was
// sent nothing.
TEST_F(R5dTestCommand, WrongPasswordIsRefusedBeforeThePortOpens) {
  f.db->exec("UPDATE SystemProperties SET Hupe=1, Pruefzyklen=7");  // "B" would make the settings 87 00
  befehl("plug " + gut.toUtf8());
  Kind r5d;
  starten(r5d, {}, "nicht");
  ASSERT_TRUE(r5d.p.waitForFinished(15000));
  EXPECT_EQ(r5d.p.exitCode(), 1);
  EXPECT_TRUE(r5d.p.readAllStandardError().contains("wrong password"));
  EXPECT_TRUE(r5d.p.readAllStandardOutput().isEmpty());
  // The tester heard nothing: its settings are still those it started with.
  sim.p.write("status\n");
  const QByteArray status = sim.zeile();
  EXPECT_TRUE(status.contains("settings 05 00")) << status.constData();
}

// Waiting for the password holds no lock: the program may start meanwhile,
// and the command then finds it running.
TEST_F(R5dTestCommand, PasswordIsReadBeforeTheLockIsTaken) {
  // A raw pipe instead of QProcess's stdin lets the test see with FIONREAD whether the child has
  // taken the byte.
  int rohr[2];
  ASSERT_EQ(::pipe(rohr), 0);
  Kind r5d;
  // In the child the read end becomes stdin and the write end is closed, so closing the parent's
  // write end later gives end of input.
  r5d.p.setChildProcessModifier([lesen = rohr[0], schreiben = rohr[1]] {
    ::dup2(lesen, STDIN_FILENO);
    ::close(schreiben);
  });
  r5d.p.start(R5D_BINARY,
              {"test", "--data-dir", f.dataDir(), "--project", "Kabel1", "--tester", "Administrator"});
  ASSERT_TRUE(r5d.p.waitForStarted(5000));
  // Part of a password, no line end: once the byte has left the pipe the
  // command is inside the password entry.
  ASSERT_EQ(::write(rohr[1], "x", 1), 1);
  // Waits at most 300 × 50 ms = 15 s for the pipe to drain.
  int wartend = 1;
  for (int i = 0; i < 300 && wartend > 0; ++i) {
    ASSERT_EQ(::ioctl(rohr[0], FIONREAD, &wartend), 0);
    if (wartend > 0) QThread::msleep(50);
  }
  ASSERT_EQ(wartend, 0) << "the command never read its password";
  EXPECT_EQ(r5d.p.state(), QProcess::Running);

  // While the command waits for its password the test takes the program lock itself; success shows
  // the command holds none. Closing the pipe then ends the input, and the command finds the lock
  // held.
  DataFolderLock::Result programm = DataFolderLock::acquire(f.dataDir(), DataFolderLock::Holder::Program);
  EXPECT_EQ(programm.status, DataFolderLock::Result::Status::Ok) << "pid " << programm.pid;
  ::close(rohr[1]);
  ::close(rohr[0]);
  ASSERT_TRUE(r5d.p.waitForFinished(15000));
  EXPECT_EQ(r5d.p.exitCode(), 1);
  EXPECT_TRUE(r5d.p.readAllStandardError().contains("the program is running"));
  EXPECT_TRUE(r5d.p.readAllStandardOutput().isEmpty());
}

// A password line is read up to 1 KiB: a longer one, or endless input, ends
// the command at once; a line of exactly 1 KiB is still read (and is wrong).
TEST_F(R5dTestCommand, PasswordLinesLongerThanOneKibibyteAreRefused) {
  const QString lang = QDir(f.dataDir()).filePath("lang.txt");
  const QString grenze = QDir(f.dataDir()).filePath("grenze.txt");
  // 1025 bytes is one over the limit; 1024 is exactly at it.
  schreiben(lang, QByteArray(1025, 'a') + "\n");
  schreiben(grenze, QByteArray(1024, 'a') + "\n");
  const struct {
    QString eingabe;
    const char* meldung;
  } faelle[] = {
      {"/dev/zero", "a password line longer than 1024 bytes"},
      {lang, "a password line longer than 1024 bytes"},
      {grenze, "wrong password"},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.eingabe.toStdString());
    Kind r5d;
    // /dev/zero is endless input without a line end, so the command must stop by itself.
    r5d.p.setStandardInputFile(fall.eingabe);
    r5d.p.start(R5D_BINARY,
                {"test", "--data-dir", f.dataDir(), "--project", "Kabel1", "--tester", "Administrator"});
    ASSERT_TRUE(r5d.p.waitForFinished(15000));
    EXPECT_EQ(r5d.p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(r5d.p.exitCode(), 1);
    const QByteArray err = r5d.p.readAllStandardError();
    EXPECT_TRUE(err.contains(fall.meldung)) << err.constData();
    EXPECT_TRUE(r5d.p.readAllStandardOutput().isEmpty());
  }
}

}  // namespace
