#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

#include "common/Csv.h"
#include "store/Datenbanken.h"
#include "store/Ergebnisablage.h"

class Datenbank;
class Meldungen;
struct AppState;

// Text in Windows-1252, the code page of the report: one byte a character;
// a character the code page cannot hold becomes "?".
QByteArray windows1252(const QString& text);


// A customer or project name as a file or folder name: path separators,
// characters reserved on Windows, control characters, trailing dots and
// blanks, the first letter of a reserved device name (CON, COM1, ...) and
// "%" itself become %HH (hex of the UTF-8 bytes). One name, one file name:
// different names never meet. A name without any of these stays as it is;
// empty stays empty. A result longer than maxBytes (in the encoding of file
// names) is cut at a character and ends in "~" and the first eight hex
// digits of the SHA-256 of the whole name, maxBytes long at most.
inline constexpr int MaxNamensBytes = 255;  // one file or folder name on Linux
inline constexpr int KennungStellen = 8;
QString sichererDateiname(const QString& name, int maxBytes = MaxNamensBytes);

// The test records of a series (table Messungen) and the CSV report written
// from them at the end of the series.
class Pruefprotokoll {
 public:
  // The records live in db.gemeinsam(); the note of a report being put in
  // place (Berichtsvormerkung) in the bench's own db.lokal().
  Pruefprotokoll(Datenbanken db, Meldungen& meldungen, AppState& state);

  // Adds the record of one cable of the open project (passed or not; a
  // failed cable counts as a loose contact when WackelkontaktGefunden is
  // set). Returns its Nr, 0 when it could not be stored.
  int Datensatz_Anlegen(bool verbindungOk);
  // The record Datensatz_Anlegen() writes, put into `satz` for a caller that
  // stores it itself (with the cable's history row, see Ergebnisablage).
  void Datensatz_Fuellen(bool verbindungOk, Ergebnisablage::Satz* satz);
  // With the time the history row of the same cable carries, so that both show one minute.
  void Datensatz_Fuellen(bool verbindungOk, const QDateTime& zeit, Ergebnisablage::Satz* satz);

  enum class Ergebnis {
    KeinBericht,     // the project keeps no records, or it has none
    Geschrieben,
    Fehlgeschlagen,  // the records stay; the user was told why
    // Nothing written: the server is out of reach, or the project's records
    // wait in the bench's queue for it. They are kept and reported once the
    // server has them.
    WartetAufServer,
    // Written with the records the server holds; more of the project's
    // records wait in the bench's queue and go into the next report.
    GeschriebenRestWartet,
  };
  // Writes the report of the open project's records (and of records that
  // name no project) into Protokolle, one folder per customer, and removes
  // them from Messungen; other projects' records stay for their own reports.
  // Nothing happens without records or when the project keeps none. When
  // the file cannot be written the records stay, and the user is told why.
  // A report put in place by a run that was stopped before it took the
  // records out is finished first, so that they are not reported twice.
  // On a server the report holds this bench's records (see Messungen).
  Ergebnis Pruefprotokoll_Generieren();
  // Finishes a report left half-done by a stopped run (see above); a series
  // does this before its first record.
  void Liegengebliebenes_Nachholen();
  // Path of the last report written.
  QString berichtPfad() const { return pfad_; }

  // The report folder of a customer name (empty: Protokolle itself) and the
  // file name of sequence number k on date.
  QString berichtOrdner(const QString& kunde) const;
  static QString berichtName(const QString& projektname, const QDate& datum, int k);

  // The clock of records and report names (replaced in tests).
  std::function<QDateTime()> jetzt = [] { return QDateTime::currentDateTime(); };

  static constexpr int MaxLaufnummer = 99;

 private:
  Ergebnis generieren();
  void fehlerMelden(const QString& datei, const QString& grund);
  // The bench the records are written and reported for.
  QString platz() const;

  Datenbank& db_;
  Datenbank& lokal_;
  Meldungen& meldungen_;
  AppState& state_;
  QString pfad_;
};
