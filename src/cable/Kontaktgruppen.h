#pragma once

#include <QString>
#include <array>
#include <vector>

#include "common/Contact.h"

// Groups of contacts joined by a connection list, whatever the orientation
// or shape of its rows (star, chain, duplicates).
class Kontaktgruppen {
 public:
  explicit Kontaktgruppen(const std::vector<ConnectionRow>& rows);

  // Lowest test point of the group of test point p (p itself when alone).
  int wurzel(int p) const;

  // Partner table: for every test point the lowest point of its group; that
  // point names itself. What the tester stores and reports for a cable.
  std::array<int, TestPoints> partnertabelle() const;

  // The canonical list: per group one row from its lowest contact to every
  // other member, Laufnummer = test point of the second contact; in list
  // order 1-1, 1-2, 2-2, each by pins.
  std::vector<ConnectionRow> sternform() const;

 private:
  std::array<int, TestPoints> root_{};
};

// The partner table as the 384 hex digits of the programming command "A".
QByteArray partnertabelleHex(const std::array<int, TestPoints>& table);

// One connection a line in the list-file format ("1/5 2/7"), in the order given.
QString listeAlsText(const std::vector<ConnectionRow>& rows);
