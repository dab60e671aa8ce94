#include <gtest/gtest.h>

#include <QSysInfo>
#include <memory>

#include "TestingSupport.h"
#include "store/Datenbank.h"
#include "store/Projekte.h"
#include "store/Pruefergebnisse.h"
#include "testing/Pruefungslauf.h"

namespace {

int zahl(Datenbank& db, const char* sql) { return db.scalar(QString::fromLatin1(sql)).toInt(); }

// Notes, whenever a verdict reaches the screen, how many history rows and
// test records the database holds at that moment.
class ZaehlendeAnzeige : public RecordingAnzeige {
 public:
  explicit ZaehlendeAnzeige(Datenbank& db) : db_(db) {}
  void statusZeigen(Kabelstatus s, const QString& text, const QColor& farbe) override {
    RecordingAnzeige::statusZeigen(s, text, farbe);
    if (s == Kabelstatus::OK || s == Kabelstatus::Defekt || s == Kabelstatus::Wackelkontakt) stand("status");
  }
  void ergebnisZeigen(const Kabelbefund& b) override {
    RecordingAnzeige::ergebnisZeigen(b);
    stand("ergebnis");
  }
  std::vector<std::tuple<QString, int, int>> staende;  // (what, history rows, records)
  std::vector<QString> satzZeiten;                      // the newest record's date and time at each verdict

 private:
  void stand(const char* was) {
    staende.emplace_back(QString::fromLatin1(was), zahl(db_, "SELECT COUNT(*) FROM Pruefergebnisse"),
                         zahl(db_, "SELECT COUNT(*) FROM Messungen"));
    if (QString::fromLatin1(was) == "ergebnis")
      satzZeiten.push_back(
          db_.scalar(QStringLiteral("SELECT Datum || ' ' || Uhrzeit FROM Messungen ORDER BY Nr DESC LIMIT 1"))
              .toString());
  }
  Datenbank& db_;
};

// Plugs each cable when the series awaits it and pulls it once it is judged.
struct VerlaufBediener {
  sim::SimTester& tester;
  RecordingAnzeige& anzeige;
  std::vector<std::pair<sim::Cable, std::set<int>>> kabel;
  void operator()() {
    const int beurteilt = int(anzeige.befunde.size());
    const int erwartet = anzeige.erwartet;
    if (tester.plugged() && beurteilt == erwartet) {
      tester.unplug();
      tester.setLoosePoints({});
    } else if (!tester.plugged() && erwartet == beurteilt + 1 && erwartet <= int(kabel.size())) {
      tester.plug(kabel[erwartet - 1].first);
      tester.setLoosePoints(kabel[erwartet - 1].second);
    }
  }
};

struct Lauf {
  LaufFixture lf;
  ZaehlendeAnzeige anzeige{*lf.f.db};
  VerlaufBediener bediener{lf.tester, anzeige, {{kabel(soll), {}}, {kabel(defekt), {}}, {kabel(soll), {5}}}};
  std::function<QDateTime()> uhr = [] { return QDateTime(QDate(2026, 3, 1), QTime(14, 5, 33)); };
  Pruefungslauf::Bericht fahren(int sprache, bool protokoll) {
    lf.f.state.Sprache = sprache;
    lf.f.state.AngemeldeterPruefer = QString::fromUtf8("Jürgen");
    lf.f.db->exec("UPDATE SystemProperties SET Language=?", {sprache});
    lf.projektAnlegen(QString::fromUtf8("Müller/Söhne"), "Kabel1", soll);
    lf.f.db->exec("UPDATE Projekte SET Protokoll=?", {int(protokoll)});
    lf.f.state.ProtokollAktiv = protokoll;
    lf.pump.onWait.push_back([this] { bediener(); });
    Pruefungslauf lauf(*lf.f.db, lf.link, *lf.f.meldungen, lf.f.state, anzeige);
    lauf.protokoll().jetzt = uhr;
    lauf.maxKabel = 3;
    return lauf.Pruefung();
  }
};

struct VerlaufFall {
  int sprache;
  bool protokoll;
  std::vector<QString> details;
};

class SerieMitVerlauf : public ::testing::TestWithParam<VerlaufFall> {};

// Every judged cable leaves its row, recording on or off, with verdict and
// detail in the language of the series; each row is in before its verdict
// is shown, together with its test record.
TEST_P(SerieMitVerlauf, EineZeileJeKabel) {
  const VerlaufFall& fall = GetParam();
  Lauf l;
  const Pruefungslauf::Bericht b = l.fahren(fall.sprache, fall.protokoll);
  ASSERT_EQ(b.kabel, 3);
  EXPECT_TRUE(l.lf.f.sink.shown.empty());

  Pruefergebnisse p(*l.lf.f.db);
  const auto rows = p.liste({});
  ASSERT_EQ(rows.size(), 3u);
  using U = Pruefergebnisse::Urteil;
  const U urteile[] = {U::OK, U::Defekt, U::Wackelkontakt};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& e = rows[i];
    EXPECT_EQ(e.projektNr, 7);
    EXPECT_EQ(e.projekt, "Kabel1");
    EXPECT_EQ(e.kunde, QString::fromUtf8("Müller/Söhne"));
    EXPECT_EQ(e.pruefer, QString::fromUtf8("Jürgen"));
    EXPECT_EQ(e.platz, QSysInfo::machineHostName());
    EXPECT_EQ(e.serie, rows[0].serie);
    EXPECT_EQ(e.folge, i + 1);
    EXPECT_EQ(e.zeit, QDateTime(QDate(2026, 3, 1), QTime(14, 5, 33)));
    EXPECT_EQ(e.urteil, urteile[i]);
    EXPECT_EQ(e.detail, fall.details[i]);
  }
  EXPECT_FALSE(rows[0].serie.isEmpty());

