#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <thread>

#include "link/Hex.h"
#include "link/QtEventPump.h"
#include "link/QtSerialPort.h"
#include "link/TesterLink.h"

namespace {

// A pseudo-terminal standing in for serial port n under DIR/ports.
struct Pty {
  int master = -1, slave = -1;
  QString name;
  Pty() {
    char buf[128] = {};
    if (openpty(&master, &slave, buf, nullptr, nullptr) == 0) name = QString::fromLocal8Bit(buf);
  }
  ~Pty() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
};

struct PortDir {
  QTemporaryDir dir;
  PortDir() { QDir(dir.path()).mkpath("ports"); }
  bool link(int n, const QString& target) {
    return QFile::link(target, QDir(dir.path()).filePath(QStringLiteral("ports/COM%1").arg(n)));
  }
};

bool waitForBytes(QtSerialPort& port, qint64 n) {
  QElapsedTimer t;
  t.start();
  while (port.bytesWaiting() < n && t.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return port.bytesWaiting() >= n;
}

TEST(QtSerialPort, FailedOpenKeepsItsReasonUntilAnOpenWorks) {
  PortDir d;
  Pty pty;
  ASSERT_FALSE(pty.name.isEmpty());
  ASSERT_TRUE(d.link(1, pty.name));
  const QString gone = QDir(d.dir.path()).filePath("no-such-device");
  ASSERT_TRUE(d.link(3, gone));

  QtSerialPort port(d.dir.path());
  EXPECT_TRUE(port.lastOpenError().isEmpty());
  port.setPortNumber(3);
  EXPECT_FALSE(port.open());
  const QString missing = port.lastOpenError();
  EXPECT_TRUE(missing.startsWith("COM3 (" + QDir(d.dir.path()).filePath("ports/COM3") + "): "))
      << qPrintable(missing);
  EXPECT_GT(missing.size(), missing.indexOf("): ") + 3) << "no reason given: " << qPrintable(missing);

  // A port another program holds: refused, with its own reason.
  QtSerialPort holder(d.dir.path());
  holder.setPortNumber(1);
  ASSERT_TRUE(holder.open()) << qPrintable(holder.lastOpenError());
  port.setPortNumber(1);
  EXPECT_FALSE(port.open());
  EXPECT_TRUE(port.lastOpenError().startsWith("COM1 (")) << qPrintable(port.lastOpenError());
  EXPECT_NE(port.lastOpenError().mid(port.lastOpenError().indexOf("): ")),
            missing.mid(missing.indexOf("): ")));

  holder.close();
  EXPECT_TRUE(port.open()) << qPrintable(port.lastOpenError());
  EXPECT_TRUE(port.lastOpenError().isEmpty());
}

// Collects the messages of the link's logging category.
QStringList* logged = nullptr;
void collect(QtMsgType, const QMessageLogContext& ctx, const QString& msg) {
  if (logged && ctx.category && QLatin1String(ctx.category) == QLatin1String("r5d.link")) logged->append(msg);
}

TEST(QtSerialPort, LinkLogShowsEveryCommandAndReplyAsHexWhenSwitchedOn) {
  if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) {
    EXPECT_FALSE(lcLink().isDebugEnabled());  // off unless switched on
  }
  PortDir d;
  Pty pty;
  ASSERT_TRUE(d.link(2, pty.name));
  QStringList lines;
  logged = &lines;
  QLoggingCategory::setFilterRules(QStringLiteral("r5d.link=true"));
  const QtMessageHandler previous = qInstallMessageHandler(collect);
  {
    QtSerialPort port(d.dir.path());
    port.setPortNumber(2);
    ASSERT_TRUE(port.open());
    EXPECT_TRUE(
        port.write(QByteArray("\x02"
                              "EG\x03")));
    char sent[8] = {};
    EXPECT_EQ(::read(pty.master, sent, 4), 4);
    const QByteArray reply = QByteArray(
                                 "\x06\x02"
                                 "E85800000") +
                             "D6\x03";
    ASSERT_EQ(::write(pty.master, reply.constData(), reply.size()), reply.size());
    ASSERT_TRUE(waitForBytes(port, reply.size()));
    EXPECT_EQ(port.readAll(), reply);
  }
  qInstallMessageHandler(previous);
  QLoggingCategory::setFilterRules(QString());
  logged = nullptr;

  const QRegularExpression out(R"(^\d\d:\d\d:\d\d\.\d\d\d COM2 > 02 45 47 03$)");
  const QRegularExpression in(R"(^\d\d:\d\d:\d\d\.\d\d\d COM2 < 06 02 45 38 35 38 30 30 30 30 30 44 36 03$)");
  EXPECT_EQ(lines.filter(out).size(), 1) << qPrintable(lines.join('\n'));
  EXPECT_EQ(lines.filter(in).size(), 1) << qPrintable(lines.join('\n'));
}

// Rounds of the event loop until `ms` have passed, while a device writes
// three pieces 40 ms apart on the pty's far end.
int roundsWhilePiecesArrive(int master, const QByteArray& pieces, int ms) {
  bool over = false;
  QTimer::singleShot(ms, [&] { over = true; });
  std::thread device([&] {
    for (int i = 0; i < 3; ++i) {
      const QByteArray piece = pieces.mid(i * pieces.size() / 3, pieces.size() / 3);
      if (::write(master, piece.constData(), piece.size()) != piece.size()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  });
  int rounds = 0;
  while (!over) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ++rounds;
  }
  device.join();
  return rounds;
}

// Waiting for a reply of known length, the port sleeps through its pieces
// until the whole can have come in at line speed (here 4000 bytes: 348 ms),
// yet counts and returns every byte that has arrived whenever it is asked.
TEST(QtSerialPort, AwaitedReplyWakesNoOneForItsPiecesButCountsThemWhenAsked) {
  PortDir d;
  Pty pty;
  ASSERT_TRUE(d.link(1, pty.name));
  QtSerialPort port(d.dir.path());
  port.setPortNumber(1);
  ASSERT_TRUE(port.open());
  QByteArray pieces;
  for (int i = 0; i < 300; ++i) pieces += char('A' + i % 26);
  char sent[8] = {};

  for (const bool hint : {false, true}) {
    SCOPED_TRACE(hint);
    ASSERT_TRUE(
        port.write(QByteArray("\x02"
                              "GI\x03")));
    ASSERT_EQ(::read(pty.master, sent, 4), 4);
    if (hint) port.expectReply(4000);
    const int rounds = roundsWhilePiecesArrive(pty.master, pieces, 150);
    if (hint)
      EXPECT_LE(rounds, 2);  // the timer that ends the look, nothing for the pieces
    else
      EXPECT_GE(rounds, 3);  // one round per piece, at least
    EXPECT_EQ(port.bytesWaiting(), pieces.size());
    EXPECT_EQ(port.readAll(), pieces);
    port.expectReply(0);
  }

  // A hint that nobody ends runs out: the port wakes for bytes again.
  ASSERT_TRUE(
      port.write(QByteArray("\x02"
                            "GI\x03")));
  ASSERT_EQ(::read(pty.master, sent, 4), 4);
  port.expectReply(400);  // 35 ms
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 60) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_GE(roundsWhilePiecesArrive(pty.master, pieces, 150), 3);
  EXPECT_EQ(port.readAll(), pieces);
}

// A tester on the pty's far end that answers every "GI" as the simulator
// does at line speed: 390 bytes in pieces of 115, the first 10 ms after the
// command, one every 10 ms, so that the last comes ~6 ms after the line time.
struct PacedTester {
  int master;
  std::atomic<bool> stop{false};
  std::thread thread;
  explicit PacedTester(int m) : master(m) {
    thread = std::thread([this] {
      QByteArray reply(1, Ctl::ACK);
      while (reply.size() < 390) reply += char('0' + reply.size() % 10);
      char cmd[4];
      while (!stop) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 20) != 1) continue;
        if (::read(master, cmd, sizeof cmd) != sizeof cmd) return;
        for (int at = 0; at < reply.size(); at += 115) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          const QByteArray piece = reply.mid(at, 115);
          if (::write(master, piece.constData(), piece.size()) != piece.size()) return;
        }
      }
    });
  }
  ~PacedTester() {
    stop = true;
    thread.join();
  }
};

