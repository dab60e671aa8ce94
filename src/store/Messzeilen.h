#pragma once

#include <vector>

#include "common/Contact.h"

class Datenbank;

// The rows the tester reported, in the tables they are written into: the
// reading of a test (Verbindungen_Aktuell), its loose contacts
// (Wackelkontakte) and a cable read out or learnt as the working list
// (Verbindungen_Temp).
class Messzeilen {
 public:
  enum class Tabelle { Aktuell, Wackelkontakte, Arbeitsliste };

  explicit Messzeilen(Datenbank& db) : db_(db) {}

  // Empties the table.
  bool leeren(Tabelle tabelle);
  // Appends the rows in their order, in one transaction (or the caller's):
  // all or none.
  bool anhaengen(Tabelle tabelle, const std::vector<ConnectionRow>& zeilen);
  // Empties the table and writes the rows, in one transaction.
  bool ersetzen(Tabelle tabelle, const std::vector<ConnectionRow>& zeilen);

 private:
  Datenbank& db_;
};
