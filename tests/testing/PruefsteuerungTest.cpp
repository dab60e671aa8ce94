// The series controller without a window: the simulated tester on the fake
// pump, an editor side that only records what the series asked of it.
#include <gtest/gtest.h>

#include <set>

#include "TestingSupport.h"
#include "cable/Pruefzugang.h"
#include "store/Datenbank.h"
#include "testing/Pruefsteuerung.h"

namespace {

using Herkunft = Pruefsteuerung::Herkunft;
using Ansicht = Pruefsteuerung::Ansicht;

const char* name(Kabelstatus s) {
  switch (s) {
    case Kabelstatus::KabelStecken:
      return "stecken";
    case Kabelstatus::Pruefung:
      return "pruefung";
    case Kabelstatus::OK:
      return "OK";
    case Kabelstatus::Defekt:
      return "Defekt";
    case Kabelstatus::Wackelkontakt:
      return "Wackelkontakt";
  }
  return "?";
}

const char* name(Kabelergebnis e) {
  switch (e) {
    case Kabelergebnis::OK:
      return "OK";
    case Kabelergebnis::Defekt:
      return "Defekt";
    case Kabelergebnis::Wackelkontakt:
      return "Wackelkontakt";
  }
  return "?";
}

// The editor's side of a series: the fixture's link, every call logged.
class Zugang : public Pruefzugang {
 public:
  Zugang(TesterLink& link, std::vector<std::string>& log) : link_(link), log_(log) {}
  TesterLink& pruefLink() override { return link_; }
  void pruefMessverbindungenLoeschen() override { log_.push_back("z loeschen"); }
  void pruefIstAnzeigen() override { log_.push_back("z ist"); }
  void pruefSollAnzeigen() override { log_.push_back("z soll"); }
  void pruefMenuesSperren() override { log_.push_back("z sperren"); }
  void pruefMenuesFreigeben(bool mitSpeichernUnter) override {
    log_.push_back(mitSpeichernUnter ? "z freigeben+" : "z freigeben");
  }
  void pruefEditorMenuesVerbergen() override { log_.push_back("z verbergen"); }
  void pruefEditorMenuesZeigen() override { log_.push_back("z zeigen"); }
  void pruefLaufBeginnt() override { log_.push_back("z beginnt"); }
  void pruefLaufEndet() override { log_.push_back("z endet"); }

 private:
  TesterLink& link_;
  std::vector<std::string>& log_;
};

struct Fixture {
  LaufFixture lf;
  std::vector<std::string> log;  // signals and editor calls, in order; cycle counts left out
  int zyklenMeldungen = 0;
  Zugang zugang{lf.link, log};
  bool editorOffen = true;
  Pruefsteuerung st{*lf.f.db, lf.f.state, *lf.f.meldungen, lf.pump,
                    [this]() -> Pruefzugang* { return editorOffen ? &zugang : nullptr; }};

  // The operator plugs these cables one after the other and pulls each once judged.
  std::vector<std::pair<sim::Cable, std::set<int>>> kabelfolge;
  std::size_t gesteckt = 0, beurteilt = 0;
  // Called on every wait once the operator has done their part.
  std::function<void()> jedesMal;

