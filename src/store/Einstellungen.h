#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <optional>

class Datenbank;

// The display colours NormalFarbe, Kurzschlussfarbe, WackelkontaktFarbe and
// JunctionFarbe as stored; a column that is null, no number or outside
// 0..0xFFFFFF reads as nullopt.
using Farbwerte = std::array<std::optional<qint64>, 4>;

// The settings row `SystemProperties`: global settings and the defaults of new
// projects. The one place that reads and writes it.
struct Einstellungen {
  int Language = 1;  // 1 German, 2 English
  bool ComAutomatisch = true;
  int Comport = 1;  // 1..16
  // The USB serial adapter tried first instead of Comport (its stable
  // /dev/serial/by-id path); empty when the port is a numbered one.
  QString ComAdapter;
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
  // The display colours of the row (all nullopt without a row).
  static Farbwerte farbwerte(Datenbank& db);
  // Writes every column of the row but the adapter (ComAdapter).
  bool speichern(Datenbank& db) const;

  // Single columns, for the commands that change only one of them.
  static bool spracheSpeichern(Datenbank& db, int language);
  // A numbered port chosen (the adapter forgotten).
  static bool portSpeichern(Datenbank& db, bool automatisch, int comport);
  // An adapter chosen: tried first, and alone without the search.
  static bool adapterSpeichern(Datenbank& db, bool automatisch, const QString& adapter);
  // The automatic search on, the stored port kept.
  static bool portsucheSpeichern(Datenbank& db);
  // The port the search found the tester on (the adapter forgotten).
  static bool comportSpeichern(Datenbank& db, int comport);
  // The adapter the search found the tester on (Comport kept).
  static bool gefundenenAdapterSpeichern(Datenbank& db, const QString& adapter);
  // The settings read out of the tester.
  static bool testerwerteSpeichern(Datenbank& db, int language, int pruefzyklen, bool hupe, bool langeKabel);

  // The language stored in the database file at pfad, read before any
  // database is open and without a word on failure: 2 for English, 1 for
  // anything else (no file, no row, no database).
  static int spracheDerDatei(const QString& pfad);
};

// The colours of a result row of NormalFarbe, Kurzschlussfarbe,
// WackelkontaktFarbe, JunctionFarbe (for the tables that carry them).
class RecordSet;
Farbwerte farbwerteAus(const RecordSet& rs);
