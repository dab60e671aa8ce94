// The normalisation of a connection list, in memory. Any list must normalise
// without a crash, and the result must keep the rules the diagram, the
// programming of the tester and the test comparison rely on:
//   - which contacts are joined never changes;
//   - no row from a contact to itself survives;
//   - Laufnummer and ColorRed of a surviving row are those of the row it
//     came from, and the rows keep their list order;
//   - rows with distinct numbers end oriented, without two rows between the
//     same contacts, one row fewer per group than the group has contacts;
//   - a list of oriented rows with distinct numbers becomes the star form
//     (every row from its group's first contact), and normalising that again
//     changes nothing.
//
// Input: byte 0 chooses how the list is made, the rest gives its rows:
//   0: oriented rows numbered 1, 2, ... (as read from a list file),
//   1: rows in any direction numbered 1, 2, ... (as pin editing may leave),
//   2: rows in any direction with few numbers, so that numbers repeat,
//   3: the rows of a partner table, as a reading of the tester gives them.

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

#include "FuzzCheck.h"
#include "common/Verbindungsliste.h"
#include "link/Frames.h"
#include "testing/Verbindungsvergleich.h"

namespace {

// The pass is quadratic in the rows; a cable has at most 96 connections a
// list, and longer lists only make each run slower.
constexpr std::size_t MaxRows = 200;

Contact contactFrom(std::uint8_t b) { return contactOf(b % TestPoints + 1); }

Verbindungsliste listFrom(int mode, const std::uint8_t* d, std::size_t n) {
  Verbindungsliste list;
  if (mode == 3) {
    PartnerTable t = identityPartnerTable();
    for (std::size_t i = 0; i < n && i < std::size_t(TestPoints); ++i) t[i] = d[i];
    for (const ConnectionRow& r : connectionRows(t)) list.hinzufuegen(r);
    return list;
  }
  for (std::size_t i = 0; i + 3 <= n && list.size() < MaxRows; i += 3) {
    Contact a = contactFrom(d[i]), b = contactFrom(d[i + 1]);
    const bool red = d[i + 2] & 0x80;
    int number = int(list.size()) + 1;
    if (mode == 0) {
      if (a == b) continue;  // a list file has no row from a contact to itself
      if (b < a) std::swap(a, b);
    }
    if (mode == 2) number = d[i + 2] % 8;
    list.hinzufuegen(ConnectionRow{number, a.conn, a.pin, b.conn, b.pin, red});
  }
  return list;
}

bool oriented(const ConnectionRow& r) { return Contact{r.Conn1, r.Pin1} < Contact{r.Conn2, r.Pin2}; }

bool numbersDistinct(const Verbindungsliste& list) {
  std::vector<int> numbers;
  for (const ConnectionRow& r : list) numbers.push_back(r.Laufnummer);
  std::sort(numbers.begin(), numbers.end());
  return std::adjacent_find(numbers.begin(), numbers.end()) == numbers.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int mode = data[0] % 4;
  const Verbindungsliste input = listFrom(mode, data + 1, size - 1);
  const Verbindungsliste::Normalisierung n = input.normalisiertMitHerkunft();
  const Verbindungsliste& out = n.liste;
  FUZZ_CHECK(input.normalisiert() == out);

  // Joined contacts stay joined, and nothing else is joined.
  const Gruppentabelle groups = gruppenAusZeilen(input.zeilen());
  FUZZ_CHECK(gruppenAusZeilen(out.zeilen()) == groups);

  // Each surviving row came from an earlier-listed row than the next one, and
  // keeps its number and colour.
  FUZZ_CHECK(n.herkunft.size() == out.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    FUZZ_CHECK(n.herkunft[i] < input.size());
    if (i > 0) FUZZ_CHECK(n.herkunft[i - 1] < n.herkunft[i]);
    const ConnectionRow& from = input[n.herkunft[i]];
    FUZZ_CHECK(out[i].Laufnummer == from.Laufnummer && out[i].ColorRed == from.ColorRed);
    FUZZ_CHECK(!(out[i].Conn1 == out[i].Conn2 && out[i].Pin1 == out[i].Pin2));
    FUZZ_CHECK(isValidContact({out[i].Conn1, out[i].Pin1}) && isValidContact({out[i].Conn2, out[i].Pin2}));
  }

  // The rows ordered by contacts: the same rows, sorted, list order among equals.
  const std::vector<ConnectionRow> sorted = out.nachKontakten();
  const auto contacts = [](const ConnectionRow& a) { return std::tie(a.Conn1, a.Pin1, a.Conn2, a.Pin2); };
  FUZZ_CHECK(std::is_sorted(
      sorted.begin(), sorted.end(),
      [&](const ConnectionRow& a, const ConnectionRow& b) { return contacts(a) < contacts(b); }));
  const auto whole = [](const ConnectionRow& a) {
    return std::tie(a.Conn1, a.Pin1, a.Conn2, a.Pin2, a.Laufnummer, a.ColorRed);
  };
  const auto byWhole = [&](const ConnectionRow& a, const ConnectionRow& b) { return whole(a) < whole(b); };
  std::vector<ConnectionRow> a = sorted, b = out.zeilen();
  std::sort(a.begin(), a.end(), byWhole);
  std::sort(b.begin(), b.end(), byWhole);
  FUZZ_CHECK(a == b);

  if (!numbersDistinct(input)) return 0;

  // Oriented, no two rows between the same contacts, and a tree per group.
  std::bitset<(TestPoints + 1) * (TestPoints + 1)> pairs;
  std::array<int, TestPoints + 1> rowsPerGroup{}, contactsPerGroup{};
  for (const ConnectionRow& r : out) {
    FUZZ_CHECK(oriented(r));
    const int a = testPoint(r.Conn1, r.Pin1), b = testPoint(r.Conn2, r.Pin2);
    FUZZ_CHECK(!pairs.test(a * (TestPoints + 1) + b));
    pairs.set(a * (TestPoints + 1) + b);
    ++rowsPerGroup[groups[a - 1]];
  }
  for (int p = 1; p <= TestPoints; ++p) ++contactsPerGroup[groups[p - 1]];
  for (int root = 1; root <= TestPoints; ++root)
    if (rowsPerGroup[root] > 0) FUZZ_CHECK(rowsPerGroup[root] == contactsPerGroup[root] - 1);

  if (!std::all_of(input.begin(), input.end(), oriented)) return 0;

  // The star form: every row from the first contact of its group.
  for (const ConnectionRow& r : out)
    FUZZ_CHECK(testPoint(r.Conn1, r.Pin1) == groups[testPoint(r.Conn1, r.Pin1) - 1]);
  // Normalising the canonical form changes nothing.
  FUZZ_CHECK(out.normalisiert() == out);
  return 0;
}
