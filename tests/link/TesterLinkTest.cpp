#include <gtest/gtest.h>

#include "link/Hex.h"
#include "link/LinkTestSupport.h"
#include "link/TesterLink.h"
#include "sim/SimTester.h"
#include "support/TestSupport.h"

namespace {

const QByteArray STX(1, Ctl::STX);

struct LinkFixture : ::testing::Test {
  DbFixture f;
  FakeEventPump pump;
  SimulatedPort port{pump};
  sim::SimTester tester;
  TesterLink link{*f.db, *f.meldungen, port, pump};

  void setPorts(bool automatisch, int comport) {
    ASSERT_TRUE(f.db->exec(QStringLiteral("UPDATE SystemProperties SET ComAutomatisch=?, Comport=?"),
                           {automatisch ? 1 : 0, comport}));
  }
  int storedComport() { return f.db->scalar("SELECT Comport FROM SystemProperties").toInt(); }
  // Ticks between consecutive writes of the same command.
  std::vector<qint64> writeGaps() const {
    std::vector<qint64> gaps;
    for (size_t i = 1; i < port.writes.size(); ++i)
      gaps.push_back(port.writes[i].tick - port.writes[i - 1].tick);
    return gaps;
  }
};

TEST_F(LinkFixture, ReplyOnlyOnTheThirdSendIsAccepted) {
  port.attach(1, &tester);
  tester.faults.ignoreCommands = 2;
  QByteArray text = STX + "IK";
  EXPECT_TRUE(link.Befehl_Senden(text, 1));
  EXPECT_EQ(text, STX + "IK" + Ctl::ETX);  // the caller's text carries the ETX
  ASSERT_EQ(port.writes.size(), 3u);
  EXPECT_EQ(writeGaps(), (std::vector<qint64>{10, 10}));
  EXPECT_EQ(link.Sendeversuche, 2);
  EXPECT_EQ(link.Antwort, QByteArray(1, Ctl::ACK));
  EXPECT_TRUE(f.sink.shown.empty());
}

TEST_F(LinkFixture, WrongChecksumWaitsForTheTimeoutBeforeSendingAgain) {
  port.attach(1, &tester);
  tester.faults.badChecksum = 1;
  tester.settings = {0x85, 0x80, 0x12, 0x34};
  ASSERT_TRUE(link.Tester_Pruefen());
  ASSERT_EQ(port.writes.size(), 2u);
  EXPECT_EQ(writeGaps(), (std::vector<qint64>{10}));
  // Antwort is the frame without its ACK; bytes 3-4 pass through unexamined.
  EXPECT_EQ(link.Antwort.size(), 13);
  EXPECT_EQ(Hex_Dekodieren(link.Antwort).left(4), QByteArray("\x85\x80\x12\x34", 4));
}

TEST_F(LinkFixture, SilentTesterGivesCommunicationErrorAfterFiveSends) {
  port.attach(1, &tester);
  tester.faults.silent = true;
  EXPECT_FALSE(link.Befehl_Senden(STX + "EG", 14));
  EXPECT_EQ(port.writes.size(), 5u);
  EXPECT_EQ(pump.ticks, 50);
  ASSERT_EQ(f.sink.shown.size(), 1u);
  EXPECT_EQ(f.sink.shown[0].text, "Communication-Error");
  EXPECT_EQ(f.sink.shown[0].title, "Communication-Error");
  EXPECT_EQ(f.sink.shown[0].flags, 16);
}

TEST_F(LinkFixture, LeftOverInputWithGoodChecksumCountsAfterTheLastTimeout) {
  // A valid settings frame of 14 bytes never matches an expected length of
  // 15, but after the fifth timeout the collected input passes the checksum.
  port.attach(1, &tester);
  EXPECT_TRUE(link.Befehl_Senden(STX + "EG", 15));
  EXPECT_EQ(port.writes.size(), 5u);
  EXPECT_TRUE(f.sink.shown.empty());
  EXPECT_EQ(link.Antwort.at(0), Ctl::STX);
}

TEST_F(LinkFixture, PortThatVanishesEndsTheExchangeByItsTimeout) {
  port.attach(1, &tester);
  tester.faults.silent = true;
  pump.onWait.push_back([this] {
    if (pump.ticks == 3) port.vanish();
  });
  EXPECT_FALSE(link.Befehl_Senden(STX + "IK", 1));
  EXPECT_EQ(port.writes.size(), 1u);  // later writes fail on the closed port
  EXPECT_EQ(pump.ticks, 50);
  EXPECT_EQ(f.sink.numbers(), std::vector<int>{-1});
}

TEST_F(LinkFixture, AutomaticSearchFindsPortSevenAndTriesItFirstNextTime) {
  setPorts(true, 1);
  port.attach(7, &tester);
  port.setMissing(3);  // a missing port is skipped silently
  ASSERT_TRUE(link.Schnittstelle_Oeffnen());
  EXPECT_EQ(port.opened, (std::vector<int>{1, 1, 2, 4, 5, 6, 7}));
  EXPECT_TRUE(port.isOpen());
  EXPECT_EQ(port.portNumber(), 7);
  EXPECT_EQ(storedComport(), 7);
  for (const auto& w : port.writes) EXPECT_EQ(w.bytes, STX + "HJ" + Ctl::ETX);
  EXPECT_TRUE(f.sink.shown.empty());

  port.opened.clear();
  ASSERT_TRUE(link.Schnittstelle_Oeffnen());
  EXPECT_EQ(port.opened, std::vector<int>{7});
}

TEST_F(LinkFixture, FixedPortWithoutTesterGivesMessage26AtOnce) {
  setPorts(false, 4);
  port.attach(7, &tester);
  bool leaveOffered = false;
  link.onNoTesterFound = [&] { leaveOffered = true; };
  EXPECT_FALSE(link.Schnittstelle_Oeffnen());
  EXPECT_EQ(port.opened, std::vector<int>{4});
  ASSERT_EQ(f.sink.shown.size(), 1u);
  EXPECT_EQ(f.sink.shown[0].messageNumber, 26);
  EXPECT_EQ(f.sink.shown[0].titleNumber, 42);
  EXPECT_EQ(f.sink.shown[0].flags, 16);
  EXPECT_FALSE(link.timer100Enabled());
  EXPECT_TRUE(leaveOffered);
  EXPECT_EQ(pump.ticks, 4);  // one probe of four ticks
}

TEST_F(LinkFixture, LineFeedOnTheProbeStopsTheSearchWithMessage28) {
  setPorts(true, 1);
  sim::SimTester later;  // never reached
  port.attach(2, &tester);
  port.attach(5, &later);
  tester.faults.lfOnProbe = true;
  EXPECT_FALSE(link.Schnittstelle_Oeffnen());
  EXPECT_EQ(port.opened, (std::vector<int>{1, 1, 2}));
  EXPECT_TRUE(port.isOpen());
  EXPECT_EQ(f.sink.numbers(), std::vector<int>{28});
  EXPECT_TRUE(f.sink.contains(28, 42));
  EXPECT_EQ(storedComport(), 1);
}

TEST_F(LinkFixture, StoredPortAcceptsAReplyStartingWithAckButTheSearchDoesNot) {
  port.attach(3, &tester);
  tester.faults.silent = true;  // only the injected bytes answer
  pump.onWait.push_back([this] {
    if (port.isOpen() && port.portNumber() == 3 && port.bytesWaiting() == 0 && !port.writes.empty() &&
        port.writes.back().port == 3)
      port.inject(QByteArray(1, Ctl::ACK) + "x");
  });
  setPorts(false, 3);
  EXPECT_TRUE(link.Schnittstelle_Oeffnen());

  setPorts(true, 1);
  f.sink.shown.clear();
  EXPECT_FALSE(link.Schnittstelle_Oeffnen());
  EXPECT_EQ(f.sink.numbers(), std::vector<int>{26});
}

TEST_F(LinkFixture, PortChoiceStatements) {
  ASSERT_TRUE(link.Comport_Waehlen(5));
  EXPECT_EQ(f.db->scalar("SELECT ComAutomatisch FROM SystemProperties").toInt(), 0);
  EXPECT_EQ(storedComport(), 5);
  ASSERT_TRUE(link.ComAutomatisch_Waehlen());
  EXPECT_EQ(f.db->scalar("SELECT ComAutomatisch FROM SystemProperties").toInt(), 1);
  EXPECT_EQ(storedComport(), 5);
}

TEST_F(LinkFixture, WartenCountsTicksAndTheCounterWraps) {
  link.Warten(7);
  EXPECT_EQ(pump.ticks, 7);
  link.Tickzaehler = 30000;
  link.Timer100_Timer();
  EXPECT_EQ(link.Tickzaehler, 0);
}

}  // namespace