  Fixture() {
    lf.projektAnlegen("Kunde", "Kabel1", soll);
    QObject::connect(&st, &Pruefsteuerung::laufBegonnen, [this](Herkunft h) {
      log.push_back(h == Herkunft::Editor ? "begonnen E" : "begonnen H");
    });
    QObject::connect(&st, &Pruefsteuerung::laufBeendet, [this](Herkunft h) {
      log.push_back(h == Herkunft::Editor ? "beendet E" : "beendet H");
    });
    QObject::connect(&st, &Pruefsteuerung::stueckzahlGeaendert,
                     [this](int n) { log.push_back("stueck " + std::to_string(n)); });
    QObject::connect(&st, &Pruefsteuerung::statusGeaendert,
                     [this](Kabelstatus s, const QString&, const QColor&) {
                       log.push_back(std::string("status ") + name(s));
                     });
    QObject::connect(&st, &Pruefsteuerung::zyklenGeaendert, [this](int) { ++zyklenMeldungen; });
    QObject::connect(&st, &Pruefsteuerung::zyklenVerborgen, [this] { log.push_back("zyklen aus"); });
    QObject::connect(&st, &Pruefsteuerung::befundGemeldet, [this](const Kabelbefund& b) {
      log.push_back(std::string("befund ") + name(b.ergebnis));
    });
    QObject::connect(&st, &Pruefsteuerung::ansichtGeaendert, [this](Ansicht a, bool umschaltbar) {
      log.push_back(std::string("ansicht ") + (a == Ansicht::Ist ? "Ist" : "Soll") +
                    (umschaltbar ? "+" : ""));
    });
    QObject::connect(&st, &Pruefsteuerung::statuszeileGeaendert,
                     [this](const QString& t) { log.push_back(t.isEmpty() ? "zeile leer" : "zeile"); });
    QObject::connect(&st, &Pruefsteuerung::testerVerloren, [this](int port) {
      log.push_back("verloren COM" + std::to_string(port));
      boxenBeimVerlust = lf.f.sink.shown.size();
    });
    lf.pump.onWait.push_back([this] { bediener(); });
  }

  void bediener() {
    const Kabelstatus z = st.status();
    const bool geurteilt = z == Kabelstatus::OK || z == Kabelstatus::Defekt ||
                           z == Kabelstatus::Wackelkontakt ||
                           (st.ausEditor() && beurteilt < gesteckt && urteileGesehen > beurteilt);
    if (lf.tester.plugged() && geurteilt && beurteilt < gesteckt) {
      ++beurteilt;
      lf.tester.unplug();
      lf.tester.setLoosePoints({});
    } else if (!lf.tester.plugged() && z == Kabelstatus::KabelStecken && gesteckt < kabelfolge.size() &&
               beurteilt == gesteckt) {
      lf.tester.plug(kabelfolge[gesteckt].first);
      lf.tester.setLoosePoints(kabelfolge[gesteckt].second);
      ++gesteckt;
    }
    if (jedesMal) jedesMal();
  }

