#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <vector>

#include "store/Pruefergebnisse.h"

class Datenbank;

// What the yield window asks for: one customer or all of them (empty), one
// project or all of them (empty), and the days from von to bis, both included.
struct AusbeuteAuswahl {
  QString kunde;
  QString projekt;
  QDate von;
  QDate bis;
};

// One line of the yield table: a day, or the total of the range.
struct AusbeuteZeile {
  QDate datum;  // invalid for the total
  int geprueft = 0;
  int ok = 0;
  int defekt = 0;
  int wackelkontakt = 0;
  // First-pass yield (OK of tested) in tenths of a percent, rounded half up;
  // 0 when nothing was tested.
  int ausbeuteZehntel() const;
};

struct AusbeuteBericht {
  std::vector<AusbeuteZeile> tage;  // oldest first, only days with tested cables
  AusbeuteZeile summe;
  std::vector<Pruefergebnisse::Fehlerstelle> fehler;  // most frequent first
  // The same days per customer and project, as `r5d stats` lists them.
  std::vector<Pruefergebnisse::Tag> proProjekt;
};

// The yield of the kept results: the names to choose from and the table of a
// choice. Reads the history through the store; holds no widgets.
class Ausbeute {
 public:
  static constexpr int FehlerAnzahl = 10;

  Ausbeute(Datenbank& db, Pruefergebnisse& ergebnisse) : db_(db), ergebnisse_(ergebnisse) {}

  // Customers of the customer table and of the history, sorted, each once
  // regardless of letter case.
  QStringList kunden();
  // The customer's projects: those stored now and those in its history; for
  // an empty name those of every customer.
  QStringList projekte(const QString& kunde);

  AusbeuteBericht bericht(const AusbeuteAuswahl& auswahl, int fehlerAnzahl = FehlerAnzahl);

 private:
  Datenbank& db_;
  Pruefergebnisse& ergebnisse_;
};

// Texts of the table in the language of Sprache (1 German, otherwise English).
QString ausbeuteProzent(const AusbeuteZeile& z, int sprache);  // "87,5" / "87.5"
QString ausbeuteDatum(const QDate& d, int sprache);            // "03.02.2026" / "2026-02-03"
QStringList ausbeuteSpalten(int sprache);                      // the column captions
QString ausbeuteSummeText(int sprache);                        // caption of the total line

QString ausbeuteAlleKunden(int sprache);    // "(alle Kunden)" / "(all customers)"
QString ausbeuteAlleProjekte(int sprache);  // "(alle Projekte)" / "(all projects)"

// The yield as CSV for a spreadsheet: UTF-8 with byte-order mark, then a
// first line naming the choice ("# Kunde: X; Projekt: Y; Zeitraum: 2026-12-01
// bis 2026-12-14", in English "# Customer: X; Project: Y; Period: 2026-12-01
// to 2026-12-14"; one field, quoted when a name needs it), then exactly the
// text of `r5d stats --csv` for the same choice (StatistikCsv).
QByteArray ausbeuteCsv(const AusbeuteAuswahl& auswahl, const AusbeuteBericht& bericht, int sprache);

// Writes the CSV to path, replacing the file only when the whole text was
// written. False with the reason in fehler otherwise.
bool ausbeuteCsvSchreiben(const QString& path, const AusbeuteAuswahl& auswahl, const AusbeuteBericht& bericht,
                          int sprache, QString* fehler = nullptr);
