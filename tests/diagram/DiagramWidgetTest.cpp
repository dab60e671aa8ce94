/*
 * Exercises the diagram widget over a shared AppState: wheel scrolling that moves the view only
 * within its range and signals only real moves, presses on pins reported as connector, pin and
 * button with the scroll taken into account, lines and visible junction marks painted in their
 * colours and erased back to white, and rows sorted by contact before they are split into lists
 * and drawn.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "common/AppState.h"
#include "diagram/DiagramWidget.h"
#include "support/TestSupport.h"

namespace {

// Only the two contacts vary; the id is 0 and the flag is false.
ConnectionRow row(int c1, int p1, int c2, int p2) { return ConnectionRow{0, c1, p1, c2, p2, false}; }

TEST(DiagramWidget, WheelMovesTheViewWithinItsRange) {
  struct Step {
    int top, delta, expected;
  };
  // A move that would leave the range is dropped whole, not clipped: from -120, +240 would reach
  // 120, so the view stays at -120 rather than going to 0. At the far end, -9180 - 120 = -9300 is
  // allowed, but -9240 - 120 = -9360 is not.
  const Step steps[] = {
      {0, 120, 0},         {0, -120, -120},      {-9240, -120, -9240}, {-9180, -120, -9300},
      {-9300, 120, -9180}, {-1000, -240, -1240}, {-1000, 240, -760},   {-120, 240, -120},
  };
  for (const Step& s : steps)
    EXPECT_EQ(Mausrad_Verschieben(s.top, s.delta), s.expected) << s.top << " " << s.delta;

  AppState state;
  DiagramWidget w(state);
  w.resize(400, 300);
  QSignalSpy moved(&w, &DiagramWidget::topChanged);
  // Sends a purely vertical wheel delta at a fixed point inside the widget.
  auto wheel = [&](int delta) {
    QWheelEvent e(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &e);
  };
  // -240 moves the view; +360 would reach 120 and is refused; +120 reaches -120. Only the two real
  // moves emit topChanged.
  wheel(-240);
  EXPECT_EQ(w.Top(), -240);
  wheel(360);
  EXPECT_EQ(w.Top(), -240);
  wheel(120);
  EXPECT_EQ(w.Top(), -120);
  EXPECT_EQ(moved.count(), 2);
}

TEST(DiagramWidget, PressOnAPinReportsConnectorPinAndButton) {
  AppState state;
  DiagramWidget w(state);
  w.setScreenWidth(12000);
  w.resize(w.sizeHint());
  QSignalSpy pressed(&w, &DiagramWidget::pinPressed);

  QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, w.pinCenter(1, 5));
  QTest::mouseClick(&w, Qt::RightButton, Qt::NoModifier, w.pinCenter(2, 96));
  // Nothing lies here, so of the four clicks only three report a pin.
  QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, QPoint(400, 40));  // between the panels
  // Scrolled down, the same widget pixel lies over a lower pin.
  const QPoint at = w.pinCenter(1, 30);
  // With the view 2400 higher and pins 400 apart, the pixel of pin 30 now lies over pin 30 + 2400
  // / 400 = 36.
  w.setTop(-2400);
  QTest::mouseClick(&w, Qt::MiddleButton, Qt::NoModifier, at);

  ASSERT_EQ(pressed.count(), 3);
  EXPECT_EQ(pressed[0], (QList<QVariant>{1, 5, QVariant::fromValue(Qt::LeftButton)}));
  EXPECT_EQ(pressed[1], (QList<QVariant>{2, 96, QVariant::fromValue(Qt::RightButton)}));
  EXPECT_EQ(pressed[2], (QList<QVariant>{1, 36, QVariant::fromValue(Qt::MiddleButton)}));
}

TEST(DiagramWidget, LinesAndVisibleMarksAreDrawnAndErasedToBackground) {
  AppState state;
  state.FarbeJunction = QColor(0, 160, 0);
  DiagramWidget w(state);
  w.resize(w.sizeHint());
  const QColor blue(0, 0, 255);
  // Both rows start at pin 1, so they share one lane and form a T at pin 3.
  w.LinienZeichnen({row(1, 1, 1, 3), row(1, 1, 1, 5)}, blue);

  const Schaltbild& b = w.schaltbild();
  // 1635 lies between the panel edge at 1575 and the lane at 1695; 572, 1372 and 2172 are the
  // heights of pins 1, 3 and 5.
  const QPoint onRun(b.px(1635), b.px(572));             // first run from the panel edge to the lane
  const QPoint onTrunk(b.px(1695), b.px(1800));          // lane between pins 3 and 5
  const QPoint mark(b.px(1695), b.px(1372));             // visible T at pin 3
  const QPoint corner(b.px(1695 - 40), b.px(572 - 40));  // the top corner has no visible mark

  QImage img = w.grab().toImage();
  EXPECT_EQ(img.pixelColor(onRun), blue);
  EXPECT_EQ(img.pixelColor(onTrunk), blue);
  EXPECT_EQ(img.pixelColor(mark), state.FarbeJunction);
  EXPECT_EQ(img.pixelColor(corner), QColor(Qt::white));

  // Erasing clears the lists and the junctions and repaints their pixels in the background colour.
  w.MessverbindungenLoeschen();
  EXPECT_EQ(b.listen().Anzahl11(), 0);
  EXPECT_EQ(b.AnzahlJunctions(), 0);
  img = w.grab().toImage();
  for (const QPoint& p : {onRun, onTrunk, mark}) EXPECT_EQ(img.pixelColor(p), QColor(Qt::white));
  // The panels are untouched: pin 1 is still black.
  EXPECT_EQ(img.pixelColor(w.pinCenter(1, 1)), QColor(Qt::black));
}

TEST(DiagramWidget, DrawsRowsInContactOrder) {
  DbFixture f;
  Schaltbild bild(f.state);
  // The rows are 1/7 to 2/9, 1/2 to 1/4, 2/3 to 2/8 and 1/2 to 1/3. Two go into the connector 1
  // list, one into the mixed list and one into the connector 2 list. In the connector 1 list, 1/2
  // to 1/3 comes before 1/2 to 1/4 although it was given last.
  bild.LinienZeichnen({{1, 1, 7, 2, 9, false}, {2, 1, 2, 1, 4, false}, {3, 2, 3, 2, 8, false}, {4, 1, 2, 1, 3, false}},
                      Qt::blue);
  const auto& l = bild.listen();
  ASSERT_EQ(l.Anzahl11(), 2);
  EXPECT_EQ(l.Messverbindungen11[0].PinB, 3);
  EXPECT_EQ(l.Messverbindungen11[1].PinB, 4);
  EXPECT_EQ(l.Anzahl12(), 1);
  EXPECT_EQ(l.Anzahl22(), 1);


  // Both ends of the row take the colour, whichever connector they are on.
  bild.PinZeichnen(Qt::red, ConnectionRow{1, 1, 7, 2, 9, false});
  EXPECT_EQ(bild.pinFarbe(1, 7), QColor(Qt::red));
  EXPECT_EQ(bild.pinFarbe(2, 9), QColor(Qt::red));
  EXPECT_EQ(bild.pinFarbe(1, 9), QColor(Qt::black));
  // Only the pins of connector 1 return to black; pin 2/9 keeps its red.
  bild.PinsAnzeigen1();
  EXPECT_EQ(bild.pinFarbe(1, 7), QColor(Qt::black));
  EXPECT_EQ(bild.pinFarbe(2, 9), QColor(Qt::red));
}

}  // namespace
