#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "Command.h"
#include "store/DataFolder.h"

static int runInit(const QStringList& argsIn) {
  QStringList args = argsIn;
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: r5d init DIR\n");
    return 2;
  }
  QString error;
  if (!initDataFolder(args.first(), &error)) {
    std::fprintf(stderr, "r5d init: %s\n", qPrintable(error));
    return 1;
  }
  std::printf("delivered database written to %s\n", qPrintable(databasePath(args.first())));
  return 0;
}

static R5dCommandRegistration reg("init", "init DIR               write a delivered database DIR/Doviruvi.mdb and the folder DIR/Protokolle", runInit);
