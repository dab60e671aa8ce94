/*
 * Fixes the form geometry from constants. Connector 1 sits at a fixed place; connector 2 is placed
 * 500 twips plus its width from the screen width, which the constructor clamps. Each connector has
 * two columns of 48 pin rows. The static pin functions work in panel coordinates, and XL, XR, H1
 * and H2 turn them into whole-twip form coordinates for placing lines.
 */
#include "diagram/Layout.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int Conn1Left = 120, Conn1Top = 120, Conn1Width = 1455, Conn1Height = 20715;
constexpr int Conn2Top = 120, Conn2Width = 1335, Conn2Height = 20235;

// Whole twips with halves to the even neighbour: 572.5 becomes 572.
int roundEven(double v) { return int(std::nearbyint(v)); }

// Pins 1 to 48 form the outer column and pins 49 to 96 the inner one.
bool outerColumn(int pin) { return pin <= 48; }
}  // namespace

// At the default width 19200, connector 2's panel starts at 19200 - 1335 - 500 = 17365.
DiagramLayout::DiagramLayout(int screenWidth)
    : screenWidth_(std::clamp(screenWidth, MinScreenWidth, MaxScreenWidth)) {}

// 120 + 20715 + 120 = 20955 twips.
int DiagramLayout::windowHeight() const { return Conn1Top + Conn1Height + 120; }

QRect DiagramLayout::panel(int conn) const {
  if (conn == 1) return QRect(Conn1Left, Conn1Top, Conn1Width, Conn1Height);
  return QRect(screenWidth_ - Conn2Width - 500, Conn2Top, Conn2Width, Conn2Height);
}

// Pin 1 starts at 200 and pin 48 at 200 + 47 * 400 = 19000; pin 49 starts at 200 again, beside pin
// 1.
int DiagramLayout::pinTop(int pin) { return 200 + (outerColumn(pin) ? pin - 1 : pin - 49) * 400; }

QRect DiagramLayout::pinRect(int conn, int pin) {
  int left;
  // The columns are mirrored: connector 1 has its outer column at 500 and its inner one at 900,
  // connector 2 has its outer column at 800 and its inner one at 400.
  if (conn == 1)
    left = outerColumn(pin) ? 500 : 900;
  else
    left = outerColumn(pin) ? 800 : 400;
  return QRect(left, pinTop(pin), PinSize, PinSize);
}

QRect DiagramLayout::labelRect(int conn, int pin) {
  const QRect p = pinRect(conn, pin);
  int left;
  if (conn == 1)
    left = p.left() - 250;
  else
    left = p.left() + (outerColumn(pin) ? 120 : 140);
  return QRect(left, p.top() - 20, LabelWidth, LabelHeight);
}

DiagramLayout::Stubs DiagramLayout::stubs(int conn, int pin) {
  const QRect p = pinRect(conn, pin);
  const double left = p.left(), top = p.top(), w = p.width(), h = p.height();
  // Connector 1's stubs run to the right edge of the form's first panel and are cut there.
  const double conn1Edge = Conn1Left + Conn1Width;
  Stubs s;
  if (outerColumn(pin)) {
    // Pin 1 of connector 1 (left 500, top 200, size 135): x = 60 + 500 = 560, yPin = 335, yLine =
    // 67.5 - 15 + 200 + 200 = 452.5, halfway down the 400-twip row.
    const double x = (w - 15) / 2 + left;
    const double yPin = top + w;
    const double yLine = w / 2 - 15 + top + 400.0 / 2;
    if (conn == 1) {
      s.liney = QLineF(x, yPin, x, yLine);
      s.linex = QLineF(x, yLine, conn1Edge, yLine);
    } else {
      // For connector 2 the names are swapped: linex is the vertical part and liney the horizontal
      // one, running to the panel's left edge at 0.
      s.linex = QLineF(x, yPin, x, yLine);
      s.liney = QLineF(0, yLine, x, yLine);
    }
  } else {
    // Inner pins have only a horizontal stub through the pin's middle: for pin 49 of either
    // connector, y = 60 + 200 = 260.
    const double y = (h - 15) / 2 + top;
    if (conn == 1)
      s.linex = QLineF(left + w, y, conn1Edge, y);
    else
      s.linex = QLineF(left, y, 0, y);
  }
  return s;
}

std::array<QLineF, 4> DiagramLayout::frameLines(int conn) {
  if (conn == 1)
    return {QLineF(240, 0, 240, 19440), QLineF(1200, 0, 1200, 19440), QLineF(240, 0, 1200, 0),
            QLineF(240, 19440, 1200, 19440)};
  return {QLineF(255, 0, 240, 19440), QLineF(1215, 0, 1200, 19440), QLineF(240, 0, 1215, 0),
          QLineF(240, 19440, 1200, 19440)};
}

int DiagramLayout::XL() const { return panel(1).left() + panel(1).width(); }
int DiagramLayout::XR() const { return panel(2).left(); }
// Connector 1 pin 49 gives 120 + 260 = 380.
int DiagramLayout::H1(int pin) const { return roundEven(panel(1).top() + connectionHeight(pin)); }
// linex ends at the stub's final height for both columns, and both panels start at top 120, so
// pins in the same row give equal H1 and H2 values; placement draws such pairs as a straight line.
int DiagramLayout::H2(int pin) const { return roundEven(panel(2).top() + stubs(2, pin).linex.y2()); }

// A point must lie inside a panel before its pins are searched; connector 1 is tried first.
std::optional<Contact> DiagramLayout::pinAt(QPointF p) const {
  for (int conn = 1; conn <= 2; ++conn) {
    const QRect pr = panel(conn);
    if (!QRectF(pr).contains(p)) continue;
    const QPointF local = p - QPointF(pr.topLeft());
    for (int pin = 1; pin <= PinsPerConnector; ++pin) {
      const QRectF r = pinRect(conn, pin);
      // Half-open area: the pixel just past the pin belongs to the next element.
      if (local.x() >= r.left() && local.x() < r.left() + r.width() && local.y() >= r.top() &&
          local.y() < r.top() + r.height())
        return Contact{conn, pin};
    }
  }
  return std::nullopt;
}
