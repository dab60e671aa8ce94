#pragma once

#include <compare>

// A contact of the tester: connector 1 or 2, pin 1..96. Ordered by
// connector, then pin.
struct Contact {
  int conn = 1;
  int pin = 1;
  auto operator<=>(const Contact&) const = default;
};

inline constexpr int PinsPerConnector = 96;
inline constexpr int TestPoints = 192;

// Test point 1..192: pin p of connector 1 is p, pin p of connector 2 is p + 96.
constexpr int testPoint(const Contact& c) { return c.conn == 2 ? c.pin + PinsPerConnector : c.pin; }
constexpr int testPoint(int conn, int pin) { return testPoint(Contact{conn, pin}); }
constexpr Contact contactOf(int testPoint) {
  return testPoint > PinsPerConnector ? Contact{2, testPoint - PinsPerConnector} : Contact{1, testPoint};
}
constexpr bool isValidTestPoint(int tp) { return tp >= 1 && tp <= TestPoints; }
constexpr bool isValidContact(const Contact& c) {
  return (c.conn == 1 || c.conn == 2) && c.pin >= 1 && c.pin <= PinsPerConnector;
}

// One row of the five connection tables, in column order.
struct ConnectionRow {
  int Laufnummer = 0;
  int Conn1 = 1;
  int Pin1 = 1;
  int Conn2 = 1;
  int Pin2 = 1;
  bool ColorRed = false;
  bool operator==(const ConnectionRow&) const = default;
};
