#pragma once

#include <QColor>
#include <QString>
#include <optional>

class Datenbank;

// The settings row `SystemProperties`: global settings and the defaults of new
// projects. The one place that reads and writes it.
struct Einstellungen {
  int Language = 1;  // 1 German, 2 English
  bool ComAutomatisch = true;
  int Comport = 1;  // 1..16
  int Pruefzyklen = 5;
  bool LangeKabel = false;
  bool Hupe = false;
  bool Protokoll = false;
  QString Lieferant;
  int Kunde = 0;
  int Pruefer = 0;
  QColor NormalFarbe;
  QColor Kurzschlussfarbe;
  QColor UnterbrechungFarbe;
  QColor WackelkontaktFarbe;
  QColor JunctionFarbe;

  // The row as stored; nullopt (after the database reported why) when the
  // table has no row or cannot be read.
  static std::optional<Einstellungen> laden(Datenbank& db);
  // The language column alone; nullopt when the table has no row or cannot
  // be read (the database reported why).
  static std::optional<int> sprache(Datenbank& db);
  // Writes every column of the row.
  bool speichern(Datenbank& db) const;

  // Single columns, for the commands that change only one of them.
  static bool spracheSpeichern(Datenbank& db, int language);
  static bool portSpeichern(Datenbank& db, bool automatisch, int comport);
};
