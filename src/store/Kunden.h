#pragma once

#include <optional>
#include <vector>

#include "store/Stammdaten.h"

class Datenbank;

// The customers (table Kunden): the one place that reads and writes their rows.
class Kunden {
 public:
  explicit Kunden(Datenbank& db) : db_(db) {}

  // Numbers of the rows shown to users (above 0), ascending.
  std::vector<int> laufnummern();
  std::optional<Stammsatz> laden(int laufnummer);
  // Any customer row at all, hidden ones included (false also when the read
  // failed).
  bool vorhanden();
  // Every row whose name equals `name` regardless of letter case, ascending.
  std::vector<int> mitNamen(const QString& name);
  // One above the highest customer, at least 1 (rows at 0 or below are hidden).
  int neueLaufnummer();

  bool anlegen(const Stammsatz& kunde);
  bool aendern(const Stammsatz& kunde);

  // Set when the customer is still used: named in a project's report data or
  // holding projects filed under it (deleting it would make them unreachable).
  std::optional<Loeschsperre> loeschsperre(int laufnummer);
  // Checks and deletes in one transaction; `sperre` receives the reason of a refusal.
  Loeschergebnis loeschen(int laufnummer, Loeschsperre* sperre = nullptr);

 private:
  Datenbank& db_;
};
