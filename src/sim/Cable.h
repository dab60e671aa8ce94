#pragma once

#include <QString>
#include <array>
#include <optional>
#include <set>

namespace sim {

inline constexpr int Points = 192;
inline constexpr int PinsPerConnector = 96;

// Byte p - 1: the test point that p reports, or p itself.
using Partners = std::array<int, Points>;

Partners identityPartners();

// A cable in the fixture as nets of joined test points.
class Cable {
 public:
  // Joins two test points (1..192) into one net.
  void connect(int a, int b);
  bool empty() const;
  int netOf(int point) const { return net_[point - 1]; }

  // Every point names the lowest point of its net (connector 1 before
  // connector 2); the lowest names itself. Points in `cut` are taken out of
  // their nets and name themselves.
  Partners partners(const std::set<int>& cut = {}) const;

 private:
  int find(int point) const;
  std::array<int, Points> net_ = initialNets();
  static std::array<int, Points> initialNets();
};

// Reads a cable description with the program's own list reader: one
// connection a line as "1/5 2/7" (connector 1 pin 5 to connector 2 pin 7);
// "#" starts a comment; blank lines are skipped. On a bad line returns nullopt
// and says which line in *error ("line N: ..." for text, "FILE line N: ..."
// for a file). A file must be a regular file of at most 1 MiB.
std::optional<Cable> parseCable(const QString& text, QString* error);
std::optional<Cable> loadCableFile(const QString& path, QString* error);

// Test point of "c/p", or 0 when the text is not a valid contact.
int parseContact(const QString& token);

}  // namespace sim
