#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "store/DataFolder.h"
#include "support/TestSupport.h"

namespace {

TEST(Datenbank, PositionalInsertEvaluatesPinArithmetic) {
  DbFixture f;
  ASSERT_TRUE(f.db->exec("INSERT INTO Verbindungen_Temp values(103,1,5,2,103-96,0)"));
  RecordSet rs = f.db->query("SELECT * FROM Verbindungen_Temp");
  ASSERT_FALSE(rs.eof());
  EXPECT_EQ(rs.value("Laufnummer").toInt(), 103);
  EXPECT_EQ(rs.value("Conn1").toInt(), 1);
  EXPECT_EQ(rs.value("Pin1").toInt(), 5);
  EXPECT_EQ(rs.value("Conn2").toInt(), 2);
  EXPECT_EQ(rs.value("Pin2").toInt(), 7);
  EXPECT_FALSE(rs.value("ColorRed").toBool());
}

TEST(Datenbank, SelectStarCopiesColumnByColumnBetweenAllConnectionTables) {
  DbFixture f;
  // Each table receives the row from the one before it, starting at Wackelkontakte.
  const char* tables[] = {"Verbindungen_Temp", "Verbindungen_Temp_Old", "Verbindungen_Soll",
                          "Verbindungen_Aktuell"};
  ASSERT_TRUE(f.db->exec("INSERT INTO Wackelkontakte values(120,1,9,2,120-96,1)"));
  QString from = "Wackelkontakte";
  for (const char* t : tables) {
    ASSERT_TRUE(f.db->exec(QString("INSERT INTO %1 SELECT * FROM %2").arg(t, from)));
    RecordSet rs =
        f.db->query(QString("SELECT Laufnummer, Conn1, Pin1, Conn2, Pin2, ColorRed FROM %1").arg(t));
    ASSERT_EQ(rs.size(), 1u) << t;
    EXPECT_EQ(rs.value(0).toInt(), 120) << t;
    EXPECT_EQ(rs.value(1).toInt(), 1) << t;
    EXPECT_EQ(rs.value(2).toInt(), 9) << t;
    EXPECT_EQ(rs.value(3).toInt(), 2) << t;
    EXPECT_EQ(rs.value(4).toInt(), 24) << t;
    EXPECT_TRUE(rs.value(5).toBool()) << t;
    from = t;
  }
}

TEST(Datenbank, NamesMatchRegardlessOfCaseAndOnlyThemselves) {
  DbFixture f;
  const QStringList names = {"Müller", "100%", "a_b", "x*y", "O'Brien", "Frage?"};
  int n = 1;
  for (const QString& name : names)
    ASSERT_TRUE(f.db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (?, ?, '')",
                           {n++, name}));
  // Rows that a wildcard or a quote would wrongly match.
  for (const char* decoy : {"1000", "aXb", "xzzy", "Frage!", "OBrien"})
    ASSERT_TRUE(f.db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (?, ?, '')",
                           {n++, decoy}));

  struct Case {
    QString typed;
    QString found;
  } cases[] = {{"MÜLLER", "Müller"}, {"müller", "Müller"},   {"100%", "100%"},    {"A_B", "a_b"},
               {"X*Y", "x*y"},       {"o'brien", "O'Brien"}, {"frage?", "Frage?"}};
  for (const Case& c : cases) {
    RecordSet rs =
        f.db->query("SELECT Pruefername FROM Kunden WHERE Pruefername = ? COLLATE NAME_NOCASE", {c.typed});
    ASSERT_EQ(rs.size(), 1u) << c.typed.toStdString();
    EXPECT_EQ(rs.value(0).toString(), c.found);
  }
  EXPECT_TRUE(
      f.db->query("SELECT * FROM Kunden WHERE Pruefername = ? COLLATE NAME_NOCASE", {"Muller"}).empty());
}

TEST(Datenbank, FailingStatementIsReportedWithEngineMessage) {
  DbFixture f;
  EXPECT_FALSE(f.db->exec("INSERT INTO NoSuchTable values(1)"));
  ASSERT_EQ(f.sink.shown.size(), 1u);
  EXPECT_EQ(f.sink.shown[0].title, "Datenfehler");
  EXPECT_TRUE(f.sink.shown[0].text.contains("NoSuchTable"));
  EXPECT_TRUE(f.db->query("SELECT * FROM NoSuchTable").empty());
  EXPECT_EQ(f.sink.shown.size(), 2u);
}

