/*
 * Tests Speicher, which opens a bench's data folder and serves the shared tables (gemeinsam)
 * either from the local database file or, when the folder's ini names a server URL, from
 * PostgreSQL, while local data stays in the file (lokal). Parameterized tests run on both engines
 * through SpeicherFixture and R5D_AUF_BEIDEN. Server-only tests use PgCluster and are skipped when
 * it is unavailable, except that R5D_REQUIRE_PG=1 turns the skip into a failure. Platz prepares
 * extra bench folders pointing at the same server, so several benches can open their own Speicher
 * at once.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <atomic>
#include <functional>
#include <thread>

#include "store/DataFolder.h"
#include "store/Datenbankziel.h"
#include "store/Kunden.h"
#include "store/Messungen.h"
#include "store/Projekte.h"
#include "store/Pruefer.h"
#include "store/Serverschema.h"
#include "store/Speicher.h"
#include "support/PgCluster.h"
#include "support/SpeicherFixture.h"

namespace {

// A second bench: its own data folder and local file, the same server.
struct Platz {
  // Creates the local database file in a temporary folder and writes an ini with a [server] url
  // entry. Speicher::oeffnen on this folder then joins that server. Any failure aborts the whole
  // run through qFatal.
  explicit Platz(const QString& url) {
    QString err;
    if (!Datenbank::create(databasePath(dir.path()), &err)) qFatal("%s", qPrintable(err));
    QFile ini(QDir(dir.path()).filePath(QString::fromLatin1(Datenbankziel::IniName)));
    if (!ini.open(QIODevice::WriteOnly)) qFatal("cannot write datenbank.ini");
    ini.write(QStringLiteral("[server]\nurl=%1\n").arg(url).toUtf8());
  }
  QTemporaryDir dir;
};

// The socket folder is a path, so it is percent-encoded to keep its slashes out of the URL
// structure.
QString urlFuer(PgCluster& c, const QString& datenbank) {
  return QStringLiteral("postgresql:///%1?host=%2&user=%3")
      .arg(datenbank, QString::fromLatin1(QUrl::toPercentEncoding(c.socketOrdner())), PgCluster::benutzer());
}

using SpeicherNummern = SpeicherTest;

// The numbers of customers, testers and projects stay "largest + 1" on both
// engines: a deleted top number is handed out again, a gap below is not
// filled, hidden rows and the administrator never lend theirs.
TEST_P(SpeicherNummern, LargestPlusOneAfterDeletes) {
  SpeicherFixture f(GetParam());
  Kunden kunden(*f.db);
  Pruefer pruefer(*f.db);
  Projekte projekte(*f.db, *f.lokal);
  // A row with a negative number, added before any numbering. Since the first new customer must
  // get 1, this row does not count toward "largest + 1".
  ASSERT_TRUE(f.db->exec("INSERT INTO Kunden (Laufnummer, Pruefername) VALUES (-3, 'Alt')"));

  const auto neuerKunde = [&] {
    Stammsatz k{0, "K", ""};
    EXPECT_TRUE(kunden.anlegenNeu(k));
    return k.Laufnummer;
  };
  const auto neuerPruefer = [&] {
    Stammsatz p{0, "P", ""};
    EXPECT_EQ(pruefer.anlegenNeu(p, "h"), Pruefer::Speichern::Gespeichert);
    return p.Laufnummer;
  };
  int projekt = 0;
  const auto neuesProjekt = [&] {
    // speichernUnter yields an optional, and a failure becomes −1 so that it cannot match an
    // expected number.
    return projekte.speichernUnter(QStringLiteral("P%1").arg(++projekt), 1, f.state, {}).value_or(-1);
  };
  struct Art {
    const char* name;
    std::function<int()> neu;
    std::function<bool(int)> loeschen;
  } arten[] = {
      {"Kunden", neuerKunde, [&](int n) { return kunden.loeschen(n) == Loeschergebnis::Geloescht; }},
      {"Pruefer", neuerPruefer, [&](int n) { return pruefer.loeschen(n) == Loeschergebnis::Geloescht; }},
      {"Projekte", neuesProjekt, [&](int n) { return projekte.loeschen(n); }},
  };
  // For each kind the numbers go 1, 2, 3. After deleting 3 the largest is 2, so 3 comes back.
  // After deleting 2, rows 1 and 3 remain and the next number is 4.
  for (const Art& a : arten) {
    SCOPED_TRACE(a.name);
    EXPECT_EQ(a.neu(), 1);
    EXPECT_EQ(a.neu(), 2);
    EXPECT_EQ(a.neu(), 3);
    ASSERT_TRUE(a.loeschen(3));
    EXPECT_EQ(a.neu(), 3);  // the top number comes back
    ASSERT_TRUE(a.loeschen(2));
    EXPECT_EQ(a.neu(), 4);  // a gap below the top stays
  }
  // The administrator (32767) is not the largest tester.
  EXPECT_EQ(pruefer.administrator(), 32767);
  EXPECT_TRUE(f.sink.shown.empty());
}

// Instantiates the suite once per engine.
R5D_AUF_BEIDEN(SpeicherNummern);

// Two benches adding at once through the store classes never get the same
// number, and every row is written.
TEST(SpeicherServer, TwoBenchesAddingAtOnceGetDistinctNumbers) {
  QString grund;
  PgCluster* c = PgCluster::instanz(&grund);
  if (!c) {
    if (qEnvironmentVariable("R5D_REQUIRE_PG") == QLatin1String("1")) FAIL() << grund.toStdString();
    GTEST_SKIP() << grund.toStdString();
  }
  SpeicherFixture f(Engine::Server);
  ASSERT_TRUE(f.speicher->istServer());
  // Two bench folders besides the fixture's own, both joined to the fixture's server.
  Platz a(f.url), b(f.url);
  constexpr int JePlatz = 25;
  std::atomic<int> fehler{0};
  // A start barrier. A bench that fails to open still counts itself, so the other one does not
  // spin forever.
  std::atomic<int> bereit{0};
  const auto arbeiten = [&](const QString& ordner, int platz) {
    RecordingMessageSink sink;
    QString err;
    std::unique_ptr<Speicher> s =
        Speicher::oeffnen(ordner, QString(), &err, QStringLiteral("Platz%1").arg(platz));
    if (!s || !s->istServer()) {
      ++fehler;
      ++bereit;
      return;
    }
    s->setErrorSink(&sink);
    AppState state;
    Kunden kunden(s->gemeinsam());
    Pruefer pruefer(s->gemeinsam());
    Projekte projekte(s->gemeinsam(), s->lokal());
    Messungen messungen(s->gemeinsam());
    ++bereit;
    while (bereit.load() < 2) std::this_thread::yield();
    for (int i = 0; i < JePlatz; ++i) {
      Stammsatz k{0, QStringLiteral("K%1-%2").arg(platz).arg(i), ""};
      if (!kunden.anlegenNeu(k)) ++fehler;
      Stammsatz p{0, QStringLiteral("P%1-%2").arg(platz).arg(i), ""};
      if (pruefer.anlegenNeu(p, "h") != Pruefer::Speichern::Gespeichert) ++fehler;
      if (!projekte.speichernUnter(QStringLiteral("Kabel %1-%2").arg(platz).arg(i), 1, state, {})) ++fehler;
      if (messungen.anlegen(77, false, false, "2026-12-13", "12:00:00") <= 0) ++fehler;
    }
    // Any message shown to the bench counts as a failure as well.
    fehler += int(sink.shown.size());
  };
  std::thread t1(arbeiten, a.dir.path(), 1);
  std::thread t2(arbeiten, b.dir.path(), 2);
  t1.join();
  t2.join();
  EXPECT_EQ(fehler.load(), 0);
  // Each table must hold exactly the numbers 1 to 50, each once. For Kunden and Pruefer, rows with
  // non-positive numbers and the administrator row are filtered out.
  struct Tabelle {
    const char* sql;
    int von, bis;
  } tabellen[] = {
      {"SELECT Laufnummer FROM Kunden WHERE Laufnummer > 0", 1, 2 * JePlatz},
      {"SELECT Laufnummer FROM Pruefer WHERE Laufnummer > 0 AND Pruefername <> 'Administrator'", 1,
       2 * JePlatz},
      {"SELECT Projektnummer FROM Projekte", 1, 2 * JePlatz},
      {"SELECT Nr FROM Messungen WHERE Projektnummer = 77", 1, 2 * JePlatz},
  };
  for (const Tabelle& t : tabellen) {
    SCOPED_TRACE(t.sql);
    QSet<int> nummern;
    int zeilen = 0;
    for (RecordSet rs = f.db->query(t.sql); !rs.eof(); rs.next(), ++zeilen)
      nummern.insert(rs.value(0).toInt());
    EXPECT_EQ(zeilen, 2 * JePlatz);
    EXPECT_EQ(nummern.size(), 2 * JePlatz);  // none twice
    QSet<int> erwartet;
    for (int n = t.von; n <= t.bis; ++n) erwartet.insert(n);
    EXPECT_EQ(nummern, erwartet);  // and none skipped
  }
}

// Joining only: a database not set up, one of another version or with
// foreign tables is refused with what to do, and left as it was.
TEST(SpeicherServer, JoinsOnlyADatabaseSetUpAtThisVersion) {
  QString grund;
  PgCluster* c = PgCluster::instanz(&grund);
  if (!c) {
    if (qEnvironmentVariable("R5D_REQUIRE_PG") == QLatin1String("1")) FAIL() << grund.toStdString();
    GTEST_SKIP() << grund.toStdString();
  }
  // For each case a new database is prepared. Opening a bench on it must either succeed or be
  // refused with the given advice and the database's name, and in both cases the table count must
  // stay the same.
  struct Case {
    const char* label;
    bool einrichten;
    const char* danach;  // run after setting up (or on the empty database)
    const char* meldung;
  } cases[] = {
      {"empty", false, nullptr, "run r5d init --database URL"},
      {"foreign tables only", false, "CREATE TABLE fremd (x integer)", "not set up by R5D-XP"},
      {"older version", true, "UPDATE Schemaversion SET Version = 0",
       "run r5d init --database URL to upgrade"},
      {"newer version", true, "UPDATE Schemaversion SET Version = 99", "update the program on this bench"},
      {"set up", true, nullptr, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    const QString name = c->neueDatenbank();
    QSqlDatabase pg = c->verbinden(name);
    QString err;
    if (k.einrichten) ASSERT_EQ(Serverschema::einrichten(pg, &err), Serverschema::Ergebnis::Angelegt);
    if (k.danach) ASSERT_TRUE(QSqlQuery(pg).exec(QString::fromLatin1(k.danach)));
    // Counts the tables of the current schema, returning −1 if the query fails.
    const auto tabellen = [&] {
      QSqlQuery q(pg);
      q.exec("SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()");
      return q.next() ? q.value(0).toInt() : -1;
    };
    const int vorher = tabellen();

    Platz platz(urlFuer(*c, name));
    std::unique_ptr<Speicher> s = Speicher::oeffnen(platz.dir.path(), QString(), &err);
    if (!k.meldung) {
      ASSERT_TRUE(s) << err.toStdString();
      EXPECT_TRUE(s->istServer());
      EXPECT_TRUE(s->gemeinsam().istServer());
      EXPECT_FALSE(s->lokal().istServer());
      EXPECT_NE(&s->gemeinsam(), &s->lokal());
    } else {
      EXPECT_FALSE(s);
      EXPECT_TRUE(err.contains(QLatin1String(k.meldung))) << err.toStdString();
      // Checks that the refusal names the database, using the prefix the cluster gives its test
      // databases.
      EXPECT_TRUE(err.contains(QLatin1String("r5d_test_"))) << err.toStdString();  // names the database
    }
    EXPECT_EQ(tabellen(), vorher);  // nothing created
    const QString verbindung = pg.connectionName();
    pg.close();
    pg = QSqlDatabase();
    QSqlDatabase::removeDatabase(verbindung);
  }
}

using SpeicherWahl = SpeicherTest;

// Without a server both halves are the one local file; the file's own tools
// work there and refuse on a server with a message.
TEST_P(SpeicherWahl, LocalToolsOnlyOnTheFile) {
  // On the file engine both halves are the same object. execScript and compactInto succeed only
  // there, and on a server each refuses with one message, two messages in all.
  SpeicherFixture f(GetParam());
  EXPECT_EQ(f.speicher->istServer(), server());
  EXPECT_EQ(f.db == f.lokal, !server());
  EXPECT_EQ(f.db->istServer(), server());
  EXPECT_FALSE(f.lokal->istServer());
  EXPECT_EQ(f.db->execScript("SELECT 1;"), !server());
  const QString ziel = QDir(f.dataDir()).filePath("kompakt.mdb");
  EXPECT_EQ(f.db->compactInto(ziel), !server());
  EXPECT_EQ(QFile::exists(ziel), !server());
  if (server()) {
    ASSERT_EQ(f.sink.shown.size(), 2u);
    EXPECT_TRUE(f.sink.shown[0].text.contains("local database file only"));
    EXPECT_TRUE(f.sink.shown[1].text.contains("local database file only"));
  } else {
    EXPECT_TRUE(f.sink.shown.empty());
  }
  // A lock outside a transaction is a mistake of the caller on both.
  EXPECT_FALSE(f.db->sperren("Kunden"));
  EXPECT_TRUE(f.db->transaction([&] { return f.db->sperren("Kunden"); }));
}

R5D_AUF_BEIDEN(SpeicherWahl);

TEST(SpeicherLokal, ALocalTargetIsNotAServerAndABadUrlIsRefused) {
  QString err;
  // A local target is not something Datenbank::verbinden can connect to.
  EXPECT_FALSE(Datenbank::verbinden(Datenbankziel::lokal(), &err));
  EXPECT_TRUE(err.contains("no server given")) << err.toStdString();
  QTemporaryDir dir;
  ASSERT_TRUE(Datenbank::create(databasePath(dir.path()), &err));
  err.clear();
  // A URL that is not a PostgreSQL one is refused with an error text. An empty URL then opens the
  // folder's file for both halves.
  EXPECT_FALSE(Speicher::oeffnen(dir.path(), "http://server/db", &err));
  EXPECT_FALSE(err.isEmpty());
  std::unique_ptr<Speicher> s = Speicher::oeffnen(dir.path(), QString(), &err);
  ASSERT_TRUE(s) << err.toStdString();
  EXPECT_FALSE(s->istServer());
  EXPECT_EQ(&s->gemeinsam(), &s->lokal());
}

}  // namespace
