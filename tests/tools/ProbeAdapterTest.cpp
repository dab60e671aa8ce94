// `r5d probe` with the tester behind a USB adapter, and without a tester:
// the device it found, or every port it tried and why.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "link/QtSerialPort.h"
#include "store/DataFolder.h"
#include "store/Datenbank.h"
#include "support/Kindprozess.h"

namespace {

const QString ByIdName = QStringLiteral("usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");

// A pseudo-terminal nobody answers on.
struct StillePty {
  int master = -1, slave = -1;
  QString name;
  StillePty() {
    char buf[128] = {};
    if (openpty(&master, &slave, buf, nullptr, nullptr) == 0) name = QString::fromLocal8Bit(buf);
  }
  ~StillePty() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
};

// A data folder whose ports 1..16 lead nowhere (they fail at once), with the
// search on, and a device folder laid out like /dev.
struct ProbeOrdner {
  QTemporaryDir daten, geraete;
  QString byId;
  ProbeOrdner() {
    QString fehler;
    EXPECT_TRUE(initDataFolder(daten.path(), &fehler)) << qPrintable(fehler);
    const QDir d(daten.path());
    d.mkpath("ports");
    for (int n = 1; n <= 16; ++n)
      QFile::link(d.filePath("kein-geraet"), d.filePath(QStringLiteral("ports/COM%1").arg(n)));
    QDir(geraete.path()).mkpath("serial/by-id");
    byId = geraet("serial/by-id/" + ByIdName);
  }
  QString geraet(const QString& name) const { return QDir(geraete.path()).filePath(name); }
  QString port(int n) const { return QDir(daten.path()).filePath(QStringLiteral("ports/COM%1").arg(n)); }
  // Runs r5d probe with the device folder; exit code, standard output and error.
  int probe(QString* out, QString* err) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("R5D_DEVICE_ROOT", geraete.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(R5D_BINARY), {"probe", "--data-dir", daten.path()});
    if (!p.waitForFinished(30000)) return -1;
    *out = QString::fromLocal8Bit(p.readAllStandardOutput());
    *err = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitCode();
  }
  QString gespeicherterAdapter() const {
    auto db = Datenbank::open(databasePath(daten.path()));
    return db ? db->scalar("SELECT ComAdapter FROM SystemProperties").toString() : QStringLiteral("?");
  }
};

TEST(ProbeAdapter, PrintsTheAdapterFoundByItsByIdNameAndStoresIt) {
  ProbeOrdner o;
  QTemporaryDir simOrdner;
  Kind sim;
  sim.p.start(QStringLiteral(R5D_SIM_BINARY), {"--data-dir", simOrdner.path(), "--port", "1"});
  ASSERT_TRUE(sim.p.waitForStarted(5000));
  const QByteArray zeile = sim.zeile(5000);
  ASSERT_TRUE(zeile.startsWith("r5d-sim: COM1 -> ")) << zeile.constData();
  const QString pty = QString::fromLocal8Bit(zeile.mid(17).split(' ').front());
  ASSERT_TRUE(QFile::link(pty, o.geraet("ttyUSB0")));
  ASSERT_TRUE(QFile::link("../../ttyUSB0", o.byId));

  QString out, err;
  ASSERT_EQ(o.probe(&out, &err), 0) << qPrintable(err);
  EXPECT_EQ(out, QStringLiteral("port        %1 (%2)\n"
                                "cycles      5\n"
                                "horn        off\n"
                                "language    German\n"
                                "long cable  off\n")
                     .arg(o.byId, o.geraet("ttyUSB0")));
  EXPECT_EQ(o.gespeicherterAdapter(), o.byId);
}

TEST(ProbeAdapter, WithoutATesterPrintsEveryPortTriedAndWhy) {
  ProbeOrdner o;
  StillePty still, belegt;
  ASSERT_FALSE(still.name.isEmpty());
  ASSERT_TRUE(QFile::link(still.name, o.geraet("ttyUSB0")));
  ASSERT_TRUE(QFile::link("../../ttyUSB0", o.byId));
  ASSERT_TRUE(QFile::link(belegt.name, o.geraet("ttyACM0")));
  // Another program holds ttyACM0.
  QtSerialPort halter(o.daten.path());
  halter.setAdapter(o.geraet("ttyACM0"));
  ASSERT_TRUE(halter.open()) << qPrintable(halter.lastOpenError());

  QString out, err;
  EXPECT_EQ(o.probe(&out, &err), 1);
  EXPECT_EQ(out, QString());
  QStringList zeilen = err.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(zeilen.size(), 1 + 1 + 17 + 2) << qPrintable(err);
  // The program's message, and the reason of the last open that failed, as before.
  EXPECT_TRUE(zeilen[0].startsWith("An keiner Schnittstelle wurde ein Tester gefunden.")) << qPrintable(zeilen[0]);
  EXPECT_TRUE(zeilen[1].startsWith("r5d probe: cannot open " + o.geraet("ttyACM0") + ": ")) << qPrintable(zeilen[1]);
  // The stored port, ports 1..16, then the adapters.
  const QString keinGeraet = QStringLiteral(": cannot open: No such file or directory");
  EXPECT_EQ(zeilen[2], "r5d probe: tried COM1 (" + o.port(1) + ")" + keinGeraet);
  for (int n = 1; n <= 16; ++n)
    EXPECT_EQ(zeilen[2 + n], QStringLiteral("r5d probe: tried COM%1 (%2)").arg(n).arg(o.port(n)) + keinGeraet);
  EXPECT_EQ(zeilen[19], "r5d probe: tried " + o.byId + " (" + o.geraet("ttyUSB0") + "): no answer");
  // (Here ttyACM0 is a link to the pty, so the pty is named beside it.)
  const QString grund = "r5d probe: tried " + o.geraet("ttyACM0") + " (" + belegt.name + "): cannot open: ";
  EXPECT_TRUE(zeilen[20].startsWith(grund)) << qPrintable(zeilen[20]);
  EXPECT_GT(zeilen[20].size(), grund.size()) << "no reason given";
  EXPECT_TRUE(zeilen[1].endsWith(zeilen[20].mid(grund.size())));
  EXPECT_EQ(o.gespeicherterAdapter(), QString());
  halter.close();
}

}  // namespace
