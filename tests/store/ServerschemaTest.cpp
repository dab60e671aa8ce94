/*
 * Checks how Serverschema sets up, joins, refuses and upgrades the shared tables on a PostgreSQL
 * database from the PgTest fixture, which supplies cluster, datenbank and the open connection db.
 * Each test calls Serverschema::einrichten and branches on its Ergebnis (Angelegt, Beigetreten,
 * Aktualisiert or Abgelehnt), then inspects the database through the fixture's query helpers.
 * Delivered rows and collation results are compared against a local DbFixture file, so both
 * engines must agree. Concurrency tests start two threads, and each opens its own named
 * QSqlDatabase connection, because a Qt connection may only be used in the thread that created it.
 */
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "store/Projekte.h"
#include "store/Serverschema.h"
#include "support/PgCluster.h"
#include "support/TestSupport.h"

namespace {

// Adds query helpers over the fixture's db. Each one reports problems as non-fatal gtest failures,
// so a test keeps running and can still check that the database is left unchanged.
class ServerschemaTest : public PgTest {
 protected:
  // Lists only base tables of the current schema, sorted by name. Views are not in pg_tables, so a
  // foreign view does not show up here.
  QStringList tabellen() {
    QStringList t;
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(
        QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = current_schema() ORDER BY 1")));
    while (q.next()) t << q.value(0).toString();
    return t;
  }
  // Returns the first column of the first row. If the statement fails or yields no row, it records
  // a failure and returns an invalid QVariant, so a following toInt() gives 0 and toString() gives
  // an empty string.
  QVariant wert(const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next()) {
      ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
      return {};
    }
    return q.value(0);
  }
  // Returns the outcome so a caller can branch on it. A failure has already been recorded with the
  // statement text.
  bool ausfuehren(const QString& sql) {
    QSqlQuery q(db);
    const bool ok = q.exec(sql);
    EXPECT_TRUE(ok) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return ok;
  }
  // Every row of a table as text, in key order.
  static std::vector<QString> zeilen(QSqlQuery&& q) {
    std::vector<QString> out;
    while (q.next()) {
      QStringList z;
      // Joins the columns with '|' so that each row becomes one string and two results compare as
      // vectors. NULL comes back as an empty field, and the row order is whatever the query's
      // ORDER BY gives.
      for (int i = 0; i < q.record().count(); ++i) z << q.value(i).toString();
      out.push_back(z.join(QLatin1Char('|')));
    }
    return out;
  }
};

// On an empty database, setting up must create exactly the shared tables, none of the local-only
// ones, and a single version row holding this program's version.
TEST_F(ServerschemaTest, CreatesTheSharedTablesOnAnEmptyDatabase) {
  QString fehler;
  ASSERT_EQ(Serverschema::einrichten(db, &fehler), Serverschema::Ergebnis::Angelegt) << fehler.toStdString();
  // Sorted because tabellen() returns names in ORDER BY 1 order.
  QStringList erwartet = Serverschema::tabellen();
  erwartet.sort();
  EXPECT_EQ(tabellen(), erwartet);
  for (const QString& lokal : Serverschema::lokaleTabellen())
    EXPECT_FALSE(tabellen().contains(lokal)) << lokal.toStdString();
  EXPECT_EQ(wert(QStringLiteral("SELECT count(*) FROM Schemaversion")).toInt(), 1);
  EXPECT_EQ(wert(QStringLiteral("SELECT Version FROM Schemaversion")).toInt(), Serverschema::version());
  // Only one version row, ever.
  QSqlQuery zweite(db);
  EXPECT_FALSE(zweite.exec(QStringLiteral("INSERT INTO Schemaversion (Version) VALUES (7)")));
}

// The delivered rows of the shared tables are those of a delivered local file.
TEST_F(ServerschemaTest, HoldsTheDeliveredRowsOfTheSharedTables) {
  QString fehler;
  ASSERT_EQ(Serverschema::einrichten(db, &fehler), Serverschema::Ergebnis::Angelegt) << fehler.toStdString();
  // The delivered local file is the reference the server rows must match.
  DbFixture lokal;
  const struct {
    const char* sql;
  } abfragen[] = {
      {"SELECT MessageNumber, MessageD, MessageE FROM Messages ORDER BY MessageNumber"},
      {"SELECT TitelNumber, TitelD, TitelE FROM Titels ORDER BY TitelNumber"},
      {"SELECT Laufnummer, Pruefername, Passwort, Bemerkungen FROM Pruefer ORDER BY Laufnummer"},
      {"SELECT count(*) FROM Kunden"},
      {"SELECT count(*) FROM Projekte"},
  };
  // Each query runs on both engines, and the rows are compared as joined strings. The ORDER BY
  // clauses make the order the same on both sides.
  for (const auto& a : abfragen) {
    SCOPED_TRACE(a.sql);
    QSqlQuery server(db);
    ASSERT_TRUE(server.exec(QString::fromLatin1(a.sql))) << server.lastError().text().toStdString();
    QSqlQuery datei(lokal.db->sql());
    ASSERT_TRUE(datei.exec(QString::fromLatin1(a.sql)));
    const auto s = zeilen(std::move(server));
    EXPECT_EQ(s, zeilen(std::move(datei)));
    // Guards against two empty results matching. Count queries always yield one row, so this check
    // only has force for the first three queries.
    EXPECT_FALSE(s.empty());
  }
  // Absolute checks on top of equality, so a delivered file that had lost rows could not pass this
  // test just by matching.
  EXPECT_GT(wert(QStringLiteral("SELECT count(*) FROM Messages")).toInt(), 20);
  EXPECT_EQ(wert(QStringLiteral("SELECT Pruefername FROM Pruefer WHERE Laufnummer = 32767")).toString(),
            QStringLiteral("Administrator"));
}

TEST_F(ServerschemaTest, JoinsItsOwnDatabaseAndKeepsTheRows) {
  QString fehler;
  ASSERT_EQ(Serverschema::einrichten(db, &fehler), Serverschema::Ergebnis::Angelegt) << fehler.toStdString();
  // A row added before the second bench joins, to show that joining keeps existing data.
  ausfuehren(QStringLiteral("INSERT INTO Kunden (Pruefername) VALUES ('Müller GmbH')"));
  const int messages = wert(QStringLiteral("SELECT count(*) FROM Messages")).toInt();
  // A second bench, on its own connection.
  QSqlDatabase zweite = cluster->verbinden(datenbank);
  ASSERT_TRUE(zweite.isOpen());
  // A database already at this version is joined, not recreated. This holds on a new connection
  // and again on the original one.
  EXPECT_EQ(Serverschema::einrichten(zweite, &fehler), Serverschema::Ergebnis::Beigetreten)
      << fehler.toStdString();
  EXPECT_EQ(Serverschema::einrichten(db, &fehler), Serverschema::Ergebnis::Beigetreten)
      << fehler.toStdString();
  // The name is kept and the handle dropped before removeDatabase, because Qt complains if a
  // QSqlDatabase still refers to a connection that is being removed.
  const QString name = zweite.connectionName();
  zweite.close();
  zweite = QSqlDatabase();
  QSqlDatabase::removeDatabase(name);
  EXPECT_EQ(wert(QStringLiteral("SELECT Pruefername FROM Kunden")).toString(), QStringLiteral("Müller GmbH"));
  EXPECT_EQ(wert(QStringLiteral("SELECT count(*) FROM Messages")).toInt(), messages);
  // Still only the delivered tester row, so neither join inserted the delivered rows a second
  // time.
  EXPECT_EQ(wert(QStringLiteral("SELECT count(*) FROM Pruefer")).toInt(), 1);
  EXPECT_EQ(wert(QStringLiteral("SELECT count(*) FROM Schemaversion")).toInt(), 1);
}

// Databases that are not ours, or are ours from a newer program, are left
// exactly as they were.
TEST_F(ServerschemaTest, RefusesForeignTablesAndNewerVersions) {
  // Each case gets a fresh database, optionally has our schema set up first, and then has vorher
  // applied. Setting up must then return Abgelehnt with grund in the error text, and it must leave
  // the table list, the version and the transaction state untouched.
  const struct {
    const char* name;
    const char* vorher;  // statements that prepare the database (after our schema when `unsere`)
    bool unsere;         // our schema first
    const char* grund;   // part of the error text (%V: this program's version)
  } faelle[] = {
      {"foreign table", "CREATE TABLE kunden_alt (id integer)", false, "not R5D-XP's (kunden_alt)"},
      {"foreign view", "CREATE VIEW sicht AS SELECT 1 AS x", false, "not R5D-XP's (sicht)"},
      {"table of the same name", "CREATE TABLE Kunden (Laufnummer integer)", false,
       "lacks the table Schemaversion"},
      {"ours plus a foreign one", "CREATE TABLE bericht (x integer)", true, "not R5D-XP's (bericht)"},
      {"newer version", "UPDATE Schemaversion SET Version = Version + 1", true,
       "newer than this program's %V"},
      {"version row gone", "DELETE FROM Schemaversion", true, "no schema version"},
      {"our table dropped", "DROP TABLE Titels", true, "lacks tables of schema version %V (titels)"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    // A fresh database per case.
    TearDown();
    datenbank = cluster->neueDatenbank();
    db = cluster->verbinden(datenbank);
    ASSERT_TRUE(db.isOpen());
    QString fehler;
    if (f.unsere) {
      ASSERT_EQ(Serverschema::einrichten(db, &fehler), Serverschema::Ergebnis::Angelegt);
    }
    ausfuehren(QString::fromUtf8(f.vorher));
    const QStringList vorher = tabellen();
    // The version is only captured when our schema exists. Otherwise the max() query would fail on
    // the missing table.
    const QVariant version =
        f.unsere ? wert(QStringLiteral("SELECT max(Version) FROM Schemaversion")) : QVariant();
    EXPECT_EQ(Serverschema::einrichten(db, &fehler), Serverschema::Ergebnis::Abgelehnt);
    // Fills in this program's version. If version() were 4, for example, the expected text would
    // be "newer than this program's 4".
    const QString grund =
        QString::fromUtf8(f.grund).replace(QStringLiteral("%V"), QString::number(Serverschema::version()));
    EXPECT_TRUE(fehler.contains(grund)) << fehler.toStdString();
    EXPECT_EQ(tabellen(), vorher);
    if (f.unsere) {
      EXPECT_EQ(wert(QStringLiteral("SELECT max(Version) FROM Schemaversion")), version);
    }
    // now() is the start time of the current transaction and statement_timestamp() that of the
    // current statement. They are equal only if the statement runs in its own transaction, so a
    // BEGIN left open by einrichten would make this false.
    EXPECT_TRUE(wert(QStringLiteral("SELECT now() = statement_timestamp()")).toBool())
        << "no transaction left open";
  }
}

// An older version is brought up to date in one transaction; a failing step
// leaves it at its old version with nothing changed.
TEST_F(ServerschemaTest, UpgradesAnOlderVersionInOneTransaction) {
  QString fehler;
  ASSERT_EQ(Serverschema::einrichten(db, &fehler), Serverschema::Ergebnis::Angelegt) << fehler.toStdString();
  ausfuehren(QStringLiteral("INSERT INTO Kunden (Pruefername) VALUES ('Kunde A')"));

  // Two more steps after this program's version v; the steps up to v have
  // run when the database was created.
  const int v = Serverschema::version();
  // Builds a full step list: empty steps numbered 2 to v, which have already been applied,
  // followed by the extra steps. With v = 4, for example, it gives steps 2, 3 and 4 empty, then 5
  // and 6.
  const auto mit = [v](std::vector<Serverschema::Schritt> weitere) {
    std::vector<Serverschema::Schritt> alle;
    for (int n = 2; n <= v; ++n) alle.push_back({n, {}});
    for (Serverschema::Schritt& s : weitere) alle.push_back(std::move(s));
    return alle;
  };
  // The second statement of step v+2 names a missing table. The whole upgrade must therefore roll
  // back, including step v+1 and the first statement of step v+2.
  const std::vector<Serverschema::Schritt> kaputt = mit({
      {v + 1, {QStringLiteral("ALTER TABLE Kunden ADD COLUMN Ort text")}},
      {v + 2,
       {QStringLiteral("ALTER TABLE Kunden ADD COLUMN Land text"),
        QStringLiteral("ALTER TABLE gibt_es_nicht ADD x int")}},
  });
  EXPECT_EQ(Serverschema::einrichten(db, kaputt, &fehler), Serverschema::Ergebnis::Abgelehnt);
  EXPECT_TRUE(fehler.contains(QStringLiteral("upgrade to schema version %1 failed").arg(v + 2)))
      << fehler.toStdString();
  // Still at version v, and neither column exists. Unquoted identifiers fold to lower case, which
  // is why the columns are searched as 'ort' and 'land' in 'kunden'.
  EXPECT_EQ(wert(QStringLiteral("SELECT Version FROM Schemaversion")).toInt(), v);
  EXPECT_EQ(wert(QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE table_name = 'kunden' "
                                "AND column_name IN ('ort', 'land')"))
                .toInt(),
            0);

  const std::vector<Serverschema::Schritt> gut = mit({
      {v + 1, {QStringLiteral("ALTER TABLE Kunden ADD COLUMN Ort text")}},
      {v + 2,
       {QStringLiteral("ALTER TABLE Kunden ADD COLUMN Land text"),
        QStringLiteral("UPDATE Kunden SET Land = 'DE'")}},
  });
  // The same steps with a valid second statement. The UPDATE in step v+2 sees the column added
  // just before it in the same transaction.
  EXPECT_EQ(Serverschema::einrichten(db, gut, &fehler), Serverschema::Ergebnis::Aktualisiert)
      << fehler.toStdString();
  EXPECT_EQ(wert(QStringLiteral("SELECT Version FROM Schemaversion")).toInt(), v + 2);
  EXPECT_EQ(wert(QStringLiteral("SELECT Pruefername || '/' || Land FROM Kunden")).toString(),
            QStringLiteral("Kunde A/DE"));
  // Once up to date it is joined; the program of version v now refuses it.
  EXPECT_EQ(Serverschema::einrichten(db, gut, &fehler), Serverschema::Ergebnis::Beigetreten)
      << fehler.toStdString();
  // The default step list only reaches v, so a database at v+2 counts as newer and is refused.
  EXPECT_EQ(Serverschema::einrichten(db, &fehler), Serverschema::Ergebnis::Abgelehnt);
  EXPECT_TRUE(fehler.contains(QStringLiteral("schema version %1, newer").arg(v + 2))) << fehler.toStdString();
}

// A database a program before the result keys set up (version 1) is
// upgraded by the next set-up: its rows kept, the keys' table as a new
// database gets it, and this program's benches join it.
TEST_F(ServerschemaTest, UpgradesAVersionOneDatabaseWithTheResultKeys) {
  QString fehler;
  // With an empty step list the database is recorded at version 1, as the pruefen message further
  // down shows.
  ASSERT_EQ(Serverschema::einrichten(db, {}, &fehler), Serverschema::Ergebnis::Angelegt)
      << fehler.toStdString();
  ausfuehren(QStringLiteral("DROP TABLE Ergebnisschluessel"));  // as version 1 had it
  ausfuehren(QStringLiteral("INSERT INTO Kunden (Pruefername) VALUES ('Kunde A')"));
  // pruefen reports the older version as false and explains it in the error text.
  EXPECT_FALSE(Serverschema::pruefen(db, &fehler));
  EXPECT_TRUE(fehler.contains(QStringLiteral("schema version 1, older"))) << fehler.toStdString();

  ASSERT_EQ(Serverschema::einrichten(db, &fehler), Serverschema::Ergebnis::Aktualisiert)
      << fehler.toStdString();
  EXPECT_EQ(wert(QStringLiteral("SELECT Version FROM Schemaversion")).toInt(), Serverschema::version());
  EXPECT_TRUE(Serverschema::pruefen(db, &fehler)) << fehler.toStdString();
  EXPECT_EQ(wert(QStringLiteral("SELECT string_agg(Pruefername, ',') FROM Kunden")).toString(),
            QStringLiteral("Kunde A"));

  // Columns, types and keys as in a database set up new.
  const auto form = [](QSqlDatabase& d) {
    QSqlQuery q(d);
    q.exec(QStringLiteral(
        "SELECT column_name || ' ' || data_type || ' ' || is_nullable FROM information_schema.columns "
        "WHERE table_name = 'ergebnisschluessel' UNION ALL "
        "SELECT regexp_replace(indexdef, ' ON .*\\.', ' ON ') FROM pg_indexes WHERE tablename = "
        "'ergebnisschluessel' "
        "ORDER BY 1"));
    return zeilen(std::move(q));
  };
  // A database set up new serves as the reference for the upgraded one.
  const QString neuName = cluster->neueDatenbank();
  QSqlDatabase neu = cluster->verbinden(neuName);
  ASSERT_EQ(Serverschema::einrichten(neu, &fehler), Serverschema::Ergebnis::Angelegt) << fehler.toStdString();
  const std::vector<QString> erwartet = form(neu);
  EXPECT_EQ(form(db), erwartet);
  EXPECT_EQ(erwartet.size(), 2u) << "one column and its key";
  const QString neuVerbindung = neu.connectionName();
  neu.close();
  neu = QSqlDatabase();
  QSqlDatabase::removeDatabase(neuVerbindung);

  // A key is held once.
  ausfuehren(QStringLiteral("INSERT INTO Ergebnisschluessel VALUES ('k1')"));
  QSqlQuery zweimal(db);
  // The same key a second time must violate the table's unique index.
  EXPECT_FALSE(zweimal.exec(QStringLiteral("INSERT INTO Ergebnisschluessel VALUES ('k1')")));
}

// Two benches adding rows at the same moment get distinct numbers from the
// server: both transactions are open when the rows go in.
TEST_F(ServerschemaTest, TwoConnectionsAddingAtOnceGetDistinctNumbers) {
  QString fehler;
  ASSERT_EQ(Serverschema::einrichten(db, &fehler), Serverschema::Ergebnis::Angelegt) << fehler.toStdString();
  // Each insert leaves the number to the server and reads it back with RETURNING. The same check
  // is applied to every numbered table.
  const struct {
    const char* insert;  // returns the number the server handed out
  } faelle[] = {
      {"INSERT INTO Projekte (Projektname, Verzeichnis, Steckertyp1, Steckertyp2) VALUES ('Kabel', 1, 1, 1) "
       "RETURNING Projektnummer"},
      {"INSERT INTO Kunden (Pruefername) VALUES ('Kunde') RETURNING Laufnummer"},
      {"INSERT INTO Pruefer (Pruefername) VALUES ('Anna') RETURNING Laufnummer"},
      {"INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (1, 1, 1, 2, 2) "
       "RETURNING Laufnummer"},
      {"INSERT INTO Pruefergebnisse (Zeit, Urteil) VALUES ('2026-01-01T10:00:00', 0) RETURNING Nr"},
  };
  constexpr int JeBank = 20;
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.insert);
    std::mutex m;
    std::condition_variable cv;
    int drin = 0;  // benches whose transaction holds its first row
    std::vector<int> nummern[2];
    std::string fehlerText[2];
    // One bench on its own thread and named connection. It opens a transaction, inserts JeBank
    // rows, and after the first row waits until the other bench also holds an uncommitted row, so
    // both draw numbers while both transactions are open.
    const auto bank = [&](int b) {
      const QString name = QStringLiteral("bank-%1").arg(b);
      {
        // Scoped so that c is destroyed before removeDatabase is called at the end of the bench.
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        c.setHostName(cluster->socketOrdner());
        c.setUserName(PgCluster::benutzer());
        c.setDatabaseName(datenbank);
        // A numbering that made one bench wait for the other fails instead of hanging.
        c.setConnectOptions(QStringLiteral("options='-c lock_timeout=5000'"));
        if (!c.open()) {
          fehlerText[b] = c.lastError().text().toStdString();
        } else {
          c.transaction();
          QSqlQuery q(c);
          for (int i = 0; i < JeBank; ++i) {
            // next() is needed to reach the RETURNING value. A failed insert ends this bench's
            // loop with its error kept.
            if (!q.exec(QString::fromLatin1(f.insert)) || !q.next()) {
              fehlerText[b] = q.lastError().text().toStdString();
              break;
            }
            nummern[b].push_back(q.value(0).toInt());
            if (i == 0) {
              // Wait until the other bench holds an uncommitted row as well.
              std::unique_lock<std::mutex> l(m);
              ++drin;
              cv.notify_all();
              // If the other bench never arrives, the wait gives up after 10 seconds and the bench
              // carries on rather than hanging.
              cv.wait_for(l, std::chrono::seconds(10), [&] { return drin == 2; });
            }
          }
          // Releases the active result before committing.
          q.finish();
          if (!c.commit() && fehlerText[b].empty()) fehlerText[b] = c.lastError().text().toStdString();
          c.close();
        }
      }
      QSqlDatabase::removeDatabase(name);
      std::lock_guard<std::mutex> l(m);
      // A bench that failed to open, or stopped before its first row, still counts itself here.
      // That way the other bench is not left waiting the full 10 seconds.
      if (drin < 2) ++drin, cv.notify_all();
    };
    std::thread a(bank, 0), b(bank, 1);
    a.join();
    b.join();
    EXPECT_EQ(fehlerText[0], "");
    EXPECT_EQ(fehlerText[1], "");
    // 2 × 20 = 40 numbers in total, all distinct, starting at 1. The per-bench sizes are checked
    // as well, so a missing row cannot hide behind the distinct count.
    std::set<int> alle(nummern[0].begin(), nummern[0].end());
    alle.insert(nummern[1].begin(), nummern[1].end());
    EXPECT_EQ(nummern[0].size() + nummern[1].size(), std::size_t(2 * JeBank));
    EXPECT_EQ(alle.size(), std::size_t(2 * JeBank)) << "numbers handed out twice";
    EXPECT_EQ(*alle.begin(), 1);
  }
  // The administrator's fixed number stays clear of the handed-out ones.
  EXPECT_EQ(wert(QStringLiteral("SELECT count(*) FROM Pruefer WHERE Laufnummer = 32767")).toInt(), 1);
}

