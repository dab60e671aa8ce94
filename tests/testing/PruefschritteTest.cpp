#include <gtest/gtest.h>

#include "TestingSupport.h"
#include "link/Hex.h"
#include "link/Parameterbefehl.h"
#include "store/Datenbank.h"
#include "testing/Pruefschritte.h"

namespace {

TEST(Befehle, SettingsCommandKeepsCountsOutOfTheHornBit) {
  struct Fall {
    int zyklen;
    bool hupe;
    int language;
    bool lang;
    QByteArray text;  // without STX
  };
  const Fall faelle[] = {
      {10, true, 1, false, "B8A000000DD"},  // 10 cycles, horn, German
      {5, false, 2, true, "B05C00000DC"},   // 5 cycles, English, long cables
      {99, false, 1, false, "B63000000"},   // the highest count goes out as it is
      {100, false, 1, false, "B05000000"},  // out of range: sent as 5
      {200, true, 1, false, "B85000000"},   // would otherwise flip the horn bit
      {0, false, 1, false, "B05000000"},   {4, false, 1, false, "B05000000"},
  };
  for (const Fall& f : faelle) {
    const QByteArray b = Parameterbefehl(f.zyklen, f.hupe, f.language, f.lang);
    ASSERT_EQ(b.at(0), Ctl::STX);
    EXPECT_TRUE(b.mid(1).startsWith(f.text)) << f.zyklen << " -> " << b.mid(1).constData();
    EXPECT_EQ(b.right(2), Pruefsumme(b.left(b.size() - 2)));
    EXPECT_EQ(b.size(), 12);
  }
}

TEST(Befehle, FeedbackCommandCapsThePieceCounter) {
  const struct {
    int zyklen, stueck;
    QByteArray params;
  } faelle[] = {
      {1, 0, "010000"}, {5, 420, "0501A4"}, {99, 32767, "637FFF"}, {1, 40000, "017FFF"}, {1, -3, "010000"}};
  for (const auto& f : faelle) {
    const QByteArray cmd = Feedbackbefehl(f.zyklen, f.stueck);
    EXPECT_EQ(cmd.mid(1, 7), "F" + f.params) << f.stueck;
    EXPECT_EQ(cmd.right(2), Pruefsumme(cmd.left(cmd.size() - 2)));
  }
}

// Judging the frames of one cable against a nominal list.
struct AuswertungFall {
  const char* name;
  QString soll;
  std::vector<PartnerTable> frames;
  Kabelergebnis erwartet;
  std::vector<ConnectionRow> wackelzeilen;
  QString detail;  // Fehlerbild::text in German
};

class Auswertung : public ::testing::TestWithParam<AuswertungFall> {};

TEST_P(Auswertung, JudgesFrames) {
  const AuswertungFall& fall = GetParam();
  LaufFixture lf;
  for (const ConnectionRow& r : zeilen(fall.soll))
    lf.f.db->exec("INSERT INTO Verbindungen_Soll VALUES (?, ?, ?, ?, ?, 0)",
                  {r.Laufnummer, r.Conn1, r.Pin1, r.Conn2, r.Pin2});
  QByteArray text;
  for (std::size_t k = 0; k < fall.frames.size(); ++k) text += frameAus(fall.frames[k], k == 2 ? 'H' : 'G');
  Pruefschritte s(*lf.f.db, lf.link, *lf.f.meldungen, lf.f.state, lf.anzeige);
  Fehlerbild fehler;
  const Kabelergebnis e = s.Zyklen_Auswerten(text, int(fall.frames.size()), &fehler);
  EXPECT_EQ(e, fall.erwartet);
  EXPECT_EQ(lf.f.state.WackelkontaktGefunden, fall.erwartet == Kabelergebnis::Wackelkontakt);
  std::vector<ConnectionRow> wackel;
  RecordSet rs = lf.f.db->query("SELECT * FROM Wackelkontakte ORDER BY rowid");
  for (; !rs.eof(); rs.next())
    wackel.push_back({rs.value(0).toInt(), rs.value(1).toInt(), rs.value(2).toInt(), rs.value(3).toInt(),
                      rs.value(4).toInt(), false});
  EXPECT_EQ(wackel, fall.wackelzeilen);
  const int aktuell = lf.f.db->scalar("SELECT COUNT(*) FROM Verbindungen_Aktuell").toInt();
  EXPECT_EQ(aktuell > 0, fall.erwartet != Kabelergebnis::Wackelkontakt);
  EXPECT_EQ(fehler.text(1), fall.detail);
}

const PartnerTable beispiel = partner({{20, 5}, {99, 5}});  // 1/5 joined with 1/20 and 2/3
const PartnerTable ohne20 = partner({{99, 5}});
const PartnerTable ohne99 = partner({{20, 5}});

INSTANTIATE_TEST_SUITE_P(
    Faelle, Auswertung,
    ::testing::Values(AuswertungFall{"FiveEqualFramesMatchingTheList",
                                     "1/5 1/20\n1/5 2/3",
                                     {beispiel, beispiel, beispiel, beispiel, beispiel},
                                     Kabelergebnis::OK,
                                     {},
                                     ""},
                      AuswertungFall{"NominalStarDrawnFromAnotherContact",
                                     "1/5 1/20\n1/20 2/3",
                                     {beispiel, beispiel, beispiel, beispiel, beispiel},
                                     Kabelergebnis::OK,
                                     {},
                                     ""},
                      AuswertungFall{"FramesOneAndFourOnly",
                                     "1/5 1/20\n1/5 2/3",
                                     {beispiel, beispiel, beispiel, ohne20, ohne99},
                                     Kabelergebnis::Wackelkontakt,
                                     {{20, 1, 5, 1, 20, false}},
                                     "1/5 1/20"},
                      AuswertungFall{"PointConnectedOnlyInFrameD",
                                     "1/5 1/20",
                                     {ohne99, ohne99, beispiel, ohne99, ohne99},
                                     Kabelergebnis::Wackelkontakt,
                                     {{99, 2, 3, 2, 3, false}},
                                     "1/5 2/3"},
                      AuswertungFall{"MissingConnection",
                                     "1/5 1/20\n1/5 2/3",
                                     {ohne99, ohne99, ohne99, ohne99, ohne99},
                                     Kabelergebnis::Defekt,
                                     {},
                                     "fehlt 1/5-2/3"},
                      AuswertungFall{
                          "ExtraConnection",
                          "1/5 1/20",
                          {partner({{20, 5}, {8, 7}}), partner({{20, 5}, {8, 7}}), partner({{20, 5}, {8, 7}}),
                           partner({{20, 5}, {8, 7}}), partner({{20, 5}, {8, 7}})},
                          Kabelergebnis::Defekt,
                          {},
                          "zusätzlich 1/7-1/8"},
                      AuswertungFall{"WireOnTheWrongPin",
                                     "1/5 1/20",
                                     {partner({{20, 6}}), partner({{20, 6}}), partner({{20, 6}}),
                                      partner({{20, 6}}), partner({{20, 6}})},
                                     Kabelergebnis::Defekt,
                                     {},
                                     "fehlt 1/5-1/20 zusätzlich 1/6-1/20"}),
    [](const auto& info) { return std::string(info.param.name); });

// A cable's reading replaces the previous one in both tables at once: when
// a statement fails on the way, the previous cable's rows stay whole (not
// one table emptied and the other refilled), and the verdict still comes
// from the frames.
TEST(Auswertung, AFailedWriteLeavesThePreviousReadingWhole) {
  const struct {
    const char* name;
    const char* tabelle;  // the table whose insert fails
    std::vector<PartnerTable> frames;
    Kabelergebnis erwartet;
  } faelle[] = {
      {"ReadingOfAGoodCable", "Verbindungen_Aktuell", {beispiel, beispiel, beispiel}, Kabelergebnis::OK},
      {"ReadingOfADefectiveCable", "Verbindungen_Aktuell", {ohne99, ohne99, ohne99}, Kabelergebnis::Defekt},
      {"LooseContacts", "Wackelkontakte", {beispiel, ohne20, beispiel}, Kabelergebnis::Wackelkontakt},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.name);
    LaufFixture lf;
    Datenbank& db = *lf.f.db;
    for (const ConnectionRow& r : zeilen("1/5 1/20\n1/5 2/3"))
      ASSERT_TRUE(db.exec("INSERT INTO Verbindungen_Soll VALUES (?, ?, ?, ?, ?, 0)",
                          {r.Laufnummer, r.Conn1, r.Pin1, r.Conn2, r.Pin2}));
    // The previous cable: one row in each table.
    ASSERT_TRUE(db.exec("INSERT INTO Verbindungen_Aktuell VALUES (7, 1, 7, 1, 8, 0)"));
    ASSERT_TRUE(db.exec("INSERT INTO Wackelkontakte VALUES (9, 1, 9, 1, 10, 0)"));
    ASSERT_TRUE(
        db.exec(QString("CREATE TRIGGER voll BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                    .arg(fall.tabelle)));
    QByteArray text;
    for (const PartnerTable& t : fall.frames) text += frameAus(t);
    Pruefschritte s(db, lf.link, *lf.f.meldungen, lf.f.state, lf.anzeige);
    EXPECT_EQ(s.Zyklen_Auswerten(text, int(fall.frames.size())), fall.erwartet);
    const auto inhalt = [&](const char* tabelle) {
      QStringList out;
      for (RecordSet rs =
               db.query(QString("SELECT Laufnummer, Conn1, Pin1, Conn2, Pin2 FROM %1").arg(tabelle));
           !rs.eof(); rs.next())
        out << QString("%1:%2/%3-%4/%5")
                   .arg(rs.value(0).toInt())
                   .arg(rs.value(1).toInt())
                   .arg(rs.value(2).toInt())
                   .arg(rs.value(3).toInt())
                   .arg(rs.value(4).toInt());
      return out;
    };
    EXPECT_EQ(inhalt("Verbindungen_Aktuell"), QStringList{"7:1/7-1/8"});
    EXPECT_EQ(inhalt("Wackelkontakte"), QStringList{"9:1/9-1/10"});
  }
}

TEST(Verbindungsvergleich, MissingAndExtraNameEveryBrokenOrJoinedGroup) {
  // Nominal: 1/1-1/2-1/3 one net, 1/10-1/11. Measured: 1/3 cut off, 1/10 joined with 1/20.
  const Gruppentabelle soll = gruppenAusZeilen(zeilen("1/1 1/2\n1/1 1/3\n1/10 1/11"));
  const Gruppentabelle ist = gruppenAusPartnertabelle(partner({{2, 1}, {11, 10}, {20, 10}}));
  const Fehlerbild f = verbindungsfehler(soll, ist);
  EXPECT_EQ(f.fehlend, (std::vector<Punktpaar>{{1, 3}}));
  EXPECT_EQ(f.zusaetzlich, (std::vector<Punktpaar>{{10, 20}}));
  EXPECT_EQ(f.text(2), "missing 1/1-1/3 extra 1/10-1/20");
  EXPECT_TRUE(verbindungsfehler(soll, soll).leer());
}

TEST(Pruefschritte, MeasuresFiveAndNinetyNineCycles) {
  for (int n : {5, 99}) {
    LaufFixture lf;
    lf.tester.plug(kabel("1/5 2/5\n1/6 2/6"));
    ASSERT_TRUE(lf.port.open());
    Pruefschritte s(*lf.f.db, lf.link, *lf.f.meldungen, lf.f.state, lf.anzeige);
    ASSERT_TRUE(s.Ergebnis_OK(n));
    EXPECT_EQ(s.antwort().size(), n * CycleFrameLength);  // 1946 bytes on the line for 5
    EXPECT_EQ(lf.anzeige.zyklen.back(), n);
    EXPECT_EQ(lf.anzeige.status, std::vector<Kabelstatus>{Kabelstatus::Pruefung});
    EXPECT_EQ(lf.anzeige.texte.back(), "Prüfung");
    EXPECT_EQ(lf.anzeige.farben.back(), QColor(255, 0, 255));
    EXPECT_EQ(lf.tester.cycles, n);
  }
}

TEST(Pruefschritte, PlugIsAcceptedAfterFourEqualReadings) {
  for (int bounce : {0, 3}) {
    LaufFixture lf;
    lf.tester.plug(kabel("1/5 2/5\n1/6 2/6\n1/7 2/7"), bounce);
    lf.anzeige.stueck = 40000;  // beyond what the tester can take
    Pruefschritte s(*lf.f.db, lf.link, *lf.f.meldungen, lf.f.state, lf.anzeige);
    ASSERT_TRUE(lf.port.open());
    EXPECT_TRUE(s.Aufnahme_Belegt());
    EXPECT_EQ(lf.giGesendet(), 4 + bounce) << "bounce " << bounce;
    EXPECT_EQ(lf.tester.pieceCounter, 32767);
    EXPECT_EQ(lf.anzeige.status, std::vector<Kabelstatus>{Kabelstatus::KabelStecken});
    EXPECT_EQ(lf.anzeige.farben.back(), QColor(255, 255, 0));
    EXPECT_EQ(lf.anzeige.erwartet, 1);
  }
}

TEST(Pruefschritte, RemovalNeedsThreeEmptyReadingsInARow) {
  LaufFixture lf;
  const sim::Cable c = kabel("1/5 2/5");
  // Readings while the cable is pulled: it flickers once before it is gone.
  const std::vector<bool> steckt{true, false, false, true, false, false, false, false, false};
  lf.pump.onWait.push_back([&] {
    const int n = lf.giGesendet();
    if (n < int(steckt.size()) && steckt[n])
      lf.tester.plug(c);
    else
      lf.tester.unplug();
  });
  lf.f.state.WackelkontaktGefunden = true;
  Pruefschritte s(*lf.f.db, lf.link, *lf.f.meldungen, lf.f.state, lf.anzeige);
  ASSERT_TRUE(lf.port.open());
  EXPECT_TRUE(s.Aufnahme_Leer());
  EXPECT_EQ(lf.giGesendet(), 7);
  EXPECT_FALSE(lf.f.state.WackelkontaktGefunden);
}

// A reply to "GI" with a damaged frame is no reading: the step asks again
// (measuring: measures again), and three damaged replies in a row end it as
// a silent tester does.
TEST(Pruefschritte, DamagedRepliesAreAskedForAgain) {
  enum class Schritt { Stecken, Messen, Ziehen };
  struct Fall {
    const char* name;
    Schritt schritt;
    std::vector<bool> beschaedigt;  // which replies to "GI", in order, the line damages
    bool ok;
    int gi;  // "GI" sent
  } faelle[] = {
      {"plug: two damaged first", Schritt::Stecken, {true, true}, true, 6},
      {"plug: every other damaged", Schritt::Stecken, {true, false, true, false, true, false, true}, true, 8},
      {"plug: three damaged", Schritt::Stecken, {true, true, true}, false, 3},
      {"measure: none damaged", Schritt::Messen, {}, true, 1},
      {"measure: two damaged", Schritt::Messen, {true, true}, true, 3},
      {"measure: three damaged", Schritt::Messen, {true, true, true}, false, 3},
      {"removal: every other damaged", Schritt::Ziehen, {true, false, true, false, true}, true, 6},
      {"removal: three damaged after a good one", Schritt::Ziehen, {false, true, true, true}, false, 4},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    LaufFixture lf;
    if (fall.schritt != Schritt::Ziehen) lf.tester.plug(kabel("1/5 2/5\n1/6 2/6"));
    std::size_t antworten = 0;
    lf.port.leitung = [&](QByteArray b) {
      if (b.size() < cycleReplyLength(1)) return b;  // an acknowledgement
      if (antworten < fall.beschaedigt.size() && fall.beschaedigt[antworten]) {
        char& d = b[b.size() - 2];  // a checksum digit of the last frame
        d = d == '0' ? '1' : '0';
      }
      ++antworten;
      return b;
    };
    Pruefschritte s(*lf.f.db, lf.link, *lf.f.meldungen, lf.f.state, lf.anzeige);
    ASSERT_TRUE(lf.port.open());
    bool ok = false;
    switch (fall.schritt) {
      case Schritt::Stecken:
        ok = s.Aufnahme_Belegt();
        break;
      case Schritt::Messen:
        ok = s.Ergebnis_OK(5);
        break;
      case Schritt::Ziehen:
        ok = s.Aufnahme_Leer();
        break;
    }
    EXPECT_EQ(ok, fall.ok);
    EXPECT_EQ(lf.giGesendet(), fall.gi);
    if (fall.schritt == Schritt::Messen) {
      // Every measurement starts over with "F" for five cycles.
      int f5 = 0;
      for (const auto& w : lf.port.writes)
        f5 += w.bytes.startsWith(
            "\x02"
            "F05");
      EXPECT_EQ(f5, fall.gi);
      if (ok) {
        EXPECT_TRUE(cycleReplyValid(QByteArray(1, Ctl::ACK) + s.antwort(), 5));
      }
    }
    if (ok && fall.schritt == Schritt::Stecken) {
      EXPECT_TRUE(replyFrameValid(s.antwort()));
    }
    EXPECT_TRUE(lf.f.sink.shown.empty());
  }
}

TEST(Pruefschritte, SilentTesterFailsEveryStep) {
  LaufFixture lf;
  lf.tester.faults.deaf = true;
  Pruefschritte s(*lf.f.db, lf.link, *lf.f.meldungen, lf.f.state, lf.anzeige);
  ASSERT_TRUE(lf.port.open());
  EXPECT_FALSE(s.Aufnahme_Belegt());
  int f = 0;
  for (const auto& w : lf.port.writes)
    f += w.bytes.startsWith(
        "\x02"
        "F");
  EXPECT_EQ(f, 5);  // five attempts, two ticks apart
  EXPECT_FALSE(s.Ergebnis_OK(5));
  EXPECT_FALSE(s.Aufnahme_Leer());
  EXPECT_TRUE(lf.f.sink.shown.empty());
}

// Ticks from the first write starting with `prefix` to each later one.
std::vector<qint64> schreibAbstaende(const SimulatedPort& port, const QByteArray& prefix) {
  std::vector<qint64> ticks;
  for (const auto& w : port.writes)
    if (w.bytes.startsWith(prefix)) ticks.push_back(w.tick);
  std::vector<qint64> abstaende;
  for (std::size_t i = 1; i < ticks.size(); ++i) abstaende.push_back(ticks[i] - ticks[i - 1]);
  return abstaende;
}

qint64 ersterSchreibTick(const SimulatedPort& port, const QByteArray& prefix) {
  for (const auto& w : port.writes)
    if (w.bytes.startsWith(prefix)) return w.tick;
  return -1;
}

const QByteArray F = QByteArray(1, Ctl::STX) + "F";
const QByteArray GI = QByteArray(1, Ctl::STX) + "GI";

// The acknowledgement of "F" is waited for until the counter reaches 10 and
// then for five polls in all from there (each wait of this pump is a tick):
// a reply found with the counter at 14 is taken, one at 15 is not.
TEST(PruefschritteTicks, AcknowledgementIsTakenUntilTheFourteenthTick) {
  const struct {
    int delay;
    bool ok;
    qint64 ticks;
  } faelle[] = {{1, true, 1}, {10, true, 10}, {11, true, 11}, {14, true, 14}, {15, false, 14}};
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.delay);
    LaufFixture lf;
    DelayedReplies antworten{lf.pump, lf.port, lf.tester};
    antworten.delay = [&](const QByteArray&) { return fall.delay; };
    Pruefschritte s(*lf.f.db, lf.link, *lf.f.meldungen, lf.f.state, lf.anzeige);
    ASSERT_TRUE(lf.port.open());
    lf.link.Befehl_Abschicken(Feedbackbefehl(1, 0));
    EXPECT_EQ(s.Feedback_OK(1), fall.ok);
    EXPECT_EQ(lf.pump.ticks, fall.ticks);
    if (fall.ok) {
      EXPECT_EQ(s.antwort(), QByteArray(1, Ctl::ACK));
    }
  }
}

// While waiting for a cable or its removal every "GI" gets until the counter
// has passed 5: a reading found at tick 6 counts, one at tick 7 ends the step.
TEST(PruefschritteTicks, ReadingIsTakenUntilTheSixthTick) {
  const struct {
    const char* name;
    bool stecken;  // Aufnahme_Belegt, else Aufnahme_Leer
    int delay;
    bool ok;
    int gi;
    qint64 fBisGi;  // ticks from "F" to the first "GI"
  } faelle[] = {
      {"plug, tick 6", true, 6, true, 4, 1},
      {"plug, tick 7", true, 7, false, 1, 1},
      {"removal, tick 6", false, 6, true, 3, 3},
      {"removal, tick 7", false, 7, false, 1, 3},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.name);
    LaufFixture lf;
    if (fall.stecken) lf.tester.plug(kabel("1/5 2/5"));
    DelayedReplies antworten{lf.pump, lf.port, lf.tester};
    antworten.delay = [&](const QByteArray& befehl) { return befehl.startsWith(GI) ? fall.delay : 1; };
    Pruefschritte s(*lf.f.db, lf.link, *lf.f.meldungen, lf.f.state, lf.anzeige);
    ASSERT_TRUE(lf.port.open());
    EXPECT_EQ(fall.stecken ? s.Aufnahme_Belegt() : s.Aufnahme_Leer(), fall.ok);
    EXPECT_EQ(lf.giGesendet(), fall.gi);
    // Each "GI" goes out as soon as the reading before it is taken.
    EXPECT_EQ(schreibAbstaende(lf.port, GI), std::vector<qint64>(fall.gi - 1, fall.delay));
    // The acknowledgement comes at tick 1; the removal then waits two ticks more.
    EXPECT_EQ(ersterSchreibTick(lf.port, GI) - ersterSchreibTick(lf.port, F), fall.fBisGi);
    EXPECT_EQ(lf.pump.ticks, ersterSchreibTick(lf.port, GI) + (fall.ok ? fall.gi * fall.delay : 6));
  }
}

