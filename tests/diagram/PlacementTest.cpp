/*
 * Checks how placement turns connection rows into lines. The rows are sorted by contact and split
 * into lists by connector pair. Each start pin then gets a lane 120 twips further from its panel
 * edge, and the entries receive coordinates while the segments to draw come back in drawing order.
 */
#include <gtest/gtest.h>

#include "diagram/Placement.h"

namespace {

// Only the two contacts vary; the id is 0 and the flag is false.
ConnectionRow leitung(int c1, int p1, int c2, int p2) { return ConnectionRow{0, c1, p1, c2, p2, false}; }

struct Placed {
  Messverbindungen m;
  std::vector<QLine> drawn;
};

// Runs the same order of steps as the drawing: sort, distribute, place.
Placed place(std::vector<ConnectionRow> rows, const DiagramLayout& lay = DiagramLayout()) {
  Placed p;
  nachKontaktenSortieren(rows);
  MessverbindungenVerteilen(rows, p.m);
  p.drawn = MessverbindungenPlatzieren(p.m, lay);
  return p;
}

// Goes out from the panel at y1 to the lane, along the lane to y3, and back to the panel.
std::vector<QLine> bracket(int x1, int y1, int lane, int y3) {
  return {QLine(x1, y1, lane, y1), QLine(lane, y1, lane, y3), QLine(lane, y3, x1, y3)};
}

TEST(Placement, EmptyListDrawsNothing) {
  const Placed p = place({});
  EXPECT_TRUE(p.drawn.empty());
  EXPECT_EQ(p.m.Anzahl11() + p.m.Anzahl12() + p.m.Anzahl22(), 0);
}

TEST(Placement, BracketsOfOneStartPinShareALane) {
  // The two rows are given in reverse; sorting by end pin puts 1-3 first. Both share lane 1695 =
  // 1575 + 120 and end at the heights of pins 3 and 5.
  const Placed p = place({leitung(1, 1, 1, 5), leitung(1, 1, 1, 3)});
  ASSERT_EQ(p.m.Anzahl11(), 2);
  const auto& a = p.m.Messverbindungen11[0];
  const auto& b = p.m.Messverbindungen11[1];
  EXPECT_EQ(a.PinB, 3);  // sorted by Pin2
  for (const auto* e : {&a, &b}) {
    EXPECT_EQ(e->X1, 1575);
    EXPECT_EQ(e->Y1, 572);
    EXPECT_EQ(e->X2, 1695);
    EXPECT_EQ(e->X3, 1695);
    EXPECT_EQ(e->X4, 1575);
  }
  EXPECT_EQ(a.Y3, 1372);
  EXPECT_EQ(b.Y3, 2172);
}

TEST(Placement, StartPinsGetLanesInOrderOfTheSteps) {
  const DiagramLayout lay;
  const int XR = lay.XR();
  // Two bracket start pins: lanes 1 and 2.
  Placed p = place({leitung(1, 1, 1, 3), leitung(1, 2, 1, 7)});
  EXPECT_EQ(p.m.Messverbindungen11[0].X2, 1695);
  EXPECT_EQ(p.m.Messverbindungen11[1].X2, 1815);

  // A straight crossing line is one segment and still uses up a lane.
  p = place({leitung(1, 5, 2, 5), leitung(1, 6, 2, 9)});
  ASSERT_EQ(p.m.Anzahl12(), 2);
  EXPECT_TRUE(p.m.Messverbindungen12[0].Gerade);
  EXPECT_EQ(p.drawn.front(), QLine(1575, 2172, XR, 2172));
  EXPECT_EQ(p.m.Messverbindungen12[1].X2, 1815);
  EXPECT_EQ(p.drawn.size(), 1u + 3u);

  // 5-7 has a crossing line 5->2/9: placed in step 2, after the lone bracket 10-12,
  // and its crossing line takes the same lane and is not placed again.
  p = place({leitung(1, 5, 1, 7), leitung(1, 5, 2, 9), leitung(1, 10, 1, 12)});
  const auto& lone = p.m.Messverbindungen11[1];
  const auto& both = p.m.Messverbindungen11[0];
  const auto& cross = p.m.Messverbindungen12[0];
  EXPECT_EQ(lone.X2, 1695);
  EXPECT_EQ(both.X2, 1815);
  EXPECT_TRUE(cross.Erledigt);
  std::vector<QLine> expected = bracket(1575, 4172, 1695, 4972);
  for (const QLine& s : bracket(1575, 2172, 1815, 2972)) expected.push_back(s);
  expected.push_back(QLine(1575, 2172, 1815, 2172));
  expected.push_back(QLine(1815, 2172, 1815, 3772));
  expected.push_back(QLine(1815, 3772, XR, 3772));
  EXPECT_EQ(p.drawn, expected);

  // Connector 2 brackets open lanes to the left of its edge.
  p = place({leitung(2, 1, 2, 3), leitung(2, 4, 2, 50)});
  EXPECT_EQ(p.drawn, [&] {
    // Lanes lie at XR - 120 and XR - 240. The second bracket runs upward from pin 4 at 1772 to pin
    // 50 at 780.
    auto v = bracket(XR, 572, XR - 120, 1372);
    for (const QLine& s : bracket(XR, 1772, XR - 240, 780)) v.push_back(s);
    return v;
  }());
}

TEST(Placement, ListsGrowPastTheTestersLimitAndSkipUndrawableRows) {
  std::vector<ConnectionRow> rows;
  for (int a = 1; a <= 20; ++a)
    for (int b = a + 1; b <= a + 10; ++b) rows.push_back(leitung(1, a, 1, b));
  // Pin 0, connector 3 and pin 97 are out of range. None of these rows lands in any list, so
  // exactly the 200 brackets remain.
  rows.push_back(leitung(1, 0, 1, 5));
  rows.push_back(leitung(3, 1, 1, 5));
  rows.push_back(leitung(1, 1, 2, 97));
  const Placed p = place(rows);
  EXPECT_EQ(p.m.Anzahl11(), 200);
  EXPECT_EQ(p.m.Anzahl12() + p.m.Anzahl22(), 0);
  // Twenty start pins give twenty lanes, and the last one ends at 1575 + 20 * 120.
  EXPECT_EQ(p.m.Messverbindungen11.back().X2, 1575 + 20 * 120);
  // The erase segments match the drawn ones in number.
  EXPECT_EQ(MessverbindungenLoeschSegmente(p.m).size(), p.drawn.size());
}

}  // namespace
