#include <algorithm>

#include "diagram/Placement.h"

namespace {
// Collects the marks of one group at a time and decides which are shown.
class Groups {
 public:
  Groups(std::vector<JunctionMark>& marks, const DiagramLayout& lay, const QColor& farbe)
      : marks_(marks), lay_(lay), farbe_(farbe) {}

  void set(int x, int y) { marks_.push_back(JunctionMark{x, y, false, farbe_}); }
  void straightLine() { straight_ = true; }

  void close() {
    const std::size_t end = marks_.size();
    if (end > start_) {
      std::size_t imin = start_, imax = start_;
      // Ties keep the earlier mark, so a second line leaving an end of the trunk is shown.
      for (std::size_t k = start_ + 1; k < end; ++k) {
        if (marks_[k].y < marks_[imin].y) imin = k;
        if (marks_[k].y > marks_[imax].y) imax = k;
      }
      for (std::size_t k = start_; k < end; ++k)
        if (k != imin && k != imax) marks_[k].sichtbar = true;
      if (straight_) showFirstCornerIfCrossed(end);
    }
    start_ = end;
    straight_ = false;
  }

 private:
  // The straight line runs from connector 1 to connector 2 through the first
  // corner; it meets the trunk only if the lane lies on that line and the
  // trunk has length.
  void showFirstCornerIfCrossed(std::size_t end) {
    JunctionMark& corner = marks_[start_];
    if (corner.x < lay_.XL() || corner.x > lay_.XR()) return;
    const bool trunk = std::any_of(marks_.begin() + long(start_) + 1, marks_.begin() + long(end),
                                   [&](const JunctionMark& m) { return m.y != corner.y; });
    if (trunk) corner.sichtbar = true;
  }

  std::vector<JunctionMark>& marks_;
  const DiagramLayout& lay_;
  QColor farbe_;
  std::size_t start_ = 0;
  bool straight_ = false;
};

// Groups runs of one start pin; the first corner comes from the run's first lane line.
void passOver(std::vector<Messverbindung>& list, Groups& g, bool skipErledigt) {
  bool inGroup = false, cornerSet = false;
  int pin = 0;
  for (auto& c : list) {
    if (skipErledigt && c.Erledigt) continue;
    if (!inGroup || c.PinA != pin) {
      g.close();
      inGroup = true;
      cornerSet = false;
      pin = c.PinA;
    }
    if (c.Gerade) {
      g.straightLine();
      continue;
    }
    if (!cornerSet) {
      g.set(c.X2, c.Y2);
      cornerSet = true;
    }
    g.set(c.X3, c.Y3);
  }
  g.close();
}
}  // namespace

std::vector<JunctionMark> MessJunctionPlatzieren(Messverbindungen& m, const DiagramLayout& lay,
                                                 const QColor& farbe) {
  std::vector<JunctionMark> marks;
  Groups g(marks, lay, farbe);
  auto& l11 = m.Messverbindungen11;
  auto& l12 = m.Messverbindungen12;
  for (auto& c : l12) c.Erledigt = false;

  // Brackets of connector 1, each group joined by the crossing lines of its start pin.
  for (std::size_t i = 0; i < l11.size();) {
    const int pin = l11[i].PinA;
    g.set(l11[i].X2, l11[i].Y2);
    for (; i < l11.size() && l11[i].PinA == pin; ++i) g.set(l11[i].X3, l11[i].Y3);
    for (auto& c : l12) {
      if (c.PinA != pin) continue;
      c.Erledigt = true;
      if (c.Gerade)
        g.straightLine();
      else
        g.set(c.X3, c.Y3);
    }
    g.close();
  }
  passOver(l12, g, true);
  passOver(m.Messverbindungen22, g, false);
  return marks;
}
