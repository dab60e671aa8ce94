#pragma once

#include <QColor>
#include <QString>
#include <optional>
#include <vector>

#include "common/Contact.h"
#include "common/Verbindungsliste.h"
#include "diagram/Messverbindung.h"
#include "store/Verbindungstabellen.h"

class Schaltbild;
struct AppState;

// The rules that move a connection list between the working tables, the
// normalisation of the working list, and storing the drawn list as a
// project's connections. Every operation runs in one transaction and returns
// false (after the database reported why) when a statement failed.
class Verbindungslisten {
 public:
  // Working tables in db.lokal(), the projects' stored lists in db.gemeinsam().
  explicit Verbindungslisten(Datenbanken db) : db_(db.lokal()), gemeinsam_(db.gemeinsam()), tabellen_(db) {}

  // Rows of one of the five connection tables ordered by Conn1, Pin1, Conn2, Pin2;
  // any other table name gives no rows.
  std::vector<ConnectionRow> zeilen(const QString& tabelle);

  // Normalises Verbindungen_Temp into the canonical star form.
  bool Normalisieren();
  // Normalises Verbindungen_Temp and reads it back, in one transaction;
  // nullopt when a statement failed.
  std::optional<std::vector<ConnectionRow>> NormalisierteArbeitsliste();
  // Normalises Verbindungen_Temp, then draws it in farbe (lists reset first).
  bool DatenbankverbindungenZeichnen(Schaltbild& bild, const QColor& farbe);
  // Draws Verbindungen_Soll / Verbindungen_Temp as they are, without normalising.
  bool SollverbindungenZeichnen(Schaltbild& bild, const QColor& farbe);
  bool IstverbindungenZeichnen(Schaltbild& bild, const QColor& farbe);
  // The working list becomes the nominal list.
  bool SollverbindungenAktualisieren();
  // The stored list of the project becomes the nominal list (Laufnummer =
  // test point of the second contact), so a test judges against what is stored.
  bool SollverbindungenLaden(int projektnummer);
  // Stores what the diagram shows as the project's connections and makes
  // that stored list the nominal list, all or nothing on one database. With
  // a server the stored list is committed there first and the nominal list
  // then written in the local file's own transaction.
  bool SpeichernAlsSoll(int projektnummer, const Messverbindungen& listen);
  // Working table and drawing for the measured / nominal view (the window
  // hides itself and shows the hourglass around these).
  bool IstAnzeigen(Schaltbild& bild, const AppState& state);
  bool SollAnzeigen(Schaltbild& bild, const AppState& state);
  // Stores what the diagram shows as the connections of the project, in list
  // order 1-1, 1-2, 2-2.
  bool Verbindungen_Speichern(int projektnummer, const Messverbindungen& listen);
  // Replaces the working list by the stored list of the project (Laufnummer =
  // test point of the second contact).
  bool ProjektLaden(int projektnummer);
  // Replaces the working list by rows (for an imported list file).
  bool ArbeitslisteErsetzen(const std::vector<ConnectionRow>& rows);

  // The normalised form of rows ordered by contacts, worked out in memory
  // (never nullopt; kept optional for its callers).
  std::optional<std::vector<ConnectionRow>> normalisiert(const std::vector<ConnectionRow>& rows);
  // The three diagram lists of a normalised list, as drawing it would fill
  // them (for storing a list that is not shown).
  static Messverbindungen gezeichneteListen(const std::vector<ConnectionRow>& normalisierteZeilen);

 private:
  // Normalises the working list and returns it in row order; nullopt when
  // a statement failed (nothing is changed then).
  std::optional<Verbindungsliste> normalisierenUndLesen();

  Datenbank& db_;  // the bench's working tables
  Datenbank& gemeinsam_;
  Verbindungstabellen tabellen_;
};
