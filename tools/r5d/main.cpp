#include <QApplication>
#include <QCoreApplication>
#include <cstdio>

#include "Command.h"
#include "common/RuntimeDir.h"
#include "store/DataFolder.h"
#include "store/Datenbank.h"

std::map<QString, R5dCommand>& r5dCommands() {
  static std::map<QString, R5dCommand> commands;
  return commands;
}

int ConsoleMessageSink::show(const MessageBoxRequest& r) {
  std::fprintf(stderr, "%s\n", qPrintable(r.text));
  if ((r.flags & MsgFlags::ButtonMask) == MsgFlags::YesNo)
    return (r.flags & MsgFlags::DefaultMask) == MsgFlags::DefaultButton2 ? MsgAnswer::No : MsgAnswer::Yes;
  return MsgAnswer::Ok;
}

QString takeOption(QStringList& args, const QString& name, const QString& defaultValue) {
  const int i = args.indexOf(name);
  if (i < 0) return defaultValue;
  if (i + 1 >= args.size()) {
    args.removeAt(i);
    return defaultValue;
  }
  const QString v = args.at(i + 1);
  args.remove(i, 2);
  return v;
}

std::unique_ptr<Datenbank> openDataFolderDatabase(const QString& dataDir, const char* command, MessageSink& sink) {
  QString error;
  auto db = Datenbank::open(databasePath(dataDir), &error);
  if (!db) {
    std::fprintf(stderr, "r5d %s: %s\n", command, qPrintable(error));
    return nullptr;
  }
  db->setErrorSink(&sink);
  return db;
}

static void usage() {
  std::fprintf(stderr, "usage: r5d COMMAND [ARGS]\n\ncommands:\n");
  for (const auto& [name, cmd] : r5dCommands()) std::fprintf(stderr, "  %s\n", qPrintable(cmd.usage));
}

int main(int argc, char** argv) {
  // Drawing commands need a GUI application; never a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ensureRuntimeDir();
  QApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (args.isEmpty() || args.first() == "--help" || args.first() == "-h") {
    usage();
    return args.isEmpty() ? 2 : 0;
  }
  const QString name = args.takeFirst();
  const auto it = r5dCommands().find(name);
  if (it == r5dCommands().end()) {
    std::fprintf(stderr, "r5d: unknown command '%s'\n", qPrintable(name));
    usage();
    return 2;
  }
  return it->second.run(args);
}
