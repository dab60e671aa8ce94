/*
 * Runs the r5d command-line tool against the r5d-sim simulator as separate processes sharing a
 * temporary data directory. The test builds the database with one customer and a project holding
 * the sample cable in star form, starts the simulator on port 2, then runs learn, program from a
 * list file, readout and program from a stored project, comparing exit code, standard output and
 * standard error. r5d runs one invocation with a timeout, and Simulator kills the simulator
 * whenever the test ends. Project lookup is checked for names in other case, names shared by two
 * customers and a name that does not exist.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "cable/Kontaktgruppen.h"
#include "common/ListFile.h"
#include "store/Datenbank.h"
#include "support/TestSupport.h"

namespace {

struct Lauf {
  int code = -1;
  QString out, err;
};

Lauf r5d(const QStringList& args) {
  QProcess p;
  p.start(binaryPath("tools/r5d/r5d"), args);
  Lauf l;
  // After 60 s the process is killed and the Lauf keeps code -1 with empty output, so the
  // expectations fail instead of the test hanging.
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished(5000);
    return l;
  }
  // A crash also gives code -1, never the exit code of a dead process.
  l.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  l.out = QString::fromUtf8(p.readAllStandardOutput());
  l.err = QString::fromUtf8(p.readAllStandardError());
  return l;
}

// The simulator on a pseudo-terminal as port 2; killed whatever happens.
struct Simulator {
  QProcess p;
  // The destructor also runs when an ASSERT returns early, so no simulator outlives the test.
  ~Simulator() {
    if (p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished(5000);
    }
  }
};

QString settingsLines(int port, const QString& dir) {
  // The settings block that program and readout print first; the port path is ports/COMn inside
  // the data directory, e.g. ports/COM2 for port 2.
  return QStringLiteral("port        %1 (%2)\ncycles      5\nhorn        off\nlanguage    German\nlong cable  off\n")
      .arg(port)
      .arg(QDir(dir).filePath(QStringLiteral("ports/COM%1").arg(port)));
}

TEST(CommandLine, LearnProgramAndReadOutOverAPseudoTerminal) {
  const QString sample = sourcePath("resources/sample-cable.txt");
  QTemporaryDir dir;
  QString error;
  const auto probe = ListFile::read(sample, &error);
  ASSERT_TRUE(probe) << qPrintable(error);
  // The expected learn output is the sample list in star form, as listeAlsText writes it.
  const QString learnt = listeAlsText(Kontaktgruppen(*probe).sternform());
  {
    // The enclosing block ends this database object's life before the simulator and the tool
    // start.
    auto db = Datenbank::create(QDir(dir.path()).filePath("Doviruvi.mdb"), &error);
    ASSERT_TRUE(db) << qPrintable(error);
    db->exec("UPDATE SystemProperties SET ComAutomatisch=0, Comport=2, Pruefzyklen=3");
    db->exec("INSERT INTO Kunden (Laufnummer, Pruefername) VALUES (1, 'Kunde A')");
    db->exec("INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis) VALUES (4, 'Muster Kabel', 1)");
    for (const ConnectionRow& r : Kontaktgruppen(*probe).sternform())
      db->exec("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (4, ?, ?, ?, ?)",
               {r.Conn1, r.Pin1, r.Conn2, r.Pin2});
  }

  Simulator sim;
  sim.p.start(binaryPath("tools/r5d-sim/r5d-sim"), {"--data-dir", dir.path(), "--port", "2", "--cable", sample, "--pace"});
  ASSERT_TRUE(sim.p.waitForStarted(5000));
  // Waits for the simulator's first output before running the tool, and prints its error output if
  // none comes within 5 s.
  ASSERT_TRUE(sim.p.waitForReadyRead(5000)) << qPrintable(sim.p.readAllStandardError());

  const Lauf learn = r5d({"learn", "--data-dir", dir.path()});
  EXPECT_EQ(learn.code, 0) << qPrintable(learn.err);
  EXPECT_EQ(learn.out, learnt + "= Muster Kabel (Kunde A)\n");
  EXPECT_EQ(learn.err, "Das Kabel wurde gelernt.\n");

  const QString liste = QDir(dir.path()).filePath("kette.txt");
  QFile f(liste);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The comment line and the blank line are skipped, so the list holds three connections, as the
  // expected "connections 3" shows.
  f.write("# a chain\n1/3 1/5\n\n1/5 1/9\n1/9 2/4\n");
  f.close();
  const Lauf program = r5d({"program", "--data-dir", dir.path(), "--list", liste});
  EXPECT_EQ(program.code, 0) << qPrintable(program.err);
  EXPECT_EQ(program.out, settingsLines(2, dir.path()) + "connections 3\n");

  const Lauf readout = r5d({"readout", "--data-dir", dir.path()});
  EXPECT_EQ(readout.code, 0) << qPrintable(readout.err);
  // The chain 1/3-1/5-1/9-2/4 comes back in star form from 1/3: three rows.
  EXPECT_EQ(readout.out, settingsLines(2, dir.path()) + "1/3 1/5\n1/3 1/9\n1/3 2/4\n");

  // Project and customer are given in other case than stored and still match.
  const Lauf projekt = r5d({"program", "--data-dir", dir.path(), "--project", "muster kabel", "--customer", "KUNDE A"});
  EXPECT_EQ(projekt.code, 0) << qPrintable(projekt.err);
  // The stored project is sent whole: as many connections as the sample list has.
  EXPECT_TRUE(projekt.out.endsWith(QStringLiteral("connections %1\n").arg(probe->size()))) << qPrintable(projekt.out);

  // Without --customer a name unique over all customers is enough.
  const Lauf einzig = r5d({"program", "--data-dir", dir.path(), "--project", "MUSTER kabel"});
  EXPECT_EQ(einzig.code, 0) << qPrintable(einzig.err);
  EXPECT_EQ(einzig.out, projekt.out);

  // The same name under a second customer: the command names both and sends nothing.
  {
    auto db = Datenbank::open(QDir(dir.path()).filePath("Doviruvi.mdb"), &error);
    ASSERT_TRUE(db) << qPrintable(error);
    ASSERT_TRUE(db->exec("INSERT INTO Kunden (Laufnummer, Pruefername) VALUES (2, 'Kunde B')"));
    ASSERT_TRUE(db->exec(
        "INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis) VALUES (5, 'muster KABEL', 2)"));
    ASSERT_TRUE(db->exec(
        "INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (5, 1, 1, 1, 2)"));
  }
  const Lauf zweideutig = r5d({"program", "--data-dir", dir.path(), "--project", "Muster Kabel"});
  // Ambiguity gives exit code 1, nothing on standard output and an error naming --customer with
  // each customer on an indented line, Kunde B last.
  EXPECT_EQ(zweideutig.code, 1);
  EXPECT_TRUE(zweideutig.out.isEmpty()) << qPrintable(zweideutig.out);
  EXPECT_TRUE(zweideutig.err.contains("--customer") && zweideutig.err.contains("\n  Kunde A\n") &&
              zweideutig.err.endsWith("\n  Kunde B\n"))
      << qPrintable(zweideutig.err);
  const Lauf gewaehlt =
      r5d({"program", "--data-dir", dir.path(), "--project", "Muster Kabel", "--customer", "kunde b"});
  EXPECT_EQ(gewaehlt.code, 0) << qPrintable(gewaehlt.err);
  // Kunde B's project holds one connection, so the customer picked the second project.
  EXPECT_TRUE(gewaehlt.out.endsWith("connections 1\n")) << qPrintable(gewaehlt.out);

  // "Muster" is only the start of the stored name, and it finds nothing.
  const Lauf fehlt = r5d({"program", "--data-dir", dir.path(), "--project", "Muster"});
  EXPECT_EQ(fehlt.code, 1);
  EXPECT_TRUE(fehlt.out.isEmpty());
  EXPECT_TRUE(fehlt.err.contains("Muster")) << qPrintable(fehlt.err);

  // The read-out stored the tester's list as the working list.
  auto db = Datenbank::open(QDir(dir.path()).filePath("Doviruvi.mdb"), &error);
  ASSERT_TRUE(db);
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM Verbindungen_Temp").toInt(), 3);
  EXPECT_EQ(db->scalar("SELECT Pruefzyklen FROM SystemProperties").toInt(), 5);
}

}  // namespace
