#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

class Datenbank;
class Meldungen;
class MessageSink;
struct AppState;

// Deletes the files of the program's temp folder and removes the folder.
// Every step ignores its failure (a missing folder is normal).
void Tempordner_Leeren(const QString& tempRoot);
QString programTempFolder(const QString& tempRoot);

// Compacts Doviruvi.mdb through temp.mdb. The database file is replaced only
// when this compaction succeeded and its result checks out, and then
// atomically; otherwise it stays byte-for-byte as it was. Sets Datenbankpfad.
// Never reports failures (the open that follows does). Returns whether the
// file was replaced.
bool Datenbank_Komprimieren(AppState& state);

// Single instance per data folder: holds a lock file while the program runs.
class SingleInstance {
 public:
  explicit SingleInstance(const QString& dataDir);
  bool acquired() const { return acquired_; }

 private:
  std::unique_ptr<QLockFile> lock_;
  bool acquired_ = false;
};

// The start-up sequence up to the open database. The main window then sets
// its captions, purges deleted connections and prepares the status field.
struct StartUpResult {
  enum class Status { Ok, SecondInstance, DatabaseMissing } status = Status::Ok;
  std::unique_ptr<SingleInstance> instance;
  std::unique_ptr<Datenbank> db;
  QString error;  // the engine's reason when the database could not be opened
};

struct StartUpOptions {
  QString dataDir;
  QString tempRoot;  // the system temp folder; the program's folder is below it
};

// Shows the "Info" box for a second instance and "Datenbank nicht gefunden!"
// for a missing or unreadable database through the sink.
StartUpResult runStartUp(AppState& state, const StartUpOptions& options, MessageSink& sink);

// Purges the connections marked as deleted.
void Geloeschte_Verbindungen_Entfernen(Datenbank& db);
