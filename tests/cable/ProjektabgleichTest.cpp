// The editor's project among benches, below the window: registering the
// open project, saving against its stamp and the two answers of the box.
#include <gtest/gtest.h>

#include <algorithm>

#include "cable/Projektabgleich.h"
#include "cable/Verbindungslisten.h"
#include "store/Datenbank.h"
#include "store/Datenbankziel.h"
#include "store/Projektbelegung.h"
#include "store/Projekte.h"
#include "store/Projektstand.h"
#include "support/PgCluster.h"
#include "support/SpeicherFixture.h"

namespace {

std::vector<ConnectionRow> zeilen(std::initializer_list<std::array<int, 4>> kontakte) {
  std::vector<ConnectionRow> rows;
  for (const auto& k : kontakte) rows.push_back(ConnectionRow{testPoint(k[2], k[3]), k[0], k[1], k[2], k[3], false});
  return rows;
}

// The contacts of rows, in their order.
std::vector<std::array<int, 4>> kontakte(const std::vector<ConnectionRow>& rows) {
  std::vector<std::array<int, 4>> out;
  for (const ConnectionRow& r : rows) out.push_back({r.Conn1, r.Pin1, r.Conn2, r.Pin2});
  return out;
}
std::vector<std::array<int, 4>> sortiert(std::vector<std::array<int, 4>> k) {
  std::sort(k.begin(), k.end());
  return k;
}

struct Abgleichbank {
  explicit Abgleichbank(Engine e) : f(e) {
    f.state.Platz = QStringLiteral("Platz A");
    f.state.Sprache = 1;
    EXPECT_TRUE(Projekte(*f.db, *f.lokal).anlegen(7, QStringLiteral("Kabel"), 0, f.state));
    Projektstand s(*f.db, QString());
    EXPECT_TRUE(s.speichern(7, Verbindungsliste(gespeichert0), s.lesen(7)->nummer) ==
                Projektstand::Ergebnis::Gespeichert);
  }
  SpeicherFixture f;
  const std::vector<ConnectionRow> gespeichert0 = zeilen({{1, 1, 2, 1}, {1, 2, 2, 2}});

  // The bench's working tables.
  Verbindungslisten listen() { return Verbindungslisten(*f.lokal); }
  bool laden() { return Projekte(*f.db, *f.lokal).arbeitslisteLaden(7); }
  // The stored list, ordered by contacts.
  std::vector<std::array<int, 4>> gespeichert() {
    auto k = kontakte(Projekte(*f.db).verbindungen(7));
    std::sort(k.begin(), k.end());
    return k;
  }
  std::vector<std::array<int, 4>> tabelle(const char* name) { return kontakte(listen().zeilen(name)); }
};

using ProjektabgleichTest = SpeicherTest;

// With nobody else saving, a save stores the drawn list and makes it the
// nominal one without a question, again and again.
TEST_P(ProjektabgleichTest, SavesWithoutAskingWhileNoOtherBenchSaved) {
  Abgleichbank b(GetParam());
  Projektabgleich abgleich(*b.f.db, *b.f.lokal, *b.f.meldungen, b.f.state);
  ASSERT_TRUE(b.laden());
  abgleich.geoeffnet(7);
  EXPECT_EQ(abgleich.projekt(), 7);
  for (const auto& rows : {zeilen({{1, 3, 2, 4}}), zeilen({{1, 3, 2, 4}, {2, 8, 2, 9}})}) {
    EXPECT_EQ(abgleich.speichern(7, Verbindungslisten::gezeichneteListen(rows)),
              Projektabgleich::Ergebnis::Gespeichert);
    EXPECT_EQ(b.gespeichert(), sortiert(kontakte(rows)));
    EXPECT_EQ(sortiert(b.tabelle("Verbindungen_Soll")), sortiert(kontakte(rows)));
  }
  EXPECT_TRUE(b.f.sink.shown.empty());
  abgleich.geschlossen();
  EXPECT_EQ(abgleich.projekt(), 0);
}

R5D_AUF_BEIDEN(ProjektabgleichTest);

// The server with a second bench that saves the project A has open.
// The parameter is the language (Sprache).
class ProjektabgleichZweiPlaetze : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    QString grund;
    if (!PgCluster::instanz(&grund)) {
      if (qEnvironmentVariable("R5D_REQUIRE_PG") == QLatin1String("1"))
        FAIL() << "R5D_REQUIRE_PG=1 but the private PostgreSQL cluster is not available: " << grund.toStdString();
      GTEST_SKIP() << "no private PostgreSQL cluster: " << grund.toStdString();
    }
    b = std::make_unique<Abgleichbank>(Engine::Server);
    b->f.state.Sprache = GetParam();
    QString fehler;
    const auto ziel = Datenbankziel::waehlen(QString(), b->f.url, &fehler);
    ASSERT_TRUE(ziel) << fehler.toStdString();
    andere = Datenbank::verbinden(*ziel, &fehler, QStringLiteral("Platz B"));
    ASSERT_TRUE(andere) << fehler.toStdString();
    abgleich = std::make_unique<Projektabgleich>(*b->f.db, *b->f.lokal, *b->f.meldungen, b->f.state);
    ASSERT_TRUE(b->laden());
    abgleich->geoeffnet(7);
  }
  // Bench B saves its list over the project.
  void bSpeichert(const std::vector<ConnectionRow>& rows) {
    Projektstand s(*andere, QStringLiteral("Platz B"));
    ASSERT_EQ(s.speichern(7, Verbindungsliste(rows), s.lesen(7)->nummer), Projektstand::Ergebnis::Gespeichert);
    bZeit = s.stand().zeit;
  }
  std::unique_ptr<Abgleichbank> b;
  std::unique_ptr<Datenbank> andere;
  std::unique_ptr<Projektabgleich> abgleich;
  QDateTime bZeit;
};

