/*
 * Tests the store of test results: entering a result, listing them with filters on customer,
 * project and a range of days, counting them per day, and ranking the fault contacts named in
 * detail texts. The Verlauf fixture enters six results over three days before each of its tests,
 * and each test reads them back through a different query. One test enters random results, some of
 * them rolled back, and checks that the per-day counts and fault tallies match the rows that stay.
 * Another checks that the tables are created on opening for writing and never on opening
 * read-only.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <map>
#include <tuple>

#include "store/Pruefergebnisse.h"
#include "support/SpeicherFixture.h"

namespace {

using Urteil = Pruefergebnisse::Urteil;

// Project number, tester, bench and series are fixed, so only customer, project, time, verdict,
// detail and sequence set one result apart from another.
Pruefergebnisse::Ergebnis ergebnis(const QString& kunde, const QString& projekt, const QString& zeit,
                                   Urteil u, const QString& detail = {}, int folge = 1) {
  Pruefergebnisse::Ergebnis e;
  e.projektNr = 7;
  e.projekt = projekt;
  e.kunde = kunde;
  e.pruefer = QStringLiteral("Administrator");
  e.platz = QStringLiteral("bank-1");
  e.serie = QStringLiteral("s1");
  e.folge = folge;
  e.zeit = QDateTime::fromString(zeit, Qt::ISODate);
  e.urteil = u;
  e.detail = detail;
  return e;
}

// An unreadable file gives an empty array, so comparing contents before and after also fails if
// the file vanished.
QByteArray dateiInhalt(const QString& pfad) {
  QFile f(pfad);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Rows of three days, two customers (one with an umlaut), three projects.
struct Verlauf : SpeicherTest {
  // Declared before p, so the database exists when p is built on it; members are built in
  // declaration order.
  SpeicherFixture f{GetParam()};
  Pruefergebnisse p{*f.db};
  void SetUp() override {
    SpeicherTest::SetUp();
    // A skipped or failed base setup leaves no database to fill.
    if (IsSkipped() || HasFatalFailure()) return;
    // The rows are not in time order (23:59:59 comes before 08:00:00), so the time order of liste
    // is really checked, and 23:59:59 and 00:00:00 sit on the edges of their days.
    const Pruefergebnisse::Ergebnis rows[] = {
        ergebnis("Müller", "Kabel1", "2026-03-01T23:59:59", Urteil::OK),
        ergebnis("Müller", "Kabel1", "2026-03-01T08:00:00", Urteil::Defekt,
                 "fehlt 1/5-2/5 zusätzlich 1/7-1/8"),
        ergebnis("Müller", "Kabel2", "2026-03-01T09:00:00", Urteil::Wackelkontakt, "1/5 2/5"),
        ergebnis("Schmidt", "Kabel1", "2026-03-02T00:00:00", Urteil::OK),
        ergebnis("Schmidt", "Kabel1", "2026-03-02T10:00:00", Urteil::Defekt, "missing 1/5-2/96"),
        ergebnis("Müller", "Kabel1", "2026-03-03T12:00:00", Urteil::OK),
    };
    for (const auto& e : rows) ASSERT_TRUE(p.eintragen(e));
    ASSERT_TRUE(f.sink.shown.empty());
  }
};

// A row comes back as stored, in time order; names filter regardless of
// letter case (umlauts too), days include both ends.
TEST_P(Verlauf, ListeFiltertNachKundeProjektUndTagen) {
  // The first row back is the 08:00 Müller result, although it was entered second.
  const auto alle = p.liste({});
  ASSERT_EQ(alle.size(), 6u);
  const auto& d = alle[0];
  EXPECT_EQ(d.projektNr, 7);
  EXPECT_EQ(d.kunde, QString::fromUtf8("Müller"));
  EXPECT_EQ(d.projekt, "Kabel1");
  EXPECT_EQ(d.pruefer, "Administrator");
  EXPECT_EQ(d.platz, "bank-1");
  EXPECT_EQ(d.serie, "s1");
  EXPECT_EQ(d.folge, 1);
  EXPECT_EQ(d.zeit, QDateTime::fromString("2026-03-01T08:00:00", Qt::ISODate));
  EXPECT_EQ(d.urteil, Urteil::Defekt);
  EXPECT_EQ(d.detail, QString::fromUtf8("fehlt 1/5-2/5 zusätzlich 1/7-1/8"));
  // Equal times are allowed, so the order only has to be non-decreasing.
  for (size_t i = 1; i < alle.size(); ++i) EXPECT_LE(alle[i - 1].zeit, alle[i].zeit);
  // Stored as ISO 8601 with seconds.
  EXPECT_EQ(f.db->scalar("SELECT Zeit FROM Pruefergebnisse ORDER BY Zeit LIMIT 1").toString(),
            "2026-03-01T08:00:00");

  // The filter fields, in order, are customer, project, first day and last day; an empty field
  // does not filter.
  struct Fall {
    const char* name;
    Pruefergebnisse::Filter filter;
    std::vector<QString> zeiten;
  } faelle[] = {
      {"customer, other case",
       {QString::fromUtf8("MÜLLER"), {}, {}, {}},
       {"2026-03-01T08:00:00", "2026-03-01T09:00:00", "2026-03-01T23:59:59", "2026-03-03T12:00:00"}},
      {"project", {{}, "kabel2", {}, {}}, {"2026-03-01T09:00:00"}},
      {"customer and project", {"schmidt", "KABEL1", {}, {}}, {"2026-03-02T00:00:00", "2026-03-02T10:00:00"}},
      {"one day, both ends of it",
       {{}, {}, QDate(2026, 3, 1), QDate(2026, 3, 1)},
       {"2026-03-01T08:00:00", "2026-03-01T09:00:00", "2026-03-01T23:59:59"}},
      {"from a day on",
       {{}, {}, QDate(2026, 3, 2), {}},
       {"2026-03-02T00:00:00", "2026-03-02T10:00:00", "2026-03-03T12:00:00"}},
      {"up to a day",
       {{}, {}, {}, QDate(2026, 3, 1)},
       {"2026-03-01T08:00:00", "2026-03-01T09:00:00", "2026-03-01T23:59:59"}},
      {"a name with a wildcard matches only itself", {"M%", {}, {}, {}}, {}},
      {"empty range", {{}, {}, QDate(2026, 3, 4), {}}, {}},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    std::vector<QString> zeiten;
    for (const auto& e : p.liste(fall.filter)) zeiten.push_back(e.zeit.toString(Qt::ISODate));
    EXPECT_EQ(zeiten, fall.zeiten);
  }
}

// Per day and project, and per day over everything; a loose contact is
// tested and not OK.
TEST_P(Verlauf, TageZaehlenJeTagUndProjekt) {
  using T = std::tuple<QString, QString, QString, int, int, int, int>;
  // Turns each day into a tuple, with the date as an ISO string, so a whole result compares in one
  // expectation.
  auto flach = [](const std::vector<Pruefergebnisse::Tag>& tage) {
    std::vector<T> v;
    for (const auto& t : tage)
      v.emplace_back(t.datum.toString(Qt::ISODate), t.kunde, t.projekt, t.geprueft, t.ok, t.defekt,
                     t.wackelkontakt);
    return v;
  };
  const QString mueller = QString::fromUtf8("Müller");
  // Grouped per day, customer and project: on 2026-03-01 Müller's Kabel1 has two tests, one OK at
  // 23:59:59 and one Defekt at 08:00.
  EXPECT_EQ(flach(p.tage({}, true)), (std::vector<T>{
                                         {"2026-03-01", mueller, "Kabel1", 2, 1, 1, 0},
                                         {"2026-03-01", mueller, "Kabel2", 1, 0, 0, 1},
                                         {"2026-03-02", "Schmidt", "Kabel1", 2, 1, 1, 0},
                                         {"2026-03-03", mueller, "Kabel1", 1, 1, 0, 0},
                                     }));
  // Without the split, customer and project stay empty, and day one sums to 3 tests: one OK, one
  // Defekt and one Wackelkontakt.
  EXPECT_EQ(flach(p.tage({}, false)), (std::vector<T>{
                                          {"2026-03-01", "", "", 3, 1, 1, 1},
                                          {"2026-03-02", "", "", 2, 1, 1, 0},
                                          {"2026-03-03", "", "", 1, 1, 0, 0},
                                      }));
  EXPECT_EQ(flach(p.tage({"müller", "kabel1", QDate(2026, 3, 2), QDate(2026, 3, 3)}, true)),
            (std::vector<T>{{"2026-03-03", mueller, "Kabel1", 1, 1, 0, 0}}));
  const auto tag1 = p.tage({{}, {}, QDate(2026, 3, 1), QDate(2026, 3, 1)}, false);
  ASSERT_EQ(tag1.size(), 1u);
  // One OK out of three tests gives a yield of 33.3 percent, so the loose contact counts against
  // the yield.
  EXPECT_NEAR(tag1[0].ausbeute(), 100.0 / 3, 1e-9);
}

// Contacts named by the details, counted once per cable, most frequent first,
// ties by contact; the filter and the limit apply.
TEST_P(Verlauf, HaeufigsteFehlerstellen) {
  using F = std::pair<QString, int>;
  auto flach = [](const std::vector<Pruefergebnisse::Fehlerstelle>& v) {
    std::vector<F> out;
    for (const auto& s : v) out.emplace_back(s.kontakt, s.anzahl);
    return out;
  };
  // 1/5 is named by three results (two of Müller's, one of Schmidt's) and 2/5 by two; contacts
  // with one result each follow in contact order.
  EXPECT_EQ(flach(p.haeufigsteFehler({}, 10)),
            (std::vector<F>{{"1/5", 3}, {"2/5", 2}, {"1/7", 1}, {"1/8", 1}, {"2/96", 1}}));
  EXPECT_EQ(flach(p.haeufigsteFehler({}, 2)), (std::vector<F>{{"1/5", 3}, {"2/5", 2}}));
  EXPECT_EQ(flach(p.haeufigsteFehler({"schmidt", {}, {}, {}}, 10)),
            (std::vector<F>{{"1/5", 1}, {"2/96", 1}}));
  EXPECT_EQ(flach(p.haeufigsteFehler({{}, "Kabel2", {}, {}}, 10)), (std::vector<F>{{"1/5", 1}, {"2/5", 1}}));
  EXPECT_TRUE(p.haeufigsteFehler({{}, {}, QDate(2026, 3, 3), {}}, 10).empty());
}

// The expected points show contacts on connector 2 counted on after connector 1: 2/5 gives 101,
// 2/96 gives 192. Connectors 3 and 11, pins 0, 97 and 123, and the form 1/5/6 give nothing. A
// repeated contact counts once, and the result is sorted.
TEST(PruefergebnisseKontakte, KontakteImDetailtext) {
  struct Fall {
    const char* detail;
    std::vector<int> punkte;
  } faelle[] = {
      {"fehlt 1/5-2/5 zusätzlich 1/7-1/8", {5, 7, 8, 101}},
      {"missing 1/5-2/5 extra 1/7-1/8", {5, 7, 8, 101}},
      {"1/5 2/5", {5, 101}},
      {"1/5 1/5-1/5", {5}},
      {"2/96 1/1", {1, 192}},
      {"11/5 3/4 1/97 1/0 1/5/6 1/123", {}},
      {"", {}},
  };
  for (const Fall& fall : faelle)
    EXPECT_EQ(Pruefergebnisse::kontakteIn(QString::fromUtf8(fall.detail)), fall.punkte) << fall.detail;
}

// The per-day counts always agree with the rows they summarise, also when an
// entry is rolled back with the caller's transaction.
using PruefergebnisseSummen = SpeicherTest;
TEST_P(PruefergebnisseSummen, StimmenMitDenZeilenUeberein) {
  SpeicherFixture f(GetParam());
  // Each of the roughly 300 entries commits on its own.
  if (!f.db->istServer()) f.db->exec("PRAGMA synchronous=OFF");  // 300 commits; durability is not what this checks
  Pruefergebnisse p(*f.db);
  // A fixed seed makes every run enter the same results.
  QRandomGenerator rng(17);
  const QString kunden[] = {"A", "B"};
  const QString projekte[] = {"P1", "P2", "P3"};
  const QString details[] = {"", "fehlt 1/5-2/5", "1/7 1/8", "zusätzlich 2/1-2/2 fehlt 1/5-2/5"};
  for (int i = 0; i < 300; ++i) {
    const Urteil u = static_cast<Urteil>(rng.bounded(3));
    const auto e = ergebnis(kunden[rng.bounded(2)], projekte[rng.bounded(3)],
                            QDate(2026, 1, 1 + rng.bounded(5)).toString(Qt::ISODate) + "T10:00:00", u,
                            u == Urteil::OK ? QString() : details[rng.bounded(4)], i + 1);
    // For i from 0 to 299, the multiples of 7 are 0 to 294, which is 43 entries, so 257 rows stay.
    if (i % 7 == 0) {
      // Entered, then the surrounding transaction fails: nothing stays.
      EXPECT_FALSE(f.db->transaction([&] { return p.eintragen(e) && false; }));
    } else {
      ASSERT_TRUE(p.eintragen(e));
    }
  }
  // The expected counts are built from the rows that stayed, not from what was entered, so
  // rolled-back entries drop out.
  std::map<std::tuple<QDate, QString, QString>, std::array<int, 4>> erwartet;
  std::map<QString, int> stellen;
  for (const auto& e : p.liste({})) {
    auto& z = erwartet[{e.zeit.date(), e.kunde, e.projekt}];
    ++z[0];
    ++z[1 + static_cast<int>(e.urteil)];
    for (int k : Pruefergebnisse::kontakteIn(e.detail)) ++stellen[QString::number(k)];
  }
  EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Pruefergebnisse").toInt(), 300 - 43);
  std::map<std::tuple<QDate, QString, QString>, std::array<int, 4>> gelesen;
  for (const auto& t : p.tage({}, true))
    gelesen[{t.datum, t.kunde, t.projekt}] = {t.geprueft, t.ok, t.defekt, t.wackelkontakt};
  EXPECT_EQ(gelesen, erwartet);
  int summe = 0;
  // The details name six different contacts, so a limit of 1000 returns all of them.
  for (const auto& s : p.haeufigsteFehler({}, 1000)) summe += s.anzahl;
  int erwarteteSumme = 0;
  for (const auto& [k, n] : stellen) erwarteteSumme += n;
  EXPECT_EQ(summe, erwarteteSumme);
}

// A database made before the history existed gets its tables when opened
// for writing; opened read-only it stays unchanged and reads as empty.
TEST(PruefergebnisseAnlegen, BeimOeffnenFuerSchreibenNichtBeimLesen) {
  QTemporaryDir dir;
  const QString pfad = QDir(dir.path()).filePath("Doviruvi.mdb");
  {
    // A new database has the history table; dropping all three tables gives a database from before
    // the history existed.
    auto db = Datenbank::create(pfad);
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->sql().tables().contains("Pruefergebnisse"));
    for (const char* t : {"Pruefergebnisse", "Pruefergebnisse_Tage", "Pruefergebnisse_Fehlerstellen"})
      ASSERT_TRUE(db->exec(QStringLiteral("DROP TABLE ") + t));
  }
  // The content and modification time prove that a read-only open writes nothing, not even the
  // missing tables.
  const QByteArray vorher = dateiInhalt(pfad);
  const QDateTime geaendert = QFileInfo(pfad).lastModified();
  {
    auto db = Datenbank::open(pfad, nullptr, Datenbank::Modus::NurLesen);
    ASSERT_TRUE(db);
    Pruefergebnisse p(*db);
    // Missing tables read as an empty history, not as a failure.
    EXPECT_TRUE(p.liste({}).empty());
    EXPECT_TRUE(p.tage({}, true).empty());
    EXPECT_TRUE(p.haeufigsteFehler({}, 5).empty());
  }
  EXPECT_EQ(dateiInhalt(pfad), vorher);
  EXPECT_EQ(QFileInfo(pfad).lastModified(), geaendert);
  {
    auto db = Datenbank::open(pfad);
    ASSERT_TRUE(db);
    // Opening for writing creates the tables, so the entry succeeds.
    EXPECT_TRUE(Pruefergebnisse(*db).eintragen(ergebnis("K", "P", "2026-03-01T10:00:00", Urteil::OK)));
  }
  const QByteArray gefuellt = dateiInhalt(pfad);
  auto db = Datenbank::open(pfad, nullptr, Datenbank::Modus::NurLesen);
  ASSERT_TRUE(db);
  Pruefergebnisse p(*db);
  EXPECT_EQ(p.liste({}).size(), 1u);
  // Read-only means read-only: an attempt to write fails and changes nothing.
  EXPECT_FALSE(p.eintragen(ergebnis("K", "P", "2026-03-02T10:00:00", Urteil::OK)));
  EXPECT_EQ(p.liste({}).size(), 1u);
  // Closed before the bytes are compared, so nothing from the failed write could still reach the
  // file.
  db.reset();
  EXPECT_EQ(dateiInhalt(pfad), gefuellt);
}

R5D_AUF_BEIDEN(Verlauf);
R5D_AUF_BEIDEN(PruefergebnisseSummen);

}  // namespace