  std::size_t urteileGesehen = 0;
  std::size_t boxenBeimVerlust = 99;
};

// How a series ends.
enum class Ende {
  Abbruch,     // "Prüfung Ende" once the last cable has been pulled
  Verloren,    // the tester falls silent once the last cable has been pulled
  KeinTester,  // the tester is silent from the start: not a lost tester
};

struct Fall {
  const char* name;
  Herkunft herkunft;
  std::vector<QString> kabel;  // cables plugged one after the other
  std::set<int> lose;          // loose points of the last cable
  Ende ende;
  std::vector<std::string> erwartet;  // the log, cycle counts left out
  int stueck;                         // the counter at the end (it starts at 4)
};

void PrintTo(const Fall& f, std::ostream* os) { *os << f.name; }

class Serienablauf : public ::testing::TestWithParam<Fall> {};

TEST_P(Serienablauf, SignalsAndEditorCallsInOrder) {
  const Fall& fall = GetParam();
  Fixture f;
  f.st.stueckzahlSetzen(4);
  f.log.clear();
  for (const QString& k : fall.kabel) f.kabelfolge.push_back({kabel(k), {}});
  if (!f.kabelfolge.empty()) f.kabelfolge.back().second = fall.lose;
  // A series from the editor shows no verdict: the operator pulls the cable
  // once its verdict was reported.
  QObject::connect(&f.st, &Pruefsteuerung::befundGemeldet, [&] { ++f.urteileGesehen; });
  if (fall.ende == Ende::KeinTester) f.lf.tester.faults.silent = true;
  bool ausgeloest = fall.ende == Ende::KeinTester;
  bool liefWaehrendDerSerie = true;
  f.jedesMal = [&] {
    liefWaehrendDerSerie = liefWaehrendDerSerie && f.st.laeuft();
    if (ausgeloest || f.beurteilt < f.kabelfolge.size() || f.st.status() != Kabelstatus::KabelStecken) return;
    ausgeloest = true;
    f.log.push_back("-- ende --");
    if (fall.ende == Ende::Abbruch)
      f.st.beenden();
    else
      f.lf.tester.faults.silent = true;
  };

  const Pruefungslauf::Bericht b = f.st.laufen(fall.herkunft);

  EXPECT_TRUE(ausgeloest);
  EXPECT_TRUE(liefWaehrendDerSerie);
  EXPECT_FALSE(f.st.laeuft());
  EXPECT_EQ(b.kabel, int(fall.kabel.size()));
  EXPECT_EQ(f.log, fall.erwartet);
  EXPECT_EQ(f.st.stueckzahl(), fall.stueck);
  // Each measured cable showed its cycles.
  EXPECT_EQ(f.zyklenMeldungen > 0, !fall.kabel.empty());
  // Whatever the end, the diagram is back on the nominal list and the switch gone.
  EXPECT_EQ(f.st.ansicht(), Ansicht::Soll);
  EXPECT_FALSE(f.st.umschaltbar());
  EXPECT_FALSE(f.lf.port.isOpen());
  // The tester-lost box comes after its signal, and only for a tester lost
  // during the series; a silent tester at the start has the link's own box.
  if (fall.ende == Ende::Verloren) {
    EXPECT_EQ(f.boxenBeimVerlust, 0u);
    ASSERT_EQ(f.lf.f.sink.shown.size(), 1u);
    EXPECT_EQ(f.lf.f.sink.shown[0].text, "Der Tester an COM1 antwortet nicht mehr.");
    EXPECT_EQ(f.lf.f.sink.shown[0].flags, MsgFlags::Critical);
  } else if (fall.ende == Ende::KeinTester) {
    ASSERT_EQ(f.lf.f.sink.shown.size(), 1u);
    EXPECT_NE(f.lf.f.sink.shown[0].messageNumber, -1);
  } else {
    EXPECT_TRUE(f.lf.f.sink.shown.empty());
  }
  // The status line names the report, or says there is none.
  if (fall.kabel.empty())
    EXPECT_EQ(f.st.statuszeile(), "Kein Prüfprotokoll geschrieben: keine Messungen.");
  else
    EXPECT_TRUE(f.st.statuszeile().startsWith("Prüfprotokoll geschrieben: "))
        << f.st.statuszeile().toStdString();
}

// Per judged cable: "stecken" and the old picture cleared, then "pruefung",
// then the verdict. The counter starts at 0 only from the strip.
const std::vector<std::string> anfangH{"z sperren", "z beginnt", "zeile leer", "begonnen H", "stueck 0"};
const std::vector<std::string> anfangE{"z verbergen", "z beginnt", "zeile leer", "begonnen E"};
const std::vector<std::string> naechstes{"status stecken", "z loeschen"};
const std::vector<std::string> schlussH{"zyklen aus", "z endet",      "zeile",
                                        "z zeigen",   "z freigeben+", "beendet H"};

std::vector<std::string> folge(std::initializer_list<std::vector<std::string>> teile) {
  std::vector<std::string> out;
  for (const auto& t : teile) out.insert(out.end(), t.begin(), t.end());
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Enden, Serienablauf,
    ::testing::Values(Fall{"OkThenPruefungEnde",
                           Herkunft::Hauptfenster,
                           {soll},
                           {},
                           Ende::Abbruch,
                           folge({anfangH,
                                  naechstes,
                                  {"status pruefung", "stueck 1", "status OK", "befund OK"},
                                  naechstes,
                                  {"-- ende --", "z freigeben"},
                                  schlussH}),
                           1},
                      Fall{"DefectThenPruefungEnde",
                           Herkunft::Hauptfenster,
                           {defekt},
                           {},
                           Ende::Abbruch,
                           folge({anfangH,
                                  naechstes,
                                  {"status pruefung", "status Defekt", "ansicht Ist+", "befund Defekt",
                                   "z ist"},
                                  {"status stecken", "ansicht Soll", "z loeschen"},
                                  {"-- ende --", "z freigeben"},
                                  schlussH}),
                           0},
                      Fall{"LooseContactThenTesterLost",
                           Herkunft::Hauptfenster,
                           {soll},
                           {5},
                           Ende::Verloren,
                           folge({anfangH,
                                  naechstes,
                                  {"status pruefung", "status Wackelkontakt", "ansicht Ist",
                                   "befund Wackelkontakt", "z ist"},
                                  {"status stecken", "ansicht Soll", "z loeschen"},
                                  {"-- ende --"},
                                  schlussH,
                                  {"verloren COM1"}}),
                           0},
                      Fall{"OkAndDefectFromTheEditorThenTesterLost",
                           Herkunft::Editor,
                           {soll, defekt},
                           {},
                           Ende::Verloren,
                           folge({anfangE,
                                  naechstes,
                                  {"status pruefung", "stueck 5", "befund OK"},
                                  naechstes,
                                  {"status pruefung", "ansicht Ist", "befund Defekt", "z ist"},
                                  {"status stecken", "ansicht Soll", "z loeschen"},
                                  {"-- ende --"},
                                  {"zyklen aus", "z endet", "zeile", "z zeigen", "z freigeben+", "beendet E",
                                   "verloren COM1"}}),
                           5},
                      Fall{"NoTesterAtTheStart",
                           Herkunft::Hauptfenster,
                           {},
                           {},
                           Ende::KeinTester,
                           folge({anfangH, schlussH}),
                           0}),
    [](const auto& info) { return std::string(info.param.name); });

// After a defect from the strip the diagram switches between the measured
// and the nominal connections; after a loose contact, and in a series from
// the editor, there is no switch.
TEST(Pruefsteuerung, TheViewSwitchesOnlyAfterADefectFromTheStrip) {
  struct Fall {
    const char* name;
    Herkunft herkunft;
    QString kabel;
    std::set<int> lose;
    bool umschaltbar;
  } faelle[] = {
      {"defect from the strip", Herkunft::Hauptfenster, defekt, {}, true},
      {"loose contact from the strip", Herkunft::Hauptfenster, soll, {5}, false},
      {"defect from the editor", Herkunft::Editor, defekt, {}, false},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    Fixture f;
    f.kabelfolge = {{kabel(fall.kabel), fall.lose}};
    std::vector<std::pair<Ansicht, bool>> gesehen;
    std::vector<std::string> aufrufe;
    bool geprueft = false;
    QObject::connect(&f.st, &Pruefsteuerung::befundGemeldet, [&](const Kabelbefund&) {
      ++f.urteileGesehen;
      // The verdict is in: the measured connections are shown.
      gesehen.push_back({f.st.ansicht(), f.st.umschaltbar()});
      const std::size_t vorher = f.log.size();
      f.st.ansichtUmschalten();
      gesehen.push_back({f.st.ansicht(), f.st.umschaltbar()});
      f.st.ansichtUmschalten();
      gesehen.push_back({f.st.ansicht(), f.st.umschaltbar()});
      aufrufe.assign(f.log.begin() + vorher, f.log.end());
      geprueft = true;
    });
    f.jedesMal = [&] {
      if (f.beurteilt == 1 && f.st.status() == Kabelstatus::KabelStecken) f.lf.tester.faults.silent = true;
    };
    f.st.laufen(fall.herkunft);
    ASSERT_TRUE(geprueft);
    if (fall.umschaltbar) {
      EXPECT_EQ(gesehen, (std::vector<std::pair<Ansicht, bool>>{
                             {Ansicht::Ist, true}, {Ansicht::Soll, true}, {Ansicht::Ist, true}}));
      EXPECT_EQ(aufrufe, (std::vector<std::string>{"ansicht Soll+", "z soll", "ansicht Ist+", "z ist"}));
    } else {
      EXPECT_EQ(gesehen, (std::vector<std::pair<Ansicht, bool>>(3, {Ansicht::Ist, false})));
      EXPECT_TRUE(aufrufe.empty());
    }
  }
}

// The counter buttons, in or out of a series; every change is signalled.
TEST(Pruefsteuerung, CounterButtons) {
  struct Schritt {
    const char* name;
    std::function<void(Fixture&)> tun;
    int stueck;
    std::vector<std::string> signale;
  } schritte[] = {
      {"-- at 0", [](Fixture& f) { f.st.minus(); }, 0, {}},
      {"+", [](Fixture& f) { f.st.plus(); }, 1, {"stueck 1"}},
      {"+", [](Fixture& f) { f.st.plus(); }, 2, {"stueck 2"}},
      {"--", [](Fixture& f) { f.st.minus(); }, 1, {"stueck 1"}},
      {"Reset answered No",
       [](Fixture& f) {
         f.lf.f.sink.answerNext(MsgAnswer::No);
         f.st.zuruecksetzen();
       },
       1,
       {}},
      {"Reset answered Yes",
       [](Fixture& f) {
         f.lf.f.sink.answerNext(MsgAnswer::Yes);
         f.st.zuruecksetzen();
       },
       0,
       {"stueck 0"}},
  };
  Fixture f;
  for (const Schritt& s : schritte) {
    SCOPED_TRACE(s.name);
    f.log.clear();
    s.tun(f);
    EXPECT_EQ(f.st.stueckzahl(), s.stueck);
    EXPECT_EQ(f.log, s.signale);
  }
  // Reset asks message 29 each time.
  ASSERT_EQ(f.lf.f.sink.shown.size(), 2u);
  for (const MessageBoxRequest& r : f.lf.f.sink.shown) {
    EXPECT_EQ(r.messageNumber, 29);
    EXPECT_EQ(r.titleNumber, 43);
    EXPECT_EQ(r.flags, 276);
  }
}

// Without an editor there is nothing to run the series on; while one runs a
// second start (the editor's menu item) is refused.
TEST(Pruefsteuerung, NoSeriesWithoutAnEditorNorInsideARunningOne) {
  {
    Fixture f;
    f.editorOffen = false;
    const Pruefungslauf::Bericht b = f.st.laufen(Herkunft::Hauptfenster);
    EXPECT_FALSE(b.gestartet);
    EXPECT_TRUE(f.log.empty());
    EXPECT_TRUE(f.lf.port.writes.empty());
    EXPECT_FALSE(f.st.laeuft());
  }
  Fixture f;
  f.kabelfolge = {{kabel(soll), {}}};
  bool versucht = false;
  f.jedesMal = [&] {
    if (versucht || f.beurteilt != 1 || f.st.status() != Kabelstatus::KabelStecken) return;
    versucht = true;
    const std::size_t vorher = f.log.size();
    const Pruefungslauf::Bericht zweiter = f.st.laufen(Herkunft::Editor);
    EXPECT_FALSE(zweiter.gestartet);
    EXPECT_EQ(f.log.size(), vorher);
    EXPECT_TRUE(f.st.laeuft());
    EXPECT_FALSE(f.st.ausEditor());
    f.st.beenden();
  };
  // The series holds the pump up to its very end (a box after it included):
  // nothing is unloaded under it.
  int tiefeAmEnde = -1;
  QObject::connect(&f.st, &Pruefsteuerung::laufBeendet, [&] { tiefeAmEnde = f.lf.pump.waitDepth(); });
  const Pruefungslauf::Bericht b = f.st.laufen(Herkunft::Hauptfenster);
  EXPECT_TRUE(versucht);
  EXPECT_EQ(tiefeAmEnde, 1);
  EXPECT_EQ(f.lf.pump.waitDepth(), 0);
  EXPECT_EQ(b.kabel, 1);
  EXPECT_EQ(f.st.stueckzahl(), 1);
}

}  // namespace
