/*
 * Tests programming and reading out a cable tester through TesterProgrammierung and the settings
 * command. KabelverbindungenBerechnen turns a connection list into a partner table of two hex
 * digits per test point. The menu handlers ask first and then exchange commands with a simulated
 * tester, and the readout writes the settings and the list back to the database. Parameterbefehl
 * and Einstellungsbyte1 are checked on their own for the bytes they pack.
 */
#include <gtest/gtest.h>

#include "CableTestSupport.h"
#include "cable/Programmieren.h"
#include "link/Hex.h"
#include "link/Parameterbefehl.h"

namespace {

// The expected table: every point names itself except the given ones.
QByteArray tabelle(std::initializer_list<std::pair<int, int>> partner) {
  // Starts from the identity table, every point its own partner, then applies the overrides;
  // 1-based point p sits at index p-1.
  std::array<int, TestPoints> t{};
  for (int p = 1; p <= TestPoints; ++p) t[p - 1] = p;
  for (const auto& [p, q] : partner) t[p - 1] = q;
  QByteArray hex;
  // Two hex characters per point, in point order.
  for (int q : t) hex += Hex2(q);
  return hex;
}

TEST(Programmieren, PartnerTableNamesTheLowestPointOfEachGroup) {
  struct Fall {
    const char* name;
    std::vector<ConnectionRow> liste;
    QByteArray erwartet;
  };
  // Points of connector 2 follow the 96 of connector 1, so 2/5 is point 101 and 2/30, 2/31 are
  // 126, 127. In "reversed" the rows run 1/5-1/1 and 1/5-2/3, and points 5 and 99 still name the
  // lower point 1.
  const std::vector<Fall> faelle{
      {"empty", {}, tabelle({})},
      {"star", rows({{{1, 3}, {1, 7}}, {{1, 3}, {2, 5}}}), tabelle({{7, 3}, {101, 3}})},
      // A chain: the lookup by second contact would give point 9 the partner 5.
      {"chain", rows({{{1, 3}, {1, 5}}, {{1, 5}, {1, 9}}}), tabelle({{5, 3}, {9, 3}})},
      {"reversed", {{5, 1, 5, 1, 1, false}, {99, 1, 5, 2, 3, false}}, tabelle({{5, 1}, {99, 1}})},
      {"connector 2", rows({{{2, 30}, {2, 31}}}), tabelle({{127, 126}})},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(TesterProgrammierung::KabelverbindungenBerechnen(f.liste), f.erwartet);
  }
  // The two end checks pin the encoding of the first and the last entries of the identity table.
  EXPECT_TRUE(tabelle({}).startsWith("010203"));
  EXPECT_TRUE(tabelle({}).endsWith("BEBFC0"));
}

// Kept apart from ::testing::Test so the readout test can build a fresh setup for every case
// inside one test body.
struct ProgrammierenSetup : TesterFixture {
  TesterProgrammierung programmierung{*db, state, *meldungen, link, anzeige};
};
struct ProgrammierenTest : ::testing::Test, ProgrammierenSetup {};

TEST_F(ProgrammierenTest, ProgramsSettingsAndWorkingListAfterYes) {
  db->exec("UPDATE SystemProperties SET Pruefzyklen=120, Hupe=1, Language=2, LangeKabel=0");
  db->exec("INSERT INTO Verbindungen_Temp VALUES (7, 1, 3, 1, 7, 0), (101, 1, 3, 2, 5, 0)");
  sink.answerNext(MsgAnswer::Yes);
  ASSERT_TRUE(programmierung.mnuR5DProgrammieren_Click());
  EXPECT_EQ(sink.shown[0].messageNumber, 27);
  EXPECT_EQ(sink.shown[0].titleNumber, 40);
  EXPECT_EQ(sink.shown[0].flags, 292);
  EXPECT_TRUE(sink.contains(24, 40));
  EXPECT_EQ(befehle(), (std::vector<QByteArray>{"HJ", "IK", "EG", "B", "A"}));
  // 120 cycles would set the horn bit on its own: 5 cycles go out instead.
  EXPECT_EQ(tester.settings[0], 0x85);
  EXPECT_EQ(tester.settings[1], 0x80);
  EXPECT_EQ(tester.storedTable[7 - 1], 3);
  EXPECT_EQ(tester.storedTable[101 - 1], 3);
  // Point 5 is in no row and keeps itself as partner, while points 7 and 101 name 3, the lowest
  // point of their group.
  EXPECT_EQ(tester.storedTable[5 - 1], 5);
  EXPECT_EQ(anzeige.freigegeben, 1);
  EXPECT_FALSE(link.timer100Enabled());
}

TEST_F(ProgrammierenTest, NoOpensNoPort) {
  sink.answerNext(MsgAnswer::No);
  EXPECT_FALSE(programmierung.mnuR5DProgrammieren_Click());
  EXPECT_TRUE(port.opened.empty());
  EXPECT_TRUE(port.writes.empty());
  EXPECT_EQ(sink.numbers(), std::vector<int>{27});
}

TEST_F(ProgrammierenTest, FailedIdentificationWritesNothing) {
  // With the tester answering with a bad checksum, identification fails: neither B nor A is sent
  // and message 24/40 never appears, yet the display is still released exactly once.
  tester.faults.badChecksum = 5;
  sink.answerNext(MsgAnswer::Yes);
  EXPECT_FALSE(programmierung.mnuR5DProgrammieren_Click());
  EXPECT_EQ(anzahl("B"), 0);
  EXPECT_EQ(anzahl("A"), 0);
  EXPECT_FALSE(sink.contains(24, 40));
  EXPECT_EQ(anzeige.freigegeben, 1);
}

TEST_F(ProgrammierenTest, ReadOutStoresSettingsAndTheValidPartnersOfTheTable) {
  struct Fall {
    std::uint8_t b1, b2;
    int zyklen, hupe, sprache, lang;
  };
  // In byte 1 the low seven bits give the cycles and 0x80 the horn, and out-of-range cycles read
  // back as 5: 120 has no horn bit and gives 5, while 0x8A gives 10 with horn. In byte 2, 0x80
  // selects language 2 and 0x40 long cables; other bits are ignored, since 0x3F reads back as
  // language 1 without long cables.
  for (const Fall& fall : {Fall{0x00, 0x00, 5, 0, 1, 0}, Fall{120, 0xC0, 5, 0, 2, 1}, Fall{0x80 | 99, 0x3F, 99, 1, 1, 0},
                           Fall{0x8A, 0x80, 10, 1, 2, 0}}) {
    SCOPED_TRACE(fall.b1);
    ProgrammierenSetup f;
    f.db->exec("INSERT INTO Verbindungen_Temp VALUES (50, 1, 40, 1, 50, 0)");
    f.tester.settings = {fall.b1, fall.b2, 0x12, 0x34};
    f.tester.storedTable[7 - 1] = 3;
    f.tester.storedTable[101 - 1] = 3;
    // Entries 0 and 200 name no test point and must not become rows; the existing row 50 is
    // replaced, so only the rows from points 7 and 101 remain.
    f.tester.storedTable[20 - 1] = 0;    // no test point
    f.tester.storedTable[21 - 1] = 200;  // no test point
    ASSERT_TRUE(f.programmierung.mnuKabeltesterauslesen_Click());
    EXPECT_EQ(f.befehle(), (std::vector<QByteArray>{"HJ", "IK", "EG", "DF"}));
    RecordSet rs = f.db->query("SELECT Pruefzyklen, Hupe, Language, LangeKabel FROM SystemProperties");
    EXPECT_EQ(rs.value(0).toInt(), fall.zyklen);
    EXPECT_EQ(rs.value(1).toInt(), fall.hupe);
    EXPECT_EQ(rs.value(2).toInt(), fall.sprache);
    EXPECT_EQ(rs.value(3).toInt(), fall.lang);
    EXPECT_EQ(f.zeilen("Verbindungen_Temp"), rows({{{1, 3}, {1, 7}}, {{1, 3}, {2, 5}}}));
    EXPECT_TRUE(f.sink.contains(25, 41));
    EXPECT_TRUE(f.state.EditorNeuLaden);
    EXPECT_EQ(f.anzeige.geschlossen, 1);
  }
}

TEST_F(ProgrammierenTest, ReadOutWithoutTheListChangesNothing) {
  db->exec("INSERT INTO Verbindungen_Temp VALUES (50, 1, 40, 1, 50, 0)");
  tester.settings = {0x8A, 0x80, 0, 0};
  // EG is answered, DF never.
  port.beforeWrite = [this](const QByteArray& b) {
    if (b.contains("DF")) tester.faults.silent = true;
  };
  EXPECT_FALSE(programmierung.mnuKabeltesterauslesen_Click());
  EXPECT_EQ(zeilen("Verbindungen_Temp").size(), 1u);
  // The settings reply was already received, yet without the list nothing is stored: Pruefzyklen
  // stays 5 instead of the 10 that 0x8A would give.
  EXPECT_EQ(db->scalar("SELECT Pruefzyklen FROM SystemProperties").toInt(), 5);
  EXPECT_FALSE(state.EditorNeuLaden);
  EXPECT_EQ(anzeige.geschlossen, 0);
}

TEST(Parameterbefehl, BuildsTheSettingsCommandWithoutSpillingIntoTheHorn) {
  struct Fall {
    Testereinstellungen e;
    QByteArray text;
  };
  const QByteArray stx(1, '\x02');
  // The command is STX, B, byte 1 and byte 2 as two hex digits each, four zeros, and a
  // two-character checksum over the first ten characters.
  for (const Fall& f : {Fall{{10, true, 1, false}, stx + "B8A000000DD"}, Fall{{5, false, 2, true}, stx + "B05C00000DC"}}) {
    EXPECT_EQ(Parameterbefehl(f.e), f.text);
    EXPECT_EQ(Pruefsumme(f.text.left(10)), f.text.right(2));
  }
  struct Zyklen {
    int zyklen;
    bool hupe;
    int byte1;
  };
  // Cycles of 0, 4, 100, 120, 200 and -3 all go out as 5, while 10 and 99 are kept; 200 would set
  // bit 0x80 by itself. The horn then adds 0x80, so 99 with horn gives 0xE3.
  for (const Zyklen z : {Zyklen{0, false, 0x05}, Zyklen{4, true, 0x85}, Zyklen{99, true, 0xE3}, Zyklen{100, false, 0x05},
                         Zyklen{120, false, 0x05}, Zyklen{200, true, 0x85}, Zyklen{-3, false, 0x05}}) {
    SCOPED_TRACE(z.zyklen);
    EXPECT_EQ(Einstellungsbyte1({z.zyklen, z.hupe, 1, false}), z.byte1);
    EXPECT_EQ(Parameterbefehl({z.zyklen, z.hupe, 1, false}).mid(2, 2), Hex2(z.byte1));
  }
}

}  // namespace
