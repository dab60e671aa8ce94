// The simulated tester on a pseudo-terminal behind a USB adapter's by-id
// name: the program's own port and event loop find it, remember it, and
// find it again after it moved to another socket.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "link/Hex.h"
#include "link/LinkTestSupport.h"
#include "link/QtEventPump.h"
#include "link/QtSerialPort.h"
#include "link/TesterLink.h"
#include "support/Kindprozess.h"

namespace {

const QString FtdiName = QStringLiteral("usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");

// r5d-sim on a pty of its own; the pty's path.
QString simStarten(Kind& sim, const QString& ordner) {
  sim.p.start(QStringLiteral(R5D_SIM_BINARY), {"--data-dir", ordner, "--port", "1"});
  if (!sim.p.waitForStarted(5000)) return {};
  const QByteArray zeile = sim.zeile(5000);  // "r5d-sim: COM1 -> /dev/pts/N (...)"
  if (!zeile.startsWith("r5d-sim: COM1 -> ")) return {};
  return QString::fromLocal8Bit(zeile.mid(17).split(' ').front());
}

TEST(AdapterPty, SearchFindsTheAdapterByItsNameAndFindsItAgainAfterItMoved) {
  QTemporaryDir daten, geraete, sim1Ordner, sim2Ordner;
  Kind sim1, sim2;
  const QString pty1 = simStarten(sim1, sim1Ordner.path());
  const QString pty2 = simStarten(sim2, sim2Ordner.path());
  ASSERT_FALSE(pty1.isEmpty());
  ASSERT_FALSE(pty2.isEmpty());

  // Ports 1..16 lead nowhere: the numbered part of the search fails at once.
  const QDir d(daten.path());
  ASSERT_TRUE(d.mkpath("ports"));
  for (int n = 1; n <= 16; ++n)
    ASSERT_TRUE(QFile::link(d.filePath("kein-geraet"), d.filePath(QStringLiteral("ports/COM%1").arg(n))));
  // The adapter as udev shows it: ttyUSB0 with its by-id name.
  const QDir g(geraete.path());
  ASSERT_TRUE(g.mkpath("serial/by-id"));
  ASSERT_TRUE(QFile::link(pty1, g.filePath("ttyUSB0")));
  const QString byId = g.filePath("serial/by-id/" + FtdiName);
  ASSERT_TRUE(QFile::link("../../ttyUSB0", byId));

  QtSerialPort port(daten.path());
  port.setDeviceFolders(DeviceFolders::under(geraete.path()));
  QtEventPump pump;
  TesterLink link(port, pump, PortEinstellungen{1, true});
  LinkBerichte berichte;
  berichte.verbinden(link);
  std::vector<QString> gefunden;
  link.onAdapterFound = [&](const QString& a) { gefunden.push_back(a); };
  const QByteArray stx(1, Ctl::STX);

  QElapsedTimer uhr;
  uhr.start();
  ASSERT_TRUE(link.Schnittstelle_Oeffnen());
  EXPECT_LT(uhr.elapsed(), 3000);  // no port waited out its probe
  EXPECT_EQ(gefunden, std::vector<QString>{byId});
  EXPECT_EQ(port.adapter(), byId);
  ASSERT_EQ(link.portversuche().size(), 18u);
  EXPECT_EQ(link.portversuche().back().ausgang, Portversuch::Ausgang::Tester);
  EXPECT_TRUE(link.Befehl_Senden(stx + "IK", 1));
  EXPECT_TRUE(link.Tester_Pruefen());
  port.close();

  // Plugged into another socket: ttyUSB0 is gone, the adapter is ttyUSB1
  // now (the other simulator), its by-id name stays.
  EXPECT_EQ(sim1.p.write("quit\n"), 5);
  EXPECT_EQ(sim1.zeile(5000), "bye");
  ASSERT_TRUE(QFile::remove(g.filePath("ttyUSB0")));
  ASSERT_TRUE(QFile::remove(byId));
  ASSERT_TRUE(QFile::link(pty2, g.filePath("ttyUSB1")));
  ASSERT_TRUE(QFile::link("../../ttyUSB1", byId));

  ASSERT_TRUE(link.Schnittstelle_Oeffnen());
  ASSERT_EQ(link.portversuche().size(), 1u);  // the remembered adapter, first and alone
  EXPECT_EQ(link.portversuche().front().adapter, byId);
  EXPECT_EQ(link.portversuche().front().ausgang, Portversuch::Ausgang::Tester);
  EXPECT_TRUE(link.Tester_Pruefen());
  EXPECT_EQ(gefunden.size(), 1u);
  EXPECT_TRUE(berichte.meldungen.empty());
  port.close();
  link.setTimer100Enabled(false);
}

}  // namespace
