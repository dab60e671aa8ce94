#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <atomic>
#include <thread>

#include "store/Datenbank.h"
#include "store/Datenbankziel.h"
#include "store/Projektbelegung.h"
#include "store/Projekte.h"
#include "store/Projektstand.h"
#include "store/Serverschema.h"
#include "support/Kindprozess.h"
#include "support/PgCluster.h"
#include "support/SpeicherFixture.h"

namespace {

// A list of n rows 1/k - 2/k.
Verbindungsliste liste(int n, int erster = 1) {
  std::vector<ConnectionRow> z;
  for (int k = erster; k < erster + n; ++k) z.push_back(ConnectionRow{0, 1, k, 2, k, false});
  return Verbindungsliste(std::move(z));
}

// The stored list of a project as (Conn1, Pin1, Conn2, Pin2) rows.
std::vector<ConnectionRow> gespeichert(Datenbank& db, int nr) {
  std::vector<ConnectionRow> out = Projekte(db).verbindungen(nr);
  for (ConnectionRow& r : out) r.Laufnummer = 0;
  return out;
}

// A project row as a bench's save-as writes it.
void projekt(SpeicherFixture& f, int nr) {
  ASSERT_TRUE(Projekte(*f.db, *f.lokal).anlegen(nr, QStringLiteral("Kabel %1").arg(nr), 1, f.state));
}

// Another bench joined to the fixture's server.
std::unique_ptr<Datenbank> andererPlatz(const SpeicherFixture& f, const QString& platz) {
  QString fehler;
  const auto ziel = Datenbankziel::waehlen(QString(), f.url, &fehler);
  EXPECT_TRUE(ziel) << fehler.toStdString();
  if (!ziel) return nullptr;
  std::unique_ptr<Datenbank> d = Datenbank::verbinden(*ziel, &fehler, platz);
  EXPECT_TRUE(d) << fehler.toStdString();
  return d;
}

// ---- the change stamp ------------------------------------------------------

using ProjektstandStore = SpeicherTest;

// Every save stores the list and, on the server, gives the project a new
// stamp naming this bench; the file keeps none and needs none.
TEST_P(ProjektstandStore, ASaveStoresTheListAndStampsTheProject) {
  SpeicherFixture f(GetParam());
  projekt(f, 3);
  projekt(f, 4);
  Projektstand stand(*f.db, QStringLiteral("Platz A"));
  const std::optional<Stand> vorher = stand.lesen(3);
  ASSERT_TRUE(vorher);
  EXPECT_FALSE(stand.lesen(99)) << "no project, no stamp";

  ASSERT_EQ(stand.speichern(3, liste(3), vorher->nummer), Projektstand::Ergebnis::Gespeichert);
  EXPECT_EQ(gespeichert(*f.db, 3), liste(3).zeilen());
  EXPECT_TRUE(gespeichert(*f.db, 4).empty()) << "only the project saved";
  const std::optional<Stand> nachher = stand.lesen(3);
  ASSERT_TRUE(nachher);
  EXPECT_EQ(nachher->nummer, stand.stand().nummer);
  if (server()) {
    EXPECT_NE(nachher->nummer, vorher->nummer);
    EXPECT_NE(nachher->nummer, stand.lesen(4)->nummer) << "no two projects share a stamp";
    EXPECT_EQ(nachher->platz, QStringLiteral("Platz A"));
    EXPECT_TRUE(nachher->zeit.isValid());
    EXPECT_LE(std::abs(nachher->zeit.secsTo(QDateTime::currentDateTime())), 60);
    // An outdated stamp stores nothing, on the project nor beside it.
    EXPECT_EQ(stand.speichern(3, liste(1, 40), vorher->nummer), Projektstand::Ergebnis::Geaendert);
    EXPECT_EQ(gespeichert(*f.db, 3), liste(3).zeilen());
    EXPECT_EQ(stand.speichern(99, liste(1), 0), Projektstand::Ergebnis::Fehlt);
    EXPECT_EQ(
        f.db->scalar(QStringLiteral("SELECT COUNT(*) FROM Verbindungen WHERE Projektnummer = 99")).toInt(),
        0);
  } else {
    // One bench: a second save with the stamp it opened at goes through.
    EXPECT_EQ(nachher->nummer, 0);
    EXPECT_EQ(stand.speichern(3, liste(2, 10), vorher->nummer), Projektstand::Ergebnis::Gespeichert);
    EXPECT_EQ(gespeichert(*f.db, 3), liste(2, 10).zeilen());
  }
  EXPECT_TRUE(f.sink.shown.empty()) << "no statement failed";
}

R5D_AUF_BEIDEN(ProjektstandStore);

// Store tests that need the server and a second bench on it.
class ZweiPlaetze : public ::testing::Test {
 protected:
  void SetUp() override {
    QString grund;
    if (!PgCluster::instanz(&grund)) {
      if (qEnvironmentVariable("R5D_REQUIRE_PG") == QLatin1String("1"))
        FAIL() << "R5D_REQUIRE_PG=1 but the private PostgreSQL cluster is not available: "
               << grund.toStdString();
      GTEST_SKIP() << "no private PostgreSQL cluster: " << grund.toStdString();
    }
    f = std::make_unique<SpeicherFixture>(Engine::Server);
    b = andererPlatz(*f, QStringLiteral("Platz B"));
    ASSERT_TRUE(b);
    b->setErrorSink(&f->sink);
  }
  std::unique_ptr<SpeicherFixture> f;
  std::unique_ptr<Datenbank> b;  // the other bench's connection
};

// Two benches open the same project; what the second saves never silently
// replaces what the first saved meanwhile: it is told who saved and when,
// and "keep mine" (saving again with that stamp) or "take theirs" (reading
// what is stored) is its choice.
TEST_F(ZweiPlaetze, ASaveOverAnotherBenchsSaveIsRefusedAndNamesTheBench) {
  projekt(*f, 5);
  Projektstand a(*f->db, QStringLiteral("Platz A"));
  Projektstand bStand(*b, QStringLiteral("Platz B"));
  const qint64 geoeffnetA = a.lesen(5)->nummer;
  const qint64 geoeffnetB = bStand.lesen(5)->nummer;
  ASSERT_EQ(geoeffnetA, geoeffnetB);

  ASSERT_EQ(bStand.speichern(5, liste(2, 20), geoeffnetB), Projektstand::Ergebnis::Gespeichert);
  const Stand vonB = bStand.stand();

  ASSERT_EQ(a.speichern(5, liste(4), geoeffnetA), Projektstand::Ergebnis::Geaendert);
  EXPECT_EQ(a.stand().nummer, vonB.nummer);
  EXPECT_EQ(a.stand().platz, QStringLiteral("Platz B"));
  EXPECT_EQ(a.stand().zeit, vonB.zeit);
  // Take theirs: what is stored is B's list, untouched by A's attempt.
  EXPECT_EQ(gespeichert(*f->db, 5), liste(2, 20).zeilen());

  // Keep mine: saved over B's, with the stamp just reported.
  ASSERT_EQ(a.speichern(5, liste(4), a.stand().nummer), Projektstand::Ergebnis::Gespeichert);
  EXPECT_EQ(gespeichert(*b, 5), liste(4).zeilen());
  // Now B's next save meets A's.
  ASSERT_EQ(bStand.speichern(5, liste(1, 50), vonB.nummer), Projektstand::Ergebnis::Geaendert);
  EXPECT_EQ(bStand.stand().platz, QStringLiteral("Platz A"));
  EXPECT_EQ(gespeichert(*b, 5), liste(4).zeilen());
  EXPECT_TRUE(f->sink.shown.empty()) << "a changed project is no failure";
}

// A bench whose save starts while another bench's save of the same project
// is not committed yet waits for it and then finds the project changed: no
// moment lets both saves through.
TEST_F(ZweiPlaetze, ASaveWaitingForAnotherBenchsSaveFindsTheProjectChanged) {
  projekt(*f, 6);
  const qint64 geoeffnet = Projektstand(*f->db, QStringLiteral("Platz A")).lesen(6)->nummer;
  // B's save in the middle of its transaction: stamp raised, list written.
  ASSERT_TRUE(b->sql().transaction());
  {
    QSqlQuery q(b->sql());
    ASSERT_TRUE(
        q.exec(QStringLiteral("UPDATE Projekte SET Stand = nextval('projektstand'), StandPlatz = 'Platz B' "
                              "WHERE Projektnummer = 6")))
        << q.lastError().text().toStdString();
    ASSERT_TRUE(
        q.exec(QStringLiteral("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) "
                              "VALUES (6, 1, 9, 1, 10)")));
  }
  std::atomic<int> ergebnis{-1};
  std::string fehler;
  const QString url = f->url;
  std::thread bankA([&] {
    // A connection belongs to the thread that opened it.
    QString grund;
    const auto ziel = Datenbankziel::waehlen(QString(), url, &grund);
    std::unique_ptr<Datenbank> a =
        ziel ? Datenbank::verbinden(*ziel, &grund, QStringLiteral("Platz A")) : nullptr;
    if (!a) {
      fehler = grund.toStdString();
      ergebnis = 99;
      return;
    }
    ergebnis = int(Projektstand(*a, QStringLiteral("Platz A")).speichern(6, liste(3), geoeffnet));
  });
  QThread::msleep(400);
  EXPECT_EQ(ergebnis.load(), -1) << "A waits for B's transaction";
  ASSERT_TRUE(b->sql().commit());
  bankA.join();
  ASSERT_NE(ergebnis.load(), 99) << fehler;
  EXPECT_EQ(ergebnis.load(), int(Projektstand::Ergebnis::Geaendert));
  std::vector<ConnectionRow> nurB{ConnectionRow{0, 1, 9, 1, 10, false}};
  EXPECT_EQ(gespeichert(*f->db, 6), nurB);
}

// A server database of the first version is brought to the stamp: its
// projects get distinct stamps, the columns and tables are those of a new
// database, and the saves work on the old rows.
TEST_F(ZweiPlaetze, AnOlderServerDatabaseIsUpgradedToTheStamp) {
  projekt(*f, 7);
  projekt(*f, 8);
  // Back to the first version, as older programs set it up.
  QSqlDatabase& roh = b->sql();
  const auto spalten = [&roh] {
    QStringList s;
    QSqlQuery q(roh);
    q.exec(
        QStringLiteral("SELECT table_name || '.' || column_name || ':' || data_type || ':' || "
                       "COALESCE(column_default, '') FROM information_schema.columns "
                       "WHERE table_schema = current_schema() ORDER BY 1"));
    while (q.next()) s << q.value(0).toString();
    return s;
  };
  const QStringList neu = spalten();
  ASSERT_TRUE(neu.contains(QStringLiteral("projekte.stand:bigint:nextval('projektstand'::regclass)")))
      << neu.join(QLatin1Char('\n')).toStdString();
  for (const char* sql :
       {"ALTER TABLE Projekte DROP COLUMN Stand", "ALTER TABLE Projekte DROP COLUMN StandPlatz",
        "ALTER TABLE Projekte DROP COLUMN StandZeit", "DROP SEQUENCE Projektstand",
        "DROP TABLE Projektbelegung", "UPDATE Schemaversion SET Version = 1"}) {
    QSqlQuery q(roh);
    ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << sql << ": " << q.lastError().text().toStdString();
  }
  QString fehler;
  EXPECT_FALSE(Serverschema::pruefen(roh, &fehler)) << "this program does not join the old version";
  EXPECT_EQ(Serverschema::einrichten(roh, &fehler), Serverschema::Ergebnis::Aktualisiert)
      << fehler.toStdString();
  EXPECT_TRUE(Serverschema::pruefen(roh, &fehler)) << fehler.toStdString();
  EXPECT_EQ(spalten(), neu);

  Projektstand a(*b, QStringLiteral("Platz A"));
  const std::optional<Stand> s7 = a.lesen(7), s8 = a.lesen(8);
  ASSERT_TRUE(s7 && s8);
  EXPECT_NE(s7->nummer, s8->nummer);
  EXPECT_EQ(a.speichern(7, liste(2), s7->nummer), Projektstand::Ergebnis::Gespeichert);
  EXPECT_EQ(a.speichern(7, liste(2), s7->nummer), Projektstand::Ergebnis::Geaendert);
  Projektbelegung belegung(*b, QStringLiteral("Platz B"));
  EXPECT_TRUE(belegung.belegen(8));
}

// ---- projects open at other benches ------------------------------------------

using ProjektbelegungStore = SpeicherTest;

// One bench: its own open project never stands in the way of a delete (the
// project dialog decides about that), and nothing names another bench.
TEST_P(ProjektbelegungStore, ABenchsOwnOpenProjectDoesNotBlockItsDelete) {
  SpeicherFixture f(GetParam());
  projekt(f, 2);
  Projektbelegung belegung(*f.db, QStringLiteral("Platz A"));
  EXPECT_FALSE(belegung.belegen(42)) << "no such project";
  EXPECT_EQ(belegung.belegt(), 0);
  ASSERT_TRUE(belegung.belegen(2));
  EXPECT_EQ(belegung.belegt(), 2);
  EXPECT_FALSE(belegung.belegtVon(2));
  QString platz = QStringLiteral("unberuehrt");
  EXPECT_EQ(belegung.loeschen(2, &platz), Projektbelegung::Loeschergebnis::Geloescht);
  EXPECT_EQ(platz, QStringLiteral("unberuehrt"));
  EXPECT_FALSE(Projekte(*f.db).laden(2));
  EXPECT_TRUE(f.sink.shown.empty());
}

R5D_AUF_BEIDEN(ProjektbelegungStore);

// A project open at bench B is not deleted by bench A, which learns B's
// name; once B has let go of it - released, connection closed, or its
// session ended by the server - A deletes it.
TEST_F(ZweiPlaetze, AProjectOpenAtAnotherBenchIsNotDeletedUntilThatBenchLetsGo) {
  enum class Ende { Freigegeben, Geschlossen, Beendet };
  const struct {
    Ende ende;
    const char* name;
  } faelle[] = {
      {Ende::Freigegeben, "released"}, {Ende::Geschlossen, "closed"}, {Ende::Beendet, "terminated"}};
  int nr = 10;
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.name);
    ++nr;
    projekt(*f, nr);
    projekt(*f, nr + 100);
    if (!b) b = andererPlatz(*f, QStringLiteral("Platz B"));
    ASSERT_TRUE(b);
    auto beiB = std::make_unique<Projektbelegung>(*b, QStringLiteral("Platz B"));
    ASSERT_TRUE(beiB->belegen(nr));
    Projektbelegung a(*f->db, QStringLiteral("Platz A"));
    ASSERT_TRUE(a.belegen(nr)) << "two benches may have it open at once";

