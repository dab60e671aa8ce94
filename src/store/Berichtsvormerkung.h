#pragma once

#include <QString>

class Datenbank;
class Messungen;

// A report that is about to be put in place, noted in the bench's local file:
// the project, the last record it holds (rowid) and its file. Putting a file
// in place and taking its records out of Messungen cannot be one step; the
// note bridges the two. A program stopped between them leaves the note, and
// the next report finishes the step: the records are taken out when the
// report is there, and stay (for the next report) when it is not. So a
// record is never reported twice and never lost.
class Berichtsvormerkung {
 public:
  explicit Berichtsvormerkung(Datenbank& lokal) : lokal_(lokal) {}

  // Notes the report before its file is put in place.
  bool vormerken(int projektnummer, qint64 bis, const QString& datei);
  // The report is in place: its records go out of `messungen`, and the note
  // with them (one transaction when both live in the local file).
  bool erledigen(Messungen& messungen, int projektnummer, qint64 bis, const QString& datei);
  // The report was not put in place: the note goes, the records stay.
  bool verwerfen(const QString& datei);
  // Finishes every note left behind: erledigen() when its file exists,
  // verwerfen() when it does not.
  void nachholen(Messungen& messungen);

 private:
  bool vorhanden();

  Datenbank& lokal_;
};
