#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "link/Hex.h"
#include "link/LinkTestSupport.h"
#include "link/QtEventPump.h"
#include "link/QtSerialPort.h"
#include "link/TesterLink.h"
#include "sim/SimTester.h"

namespace {

const QByteArray StxPump(1, Ctl::STX);

// Held work runs only outside every wait, after the outermost wait's caller
// returned to the main loop, in the order it was asked for.
TEST(EventPump, WorkAskedForDuringAWaitRunsOnlyBackInTheMainLoop) {
  FakeEventPump pump;
  std::vector<std::string> ran;
  pump.runWhenIdle([&] { ran.push_back("now"); });
  EXPECT_EQ(ran, std::vector<std::string>{"now"});

  {
    EventPump::WaitScope outer(pump);
    {
      EventPump::WaitScope inner(pump);
      EXPECT_EQ(pump.waitDepth(), 2);
      pump.runWhenIdle([&] { ran.push_back("first"); });
    }
    EXPECT_EQ(pump.idlePosts, 0);  // an inner wait returning is not enough
    pump.runWhenIdle([&] { ran.push_back("second"); });
  }
  EXPECT_EQ(pump.waitDepth(), 0);
  EXPECT_EQ(pump.idlePosts, 1);
  EXPECT_EQ(ran.size(), 1u);
  // Asked for while earlier work still waits: it queues behind it.
  pump.runWhenIdle([&] { ran.push_back("third"); });
  EXPECT_EQ(ran.size(), 1u);

  // The posted call comes round inside a new wait: the work stays held and is
  // posted again when that wait ends.
  {
    EventPump::WaitScope again(pump);
    pump.returnToMainLoop();
    EXPECT_EQ(ran.size(), 1u);
  }
  EXPECT_EQ(pump.idlePosts, 2);
  pump.returnToMainLoop();
  EXPECT_EQ(ran, (std::vector<std::string>{"now", "first", "second", "third"}));
  EXPECT_FALSE(pump.idleWorkWaiting());
}

// The real pump hands held work to the event loop: not at the end of the
// wait itself (its caller still runs), but on the loop's next round.
TEST(EventPump, QtPumpRunsHeldWorkFromTheEventLoop) {
  QtEventPump pump;
  int ran = 0;
  {
    EventPump::WaitScope wait(pump);
    pump.runWhenIdle([&] { ++ran; });
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(ran, 0);
  {
    // The posted call comes round inside another wait: still held.
    EventPump::WaitScope wait(pump);
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, 1);
}

TEST(EventPump, TheWaitDepthIsRestoredWhenAWaitThrows) {
  FakeEventPump pump;
  pump.stepLimit = 3;
  EXPECT_THROW(
      {
        EventPump::WaitScope wait(pump);
        for (;;) pump.waitForEvents();
      },
      std::runtime_error);
  EXPECT_EQ(pump.waitDepth(), 0);
}

struct QuitFixture : ::testing::Test {
  FakeEventPump pump;
  SimulatedPort port{pump};
  sim::SimTester tester;
  TesterLink link{port, pump};
  LinkBerichte berichte;
  QuitFixture() { berichte.verbinden(link); }
  void quitAtWait(qint64 n) {
    pump.onWait.push_back([this, n] {
      if (pump.waits == n) pump.requestQuit();
    });
  }
};

// Every polling loop of the link holds a wait scope and ends at its next poll
// once a quit is pending: no further send, no box.
TEST_F(QuitFixture, EveryLinkWaitHoldsAScopeAndEndsWhenAQuitIsPending) {
  port.attach(1, &tester);
  tester.faults.silent = true;
  quitAtWait(3);
  EXPECT_FALSE(link.Befehl_Senden(StxPump + "IK", 1));
  EXPECT_EQ(pump.waits, 3);
  EXPECT_EQ(port.writes.size(), 1u);
  EXPECT_EQ(pump.deepestWait, 1);
  EXPECT_EQ(pump.waitDepth(), 0);
  EXPECT_TRUE(berichte.meldungen.empty());

  const qint64 before = pump.waits;
  link.Warten(50);
  EXPECT_EQ(pump.waits, before);  // the quit is still pending: no wait at all
}

TEST_F(QuitFixture, WartenEndsWhenAQuitArrivesDuringIt) {
  quitAtWait(4);
  link.Warten(50);
  EXPECT_EQ(pump.waits, 4);
  EXPECT_EQ(pump.deepestWait, 1);
}

// Waiting inside a transaction would let a click handled during the wait
// join it: an assertion in a debug build, a critical log line otherwise.
TEST(EventPump, WaitingInsideATransactionIsAnError) {
  FakeEventPump pump;
  bool inTransaction = false;
  pump.setTransactionProbe([&] { return inTransaction; });
  pump.setTickTimerEnabled(true);
  pump.waitForEvents();  // no transaction: fine
#ifdef QT_NO_DEBUG
  static std::vector<QString> critical;
  critical.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
        if (type == QtCriticalMsg) critical.push_back(m);
      });
  inTransaction = true;
  pump.waitForEvents();
  inTransaction = false;
  qInstallMessageHandler(previous);
  ASSERT_EQ(critical.size(), 1u);
  EXPECT_TRUE(critical[0].contains("transaction"));
#else
  EXPECT_DEATH(
      {
        inTransaction = true;
        pump.waitForEvents();
      },
      "transaction");
#endif
}

// The real pump counts ticks by the clock: a wait wakes for the tick at which
// it can end, not for every tick before, and still counts every tick, so
// tick limits keep their count. Ticks that fell due before the counter is
// reset are counted before the reset, not after it.
struct QtTicks : ::testing::Test {
  QtEventPump pump;
  QtSerialPort port{QString()};  // never opened: waits that only count ticks
  TesterLink link{port, pump};
};

TEST_F(QtTicks, AWaitForNTicksWakesOnceAndCountsEveryTick) {
  ASSERT_TRUE(link.Warten(5));
  EXPECT_EQ(link.tickCount(), 5);
  EXPECT_EQ(pump.ticks(), 5);
  EXPECT_LE(pump.rounds(), 2) << "a round for every tick";
}

TEST_F(QtTicks, AfterTheDeadlineEveryTickIsALookThatCounts) {
  link.setTimer100Enabled(true);
  ASSERT_TRUE(link.Warten(0));  // resets the counter
  const auto end = link.waitUntil([] { return false; }, {2, 3});
  EXPECT_EQ(end, TesterLink::WaitEnd::TimedOut);
  EXPECT_EQ(link.tickCount(), 4);  // looks at ticks 2, 3 and 4
}

TEST_F(QtTicks, TicksDueBeforeAResetAreNotCountedAfterIt) {
  link.setTimer100Enabled(true);
  // Two ticks fall due while nothing runs the event loop.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  ASSERT_TRUE(link.Warten(3));
  EXPECT_EQ(link.tickCount(), 3);
  EXPECT_GE(pump.ticks(), 2 + 3) << "a tick of the time before the reset ended the wait early";
}

}  // namespace