// Scripts are parsed by SQLite: ';' and '--' inside quoted text are text,
// and several statements may share a line.
TEST(Datenbank, ScriptKeepsSemicolonsAndDashesInsideQuotedText) {
  struct Case {
    const char* script;
    QStringList rows;
  };
  const Case cases[] = {
      {"INSERT INTO S(T) VALUES('eins;\nzwei');\n", {"eins;\nzwei"}},
      {"INSERT INTO S(T) VALUES('a;b');\nINSERT INTO S(T) VALUES(';');\n", {"a;b", ";"}},
      {"INSERT INTO S(T) VALUES('drei\n-- kein Kommentar\nvier');", {"drei\n-- kein Kommentar\nvier"}},
      {"-- ein Kommentar; mit Semikolon\nINSERT INTO S(T) VALUES('x'); INSERT INTO S(T) VALUES('y;');",
       {"x", "y;"}},
      {"INSERT INTO S(T)\n-- mitten im Befehl\nVALUES('it''s;');\n\n", {"it's;"}},
  };
  for (const Case& c : cases) {
    DbFixture f;
    ASSERT_TRUE(f.db->exec("CREATE TABLE S (Nr INTEGER PRIMARY KEY, T TEXT)"));
    EXPECT_TRUE(f.db->execScript(QString::fromUtf8(c.script))) << c.script;
    QStringList rows;
    for (RecordSet rs = f.db->query("SELECT T FROM S ORDER BY Nr"); !rs.eof(); rs.next())
      rows << rs.value(0).toString();
    EXPECT_EQ(rows, c.rows) << c.script;
    EXPECT_TRUE(f.sink.shown.empty()) << c.script;
  }
}

TEST(Datenbank, ScriptStopsAtTheFailingStatementAndNamesIt) {
  DbFixture f;
  ASSERT_TRUE(f.db->exec("CREATE TABLE S (Nr INTEGER PRIMARY KEY, T TEXT)"));
  EXPECT_FALSE(
      f.db->execScript("INSERT INTO S VALUES(1, 'vor;');\nINSERT INTO NoSuchTable VALUES(2);\nINSERT INTO S "
                       "VALUES(3, 'nach');\n"));
  ASSERT_EQ(f.sink.shown.size(), 1u);
  EXPECT_TRUE(f.sink.shown[0].text.contains("no such table: NoSuchTable"));
  EXPECT_TRUE(f.sink.shown[0].text.contains("INSERT INTO NoSuchTable VALUES(2)"));
  EXPECT_FALSE(f.sink.shown[0].text.contains("nach"));
  EXPECT_EQ(f.db->scalar("SELECT group_concat(Nr) FROM S").toString(), "1");
}

TEST(Datenbank, TransactionRollsBackWhenAStatementFails) {
  DbFixture f;
  const bool ok = f.db->transaction([&] {
    f.db->exec("INSERT INTO Verbindungen_Temp values(1,1,1,1,2,0)");
    return f.db->exec("INSERT INTO Verbindungen_Temp values(broken");
  });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(f.db->query("SELECT * FROM Verbindungen_Temp").empty());
}

TEST(Datenbank, OpenRefusesMissingAndForeignFilesWithoutTouchingThem) {
  QTemporaryDir dir;
  const QString missing = dir.filePath("Doviruvi.mdb");
  QString err;
  EXPECT_EQ(Datenbank::open(missing, &err), nullptr);
  EXPECT_FALSE(QFile::exists(missing));

  const QString junk = dir.filePath("junk.mdb");
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("this is no database at all, just text\n");
  f.close();
  EXPECT_EQ(Datenbank::open(junk, &err), nullptr);
  QFile g(junk);
  ASSERT_TRUE(g.open(QIODevice::ReadOnly));
  EXPECT_EQ(g.readAll(), QByteArray("this is no database at all, just text\n"));
}

TEST(Datenbank, DeliveredDatabaseHasSettingsAdministratorAndEveryText) {
  DbFixture f;
  RecordSet sp = f.db->query("SELECT * FROM SystemProperties");
  ASSERT_EQ(sp.size(), 1u);
  EXPECT_EQ(sp.value("Language").toInt(), 1);
  EXPECT_TRUE(sp.value("ComAutomatisch").toBool());
  EXPECT_EQ(sp.value("Comport").toInt(), 1);
  EXPECT_EQ(sp.value("Pruefzyklen").toInt(), 5);
  QSet<qint64> colours;
  for (const char* c : {"NormalFarbe", "KurzschlussFarbe", "WackelkontaktFarbe", "JunctionFarbe"})
    colours.insert(sp.value(c).toLongLong());
  EXPECT_EQ(colours.size(), 4);
  EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Pruefer WHERE Pruefername = 'Administrator'").toInt(), 1);

  const int messages[] = {1,  2,  3,  4,  5,  14, 15, 16, 17, 18, 19, 20, 21,
                          22, 23, 24, 25, 26, 27, 28, 29, 30, 32, 33, 34};
  for (int m : messages) {
    RecordSet rs = f.db->query("SELECT * FROM Messages WHERE MessageNumber=" + QString::number(m));
    ASSERT_FALSE(rs.eof()) << m;
    EXPECT_FALSE(rs.value("MessageD").toString().isEmpty()) << m;
    EXPECT_FALSE(rs.value("MessageE").toString().isEmpty()) << m;
  }
  const int titles[] = {1, 2, 3, 4, 5, 6, 20, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46};
  for (int t : titles) {
    RecordSet rs = f.db->query("SELECT * FROM Titels WHERE TitelNumber=" + QString::number(t));
    ASSERT_FALSE(rs.eof()) << t;
    EXPECT_FALSE(rs.value("TitelD").toString().isEmpty()) << t;
    EXPECT_FALSE(rs.value("TitelE").toString().isEmpty()) << t;
  }
}

