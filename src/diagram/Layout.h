#pragma once

#include <QLineF>
#include <QPointF>
#include <QRect>
#include <array>
#include <optional>

#include "common/Contact.h"

// Geometry of the editor surface and the two connector panels, in twips.
// Panel elements (pins, labels, stubs, frame lines) are in panel coordinates;
// add the panel's top-left corner for form coordinates.
class DiagramLayout {
 public:
  static constexpr int DefaultScreenWidth = 19200;
  // Narrowest screen on which connector 2 still lies right of connector 1.
  static constexpr int MinScreenWidth = 3410;
  // Widest screen whose coordinates still fit 16-bit twips.
  static constexpr int MaxScreenWidth = 32767;

  static constexpr int PinSize = 135;
  static constexpr int LabelWidth = 255;
  static constexpr int LabelHeight = 195;
  static constexpr int LaneWidth = 120;
  static constexpr int FrameLineWidthPx = 4;

  explicit DiagramLayout(int screenWidth = DefaultScreenWidth);

  int screenWidth() const { return screenWidth_; }
  // The editor window: its width follows the screen; its height holds the taller panel.
  int windowWidth() const { return screenWidth_ - 350; }
  int windowHeight() const;

  // Panel rectangles in form coordinates (conn 1 or 2).
  QRect panel(int conn) const;

  // Top edge of pin i in panel coordinates; pins i and i + 48 share a row.
  static int pinTop(int pin);
  static QRect pinRect(int conn, int pin);
  static QRect labelRect(int conn, int pin);

  // The stubs of one pin: Linex always, Liney only for pins 1 to 48.
  struct Stubs {
    QLineF linex;
    std::optional<QLineF> liney;
  };
  static Stubs stubs(int conn, int pin);
  static std::array<QLineF, 4> frameLines(int conn);

  // Height where lines meet a pin's stub (panel coordinates, may be fractional).
  static double connectionHeight(int pin) { return stubs(1, pin).linex.y2(); }

  // Inner edges of the panels and the heights of pins, whole twips, form coordinates.
  int XL() const;
  int XR() const;
  int H1(int pin) const;
  int H2(int pin) const;

  // The pin whose area holds the form point, if any.
  std::optional<Contact> pinAt(QPointF formTwips) const;

 private:
  int screenWidth_;
};
