#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include "store/DataFolder.h"
#include "store/Ergebnisablage.h"
#include "store/Meldungen.h"
#include "support/Serverausfall.h"
#include "support/SpeicherFixture.h"

namespace {

using Urteil = Pruefergebnisse::Urteil;
using Ablage = Ergebnisablage::Ablage;

// Cable `folge` of a series that starts two minutes before midnight, one
// cable a minute: cables 1 and 2 on the first day, the rest on the next.
Ergebnisablage::Satz kabel(int folge, Urteil u, bool mitMessung = true) {
  Ergebnisablage::Satz s;
  s.schluessel = Ergebnisablage::neuerSchluessel();
  s.mitMessung = mitMessung;
  s.verbindungsFehler = u == Urteil::Defekt;
  s.wackelkontaktFehler = u == Urteil::Wackelkontakt;
  const QDateTime t = QDateTime(QDate(2026, 3, 1), QTime(23, 57)).addSecs(60 * folge);
  s.datum = t.date().toString(QStringLiteral("yyyy-MM-dd"));
  s.uhrzeit = t.time().toString(QStringLiteral("HH:mm:ss"));
  Pruefergebnisse::Ergebnis& e = s.ergebnis;
  e.projektNr = 7;
  e.projekt = QStringLiteral("Kabel1");
  e.kunde = QString::fromUtf8("Müller");
  e.pruefer = QStringLiteral("Administrator");
  e.platz = QStringLiteral("Testplatz");
  e.serie = QStringLiteral("s1");
  e.folge = folge;
  e.zeit = t;
  e.urteil = u;
  if (u == Urteil::Defekt) e.detail = QStringLiteral("fehlt 1/5-2/5");
  return s;
}

// Every row of a statement, columns joined by '|'.
QStringList zeilen(Datenbank& db, const char* sql) { return zeilenAlsText(db, sql); }

// What the shared data holds of the series: test records in the order they
// were stored, history rows, day counts and defect contacts.
QStringList messungen(Datenbank& db) {
  return zeilen(db,
                "SELECT Nr, VerbindungsFehler, WackelkontaktFehler, Datum, Uhrzeit, Projektnummer "
                "FROM Messungen ORDER BY rowid");
}
QStringList verlauf(Datenbank& db) {
  return zeilen(db, "SELECT Folge, Zeit, Urteil, Detail, Platz FROM Pruefergebnisse ORDER BY Nr");
}
QStringList tage(Datenbank& db) {
  return zeilen(db,
                "SELECT Datum, Geprueft, Ok, Defekt, Wackelkontakt FROM Pruefergebnisse_Tage ORDER BY Datum");
}
QStringList fehlerstellen(Datenbank& db) {
  return zeilen(db,
                "SELECT Datum, Kontakt, Anzahl FROM Pruefergebnisse_Fehlerstellen ORDER BY Datum, Kontakt");
}

// ---------------------------------------------------------------------------
// Both engines: a reachable store keeps each cable at once, as the series
// always wrote it.

class ErgebnisablageStore : public SpeicherTest {
 protected:
  SpeicherFixture f{GetParam()};
};

TEST_P(ErgebnisablageStore, StoresEachCableWithItsRecordHistoryAndDayCounts) {
  Ergebnisablage ablage(*f.speicher);
  const struct {
    Urteil urteil;
    bool mitMessung;
    int nr;  // the test record's number, 0 without one
  } faelle[] = {
      {Urteil::OK, true, 1},
      {Urteil::Defekt, true, 2},
      {Urteil::Wackelkontakt, false, 0},
      {Urteil::OK, true, 3},
  };
  int folge = 0;
  for (const auto& c : faelle) {
    SCOPED_TRACE(folge + 1);
    const Ergebnisablage::Abgelegt a = ablage.ablegen(kabel(++folge, c.urteil, c.mitMessung));
    EXPECT_EQ(a.ablage, Ablage::Gespeichert);
    EXPECT_EQ(a.nr, c.nr);
    EXPECT_FALSE(a.verbindungVerloren);
  }
  EXPECT_EQ(messungen(*f.db), QStringList({"1|0|0|2026-03-01|23:58:00|7", "2|1|0|2026-03-01|23:59:00|7",
                                           "3|0|0|2026-03-02|00:01:00|7"}));
  EXPECT_EQ(
      verlauf(*f.db),
      QStringList({"1|2026-03-01T23:58:00|0||Testplatz", "2|2026-03-01T23:59:00|1|fehlt 1/5-2/5|Testplatz",
                   "3|2026-03-02T00:00:00|2||Testplatz", "4|2026-03-02T00:01:00|0||Testplatz"}));
  EXPECT_EQ(tage(*f.db), QStringList({"2026-03-01|2|1|1|0", "2026-03-02|2|1|0|1"}));
  EXPECT_EQ(fehlerstellen(*f.db), QStringList({"2026-03-01|5|1", "2026-03-01|101|1"}));
  EXPECT_EQ(ablage.wartend(), 0);
  EXPECT_EQ(ablage.nachreichen(), 0);
  EXPECT_EQ(f.lokal->scalar("SELECT COUNT(*) FROM Ergebniswarteschlange").toInt(), 0);
  EXPECT_TRUE(f.sink.shown.empty());
  if (server()) {
    EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Ergebnisschluessel").toInt(), 4);
  }
}

// A statement that fails on a reachable store keeps nothing, neither in the
// shared data nor in the queue, and is told as before.
// A statement that fails: on the file nothing can keep the result, and the
// caller learns why (it tells the operator, no database box does); on a
// server that answers but refuses, the bench's queue keeps it.
TEST_P(ErgebnisablageStore, AFailingStatementIsQueuedOnAServerAndReportedOnTheFile) {
  Ergebnisablage ablage(*f.speicher);
  QSqlQuery weg(f.db->sql());  // not prepared: the server prepares no DROP
  ASSERT_TRUE(weg.exec(QStringLiteral("DROP TABLE Pruefergebnisse_Tage")))
      << weg.lastError().text().toStdString();
  const Ergebnisablage::Abgelegt a = ablage.ablegen(kabel(1, Urteil::OK));
  EXPECT_EQ(a.ablage, server() ? Ablage::Warteschlange : Ablage::Fehlgeschlagen);
  EXPECT_TRUE(a.grund.contains(QStringLiteral("pruefergebnisse_tage"), Qt::CaseInsensitive))
      << a.grund.toStdString();
  EXPECT_FALSE(a.verbindungVerloren);
  EXPECT_FALSE(f.db->verbindungVerloren());
  EXPECT_TRUE(f.sink.shown.empty()) << "the caller tells it in the operator's words";
  EXPECT_TRUE(messungen(*f.db).isEmpty());
  EXPECT_TRUE(verlauf(*f.db).isEmpty());
  EXPECT_EQ(f.lokal->scalar("SELECT COUNT(*) FROM Ergebniswarteschlange").toInt(), server() ? 1 : 0);
}

R5D_AUF_BEIDEN(ErgebnisablageStore);

// ---------------------------------------------------------------------------
// The server goes away.

class Serververlust : public SpeicherTest {
 protected:
  SpeicherFixture f{GetParam()};
  QString name;  // the fixture's database on the cluster

