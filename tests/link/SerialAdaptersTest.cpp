/*
 * Checks serial adapter discovery against a temporary folder laid out like /dev. serialAdapters
 * should list adapters with a by-id name first, in name order, and then unnamed ttyUSB and ttyACM
 * devices by number. DeviceFolders should come from R5D_DEVICE_ROOT or default to /dev.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "link/SerialAdapters.h"

namespace {

// A folder laid out like /dev: devices as plain files, by-id names as
// relative links, as udev makes them.
struct DevRoot {
  QTemporaryDir dir;
  DevRoot() { QDir(dir.path()).mkpath("serial/by-id"); }
  QString pfad(const QString& name) const { return QDir(dir.path()).filePath(name); }
  void geraet(const QString& name) {
    QFile f(pfad(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  void name(const QString& name, const QString& device) {
    // The target climbs from serial/by-id back to the root, so it resolves only if that device
    // file was made there.
    ASSERT_TRUE(QFile::link("../../" + device, pfad("serial/by-id/" + name)));
  }
};

TEST(SerialAdapters, NamedAdaptersFirstThenTheUnnamedDevicesByNumber) {
  DevRoot d;
  for (const char* g :
       {"ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyUSB10", "ttyACM0", "ttyS0", "ttyUSBx", "ttyACM1"})
    d.geraet(g);
  d.name("usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0", "ttyUSB1");
  d.name("usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0", "ttyUSB0");
  d.name("usb-Arduino_Uno_7563-if00", "ttyACM1");
  d.name("usb-gone-if00-port0", "ttyUSB7");  // left behind by an adapter pulled out

  const std::vector<SerialAdapter> found = serialAdapters(DeviceFolders::under(d.dir.path()));
  std::vector<QString> names, devices, paths;
  for (const SerialAdapter& a : found) {
    names.push_back(a.name);
    devices.push_back(a.device);
    paths.push_back(a.path);
  }
  EXPECT_EQ(names,
            (std::vector<QString>{"usb-Arduino_Uno_7563-if00", "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0",
                                  "usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0", "ttyUSB2",
                                  "ttyUSB10", "ttyACM0"}));
  // ttyUSB2 comes before ttyUSB10, so the order is by number, not by text; ttyUSB0, ttyUSB1 and
  // ttyACM1 appear only under their by-id names.
  EXPECT_EQ(devices, (std::vector<QString>{d.pfad("ttyACM1"), d.pfad("ttyUSB0"), d.pfad("ttyUSB1"),
                                           d.pfad("ttyUSB2"), d.pfad("ttyUSB10"), d.pfad("ttyACM0")}));
  // A named adapter's path is its by-id link; an unnamed one's path is its device file.
  EXPECT_EQ(paths[1], d.pfad("serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"));
  EXPECT_EQ(paths[3], d.pfad("ttyUSB2"));
}

TEST(SerialAdapters, FoldersComeFromTheEnvironmentOrAreTheRealOnes) {
  // The trailing slash on the root is dropped from both folders.
  EXPECT_EQ(DeviceFolders::under("/tmp/x/"), (DeviceFolders{"/tmp/x/serial/by-id", "/tmp/x"}));
  const QByteArray before = qgetenv("R5D_DEVICE_ROOT");
  qunsetenv("R5D_DEVICE_ROOT");
  EXPECT_EQ(DeviceFolders::fromEnvironment(), (DeviceFolders{"/dev/serial/by-id", "/dev"}));
  qputenv("R5D_DEVICE_ROOT", "/tmp/geraete");
  EXPECT_EQ(DeviceFolders::fromEnvironment(), DeviceFolders::under("/tmp/geraete"));
  // The variable is restored, or removed if it was unset, so later tests see the same environment.
  if (before.isNull())
    qunsetenv("R5D_DEVICE_ROOT");
  else
    qputenv("R5D_DEVICE_ROOT", before);
  // No such folders: no adapters.
  EXPECT_TRUE(serialAdapters(DeviceFolders::under("/nonexistent/r5d")).empty());
}

}  // namespace
