/*
 * Runs the simulator binary as a child process on port 2 with a sample cable, then drives it
 * through the real Qt port and TesterLink over a pseudo-terminal. The test opens the port, sends
 * the opening commands and the tester check, then takes three cycles in one reply and compares
 * every frame with the cable file's partners. It then unplugs the cable through the simulator's
 * standard input and checks that a single cycle shows no connection. Finally it quits the
 * simulator and checks that the port's link under the data directory is gone.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "link/Frames.h"
#include "link/Hex.h"
#include "link/LinkTestSupport.h"
#include "link/QtEventPump.h"
#include "link/QtSerialPort.h"
#include "link/TesterLink.h"
#include "sim/Cable.h"

namespace {

// Sends "GI" and collects the whole reply of n cycles, four ticks a cycle.
QByteArray cycles(TesterLink& link, int n) {
  link.Befehl_Abschicken(QByteArray(1, Ctl::STX) + "GI");
  // cycleReplyLength(n) counts the ACK and n frames, so mid(1) leaves only the frames. Example: 3
  // cycles wait at most 13 ticks.
  link.waitUntil([&] { return link.Communication().bytesWaiting() == cycleReplyLength(n); }, {4 * n + 1});
  return link.Communication().readAll().mid(1);
}

// The simulator as a child process; killed whatever happens in the test.
struct SimProcess {
  QProcess p;
  ~SimProcess() {
    // The kill and a bounded wait keep a hung simulator from outliving or blocking the test.
    if (p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished(5000);
    }
  }
  QByteArray command(const QByteArray& line) {
    p.write(line + "\n");
    // Without a line within five seconds this returns empty, so the comparison fails instead of
    // hanging.
    if (!p.waitForReadyRead(5000)) return {};
    return p.readLine().trimmed();
  }
};

TEST(PtyIntegration, ProgramTalksToSimulatorOverPseudoTerminal) {
  const QString binary = QStringLiteral(R5D_SIM_BINARY);
  ASSERT_TRUE(QFileInfo(binary).isExecutable()) << qPrintable(binary);
  const QString cableFile = QStringLiteral(R5D_SAMPLE_CABLE);

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString dataDir = dir.path();
  SimProcess sim;
  sim.p.start(binary, {"--data-dir", dataDir, "--port", "2", "--cable", cableFile, "--pace"});
  ASSERT_TRUE(sim.p.waitForStarted(5000));
  ASSERT_TRUE(sim.p.waitForReadyRead(5000)) << qPrintable(sim.p.readAllStandardError());
  // Reading the banner also ensures the simulator has set up its port before the program opens it.
  ASSERT_TRUE(sim.p.readLine().startsWith("r5d-sim: COM2 -> "));
  EXPECT_EQ(portDevicePath(2, dataDir), QDir(dataDir).filePath("ports/COM2"));

  QtSerialPort port(dataDir);
  QtEventPump pump;
  TesterLink link(port, pump, PortEinstellungen{2, false});
  LinkBerichte berichte;
  berichte.verbinden(link);
  const QByteArray stx(1, Ctl::STX);
  ASSERT_TRUE(link.Schnittstelle_Oeffnen());
  ASSERT_TRUE(link.Befehl_Senden(stx + "IK", 1));
  const QByteArray b = stx + "B8A000000";
  ASSERT_TRUE(link.Befehl_Senden(b + Pruefsumme(b), 1));
  ASSERT_TRUE(link.Tester_Pruefen());
  // The setting written with B8A000000 must read back as the bytes 8A 00.
  EXPECT_EQ(Hex_Dekodieren(link.lastReply()).left(2), QByteArray("\x8A\x00", 2));

  // Three cycles at line speed, received as one reply.
  const QByteArray fcmd = stx + "F03" + Hex4(0);
  ASSERT_TRUE(link.Befehl_Senden(fcmd + Pruefsumme(fcmd), 1));
  const std::vector<QByteArray> frames = splitCycleFrames(cycles(link, 3), 3);
  ASSERT_EQ(frames.size(), 3u);
  QString error;
  const auto cable = sim::loadCableFile(cableFile, &error);
  ASSERT_TRUE(cable);
  const sim::Partners expected = cable->partners();
  for (const QByteArray& frame : frames) {
    const PartnerTable t = partnerTableFromFrame(frame);
    // Every frame must equal the cable file's partner list point by point.
    EXPECT_TRUE(std::equal(t.begin(), t.end(), expected.begin()));
  }

  EXPECT_EQ(sim.command("unplug"), "unplugged");
  // One cycle, as learning asks for it: the frame's checksum is checked.
  const QByteArray one = stx + "F01" + Hex4(7);
  ASSERT_TRUE(link.Befehl_Senden(one + Pruefsumme(one), 1));
  ASSERT_TRUE(link.Befehl_Senden(stx + "GI", 390));
  EXPECT_EQ(link.lastReply().size(), CycleFrameLength);
  EXPECT_FALSE(showsConnection(partnerTableFromFrame(link.lastReply())));
  // The whole exchange, including the unplugged reading, must pass without a single message from
  // the link.
  EXPECT_TRUE(berichte.meldungen.empty());
  port.close();

  EXPECT_EQ(sim.command("quit"), "bye");
  EXPECT_TRUE(sim.p.waitForFinished(5000));
  // On quit the simulator removes the ports/COM2 link it made.
  EXPECT_FALSE(QFileInfo(QDir(dataDir).filePath("ports/COM2")).isSymLink());
}

}  // namespace