  void SetUp() override {
    SpeicherTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    name = f.db->scalar("SELECT current_database()").toString();
    ASSERT_FALSE(name.isEmpty());
  }

  void kappen() {
    QString fehler;
    ASSERT_TRUE(serverausfall::trennen(name, &fehler)) << fehler.toStdString();
  }
  void zulassen(bool ja) {
    QString fehler;
    ASSERT_TRUE(serverausfall::zulassen(name, ja, &fehler)) << fehler.toStdString();
  }

  int queued() { return f.lokal->scalar("SELECT COUNT(*) FROM Ergebniswarteschlange").toInt(); }
};

// The database tells a lost connection apart from a failing statement, tells
// it once, and serves again once connected again.
TEST_P(Serververlust, DatabaseTellsALostConnectionOnce) {
  for (const bool selbst : {false, true}) {
    SCOPED_TRACE(selbst ? "the caller tells it" : "the database tells it");
    f.sink.shown.clear();
    // An ordinary failure: a box, the connection is fine.
    EXPECT_FALSE(f.db->exec("SELECT * FROM gibt_es_nicht"));
    EXPECT_EQ(f.sink.shown.size(), 1u);
    EXPECT_FALSE(f.db->verbindungVerloren());
    f.sink.shown.clear();

    kappen();
    f.db->setVerlustSelbstMelden(selbst);
    EXPECT_FALSE(f.db->exec("UPDATE Kunden SET Bemerkungen = 'x'"));
    EXPECT_TRUE(f.db->verbindungVerloren());
    EXPECT_TRUE(f.db->query("SELECT * FROM Kunden").empty());
    EXPECT_FALSE(f.db->transaction([&] { return f.db->exec("DELETE FROM Kunden"); }));
    EXPECT_FALSE(f.db->scalar("SELECT 1").isValid());
    f.db->setVerlustSelbstMelden(false);
    EXPECT_FALSE(f.db->exec("SELECT 1"));
    EXPECT_EQ(f.sink.shown.size(), selbst ? 0u : 1u) << "one box for the loss, not one per statement";
    // The local file is not touched by it.
    EXPECT_FALSE(f.lokal->verbindungVerloren());
    EXPECT_TRUE(f.lokal->exec("UPDATE SystemProperties SET Language = Language"));

    QString fehler;
    ASSERT_TRUE(f.db->wiederverbinden(&fehler)) << fehler.toStdString();
    EXPECT_FALSE(f.db->verbindungVerloren());
    EXPECT_EQ(f.db->scalar("SELECT 1").toInt(), 1);
  }
  // Still away: connecting again fails and the connection stays lost.
  kappen();
  zulassen(false);
  EXPECT_FALSE(f.db->exec("SELECT 1"));
  QString fehler;
  EXPECT_FALSE(f.db->wiederverbinden(&fehler));
  EXPECT_FALSE(fehler.isEmpty());
  EXPECT_TRUE(f.db->verbindungVerloren());
  zulassen(true);
  EXPECT_TRUE(f.db->wiederverbinden(&fehler)) << fehler.toStdString();
}

// Cables 1 and 2 reach the server; the connection breaks before cable 3:
// cables 3 to 6 are kept on the bench without a box, handed in once when
// the server is back, and the shared data reads as if nothing had happened.
TEST_P(Serververlust, ASeriesBrokenMidwayIsHandedInOnceWhenTheServerIsBack) {
  Ergebnisablage ablage(*f.speicher);
  const Urteil urteile[] = {Urteil::OK,     Urteil::Defekt, Urteil::OK, Urteil::Wackelkontakt,
                            Urteil::Defekt, Urteil::OK};
  for (int i = 1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    if (i == 3) kappen();
    const Ergebnisablage::Abgelegt a = ablage.ablegen(kabel(i, urteile[i - 1], i != 4));
    EXPECT_EQ(a.ablage, i < 3 ? Ablage::Gespeichert : Ablage::Warteschlange);
    EXPECT_EQ(a.verbindungVerloren, i == 3) << "the loss is found by the cable that met it";
    EXPECT_EQ(a.nr, i < 3 ? i : 0);
  }
  EXPECT_TRUE(f.sink.shown.empty()) << "the series tells the loss, not a database box";
  EXPECT_EQ(ablage.wartend(), 4);
  EXPECT_EQ(zeilen(*f.lokal, "SELECT Folge FROM Ergebniswarteschlange ORDER BY Lfd"),
            QStringList({"3", "4", "5", "6"}));

  // The server is still away: nothing moves.
  zulassen(false);
  QString fehler;
  EXPECT_EQ(ablage.nachreichen(&fehler), 0);
  EXPECT_FALSE(fehler.isEmpty());
  EXPECT_EQ(ablage.wartend(), 4);

  // Back: all four once, in the order they were judged, two per transaction.
  zulassen(true);
  ablage.stapelgroesse = 2;
  fehler.clear();
  EXPECT_EQ(ablage.nachreichen(&fehler), 4) << fehler.toStdString();
  EXPECT_EQ(ablage.wartend(), 0);
  EXPECT_EQ(ablage.nachreichen(), 0);
  EXPECT_TRUE(f.sink.shown.empty());

  const QStringList erwarteteMessungen = {"1|0|0|2026-03-01|23:58:00|7", "2|1|0|2026-03-01|23:59:00|7",
                                          "3|0|0|2026-03-02|00:00:00|7", "4|1|0|2026-03-02|00:02:00|7",
                                          "5|0|0|2026-03-02|00:03:00|7"};
  const QStringList erwarteterVerlauf = {"1|2026-03-01T23:58:00|0||Testplatz",
                                         "2|2026-03-01T23:59:00|1|fehlt 1/5-2/5|Testplatz",
                                         "3|2026-03-02T00:00:00|0||Testplatz",
                                         "4|2026-03-02T00:01:00|2||Testplatz",
                                         "5|2026-03-02T00:02:00|1|fehlt 1/5-2/5|Testplatz",
                                         "6|2026-03-02T00:03:00|0||Testplatz"};
  const QStringList erwarteteTage = {"2026-03-01|2|1|1|0", "2026-03-02|4|2|1|1"};
  const QStringList erwarteteStellen = {"2026-03-01|5|1", "2026-03-01|101|1", "2026-03-02|5|1",
                                        "2026-03-02|101|1"};
  EXPECT_EQ(messungen(*f.db), erwarteteMessungen);
  EXPECT_EQ(verlauf(*f.db), erwarteterVerlauf);
  EXPECT_EQ(tage(*f.db), erwarteteTage);
  EXPECT_EQ(fehlerstellen(*f.db), erwarteteStellen);
  EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Ergebnisschluessel").toInt(), 6);
}

// The bench stops after the server committed a batch and before the batch
// left its queue: the next delivery finds the keys and adds nothing. The
// same holds for a cable whose commit the server did but the bench never
// heard of (the connection broke on the way back).
TEST_P(Serververlust, AResultTheServerHoldsIsNeverDoubled) {
  Ergebnisablage ablage(*f.speicher);
  const Ergebnisablage::Satz gehoert = kabel(1, Urteil::Defekt);
  ASSERT_EQ(ablage.ablegen(gehoert).ablage, Ablage::Gespeichert);
  kappen();
  // Stored, but the bench did not learn it and keeps it.
  EXPECT_EQ(ablage.ablegen(gehoert).ablage, Ablage::Warteschlange);
  EXPECT_EQ(ablage.ablegen(kabel(2, Urteil::OK)).ablage, Ablage::Warteschlange);
  EXPECT_EQ(ablage.ablegen(kabel(3, Urteil::Wackelkontakt)).ablage, Ablage::Warteschlange);
  ASSERT_EQ(queued(), 3);

  // The queue as it was before the delivery: put back afterwards, it is the
  // bench that stopped between the server's commit and its own delete.
  ASSERT_TRUE(f.lokal->exec("CREATE TABLE Kopie AS SELECT * FROM Ergebniswarteschlange"));
  EXPECT_EQ(ablage.nachreichen(), 2) << "cable 1 was on the server already";
  EXPECT_EQ(queued(), 0);
  ASSERT_TRUE(f.lokal->exec("INSERT INTO Ergebniswarteschlange SELECT * FROM Kopie"));
  ASSERT_EQ(queued(), 3);
  EXPECT_EQ(ablage.nachreichen(), 0);
  EXPECT_EQ(queued(), 0);

  EXPECT_EQ(messungen(*f.db), QStringList({"1|1|0|2026-03-01|23:58:00|7", "2|0|0|2026-03-01|23:59:00|7",
                                           "3|0|1|2026-03-02|00:00:00|7"}));
  EXPECT_EQ(zeilen(*f.db, "SELECT Folge FROM Pruefergebnisse ORDER BY Nr"), QStringList({"1", "2", "3"}));
  EXPECT_EQ(tage(*f.db), QStringList({"2026-03-01|2|1|1|0", "2026-03-02|1|0|0|1"}));
  EXPECT_EQ(fehlerstellen(*f.db), QStringList({"2026-03-01|5|1", "2026-03-01|101|1"}));
  EXPECT_TRUE(f.sink.shown.empty());
}

// A batch the server refuses is not applied in part and stays queued whole;
// the batches before it are delivered and gone from the queue.
TEST_P(Serververlust, ARefusedBatchStaysQueuedWhole) {
  Ergebnisablage ablage(*f.speicher);
  kappen();
  for (int i = 1; i <= 5; ++i) ASSERT_EQ(ablage.ablegen(kabel(i, Urteil::OK)).ablage, Ablage::Warteschlange);
  QString fehler;
  ASSERT_TRUE(f.db->wiederverbinden(&fehler)) << fehler.toStdString();
  // The server refuses cable 4 (in the second batch of two).
  QSqlQuery q(f.db->sql());
  ASSERT_TRUE(
      q.exec(QStringLiteral("ALTER TABLE Pruefergebnisse ADD CONSTRAINT ohne_vier CHECK (Folge <> 4)")))
      << q.lastError().text().toStdString();
  ablage.stapelgroesse = 2;
  EXPECT_EQ(ablage.nachreichen(&fehler), 2);
  EXPECT_TRUE(fehler.contains(QStringLiteral("ohne_vier"))) << fehler.toStdString();
  EXPECT_EQ(f.sink.shown.size(), 1u) << "a refused row is told like any failing statement";
  EXPECT_FALSE(f.db->verbindungVerloren());
  EXPECT_EQ(zeilen(*f.lokal, "SELECT Folge FROM Ergebniswarteschlange ORDER BY Lfd"),
            QStringList({"3", "4", "5"}));
  EXPECT_EQ(zeilen(*f.db, "SELECT Folge FROM Pruefergebnisse ORDER BY Nr"), QStringList({"1", "2"}));
  EXPECT_EQ(zeilen(*f.db, "SELECT Nr FROM Messungen ORDER BY rowid"), QStringList({"1", "2"}));
  EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Ergebnisschluessel").toInt(), 2);

  ASSERT_TRUE(q.exec(QStringLiteral("ALTER TABLE Pruefergebnisse DROP CONSTRAINT ohne_vier")));
  EXPECT_EQ(ablage.nachreichen(), 3);
  EXPECT_EQ(ablage.wartend(), 0);
  EXPECT_EQ(zeilen(*f.db, "SELECT Folge FROM Pruefergebnisse ORDER BY Nr"),
            QStringList({"1", "2", "3", "4", "5"}));
  EXPECT_EQ(tage(*f.db), QStringList({"2026-03-01|2|2|0|0", "2026-03-02|3|3|0|0"}));
}

// The bench starts again (the program, or an r5d command opening the
// store): what it kept goes over before anything else, once.
TEST_P(Serververlust, TheNextStartHandsTheQueueIn) {
  {
    Ergebnisablage ablage(*f.speicher);
    ASSERT_EQ(ablage.ablegen(kabel(1, Urteil::OK)).ablage, Ablage::Gespeichert);
    kappen();
    ASSERT_EQ(ablage.ablegen(kabel(2, Urteil::Defekt)).ablage, Ablage::Warteschlange);
    ASSERT_EQ(ablage.ablegen(kabel(3, Urteil::OK, false)).ablage, Ablage::Warteschlange);
  }
  EXPECT_EQ(f.speicher->nachgereicht(), 0);
  f.speicher.reset();
  f.db = f.lokal = nullptr;

  // Still away: the store does not open, the queue stays.
  zulassen(false);
  QString fehler;
  EXPECT_FALSE(Speicher::oeffnen(f.dataDir(), QString(), &fehler, QStringLiteral("Testplatz")));
  zulassen(true);

  for (const int erwartet : {2, 0}) {
    SCOPED_TRACE(erwartet);
    std::unique_ptr<Speicher> s =
        Speicher::oeffnen(f.dataDir(), QString(), &fehler, QStringLiteral("Testplatz"));
    ASSERT_TRUE(s) << fehler.toStdString();
    EXPECT_EQ(s->nachgereicht(), erwartet);
    EXPECT_EQ(s->lokal().scalar("SELECT COUNT(*) FROM Ergebniswarteschlange").toInt(), 0);
    EXPECT_EQ(zeilen(s->gemeinsam(), "SELECT Folge FROM Pruefergebnisse ORDER BY Nr"),
              QStringList({"1", "2", "3"}));
    EXPECT_EQ(messungen(s->gemeinsam()),
              QStringList({"1|0|0|2026-03-01|23:58:00|7", "2|1|0|2026-03-01|23:59:00|7"}));
    EXPECT_EQ(tage(s->gemeinsam()), QStringList({"2026-03-01|2|1|1|0", "2026-03-02|1|1|0|0"}));
  }
}

// An idle bench: the server restarts behind its back (the connection is
// dead but not known so), then stays away, then comes back. Looking after
// the link finds each change without a statement failing in the operator's
// face; a statement while away is told as a lost server, never as raw SQL.
TEST_P(Serververlust, AnIdleBenchNoticesTheLossAndConnectsAgainByItself) {
  Ergebnisablage ablage(*f.speicher);
  kappen();
  Ergebnisablage::Lage l = ablage.pflegen();
  EXPECT_TRUE(l.wiederverbunden);
  EXPECT_FALSE(l.getrennt);
  EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Kunden").toInt(), 0);
  EXPECT_TRUE(f.sink.shown.empty());

  kappen();
  zulassen(false);
  l = ablage.pflegen();
  EXPECT_TRUE(l.getrennt);
  EXPECT_FALSE(l.grund.isEmpty());
  EXPECT_EQ(l.ort, f.db->path());
  EXPECT_TRUE(f.sink.shown.empty()) << "looking after the link shows no box";
  ASSERT_EQ(ablage.ablegen(kabel(1, Urteil::OK)).ablage, Ablage::Warteschlange);

  // A dialog's statement while away: one box that names the server.
  EXPECT_FALSE(f.db->exec("UPDATE Kunden SET Bemerkungen = 'x'"));
  EXPECT_FALSE(f.db->exec("SELECT 1"));
  ASSERT_EQ(f.sink.shown.size(), 1u);
  const MessageBoxRequest& box = f.sink.shown.front();
  EXPECT_EQ(box.title, Datenbank::verlustTitel(1));
  EXPECT_TRUE(box.text.contains(f.db->path())) << box.text.toStdString();
  EXPECT_FALSE(box.text.contains(QStringLiteral("UPDATE"))) << box.text.toStdString();
  f.sink.shown.clear();

  zulassen(true);
  l = ablage.pflegen();
  EXPECT_TRUE(l.wiederverbunden);
  EXPECT_EQ(l.nachgereicht, 1);
  EXPECT_EQ(l.wartend, 0);
  EXPECT_EQ(verlauf(*f.db).size(), 1);
  EXPECT_TRUE(f.sink.shown.empty());
}

// A result judged while the customer could not be read reaches the server
// with the customer of its project; one that carries its customer keeps it.
TEST_P(Serververlust, QueuedResultsKeepTheirCustomer) {
  ASSERT_TRUE(f.db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (3, 'Kunde A', '')"));
  ASSERT_TRUE(f.db->exec("INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis, Kunde, Pruefer, Protokoll, "
                         "Pruefzyklen) VALUES (7, 'Kabel1', 3, 3, 0, 1, 5)"));
  Ergebnisablage ablage(*f.speicher);
  kappen();
  zulassen(false);
  Ergebnisablage::Satz ohne = kabel(1, Urteil::OK);
  ohne.ergebnis.kunde.clear();
  ASSERT_EQ(ablage.ablegen(ohne).ablage, Ablage::Warteschlange);
  ASSERT_EQ(ablage.ablegen(kabel(2, Urteil::OK)).ablage, Ablage::Warteschlange);
  zulassen(true);
  EXPECT_EQ(ablage.pflegen().nachgereicht, 2);
  EXPECT_EQ(zeilen(*f.db, "SELECT Folge, Kunde FROM Pruefergebnisse ORDER BY Nr"),
            QStringList({"1|Kunde A", QString::fromUtf8("2|Müller")}));
}

// The texts of the boxes come from the server; while it is away, from the
// bench's copy made when it connected (never "text missing").
TEST_P(Serververlust, MessageTextsStayReadableWhileTheServerIsAway) {
  ASSERT_TRUE(f.db->exec("UPDATE Messages SET MessageD = 'Vom Server' WHERE MessageNumber = 1"));
  ASSERT_TRUE(Ergebnisablage(*f.speicher).meldungstexteSpiegeln());
  Meldungen meldungen(*f.db, f.state, f.sink);
  meldungen.setErsatz(f.lokal);
  f.state.Sprache = 1;
  EXPECT_EQ(meldungen.request(1, 1, 0).text, QStringLiteral("Vom Server"));
  kappen();
  zulassen(false);
  ASSERT_FALSE(f.db->erreichbar());
  const MessageBoxRequest r = meldungen.request(1, 1, 0);
  EXPECT_EQ(r.text, QStringLiteral("Vom Server"));
  EXPECT_FALSE(r.title.startsWith(QStringLiteral("R5D-XP ("))) << r.title.toStdString();
  EXPECT_TRUE(f.sink.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, Serververlust, ::testing::Values(Engine::Server), engineName);

// ---------------------------------------------------------------------------
// The bench's file.

// A file from before the queue gets it when opened for writing; opened
// read-only it stays as it was.
TEST(Ergebniswarteschlange, AnOlderBenchFileGetsTheQueueWhenOpenedForWriting) {
  DbFixture fx;
  const QString pfad = fx.db->path();
  ASSERT_TRUE(fx.db->exec("DROP TABLE Ergebniswarteschlange"));
  fx.db.reset();
  const auto hat = [](Datenbank& db) {
    return db.scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'Ergebniswarteschlange'").toInt();
  };
  {
    QString fehler;
    std::unique_ptr<Datenbank> nurLesen = Datenbank::open(pfad, &fehler, Datenbank::Modus::NurLesen);
    ASSERT_TRUE(nurLesen) << fehler.toStdString();
    EXPECT_EQ(hat(*nurLesen), 0);
  }
  QString fehler;
  std::unique_ptr<Datenbank> db = Datenbank::open(pfad, &fehler);
  ASSERT_TRUE(db) << fehler.toStdString();
  EXPECT_EQ(hat(*db), 1);
}

}  // namespace