// The box names the other bench and its time, in both languages, with the
// two buttons; "Meine behalten" stores A's list over B's.
TEST_P(ProjektabgleichZweiPlaetze, KeepMineStoresThisBenchsListOverTheOther) {
  const auto vonB = zeilen({{1, 40, 2, 40}});
  const auto vonA = zeilen({{1, 3, 2, 4}, {2, 8, 2, 9}});
  const bool englisch = b->f.state.englisch();
  bSpeichert(vonB);
  b->f.sink.answerNext(MsgAnswer::Yes);
  EXPECT_EQ(abgleich->speichern(7, Verbindungslisten::gezeichneteListen(vonA)), Projektabgleich::Ergebnis::Gespeichert);
  ASSERT_EQ(b->f.sink.shown.size(), 1u);
  const MessageBoxRequest& box = b->f.sink.shown[0];
  EXPECT_EQ(box.title, englisch ? "Project changed" : "Projekt geändert");
  EXPECT_EQ(box.jaText, englisch ? "Keep mine" : "Meine behalten");
  EXPECT_EQ(box.neinText, englisch ? "Take theirs" : "Ihre übernehmen");
  EXPECT_EQ(box.flags, MsgFlags::YesNo | MsgFlags::Exclamation);
  const QString wann = bZeit.toLocalTime().toString(englisch ? "yyyy-MM-dd hh:mm:ss" : "dd.MM.yyyy hh:mm:ss");
  EXPECT_TRUE(box.text.startsWith(englisch ? "The project was changed at bench Platz B (" + wann + ")"
                                           : "Das Projekt wurde seit dem Öffnen am Platz Platz B geändert (" + wann +
                                                 ")."))
      << box.text.toStdString();
  EXPECT_EQ(box.text, Projektabgleich::text(englisch, "Platz B", bZeit));
  EXPECT_EQ(b->gespeichert(), sortiert(kontakte(vonA)));
  EXPECT_EQ(sortiert(b->tabelle("Verbindungen_Soll")), sortiert(kontakte(vonA)));
  // A's next save goes through: it holds the newest stamp now.
  EXPECT_EQ(abgleich->speichern(7, Verbindungslisten::gezeichneteListen(vonA)), Projektabgleich::Ergebnis::Gespeichert);
  EXPECT_EQ(b->f.sink.shown.size(), 1u);
}

