/*
 * Pins down the panel geometry, in twips, that drawing and hit-testing rely on: pin and label
 * rectangles of both connectors, the stubs from a pin to the panel edge, the height at which each
 * pin's lines run, the lane edges and the search for the pin under a point.
 */
#include <gtest/gtest.h>

#include "diagram/Layout.h"

namespace {

TEST(Layout, PinRowsLabelsAndStubsOfBothConnectors) {
  // Pins 1 and 49 share the top row, 48 and 96 the last one above the frame's bottom line.
  EXPECT_EQ(DiagramLayout::pinRect(1, 1), QRect(500, 200, 135, 135));
  // Connector 1 has pins 1 to 48 in the column at x 500 and pins 49 to 96 at x 900. Connector 2
  // mirrors this: pin 1 is at 800 and pins 49 to 96 are at 400. The rows are 400 apart, so pin 48
  // is at 200 + 47 * 400 = 19000.
  EXPECT_EQ(DiagramLayout::pinRect(1, 49), QRect(900, 200, 135, 135));
  EXPECT_EQ(DiagramLayout::pinRect(1, 48), QRect(500, 19000, 135, 135));
  EXPECT_EQ(DiagramLayout::pinRect(2, 96), QRect(400, 19000, 135, 135));
  EXPECT_EQ(DiagramLayout::pinRect(2, 1), QRect(800, 200, 135, 135));
  EXPECT_EQ(DiagramLayout::frameLines(1)[3].y1(), 19440);

  EXPECT_EQ(DiagramLayout::labelRect(1, 7), QRect(250, 2580, 255, 195));
  EXPECT_EQ(DiagramLayout::labelRect(1, 60), QRect(650, 4580, 255, 195));
  EXPECT_EQ(DiagramLayout::labelRect(2, 7).left(), 920);
  EXPECT_EQ(DiagramLayout::labelRect(2, 60).left(), 540);

  // An inner-column pin of connector 1 drops vertically to 852.5 and then runs across to XL at
  // 1575. On connector 2, linex holds the vertical piece and liney the horizontal one.
  const auto s1 = DiagramLayout::stubs(1, 2);
  ASSERT_TRUE(s1.liney.has_value());
  EXPECT_EQ(*s1.liney, QLineF(560, 735, 560, 852.5));
  EXPECT_EQ(s1.linex, QLineF(560, 852.5, 1575, 852.5));
  const auto s2 = DiagramLayout::stubs(2, 2);
  EXPECT_EQ(s2.linex, QLineF(860, 735, 860, 852.5));
  EXPECT_EQ(*s2.liney, QLineF(0, 852.5, 860, 852.5));
  // Outer-column pins have no vertical piece and run straight across at 660.
  EXPECT_FALSE(DiagramLayout::stubs(1, 50).liney.has_value());
  EXPECT_EQ(DiagramLayout::stubs(1, 50).linex, QLineF(1035, 660, 1575, 660));
  EXPECT_EQ(DiagramLayout::stubs(2, 50).linex, QLineF(400, 660, 0, 660));
}

TEST(Layout, ConnectionHeightsAreEqualOnBothConnectors) {
  const DiagramLayout lay;
  EXPECT_EQ(lay.H1(1), 572);
  EXPECT_EQ(lay.H1(5), 2172);
  EXPECT_EQ(lay.H1(48), 19372);
  EXPECT_EQ(lay.H1(49), 380);
  EXPECT_EQ(lay.H1(96), 19180);
  for (int p = 1; p <= 96; ++p) {
    EXPECT_EQ(lay.H1(p), lay.H2(p)) << p;
    // For pins 1 to 48 the height is 572 + 400 * (p - 1), and for pins 49 to 96 it is 380 + 400 *
    // (p - 49). So pin 5 lies at 2172, and each outer pin lies 192 above its inner neighbour.
    EXPECT_EQ(lay.H1(p), p <= 48 ? 572 + 400 * (p - 1) : 380 + 400 * (p - 49)) << p;
  }
  EXPECT_EQ(lay.XL(), 1575);
  // 17365, the edge of connector 2 from which its lanes open to the left.
  EXPECT_EQ(lay.XR(), 19200 - 1335 - 500);
  EXPECT_EQ(lay.windowWidth(), 19200 - 350);
}

TEST(Layout, PinAtFindsThePinAreaOnly) {
  const DiagramLayout lay(12000);
  const QPoint conn2 = lay.panel(2).topLeft();
  // The points are pin rectangles shifted by 120 in both directions. A rectangle is 135 wide, so
  // offset 634 still hits pin 1 and 635 misses it.
  EXPECT_EQ(lay.pinAt(QPointF(120 + 500, 120 + 200)), (Contact{1, 1}));
  EXPECT_EQ(lay.pinAt(QPointF(120 + 634, 120 + 334)), (Contact{1, 1}));
  EXPECT_EQ(lay.pinAt(QPointF(120 + 635, 120 + 200)), std::nullopt);
  EXPECT_EQ(lay.pinAt(QPointF(120 + 950, 120 + 19050)), (Contact{1, 96}));
  EXPECT_EQ(lay.pinAt(conn2 + QPointF(810, 610)), (Contact{2, 2}));
  EXPECT_EQ(lay.pinAt(conn2 + QPointF(410, 610)), (Contact{2, 50}));
  // This point lies between the panels, so no pin is found.
  EXPECT_EQ(lay.pinAt(QPointF(5000, 620)), std::nullopt);
}

}  // namespace