// A reading tells the port how long its reply is, so that the port may sleep
// through the pieces; a reply arriving in pieces is still taken at the same
// tick as when the port wakes for every piece.
TEST(PruefschritteTicks, ReadingInPiecesIsTakenAtTheSameTickWithTheLengthHint) {
  const qint64 laenge = cycleReplyLength(1);
  // 7 bytes a tick are too slow for the sixth tick: the step ends, at the same tick.
  for (const qint64 stueck : {qint64(-1), qint64(7), qint64(80), qint64(115), laenge - 1, laenge}) {
    SCOPED_TRACE(stueck);
    std::vector<qint64> ticks[2];
    bool belegt[2] = {};
    for (const bool hinweis : {false, true}) {
      LaufFixture lf;
      lf.tester.plug(kabel("1/5 2/5"));
      lf.port.bytesPerWait = stueck;
      lf.port.honourHints = hinweis;
      Pruefschritte s(*lf.f.db, lf.link, *lf.f.meldungen, lf.f.state, lf.anzeige);
      ASSERT_TRUE(lf.port.open());
      belegt[hinweis] = s.Aufnahme_Belegt();
      EXPECT_EQ(belegt[hinweis], stueck != 7);
      for (const auto& w : lf.port.writes) ticks[hinweis].push_back(w.tick);
      ticks[hinweis].push_back(lf.pump.ticks);
      // Every "GI" wait gave the reading's length and ended its hint.
      std::vector<qint64> erwartet;
      for (int i = 0; i < lf.giGesendet(); ++i) erwartet.insert(erwartet.end(), {laenge, 0});
      EXPECT_EQ(lf.port.replyHints, erwartet);
    }
    EXPECT_EQ(ticks[1], ticks[0]);
    EXPECT_EQ(belegt[1], belegt[0]);
  }
}