  // Before each verdict reached the screen its row (and its record) was in.
  const int satz = fall.protokoll ? 1 : 0;
  using S = std::tuple<QString, int, int>;
  EXPECT_EQ(l.anzeige.staende, (std::vector<S>{{"status", 1, satz},
                                               {"ergebnis", 1, satz},
                                               {"status", 2, 2 * satz},
                                               {"ergebnis", 2, 2 * satz},
                                               {"status", 3, 3 * satz},
                                               {"ergebnis", 3, 3 * satz}}));
  EXPECT_EQ(b.protokoll,
            fall.protokoll ? Pruefprotokoll::Ergebnis::Geschrieben : Pruefprotokoll::Ergebnis::KeinBericht);

  // Counted per day and project.
  const auto tage = p.tage({}, true);
  ASSERT_EQ(tage.size(), 1u);
  EXPECT_EQ(tage[0].geprueft, 3);
  EXPECT_EQ(tage[0].ok, 1);
  EXPECT_EQ(tage[0].defekt, 1);
  EXPECT_EQ(tage[0].wackelkontakt, 1);

  // A second series has an id of its own and counts from 1 again.
  l.anzeige.befunde.clear();
  l.anzeige.erwartet = 0;
  l.bediener.kabel.resize(1);
  Pruefungslauf lauf2(*l.lf.f.db, l.lf.link, *l.lf.f.meldungen, l.lf.f.state, l.anzeige);
  lauf2.maxKabel = 1;
  ASSERT_EQ(lauf2.Pruefung().kabel, 1);
  const auto alle = p.liste({});
  ASSERT_EQ(alle.size(), 4u);
  EXPECT_NE(alle[3].serie, rows[0].serie);
  EXPECT_EQ(alle[3].folge, 1);

  // Deleting the project keeps its history, names and all.
  ASSERT_TRUE(Projekte(*l.lf.f.db).loeschen(7));
  EXPECT_EQ(zahl(*l.lf.f.db, "SELECT COUNT(*) FROM Projekte"), 0);
  const auto danach = p.liste({QString::fromUtf8("müller/söhne"), "kabel1", {}, {}});
  EXPECT_EQ(danach.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Verlauf, SerieMitVerlauf,
    ::testing::Values(VerlaufFall{1, true, {"", "fehlt 1/5-2/5 zusätzlich 1/7-1/8", "1/5 2/5"}},
                      VerlaufFall{1, false, {"", "fehlt 1/5-2/5 zusätzlich 1/7-1/8", "1/5 2/5"}},
                      VerlaufFall{2, true, {"", "missing 1/5-2/5 extra 1/7-1/8", "1/5 2/5"}},
                      VerlaufFall{2, false, {"", "missing 1/5-2/5 extra 1/7-1/8", "1/5 2/5"}}),
    [](const auto& info) {
      return std::string(info.param.sprache == 1 ? "Deutsch" : "English") +
             (info.param.protokoll ? "MitProtokoll" : "OhneProtokoll");
    });

// A cable's test record and its history row carry one time, even when the
// clock moves on between the two (a minute boundary would otherwise put the
// report and the history a minute apart).
TEST(SerieMitVerlaufUhr, SatzUndZeileTragenDieselbeZeit) {
  Lauf l;
  auto t = std::make_shared<QDateTime>(QDate(2026, 3, 1), QTime(14, 5, 33));
  l.uhr = [t] { return *t = t->addSecs(29); };
  // The report is written only at the end of the series; the records are
  // read as each verdict is shown.
  ASSERT_EQ(l.fahren(1, true).kabel, 3);
  const auto rows = Pruefergebnisse(*l.lf.f.db).liste({});
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(l.anzeige.satzZeiten.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(l.anzeige.satzZeiten[i].toStdString(),
              rows[i].zeit.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString());
  }
  EXPECT_NE(rows[0].zeit, rows[2].zeit);
}

// When the history row cannot be written, the test record of that cable is
// not kept either; its verdict is shown as not kept (both counts unchanged
// when it is shown) and the series ends there, saying why.
TEST(SerieMitVerlaufFehler, ZeileUndSatzNurGemeinsam) {
  Lauf l;
  ASSERT_TRUE(
      l.lf.f.db->exec("CREATE TRIGGER voll BEFORE INSERT ON Pruefergebnisse WHEN NEW.Folge = 2 "
                      "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  const Pruefungslauf::Bericht b = l.fahren(1, true);
  ASSERT_EQ(b.kabel, 2);
  EXPECT_TRUE(b.nichtGespeichert);
  EXPECT_TRUE(b.nichtGespeichertGrund.contains(QStringLiteral("disk full"))) << b.nichtGespeichertGrund.toStdString();
  using S = std::tuple<QString, int, int>;
  EXPECT_EQ(l.anzeige.staende, (std::vector<S>{{"status", 1, 1},
                                               {"ergebnis", 1, 1},
                                               {"status", 1, 1},
                                               {"ergebnis", 1, 1}}));
  ASSERT_EQ(l.anzeige.befunde.size(), 2u);
  EXPECT_TRUE(l.anzeige.befunde[1].nichtGespeichert);
  // The day's counts hold only the kept row.
  const auto tage = Pruefergebnisse(*l.lf.f.db).tage({}, false);
  ASSERT_EQ(tage.size(), 1u);
  EXPECT_EQ(tage[0].geprueft, 1);
}

}  // namespace
