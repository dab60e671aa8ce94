/*
 * Keeps a cable as nets of test points in one array, where each point names the lowest point of
 * its net, and turns that into the partner table a tester reports. Text or file rows become one
 * connect() call each.
 */
#include "sim/Cable.h"

#include <QStringList>

#include "common/ListFile.h"

namespace sim {

Partners identityPartners() {
  Partners t{};
  for (int p = 1; p <= Points; ++p) t[p - 1] = p;
  return t;
}

std::array<int, Points> Cable::initialNets() {
  std::array<int, Points> n{};
  for (int p = 1; p <= Points; ++p) n[p - 1] = p;
  return n;
}

// Follows parent links up to a point that names itself. Because connect() flattens every net, this
// takes at most one step afterwards.
int Cable::find(int point) const {
  while (net_[point - 1] != point) point = net_[point - 1];
  return point;
}

// Out-of-range points are ignored. Example: nets {2,7} and {4,9}, then connect(7,9): the roots are
// 2 and 4, so 4 now names 2, and the flattening pass makes 9 name 2 too.
void Cable::connect(int a, int b) {
  if (a < 1 || a > Points || b < 1 || b > Points) return;
  const int ra = find(a);
  const int rb = find(b);
  if (ra == rb) return;
  // The lower point stays the root, so a root is always the net's lowest.
  if (ra < rb)
    net_[rb - 1] = ra;
  else
    net_[ra - 1] = rb;
  // Flatten so netOf() answers directly.
  for (int p = 1; p <= Points; ++p) net_[p - 1] = find(p);
}

// True while no point has been joined to another.
bool Cable::empty() const {
  for (int p = 1; p <= Points; ++p)
    if (net_[p - 1] != p) return false;
  return true;
}

// Example: net {3,5,9} with cut {3}: 3 names itself, 5 is the lowest remaining point, and 9 names
// 5.
Partners Cable::partners(const std::set<int>& cut) const {
  Partners t = identityPartners();
  std::array<int, Points> lowest{};  // per net root: its lowest point not cut, 0 if none yet
  for (int p = 1; p <= Points; ++p) {
    if (cut.count(p)) continue;
    int& low = lowest[net_[p - 1] - 1];
    if (low == 0) low = p;  // points are visited in increasing order
    t[p - 1] = low;
  }
  return t;
}

int parseContact(const QString& token) {
  const QStringList parts = token.split('/');
  if (parts.size() != 2) return 0;
  bool okC = false, okP = false;
  const int c = parts[0].toInt(&okC);
  const int p = parts[1].toInt(&okP);
  if (!okC || !okP || (c != 1 && c != 2) || p < 1 || p > PinsPerConnector) return 0;
  // Connector 2 follows connector 1: "2/7" gives 96 + 7 = 103, and "1/5" gives 5.
  return c == 1 ? p : p + PinsPerConnector;
}

namespace {
Cable ausZeilen(const std::vector<ConnectionRow>& rows) {
  Cable cable;
  for (const ConnectionRow& r : rows) cable.connect(testPoint(r.Conn1, r.Pin1), testPoint(r.Conn2, r.Pin2));
  return cable;
}
}  // namespace

std::optional<Cable> parseCable(const QString& text, QString* error) {
  const auto rows = ListFile::parse(text, QString(), error);
  if (!rows) return std::nullopt;
  return ausZeilen(*rows);
}

std::optional<Cable> loadCableFile(const QString& path, QString* error) {
  const auto rows = ListFile::read(path, error);
  if (!rows) return std::nullopt;
  return ausZeilen(*rows);
}

}  // namespace sim
