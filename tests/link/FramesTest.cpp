#include <gtest/gtest.h>

#include "link/Frames.h"
#include "link/Hex.h"
#include "sim/Cable.h"
#include "sim/SimTester.h"

namespace {

// A cycle frame as the tester sends it, built here by hand.
QByteArray cycleFrame(const PartnerTable& t, char marker = 'G') {
  QByteArray f(1, Ctl::STX);
  f.append(marker);
  for (int q : t) f.append(QByteArray::number(q, 16).toUpper().rightJustified(2, '0'));
  f.append(Pruefsumme(f)).append(Ctl::ETX);
  return f;
}

TEST(Frames, PartnerTableBecomesRows) {
  PartnerTable t = identityPartnerTable();
  t[20 - 1] = 5;
  t[99 - 1] = 5;
  t[120 - 1] = 5;   // a second point of connector 2 with the same partner
  t[192 - 1] = 97;  // highest point to the first of connector 2
  const QByteArray frame = cycleFrame(t);
  ASSERT_EQ(frame.size(), CycleFrameLength);
  const PartnerTable decoded = partnerTableFromFrame(frame);
  EXPECT_EQ(decoded, t);

  const std::vector<ConnectionRow> expected{{20, 1, 5, 1, 20, false},
                                            {99, 1, 5, 2, 3, false},
                                            {120, 1, 5, 2, 24, false},
                                            {192, 2, 1, 2, 96, false}};
  EXPECT_EQ(connectionRows(decoded), expected);
}

TEST(Frames, OutOfRangePartnersGiveNoRow) {
  PartnerTable t = identityPartnerTable();
  t[0] = 0;
  t[1] = 193;
  t[150 - 1] = 255;
  t[3 - 1] = 4;
  t[10 - 1] = 110;  // a connector-1 point naming a connector-2 partner
  EXPECT_TRUE(showsConnection(t));
  // The cross-connector row runs from connector 1 to connector 2 and is
  // numbered by its second contact (2/14 = test point 110).
  const std::vector<ConnectionRow> rows{{3, 1, 4, 1, 3, false}, {110, 1, 10, 2, 14, false}};
  EXPECT_EQ(connectionRows(t), rows);
  // A loose contact may report a point with itself.
  EXPECT_EQ(connectionRow(100, 100), (ConnectionRow{100, 2, 4, 2, 4, false}));
  EXPECT_EQ(connectionRow(1, 0).Laufnummer, 0);
  EXPECT_EQ(connectionRow(193, 5).Laufnummer, 0);
}

// Every pair of test points: a row never runs from connector 2 back to
// connector 1 and its Laufnummer is the test point of its second contact (the
// number a stored project's row between the same contacts gets).
TEST(Frames, EveryReportedPairGivesAnOrientedRowNumberedByItsSecondContact) {
  for (int p = 1; p <= TestPoints; ++p) {
    for (int q = 1; q <= TestPoints; ++q) {
      if (q == p) continue;
      const ConnectionRow r = connectionRow(p, q);
      ASSERT_FALSE(r.Conn1 == 2 && r.Conn2 == 1) << p << " " << q;
      ASSERT_EQ(r.Laufnummer, r.Conn2 == 1 ? r.Pin2 : r.Pin2 + 96) << p << " " << q;
      // Both contacts of the pair, whichever end reported it.
      const Contact a{r.Conn1, r.Pin1}, b{r.Conn2, r.Pin2};
      const Contact cp = contactOf(p), cq = contactOf(q);
      ASSERT_TRUE((a == cp && b == cq) || (a == cq && b == cp)) << p << " " << q;
    }
  }
}

TEST(Frames, MarkerAndChecksumByteNeverChangeTheTable) {
  PartnerTable t = identityPartnerTable();
  t[50 - 1] = 7;
  QByteArray a = cycleFrame(t, 'G');
  QByteArray b = cycleFrame(t, 'Z');
  b[387 - 1] = 'F';  // a different, wrong checksum
  EXPECT_NE(a, b);
  EXPECT_EQ(partnerTableFromFrame(a), partnerTableFromFrame(b));
}

TEST(Frames, EmptinessAndShortFrames) {
  EXPECT_FALSE(showsConnection(identityPartnerTable()));
  PartnerTable last = identityPartnerTable();
  last[191] = 191;
  EXPECT_TRUE(showsConnection(last));
  // A cut-off frame: the missing bytes read as 0, never as a partner.
  const QByteArray cut = cycleFrame(identityPartnerTable()).left(100);
  const PartnerTable t = partnerTableFromFrame(cut);
  EXPECT_EQ(t[0], 1);
  EXPECT_EQ(t[191], 0);
  EXPECT_TRUE(connectionRows(t).empty());
}

// Only a whole reply of sound frames is a reading; any damage to one frame
// makes the reply no reading at all.
TEST(Frames, CycleReplyIsAReadingOnlyWhenEveryFrameIsSound) {
  PartnerTable t = identityPartnerTable();
  t[20 - 1] = 5;
  const QByteArray frame = cycleFrame(t);
  const QByteArray ack(1, Ctl::ACK);
  const auto reply = [&](int n) {
    QByteArray r = ack;
    for (int k = 0; k < n; ++k) r += frame;
    return r;
  };
  const auto set = [](QByteArray r, qsizetype pos, char c) {
    r[pos] = c;
    return r;
  };
  const auto flip = [](QByteArray r, qsizetype pos) {
    r[pos] = r.at(pos) == '0' ? '1' : '0';
    return r;
  };
  // Frame 3 of 5 with its payload changed but its old checksum.
  const QByteArray payloadChanged = flip(reply(5), 1 + 2 * 389 + 40);
  // A lower-case digit whose checksum was made to match.
  QByteArray lower = cycleFrame(t);
  lower[2] = 'a';
  lower.replace(386, 2, Pruefsumme(lower.left(386)));
  struct Fall {
    const char* name;
    QByteArray reply;
    int cycles;
    bool valid;
  } faelle[] = {
      {"one sound frame", reply(1), 1, true},
      {"five sound frames", reply(5), 5, true},
      {"wrong checksum in the last frame", flip(reply(5), 5 * 389 - 1), 5, false},
      {"payload changed under its checksum", payloadChanged, 5, false},
      {"lower-case digit", ack + lower, 1, false},
      {"no ACK", set(reply(1), 0, Ctl::LF), 1, false},
      {"no STX", set(reply(1), 1, 'X'), 1, false},
      {"no ETX", set(reply(1), 389, 'X'), 1, false},
      {"one byte short", reply(1).chopped(1), 1, false},
      {"one byte too many", reply(1) + 'X', 1, false},
      {"fewer frames than cycles", reply(4), 5, false},
      {"no cycles", ack, 0, false},
  };
  // The sound frames really are sound, so the damaged ones fail for their damage.
  ASSERT_TRUE(checksumMatches(frame));
  for (const Fall& f : faelle) EXPECT_EQ(cycleReplyValid(f.reply, f.cycles), f.valid) << f.name;
}

TEST(Frames, NinetyNineCyclesSplitFromOneReply) {
  // The simulated tester sends the frames; the link splits and decodes them.
  sim::SimTester tester;
  sim::Cable cable;
  cable.connect(5, 20);
  cable.connect(5, 99);
  tester.plug(cable);
  tester.cycles = 99;
  tester.receive(QByteArray(1, Ctl::STX) + "GI" + Ctl::ETX);
  const QByteArray reply = tester.takeOutput();
  ASSERT_EQ(reply.size(), cycleReplyLength(99));
  EXPECT_EQ(cycleReplyLength(99), 38512);
  const std::vector<QByteArray> frames = splitCycleFrames(reply.mid(1), 99);
  ASSERT_EQ(frames.size(), 99u);
  PartnerTable expected = identityPartnerTable();
  expected[20 - 1] = 5;
  expected[99 - 1] = 5;
  for (const QByteArray& fr : frames) {
    ASSERT_EQ(fr.size(), CycleFrameLength);
    EXPECT_TRUE(checksumMatches(fr));
    EXPECT_EQ(partnerTableFromFrame(fr), expected);
  }
  EXPECT_EQ(splitCycleFrames(reply.mid(1, 389 * 2 + 10), 5).size(), 3u);  // the third cut off
}

}  // namespace
