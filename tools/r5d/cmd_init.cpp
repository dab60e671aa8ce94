#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "Command.h"
#include "store/DataFolder.h"

static int runInit(const QStringList& args) {
  CommandLine cl(
      QStringLiteral("r5d init"), QStringLiteral("DIR"),
      QStringLiteral("Writes a delivered database DIR/Doviruvi.mdb and the folder DIR/Protokolle.\n"
                     "An existing database is never overwritten."));
  if (!cl.parse(args, 1, 1)) return cl.exitCode();
  const QString dir = cl.positional(0);
  const QString db = databasePath(dir);
  if (QFileInfo::exists(db) || QFileInfo(db).isSymLink()) {
    std::fprintf(stderr, "r5d init: %s already exists; not overwritten\n", qPrintable(db));
    return 1;
  }
  if (!QDir().mkpath(dir)) {
    std::fprintf(stderr, "r5d init: cannot create folder %s\n", qPrintable(dir));
    return 1;
  }
  // Nobody may open the folder while the database is being written.
  const auto lock = lockDataFolder(dir, "init");
  if (!lock) return 1;
  QString error;
  if (!initDataFolder(dir, &error)) {
    std::fprintf(stderr, "r5d init: %s\n", qPrintable(error));
    return 1;
  }
  std::printf("delivered database written to %s\n", qPrintable(db));
  return 0;
}

static R5dCommandRegistration reg(
    "init",
    "init DIR               write a delivered database DIR/Doviruvi.mdb and the folder DIR/Protokolle",
    runInit);