// "Ihre übernehmen" stores nothing of A's: the working and nominal lists
// hold B's stored list, and A's next save asks nothing.
TEST_P(ProjektabgleichZweiPlaetze, TakeTheirsLoadsTheOtherBenchsListAndStoresNothing) {
  const auto vonB = zeilen({{1, 40, 2, 40}, {1, 41, 1, 42}});
  const auto vonA = zeilen({{1, 3, 2, 4}});
  bSpeichert(vonB);
  b->f.sink.answerNext(MsgAnswer::No);
  EXPECT_EQ(abgleich->speichern(7, Verbindungslisten::gezeichneteListen(vonA)), Projektabgleich::Ergebnis::Uebernommen);
  EXPECT_EQ(b->f.sink.shown.size(), 1u);
  EXPECT_EQ(b->gespeichert(), sortiert(kontakte(vonB)));
  EXPECT_EQ(b->tabelle("Verbindungen_Temp"), b->tabelle("Verbindungen_Soll"));
  auto temp = b->tabelle("Verbindungen_Temp");
  std::sort(temp.begin(), temp.end());
  auto erwartet = kontakte(vonB);
  std::sort(erwartet.begin(), erwartet.end());
  EXPECT_EQ(temp, erwartet);
  EXPECT_EQ(abgleich->speichern(7, Verbindungslisten::gezeichneteListen(vonB)), Projektabgleich::Ergebnis::Gespeichert);
  EXPECT_EQ(b->f.sink.shown.size(), 1u) << "no second question";
}

// The editor asks, when it regains focus, whether another bench saved the
// project since it loaded it: nothing while A holds the newest list; after
// B's save the newer stamp with B's name; loading it again makes B's list the
// working and nominal list and the stamp A's own.
TEST_P(ProjektabgleichZweiPlaetze, AnotherBenchsSaveIsFoundAndLoaded) {
  EXPECT_FALSE(abgleich->fremdGespeichert());
  const qint64 vorher = b->f.state.SollStand;
  EXPECT_GE(vorher, 0);
  const auto vonB = zeilen({{1, 40, 2, 40}, {1, 41, 1, 42}});
  bSpeichert(vonB);
  const std::optional<Stand> neu = abgleich->fremdGespeichert();
  ASSERT_TRUE(neu);
  EXPECT_EQ(neu->platz, "Platz B");
  EXPECT_NE(neu->nummer, vorher);
  ASSERT_TRUE(abgleich->neuLaden(7));
  EXPECT_EQ(b->f.state.SollStand, neu->nummer);
  EXPECT_EQ(sortiert(b->tabelle("Verbindungen_Temp")), sortiert(kontakte(vonB)));
  EXPECT_EQ(sortiert(b->tabelle("Verbindungen_Soll")), sortiert(kontakte(vonB)));
  EXPECT_FALSE(abgleich->fremdGespeichert());
  // A save of A's own now goes through without a question.
  EXPECT_EQ(abgleich->speichern(7, Verbindungslisten::gezeichneteListen(zeilen({{1, 3, 2, 4}}))),
            Projektabgleich::Ergebnis::Gespeichert);
  EXPECT_TRUE(b->f.sink.shown.empty());
}

// While A has the project open, B cannot delete it; once A closed it, B can.
TEST_P(ProjektabgleichZweiPlaetze, TheOpenProjectIsRegisteredUntilClosed) {
  Projektbelegung beiB(*andere, QStringLiteral("Platz B"));
  QString platz;
  EXPECT_EQ(beiB.loeschen(7, &platz), Projektbelegung::Loeschergebnis::Belegt);
  EXPECT_EQ(platz, "Platz A");
  abgleich->geschlossen();
  EXPECT_EQ(beiB.loeschen(7, &platz), Projektbelegung::Loeschergebnis::Geloescht);
}

INSTANTIATE_TEST_SUITE_P(Sprachen, ProjektabgleichZweiPlaetze, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return i.param == 1 ? std::string("Deutsch") : std::string("Englisch");
                         });

}  // namespace
