#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "common/Verbindungsliste.h"
#include "store/Datenbanken.h"

// The connection lists in the database: the bench's working tables
// (Verbindungen_Temp and the others of the same columns) and the stored
// lists of the projects (Verbindungen), which are shared data. A list is
// read or written in one transaction (or the caller's), each statement
// prepared once and bound.
class Verbindungstabellen {
 public:
  enum class Tabelle { Arbeitsliste, VorigeLesung, Soll, Aktuell, Wackelkontakte };
  // The table of a name, letter case ignored; nullopt for any other name.
  static std::optional<Tabelle> ausName(const QString& name);
  static QString name(Tabelle tabelle);

  // Working tables in db.lokal(), stored lists in db.gemeinsam().
  explicit Verbindungstabellen(Datenbanken db) : db_(db.lokal()), gemeinsam_(db.gemeinsam()) {}

  // The rows ordered by Conn1, Pin1, Conn2, Pin2; nullopt when the read failed.
  std::optional<std::vector<ConnectionRow>> nachKontakten(Tabelle tabelle);

  // The working list in the order its rows were written, with each row's
  // identity, so that a changed copy can be written back row by row.
  struct Arbeitsstand {
    Verbindungsliste liste;
    std::vector<qint64> zeilenIds;
  };
  std::optional<Arbeitsstand> arbeitslisteLesen();
  // Writes a normalised copy of `alt` back: rows whose contacts changed get
  // the new ones, rows the copy dropped are deleted. Laufnummer and ColorRed
  // are never written.
  bool arbeitslisteZurueckschreiben(const Arbeitsstand& alt, const Verbindungsliste::Normalisierung& neu);

  // Replaces the rows of a working table by the list, in list order.
  bool ersetzen(Tabelle tabelle, const Verbindungsliste& liste);
  // Replaces the rows of `nach` by those of `von`.
  bool kopieren(Tabelle von, Tabelle nach);

  // Stores the list as the connections of the project, in list order
  // (Projektnummer and the four contact columns; the database numbers them).
  bool projektlisteSpeichern(int projektnummer, const Verbindungsliste& liste);
  // The stored list of the project becomes the nominal list, numbered by the
  // test point of each row's second contact. With a server the stored list
  // is read there and the nominal list written in the local file.
  bool sollAusProjekt(int projektnummer);

 private:
  Datenbank& db_;  // the bench's working tables
  Datenbank& gemeinsam_;
};
