// A test series on a bench that shares its data with other benches on a
// server: the server going away and coming back during the series, another
// bench saving the project meanwhile, and a result nothing can keep.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QSqlQuery>
#include <chrono>
#include <future>
#include <thread>

#include "TestingSupport.h"
#include "cable/TesterAnbindung.h"
#include "store/Datenbank.h"
#include "store/Projektstand.h"
#include "support/Serverausfall.h"
#include "support/SpeicherFixture.h"
#include "testing/Pruefprojekt.h"
#include "testing/Pruefungslauf.h"

namespace {

// A bench (its own file and the shared data of the fixture), the simulated
// tester on port 1, and an operator who plugs cable after cable. `nachBefund`
// runs once each time a verdict has been shown, before the cable is pulled.
struct Platz {
  explicit Platz(Engine engine) : f(engine) {
    anbinden(link, *f.lokal, *f.meldungen);
    port.attach(1, &tester);
    f.lokal->exec("UPDATE SystemProperties SET ComAutomatisch=0, Comport=1, Pruefzyklen=5");
    f.state.AngemeldeterPruefer = QStringLiteral("Administrator");
    f.state.Platz = f.speicher->platz();
    pump.onWait.push_back([this] { bedienen(); });
  }

  void projekt(const QString& liste) {
    ASSERT_TRUE(f.db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (3, 'Kunde A', '')"));
    ASSERT_TRUE(f.db->exec("INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis, Kunde, Pruefer, "
                           "Protokoll, Pruefzyklen) VALUES (7, 'Kabel1', 3, 3, 0, 1, 5)"));
    if (f.db->istServer()) ASSERT_TRUE(f.db->exec("UPDATE Projekte SET Stand = nextval('Projektstand')"));
    for (const ConnectionRow& r : zeilen(liste))
      ASSERT_TRUE(f.db->exec("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (7,?,?,?,?)",
                             {r.Conn1, r.Pin1, r.Conn2, r.Pin2}));
    QString fehler;
    const std::optional<Pruefprojekt> p = Pruefprojekt::finden(*f.db, "Kabel1", {}, &fehler);
    ASSERT_TRUE(p) << fehler.toStdString();
    ASSERT_TRUE(p->oeffnen(f.speicher->beide(), f.state));
  }

  void bedienen() {
    const int beurteilt = int(anzeige.befunde.size());
    const int erwartet = anzeige.erwartet;
    if (tester.plugged() && beurteilt == erwartet) {
      if (beurteilt > gemeldet_) {
        gemeldet_ = beurteilt;
        if (nachBefund) nachBefund(beurteilt);
      }
      tester.unplug();
    } else if (!tester.plugged() && erwartet == beurteilt + 1 && erwartet <= int(kabel.size())) {
      tester.plug(::kabel(kabel[erwartet - 1]));
    }
  }

  Pruefungslauf::Bericht serie() {
    Pruefungslauf lauf(f.speicher->beide(), link, *f.meldungen, f.state, anzeige);
    lauf.maxKabel = int(kabel.size());
    return lauf.Pruefung();
  }

  SpeicherFixture f;
  FakeEventPump pump;
  SimulatedPort port{pump};
  sim::SimTester tester;
  TesterLink link{port, pump};
  RecordingAnzeige anzeige;
  std::vector<QString> kabel;
  std::function<void(int)> nachBefund;

 private:
  int gemeldet_ = 0;
};

class SerieAmServer : public SpeicherTest {};

// The server goes away after cable 2 and comes back after cable 5: the
// series never stops, every verdict is shown and kept, and the server holds
// each of the eight cables once, with its customer, when the series ends.
TEST_P(SerieAmServer, ASeriesRidesOutAServerOutage) {
  Platz p(GetParam());
  p.projekt(soll);
  const QString name = p.f.db->scalar("SELECT current_database()").toString();
  p.kabel = {soll, soll, defekt, soll, soll, soll, defekt, soll};
  p.nachBefund = [&](int n) {
    QString fehler;
    if (n == 2) {
      ASSERT_TRUE(serverausfall::trennen(name, &fehler)) << fehler.toStdString();
      ASSERT_TRUE(serverausfall::zulassen(name, false, &fehler)) << fehler.toStdString();
    }
    if (n == 5) ASSERT_TRUE(serverausfall::zulassen(name, true, &fehler)) << fehler.toStdString();
  };
  const Pruefungslauf::Bericht b = p.serie();

  EXPECT_EQ(b.kabel, 8);
  EXPECT_FALSE(b.nichtGespeichert);
  EXPECT_TRUE(b.serverVerloren);
  EXPECT_EQ(b.behalten, 3) << "cables 3, 4 and 5 waited on the bench";
  EXPECT_EQ(b.wartend, 0);
  ASSERT_EQ(p.anzeige.befunde.size(), 8u);
  for (const Kabelbefund& k : p.anzeige.befunde) EXPECT_FALSE(k.nichtGespeichert);
  EXPECT_EQ(p.anzeige.stueck, 6);
  EXPECT_EQ(zeilenAlsText(*p.f.db, "SELECT Folge, Urteil, Kunde FROM Pruefergebnisse ORDER BY Folge"),
            QStringList({"1|0|Kunde A", "2|0|Kunde A", "3|1|Kunde A", "4|0|Kunde A", "5|0|Kunde A",
                         "6|0|Kunde A", "7|1|Kunde A", "8|0|Kunde A"}));
  EXPECT_EQ(p.f.lokal->scalar("SELECT COUNT(*) FROM Ergebniswarteschlange").toInt(), 0);
  // The strip heard of the loss and of the hand-in.
  bool getrennt = false, nachgereicht = false;
  for (const Ergebnisablage::Lage& l : p.anzeige.lagen) {
    getrennt = getrennt || l.getrennt;
    nachgereicht = nachgereicht || l.nachgereicht == 3;
  }
  EXPECT_TRUE(getrennt);
  EXPECT_TRUE(nachgereicht);
  EXPECT_TRUE(p.f.sink.shown.empty()) << "no database box during the series";
  // The report of the series holds all eight cables.
  EXPECT_EQ(b.protokoll, Pruefprotokoll::Ergebnis::Geschrieben);
}

// Another bench saves a changed list after cable 1: the next cable is
// judged against the list on the server, and the operator is told.
TEST_P(SerieAmServer, TheNextCableIsJudgedAgainstTheListAnotherBenchSaved) {
  Platz p(GetParam());
  p.projekt(soll);
  p.kabel = {soll, soll, defekt};
  p.nachBefund = [&](int n) {
    if (n != 1) return;
    const std::optional<Stand> st = Projektstand(*p.f.db, "Platz 2").lesen(7);
    ASSERT_TRUE(st);
    ASSERT_EQ(Projektstand(*p.f.db, "Platz 2").speichern(7, Verbindungsliste(zeilen(defekt)), st->nummer),
              Projektstand::Ergebnis::Gespeichert);
  };
  const Pruefungslauf::Bericht b = p.serie();
  ASSERT_EQ(p.anzeige.befunde.size(), 3u);
  EXPECT_EQ(p.anzeige.befunde[0].ergebnis, Kabelergebnis::OK);
  EXPECT_EQ(p.anzeige.befunde[1].ergebnis, Kabelergebnis::Defekt) << "judged against the old list";
  EXPECT_EQ(p.anzeige.befunde[2].ergebnis, Kabelergebnis::OK);
  ASSERT_EQ(p.anzeige.listenHinweise.size(), 1u);
  EXPECT_TRUE(p.anzeige.listenHinweise.front().contains(QStringLiteral("Platz 2")))
      << p.anzeige.listenHinweise.front().toStdString();
  EXPECT_EQ(b.listeNeu, 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, SerieAmServer, ::testing::Values(Engine::Server), engineName);

// Another process holds the bench file's write lock while cable 2 is
// judged. Released within the busy timeout it is waited for and changes
// nothing; held past it, the verdict is shown marked as not saved, counts no
// piece, and the series ends there with nothing of cable 2 kept.
TEST(SerieOhneAblage, AVerdictNothingCanKeepIsShownAsNotSavedAndEndsTheSeries) {
  // Half a second instead of the program's five: the same waits, sooner.
  const int vorher = Datenbank::sperrWartezeitMs();
  Datenbank::setSperrWartezeitMs(500);
  struct Zurueck {
    int ms;
    ~Zurueck() { Datenbank::setSperrWartezeitMs(ms); }
  } zurueck{vorher};
  for (const int haltenMs : {200, 2500}) {
    const bool zuLange = haltenMs > 500;
    SCOPED_TRACE(zuLange ? "held past the timeout" : "released in time");
    Platz p(Engine::Datei);
    p.projekt(soll);
    p.kabel = {soll, soll, soll};
    std::thread halter;
    p.nachBefund = [&](int n) {
      if (n != 1) return;
      std::promise<bool> gesperrt;
      std::future<bool> ok = gesperrt.get_future();
      halter = std::thread([pfad = p.f.lokal->path().toStdString(), haltenMs, &gesperrt] {
        sqlite3* fremd = nullptr;
        const bool g = sqlite3_open(pfad.c_str(), &fremd) == SQLITE_OK &&
                       sqlite3_exec(fremd, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        gesperrt.set_value(g);
        std::this_thread::sleep_for(std::chrono::milliseconds(haltenMs));
        sqlite3_exec(fremd, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(fremd);
      });
      ASSERT_TRUE(ok.get()) << "the other connection took the write lock";
    };
    p.f.state.Sprache = 1;
    const Pruefungslauf::Bericht b = p.serie();
    if (halter.joinable()) halter.join();
    if (!zuLange) {
      EXPECT_EQ(b.kabel, 3);
      EXPECT_FALSE(b.nichtGespeichert);
      EXPECT_EQ(p.f.db->scalar("SELECT COUNT(*) FROM Pruefergebnisse").toInt(), 3);
      continue;
    }
    EXPECT_EQ(b.kabel, 2);
    EXPECT_TRUE(b.nichtGespeichert);
    EXPECT_FALSE(b.nichtGespeichertGrund.isEmpty());
    ASSERT_EQ(p.anzeige.befunde.size(), 2u);
    EXPECT_FALSE(p.anzeige.befunde[0].nichtGespeichert);
    EXPECT_TRUE(p.anzeige.befunde[1].nichtGespeichert);
    EXPECT_EQ(p.anzeige.texte.back(), QStringLiteral("OK\nnicht gespeichert"))
        << "judged against the nominal list read under the other's lock: "
        << p.anzeige.befunde[1].fehler.text(1).toStdString();
    EXPECT_EQ(p.anzeige.stueck, 1) << "a verdict not kept counts no piece";
    EXPECT_EQ(p.f.db->scalar("SELECT COUNT(*) FROM Pruefergebnisse").toInt(), 1);
    EXPECT_TRUE(nichtGespeichertBoxText(b, 1).contains(QStringLiteral("Kabel 2")));
  }
}

}  // namespace
