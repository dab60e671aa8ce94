#pragma once

#include <QByteArray>
#include <QDir>
#include <sys/stat.h>
#include <unistd.h>

// Qt wants a private runtime folder; tools and tests started outside a desktop
// session get one below the temp folder instead of a warning on every start.
inline void ensureRuntimeDir() {
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
  const QByteArray dir = QDir::tempPath().toLocal8Bit() + "/r5d-xdg-" + QByteArray::number(getuid());
  mkdir(dir.constData(), 0700);
  chmod(dir.constData(), 0700);
  qputenv("XDG_RUNTIME_DIR", dir);
}
