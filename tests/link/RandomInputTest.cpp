#include <gtest/gtest.h>

#include <random>

#include "link/Frames.h"
#include "link/Hex.h"
#include "link/LinkTestSupport.h"
#include "link/TesterLink.h"
#include "sim/SimTester.h"
#include "support/TestSupport.h"

// Replies are outside input: arbitrary bytes must never crash a decoder,
// write out of bounds (the sanitizer build watches) or yield a row for a
// partner outside 1..192.
namespace {

QByteArray randomText(std::mt19937& rng, int maxLen) {
  static const QByteArray likely = QByteArray("0123456789ABCDEF") + '\x02' + '\x03' + '\x06' + "abG";
  std::uniform_int_distribution<int> len(0, maxLen), pick(0, 3), any(0, 255), idx(0, likely.size() - 1);
  QByteArray s;
  const int n = len(rng);
  for (int i = 0; i < n; ++i) s.append(pick(rng) == 0 ? static_cast<char>(any(rng)) : likely[idx(rng)]);
  return s;
}

TEST(RandomInput, FrameDecodersHoldTheirBounds) {
  std::mt19937 rng(20261212);
  std::uniform_int_distribution<int> cycles(0, 99);
  for (int round = 0; round < 3000; ++round) {
    const QByteArray text = randomText(rng, round % 10 == 0 ? 40000 : 800);
    const qsizetype pairs = text.size() >= 5 ? (text.size() - 5) / 2 + 1 : 0;
    ASSERT_EQ(Hex_Dekodieren(text).size(), pairs);
    checksumMatches(text);
    const PartnerTable t = partnerTableFromFrame(text);
    for (int q : t) ASSERT_TRUE(q >= 0 && q <= 255);
    const std::vector<ConnectionRow> rows = connectionRows(t);
    for (const ConnectionRow& r : rows) {
      ASSERT_TRUE(isValidTestPoint(r.Laufnummer));
      ASSERT_TRUE(isValidContact({r.Conn1, r.Pin1}));
      ASSERT_TRUE(isValidContact({r.Conn2, r.Pin2}));
    }
    ASSERT_EQ(partnerInsertStatements("Verbindungen_Aktuell", t).size(), static_cast<qsizetype>(rows.size()));
    const int n = cycles(rng);
    qint64 total = 0;
    for (const QByteArray& f : splitCycleFrames(text, n)) total += f.size();
    ASSERT_EQ(total, std::min<qint64>(text.size(), n * CycleFrameLength));
  }
}

TEST(RandomInput, SimulatorIgnoresLineNoise) {
  std::mt19937 rng(7);
  sim::SimTester tester;
  for (int round = 0; round < 3000; ++round) {
    tester.receive(randomText(rng, 400));
    const QByteArray out = tester.takeOutput();
    // Noise may happen to form a valid command; anything answered starts
    // with an acknowledgement.
    if (!out.isEmpty()) {
      ASSERT_EQ(out.at(0), '\x06');
    }
  }
}

TEST(RandomInput, ExchangeWithAJunkSpewingPortNeverAcceptsABadFrame) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> chance(0, 3);
  DbFixture f;
  FakeEventPump pump;
  SimulatedPort port(pump);
  TesterLink link(*f.db, *f.meldungen, port, pump);
  pump.onWait.push_back([&] {
    if (chance(rng) == 0) port.inject(randomText(rng, 30));
  });
  for (int round = 0; round < 200; ++round) {
    const qint64 laenge = round % 2 ? 14 : 1;
    const bool ok = link.Befehl_Senden(QByteArray(1, Ctl::STX) + "EG", laenge);
    if (ok) {
      EXPECT_TRUE(laenge == 1 ? link.Antwort == QByteArray(1, Ctl::ACK) : checksumMatches(link.Antwort));
    }
  }
  EXPECT_FALSE(f.sink.shown.empty());
}

}  // namespace
