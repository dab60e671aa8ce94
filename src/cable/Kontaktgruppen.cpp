/*
 * Joins contacts into groups with a union-find over test points. The constructor merges the two
 * ends of each valid row, then stores every point's final root, so later queries only read a fixed
 * table. The root is always the group's lowest test point, which the star form and the partner
 * table rely on. Free functions turn a partner table into the hex text of a command and rows into
 * list-file text.
 */
#include "cable/Kontaktgruppen.h"

#include <QByteArray>
#include <algorithm>
#include <tuple>

#include "link/Hex.h"

namespace {
// Follows parent links to the root and points each visited entry at its grandparent on the way, so
// later lookups take fewer steps; point p lives in entry p-1.
int findRoot(std::array<int, TestPoints>& parent, int p) {
  while (parent[p - 1] != p) {
    parent[p - 1] = parent[parent[p - 1] - 1];
    p = parent[p - 1];
  }
  return p;
}
}  // namespace

Kontaktgruppen::Kontaktgruppen(const std::vector<ConnectionRow>& rows) {
  std::array<int, TestPoints> parent{};
  for (int p = 1; p <= TestPoints; ++p) parent[p - 1] = p;
  for (const ConnectionRow& r : rows) {
    const Contact a{r.Conn1, r.Pin1};
    const Contact b{r.Conn2, r.Pin2};
    // Rows with an invalid contact at either end are skipped, so they join nothing.
    if (!isValidContact(a) || !isValidContact(b)) continue;
    const int ra = findRoot(parent, testPoint(a));
    const int rb = findRoot(parent, testPoint(b));
    // The lower point stays the root, so every root is its group's lowest point.
    if (ra < rb) parent[rb - 1] = ra;
    else if (rb < ra) parent[ra - 1] = rb;
  }
  for (int p = 1; p <= TestPoints; ++p) root_[p - 1] = findRoot(parent, p);
}

int Kontaktgruppen::wurzel(int p) const { return isValidTestPoint(p) ? root_[p - 1] : p; }

std::array<int, TestPoints> Kontaktgruppen::partnertabelle() const { return root_; }

std::vector<ConnectionRow> Kontaktgruppen::sternform() const {
  std::vector<ConnectionRow> rows;
  for (int p = 1; p <= TestPoints; ++p) {
    const int r = root_[p - 1];
    if (r == p) continue;
    const Contact a = contactOf(r);
    const Contact b = contactOf(p);
    rows.push_back(ConnectionRow{p, a.conn, a.pin, b.conn, b.pin, false});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const ConnectionRow& x, const ConnectionRow& y) {
    return std::tie(x.Conn1, x.Conn2, x.Pin1, x.Pin2) < std::tie(y.Conn1, y.Conn2, y.Pin1, y.Pin2);
  });
  return rows;
}

QByteArray partnertabelleHex(const std::array<int, TestPoints>& table) {
  QByteArray hex;
  for (int q : table) hex += Hex2(static_cast<std::int16_t>(q));
  return hex;
}

QString listeAlsText(const std::vector<ConnectionRow>& rows) {
  QString out;
  for (const ConnectionRow& r : rows)
    out += QStringLiteral("%1/%2 %3/%4\n").arg(r.Conn1).arg(r.Pin1).arg(r.Conn2).arg(r.Pin2);
  return out;
}