    EXPECT_EQ(a.belegtVon(nr), QStringLiteral("Platz B"));
    EXPECT_FALSE(a.belegtVon(nr + 100)) << "only the project B opened";
    EXPECT_EQ(beiB->belegtVon(nr), QStringLiteral("Platz A"));
    QString platz;
    EXPECT_EQ(a.loeschen(nr, &platz), Projektbelegung::Loeschergebnis::Belegt);
    EXPECT_EQ(platz, QStringLiteral("Platz B"));
    EXPECT_TRUE(Projekte(*f->db).laden(nr)) << "nothing deleted";
    EXPECT_EQ(a.loeschen(nr + 100, &platz), Projektbelegung::Loeschergebnis::Geloescht);
    a.freigeben();

    switch (fall.ende) {
      case Ende::Freigegeben:
        beiB->freigeben();
        break;
      case Ende::Geschlossen:
        beiB.reset();  // without a word to the server: the connection just ends
        b.reset();
        break;
      case Ende::Beendet: {
        const QVariant pid = b->scalar(QStringLiteral("SELECT pg_backend_pid()"));
        ASSERT_TRUE(f->db->scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}).toBool());
        break;
      }
    }
    // The server ends a session a moment after it was told to.
    QElapsedTimer t;
    t.start();
    while (a.belegtVon(nr) && t.elapsed() < 5000) QThread::msleep(20);
    EXPECT_FALSE(a.belegtVon(nr));
    EXPECT_EQ(a.loeschen(nr, &platz), Projektbelegung::Loeschergebnis::Geloescht);
    EXPECT_FALSE(Projekte(*f->db).laden(nr));
    if (fall.ende == Ende::Beendet) {
      beiB.reset();
      b.reset();
      f->sink.shown.clear();  // B's release on a connection the server ended
    }
  }
  EXPECT_TRUE(f->sink.shown.empty());
}

