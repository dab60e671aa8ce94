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
  // The folder as every other command takes it, or as the one argument.
  cl.addOption(QStringLiteral("--data-dir"), QStringLiteral("DIR"),
               QStringLiteral("the folder, instead of DIR"));
  cl.setSynopsis(QStringLiteral("(DIR | --data-dir DIR)"));
  if (!cl.parse(args, 0, 1)) return cl.exitCode();
  const bool alsOption = cl.isSet(QStringLiteral("--data-dir"));
  if (alsOption && !cl.positional().isEmpty())
    return cl.fail(QStringLiteral("the folder is given twice; give DIR or --data-dir DIR"));
  if (!alsOption && cl.positional().isEmpty()) return cl.fail(QStringLiteral("missing argument"));
  const QString dir = alsOption ? cl.value(QStringLiteral("--data-dir")) : cl.positional(0);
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
    "init (DIR | --data-dir DIR)  write a delivered database DIR/Doviruvi.mdb and the folder DIR/Protokolle",
    runInit);
