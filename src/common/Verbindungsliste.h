#pragma once

#include <cstddef>
#include <vector>

#include "common/Contact.h"

// A list of connections between contacts as a value: the rows in the order
// they were added (the order a working table keeps them in), copied and
// moved like a vector. Rows keep their Laufnummer and ColorRed through every
// operation here; only the four contact columns are ever changed.
class Verbindungsliste {
 public:
  Verbindungsliste() = default;
  explicit Verbindungsliste(std::vector<ConnectionRow> zeilen) : zeilen_(std::move(zeilen)) {}

  const std::vector<ConnectionRow>& zeilen() const& { return zeilen_; }
  std::vector<ConnectionRow> zeilen() && { return std::move(zeilen_); }

  std::size_t size() const { return zeilen_.size(); }
  bool empty() const { return zeilen_.empty(); }
  const ConnectionRow& operator[](std::size_t i) const { return zeilen_[i]; }
  auto begin() const { return zeilen_.begin(); }
  auto end() const { return zeilen_.end(); }

  void hinzufuegen(const ConnectionRow& zeile) { zeilen_.push_back(zeile); }
  void leeren() { zeilen_.clear(); }

  // Same rows in the same order.
  bool operator==(const Verbindungsliste&) const = default;

  // The rows ordered by Conn1, Pin1, Conn2, Pin2; rows with equal contacts
  // keep their list order.
  std::vector<ConnectionRow> nachKontakten() const;

  // The canonical form: every row oriented, no row from a contact to itself,
  // no two rows between the same contacts, and per group of joined contacts
  // a star from the group's first contact (for lists of oriented rows).
  //
  // The rows are visited in contact order (list order among equal contacts),
  // that order fixed at the start; each row's values are taken when it is
  // reached, after the steps for earlier rows changed them. For a row R
  // with first contact A, second contact B and number n:
  //   every other row starting at B (Laufnummer other than n) starts at A;
  //   every other row ending at B (Laufnummer other than n) ends at A;
  //   then, over the whole list, rows with Conn1 > Conn2 are reversed and
  //   rows within one connector with Pin1 > Pin2 have their pins exchanged.
  // At the end the rows from a contact to itself are dropped. The surviving
  // rows keep their list order.
  Verbindungsliste normalisiert() const;

  // As normalisiert(), with the list index each surviving row came from
  // (ascending), so a stored copy of the list can be updated row by row.
  struct Normalisierung;
  Normalisierung normalisiertMitHerkunft() const;

 private:
  std::vector<ConnectionRow> zeilen_;
};

struct Verbindungsliste::Normalisierung {
  Verbindungsliste liste;
  std::vector<std::size_t> herkunft;
};