// Measuring tells the port the length of the whole reply, so that the port
// may sleep through its pieces; frames arriving in pieces are still taken at
// the same tick, with the same cycle counts shown on the way, as when the
// port wakes for every piece.
TEST(PruefschritteTicks, MeasurementInPiecesIsTakenAtTheSameTickWithTheLengthHint) {
  constexpr int Zyklen = 5;
  const qint64 laenge = cycleReplyLength(Zyklen);
  const struct {
    qint64 stueck;  // bytes reaching the line per tick, -1 all at once
    bool ok;
  } faelle[] = {
      {-1, true},
      {115, true},
      {389, true},
      {laenge - 1, true},
      {laenge, true},
      // 70 bytes a tick are too slow for the 21 ticks of five cycles: the step
      // fails, at the same tick.
      {70, false},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.stueck);
    std::vector<qint64> ticks[2];
    std::vector<int> gezeigt[2];
    for (const bool hinweis : {false, true}) {
      LaufFixture lf;
      lf.tester.plug(kabel("1/5 2/5"));
      lf.port.bytesPerWait = fall.stueck;
      lf.port.honourHints = hinweis;
      Pruefschritte s(*lf.f.db, lf.link, *lf.f.meldungen, lf.f.state, lf.anzeige);
      ASSERT_TRUE(lf.port.open());
      EXPECT_EQ(s.Ergebnis_OK(Zyklen), fall.ok);
      if (fall.ok) EXPECT_EQ(s.antwort().size(), Zyklen * CycleFrameLength);
      for (const auto& w : lf.port.writes) ticks[hinweis].push_back(w.tick);
      ticks[hinweis].push_back(lf.pump.ticks);
      gezeigt[hinweis] = lf.anzeige.zyklen;
      // The wait for the frames gave their length and ended its hint; the
      // acknowledgement and the pause before "GI" gave none.
      EXPECT_EQ(lf.port.replyHints, (std::vector<qint64>{laenge, 0}));
    }
    EXPECT_EQ(ticks[1], ticks[0]);
    EXPECT_EQ(gezeigt[1], gezeigt[0]);
    EXPECT_GE(gezeigt[1].size(), fall.stueck == 115 ? 5u : 1u) << "the counter ran as frames came in";
  }
}

