/*
 * Exercises the Datenbank wrapper over SQLite, using DbFixture and temporary data folders. Covered
 * are statements and scripts (with failures reported to the fixture's sink), transactions, name
 * collation, opening and upgrading older files, and how data is written to disk. compactInto
 * writes a fixture's database out as a standalone file, which Datenbank::open then upgrades. The
 * write-ahead-log tests inspect the file and its -wal, -shm and -journal neighbours directly, and
 * read copies of the main file alone, to see what is on disk at each step.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "store/DataFolder.h"
#include "store/Einstellungen.h"
#include "support/TestSupport.h"

namespace {

TEST(Datenbank, PositionalInsertEvaluatesPinArithmetic) {
  DbFixture f;
  // The row is inserted by position with no column list; 103-96 is an SQL expression that the
  // engine evaluates to 7 before storing it as Pin2.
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
    // SELECT * copies by position, so these checks hold only while all five tables list their
    // columns in the same order; 120-96 arrives as 24 in each.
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
  // Each name holds a character that has meaning in LIKE patterns, globs or SQL quoting, or a
  // letter outside ASCII.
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
  // Case folding does not strip accents, so Muller does not reach Müller.
  EXPECT_TRUE(
      f.db->query("SELECT * FROM Kunden WHERE Pruefername = ? COLLATE NAME_NOCASE", {"Muller"}).empty());
}

TEST(Datenbank, FailingStatementIsReportedWithEngineMessage) {
  DbFixture f;
  EXPECT_FALSE(f.db->exec("INSERT INTO NoSuchTable values(1)"));
  // A failing exec returns false and shows one message titled Datenfehler, whose engine text names
  // the table.
  ASSERT_EQ(f.sink.shown.size(), 1u);
  EXPECT_EQ(f.sink.shown[0].title, "Datenfehler");
  EXPECT_TRUE(f.sink.shown[0].text.contains("NoSuchTable"));
  // A failing query returns an empty set and is reported as well, which makes two messages.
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
    // A fresh fixture per case keeps rows and sink messages from one script out of the next.
    DbFixture f;
    ASSERT_TRUE(f.db->exec("CREATE TABLE S (Nr INTEGER PRIMARY KEY, T TEXT)"));
    EXPECT_TRUE(f.db->execScript(QString::fromUtf8(c.script))) << c.script;
    QStringList rows;
    for (RecordSet rs = f.db->query("SELECT T FROM S ORDER BY Nr"); !rs.eof(); rs.next())
      rows << rs.value(0).toString();
    EXPECT_EQ(rows, c.rows) << c.script;
    // None of these scripts may report an error.
    EXPECT_TRUE(f.sink.shown.empty()) << c.script;
  }
}

TEST(Datenbank, ScriptStopsAtTheFailingStatementAndNamesIt) {
  DbFixture f;
  ASSERT_TRUE(f.db->exec("CREATE TABLE S (Nr INTEGER PRIMARY KEY, T TEXT)"));
  // Statements run in order and stop at the first failure: the first row stays and the third never
  // runs.
  EXPECT_FALSE(
      f.db->execScript("INSERT INTO S VALUES(1, 'vor;');\nINSERT INTO NoSuchTable VALUES(2);\nINSERT INTO S "
                       "VALUES(3, 'nach');\n"));
  ASSERT_EQ(f.sink.shown.size(), 1u);
  // The message carries the engine's text and the failing statement, but nothing from after it.
  EXPECT_TRUE(f.sink.shown[0].text.contains("no such table: NoSuchTable"));
  EXPECT_TRUE(f.sink.shown[0].text.contains("INSERT INTO NoSuchTable VALUES(2)"));
  EXPECT_FALSE(f.sink.shown[0].text.contains("nach"));
  // group_concat over the rows that remain gives only 1.
  EXPECT_EQ(f.db->scalar("SELECT group_concat(Nr) FROM S").toString(), "1");
}

TEST(Datenbank, TransactionRollsBackWhenAStatementFails) {
  DbFixture f;
  // The lambda's result decides the outcome. The second insert is malformed, exec returns false,
  // and the first insert is rolled back with it.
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
  // A missing path gives nullptr and must not leave a new database created at that path.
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
  // The file that is not a database is refused, and its bytes read back unchanged.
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
  // The four colours are compared as numbers; four distinct values mean no two kinds of connection
  // share a colour.
  QSet<qint64> colours;
  for (const char* c : {"NormalFarbe", "KurzschlussFarbe", "WackelkontaktFarbe", "JunctionFarbe"})
    colours.insert(sp.value(c).toLongLong());
  EXPECT_EQ(colours.size(), 4);
  EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Pruefer WHERE Pruefername = 'Administrator'").toInt(), 1);

  // Every listed number needs non-empty text in both MessageD and MessageE; numbers between them
  // are not checked.
  const int messages[] = {1,  2,  3,  4,  5,  14, 15, 16, 17, 18, 19, 20, 21,
                          22, 23, 24, 25, 26, 27, 28, 29, 30, 32, 33, 34};
  for (int m : messages) {
    RecordSet rs = f.db->query("SELECT * FROM Messages WHERE MessageNumber=" + QString::number(m));
    ASSERT_FALSE(rs.eof()) << m;
    EXPECT_FALSE(rs.value("MessageD").toString().isEmpty()) << m;
    EXPECT_FALSE(rs.value("MessageE").toString().isEmpty()) << m;
  }
  // The same check for the listed title numbers, in TitelD and TitelE.
  const int titles[] = {1, 2, 3, 4, 5, 6, 20, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46};
  for (int t : titles) {
    RecordSet rs = f.db->query("SELECT * FROM Titels WHERE TitelNumber=" + QString::number(t));
    ASSERT_FALSE(rs.eof()) << t;
    EXPECT_FALSE(rs.value("TitelD").toString().isEmpty()) << t;
    EXPECT_FALSE(rs.value("TitelE").toString().isEmpty()) << t;
  }
}

// A database from before the port could be a USB adapter: opening it adds
// the column to the settings row, which keeps its port and names no adapter.
TEST(Datenbank, OpeningAnOlderDatabaseAddsTheAdapterOfTheSettings) {
  QTemporaryDir dir;
  const QString pfad = dir.filePath("Doviruvi.mdb");
  {
    // The fixture's database is rebuilt into the older shape and written out with compactInto. The
    // fixture is gone before the file is reopened.
    DbFixture f;
    ASSERT_TRUE(f.db->exec("UPDATE SystemProperties SET Comport=9, ComAutomatisch=0"));
    // The settings row as older files hold it: every column but the adapter.
    ASSERT_TRUE(f.db->exec(
        "CREATE TABLE Alt AS SELECT Language, ComAutomatisch, Comport, Pruefzyklen, LangeKabel, Hupe, Protokoll, "
        "Lieferant, Kunde, Pruefer, NormalFarbe, Kurzschlussfarbe, UnterbrechungFarbe, WackelkontaktFarbe, "
        "JunctionFarbe FROM SystemProperties"));
    ASSERT_TRUE(f.db->exec("DROP TABLE SystemProperties"));
    ASSERT_TRUE(f.db->exec("ALTER TABLE Alt RENAME TO SystemProperties"));
    ASSERT_TRUE(f.db->compactInto(pfad));
  }
  QString fehler;
  auto db = Datenbank::open(pfad, &fehler);
  ASSERT_NE(db, nullptr) << qPrintable(fehler);
  // Opening adds ComAdapter; indexOf returns -1 when a record lacks the column.
  EXPECT_GE(db->sql().record("SystemProperties").indexOf("ComAdapter"), 0);
  const auto e = Einstellungen::laden(*db);
  ASSERT_TRUE(e);
  // The old values survive the upgrade: port 9 and manual port selection.
  EXPECT_EQ(e->Comport, 9);
  EXPECT_FALSE(e->ComAutomatisch);
  EXPECT_TRUE(e->ComAdapter.isEmpty());
  // Once the column exists, an adapter path can be stored and read back.
  ASSERT_TRUE(Einstellungen::adapterSpeichern(*db, false, "/dev/ttyACM0"));
  EXPECT_EQ(Einstellungen::laden(*db)->ComAdapter, "/dev/ttyACM0");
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
    // Messungen is recreated with five columns and no project column, then given two rows.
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
    // Five old columns plus Projektnummer; the second open must not add the column again.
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
  // Each secret row holds the marker and 200 filler bytes, about 226 bytes in all. Three hundred
  // such rows fill whole pages, while a single one shares its page with the row that is kept.
  const QByteArray secret = "Geheimnis-4711-Kundennotiz";
  for (const Case& c : cases) {
    DbFixture f;
    const QString path = databasePath(f.dataDir());
    ASSERT_TRUE(f.db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (1, 'bleibt', 'x')"));
    // All inserts run in one transaction, and any failing exec returns false so that they are
    // undone together.
    ASSERT_TRUE(f.db->transaction([&] {
      for (int i = 0; i < c.rows; ++i)
        if (!f.db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (?, 'weg', ?)",
                        {100 + i, QString::fromLatin1(secret + QByteArray(200, 'x'))}))
          return false;
      return true;
    }));
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // This check keeps the later absence of the marker from passing merely because the rows never
    // reached the file.
    ASSERT_TRUE(before.readAll().contains(secret)) << c.name << ": the secret never reached the file";
    ASSERT_TRUE(f.db->exec("DELETE FROM Kunden WHERE Pruefername = 'weg'"));
    // freieSeiten counts pages on the free list. It must be non-zero only in the case that frees
    // whole pages, so both paths get covered: free space inside a page, and freed pages.
    EXPECT_EQ(f.db->freieSeiten() > 0, c.freesWholePages) << c.name;
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // The file is read raw after the delete, and the marker must be gone from it in both cases.
    EXPECT_FALSE(after.readAll().contains(secret)) << c.name;
    // The row that was never deleted is still there.
    EXPECT_EQ(f.db->scalar("SELECT Pruefername FROM Kunden").toString(), "bleibt") << c.name;
  }
}

// ---- the local file written through a write-ahead log ----------------------

namespace {

// Returns an empty array when the file can't be opened, so a missing -wal file counts as holding
// nothing.
QByteArray walTestLesen(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file's journal mode at rest: header bytes 18 and 19 are 1 for the
// rollback journal, 2 for the write-ahead log.
int walTestKopfModus(const QString& path) {
  // Gives -1 for a file shorter than 20 bytes, or when bytes 18 and 19 differ, so a missing file
  // never matches a mode.
  const QByteArray kopf = walTestLesen(path).left(20);
  return kopf.size() == 20 && kopf[18] == kopf[19] ? int(kopf[18]) : -1;
}

// True if any of the three files SQLite can keep beside a database exists.
bool walTestBeiwerkDa(const QString& path) {
  return QFileInfo::exists(path + "-wal") || QFileInfo::exists(path + "-shm") ||
         QFileInfo::exists(path + "-journal");
}

// The row count of Kunden in a copy of the file alone (what a backup that
// copies only the database gets).
int walTestKundenInKopie(const QString& path) {
  // Copies into a separate temporary folder and opens the copy read-only, so no log beside the
  // original can be replayed into it; returns -1 if copying or opening fails.
  QTemporaryDir ziel;
  const QString kopie = QDir(ziel.path()).filePath("Doviruvi.mdb");
  if (!QFile::copy(path, kopie)) return -1;
  auto db = Datenbank::open(kopie, nullptr, Datenbank::Modus::NurLesen);
  return db ? db->scalar("SELECT COUNT(*) FROM Kunden").toInt() : -1;
}

struct WalTestOrdner {
  QTemporaryDir dir;
  QString path;
  WalTestOrdner() {
    QString err;
    // EXPECT rather than ASSERT because a constructor cannot return early; path is set either way.
    EXPECT_TRUE(initDataFolder(dir.path(), &err)) << err.toStdString();
    path = databasePath(dir.path());
  }
};

}  // namespace

TEST(Datenbank, FileOpenedForWritingUsesASyncedLogThatIsFoldedBackAtCheckpointsAndClose) {
  WalTestOrdner o;
  EXPECT_EQ(walTestKopfModus(o.path), 1) << "a delivered file rests in the rollback-journal mode";
  auto db = Datenbank::open(o.path);
  ASSERT_TRUE(db);
  EXPECT_TRUE(db->mitLog());
  EXPECT_EQ(db->scalar("PRAGMA journal_mode").toString(), "wal");
  EXPECT_EQ(db->scalar("PRAGMA synchronous").toInt(), 2) << "every commit must be synced (FULL)";
  const int vorher = db->scalar("SELECT COUNT(*) FROM Kunden").toInt();
  ASSERT_TRUE(db->transaction([&] {
    return db->exec("INSERT INTO Kunden (Laufnummer, Pruefername) VALUES (901, 'Neu')");
  }));
  // The commit created the log beside the file.
  EXPECT_TRUE(QFileInfo::exists(o.path + "-wal"));
  EXPECT_EQ(walTestKundenInKopie(o.path), vorher) << "the commit lies in the log, not yet in the file";
  // A natural end: the file alone holds every commit.
  ASSERT_TRUE(db->sichern());
  EXPECT_EQ(walTestKundenInKopie(o.path), vorher + 1);
  EXPECT_EQ(QFileInfo(o.path + "-wal").size(), 0) << "the log is emptied, not only copied back";
  // Inside a transaction no checkpoint is taken.
  EXPECT_TRUE(db->transaction([&] { return !db->sichern(); }));
  // Closing returns the file to rollback-journal mode, removes the files beside it, and keeps the
  // commit.
  db->close();
  EXPECT_FALSE(walTestBeiwerkDa(o.path)) << "nothing may stay beside the file after a normal close";
  EXPECT_EQ(walTestKopfModus(o.path), 1) << "the closed file rests in the rollback-journal mode";
  EXPECT_EQ(walTestKundenInKopie(o.path), vorher + 1);
}

TEST(Datenbank, ReadOnlyOpeningsWorkBesideAWriterAndWithoutOneAndLeaveNothingBehind) {
  // Runs once with the writer kept open while a reader opens the file, and once with the writer
  // closed first.
  for (const bool mitSchreiber : {true, false}) {
    SCOPED_TRACE(mitSchreiber ? "a writer holds the file" : "no writer");
    WalTestOrdner o;
    std::unique_ptr<Datenbank> schreiber = Datenbank::open(o.path);
    ASSERT_TRUE(schreiber);
    ASSERT_TRUE(schreiber->mitLog());
    ASSERT_TRUE(schreiber->exec("UPDATE SystemProperties SET Language = 2"));
    if (!mitSchreiber) schreiber.reset();
    {
      // What the writer committed is seen, whether it lies in the log or the file.
      auto leser = Datenbank::open(o.path, nullptr, Datenbank::Modus::NurLesen);
      ASSERT_TRUE(leser);
      EXPECT_EQ(leser->scalar("SELECT Language FROM SystemProperties").toInt(), 2);
      // spracheDerDatei reads the language straight from the path and must see the same committed
      // value.
      EXPECT_EQ(Einstellungen::spracheDerDatei(o.path), 2);
    }
    EXPECT_EQ(walTestBeiwerkDa(o.path), mitSchreiber) << "the log stays exactly while a writer holds it";
    if (mitSchreiber) {
      // The writer goes on after the readers left, and its write lock holds:
      // a second writer waits for it and gives up busy, changing nothing.
      ASSERT_TRUE(schreiber->exec("UPDATE SystemProperties SET Language = 1"));
      ASSERT_TRUE(schreiber->sql().transaction());
      ASSERT_TRUE(schreiber->exec("UPDATE SystemProperties SET Pruefzyklen = 3"));
      {
        // A plain Qt connection that bypasses Datenbank; its 200 ms busy timeout makes it wait
        // briefly for the writer's lock, then fail.
        QSqlDatabase zweiter = QSqlDatabase::addDatabase("QSQLITE", "wal-zweiter-schreiber");
        zweiter.setDatabaseName(o.path);
        zweiter.setConnectOptions("QSQLITE_BUSY_TIMEOUT=200");
        ASSERT_TRUE(zweiter.open());
        QSqlQuery q(zweiter);
        EXPECT_FALSE(q.exec("UPDATE SystemProperties SET Pruefzyklen = 4"));
        EXPECT_TRUE(q.lastError().text().contains("locked")) << q.lastError().text().toStdString();
        // The query must let go of the connection before it closes, and removeDatabase runs only
        // once the QSqlDatabase handle has left scope.
        q = QSqlQuery();
        zweiter.close();
      }
      QSqlDatabase::removeDatabase("wal-zweiter-schreiber");
      // The held transaction commits after the second writer gave up, so Pruefzyklen is 3, not 4.
      ASSERT_TRUE(schreiber->sql().commit());
      EXPECT_EQ(schreiber->scalar("SELECT Pruefzyklen FROM SystemProperties").toInt(), 3);
      schreiber.reset();
      // With the writer closed, its last committed Language, 1, is in the file.
      EXPECT_EQ(Einstellungen::spracheDerDatei(o.path), 1);
    }
    // Both branches end with nothing beside the database and its header back in rollback-journal
    // mode.
    EXPECT_FALSE(walTestBeiwerkDa(o.path));
    EXPECT_EQ(walTestKopfModus(o.path), 1);
  }
}

TEST(Datenbank, LogIsLeftOutOnNetworkFileSystems) {
  struct Case {
    const char* name;
    unsigned long fType;
    bool log;
  } cases[] = {
      {"ext4", 0xEF53ul, true},          {"tmpfs", 0x01021994ul, true},   {"btrfs", 0x9123683Eul, true},
      {"xfs", 0x58465342ul, true},       {"overlayfs", 0x794C7630ul, true}, {"NFS", 0x6969ul, false},
      {"SMB", 0x517Bul, false},          {"SMB2", 0xFE534D42ul, false},   {"CIFS", 0xFF534D42ul, false},
      {"9P", 0x01021997ul, false},       {"Ceph", 0x00C36400ul, false},   {"FUSE (sshfs)", 0x65735546ul, false},
  };
  // logMoeglich takes a file-system type number: the local file systems listed allow the log,
  // while the network and FUSE ones do not.
  for (const Case& c : cases) EXPECT_EQ(Datenbank::logMoeglich(long(c.fType)), c.log) << c.name;
}

TEST(Datenbank, DeletedRowsLeaveNothingReadableInTheLogAtCheckpointsAndAfterClose) {
  const QByteArray secret = "Geheimnis-0815-Protokollnotiz";
  // Runs once with a checkpoint through sichern while the database stays open, and once closing it
  // by dropping the Datenbank.
  for (const bool schliessen : {false, true}) {
    SCOPED_TRACE(schliessen ? "normal close" : "checkpoint at a natural end");
    WalTestOrdner o;
    auto db = Datenbank::open(o.path);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->mitLog());
    ASSERT_TRUE(db->transaction([&] {
      // Fifty rows of about 226 bytes each, in one transaction; the next check shows that the
      // marker reached the log.
      for (int i = 0; i < 50; ++i)
        if (!db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (?, 'weg', ?)",
                      {500 + i, QString::fromLatin1(secret + QByteArray(200, 'x'))}))
          return false;
      return true;
    }));
    ASSERT_TRUE(walTestLesen(o.path + "-wal").contains(secret)) << "the secret never reached the log";
    ASSERT_TRUE(db->exec("DELETE FROM Kunden WHERE Pruefername = 'weg'"));
    if (schliessen)
      db.reset();
    else
      ASSERT_TRUE(db->sichern());
    // Neither the main file nor the log may still hold the deleted marker in either case.
    EXPECT_FALSE(walTestLesen(o.path).contains(secret));
    EXPECT_FALSE(walTestLesen(o.path + "-wal").contains(secret));
  }
}
