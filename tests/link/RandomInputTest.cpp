#include <gtest/gtest.h>

#include <random>

#include "link/Frames.h"
#include "link/Hex.h"
#include "link/LinkTestSupport.h"
#include "link/TesterLink.h"
#include "sim/SimTester.h"

// Replies are outside input: arbitrary bytes must never crash a decoder,
// write out of bounds (the sanitizer build watches) or be taken for a reply.
// What counts as a good frame is judged by the simulator's own checksum code
// and a plain reading of the frame layout, never by the code under test.
namespace {

const QByteArray UpperHex = "0123456789ABCDEF";

QByteArray randomText(std::mt19937& rng, int maxLen) {
  static const QByteArray likely = UpperHex + '\x02' + '\x03' + '\x06' + "abG";
  std::uniform_int_distribution<int> len(0, maxLen), pick(0, 3), any(0, 255), idx(0, likely.size() - 1);
  QByteArray s;
  const int n = len(rng);
  for (int i = 0; i < n; ++i) s.append(pick(rng) == 0 ? static_cast<char>(any(rng)) : likely[idx(rng)]);
  return s;
}

// A frame as the tester builds it, then with one character changed in about
// half the rounds, and then in half of those with the checksum made to fit
// again: mostly well formed, often just not, and then not only by its sum.
QByteArray nearlyAFrame(std::mt19937& rng, int maxPairs) {
  std::uniform_int_distribution<int> pairs(0, maxPairs), digit(0, 15), coin(0, 1), any(0, 255);
  QByteArray payload;
  const int n = pairs(rng);
  for (int i = 0; i < n; ++i) payload.append(static_cast<char>(digit(rng) * 16 + digit(rng)));
  QByteArray f = sim::SimTester::frame(static_cast<char>(any(rng)), payload);
  if (coin(rng)) {
    std::uniform_int_distribution<qsizetype> at(0, f.size() - 1);
    const qsizetype i = at(rng);
    f[i] = static_cast<char>(any(rng));
    if (coin(rng) && i != f.size() - 3 && i != f.size() - 2)
      f.replace(f.size() - 3, 2, sim::SimTester::checksumDigits(f.left(f.size() - 3)));
  }
  return f;
}

// The checksum as the tester computes it: the two digits before the last
// character are the code sum of everything before them.
bool oracleChecksum(const QByteArray& t) {
  return t.size() >= 3 && sim::SimTester::checksumDigits(t.left(t.size() - 3)) == t.mid(t.size() - 3, 2);
}

// A reply frame without its ACK: STX, marker, hex digit pairs, checksum, ETX.
bool oracleFrame(const QByteArray& t) {
  if (t.size() < 5 || t.size() % 2 == 0 || t.front() != '\x02' || t.back() != '\x03') return false;
  for (qsizetype i = 2; i < t.size() - 1; ++i)
    if (!UpperHex.contains(t[i])) return false;
  return oracleChecksum(t);
}

TEST(RandomInput, ChecksumFramingAndDecodingAgreeWithTheSimulator) {
  std::mt19937 rng(20261212);
  std::uniform_int_distribution<int> cycles(0, 99);
  int goodFrames = 0, badFrames = 0, goodSums = 0;
  for (int round = 0; round < 3000; ++round) {
    const QByteArray text = round % 2 ? nearlyAFrame(rng, round % 10 == 1 ? 192 : 8)
                                      : randomText(rng, round % 50 == 0 ? 40000 : 800);
    const bool frame = oracleFrame(text);
    ASSERT_EQ(replyFrameValid(text), frame) << text.toHex().toStdString();
    ASSERT_EQ(checksumMatches(text), oracleChecksum(text)) << text.toHex().toStdString();
    (frame ? goodFrames : badFrames)++;
    goodSums += oracleChecksum(text) && !frame;

    // Digit pairs from position 3 up to the checksum digits; a pair that is
    // not two upper-case hex digits gives 0.
    QByteArray bytes;
    for (qsizetype i = 2; i + 1 <= text.size() - 2; i += 2) {
      const QByteArray pair = text.mid(i, 2);
      const bool hex = UpperHex.contains(pair[0]) && UpperHex.contains(pair[1]);
      bytes.append(hex ? QByteArray::fromHex(pair) : QByteArray(1, '\0'));
    }
    ASSERT_EQ(Hex_Dekodieren(text), bytes) << text.toHex().toStdString();

    const PartnerTable t = partnerTableFromFrame(text);
    int reported = 0;
    for (int p = 1; p <= TestPoints; ++p) {
      ASSERT_EQ(t[p - 1], p <= bytes.size() ? static_cast<unsigned char>(bytes[p - 1]) : 0);
      reported += t[p - 1] != p && t[p - 1] >= 1 && t[p - 1] <= TestPoints;
    }
    const std::vector<ConnectionRow> rows = connectionRows(t);
    ASSERT_EQ(static_cast<int>(rows.size()), reported);

    const int n = cycles(rng);
    QByteArray joined;
    for (const QByteArray& f : splitCycleFrames(text, n)) joined += f;
    ASSERT_EQ(joined, text.left(n * CycleFrameLength));
  }
  // The rounds reach both answers, and frames whose checksum fits but whose
  // framing or digits do not.
  EXPECT_GT(goodFrames, 100);
  EXPECT_GT(badFrames, 100);
  EXPECT_GT(goodSums, 10);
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

// A tester that answers between bursts of noise and nearly-right frames:
// whatever the link accepts must be a reply the simulator's code calls good,
// of the length asked for.
TEST(RandomInput, ExchangeWithAJunkSpewingPortNeverAcceptsABadFrame) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> chance(0, 5);
  FakeEventPump pump;
  SimulatedPort port(pump);
  sim::SimTester tester;
  port.attach(1, &tester);
  TesterLink link(port, pump);
  LinkBerichte berichte;
  berichte.verbinden(link);
  pump.onWait.push_back([&] {
    const int c = chance(rng);
    if (c == 0) port.inject(randomText(rng, 30));
    if (c == 1) port.inject(QByteArray(1, Ctl::ACK) + nearlyAFrame(rng, 4));
  });
  int accepted = 0, refused = 0;
  for (int round = 0; round < 200; ++round) {
    tester.faults.silent = round % 3 == 0;
    const qint64 laenge = round % 2 ? 14 : 1;
    if (link.Befehl_Senden(QByteArray(1, Ctl::STX) + "EG", laenge)) {
      ++accepted;
      if (laenge == 1) {
        EXPECT_EQ(link.lastReply(), QByteArray(1, Ctl::ACK));
      } else {
        EXPECT_EQ(link.lastReply().size(), laenge - 1);
        EXPECT_TRUE(oracleFrame(link.lastReply())) << link.lastReply().toHex().toStdString();
      }
    } else {
      ++refused;
    }
  }
  EXPECT_GT(accepted, 20);
  EXPECT_GT(refused, 20);
  EXPECT_EQ(berichte.meldungen, std::vector<LinkMeldung>(refused, LinkMeldung::Kommunikationsfehler));
}

}  // namespace
