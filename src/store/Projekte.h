#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "common/Contact.h"
#include "store/Einstellungen.h"

class Datenbank;
struct AppState;

// One row of Projekte, in column order.
struct Projekt {
  int Projektnummer = 0;
  QString Projektname;
  int Verzeichnis = 0;
  int Steckertyp1 = 1;
  int Steckertyp2 = 1;
  QString Adapter;
  QString Kabelbezeichnung;
  QString Kabelnummer;
  int Kunde = 0;
  QString Auftragsnummer;
  int Pruefer = 0;
  qint64 NormalFarbe = 0;
  qint64 Kurzschlussfarbe = 0;
  qint64 UnterbrechungFarbe = 0;
  qint64 WackelkontaktFarbe = 0;
  qint64 JunctionFarbe = 0;
  int Pruefzyklen = 0;
  QString Lieferant;
  bool LangeKabel = false;
  bool Hupe = false;
  bool Protokoll = false;
};

// A project as a list shows it: its number goes with its name.
struct ProjektEintrag {
  int Projektnummer = 0;
  QString Projektname;
  int Verzeichnis = 0;
};

// A customer as the project dialog lists it.
struct KundeEintrag {
  int Laufnummer = 0;
  QString Name;
};

// The projects (table Projekte) and their stored connections (Verbindungen).
// Names are compared regardless of letter case with the name collation, as
// whole names: no character of a name is a pattern. Every change runs in one
// transaction; false or nullopt means a statement failed (the database has
// reported why).
class Projekte {
 public:
  // One database for everything (the local file without a server).
  explicit Projekte(Datenbank& db) : db_(db), lokal_(db) {}
  // Projects and stored connections in `gemeinsam`; the settings row and the
  // working list Verbindungen_Temp in the bench's own `lokal`.
  Projekte(Datenbank& gemeinsam, Datenbank& lokal) : db_(gemeinsam), lokal_(lokal) {}

  // Every customer, in the order the table returns them.
  std::vector<KundeEintrag> kunden();
  // The customer this name stands for (Kunden::waehlen); none when the name
  // is unknown or ambiguous.
  std::optional<int> kundennummer(const QString& name);
  QString kundenname(int laufnummer);
  // The name of the customer a project is filed under; empty when the
  // project or its customer is not there.
  QString kundeDesProjekts(int projektnummer);
  // Any project stored at all (false also when the read failed).
  bool vorhanden();
  // Drops the connections marked deleted.
  bool geloeschteVerbindungenEntfernen();
  // Its statement; the indexes of both engines (Verbindungen_Geloescht) are made for it.
  static QString geloeschteEntfernenSql();
  // An index of only the connections marked deleted (none, normally), so that
  // dropping them need not read every stored connection. The local file.
  static bool GeloeschteIndexAnlegen(Datenbank& db);

  // The projects of a customer, ordered by name.
  std::vector<ProjektEintrag> liste(int verzeichnis);
  std::optional<Projekt> laden(int projektnummer);
  // The display colours of the project of this name, the customer's own
  // first (all nullopt when there is none).
  Farbwerte farbwerte(const QString& name, int verzeichnis);
  // The number of the customer's project of this name; nullopt when there is none.
  std::optional<int> finden(const QString& name, int verzeichnis);
  // Every project of this name, of any customer.
  std::vector<ProjektEintrag> findenUeberall(const QString& name);

  // The highest number plus one, 1 for an empty table (nullopt when the read failed).
  std::optional<int> naechsteNummer();

  // Inserts a project row: the report data of the last confirmed settings
  // (Vorgabe_... of state), colours, cycles, supplier and switches from the
  // settings row.
  bool anlegen(int projektnummer, const QString& name, int verzeichnis, const AppState& state);

  // Saving under a name, in one transaction: an existing project of that
  // name and customer keeps its number and loses its row and connections, a
  // new one gets the next number; then the fresh row is written,
  // verbindungenSpeichern(number) stores the connections, and the working
  // list is loaded from them. Returns the number; on failure nothing changed.
  // Other benches saving at once wait for it (the next number is handed out
  // once). With a server the working list is written in the local file's
  // own transaction inside the shared one.
  std::optional<int> speichernUnter(const QString& name, int verzeichnis, const AppState& state,
                                    const std::function<bool(int)>& verbindungenSpeichern);

  // Removes a project's connections and its row.
  bool loeschen(int projektnummer);

  // The stored connections of a project as stored, in list order 1-1, 1-2,
  // 2-2 (Laufnummer: the test point of the second contact).
  std::vector<ConnectionRow> verbindungen(int projektnummer);

  // Replaces the working list Verbindungen_Temp by the project's stored
  // connections; Laufnummer is the test point of the second contact.
  bool arbeitslisteLaden(int projektnummer);

 private:
  Datenbank& db_;
  Datenbank& lokal_;
};