// While the series waits for a cable it asks for a reading again and again:
// each costs one round of the event loop once the port has learned how late
// the replies come (the hold then ends on the whole reply), and the 100 ms tick
// wakes no one while the reading's six-tick deadline is far off. It cost at
// least two before (the hold's end, then the last piece) plus a round for
// every tick.
TEST(QtSerialPort, AReadingWhileWaitingForACableCostsOneRoundOfTheEventLoop) {
  PortDir d;
  Pty pty;
  ASSERT_TRUE(d.link(1, pty.name));
  QtSerialPort port(d.dir.path());
  QtEventPump pump;
  TesterLink link(port, pump, PortEinstellungen{1, false});
  port.setPortNumber(1);
  PacedTester tester(pty.master);

  constexpr qint64 Laenge = 390;
  const auto reading = [&] {
    link.Befehl_Abschicken(QByteArray(1, Ctl::STX) + "GI");
    const auto end = link.waitUntil([&] { return port.bytesWaiting() == Laenge; }, {6, 1, true, Laenge});
    const QByteArray got = port.readAll();
    return end == TesterLink::WaitEnd::Met && got.size() == Laenge;
  };
  // The hold learns the replies' lateness of ~6 ms a millisecond at a time.
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(reading()) << "warm-up reading " << i;
  EXPECT_GT(port.replyHold().lateMs(), 0);

  // The fewest rounds of three batches: a burst of load elsewhere on the
  // machine delays the pieces of one batch, not the port's learning.
  constexpr int Readings = 20;
  qint64 rounds = -1;
  for (int batch = 0; batch < 3; ++batch) {
    const qint64 before = pump.rounds();
    for (int i = 0; i < Readings; ++i) ASSERT_TRUE(reading()) << "reading " << i;
    const qint64 r = pump.rounds() - before;
    if (rounds < 0 || r < rounds) rounds = r;
  }
  RecordProperty("rounds", static_cast<int>(rounds));
  // Mostly one round a reading; a reply that comes after the hold costs a
  // second, and how many do follows the machine's load (a quiet run counts
  // 21 to 40). A port that wakes for each of the reply's four pieces costs
  // four or more a reading: that is what this bound catches, whatever the load.
  EXPECT_LE(rounds, Readings * 5 / 2) << rounds << " rounds for " << Readings << " readings";
  link.setTimer100Enabled(false);
}

