#include "common/Verbindungsliste.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace {

auto kontakte(const ConnectionRow& r) { return std::tie(r.Conn1, r.Pin1, r.Conn2, r.Pin2); }

// Indices of rows ordered by contacts, list order among equal contacts.
std::vector<std::size_t> besuchsreihenfolge(const std::vector<ConnectionRow>& z) {
  std::vector<std::size_t> order(z.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return kontakte(z[a]) < kontakte(z[b]); });
  return order;
}

// Reverses rows running from connector 2 to connector 1 and orders the pins
// of rows within one connector.
void ausrichten(ConnectionRow& r) {
  if (r.Conn1 > r.Conn2) {
    std::swap(r.Conn1, r.Conn2);
    std::swap(r.Pin1, r.Pin2);
  }
  if (r.Conn1 == 1 && r.Conn2 == 1 && r.Pin1 > r.Pin2) std::swap(r.Pin1, r.Pin2);
  if (r.Conn1 == 2 && r.Conn2 == 2 && r.Pin1 > r.Pin2) std::swap(r.Pin1, r.Pin2);
}

}  // namespace

std::vector<ConnectionRow> Verbindungsliste::nachKontakten() const {
  std::vector<ConnectionRow> out = zeilen_;
  std::stable_sort(out.begin(), out.end(),
                   [](const ConnectionRow& a, const ConnectionRow& b) { return kontakte(a) < kontakte(b); });
  return out;
}

Verbindungsliste Verbindungsliste::normalisiert() const { return normalisiertMitHerkunft().liste; }

Verbindungsliste::Normalisierung Verbindungsliste::normalisiertMitHerkunft() const {
  std::vector<ConnectionRow> z = zeilen_;
  const std::size_t n = z.size();
  // Until the first row has been visited nothing is aligned; afterwards only
  // the rows moved for a visited row can be out of line, as aligning twice
  // changes nothing.
  std::vector<std::size_t> bewegt;
  bewegt.reserve(n);
  bool erster = true;
  for (const std::size_t i : besuchsreihenfolge(z)) {
    const ConnectionRow r = z[i];  // its values as they are now
    bewegt.clear();
    for (std::size_t j = 0; j < n; ++j) {
      ConnectionRow& s = z[j];
      if (s.Conn1 == r.Conn2 && s.Pin1 == r.Pin2 && s.Laufnummer != r.Laufnummer) {
        s.Conn1 = r.Conn1;
        s.Pin1 = r.Pin1;
        bewegt.push_back(j);
      }
    }
    for (std::size_t j = 0; j < n; ++j) {
      ConnectionRow& s = z[j];
      if (s.Conn2 == r.Conn2 && s.Pin2 == r.Pin2 && s.Laufnummer != r.Laufnummer) {
        s.Conn2 = r.Conn1;
        s.Pin2 = r.Pin1;
        bewegt.push_back(j);
      }
    }
    if (erster) {
      for (ConnectionRow& s : z) ausrichten(s);
      erster = false;
    } else {
      for (const std::size_t j : bewegt) ausrichten(z[j]);
    }
  }
  Normalisierung out;
  std::vector<ConnectionRow> bleibt;
  bleibt.reserve(n);
  out.herkunft.reserve(n);
  for (std::size_t j = 0; j < n; ++j) {
    if (z[j].Conn1 == z[j].Conn2 && z[j].Pin1 == z[j].Pin2) continue;
    bleibt.push_back(z[j]);
    out.herkunft.push_back(j);
  }
  out.liste = Verbindungsliste(std::move(bleibt));
  return out;
}