// Measuring n cycles: all frames are taken while the counter is at most
// 4 x n + 1, after that the measurement fails.
TEST(PruefschritteTicks, MeasurementIsTakenUntilFourTicksPerCyclePlusOne) {
  const struct {
    int zyklen;
    int delay;
    bool ok;
  } faelle[] = {{1, 5, true}, {1, 6, false}, {5, 21, true}, {5, 22, false}, {12, 49, true}, {12, 50, false}};
  for (const auto& fall : faelle) {
    SCOPED_TRACE(::testing::Message() << fall.zyklen << " cycles, tick " << fall.delay);
    LaufFixture lf;
    lf.tester.plug(kabel("1/5 2/5"));
    DelayedReplies antworten{lf.pump, lf.port, lf.tester};
    antworten.delay = [&](const QByteArray& befehl) { return befehl.startsWith(GI) ? fall.delay : 1; };
    Pruefschritte s(*lf.f.db, lf.link, *lf.f.meldungen, lf.f.state, lf.anzeige);
    ASSERT_TRUE(lf.port.open());
    EXPECT_EQ(s.Ergebnis_OK(fall.zyklen), fall.ok);
    EXPECT_EQ(lf.giGesendet(), 1);
    // Acknowledgement at tick 1, then two ticks before "GI".
    EXPECT_EQ(ersterSchreibTick(lf.port, GI) - ersterSchreibTick(lf.port, F), 3);
    if (fall.ok) {
      EXPECT_EQ(s.antwort().size(), fall.zyklen * CycleFrameLength);
      EXPECT_EQ(lf.anzeige.zyklen.back(), fall.zyklen);
    }
    EXPECT_EQ(lf.pump.ticks - ersterSchreibTick(lf.port, GI), fall.ok ? fall.delay : fall.delay - 1);
  }
}

