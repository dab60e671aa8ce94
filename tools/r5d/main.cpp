/*
 * Provides the r5d entry point and the helpers its commands share. Commands register themselves in
 * a function-local static map, and main picks one by the first argument after it has set the Qt
 * environment and created the application. The helpers add and read the --data-dir and --database
 * options and open the database or store. The writing variants take the data folder lock first, so
 * a failed lock opens nothing, and they drop the lock again when opening fails.
 */
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "Command.h"
#include "common/RuntimeDir.h"
#include "store/DataFolder.h"
#include "store/Datenbank.h"

// A function-local static is built on first call, so registrations from other files' static
// objects find it ready whatever the initialisation order.
std::map<QString, R5dCommand>& r5dCommands() {
  static std::map<QString, R5dCommand> commands;
  return commands;
}

// Asks nobody: Yes/No questions get their default answer (No when the second button is the
// default, otherwise Yes), and every other box gets Ok.
int ConsoleMessageSink::show(const MessageBoxRequest& r) {
  std::fprintf(stderr, "%s\n", qPrintable(r.text));
  if ((r.flags & MsgFlags::ButtonMask) == MsgFlags::YesNo)
    return (r.flags & MsgFlags::DefaultMask) == MsgFlags::DefaultButton2 ? MsgAnswer::No : MsgAnswer::Yes;
  return MsgAnswer::Ok;
}

void addDataDirOption(CommandLine& cl) {
  cl.addOption(QStringLiteral("--data-dir"), QStringLiteral("DIR"),
               QStringLiteral("folder of Doviruvi.mdb (default: the program's folder)"));
}

QString dataDirOption(const CommandLine& cl) {
  // Without --data-dir the folder of the executable is used.
  return cl.value(QStringLiteral("--data-dir"), QCoreApplication::applicationDirPath());
}

std::unique_ptr<Datenbank> openDataFolderDatabase(const QString& dataDir, const char* command, MessageSink& sink) {
  QString error;
  auto db = Datenbank::open(databasePath(dataDir), &error);
  if (!db) {
    std::fprintf(stderr, "r5d %s: %s\n", command, qPrintable(error));
    return nullptr;
  }
  // Later database errors go to sink, which must outlive the returned database.
  db->setErrorSink(&sink);
  return db;
}

void addDatabaseOption(CommandLine& cl) {
  cl.addOption(
      QStringLiteral("--database"), QStringLiteral("URL"),
      QStringLiteral("shared data on a PostgreSQL server, postgresql://HOST/DBNAME?user=USER (default: "
                     "the data folder's datenbank.ini, else the local file)"));
}

QString databaseOption(const CommandLine& cl) { return cl.value(QStringLiteral("--database")); }

std::unique_ptr<Speicher> openDataFolderStore(const QString& dataDir, const QString& url, const char* command,
                                              MessageSink& sink, Datenbank::Modus modus) {
  QString error;
  auto speicher = Speicher::oeffnen(dataDir, url, &error, {}, nullptr, modus);
  if (!speicher) {
    std::fprintf(stderr, "r5d %s: %s\n", command, qPrintable(error));
    return nullptr;
  }
  speicher->setErrorSink(&sink);
  return speicher;
}

// Returns either both lock and store or neither, so callers can test speicher alone.
WritableStore openDataFolderStoreForWriting(const QString& dataDir, const QString& url, const char* command,
                                            MessageSink& sink) {
  WritableStore w;
  w.lock = lockDataFolder(dataDir, command);
  if (!w.lock) return w;
  w.speicher = openDataFolderStore(dataDir, url, command, sink);
  if (!w.speicher) w.lock.reset();
  return w;
}

// Only Ok hands over the lock; each other status prints why and returns null. The folder is shown
// as an absolute native path.
std::unique_ptr<DataFolderLock> lockDataFolder(const QString& dataDir, const char* command) {
  DataFolderLock::Result r = DataFolderLock::acquire(dataDir, DataFolderLock::Holder::Command);
  const QString folder = QDir::toNativeSeparators(QFileInfo(dataDir).absoluteFilePath());
  switch (r.status) {
    case DataFolderLock::Result::Status::Ok:
      return std::move(r.lock);
    case DataFolderLock::Result::Status::HeldByProgram:
      std::fprintf(stderr, "r5d %s: the program is running on %s (process %lld); end it first. Nothing changed.\n",
                   command, qPrintable(folder), static_cast<long long>(r.pid));
      break;
    case DataFolderLock::Result::Status::HeldByCommand:
      std::fprintf(stderr,
                   "r5d %s: another r5d command (process %lld) is writing the database in %s; try again when it "
                   "has ended. Nothing changed.\n",
                   command, static_cast<long long>(r.pid), qPrintable(folder));
      break;
    case DataFolderLock::Result::Status::Error:
      std::fprintf(stderr, "r5d %s: %s\n", command, qPrintable(r.error));
      break;
  }
  return nullptr;
}

// Same order as the store variant: lock first, released again if the database does not open.
WritableDatabase openDataFolderForWriting(const QString& dataDir, const char* command, MessageSink& sink) {
  WritableDatabase w;
  w.lock = lockDataFolder(dataDir, command);
  if (!w.lock) return w;
  w.db = openDataFolderDatabase(dataDir, command, sink);
  if (!w.db) w.lock.reset();
  return w;
}

static void usage(FILE* out) {
  std::fprintf(out,
               "usage: r5d COMMAND [ARGS]   (r5d COMMAND --help for its options)\n\ncommands:\n");
  // std::map keeps its keys sorted, so commands are listed by name.
  for (const auto& [name, cmd] : r5dCommands()) std::fprintf(out, "  %s\n", qPrintable(cmd.usage));
}

// Exits with 2 for a missing or unknown command, 0 for --help and --version, otherwise with the
// command's own status.
int main(int argc, char** argv) {
  // Drawing commands need a GUI application; never a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt's own event loop rather than GLib's: GLib wakes itself (one extra
  // round) each time the port switches its read notifier on or off, which a
  // wait for a reading does twice; without a display nothing here needs GLib.
  if (qEnvironmentVariableIsEmpty("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
  ensureRuntimeDir();
  QApplication app(argc, argv);
  // Drops the program name; the command name is taken off next and the rest goes to the command.
  QStringList args = app.arguments().mid(1);
  if (args.isEmpty()) {
    std::fprintf(stderr, "r5d: missing command\n");
    usage(stderr);
    return 2;
  }
  const QString name = args.takeFirst();
  if (name == "--help" || name == "-h") {
    usage(stdout);
    return 0;
  }
  if (name == "--version") {
    std::printf("r5d %s\n", R5D_VERSION);
    return 0;
  }
  const auto it = r5dCommands().find(name);
  if (it == r5dCommands().end()) {
    // A leading dash changes the wording: "r5d --foo" reports "unknown option '--foo'".
    std::fprintf(stderr, "r5d: unknown %s '%s'\n", name.startsWith('-') ? "option" : "command", qPrintable(name));
    usage(stderr);
    return 2;
  }
  return it->second.run(args);
}
