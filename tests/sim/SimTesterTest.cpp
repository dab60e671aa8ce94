/*
 * Checks the simulated tester against its wire protocol. Cables are parsed from text into partner
 * tables. Commands framed as STX, body and ETX go in through receive, and takeOutput drains
 * whatever the tester answered. Each reply frame carries one partner table, two hex digits per
 * point, and fromReply turns it back into a table so that nets can be compared. Settings, cycle
 * counts, programmed tables and the switches on tester.faults are set by command or directly, then
 * observed only through the bytes that come back.
 */
#include <gtest/gtest.h>

#include "sim/Cable.h"
#include "sim/SimTester.h"

namespace {

// Frames are written out literally here, so the simulator is checked against
// the protocol and not against its own helpers.
const char STX = 2, ETX = 3, ACK = 6, LF = 10;
// Wraps a body as one command frame; where a command needs a checksum, the body already carries
// it.
QByteArray cmd(const char* body) { return QByteArray(1, STX) + body + ETX; }

sim::Partners fromReply(const QByteArray& frame) {
  // STX, marker, 384 digits, checksum, ETX.
  sim::Partners t{};
  // Point p sits at digits 2+2p and 3+2p, after STX and the marker, and each pair is read as hex:
  // a point naming point 40 shows as 28.
  for (int p = 0; p < sim::Points; ++p) t[p] = frame.mid(2 + 2 * p, 2).toInt(nullptr, 16);
  return t;
}

// Points count 96 per connector, so 1/40 is point 40 and 2/3 is 96+3 = 99, and the table is
// indexed by point minus one. Every member of a net names the net's lowest point, so the star
// 2/10, 2/3, 1/40 maps to 40.
TEST(SimCable, NetsReportTheirLowestPoint) {
  QString error;
  const auto cable = sim::parseCable(
      "# star on connector 2 with a member on connector 1\n"
      "2/10 2/3   # trailing comment\n"
      "\n"
      "2/3 1/40\n"
      "1/7 1/2\n",
      &error);
  ASSERT_TRUE(cable) << qPrintable(error);
  const sim::Partners t = cable->partners();
  EXPECT_EQ(t[40 - 1], 40);  // lowest of its net names itself
  EXPECT_EQ(t[96 + 3 - 1], 40);
  EXPECT_EQ(t[96 + 10 - 1], 40);
  EXPECT_EQ(t[7 - 1], 2);
  EXPECT_EQ(t[2 - 1], 2);
  // Cutting the lowest point hands the net to the next one.
  const sim::Partners cut = cable->partners({40});
  // With 40 cut, point 40 names only itself, and the rest of the net (99 and 106) now names 99,
  // its lowest remaining point.
  EXPECT_EQ(cut[40 - 1], 40);
  EXPECT_EQ(cut[96 + 10 - 1], 96 + 3);
}

TEST(SimCable, BadLinesAreNamed) {
  // Each text breaks one rule: a lone point, connector 3, pin 0, pin 97, a non-number, no point at
  // all, or three points on one line.
  for (const char* text :
       {"1/5\n", "1/5 3/7\n", "1/0 1/2\n", "1/97 2/1\n", "1/5 2/x\n", "a b\n", "1/2 1/3 1/4\n"}) {
    QString error;
    EXPECT_FALSE(sim::parseCable(QString("# ok\n") + text, &error)) << text;
    EXPECT_TRUE(error.startsWith("line 2")) << qPrintable(error);
  }
}

TEST(SimCable, SampleCableLoads) {
  QString error;
  const auto cable = sim::loadCableFile(R5D_SAMPLE_CABLE, &error);
  ASSERT_TRUE(cable) << qPrintable(error);
  const sim::Partners t = cable->partners();
  // Point 97 (2/1) names 1, so the sample joins 1/1 and 2/1 in one net.
  EXPECT_EQ(t[96 + 1 - 1], 1);
  EXPECT_EQ(t[16 - 1], 13);
}

// Feeds the bytes in and returns everything the tester queued, so each call sees only the answer
// to what it sent.
struct SimProtocol : ::testing::Test {
  sim::SimTester tester;
  QByteArray ask(const QByteArray& bytes) {
    tester.receive(bytes);
    return tester.takeOutput();
  }
};

TEST_F(SimProtocol, AnswersEachCommandWithItsReply) {
  // Commands without data are answered by a single ACK.
  EXPECT_EQ(ask(cmd("HJ")), QByteArray(1, ACK));
  EXPECT_EQ(ask(cmd("IK")), QByteArray(1, ACK));
  EXPECT_EQ(ask(cmd("CE")), QByteArray(1, ACK));
  // Settings: 10 cycles with horn, German; checksum DD.
  EXPECT_EQ(ask(cmd("B8A000000DD")), QByteArray(1, ACK));
  const QByteArray eg = ask(cmd("EG"));
  // 2 + 'E' + "8A000000": 2 + 69 + 56 + 65 + 6*48 = 480 = 0x1E0
  EXPECT_EQ(eg, QByteArray(1, ACK) + STX + "E8A000000E0" + ETX);
  // Wrong checksum, unknown or malformed commands: no reply at all.
  EXPECT_EQ(ask(cmd("B05C00000DD")), QByteArray());
  EXPECT_EQ(ask(cmd("XZ")), QByteArray());
  EXPECT_EQ(ask(cmd("B8A00")), QByteArray());
  EXPECT_EQ(ask(QByteArray("garbage") + ETX), QByteArray());
  // The rejected B05C… frame would have changed this byte; it keeps the 00 set by the accepted
  // command.
  EXPECT_EQ(tester.settings[1], 0x00);
}

TEST_F(SimProtocol, CyclesFollowTheLastF) {
  sim::Cable cable;
  cable.connect(3, 96 + 5);
  tester.plug(cable);
  // One frame of 389 bytes plus the leading ACK.
  EXPECT_EQ(ask(cmd("GI")).size(), 390);  // no "F" yet: one frame
  // F: 3 cycles, piece counter 0x0102. 2+'F'+"030102" = 2+70+48*3+51+49+50 = 366 = 0x16E
  EXPECT_EQ(ask(cmd("F0301026E")), QByteArray(1, ACK));
  // The two counter bytes 01 02 read as one number give 0x0102 = 258.
  EXPECT_EQ(tester.pieceCounter, 258);
  const QByteArray r = ask(cmd("GI"));
  // One ACK, then one 389-byte frame per cycle: 3*389+1 = 1168.
  ASSERT_EQ(r.size(), 3 * 389 + 1);
  EXPECT_EQ(r.at(0), ACK);
  const sim::Partners t = fromReply(r.mid(1, 389));
  EXPECT_EQ(t[96 + 5 - 1], 3);
  EXPECT_EQ(t[3 - 1], 3);
  EXPECT_EQ(r.mid(1, 389), r.mid(1 + 389, 389));
  // Checksum digits of the frame: code sum of STX, marker, payload.
  const QByteArray f = r.mid(1, 389);
  int sum = 0;
  // The first 386 bytes are STX, the marker and the 384 digits; the checksum covers exactly these.
  for (int i = 0; i < 386; ++i) sum += static_cast<unsigned char>(f[i]);
  EXPECT_EQ(f.mid(386, 2).toInt(nullptr, 16), sum % 256);
  EXPECT_EQ(f.at(388), ETX);

  tester.unplug();
  // Once unplugged, every point names itself.
  const sim::Partners empty = fromReply(ask(cmd("GI")).mid(1, 389));
  EXPECT_EQ(empty, sim::identityPartners());
}

TEST_F(SimProtocol, ProgrammedTableIsReadBack) {
  sim::Partners t = sim::identityPartners();
  t[7 - 1] = 3;
  t[101 - 1] = 3;
  QByteArray body = "A";
  // Each entry becomes two uppercase hex digits. The sum of STX and the body, modulo 256, is then
  // appended in the same form, which is what the tester checks.
  for (int q : t) body += QByteArray::number(q, 16).toUpper().rightJustified(2, '0');
  int sum = STX;
  for (char c : body) sum += static_cast<unsigned char>(c);
  body += QByteArray::number(sum % 256, 16).toUpper().rightJustified(2, '0');
  EXPECT_EQ(ask(cmd(body.constData())), QByteArray(1, ACK));
  const QByteArray df = ask(cmd("DF"));
  // DF answers with an ACK and one frame holding the table just written.
  ASSERT_EQ(df.size(), 390);
  EXPECT_EQ(fromReply(df.mid(1)), t);
}

TEST_F(SimProtocol, Faults) {
  tester.faults.lfOnProbe = true;
  EXPECT_EQ(ask(cmd("HJ")), QByteArray(1, LF));
  tester.faults.lfOnProbe = false;

  tester.faults.badChecksum = 1;
  EXPECT_EQ(ask(cmd("IK")), QByteArray(1, ACK));  // a bare ACK has no checksum to spoil
  const QByteArray bad = ask(cmd("EG"));
  // The fault spoils only the next reply that has a checksum: the first EG is bad, the second
  // comes out intact.
  const QByteArray good = ask(cmd("EG"));
  // ACK, STX, 'E', eight setting digits, two checksum digits and ETX make 14 bytes, with the
  // checksum at 11 and 12.
  ASSERT_EQ(bad.size(), 14);
  EXPECT_NE(bad.mid(11, 2), good.mid(11, 2));
  EXPECT_EQ(bad.left(11), good.left(11));

  tester.faults.shortReplies = 1;
  // The reply loses its final byte, the ETX.
  EXPECT_EQ(ask(cmd("EG")), good.left(13));
  tester.faults.ignoreCommands = 1;
  EXPECT_EQ(ask(cmd("IK")), QByteArray());
  tester.faults.deaf = true;
  EXPECT_EQ(ask(cmd("IK")), QByteArray());
  // Deaf ignores ordinary commands but still answers the HJ probe; silent answers nothing at all.
  EXPECT_EQ(ask(cmd("HJ")), QByteArray(1, ACK));
  tester.faults.deaf = false;
  tester.faults.silent = true;
  EXPECT_EQ(ask(cmd("HJ")), QByteArray());
  tester.faults.silent = false;

  // Split across writes, with noise in front: still one command.
  tester.receive("\x15\x02H");
  EXPECT_EQ(ask("J\x03"), QByteArray(1, ACK));
}

// Point 98 is 2/2, wired to 2. In every second cycle it drops out and names itself, while the wire
// from 97 to 1 stays unaffected.
TEST_F(SimProtocol, LooseContactFlipsInEverySecondCycle) {
  sim::Cable cable;
  cable.connect(1, 97);
  cable.connect(2, 98);
  tester.plug(cable);
  tester.setLoosePoints({98});
  // Four cycles give four frames after the ACK; the first three are compared.
  tester.cycles = 4;
  const QByteArray r = ask(cmd("GI")).mid(1);
  const sim::Partners c1 = fromReply(r.mid(0, 389)), c2 = fromReply(r.mid(389, 389)),
                      c3 = fromReply(r.mid(2 * 389, 389));
  EXPECT_EQ(c1, c3);
  EXPECT_EQ(c1[98 - 1], 2);
  EXPECT_EQ(c2[98 - 1], 98);
  EXPECT_EQ(c2[97 - 1], 1);
}

TEST_F(SimProtocol, BouncingCableSettlesAfterItsReadings) {
  sim::Cable cable;
  for (int p = 1; p <= 10; ++p) cable.connect(p, 96 + p);
  // The second argument makes the first three readings each differ from the one before; from the
  // fourth reading on, GI returns the cable's true table.
  tester.plug(cable, 3);
  std::vector<QByteArray> readings;
  for (int i = 0; i < 6; ++i) readings.push_back(ask(cmd("GI")));
  EXPECT_NE(readings[0], readings[1]);
  EXPECT_NE(readings[1], readings[2]);
  EXPECT_NE(readings[2], readings[3]);
  EXPECT_EQ(readings[3], readings[4]);
  EXPECT_EQ(readings[4], readings[5]);
  EXPECT_EQ(fromReply(readings[5].mid(1)), cable.partners());
}

}  // namespace
