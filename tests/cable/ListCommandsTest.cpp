/*
 * Runs the command-line tool built as `R5D_TOOL` as a separate process against a fixture data
 * directory, and checks its exit code, stdout, stderr and the resulting database rows. The import
 * and export round trip covers case-insensitive project and customer matching, normalisation of
 * the exported list, and replacement of an existing project's connections. It also covers refusing
 * an export whose project name exists under two customers. A second test takes a table snapshot
 * and checks that every refused import or export leaves it unchanged. A third covers the diagram
 * command.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include "store/Projekte.h"
#include "support/TestSupport.h"

namespace {

struct ListenLauf {
  int code = -1;
  QString out;
  QString err;
};

// Waits up to 60 s, then kills the process and records a failure. `code` stays -1 on a timeout or
// an abnormal exit, so a crash never looks like success.
ListenLauf listenBefehl(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(R5D_TOOL), args);
  ListenLauf l;
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    ADD_FAILURE() << "r5d " << args.join(' ').toStdString() << " did not end";
    return l;
  }
  l.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  l.out = QString::fromUtf8(p.readAllStandardOutput());
  l.err = QString::fromUtf8(p.readAllStandardError());
  return l;
}

struct ToolFixture : DbFixture {
  ToolFixture() {
    // Two customers, one working-list row with Laufnummer 42, and a stored cycle count of 11 for
    // imports to copy.
    EXPECT_TRUE(db->exec("INSERT INTO Kunden VALUES (1, 'Kunde A', ''), (2, 'Kunde B', '')"));
    EXPECT_TRUE(db->exec("INSERT INTO Verbindungen_Temp VALUES (42,1,1,2,2,1)"));
    EXPECT_TRUE(db->exec("UPDATE SystemProperties SET Pruefzyklen = 11"));
  }
  QString datei(const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
  }
  // Dumps Projekte, Verbindungen and `Verbindungen_Temp` in a fixed order as comma-joined text, so
  // two snapshots can be compared as plain strings.
  QString stand() {
    QStringList s;
    for (const char* sql : {"SELECT * FROM Projekte ORDER BY Projektnummer", "SELECT * FROM Verbindungen ORDER BY Laufnummer",
                            "SELECT * FROM Verbindungen_Temp ORDER BY rowid"})
      for (RecordSet rs = db->query(sql); !rs.eof(); rs.next()) {
        QStringList row;
        for (int i = 0; i < rs.record().count(); ++i) row << rs.value(i).toString();
        s << row.join(',');
      }
    return s.join('\n');
  }
  QStringList basis() { return {"--data-dir", dataDir()}; }
};

TEST(ListCommandsTest, ImportThenExportGivesTheNormalisedList) {
  ToolFixture f;
  const QString liste = f.datei("l.txt", "# a cable\n1/9 1/3\n1/3 1/5\n\n2/7 1/5   # reversed\n1/5 2/7\n2/2 2/1\n");
  ListenLauf l = listenBefehl(QStringList{"import"} + f.basis() +
                              QStringList{"--project", "Kabel 'X' 50%", "--customer", "kunde b", liste});
  ASSERT_EQ(l.code, 0) << l.err.toStdString();
  Projekte p(*f.db);
  const auto nummer = p.finden("Kabel 'X' 50%", 2);
  ASSERT_EQ(nummer, 1);
  // The new project takes the cycle count 11 from SystemProperties and an empty Adapter.
  EXPECT_EQ(p.laden(1)->Pruefzyklen, 11);
  EXPECT_EQ(p.laden(1)->Adapter, "");
  // The working list is left as it was.
  EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Verbindungen_Temp").toInt(), 1);
  EXPECT_EQ(f.db->scalar("SELECT Laufnummer FROM Verbindungen_Temp").toInt(), 42);

  // In the input, 1/9 1/3 turns into 1/3 1/9 and 2/2 2/1 into 2/1 2/2. Because 1/5 is joined to
  // 1/3, both 1/5 2/7 rows come out as the single row 1/3 2/7. That leaves four sorted rows from
  // five.
  const QString normalisiert = "1/3 1/5\n1/3 1/9\n1/3 2/7\n2/1 2/2\n";
  // The project is looked up case-insensitively and without a customer while the name is still
  // unique.
  l = listenBefehl(QStringList{"export"} + f.basis() + QStringList{"--project", "KABEL 'x' 50%"});
  ASSERT_EQ(l.code, 0) << l.err.toStdString();
  EXPECT_EQ(l.out, normalisiert);

  // An existing project keeps its number and row; only its connections change.
  ASSERT_TRUE(f.db->exec("UPDATE Projekte SET Adapter = 'bleibt'"));
  l = listenBefehl(
      QStringList{"import"} + f.basis() +
      QStringList{"--project", "Kabel 'X' 50%", "--customer", "Kunde B", f.datei("m.txt", "2/5 2/4\n")});
  ASSERT_EQ(l.code, 0) << l.err.toStdString();
  // The Adapter set just before re-importing must survive, and no second project row may appear.
  EXPECT_EQ(p.laden(1)->Adapter, "bleibt");
  EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Projekte").toInt(), 1);
  const QString aus = f.dir.filePath("aus.txt");
  l = listenBefehl(QStringList{"export"} + f.basis() +
                   QStringList{"--project", "Kabel 'X' 50%", "--customer", "Kunde B", aus});
  ASSERT_EQ(l.code, 0) << l.err.toStdString();
  QFile a(aus);
  ASSERT_TRUE(a.open(QIODevice::ReadOnly));
  EXPECT_EQ(a.readAll(), "2/4 2/5\n");

  // The same name under a second customer: export must be told which.
  l = listenBefehl(
      QStringList{"import"} + f.basis() +
      QStringList{"--project", "kabel 'x' 50%", "--customer", "Kunde A", f.datei("n.txt", "1/1 1/2\n")});
  ASSERT_EQ(l.code, 0) << l.err.toStdString();
  EXPECT_EQ(p.finden("Kabel 'X' 50%", 1), 2);
  l = listenBefehl(QStringList{"export"} + f.basis() + QStringList{"--project", "Kabel 'X' 50%"});
  // Two projects now share the name, so export without --customer fails with code 1, names both
  // customers and writes nothing to stdout.
  EXPECT_EQ(l.code, 1);
  EXPECT_TRUE(l.err.contains("Kunde A") && l.err.contains("Kunde B")) << l.err.toStdString();
  EXPECT_TRUE(l.out.isEmpty());
}

TEST(ListCommandsTest, RefusalsChangeNothing) {
  ToolFixture f;
  ASSERT_EQ(
      listenBefehl(QStringList{"import"} + f.basis() +
                   QStringList{"--project", "P", "--customer", "Kunde A", f.datei("ok.txt", "1/1 1/2\n")})
          .code,
      0);
  const QString vorher = f.stand();
  const struct {
    QStringList args;
    QString meldung;
  } faelle[] = {
      {{"import", "--project", "P", "--customer", "Kunde A", f.datei("bad.txt", "1/1 1/2\n1/3 1/97\n")}, "line 2"},
      {{"import", "--project", "P", "--customer", "Kunde A", f.datei("self.txt", "\n2/3 2/3\n")}, "line 2"},
      {{"import", "--project", "P", "--customer", "Kunde A", f.datei("junk.txt", "1/1 1/2 x\n")}, "line 1"},
      {{"import", "--project", "P", "--customer", "Kunde A", "/dev/zero"}, "not a regular file"},
      {{"import", "--project", "P", "--customer", "Kunde%", f.dir.filePath("ok.txt")}, "Kunde%"},
      {{"import", "--project", "Q", "--customer", "Niemand", f.dir.filePath("ok.txt")}, "Niemand"},
      {{"export", "--project", "Unbekannt"}, "Unbekannt"},
      {{"export", "--project", "P", "--customer", "Kunde B"}, "Kunde B"},
      {{"export", "--project", "_"}, "_"},
      // A file without connections neither empties a list nor makes a project.
      {{"import", "--project", "P", "--customer", "Kunde A", f.datei("leer.txt", "")},
       "no connections in " + f.dir.filePath("leer.txt")},
      {{"import", "--project", "P", "--customer", "Kunde A", f.datei("notiz.txt", "# only\n\n  # comments\r\n")},
       "no connections in " + f.dir.filePath("notiz.txt")},
      {{"import", "--project", "P", "--customer", "Kunde A", f.datei("zeilen.txt", QByteArray(1000000, '\n'))},
       "no connections in " + f.dir.filePath("zeilen.txt")},
      {{"import", "--project", "Neu", "--customer", "Kunde B", f.dir.filePath("leer.txt")},
       "no connections in " + f.dir.filePath("leer.txt")},
  };
  for (const auto& fall : faelle) {
    QStringList args = fall.args;
    // The two inserts at index 1 produce command, --data-dir, directory, followed by the case's
    // own arguments.
    args.insert(1, f.dataDir());
    args.insert(1, "--data-dir");
    const ListenLauf l = listenBefehl(args);
    EXPECT_EQ(l.code, 1) << args.join(' ').toStdString();
    EXPECT_TRUE(l.err.contains(fall.meldung)) << l.err.toStdString();
    EXPECT_TRUE(l.out.isEmpty()) << l.out.toStdString();
  }
  // None of the refusals may have changed projects, connections or the working list.
  EXPECT_EQ(f.stand(), vorher);
}

TEST(ListCommandsTest, DiagramRefusesDevicesAtOnceAndDrawsDuplicatesOnce) {
  ToolFixture f;
  QElapsedTimer t;
  t.start();
  const QString png = f.dir.filePath("d.png");
  ListenLauf l = listenBefehl({"diagram", "/dev/zero", png});
  EXPECT_EQ(l.code, 1);
  EXPECT_TRUE(l.err.contains("not a regular file")) << l.err.toStdString();
  // `/dev/zero` must be refused without being read, well within the 60 s timeout, and no PNG may
  // be created.
  EXPECT_LT(t.elapsed(), 30000);
  EXPECT_FALSE(QFile::exists(png));

  l = listenBefehl({"diagram", f.datei("d.txt", "1/1 1/5\n1/5 1/1\n1/1 2/3\n"), png});
  ASSERT_EQ(l.code, 0) << l.err.toStdString();
  // 1/5 1/1 is the reverse of 1/1 1/5, so only two distinct connections remain to be drawn.
  EXPECT_TRUE(l.out.contains("1 brackets on connector 1, 1 crossing lines")) << l.out.toStdString();
}

}  // namespace
