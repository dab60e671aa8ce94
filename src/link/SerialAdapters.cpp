#include "link/SerialAdapters.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

DeviceFolders DeviceFolders::under(const QString& root) {
  return DeviceFolders{QDir(root).filePath(QStringLiteral("serial/by-id")), QDir::cleanPath(root)};
}

DeviceFolders DeviceFolders::fromEnvironment() {
  const QString root = qEnvironmentVariable("R5D_DEVICE_ROOT");
  return root.isEmpty() ? DeviceFolders{} : under(root);
}

std::vector<SerialAdapter> serialAdapters(const DeviceFolders& folders) {
  std::vector<SerialAdapter> out;
  QSet<QString> named;  // the devices behind the by-id names, resolved to the end
  const QDir byId(folders.byId);
  // System: a link whose device is gone is listed too, and then skipped.
  for (const QFileInfo& fi :
       byId.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
    const QString real = fi.canonicalFilePath();
    if (real.isEmpty()) continue;  // left over from an adapter pulled out
    // The device one step behind the name, as udev shows it (/dev/ttyUSB0).
    const QString device = fi.isSymLink() ? QDir::cleanPath(fi.symLinkTarget()) : real;
    out.push_back(SerialAdapter{fi.absoluteFilePath(), fi.fileName(), device});
    named.insert(real);
  }

  static const QRegularExpression tty(QStringLiteral("^tty(USB|ACM)([0-9]+)$"));
  struct Unnamed {
    int kind;  // USB before ACM
    int number;
    QFileInfo fi;
  };
  std::vector<Unnamed> unnamed;
  const QDir dev(folders.dev);
  for (const QFileInfo& fi : dev.entryInfoList({QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")},
                                               QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
    const QRegularExpressionMatch m = tty.match(fi.fileName());
    if (!m.hasMatch()) continue;
    const QString real = fi.canonicalFilePath();
    if (real.isEmpty() || named.contains(real)) continue;
    unnamed.push_back({m.captured(1) == QLatin1String("USB") ? 0 : 1, m.captured(2).toInt(), fi});
  }
  std::sort(unnamed.begin(), unnamed.end(), [](const Unnamed& a, const Unnamed& b) {
    return std::tie(a.kind, a.number) < std::tie(b.kind, b.number);
  });
  for (const Unnamed& u : unnamed)
    out.push_back(SerialAdapter{u.fi.absoluteFilePath(), u.fi.fileName(), u.fi.absoluteFilePath()});
  return out;
}