// Statements of the store that must read the same on both engines.
TEST_F(ServerschemaTest, StoreStatementsReadTheSameOnBothEngines) {
  QString fehler;
  ASSERT_EQ(Serverschema::einrichten(db, &fehler), Serverschema::Ergebnis::Angelegt) << fehler.toStdString();
  DbFixture lokal;
  // Names found regardless of letter case, umlauts folded, nothing more.
  const struct {
    const char* a;
    const char* b;
  } paare[] = {{"Müller", "MÜLLER"},  {"müller", "Müller"}, {"Muller", "Müller"},
               {"Straße", "STRASSE"}, {"Straße", "STRAßE"}, {"ÉCLAIR", "éclair"},
               {"Anna", "Anna "},     {"a%", "ab"},         {"A_B", "a_b"}};
  for (const auto& p : paare) {
    SCOPED_TRACE(std::string(p.a) + " = " + p.b);
    // The pair only has to compare the same way on both engines, whatever the result. Trailing
    // spaces and the % and _ characters are plain characters in an = comparison.
    const QString sql = QStringLiteral("SELECT CASE WHEN ? = ? COLLATE NAME_NOCASE THEN 1 ELSE 0 END");
    QSqlQuery server(db);
    ASSERT_TRUE(server.prepare(sql));
    server.addBindValue(QString::fromUtf8(p.a));
    server.addBindValue(QString::fromUtf8(p.b));
    ASSERT_TRUE(server.exec() && server.next()) << server.lastError().text().toStdString();
    const QVariant datei = lokal.db->scalar(sql, {QString::fromUtf8(p.a), QString::fromUtf8(p.b)});
    EXPECT_EQ(server.value(0).toInt(), datei.toInt());
  }
  // Rows read back in the order they arrived, as SQLite's rowid gives them.
  for (Datenbank* d : {lokal.db.get(), static_cast<Datenbank*>(nullptr)}) {
    const QStringList namen{QStringLiteral("Zora"), QStringLiteral("Anton"), QStringLiteral("Mia")};
    for (const QString& n : namen) {
      const QString sql = QStringLiteral("INSERT INTO Pruefer (Laufnummer, Pruefername) VALUES (?, ?)");
      // The numbers do not follow arrival order. "Zora" gives 100 − 40 − (90 % 7 = 6) = 54,
      // "Anton" gives 100 − 50 − 2 = 48 and "Mia" gives 100 − 30 − 0 = 70. Sorting by Laufnummer
      // would therefore give a different order from sorting by arrival.
      const int nr = 100 - int(n.size()) * 10 - int(n[0].unicode() % 7);
      if (d) {
        ASSERT_TRUE(d->exec(sql, {nr, n}));
      } else {
        QSqlQuery q(db);
        q.prepare(sql);
        q.addBindValue(nr);
        q.addBindValue(n);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
      }
    }
    // Laufnummer > 0 leaves out rows with non-positive numbers. The delivered administrator row
    // came first, so it leads the expected list.
    const QString liste = QStringLiteral("SELECT Pruefername FROM Pruefer WHERE Laufnummer>0 ORDER BY rowid");
    QStringList gelesen;
    if (d) {
      for (RecordSet rs = d->query(liste); !rs.eof(); rs.next()) gelesen << rs.value(0).toString();
    } else {
      QSqlQuery q(db);
      ASSERT_TRUE(q.exec(liste)) << q.lastError().text().toStdString();
      while (q.next()) gelesen << q.value(0).toString();
    }
    EXPECT_EQ(gelesen, (QStringList{QStringLiteral("Administrator")} + namen)) << (d ? "file" : "server");
  }
}

}  // namespace

