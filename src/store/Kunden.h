#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "store/Stammdaten.h"

class Datenbank;

// The customer a typed name stands for (a command's --customer).
struct Kundenwahl {
  enum class Ergebnis { Gefunden, Keiner, Mehrdeutig };
  Ergebnis ergebnis = Ergebnis::Keiner;
  int laufnummer = 0;            // when Gefunden
  std::vector<Stammsatz> kandidaten;  // when Mehrdeutig: the rows that match equally well
  explicit operator bool() const { return ergebnis == Ergebnis::Gefunden; }
  // Why no customer was taken, in English ("no customer named 'X'", or the
  // candidates of an ambiguous name); empty when one was.
  QString fehler(const QString& name) const;
};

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
  // The customer `name` stands for: the one named exactly so (byte for byte)
  // when there is one; otherwise the one whose name equals it regardless of
  // letter case and umlauts, when only one does. Several equally good
  // matches are ambiguous: none is taken.
  Kundenwahl waehlen(const QString& name);
  // One above the highest customer, at least 1 (rows at 0 or below are hidden).
  int neueLaufnummer();

  bool anlegen(const Stammsatz& kunde);
  // A new customer under the next number (neueLaufnummer()), chosen and
  // written in one transaction so that two benches never get the same one;
  // kunde.Laufnummer receives it.
  bool anlegenNeu(Stammsatz& kunde);
  enum class Neu { Angelegt, NameVergeben, Fehler };
  // As anlegenNeu, but refused (NameVergeben) when a customer already has the
  // name regardless of letter case and umlauts; checked under the same lock.
  Neu anlegenNeuEindeutig(Stammsatz& kunde);
  bool aendern(const Stammsatz& kunde);

  // Set when the customer is still used: named in a project's report data or
  // holding projects filed under it (deleting it would make them unreachable).
  std::optional<Loeschsperre> loeschsperre(int laufnummer);
  // Checks and deletes in one transaction; `sperre` receives the reason of a refusal.
  Loeschergebnis loeschen(int laufnummer, Loeschsperre* sperre = nullptr);

 private:
  Datenbank& db_;
};
