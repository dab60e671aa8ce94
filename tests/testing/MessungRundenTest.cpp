// Measuring a cable on a real port and the real event loop: how often the
// loop wakes while the frames of several cycles come in.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <atomic>
#include <chrono>
#include <thread>

#include "TestingSupport.h"
#include "link/Hex.h"
#include "link/QtEventPump.h"
#include "link/QtSerialPort.h"
#include "testing/Pruefschritte.h"

namespace {

// A tester on a pseudo-terminal's far end that answers as the simulator does
// at line speed: "F" with ACK, "GI" with `zyklen` cycle frames; every reply in
// pieces of 115 bytes, the first 10 ms after the command, one every 10 ms.
struct TaktTester {
  int master = -1, slave = -1;
  QString name;
  std::atomic<bool> stop{false};
  std::thread thread;

  explicit TaktTester(int zyklen) {
    char buf[128] = {};
    if (openpty(&master, &slave, buf, nullptr, nullptr) != 0) return;
    name = QString::fromLocal8Bit(buf);
    QByteArray messung(1, Ctl::ACK);
    for (int i = 0; i < zyklen; ++i) messung += frameAus(partner({{97, 1}, {98, 2}}));
    thread = std::thread([this, messung] {
      QByteArray befehle;
      while (!stop) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 20) != 1) continue;
        char b[64];
        const ssize_t n = ::read(master, b, sizeof b);
        if (n <= 0) return;
        befehle.append(b, n);
        for (int ende; (ende = befehle.indexOf(Ctl::ETX)) >= 0; befehle.remove(0, ende + 1)) {
          const QByteArray antwort = befehle.startsWith("\x02GI") ? messung : QByteArray(1, Ctl::ACK);
          // On a fixed beat from the command, as a timer paces them: a late
          // wake-up of this thread does not push back every later piece.
          const auto takt = std::chrono::steady_clock::now();
          for (qsizetype at = 0; at < antwort.size(); at += 115) {
            std::this_thread::sleep_until(takt + std::chrono::milliseconds(10 * (at / 115 + 1)));
            const QByteArray stueck = antwort.mid(at, 115);
            if (::write(master, stueck.constData(), stueck.size()) != stueck.size()) return;
          }
        }
      }
    });
  }
  ~TaktTester() {
    stop = true;
    if (thread.joinable()) thread.join();
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
};

// Notes the event loop's rounds when the measuring state is shown, right
// before "GI" goes out.
class RundenAnzeige : public RecordingAnzeige {
 public:
  explicit RundenAnzeige(const QtEventPump& pump) : pump_(pump) {}
  void statusZeigen(Kabelstatus s, const QString& text, const QColor& farbe) override {
    RecordingAnzeige::statusZeigen(s, text, farbe);
    if (s == Kabelstatus::Pruefung) vorGi = pump_.rounds();
  }
  qint64 vorGi = 0;

 private:
  const QtEventPump& pump_;
};

// Five cycles come in ~17 pieces over 170 ms. Once the port has learned how
// late the measurements come, the wait for them costs one round of the event
// loop (the port's hold ends when all frames can be in), not a round for
// every piece; the counter still shows the cycles found at each look.
TEST(MessungRunden, AMeasurementOfFiveCyclesCostsOneRoundOfTheEventLoop) {
  constexpr int Zyklen = 5;
  TaktTester tester(Zyklen);
  ASSERT_FALSE(tester.name.isEmpty());
  DbFixture f;
  ASSERT_TRUE(QDir(f.dataDir()).mkpath("ports"));
  ASSERT_TRUE(QFile::link(tester.name, QDir(f.dataDir()).filePath("ports/COM1")));
  QtSerialPort port(f.dataDir());
  port.setPortNumber(1);
  QtEventPump pump;
  TesterLink link(port, pump, PortEinstellungen{1, false});
  RundenAnzeige anzeige(pump);
  Pruefschritte s(*f.db, link, *f.meldungen, f.state, anzeige);

  // Rounds of the wait for the frames.
  const auto messen = [&]() -> qint64 {
    anzeige.zyklen.clear();
    if (!s.Ergebnis_OK(Zyklen) || s.antwort().size() != Zyklen * CycleFrameLength) return -1;
    EXPECT_EQ(anzeige.zyklen.front(), 0);
    EXPECT_EQ(anzeige.zyklen.back(), Zyklen);
    return pump.rounds() - anzeige.vorGi;
  };
  // The hold learns the lateness (~1 ms) a millisecond at a time.
  for (int i = 0; i < 3; ++i) ASSERT_GE(messen(), 0) << "warm-up measurement " << i;

  // The fewest rounds of three batches: a burst of load elsewhere on the
  // machine delays the pieces of one batch, not the port's learning.
  constexpr int Messungen = 3;
  qint64 runden = -1;
  for (int batch = 0; batch < 3; ++batch) {
    qint64 r = 0;
    for (int i = 0; i < Messungen; ++i) {
      const qint64 m = messen();
      ASSERT_GE(m, 0) << "measurement " << i;
      r += m;
    }
    if (runden < 0 || r < runden) runden = r;
  }
  RecordProperty("rounds", static_cast<int>(runden));
  // One round a measurement, a second when the last piece came after the
  // hold. A port that wakes for the pieces costs one a piece (17 on a quiet
  // machine, still well above three on a loaded one): that is what this
  // bound catches.
  EXPECT_LE(runden, Messungen * 2) << runden << " rounds for " << Messungen << " measurements";
  link.setTimer100Enabled(false);
}

}  // namespace
