#pragma once

#include <QString>
#include <memory>

#include "store/DataFolderLock.h"
#include "store/Speicher.h"

class Datenbank;
class Meldungen;
class MessageSink;
struct AppState;

// Deletes the files of the program's temp folder and removes the folder.
// Every step ignores its failure (a missing folder is normal). Only a real
// folder owned by this user is emptied; a link in its place is removed as a
// link and nothing behind it is touched.
void Tempordner_Leeren(const QString& tempRoot);
QString programTempFolder(const QString& tempRoot);

// Compacts Doviruvi.mdb through temp.mdb. The database file is replaced only
// when this compaction succeeded and its result checks out, and then
// atomically; otherwise it stays byte-for-byte as it was. The work file never
// stays behind, neither after a replacement nor after a failed compaction.
// Sets Datenbankpfad. Never reports failures (the open that follows does).
// Returns whether the file was replaced.
bool Datenbank_Komprimieren(AppState& state);

// The stored language (1 German, 2 English) of dataDir's database, read
// without writing it: another process may hold it, so it is opened read-only,
// never created and never locked for writing. German when it cannot be read.
int gespeicherteSprache(const QString& dataDir);

// The start-up sequence up to the open database. The main window then sets
// its captions, purges deleted connections and prepares the status field.
struct StartUpResult {
  enum class Status {
    Ok,
    SecondInstance,  // the program already runs on this database
    HeldByCommand,   // an r5d command is writing this database
    FolderUnusable,  // the data folder is missing, not a folder or not writable
    DatabaseMissing,
    TargetInvalid,     // --database or datenbank.ini names no usable server
    ServerUnreachable,  // the server refused or could not be reached
    BenchNameTaken      // another bench on the server has this bench's name
  } status = Status::Ok;
  std::unique_ptr<DataFolderLock> instance;  // held for the life of the program
  // The local file and, when the folder or --database names one, the server.
  std::unique_ptr<Speicher> speicher;
  Datenbank* db = nullptr;  // the local file (speicher->lokal())
  QString error;            // the engine's reason when the database could not be opened
  // How the file was checked: the whole file (every page read, here or in
  // the compaction's checked copy), or only its small tables because the
  // note of a clean end vouched for it.
  bool ganzGeprueft = false;
  bool komprimiert = false;  // the file was replaced by its compacted, checked copy
  // Kept for the note of a clean end: when the whole file was last checked
  // (seconds since the epoch) and the starts since.
  qint64 letzteGanzpruefung = 0;
  int startsSeitGanzpruefung = 0;
};

struct StartUpOptions {
  QString dataDir;
  QString tempRoot;  // the system temp folder; the program's folder is below it
  QString url;       // --database URL; wins over the folder's datenbank.ini
};

// The start-up checks the whole database file (quick_check, every page) and
// compacts it through a checked copy unless the program's last run ended
// normally, left the file exactly as it is now and the last whole-file check
// is recent (see Startpruefung); then it checks the small tables only and
// compacts only when the file has pages to reclaim.
//
// Shows the "Info" box for a second instance (or a running r5d command) and a
// box naming the folder and the reason for an unusable data folder, each in
// the stored language; "Datenbank nicht gefunden!" for a missing or
// unreadable database. A server that cannot be reached (or refuses) is told
// in a box with its host and the reason, in the stored language; the program
// then ends.
StartUpResult runStartUp(AppState& state, const StartUpOptions& options, MessageSink& sink);

// The program's normal end: once the main window and everything that uses
// the databases are gone (destroy it after them), it closes the databases and
// leaves the note of a clean end, so that the next start need not read the
// whole file. Until sauber() is called (after the event loop returned) it
// leaves no note: a run that ends otherwise gets the whole-file check.
class SauberesEnde {
 public:
  explicit SauberesEnde(StartUpResult& result) : result_(result) {}
  ~SauberesEnde();
  SauberesEnde(const SauberesEnde&) = delete;
  SauberesEnde& operator=(const SauberesEnde&) = delete;
  void sauber() { sauber_ = true; }

 private:
  StartUpResult& result_;
  bool sauber_ = false;
};

// Purges the connections marked as deleted.
void Geloeschte_Verbindungen_Entfernen(Datenbank& db);
