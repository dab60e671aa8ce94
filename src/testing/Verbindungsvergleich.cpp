/*
 * Reduces connection data, whether measured partner tables or connection rows, to a group table in
 * which every test point names the lowest point of its group, and then compares two such tables.
 * The private union-find builds the tables, keeping each root at the lowest member. zerlegung cuts
 * each group of one table into the pieces the other table makes. verbindungsfehler applies that
 * cut in both directions, and wackelstellen uses it to compare two readings. The text helpers
 * print pairs and points as conn/pin.
 */
#include "testing/Verbindungsvergleich.h"

#include <QStringList>
#include <algorithm>
#include <map>
#include <set>

namespace {

// Union-find over test points whose roots are always the lowest member.
class Gruppen {
 public:
  Gruppen() {
    for (int p = 1; p <= TestPoints; ++p) root_[p - 1] = p;
  }
  // Path halving: each step points p at its grandparent and then moves there. Callers pass only
  // 1..TestPoints, because join checks its points and tabelle loops over that range.
  int find(int p) {
    while (root_[p - 1] != p) p = root_[p - 1] = root_[root_[p - 1] - 1];
    return p;
  }
  void join(int a, int b) {
    // A partner outside the valid range joins nothing, so that point stays a group of its own.
    if (!isValidTestPoint(a) || !isValidTestPoint(b)) return;
    const int ra = find(a), rb = find(b);
    if (ra == rb) return;
    // Hanging the higher root under the lower one keeps every root the lowest member. For example,
    // join(7, 3) with roots 7 and 3 sets 7's root to 3.
    if (ra < rb)
      root_[rb - 1] = ra;
    else
      root_[ra - 1] = rb;
  }
  Gruppentabelle tabelle() {
    Gruppentabelle t{};
    for (int p = 1; p <= TestPoints; ++p) t[p - 1] = find(p);
    return t;
  }

 private:
  std::array<int, TestPoints> root_{};
};

// For every group of `aussen`, the pieces that `innen` cuts it into; a group
// of k pieces yields k - 1 pairs from the first piece's lowest point to the
// lowest point of each other piece.
std::vector<Punktpaar> zerlegung(const Gruppentabelle& aussen, const Gruppentabelle& innen) {
  // outer root -> ordered lowest points of its pieces
  std::map<int, std::set<int>> stuecke;
  for (int p = 1; p <= TestPoints; ++p) {
    // The lowest point of p's piece: the lowest q with the same outer and inner group.
    int lowest = p;
    // This scan is quadratic over all points. For outer group {1,2,3} and inner groups {1},{2,3}:
    // point 3 stops at q=2, so the pieces' lowest points are {1,2} and the result is the pair
    // (1,2).
    for (int q = 1; q < p; ++q)
      if (aussen[q - 1] == aussen[p - 1] && innen[q - 1] == innen[p - 1]) {
        lowest = q;
        break;
      }
    stuecke[aussen[p - 1]].insert(lowest);
  }
  std::vector<Punktpaar> paare;
  for (const auto& [root, lows] : stuecke) {
    // A group that lies whole within one inner group yields no pair.
    if (lows.size() < 2) continue;
    const int first = *lows.begin();
    for (auto it = std::next(lows.begin()); it != lows.end(); ++it) paare.emplace_back(first, *it);
  }
  // Sorting orders the pairs by first point, then second, regardless of the order of the map's
  // outer roots.
  std::sort(paare.begin(), paare.end());
  return paare;
}

QString paareText(const std::vector<Punktpaar>& paare, QChar strich) {
  QStringList out;
  for (const auto& [a, b] : paare) out << kontaktText(a) + strich + kontaktText(b);
  return out.join(QLatin1Char(' '));
}

}  // namespace

Gruppentabelle gruppenAusPartnertabelle(const PartnerTable& partner) {
  Gruppen g;
  for (int p = 1; p <= TestPoints; ++p) g.join(p, partner[p - 1]);
  return g.tabelle();
}

Gruppentabelle gruppenAusZeilen(const std::vector<ConnectionRow>& rows) {
  Gruppen g;
  for (const ConnectionRow& r : rows) {
    const Contact a{r.Conn1, r.Pin1}, b{r.Conn2, r.Pin2};
    // Both contacts must be valid, or the row is skipped and joins nothing.
    if (isValidContact(a) && isValidContact(b)) g.join(testPoint(a), testPoint(b));
  }
  return g.tabelle();
}

QString kontaktText(int tp) {
  const Contact c = contactOf(tp);
  return QStringLiteral("%1/%2").arg(c.conn).arg(c.pin);
}

QString Fehlerbild::text(int sprache, QChar strich) const {
  // Only 1 selects German; any other value gives English.
  const bool de = sprache == 1;
  QStringList teile;
  if (!fehlend.empty())
    teile << (de ? QStringLiteral("fehlt ") : QStringLiteral("missing ")) + paareText(fehlend, strich);
  if (!zusaetzlich.empty())
    teile << (de ? QStringLiteral("zusätzlich ") : QStringLiteral("extra ")) + paareText(zusaetzlich, strich);
  QStringList kontakte;
  for (int p : wackelnd) kontakte << kontaktText(p);
  // Loose contacts follow without a label word, unlike in zeilen.
  if (!kontakte.isEmpty()) teile << kontakte.join(QLatin1Char(' '));
  return teile.join(QLatin1Char(' '));
}

QStringList Fehlerbild::zeilen(int sprache, QChar strich) const {
  const bool de = sprache == 1;
  QStringList out;
  for (const auto& [a, b] : fehlend)
    out << (de ? QStringLiteral("fehlt ") : QStringLiteral("missing ")) + kontaktText(a) + strich + kontaktText(b);
  for (const auto& [a, b] : zusaetzlich)
    out << (de ? QStringLiteral("zusätzlich ") : QStringLiteral("extra ")) + kontaktText(a) + strich +
               kontaktText(b);
  for (int p : wackelnd)
    out << (de ? QStringLiteral("Wackelkontakt ") : QStringLiteral("loose contact ")) + kontaktText(p);
  return out;
}

Fehlerbild verbindungsfehler(const Gruppentabelle& soll, const Gruppentabelle& ist) {
  Fehlerbild f;
  f.fehlend = zerlegung(soll, ist);
  // Swapping the arguments turns measured groups that span nominal groups into extra pairs.
  // Nominal {1},{2} with measured {1,2} gives no missing pair and the extra pair (1,2).
  f.zusaetzlich = zerlegung(ist, soll);
  return f;
}

std::vector<int> wackelstellen(const PartnerTable& erster, const PartnerTable& anderer) {
  const Gruppentabelle a = gruppenAusPartnertabelle(erster);
  const Gruppentabelle b = gruppenAusPartnertabelle(anderer);
  std::set<int> punkte;
  for (const auto& [x, y] : zerlegung(a, b)) punkte.insert({x, y});
  for (const auto& [x, y] : zerlegung(b, a)) punkte.insert({x, y});
  // When the groups agree, the points whose reported partner entry differs are used instead.
  // Example: group {1,2,3} where point 1 reports 2 in one reading and 3 in the other.
  if (punkte.empty())
    for (int p = 1; p <= TestPoints; ++p)
      if (erster[p - 1] != anderer[p - 1]) punkte.insert(p);
  return {punkte.begin(), punkte.end()};
}
