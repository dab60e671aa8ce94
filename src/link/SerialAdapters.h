#pragma once

#include <QString>
#include <vector>

#include "link/SerialPort.h"

// Where udev puts the serial adapters: the stable names in
// /dev/serial/by-id, the devices in /dev.
struct DeviceFolders {
  QString byId = QStringLiteral("/dev/serial/by-id");
  QString dev = QStringLiteral("/dev");
  // A tree laid out like /dev: ROOT/serial/by-id and ROOT.
  static DeviceFolders under(const QString& root);
  // The folders under R5D_DEVICE_ROOT when that is set (a test's own
  // devices), otherwise the real ones.
  static DeviceFolders fromEnvironment();
  bool operator==(const DeviceFolders&) const = default;
};

// The adapters present, in the order a search tries them: every name in the
// by-id folder whose device is there (by name), then the ttyUSB and ttyACM
// devices that have no such name (by number: ttyUSB2 before ttyUSB10).
std::vector<SerialAdapter> serialAdapters(const DeviceFolders& folders);