// A tester that acknowledges nothing: five "F" attempts, each waited for
// fourteen ticks and followed by a pause of two.
TEST(PruefschritteTicks, UnacknowledgedCableRequestIsTriedFiveTimesSixteenTicksApart) {
  LaufFixture lf;
  lf.tester.faults.deaf = true;
  Pruefschritte s(*lf.f.db, lf.link, *lf.f.meldungen, lf.f.state, lf.anzeige);
  ASSERT_TRUE(lf.port.open());
  EXPECT_FALSE(s.Aufnahme_Belegt());
  EXPECT_EQ(schreibAbstaende(lf.port, F), (std::vector<qint64>{16, 16, 16, 16}));
  EXPECT_EQ(lf.pump.ticks, 5 * 14 + 4 * 2);
  EXPECT_EQ(lf.giGesendet(), 0);
}

TEST(Pruefschritte, EndingWhileWaitingForACableStopsAtTheNextPoll) {
  LaufFixture lf;  // empty fixture: the tester reads nothing, again and again
  Pruefschritte s(*lf.f.db, lf.link, *lf.f.meldungen, lf.f.state, lf.anzeige);
  int giBeimEnde = -1;
  lf.pump.onWait.push_back([&] {
    if (lf.pump.waits == 40) {
      lf.f.state.PruefungBeendet = true;
      giBeimEnde = lf.giGesendet();
    }
  });
  ASSERT_TRUE(lf.port.open());
  EXPECT_FALSE(s.Aufnahme_Belegt());
  EXPECT_GT(giBeimEnde, 3);
  EXPECT_LE(lf.giGesendet(), giBeimEnde);
  EXPECT_LE(lf.pump.waits, 41);

  // A quit request ends the waits the same way.
  lf.f.state.PruefungBeendet = false;
  s.quitPending = [] { return true; };
  const qint64 vorher = lf.pump.waits;
  EXPECT_FALSE(s.Aufnahme_Leer());
  EXPECT_FALSE(s.Ergebnis_OK(5));
  EXPECT_LE(lf.pump.waits - vorher, 2);
}

}  // namespace