// A database from before test records named their project: opening it adds
// the column and keeps the records, which then name no project.
TEST(Datenbank, OpeningAnOlderDatabaseAddsTheProjectOfTestRecords) {
  QString pfad;
  QTemporaryDir dir;
  {
    DbFixture f;
    pfad = dir.filePath("Doviruvi.mdb");
    ASSERT_TRUE(f.db->exec("DROP TABLE Messungen"));
    ASSERT_TRUE(
        f.db->exec("CREATE TABLE Messungen (Nr INTEGER, VerbindungsFehler INTEGER NOT NULL DEFAULT 0, "
                   "WackelkontaktFehler INTEGER NOT NULL DEFAULT 0, Datum TEXT, Uhrzeit TEXT)"));
    ASSERT_TRUE(
        f.db->exec("INSERT INTO Messungen VALUES (1, 0, 0, '2009-10-17', '14:05:00'), (2, 1, 0, "
                   "'2009-10-17', '14:06:00')"));
    ASSERT_TRUE(f.db->compactInto(pfad));
  }
  for (int mal = 0; mal < 2; ++mal) {  // the second open finds the column and leaves it
    SCOPED_TRACE(mal);
    QString fehler;
    auto db = Datenbank::open(pfad, &fehler);
    ASSERT_NE(db, nullptr) << qPrintable(fehler);
    RecordSet rs = db->query(
        "SELECT Nr, VerbindungsFehler, Uhrzeit, Projektnummer IS NULL FROM Messungen ORDER BY rowid");
    ASSERT_EQ(rs.size(), 2u);
    EXPECT_EQ(rs.value(0).toInt(), 1);
    EXPECT_EQ(rs.value(3).toInt(), 1);
    rs.next();
    EXPECT_EQ(rs.value(1).toInt(), 1);
    EXPECT_EQ(rs.value(2).toString(), "14:06:00");
    EXPECT_EQ(rs.value(3).toInt(), 1);
    EXPECT_EQ(db->sql().record("Messungen").count(), 6);
  }
}

}  // namespace

// What is deleted is gone from the file itself, not just unreachable: the
// start no longer compacts every time, so nothing may linger in a page's
// free space or in a freed page until a compaction.
TEST(Datenbank, DeletedRowsLeaveNothingReadableInTheFile) {
  struct Case {
    const char* name;
    int rows;             // customers written, each with the secret in its remarks
    bool freesWholePages;  // so many that whole pages go to the free list
  } cases[] = {
      {"one row among others, its page stays in use", 1, false},
      {"enough rows to free whole pages", 300, true},
  };
  const QByteArray secret = "Geheimnis-4711-Kundennotiz";
  for (const Case& c : cases) {
    DbFixture f;
    const QString path = databasePath(f.dataDir());
    ASSERT_TRUE(f.db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (1, 'bleibt', 'x')"));
    ASSERT_TRUE(f.db->transaction([&] {
      for (int i = 0; i < c.rows; ++i)
        if (!f.db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (?, 'weg', ?)",
                        {100 + i, QString::fromLatin1(secret + QByteArray(200, 'x'))}))
          return false;
      return true;
    }));
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    ASSERT_TRUE(before.readAll().contains(secret)) << c.name << ": the secret never reached the file";
    ASSERT_TRUE(f.db->exec("DELETE FROM Kunden WHERE Pruefername = 'weg'"));
    EXPECT_EQ(f.db->freieSeiten() > 0, c.freesWholePages) << c.name;
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_FALSE(after.readAll().contains(secret)) << c.name;
    EXPECT_EQ(f.db->scalar("SELECT Pruefername FROM Kunden").toString(), "bleibt") << c.name;
  }
}
