#include "sim/Cable.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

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

int Cable::find(int point) const {
  while (net_[point - 1] != point) point = net_[point - 1];
  return point;
}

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

bool Cable::empty() const {
  for (int p = 1; p <= Points; ++p)
    if (net_[p - 1] != p) return false;
  return true;
}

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
  return c == 1 ? p : p + PinsPerConnector;
}

std::optional<Cable> parseCable(const QString& text, QString* error) {
  Cable cable;
  const QStringList lines = text.split('\n');
  for (int i = 0; i < lines.size(); ++i) {
    QString line = lines[i];
    const int hash = line.indexOf('#');
    if (hash >= 0) line.truncate(hash);
    const QStringList tokens = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (tokens.isEmpty()) continue;
    const int a = tokens.size() == 2 ? parseContact(tokens[0]) : 0;
    const int b = tokens.size() == 2 ? parseContact(tokens[1]) : 0;
    if (a == 0 || b == 0) {
      if (error)
        *error = QStringLiteral("line %1: expected two contacts like \"1/5 2/7\", got \"%2\"")
                     .arg(i + 1)
                     .arg(lines[i].trimmed());
      return std::nullopt;
    }
    cable.connect(a, b);
  }
  return cable;
}

std::optional<Cable> loadCableFile(const QString& path, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
    if (error) *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
    return std::nullopt;
  }
  return parseCable(QString::fromUtf8(f.readAll()), error);
}

}  // namespace sim
