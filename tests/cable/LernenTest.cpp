#include <gtest/gtest.h>

#include "CableTestSupport.h"
#include "cable/GleicheKabelForm.h"
#include "cable/Lernen.h"

namespace {

// Three connections given as pairs of contacts; every test plugs this cable unless it says
// otherwise.
const auto Gelernt = rows({{{1, 3}, {1, 7}}, {{1, 3}, {2, 5}}, {{2, 1}, {2, 2}}});

struct LernenSetup : TesterFixture {
  KabelLernen lernen{*db, state, *meldungen, link, anzeige};
};
struct LernenTest : ::testing::Test, LernenSetup {};

TEST_F(LernenTest, ReadsAsOftenAsTheStoredCycleCountSaysAndCountsThem) {
  struct Fall {
    int pruefzyklen;
    int lesungen;
  };
  // A stored 0 still gives one read and 258 gives two, so only the cases with 3 match the stored
  // value directly. The counter is expected to show 0 and then each read number.
  for (const Fall fall : {Fall{0, 1}, Fall{3, 3}, Fall{256 + 2, 2}}) {
    SCOPED_TRACE(fall.pruefzyklen);
    // Each case gets its own fixture so command counts and display state start from zero.
    TesterFixture f;
    f.db->exec("UPDATE SystemProperties SET Pruefzyklen=?", {fall.pruefzyklen});
    f.tester.plug(cableOf(Gelernt));
    KabelLernen l(*f.db, f.state, *f.meldungen, f.link, f.anzeige);
    const auto e = l.mnuKabelLernen_Click();
    EXPECT_TRUE(e.gelernt);
    EXPECT_EQ(f.anzahl("GI"), fall.lesungen);
    std::vector<int> erwartet;
    for (int i = 0; i <= fall.lesungen; ++i) erwartet.push_back(i);
    EXPECT_EQ(f.anzeige.zaehler, erwartet);
    // B, IK, EG and CE before the first read, in this order.
    const auto b = f.befehle();
    // b[0] is the probe HJ, so b[1] to b[4] are the four commands sent before the first GI.
    const std::vector<QByteArray> start(b.begin() + 1, b.begin() + 5);  // after the probe HJ
    EXPECT_EQ(start, (std::vector<QByteArray>{"B", "IK", "EG", "CE"}));
    // After learning, the editor is flagged for reload, the display is closed and released exactly
    // once, and the 100 ms timer is left off.
    EXPECT_TRUE(f.state.EditorNeuLaden);
    EXPECT_EQ(f.anzeige.geschlossen, 1);
    EXPECT_EQ(f.anzeige.freigegeben, 1);
    EXPECT_FALSE(f.link.timer100Enabled());
  }
}

TEST_F(LernenTest, LastReadWinsAndADifferenceBetweenReadsIsReported) {
  const auto zuerst = rows({{{1, 1}, {1, 2}}, {{1, 4}, {2, 9}}});
  db->exec("UPDATE SystemProperties SET Pruefzyklen=3");
  // A row with Laufnummer 50 already in the working table must not survive the learn.
  db->exec("INSERT INTO Verbindungen_Temp VALUES (50, 1, 40, 1, 50, 0)");
  tester.plug(cableOf(zuerst));
  // The cable changes after the first read.
  port.beforeWrite = [this](const QByteArray& b) {
    // Once one GI has been counted, the cable is swapped for `Gelernt`, so the first read sees
    // `zuerst` and all later reads see `Gelernt`.
    if (b.contains("GI") && anzahl("GI") == 1) tester.plug(cableOf(Gelernt));
  };
  const auto e = lernen.mnuKabelLernen_Click();
  ASSERT_TRUE(e.gelernt);
  EXPECT_EQ(e.lesungen, 3);
  EXPECT_TRUE(e.unterschiedlich);
  // Both the working table and its _Old copy hold the last read, not the first one.
  EXPECT_EQ(zeilen("Verbindungen_Temp"), Gelernt);
  EXPECT_EQ(zeilen("Verbindungen_Temp_Old"), Gelernt);
  // Message 23 comes first and -1 second; the second one carries the difference text for 1 and the
  // exclamation flag.
  ASSERT_EQ(sink.numbers(), (std::vector<int>{23, -1}));
  EXPECT_EQ(sink.shown[1].text, KabelLernen::UnterschiedText(1));
  EXPECT_EQ(sink.shown[1].flags, MsgFlags::Exclamation);
}

TEST_F(LernenTest, StableReadsGiveOnlyTheLearntMessage) {
  db->exec("UPDATE SystemProperties SET Pruefzyklen=4");
  tester.plug(cableOf(Gelernt));
  const auto e = lernen.mnuKabelLernen_Click();
  EXPECT_FALSE(e.unterschiedlich);
  EXPECT_EQ(sink.numbers(), std::vector<int>{23});
  EXPECT_EQ(sink.shown[0].titleNumber, 39);
  EXPECT_EQ(sink.shown[0].flags, 64);
  // No project was set up, so the finder has nothing to offer.
  EXPECT_TRUE(anzeige.angeboten.empty());  // nothing stored, nothing offered
}

TEST_F(LernenTest, FailedIdentificationEndsBeforeTheWorkingTableIsTouched) {
  db->exec("INSERT INTO Verbindungen_Temp VALUES (50, 1, 40, 1, 50, 0)");
  tester.plug(cableOf(Gelernt));
  // With EG never answered cleanly, no GI or CE is sent, the pre-existing working row stays, and
  // the display is released without being closed.
  tester.faults.badChecksum = 5;  // every answer to EG is spoilt
  const auto e = lernen.mnuKabelLernen_Click();
  EXPECT_FALSE(e.gelernt);
  EXPECT_TRUE(anzeige.zurueck);
  EXPECT_EQ(anzahl("GI"), 0);
  EXPECT_EQ(anzahl("CE"), 0);
  EXPECT_EQ(zeilen("Verbindungen_Temp").size(), 1u);
  EXPECT_FALSE(state.EditorNeuLaden);
  EXPECT_EQ(anzeige.geschlossen, 0);
  EXPECT_EQ(anzeige.freigegeben, 1);
}

// Projects around the learnt cable: which ones the finder offers.
struct FinderSetup : LernenSetup {
  FinderSetup() {
    kunde(1, "KundeA");
    kunde(2, "KundeB");
    kunde(3, "Kunde mit Blank");
    auto plusEins = Gelernt;
    // `plusEins` has a fourth row and `anders` changes one pin, so projects 4 and 5 differ from
    // the learnt cable and are not offered.
    plusEins.push_back({10, 1, 9, 1, 10, false});
    auto anders = Gelernt;
    anders[2].Pin2 = 3;
    projekt(1, "Kabel7", 1, Gelernt, true);
    projekt(2, "Kabel7", 2, Gelernt, false);
    projekt(3, "Ohne Kunde", 0, Gelernt);
    projekt(4, "Mehr", 1, plusEins);
    projekt(5, "Anders", 1, anders);
    // The name is exactly 29 characters, the width that `Eintragstext` pads names to.
    projekt(6, QString(29, 'L'), 3, Gelernt);
    projekt(7, "Ein Projektname, der viel laenger ist als die Spalte", 1, Gelernt);
    tester.plug(cableOf(Gelernt));
    db->exec("UPDATE SystemProperties SET Pruefzyklen=1");
    state.AktuellerProjektname = "Alt";
    state.AktuelleProjektnummer = 9;
    state.AktuellesVerzeichnis = 4;
    // The state values and the single `Verbindungen_Soll` row act as markers for detecting whether
    // a project was opened.
    db->exec("INSERT INTO Verbindungen_Soll VALUES (2, 1, 1, 1, 2, 0)");
  }
};
struct FinderTest : ::testing::Test, FinderSetup {};

TEST_F(FinderTest, OffersExactlyTheProjectsWithTheSameConnections) {
  const auto e = lernen.mnuKabelLernen_Click();
  std::vector<int> nummern;
  for (const auto& k : e.gleicheKabel) nummern.push_back(k.Projektnummer);
  // Offered in ascending project number. Project 3 has customer 0, so its customer name is empty.
  EXPECT_EQ(nummern, (std::vector<int>{1, 2, 3, 6, 7}));
  ASSERT_EQ(anzeige.angeboten.size(), 1u);
  EXPECT_EQ(e.gleicheKabel[0].Kundenname, "KundeA");
  EXPECT_EQ(e.gleicheKabel[1].Kundenname, "KundeB");
  EXPECT_EQ(e.gleicheKabel[2].Kundenname, "");
}

TEST_F(FinderTest, EntriesKeepTheCustomerColumn) {
  const auto e = lernen.mnuKabelLernen_Click();
  ASSERT_EQ(e.gleicheKabel.size(), 5u);
  // Names are padded to 29 characters, for example 6 + 23 = 29. A project without a customer keeps
  // its trailing spaces, and a 29-character name is followed by the customer with no gap.
  EXPECT_EQ(GleicheKabelForm::Eintragstext(e.gleicheKabel[0]), "Kabel7" + QString(23, ' ') + "KundeA");
  EXPECT_EQ(GleicheKabelForm::Eintragstext(e.gleicheKabel[2]), "Ohne Kunde" + QString(19, ' '));
  EXPECT_EQ(GleicheKabelForm::Eintragstext(e.gleicheKabel[3]), QString(29, 'L') + "Kunde mit Blank");
  const QString lang = GleicheKabelForm::Eintragstext(e.gleicheKabel[4]);
  // A name longer than 29 characters is cut so the customer still starts at position 29. Only the
  // first 27 characters of the cut name are checked.
  EXPECT_EQ(lang.mid(29), "KundeA");
  EXPECT_TRUE(lang.startsWith("Ein Projektname, der viel l"));
}

TEST_F(FinderTest, TakingAnEntryOpensThatProjectWithItsListAndReportSwitch) {
  struct Fall {
    int eintrag;
    int nummer;
    QString name;
    int verzeichnis;
    bool protokoll;
  };
  for (const Fall& fall : {Fall{0, 1, "Kabel7", 1, true}, Fall{1, 2, "Kabel7", 2, false},
                           Fall{2, 3, "Ohne Kunde", 0, false}, Fall{3, 6, QString(29, 'L'), 3, false},
                           Fall{4, 7, "Ein Projektname, der viel laenger ist als die Spalte", 1, false}}) {
    SCOPED_TRACE(fall.nummer);
    FinderSetup f;
    // The report switch starts opposite to the expected value, so the assertion proves it was
    // taken from the project.
    f.state.ProtokollAktiv = !fall.protokoll;
    f.anzeige.wahl = fall.eintrag;
    f.lernen.mnuKabelLernen_Click();
    EXPECT_EQ(f.state.AktuelleProjektnummer, fall.nummer);
    EXPECT_EQ(f.state.AktuellerProjektname, fall.name);
    EXPECT_EQ(f.state.AktuellesVerzeichnis, fall.verzeichnis);
    EXPECT_EQ(f.state.ProtokollAktiv, fall.protokoll);
    EXPECT_TRUE(f.state.ProjektGewaehlt);
    // Taking an entry loads that project's connections into `Verbindungen_Soll`, replacing the
    // marker row.
    EXPECT_EQ(f.zeilen("Verbindungen_Soll"), Gelernt);
    EXPECT_EQ(f.anzeige.formname, 1);
    EXPECT_TRUE(f.state.EditorNeuLaden);
  }
}

TEST_F(FinderTest, CancelLeavesTheOpenProjectAsItWas) {
  // `anzeige.wahl` is left at its default here, which is the cancel case.
  lernen.mnuKabelLernen_Click();
  ASSERT_EQ(anzeige.angeboten.size(), 1u);
  EXPECT_EQ(state.AktuellerProjektname, "Alt");
  EXPECT_EQ(state.AktuelleProjektnummer, 9);
  EXPECT_EQ(state.AktuellesVerzeichnis, 4);
  EXPECT_FALSE(state.ProjektGewaehlt);
  EXPECT_EQ(zeilen("Verbindungen_Soll").size(), 1u);
  EXPECT_EQ(anzeige.formname, 0);
  EXPECT_TRUE(state.EditorNeuLaden);  // the learnt list is still shown
}

}  // namespace