// A bench killed with SIGKILL holds nothing: the server finds its connection
// gone, and the name row it left behind names no one.
TEST_F(ZweiPlaetze, ABenchKilledWithSigkillNoLongerBlocksTheDelete) {
  projekt(*f, 30);
  Kind bank;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("R5D_KIND_URL"), f->url);
  env.insert(QStringLiteral("R5D_KIND_PROJEKT"), QStringLiteral("30"));
  env.insert(QStringLiteral("R5D_KIND_PLATZ"), QStringLiteral("Platz K"));
  bank.p.setProcessEnvironment(env);
  bank.p.start(QStringLiteral(R5D_BELEGUNG_KIND), QStringList{});
  ASSERT_TRUE(bank.p.waitForStarted(5000));
  ASSERT_EQ(bank.zeile(), QByteArray("belegt"));

  Projektbelegung a(*f->db, QStringLiteral("Platz A"));
  QString platz;
  EXPECT_EQ(a.loeschen(30, &platz), Projektbelegung::Loeschergebnis::Belegt);
  EXPECT_EQ(platz, QStringLiteral("Platz K"));

  bank.p.kill();  // SIGKILL: no release, no goodbye to the server
  ASSERT_TRUE(bank.p.waitForFinished(5000));
  QElapsedTimer t;
  t.start();
  while (a.belegtVon(30) && t.elapsed() < 5000) QThread::msleep(20);
  EXPECT_FALSE(a.belegtVon(30));
  EXPECT_EQ(
      f->db->scalar(QStringLiteral("SELECT COUNT(*) FROM Projektbelegung WHERE Projektnummer = 30")).toInt(),
      1)
      << "the dead bench's name row is still there, and counts for nothing";
  EXPECT_EQ(a.loeschen(30, &platz), Projektbelegung::Loeschergebnis::Geloescht);
  // The next bench that opens a project clears rows without their lock.
  projekt(*f, 31);
  ASSERT_TRUE(b);
  b->exec(QStringLiteral("INSERT INTO Projektbelegung (Projektnummer, Platz, Pid) VALUES (31, 'Tot', 1)"));
  Projektbelegung beiB(*b, QStringLiteral("Platz B"));
  ASSERT_TRUE(beiB.belegen(31));
  EXPECT_EQ(a.belegtVon(31), QStringLiteral("Platz B"));
  EXPECT_EQ(f->db->scalar(QStringLiteral("SELECT string_agg(Platz, ',') FROM Projektbelegung")).toString(),
            QStringLiteral("Platz B"));
  EXPECT_TRUE(f->sink.shown.empty());
}

}  // namespace
