/*
 * Checks the junction marks on placed connection lines. Each case runs rows through sorting,
 * distribution into the lists, line placement and mark placement. It then compares how many marks
 * were placed, where the visible ones are and whether every mark, hidden or not, lies on a drawn
 * segment.
 */
#include <gtest/gtest.h>

#include <QPoint>
#include <algorithm>

#include "diagram/Placement.h"

// Lets gtest print points as (x,y) in failure messages.
void PrintTo(const QPoint& p, std::ostream* os) { *os << "(" << p.x() << "," << p.y() << ")"; }

namespace {

ConnectionRow verbindung(int c1, int p1, int c2, int p2) { return ConnectionRow{0, c1, p1, c2, p2, false}; }

// Each step reads what the previous one stored in m, so the calls must keep this order. The drawn
// segments are handed back only when asked for.
std::vector<JunctionMark> marksOf(std::vector<ConnectionRow> rows, const DiagramLayout& lay,
                                  std::vector<QLine>* drawn = nullptr) {
  Messverbindungen m;
  nachKontaktenSortieren(rows);
  MessverbindungenVerteilen(rows, m);
  auto lines = MessverbindungenPlatzieren(m, lay);
  if (drawn) *drawn = lines;
  return MessJunctionPlatzieren(m, lay, Qt::green);
}

std::vector<QPoint> visible(const std::vector<JunctionMark>& marks) {
  std::vector<QPoint> v;
  for (const auto& m : marks)
    if (m.sichtbar) v.push_back(QPoint(m.x, m.y));
  return v;
}

// Checks a vertical segment when both x values are equal and a horizontal one otherwise; the end
// points count as on the segment.
bool onSegment(QPoint p, const QLine& s) {
  if (s.x1() == s.x2())
    return p.x() == s.x1() && p.y() >= std::min(s.y1(), s.y2()) && p.y() <= std::max(s.y1(), s.y2());
  return p.y() == s.y1() && p.x() >= std::min(s.x1(), s.x2()) && p.x() <= std::max(s.x1(), s.x2());
}

struct Case {
  const char* name;
  std::vector<ConnectionRow> rows;
  // Counts every mark, including the hidden corners.
  std::size_t placed;
  // Only the visible marks, in the order they were placed.
  std::vector<QPoint> shown;
  int screenWidth = DiagramLayout::DefaultScreenWidth;
};

TEST(Junctions, MarksOnlyTheTeesOfSharedLanes) {
  // A lone bracket has two hidden corners. A second bracket from pin 1 adds a T at lane x 1695 and
  // pin 3's height, 1372. In the case 5-7 5-9 5-20, the T marks sit at the heights of pins 7 and 9
  // (2972, 3772), while the corners at pins 5 and 20 stay hidden. Connector 2's lane is 120 left
  // of its edge at 17365.
  const std::vector<Case> cases = {
      {"one bracket", {verbindung(1, 1, 1, 3)}, 2, {}},
      {"two brackets of pin 1", {verbindung(1, 1, 1, 3), verbindung(1, 1, 1, 5)}, 3, {{1695, 1372}}},
      {"5-7 5-9 5-20",
       {verbindung(1, 5, 1, 7), verbindung(1, 5, 1, 9), verbindung(1, 5, 1, 20)},
       4,
       {{1695, 2972}, {1695, 3772}}},
      {"bracket to a pin above", {verbindung(1, 1, 1, 49)}, 2, {}},
      {"crossing lines 2->10 and 2->30",
       {verbindung(1, 2, 2, 10), verbindung(1, 2, 2, 30)},
       3,
       {{1695, 4172}}},
      {"bracket and crossing line to the same height",
       {verbindung(1, 1, 1, 9), verbindung(1, 1, 2, 9)},
       3,
       {{1695, 3772}}},
      {"connector 2 brackets", {verbindung(2, 5, 2, 7), verbindung(2, 5, 2, 9)}, 3, {{17365 - 120, 2972}}},
      {"separate groups", {verbindung(1, 1, 1, 3), verbindung(1, 2, 2, 4), verbindung(2, 1, 2, 2)}, 6, {}},
      // A straight line of a group runs on through the lane's first corner: a T there.
      {"bracket with straight line", {verbindung(1, 5, 1, 7), verbindung(1, 5, 2, 5)}, 2, {{1695, 2172}}},
      {"crossing lines with straight line",
       {verbindung(1, 5, 2, 5), verbindung(1, 5, 2, 9)},
       2,
       {{1695, 2172}}},
      {"straight line alone", {verbindung(1, 5, 2, 5)}, 0, {}},
      // Connector 2 sits left of the lane: the straight line ends before reaching it.
      {"lane beyond connector 2",
       {verbindung(1, 5, 1, 7), verbindung(1, 5, 2, 5)},
       2,
       {},
       DiagramLayout::MinScreenWidth},
  };
  for (const Case& c : cases) {
    const DiagramLayout lay(c.screenWidth);
    std::vector<QLine> drawn;
    const auto marks = marksOf(c.rows, lay, &drawn);
    EXPECT_EQ(marks.size(), c.placed) << c.name;
    EXPECT_EQ(visible(marks), c.shown) << c.name;
    for (const auto& m : marks)
      EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(),
                              [&](const QLine& s) {
                                return onSegment({m.x, m.y}, s);
                              }))
          << c.name << ": mark off the lines at " << m.x << "," << m.y;
  }
}

// Forty start pins with ten brackets each give 11 marks per lane, the top corner and ten ends, so
// 440. Of these, 9 per lane are visible T marks, because the lowest end is a corner.
TEST(Junctions, ManyConnectionsNeedMoreThan360Marks) {
  std::vector<ConnectionRow> rows;
  for (int a = 1; a <= 40; ++a)
    for (int b = a + 1; b <= a + 10; ++b) rows.push_back(verbindung(1, a, 1, b));
  const auto marks = marksOf(rows, DiagramLayout());
  EXPECT_EQ(marks.size(), 40u * 11u);
  EXPECT_EQ(visible(marks).size(), 40u * 9u);
}

}  // namespace