namespace {

// A creation that fails half-way leaves the database as empty as it was.
TEST_F(ServerschemaTest, AFailedCreationLeavesNothingBehind) {
  // A type of the name of one of our tables: not a table, but it blocks CREATE TABLE.
  ausfuehren(QStringLiteral("CREATE TYPE titels AS (x integer)"));
  QString fehler;
  // The type blocks CREATE TABLE for titels part-way through the creation. Setting up must be
  // refused with the name in the error text and leave no tables behind.
  EXPECT_EQ(Serverschema::einrichten(db, &fehler), Serverschema::Ergebnis::Abgelehnt);
  EXPECT_TRUE(fehler.contains(QStringLiteral("titels"))) << fehler.toStdString();
  EXPECT_EQ(tabellen(), QStringList());
  ausfuehren(QStringLiteral("DROP TYPE titels"));
  // Once the obstacle is gone, the same database can be set up normally.
  EXPECT_EQ(Serverschema::einrichten(db, &fehler), Serverschema::Ergebnis::Angelegt) << fehler.toStdString();
}

// Two benches starting on the same empty database at once: one creates, the
// other joins what the first created.
TEST_F(ServerschemaTest, TwoBenchesSettingUpAtOnceTakeTurns) {
  // Three rounds, each on a new empty database, to catch outcomes that depend on timing.
  for (int runde = 0; runde < 3; ++runde) {
    SCOPED_TRACE(runde);
    const QString leer = cluster->neueDatenbank();
    Serverschema::Ergebnis ergebnis[2];
    std::string fehlerText[2];
    const auto bank = [&](int b) {
      const QString name = QStringLiteral("start-%1").arg(b);
      {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        c.setHostName(cluster->socketOrdner());
        c.setUserName(PgCluster::benutzer());
        c.setDatabaseName(leer);
        // A bench waiting on the other's lock fails after 20 seconds instead of hanging.
        c.setConnectOptions(QStringLiteral("options='-c lock_timeout=20000'"));
        QString fehler;
        // A connection that fails to open counts as a refusal. Its error text comes from the
        // connection.
        ergebnis[b] = c.open() ? Serverschema::einrichten(c, &fehler) : Serverschema::Ergebnis::Abgelehnt;
        fehlerText[b] = (fehler.isEmpty() ? c.lastError().text() : fehler).toStdString();
        c.close();
      }
      QSqlDatabase::removeDatabase(name);
    };
    std::thread a(bank, 0), b(bank, 1);
    a.join();
    b.join();
    // Exactly one Angelegt and one Beigetreten are expected, in either order.
    const std::multiset<Serverschema::Ergebnis> beide{ergebnis[0], ergebnis[1]};
    EXPECT_EQ(beide, (std::multiset<Serverschema::Ergebnis>{Serverschema::Ergebnis::Angelegt,
                                                            Serverschema::Ergebnis::Beigetreten}))
        << fehlerText[0] << " / " << fehlerText[1];
  }
}

// A database set up before the purge's index (version 3) gets it with the
// upgrade, its rows kept; the purge at every start then reads the index, not
// the whole table.
TEST_F(ServerschemaTest, UpgradeGivesThePurgeOfDeletedConnectionsItsIndex) {
  QString fehler;
  ASSERT_EQ(Serverschema::einrichten(db, &fehler), Serverschema::Ergebnis::Angelegt) << fehler.toStdString();
  // As version 3 had it.
  ausfuehren(QStringLiteral("DROP INDEX Verbindungen_Geloescht"));
  ausfuehren(QStringLiteral("DROP TABLE Plaetze"));
  ausfuehren(QStringLiteral("UPDATE Schemaversion SET Version = 3"));
  // Inserts 50,000 rows, of which every 5,000th (10 rows) is marked as deleted. With so few
  // matches an index scan should win once the index exists.
  ausfuehren(QStringLiteral("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2, Geloescht) "
                            "SELECT g / 100, 1, g % 96, 2, g % 96, CASE WHEN g % 5000 = 0 THEN 1 ELSE 0 END "
                            "FROM generate_series(1, 50000) g"));
  // Fresh statistics, so the planner's choice reflects the rows just added.
  ausfuehren(QStringLiteral("ANALYZE Verbindungen"));
  // Returns the EXPLAIN output of the store's purge statement as one string, used to look for the
  // index name and for a sequential scan.
  const auto plan = [this] {
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(QStringLiteral("EXPLAIN ") + Projekte::geloeschteEntfernenSql()))
        << q.lastError().text().toStdString();
    QStringList zeilen;
    while (q.next()) zeilen << q.value(0).toString();
    return zeilen.join(QLatin1Char('\n')).toStdString();
  };
  // Before the upgrade, the plan cannot use the dropped index.
  EXPECT_EQ(plan().find("verbindungen_geloescht"), std::string::npos) << plan();