// Every reply length learns its own lateness: what the readings taught
// (~6 ms) leaves the hold of a measurement of five cycles at its line time
// (the simulator's last frame comes ~1 ms after it).
TEST(QtSerialPort, EachReplyLengthLearnsItsOwnLateness) {
  PortDir d;
  Pty pty;
  ASSERT_TRUE(d.link(1, pty.name));
  QtSerialPort port(d.dir.path());
  QtEventPump pump;
  TesterLink link(port, pump, PortEinstellungen{1, false});
  port.setPortNumber(1);
  PacedTester tester(pty.master);

  constexpr qint64 Lesung = 390, Messung = 5 * 389 + 1;
  for (int i = 0; i < 12; ++i) {
    link.Befehl_Abschicken(QByteArray(1, Ctl::STX) + "GI");
    ASSERT_EQ(link.waitUntil([&] { return port.bytesWaiting() == Lesung; }, {6, 1, true, Lesung}),
              TesterLink::WaitEnd::Met)
        << "reading " << i;
    port.readAll();
  }
  EXPECT_GT(port.replyHold(Lesung).lateMs(), 0);
  EXPECT_EQ(&port.replyHold(), &port.replyHold(Lesung));
  EXPECT_EQ(port.replyHold(Messung).lateMs(), 0);
  EXPECT_EQ(port.replyHold(Messung).holdMs(Messung), ReplyHold::lineMs(Messung));
  link.setTimer100Enabled(false);
}

}  // namespace
