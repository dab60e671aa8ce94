#pragma once

#include <QString>
#include <vector>

#include "store/Datenbanken.h"

struct AppState;

// A stored project whose connections equal the working list. The number is
// the project's identity; name and customer are for showing only.
struct GleichesKabel {
  int Projektnummer = 0;
  QString Projektname;
  int Verzeichnis = 0;  // customer number, 0 without customer
  QString Kundenname;   // empty without customer
  bool operator==(const GleichesKabel&) const = default;
};

// The search for stored projects with exactly the connections of the working
// list, and adopting one of them as the open project.
class Kabelsuche {
 public:
  // The working list in db.lokal(), the stored projects in db.gemeinsam().
  explicit Kabelsuche(Datenbanken db) : db_(db) {}

  // The index the search looks connections up by; created when missing. New
  // databases have it from the schema, older ones get it when the program or
  // the command line opens them.
  static bool IndexAnlegen(Datenbank& db);

  // Projects with as many stored connections as Verbindungen_Temp has rows,
  // every one of those rows among them with the same orientation; ordered by
  // project number.
  std::vector<GleichesKabel> GleicheKabelSuchen();

  // Makes project `projektnummer` the open project as opening it in the
  // project dialog does: name, number, customer, report switch, and its
  // stored list as the nominal list. Leaves everything as it was (and
  // returns false) when the project no longer exists or a statement failed.
  bool ProjektUebernehmen(int projektnummer, AppState& state);

 private:
  // Working list and stored lists on two engines: the working list is read
  // and the server asked about the projects of its size.
  std::vector<GleichesKabel> getrenntSuchen();

  Datenbanken db_;
};
