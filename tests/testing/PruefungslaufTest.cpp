/*
 * Tests that drive Pruefungslauf through whole series against a simulated tester, with no window
 * involved. LaufFixture provides the database, link, port, pump and a display that records what it
 * is shown. A Bediener, or a lambda, hooked to every pump wait plays the operator: it plugs, pulls
 * and breaks things depending on what the display has judged so far. Each test then checks the
 * Bericht returned by Pruefung(), the recorded statuses and findings, the report file, the emptied
 * Messungen table and the closed port. The cases cover ending on request, reaching the cable
 * limit, losing the tester in several ways, damaged frames, a silent tester and a link held by
 * another operation.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>

#include "TestingSupport.h"
#include "store/Datenbank.h"
#include "testing/Pruefungslauf.h"

namespace {

// Plugs each cable when the series awaits it and pulls it once it is judged.
struct Bediener {
  // Called on every pump wait. The operator compares the number of findings with the number of the
  // cable the series expects, which counts from 1. When they are equal, the current cable has been
  // judged and is pulled. When the expected number is one past the findings, the next cable from
  // the list is plugged. Example: after the first verdict, befunde is 1 and erwartet is 1, so the
  // cable is pulled; once erwartet becomes 2, kabel[1] is plugged.
  LaufFixture& lf;
  std::vector<std::pair<sim::Cable, std::set<int>>> kabel;  // cable and its loose points
  void operator()() {
    const int beurteilt = int(lf.anzeige.befunde.size());
    const int erwartet = lf.anzeige.erwartet;
    if (lf.tester.plugged() && beurteilt == erwartet) {
      lf.tester.unplug();
      // The loose points are cleared with the pull so they do not carry over to the next cable in
      // the list.
      lf.tester.setLoosePoints({});
    } else if (!lf.tester.plugged() && erwartet == beurteilt + 1 && erwartet <= int(kabel.size())) {
      lf.tester.plug(kabel[erwartet - 1].first);
      lf.tester.setLoosePoints(kabel[erwartet - 1].second);
    }
  }
};

QByteArray bytes(const char* s) { return QByteArray(s); }

// Each case gives the language number and, in order, the expected status texts, one error line per
// finding and the exact bytes of the report.
struct SerieFall {
  int sprache;
  std::vector<QString> texte;
  std::vector<QString> zeilen;
  QByteArray csv;
};

class Serie : public ::testing::TestWithParam<SerieFall> {};

TEST_P(Serie, GoodDefectiveAndLooseCable) {
  const SerieFall& fall = GetParam();
  LaufFixture lf;
  lf.f.state.Sprache = fall.sprache;
  lf.f.state.AngemeldeterPruefer = QString::fromUtf8("Jürgen Ωmega");
  // The language is set both in the state and in SystemProperties, and Hupe=1 switches on the horn
  // that the first settings byte reflects.
  lf.f.db->exec("UPDATE SystemProperties SET Language=?, Hupe=1", {fall.sprache});
  lf.projektAnlegen(QString::fromUtf8("Müller/Söhne"), "Kabel1", soll);
  // The counter is preset to 9 so that the expected 1 at the end proves the series started again
  // from 0.
  lf.anzeige.stueck = 9;
  // A good cable, a defective one and a good one with loose point 5 give the verdicts OK, Defekt
  // and Wackelkontakt.
  Bediener bediener{lf, {{kabel(soll), {}}, {kabel(defekt), {}}, {kabel(soll), {5}}}};
  lf.pump.onWait.push_back([&] { bediener(); });

  Pruefungslauf lauf(*lf.f.db, lf.link, *lf.f.meldungen, lf.f.state, lf.anzeige);
  // A fixed clock makes the report's file name and its date and time columns predictable.
  lauf.protokoll().jetzt = [] { return QDateTime(QDate(2009, 10, 17), QTime(14, 5, 33)); };
  // The series ends by itself after the third cable, without any end being triggered.
  lauf.maxKabel = 3;
  const Pruefungslauf::Bericht b = lauf.Pruefung();

  EXPECT_TRUE(b.gestartet);
  EXPECT_EQ(b.kabel, 3);
  using K = Kabelstatus;
  EXPECT_EQ(lf.anzeige.status,
            (std::vector<K>{K::KabelStecken, K::Pruefung, K::OK, K::KabelStecken, K::Pruefung, K::Defekt,
                            K::KabelStecken, K::Pruefung, K::Wackelkontakt}));
  EXPECT_EQ(lf.anzeige.texte, fall.texte);
  EXPECT_EQ(lf.anzeige.farben.back(), QColor(255, 0, 0));
  // Colour index 2 belongs to the third status, the OK of the first cable; the last colour belongs
  // to the loose-contact verdict.
  EXPECT_EQ(lf.anzeige.farben.at(2), QColor(0, 255, 0));
  // The counter started from 0, counted the good cable, and the tester heard it.
  EXPECT_EQ(lf.anzeige.stueck, 1);
  EXPECT_EQ(lf.tester.pieceCounter, 1);
  EXPECT_EQ(lf.tester.settings[0], 0x85);  // 5 cycles, horn
  EXPECT_EQ(lf.tester.settings[1], fall.sprache == 2 ? 0x80 : 0x00);
  ASSERT_EQ(lf.anzeige.befunde.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lf.anzeige.befunde[i].nr, i + 1);
    EXPECT_EQ(lf.anzeige.befunde[i].fehler.text(fall.sprache), fall.zeilen[i]);
  }
  EXPECT_EQ(lf.anzeige.begonnen, 1);
  EXPECT_EQ(lf.anzeige.beendet, 1);
  EXPECT_FALSE(lf.port.isOpen());

  // The records went into the report, and the table is empty again.
  EXPECT_EQ(b.protokoll, Pruefprotokoll::Ergebnis::Geschrieben);
  EXPECT_EQ(lf.f.db->scalar("SELECT COUNT(*) FROM Messungen").toInt(), 0);
  // The slash in the customer name is percent-encoded, so the customer becomes a single directory.
  // The file name is the cable name, the clock's date and a two-digit sequence number.
  const QString erwartet =
      QDir(lf.f.dataDir()).filePath(QString::fromUtf8("Protokolle/Müller%2FSöhne/Kabel1_20091017_01.csv"));
  EXPECT_EQ(b.protokollPfad, erwartet);
  QFile f(erwartet);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The comparison is byte for byte, so the encoding, the quoting of commas and quotes, and the
  // CRLF line endings all count.
  EXPECT_EQ(f.readAll(), fall.csv);
  EXPECT_TRUE(lf.f.sink.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sprachen, Serie,
    ::testing::Values(SerieFall{1,
                                {"Kabel stecken", "Prüfung", "OK", "Kabel stecken", "Prüfung", "Defekt",
                                 "Kabel stecken", "Prüfung", " Wackel- kontakt"},
                                {"", "fehlt 1/5-2/5 zusätzlich 1/7-1/8", "1/5 2/5"},
                                bytes("sep=,\r\n\r\n"
                                      ",Lieferant:,\"Kabelwerk S\xFC"
                                      "d, Halle 2\"\r\n"
                                      ",Adapter:,AD-7\r\n"
                                      ",Kabel-Name:,\"Steuerkabel \"\"X\"\"\"\r\n"
                                      ",Kabel-Nr:,K-1\r\n"
                                      ",Kunde:,M\xFCller/S\xF6hne\r\n"
                                      ",Pr\xFC"
                                      "fer:,J\xFCrgen ?mega\r\n"
                                      ",Auftrags-Nr:,A-42\r\n"
                                      "\r\n\r\n\r\n\r\n"
                                      ",,,Pr\xFC"
                                      "f-Protokoll\r\n\r\n"
                                      ",Nr,Verbindung,Wackelkontakt,Datum,Uhrzeit\r\n"
                                      ",00001,,,17.10.2009,14:05\r\n"
                                      ",00002,FEHLER,,17.10.2009,14:05\r\n"
                                      ",00003,,FEHLER,17.10.2009,14:05\r\n")},
                      SerieFall{2,
                                {"Put in cable", "Checking", "OK", "Put in cable", "Checking", "Defect",
                                 "Put in cable", "Checking", "Loose contact"},
                                {"", "missing 1/5-2/5 extra 1/7-1/8", "1/5 2/5"},
                                bytes("sep=,\r\n\r\n"
                                      ",Supplier:,\"Kabelwerk S\xFC"
                                      "d, Halle 2\"\r\n"
                                      ",Adapter:,AD-7\r\n"
                                      ",Cable-Name:,\"Steuerkabel \"\"X\"\"\"\r\n"
                                      ",Cable-Nr:,K-1\r\n"
                                      ",Customer:,M\xFCller/S\xF6hne\r\n"
                                      ",Auditor:,J\xFCrgen ?mega\r\n"
                                      ",Order-Nr:,A-42\r\n"
                                      "\r\n\r\n\r\n\r\n"
                                      ",,,Audit-report\r\n\r\n"
                                      ",Nr,Connection,Loose-contact,Date,Time\r\n"
                                      ",00001,,,17.10.2009,14:05\r\n"
                                      ",00002,FAIL,,17.10.2009,14:05\r\n"
                                      ",00003,,FAIL,17.10.2009,14:05\r\n")}),
    [](const auto& info) {
      return info.param.sprache == 1 ? std::string("Deutsch") : std::string("English");
    });

TEST(Serie, EndingWhileWaitingForACableWritesTheReportOnce) {
  LaufFixture lf;
  lf.projektAnlegen("Kunde", "P", soll);
  // The stored measurement gives the report something to hold even though no cable is judged.
  lf.f.db->exec("INSERT INTO Messungen (Nr, Datum, Uhrzeit) VALUES (1, '2009-10-17', '14:05:00')");
  lf.pump.onWait.push_back([&] {
    // The end is requested on the 200th wait while the series is still waiting for a cable.
    if (lf.pump.waits == 200) lf.f.state.PruefungBeendet = true;
  });
  Pruefungslauf lauf(*lf.f.db, lf.link, *lf.f.meldungen, lf.f.state, lf.anzeige);
  const auto b = lauf.Pruefung();
  EXPECT_TRUE(b.gestartet);
  EXPECT_EQ(b.kabel, 0);
  // At most one more wait after the request shows that the series notices the flag promptly.
  EXPECT_LE(lf.pump.waits, 201);
  EXPECT_EQ(b.protokoll, Pruefprotokoll::Ergebnis::Geschrieben);
  // A single file under the customer's directory shows the report was written once, not once per
  // end path.
  EXPECT_EQ(QDir(QDir(lf.f.dataDir()).filePath("Protokolle/Kunde")).entryList(QDir::Files).size(), 1);
  EXPECT_FALSE(lf.port.isOpen());
  EXPECT_EQ(lf.anzeige.beendet, 1);
}

TEST(Serie, TesterUnpluggedMidSeriesEndsThroughTheNormalEnd) {
  LaufFixture lf;
  lf.projektAnlegen("Kunde", "P", soll);
  Bediener bediener{lf, {{kabel(soll), {}}, {kabel(soll), {}}}};
  lf.pump.onWait.push_back([&] {
    bediener();
    // The port disappears once the first finding exists. The run must still end through its normal
    // end: report written, table emptied, display told.
    if (lf.anzeige.befunde.size() == 1) lf.port.vanish();  // the adapter is pulled after the first cable
  });
  Pruefungslauf lauf(*lf.f.db, lf.link, *lf.f.meldungen, lf.f.state, lf.anzeige);
  const auto b = lauf.Pruefung();
  EXPECT_TRUE(b.gestartet);
  EXPECT_EQ(b.kabel, 1);
  EXPECT_TRUE(b.testerVerloren);
  EXPECT_EQ(b.protokoll, Pruefprotokoll::Ergebnis::Geschrieben);
  EXPECT_EQ(lf.f.db->scalar("SELECT COUNT(*) FROM Messungen").toInt(), 0);
  EXPECT_EQ(lf.anzeige.beendet, 1);
  EXPECT_LT(lf.pump.waits, 200);  // a few seconds of ticks, not a hang
}

// How the series ended reaches its caller: a lost tester, with the port of
// the series, or an end that someone asked for.
TEST(Serie, ReportSaysWhetherTheTesterWasLost) {
  // Each way is triggered once, after the first cable has been judged. It should end the series
  // with that single cable and report whether the tester counts as lost.
  struct Weg {
    const char* name;
    std::function<void(LaufFixture&)> ausloesen;  // once the first cable is judged
    int maxKabel;
    bool verloren;
  } wege[] = {
      {"Pruefung Ende", [](LaufFixture& lf) { lf.f.state.PruefungBeendet = true; }, 0, false},
      {"cables reached", [](LaufFixture&) {}, 1, false},
      {"tester unplugged", [](LaufFixture& lf) { lf.port.vanish(); }, 0, true},
      {"tester switched off", [](LaufFixture& lf) { lf.tester.faults.silent = true; }, 0, true},
      {"short replies", [](LaufFixture& lf) { lf.tester.faults.shortReplies = 1000; }, 0, true},
      {"damaged frames", [](LaufFixture& lf) { lf.tester.faults.badChecksum = 1000; }, 0, true},
  };
  for (const Weg& weg : wege) {
    SCOPED_TRACE(weg.name);
    LaufFixture lf;
    lf.port.attach(5, &lf.tester);
    // The tester is moved to port 5 and the setting is changed to match, so b.port equal to 5
    // shows the port comes from the series' own settings.
    lf.f.db->exec("UPDATE SystemProperties SET Comport=5");
    lf.projektAnlegen("Kunde", "P", soll);
    Bediener bediener{lf, {{kabel(soll), {}}, {kabel(soll), {}}}};
    // Without this guard, the trigger would fire again on every later wait while one finding
    // exists.
    bool ausgeloest = false;
    lf.pump.onWait.push_back([&] {
      bediener();
      if (!ausgeloest && lf.anzeige.befunde.size() == 1) {
        ausgeloest = true;
        weg.ausloesen(lf);
      }
    });
    Pruefungslauf lauf(*lf.f.db, lf.link, *lf.f.meldungen, lf.f.state, lf.anzeige);
    lauf.maxKabel = weg.maxKabel;
    const auto b = lauf.Pruefung();
    EXPECT_TRUE(b.gestartet);
    EXPECT_EQ(b.kabel, 1);
    EXPECT_EQ(b.testerVerloren, weg.verloren);
    EXPECT_EQ(b.port, 5);
    EXPECT_EQ(b.protokoll, Pruefprotokoll::Ergebnis::Geschrieben);
    EXPECT_FALSE(lf.port.isOpen());
    EXPECT_TRUE(lf.f.sink.shown.empty());  // the caller tells the user
    // The bound on waits turns a hang into a failure instead of an endless test.
    EXPECT_LT(lf.pump.waits, 400);
  }
}

// The line damages the replies of the measurement: it turns the frames of a
// defective cable into those of a good one but cannot mend their checksums.
// No cable is judged from such frames.
TEST(Serie, NoCableIsJudgedFromDamagedFrames) {
  // What the tester sends for each cable, five cycles.
  const auto antwort = [](const QString& text) {
    // A separate simulated tester is plugged with the given cable and set to five cycles. It is
    // fed the measuring command, and the reply it produces is returned.
    sim::SimTester t;
    t.plug(kabel(text));
    t.cycles = 5;
    t.receive(QByteArray("\x02GI\x03"));
    return t.takeOutput();
  };
  const QByteArray gut = antwort(soll);
  const QByteArray schlecht = antwort(defekt);
  ASSERT_EQ(gut.size(), cycleReplyLength(5));
  // For frame k, the two checksum bytes start at 1 + k*389 + 386; for k equal to 0 that is 387.
  // This check ensures the forged frames below really carry mismatching checksums.
  ASSERT_NE(gut.mid(387, 2), schlecht.mid(387, 2));  // the checksums tell the frames apart

  struct Fall {
    const char* name;
    int beschaedigt;  // measurements the line damages
    std::vector<Kabelergebnis> urteile;
    bool verloren;
  } faelle[] = {
      {"one damaged measurement: measured again", 1, {Kabelergebnis::Defekt}, false},
      {"every measurement damaged: the series ends", 1000, {}, true},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    LaufFixture lf;
    lf.projektAnlegen("Kunde", "P", soll);
    Bediener bediener{lf, {{kabel(defekt), {}}}};
    lf.pump.onWait.push_back([&] { bediener(); });
    // The value sets how many full replies are damaged: 1 spoils only the first measurement, 1000
    // spoils every one.
    int rest = fall.beschaedigt;
    lf.port.leitung = [&](QByteArray b) {
      // Anything that is not a full five-cycle reply, or any reply after the damage budget is used
      // up, passes unchanged.
      if (b.size() != gut.size() || rest == 0) return b;
      --rest;
      QByteArray r = gut;  // the good cable's digits under the defective cable's checksums
      // Only the checksum bytes of each of the five frames are taken from the real reply;
      // everything else comes from the good cable.
      for (int k = 0; k < 5; ++k) r.replace(1 + k * 389 + 386, 2, b.mid(1 + k * 389 + 386, 2));
      return r;
    };
    Pruefungslauf lauf(*lf.f.db, lf.link, *lf.f.meldungen, lf.f.state, lf.anzeige);
    lauf.maxKabel = 1;
    const auto b = lauf.Pruefung();
    std::vector<Kabelergebnis> urteile;
    for (const Kabelbefund& k : lf.anzeige.befunde) urteile.push_back(k.ergebnis);
    EXPECT_EQ(urteile, fall.urteile);
    EXPECT_EQ(b.testerVerloren, fall.verloren);
    // Neither case may count a piece or show OK, because the good digits never reach a verdict.
    EXPECT_EQ(lf.anzeige.stueck, 0);  // no good piece counted
    EXPECT_EQ(std::count(lf.anzeige.status.begin(), lf.anzeige.status.end(), Kabelstatus::OK), 0);
  }
}

TEST(Serie, NoTesterEndsTheStartWithoutCables) {
  LaufFixture lf;
  lf.projektAnlegen("Kunde", "P", soll);
  // The tester never answers, so the link gives up before any cable is awaited.
  lf.tester.faults.silent = true;
  Pruefungslauf lauf(*lf.f.db, lf.link, *lf.f.meldungen, lf.f.state, lf.anzeige);
  const auto b = lauf.Pruefung();
  EXPECT_FALSE(b.gestartet);
  EXPECT_FALSE(b.testerVerloren);  // told by the link's own message
  EXPECT_EQ(b.port, 0);
  EXPECT_TRUE(lf.f.sink.contains(26, 42));
  EXPECT_EQ(b.protokoll, Pruefprotokoll::Ergebnis::KeinBericht);
  EXPECT_EQ(lf.anzeige.beendet, 1);
}

// A series holds the link at every wait of its run and lets go at its end;
// while another operation holds it the series is refused with a box and
// shows, sends, resets and writes nothing.
TEST(Serie, HoldsTheLinkThroughoutAndIsRefusedWhileAnotherOperationHoldsIt) {
  LaufFixture lf;
  lf.f.state.Sprache = 2;
  lf.projektAnlegen("Kunde", "P", soll);
  // The flag is left set, as a previous series would leave it. The refused run must not touch it,
  // and the later run must still start despite it.
  lf.f.state.PruefungBeendet = true;  // as the last series left it
  lf.anzeige.stueck = 4;
  {
    // The link is held for learning only inside this block, so the series after the block finds it
    // free.
    const TesterBelegung lernen = lf.link.tryAcquire(TesterVorgang::Lernen);
    Pruefungslauf lauf(*lf.f.db, lf.link, *lf.f.meldungen, lf.f.state, lf.anzeige);
    const auto b = lauf.Pruefung();
    EXPECT_TRUE(b.abgelehnt);
    EXPECT_FALSE(b.gestartet);
    EXPECT_EQ(b.protokoll, Pruefprotokoll::Ergebnis::KeinBericht);
    EXPECT_EQ(lf.link.laufenderVorgang(), TesterVorgang::Lernen);
  }
  ASSERT_EQ(lf.f.sink.shown.size(), 1u);
  EXPECT_EQ(lf.f.sink.shown[0].text, "The tester is busy: learning a cable is running.");
  // The display must have received no call at all: no begin, no end and no hiding of the cycles.
  EXPECT_EQ(lf.anzeige.begonnen + lf.anzeige.beendet + lf.anzeige.verborgen, 0);
  EXPECT_TRUE(lf.anzeige.status.empty());
  EXPECT_EQ(lf.anzeige.stueck, 4);
  EXPECT_TRUE(lf.f.state.PruefungBeendet);
  EXPECT_TRUE(lf.port.writes.empty());
  EXPECT_TRUE(lf.port.opened.empty());
  // A missing customer directory shows that the refused run wrote no report.
  EXPECT_FALSE(QDir(QDir(lf.f.dataDir()).filePath("Protokolle/Kunde")).exists());

  // Free again: the series runs, holding the link at every wait.
  int waits = 0, gehalten = 0;
  lf.pump.onWait.push_back([&] {
    ++waits;
    gehalten += lf.link.laufenderVorgang() == TesterVorgang::Pruefung;
    if (waits == 100) lf.f.state.PruefungBeendet = true;
  });
  Pruefungslauf lauf(*lf.f.db, lf.link, *lf.f.meldungen, lf.f.state, lf.anzeige);
  const auto b = lauf.Pruefung();
  EXPECT_TRUE(b.gestartet);
  EXPECT_FALSE(b.abgelehnt);
  // Reaching 100 waits shows that the leftover end flag did not stop the new series at its start.
  EXPECT_GE(waits, 100);
  EXPECT_EQ(gehalten, waits);
  EXPECT_FALSE(lf.link.busy());
}

}  // namespace
