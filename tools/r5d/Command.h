#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

#include "CommandLine.h"
#include "common/MessageSink.h"
#include "store/DataFolderLock.h"
#include "store/Datenbank.h"
#include "store/Speicher.h"

// A subcommand of `r5d`: name, one-line summary, and the function that runs it
// with the arguments after the name. Returns the process exit code. Every
// subcommand parses its arguments with CommandLine ("r5d NAME").
struct R5dCommand {
  QString usage;
  std::function<int(const QStringList& args)> run;
};

std::map<QString, R5dCommand>& r5dCommands();

struct R5dCommandRegistration {
  R5dCommandRegistration(const QString& name, const QString& usage, std::function<int(const QStringList&)> run) {
    r5dCommands()[name] = R5dCommand{usage, std::move(run)};
  }
};

// Prints message boxes: the text to standard error, answers the default button.
class ConsoleMessageSink : public MessageSink {
 public:
  int show(const MessageBoxRequest& r) override;
};

// "--data-dir DIR", the data folder of every command that uses the database;
// by default the program's folder.
void addDataDirOption(CommandLine& cl);
QString dataDirOption(const CommandLine& cl);

// "--database URL", the shared data on a PostgreSQL server; wins over the
// data folder's datenbank.ini. Every command that uses the database takes it.
void addDatabaseOption(CommandLine& cl);
// The URL given, or empty (the folder's datenbank.ini, or the local file).
QString databaseOption(const CommandLine& cl);

// Opens the data folder's store (its local file and, when --database or the
// folder's datenbank.ini names one, the server) with errors going to sink;
// on failure prints "r5d COMMAND: reason" and returns null.
std::unique_ptr<Speicher> openDataFolderStore(const QString& dataDir, const QString& url, const char* command,
                                              MessageSink& sink,
                                              Datenbank::Modus modus = Datenbank::Modus::LesenSchreiben);

// Opens DIR/Doviruvi.mdb with its errors going to sink; on failure prints
// "r5d COMMAND: reason" and returns null. Only for commands that never write.
std::unique_ptr<Datenbank> openDataFolderDatabase(const QString& dataDir, const char* command, MessageSink& sink);

// Takes the data folder's single-writer lock, the one the program holds while
// it runs. On refusal (the program or another command holds it, or the folder
// cannot be used) prints "r5d COMMAND: reason" and returns null; the command
// then ends with exit 1 and changes nothing.
std::unique_ptr<DataFolderLock> lockDataFolder(const QString& dataDir, const char* command);

// The database of a command that writes it: the lock first, then the open
// database. Members end in reverse order: the database closes before the
// lock is released.
struct WritableDatabase {
  std::unique_ptr<DataFolderLock> lock;
  std::unique_ptr<Datenbank> db;
  explicit operator bool() const { return db != nullptr; }
  Datenbank& operator*() const { return *db; }
  Datenbank* operator->() const { return db.get(); }
};
WritableDatabase openDataFolderForWriting(const QString& dataDir, const char* command, MessageSink& sink);

// The store of a command that writes it: the data folder's lock first (as
// the program holds it), then the store. The store closes before the lock
// is released.
struct WritableStore {
  std::unique_ptr<DataFolderLock> lock;
  std::unique_ptr<Speicher> speicher;
  explicit operator bool() const { return speicher != nullptr; }
  Speicher& operator*() const { return *speicher; }
  Speicher* operator->() const { return speicher.get(); }
};
WritableStore openDataFolderStoreForWriting(const QString& dataDir, const QString& url, const char* command,
                                            MessageSink& sink);
