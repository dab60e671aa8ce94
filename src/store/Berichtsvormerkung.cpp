/*
 * Keeps notes of pending reports in a table of the bench's local database, created with the first
 * note. vormerken() adds a row; erledigen() removes the reported records and then the note;
 * verwerfen() drops the note alone. nachholen() settles leftover notes by whether their report
 * file exists.
 */
#include "store/Berichtsvormerkung.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QStringList>
#include <tuple>
#include <vector>

#include "store/Datenbank.h"
#include "store/Messungen.h"

namespace {
constexpr const char* Tabelle = "Berichtsvormerkungen";
}

bool Berichtsvormerkung::vorhanden() {
  // The table exists only after a first vormerken(), so nachholen() checks for it before reading.
  return lokal_.sql().tables().contains(QString::fromLatin1(Tabelle), Qt::CaseInsensitive);
}

bool Berichtsvormerkung::vormerken(int projektnummer, qint64 bis, const QString& datei) {
  return lokal_.transaction([&] {
    return lokal_.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS Berichtsvormerkungen ("
                                      " Projektnummer INTEGER NOT NULL,"
                                      " Bis INTEGER NOT NULL,"
                                      " Datei TEXT NOT NULL)")) &&
           lokal_.exec(QStringLiteral(
                           "INSERT INTO Berichtsvormerkungen (Projektnummer, Bis, Datei) VALUES (?, ?, ?)"),
                       {projektnummer, bis, datei});
  });
}

bool Berichtsvormerkung::verwerfen(const QString& datei) {
  // Removes every note with this file name, duplicates included.
  return lokal_.exec(QStringLiteral("DELETE FROM Berichtsvormerkungen WHERE Datei=?"), {datei});
}

bool Berichtsvormerkung::erledigen(Messungen& messungen, int projektnummer, qint64 bis,
                                   const QString& datei) {
  if (&messungen.datenbank() == &lokal_)
    return lokal_.transaction([&] { return messungen.loeschenBis(projektnummer, bis) && verwerfen(datei); });
  // The records are on a server, whose row numbers are never given twice:
  // taking them out again after a stop before the note went is harmless.
  return messungen.loeschenBis(projektnummer, bis) && verwerfen(datei);
}

void Berichtsvormerkung::nachholen(Messungen& messungen) {
  if (!vorhanden()) return;
  std::vector<std::tuple<int, qint64, QString>> offen;
  lokal_.eachRow(QStringLiteral("SELECT Projektnummer, Bis, Datei FROM Berichtsvormerkungen"), {},
                 [&](const QSqlQuery& q) {
                   // All notes are read before any is acted on, so the deletions below do not run
                   // while this SELECT is still stepping.
                   offen.emplace_back(q.value(0).toInt(), q.value(1).toLongLong(), q.value(2).toString());
                 });
  for (const auto& [projekt, bis, datei] : offen) {
    // Results are not checked: a note that fails to clear stays and is tried again next time.
    if (QFileInfo::exists(datei))
      erledigen(messungen, projekt, bis, datei);
    else
      verwerfen(datei);
  }
}
