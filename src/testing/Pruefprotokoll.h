#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

class Datenbank;
class Meldungen;
struct AppState;

// Text in Windows-1252, the code page of the report: one byte a character;
// a character the code page cannot hold becomes "?".
QByteArray windows1252(const QString& text);

// One CSV field: unchanged, or between double quotes (inner quotes doubled)
// when it holds a comma, a quote or a line break.
QString csvFeld(const QString& wert);

// A customer or project name as a file or folder name: path separators,
// characters reserved on Windows and control characters become "_"; a name
// of dots only, trailing dots and blanks, and reserved device names (CON,
// COM1, ...) are defused. Empty stays empty.
QString sichererDateiname(const QString& name);

// The test records of a series (table Messungen) and the CSV report written
// from them at the end of the series.
class Pruefprotokoll {
 public:
  Pruefprotokoll(Datenbank& db, Meldungen& meldungen, AppState& state);

  // Adds the record of one cable (passed or not; a failed cable counts as a
  // loose contact when WackelkontaktGefunden is set). Returns its Nr, 0 when
  // it could not be stored.
  int Datensatz_Anlegen(bool verbindungOk);

  enum class Ergebnis { KeinBericht, Geschrieben, Fehlgeschlagen };
  // Writes the report of the records into Protokolle (one folder per
  // customer) and empties Messungen. Nothing happens without records or
  // when the project keeps none. When the file cannot be written the records
  // stay, and the user is told why.
  Ergebnis Pruefprotokoll_Generieren();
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
  void fehlerMelden(const QString& datei, const QString& grund);

  Datenbank& db_;
  Meldungen& meldungen_;
  AppState& state_;
  QString pfad_;
};
