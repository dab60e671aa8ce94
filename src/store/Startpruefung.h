#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Decides whether a start must read the whole database file to check it.
//
// The program leaves a note beside the database when it ends normally: the
// file's identity, size, times and SQLite header as they were after the
// database was closed, and when the whole file was last checked. A start
// takes the note away (durably) before anything can write the file, so a
// crash, a power loss or a kill leaves no note behind. A start may skip the
// whole-file check only when the note is there, the file is exactly as the
// note describes it (no other writer touched it since), no journal of an
// unfinished transaction lies beside it, and the last whole-file check is
// recent: fewer than MaxStarts starts and less than MaxAge ago.
class Startpruefung {
 public:
  static constexpr int MaxStarts = 50;
  static constexpr qint64 MaxAgeSeconds = 7 * 24 * 3600;

  enum class Grund {
    KeinVermerk,      // no note: first start, or the last run did not end normally
    Unlesbar,         // the note cannot be read or taken away
    DateiVeraendert,  // the file is not the one the note describes
    Journal,          // a journal or write-ahead log lies beside the file
    Faellig,          // the last whole-file check is too old (starts or time)
    Sauber            // the check may be skipped
  };

  struct Entscheidung {
    Grund grund = Grund::KeinVermerk;
    qint64 letztePruefung = 0;  // seconds since the epoch of the last whole-file check (from the note)
    int starts = 0;             // starts since then (from the note)
    bool ganzPruefen() const { return grund != Grund::Sauber; }
  };

  // Reads and takes away the note of dbPath's database. Call while holding
  // the data folder's lock and before the file is opened for writing.
  static Entscheidung beimStart(const QString& dbPath, qint64 jetzt);

  // Leaves the note for the closed database at dbPath: the whole file was
  // last checked at `letztePruefung`, with `starts` starts since. False when
  // the note could not be written (the next start then checks the file).
  static bool sauberesEnde(const QString& dbPath, qint64 letztePruefung, int starts);

  // Where the note of dbPath's database lies: beside the file itself, links followed.
  static QString vermerkPfad(const QString& dbPath);

 private:
  // Identity, size, times and header of the file, as one line of text;
  // nothing when the file cannot be read.
  static std::optional<QByteArray> fingerabdruck(const QString& dbPath);
};