  ASSERT_EQ(Serverschema::einrichten(db, &fehler), Serverschema::Ergebnis::Aktualisiert) << fehler.toStdString();
  EXPECT_TRUE(Serverschema::pruefen(db, &fehler)) << fehler.toStdString();
  EXPECT_EQ(wert(QStringLiteral("SELECT count(*) FROM Verbindungen")).toInt(), 50000);
  // Analyzed again after the upgrade, so the new index is considered with current statistics.
  ausfuehren(QStringLiteral("ANALYZE Verbindungen"));
  const std::string mitIndex = plan();
  EXPECT_NE(mitIndex.find("verbindungen_geloescht"), std::string::npos) << mitIndex;
  EXPECT_EQ(mitIndex.find("Seq Scan"), std::string::npos) << mitIndex;

  // A database set up new has the same index.
  const QString neuName = cluster->neueDatenbank();
  QSqlDatabase neu = cluster->verbinden(neuName);
  ASSERT_EQ(Serverschema::einrichten(neu, &fehler), Serverschema::Ergebnis::Angelegt) << fehler.toStdString();
  // The index definition with the schema qualifier stripped, or an empty string if the index is
  // absent.
  const auto indexdef = [](QSqlDatabase& d) {
    QSqlQuery q(d);
    q.exec(QStringLiteral("SELECT regexp_replace(indexdef, ' ON .*\\.', ' ON ') FROM pg_indexes "
                          "WHERE indexname = 'verbindungen_geloescht'"));
    return q.next() ? q.value(0).toString() : QString();
  };
  EXPECT_FALSE(indexdef(neu).isEmpty());
  EXPECT_EQ(indexdef(db), indexdef(neu));
  const QString neuVerbindung = neu.connectionName();
  neu.close();
  neu = QSqlDatabase();
  QSqlDatabase::removeDatabase(neuVerbindung);
}

}  // namespace
