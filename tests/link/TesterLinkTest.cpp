#include <gtest/gtest.h>

#include "link/Hex.h"
#include "link/LinkTestSupport.h"
#include "link/TesterLink.h"
#include "sim/SimTester.h"
#include "support/TestSupport.h"

namespace {

const QByteArray STX(1, Ctl::STX);

using M = LinkMeldung;

struct LinkFixture : ::testing::Test {
  FakeEventPump pump;
  SimulatedPort port{pump};
  sim::SimTester tester;
  TesterLink link{port, pump};
  LinkBerichte berichte;

  LinkFixture() { berichte.verbinden(link); }
  void setPorts(bool automatisch, int comport) { link.setPortEinstellungen({comport, automatisch}); }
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
  EXPECT_EQ(link.resends(), 2);
  EXPECT_EQ(link.lastReply(), QByteArray(1, Ctl::ACK));
  EXPECT_TRUE(berichte.meldungen.empty());
}

TEST_F(LinkFixture, WrongChecksumWaitsForTheTimeoutBeforeSendingAgain) {
  port.attach(1, &tester);
  tester.faults.badChecksum = 1;
  tester.settings = {0x85, 0x80, 0x12, 0x34};
  ASSERT_TRUE(link.Tester_Pruefen());
  ASSERT_EQ(port.writes.size(), 2u);
  EXPECT_EQ(writeGaps(), (std::vector<qint64>{10}));
  // Antwort is the frame without its ACK; bytes 3-4 pass through unexamined.
  EXPECT_EQ(link.lastReply().size(), 13);
  EXPECT_EQ(Hex_Dekodieren(link.lastReply()).left(4), QByteArray("\x85\x80\x12\x34", 4));
}

TEST_F(LinkFixture, SilentTesterGivesCommunicationErrorAfterFiveSends) {
  port.attach(1, &tester);
  tester.faults.silent = true;
  EXPECT_FALSE(link.Befehl_Senden(STX + "EG", 14));
  EXPECT_EQ(port.writes.size(), 5u);
  EXPECT_EQ(pump.ticks, 50);
  EXPECT_EQ(berichte.meldungen, std::vector<M>{M::Kommunikationsfehler});
}

// Replies put on the line by a device that is no tester, or a tester gone
// wrong. The checksums come from the simulator's own code, so each case
// fails on exactly the check it names. Every reply is tried right after the
// first send (the polling path) and right after the fifth (where what is
// left after the last timeout is judged as well).
TEST_F(LinkFixture, OnlyAFramedCheckedReplyOfTheExpectedLengthIsAccepted) {
  const QByteArray ack(1, Ctl::ACK), etx(1, Ctl::ETX);
  const QByteArray frameBody = STX + "E85800000";
  const QByteArray goodFrame = frameBody + sim::SimTester::checksumDigits(frameBody) + etx;
  // Checksum fitting the text behind the first character, as a check that
  // only drops one character and sums the rest would see it.
  const auto sumBehindFirst = [](const QByteArray& head) {
    return head + sim::SimTester::checksumDigits(head.mid(1));
  };
  const auto withSum = [](const QByteArray& head) { return head + sim::SimTester::checksumDigits(head); };
  struct Case {
    const char* name;
    QByteArray reply;
    qint64 laenge;
    bool accepted;
  };
  const Case cases[] = {
      {"acknowledged frame", ack + goodFrame, 14, true},
      {"single ACK", ack, 1, true},
      {"single LF", QByteArray(1, Ctl::LF), 1, false},
      {"frame without its ACK", goodFrame, 14, false},
      {"frame without ACK, sum behind STX", sumBehindFirst(goodFrame.left(10)) + etx, 14, false},
      {"one byte short of the expected length", ack + goodFrame, 15, false},
      {"no STX", ack + withSum("QE85800000") + etx, 14, false},
      {"no ETX", ack + goodFrame.chopped(1) + "X", 14, false},
      {"wrong checksum", ack + frameBody + "00" + etx, 14, false},
      {"digits that are no hex digits", ack + withSum(STX + "EGGGGGGGG") + etx, 14, false},
      {"lower-case digits", ack + withSum(STX + "E8580a000") + etx, 14, false},
      {"checksum digits that are no hex digits", ack + STX + "E85800000" + "Z?" + etx, 14, false},
  };
  for (const Case& c : cases) {
    for (size_t afterWrite : {size_t{1}, size_t{5}}) {
      SCOPED_TRACE(std::string(c.name) +
                   (afterWrite == 1 ? ", after the first send" : ", after the last send"));
      FakeEventPump pump;
      SimulatedPort port{pump};  // no tester: only the injected bytes answer
      TesterLink link{port, pump};
      LinkBerichte berichte;
      berichte.verbinden(link);
      bool injected = false;
      pump.onWait.push_back([&] {
        if (!injected && port.writes.size() == afterWrite) {
          port.inject(c.reply);
          injected = true;
        }
      });
      const bool ok = link.Befehl_Senden(STX + "EG", c.laenge);
      EXPECT_TRUE(injected);
      EXPECT_EQ(ok, c.accepted);
      if (c.accepted) {
        EXPECT_EQ(link.lastReply(), c.laenge == 1 ? c.reply : c.reply.mid(1));
        EXPECT_TRUE(berichte.meldungen.empty());
        EXPECT_EQ(port.writes.size(), afterWrite);
      } else {
        EXPECT_EQ(port.writes.size(), 5u);
        EXPECT_EQ(berichte.meldungen, std::vector<M>{M::Kommunikationsfehler});
      }
    }
  }
}

// Each send waits ten ticks: a reply found with the counter at 10 is taken,
// one that comes a tick later never is (the command goes out again and the
// late reply is thrown away with the input read before the resend).
TEST(LinkTicks, ReplyIsTakenUntilTheTenthTickOfEachOfFiveSends) {
  struct Case {
    const char* name;
    const char* command;
    qint64 laenge;
    int delay;         // ticks from each send to its reply
    int ignoredSends;  // sends the tester does not answer at all
    bool accepted;
    std::size_t writes;  // sends in all
    qint64 ticks;        // ticks the exchange took
  };
  const Case cases[] = {
      {"ACK at tick 1", "IK", 1, 1, 0, true, 1, 1},
      {"ACK at tick 10", "IK", 1, 10, 0, true, 1, 10},
      {"ACK at tick 11", "IK", 1, 11, 0, false, 5, 50},
      {"frame at tick 10", "EG", 14, 10, 0, true, 1, 10},
      {"frame at tick 11", "EG", 14, 11, 0, false, 5, 50},
      {"only the second send answered, at tick 10", "IK", 1, 10, 1, true, 2, 20},
      {"only the fifth send answered, at tick 10", "IK", 1, 10, 4, true, 5, 50},
      {"only the fifth send answered, at tick 11", "IK", 1, 11, 4, false, 5, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEventPump pump;
    SimulatedPort port{pump};
    sim::SimTester tester;
    port.attach(1, &tester);
    tester.faults.ignoreCommands = c.ignoredSends;
    DelayedReplies replies{pump, port, tester};
    replies.delay = [&](const QByteArray&) { return c.delay; };
    TesterLink link{port, pump};
    LinkBerichte berichte;
    berichte.verbinden(link);

    EXPECT_EQ(link.Befehl_Senden(STX + c.command, c.laenge), c.accepted);
    EXPECT_EQ(port.writes.size(), c.writes);
    EXPECT_EQ(pump.ticks, c.ticks);
    if (c.accepted) {
      EXPECT_EQ(link.lastReply().size(), c.laenge == 1 ? 1 : c.laenge - 1);
      EXPECT_TRUE(berichte.meldungen.empty());
    } else {
      EXPECT_EQ(berichte.meldungen, std::vector<M>{M::Kommunikationsfehler});
    }
  }
}

// The presence probe looks for any byte until its counter has passed 3: a
// reply at tick 4 finds the tester, one at tick 5 does not, on the stored
// port and in the search alike.
TEST(LinkTicks, ProbeTakesAReplyUntilTheFourthTick) {
  struct Case {
    const char* name;
    bool automatisch;
    int delay;
    bool found;
  };
  const Case cases[] = {
      {"stored port, tick 4", false, 4, true},
      {"stored port, tick 5", false, 5, false},
      {"search, tick 4", true, 4, true},
      {"search, tick 5", true, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEventPump pump;
    SimulatedPort port{pump};
    sim::SimTester tester;
    const int testerPort = c.automatisch ? 3 : 1;
    port.attach(testerPort, &tester);
    DelayedReplies replies{pump, port, tester};
    replies.delay = [&](const QByteArray&) { return c.delay; };
    TesterLink link{port, pump, PortEinstellungen{1, c.automatisch}};
    LinkBerichte berichte;
    berichte.verbinden(link);

    EXPECT_EQ(link.Schnittstelle_Oeffnen(), c.found);
    if (c.found) {
      EXPECT_EQ(port.portNumber(), testerPort);
      EXPECT_TRUE(berichte.meldungen.empty());
    } else {
      EXPECT_EQ(berichte.meldungen, std::vector<M>{M::KeinTesterGefunden});
    }
    // Every probe lasts four ticks unless a reply ends it.
    const qint64 probes = c.automatisch ? 1 + (c.found ? testerPort : 16) : 1;
    EXPECT_EQ(pump.ticks, 4 * probes);
  }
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
  EXPECT_EQ(berichte.meldungen, std::vector<M>{M::Kommunikationsfehler});
}

TEST_F(LinkFixture, AutomaticSearchFindsPortSevenAndTriesItFirstNextTime) {
  setPorts(true, 1);
  port.attach(7, &tester);
  port.setMissing(3);  // a missing port is skipped silently
  ASSERT_TRUE(link.Schnittstelle_Oeffnen());
  EXPECT_EQ(port.opened, (std::vector<int>{1, 1, 2, 4, 5, 6, 7}));
  EXPECT_TRUE(port.isOpen());
  EXPECT_EQ(port.portNumber(), 7);
  EXPECT_EQ(link.portEinstellungen(), (PortEinstellungen{7, true}));
  EXPECT_EQ(berichte.gefundenePorts, std::vector<int>{7});
  for (const auto& w : port.writes) EXPECT_EQ(w.bytes, STX + "HJ" + Ctl::ETX);
  EXPECT_TRUE(berichte.meldungen.empty());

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
  EXPECT_EQ(berichte.meldungen, std::vector<M>{M::KeinTesterGefunden});
  EXPECT_TRUE(berichte.gefundenePorts.empty());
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
  EXPECT_EQ(berichte.meldungen, std::vector<M>{M::TesterNichtBereit});
  EXPECT_TRUE(berichte.gefundenePorts.empty());
  EXPECT_EQ(link.portEinstellungen().comport, 1);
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
  berichte.meldungen.clear();
  EXPECT_FALSE(link.Schnittstelle_Oeffnen());
  EXPECT_EQ(berichte.meldungen, std::vector<M>{M::KeinTesterGefunden});
}

TEST_F(LinkFixture, WartenCountsTicksAndTheCounterWraps) {
  EXPECT_TRUE(link.Warten(7));
  EXPECT_EQ(pump.ticks, 7);
  EXPECT_EQ(link.tickCount(), 7);
  // The counter wraps to 0 when a tick takes it above 30000.
  const std::pair<std::int16_t, std::int16_t> ticks[] = {{0, 1},         {9, 10},    {29998, 29999},
                                                         {29999, 30000}, {30000, 0}, {-1, 0}};
  for (const auto& [before, after] : ticks) EXPECT_EQ(TesterLink::nextTick(before), after) << before;
  // The tick handler counts that way: 30000 ticks of waiting, and one more wraps.
  link.Warten(30000);
  EXPECT_EQ(link.tickCount(), 30000);
  link.Timer100_Timer();
  EXPECT_EQ(link.tickCount(), 0);
}

}  // namespace
