#pragma once

#include <QString>
#include <vector>

class Datenbank;

// One test record of table Messungen, as the report reads it.
struct Messung {
  int Nr = 0;
  bool VerbindungsFehler = false;
  bool WackelkontaktFehler = false;
  QString Datum;    // as stored ("yyyy-MM-dd" when the program wrote it)
  QString Uhrzeit;  // as stored ("HH:mm:ss")
  qint64 rowid = 0;
};

// The test records waiting for a project's report. A project's own records
// are its rows and the rows without a project (left by older versions).
// On a server several benches test the same project at once: a record
// carries its bench (`platz`), and a bench's report takes its own records
// and those without a bench (moved over from a local file), never another
// bench's. The local file has one bench and no such column.
class Messungen {
 public:
  explicit Messungen(Datenbank& db, QString platz = {}) : db_(db), platz_(std::move(platz)) {}

  // Stores a record numbered one above the highest the project's next report
  // of this bench takes (on a server: this bench's and those without a
  // bench, which become this bench's), in one transaction; its number, or 0
  // when a statement failed.
  int anlegen(int projektnummer, bool verbindungsFehler, bool wackelkontaktFehler, const QString& datum,
              const QString& uhrzeit);
  // The project's own records in the order they were stored; empty also when
  // the read failed (the database said why; *ok false then).
  std::vector<Messung> eigene(int projektnummer, bool* ok = nullptr);
  // Records of the project that wait in the bench's queue (the local file's
  // Ergebniswarteschlange) because the server was out of reach: they reach
  // Messungen when the queue is handed in. -1 when the queue cannot be read.
  static int inWarteschlange(Datenbank& lokal, int projektnummer);
  // Deletes the project's own records up to rowid bis (those a report holds).
  bool loeschenBis(int projektnummer, qint64 bis);
  // The database the records live in.
  Datenbank& datenbank() const { return db_; }

 private:
  // The records of this bench: a condition and its value, or empty.
  bool nachPlatz() const;

  Datenbank& db_;
  QString platz_;
};
