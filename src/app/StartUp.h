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
    ServerUnreachable  // the server refused or could not be reached
  } status = Status::Ok;
  std::unique_ptr<DataFolderLock> instance;  // held for the life of the program
  // The local file and, when the folder or --database names one, the server.
  std::unique_ptr<Speicher> speicher;
  Datenbank* db = nullptr;  // the local file (speicher->lokal())
  QString error;            // the engine's reason when the database could not be opened
};

struct StartUpOptions {
  QString dataDir;
  QString tempRoot;  // the system temp folder; the program's folder is below it
  QString url;       // --database URL; wins over the folder's datenbank.ini
};

// Shows the "Info" box for a second instance (or a running r5d command) and a
// box naming the folder and the reason for an unusable data folder, each in
// the stored language; "Datenbank nicht gefunden!" for a missing or
// unreadable database. A server that cannot be reached (or refuses) is told
// in a box with its host and the reason, in the stored language; the program
// then ends.
StartUpResult runStartUp(AppState& state, const StartUpOptions& options, MessageSink& sink);

// Purges the connections marked as deleted.
void Geloeschte_Verbindungen_Entfernen(Datenbank& db);
