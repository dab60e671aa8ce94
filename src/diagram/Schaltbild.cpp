/*
 * Keeps the wiring diagram's picture: connection lines are placed by the free functions of
 * Placement.h and painted once onto the kept image linien_, which holds them until they are
 * painted over in the background colour. Pin and stub colours, the panel drawings and the junction
 * marks are held apart and laid over that image on every paint(). LinienZeichnen runs its steps in
 * a fixed order: sort the rows, distribute them into the lists, place and draw the lines, then
 * mark the junctions from the lane corners that placing stored in the lists. Every change ends in
 * melden(), so the owner can repaint.
 */
#include "diagram/Schaltbild.h"

#include <QFont>
#include <QPainter>
#include <algorithm>

#include "common/AppState.h"
#include "common/Farbe.h"
#include "common/Twips.h"
#include "diagram/Farben.h"
#include "diagram/Placement.h"

namespace {
const QColor Rahmenfarbe(0, 255, 255);
const QColor Stubfarbe(Qt::black);
const QColor Pinfarbe(Qt::black);
}  // namespace

Schaltbild::Schaltbild(const AppState& state, double dpi, int screenWidth)
    : state_(state), dpi_(dpi), layout_(screenWidth) {
  // The image is filled with the background colour, so erasing by painting lines in that colour
  // leaves no trace.
  linien_ = QImage(pxSize(), QImage::Format_RGB32);
  linien_.fill(hintergrund());
  pinsAnzeigen(1);
  pinsAnzeigen(2);
}

void Schaltbild::setScreenWidth(int twips) {
  layout_ = DiagramLayout(twips);
  // A new image is made only when the pixel size changes. The old lines are copied at the top
  // left, so a narrower window crops them and a wider one adds background.
  if (pxSize() != linien_.size()) {
    QImage neu(pxSize(), QImage::Format_RGB32);
    neu.fill(hintergrund());
    QPainter p(&neu);
    p.drawImage(0, 0, linien_);
    p.end();
    linien_ = neu;
  }
  melden();
}

void Schaltbild::pinsAnzeigen(int conn) {
  pinFarben_[conn - 1].fill(Pinfarbe);
  stubFarben_[conn - 1].fill(Stubfarbe);
  melden();
}

void Schaltbild::LinienZeichnen(std::vector<ConnectionRow> rows, const QColor& farbe) {
  nachKontaktenSortieren(rows);
  MessverbindungenVerteilen(rows, listen_);
  MessverbindungenPlatzieren(farbe);
  MessJunctionPlatzieren();
}

void Schaltbild::MessverbindungenPlatzieren(const QColor& farbe) {
  // The leading :: picks the free placement function, which this member of the same name hides.
  zeichnen(::MessverbindungenPlatzieren(listen_, layout_), farbe);
}

void Schaltbild::MessJunctionPlatzieren() {
  // An invalid state colour, such as a default QColor, falls back to the default junction colour.
  const QColor farbe =
      state_.FarbeJunction.isValid() ? state_.FarbeJunction : farbeToColor(Vorgabefarben::Junction);
  junctions_ = ::MessJunctionPlatzieren(listen_, layout_, farbe);
  melden();
}

void Schaltbild::MessverbindungenLoeschen() {
  // The segments come from the lists, so they must be painted over before the lists are cleared.
  zeichnen(MessverbindungenLoeschSegmente(listen_), hintergrund());
  listen_.clear();
  junctions_.clear();
  melden();
}

void Schaltbild::zeichnen(const std::vector<QLine>& segmente, const QColor& farbe) {
  if (!segmente.empty()) {
    QPainter p(&linien_);
    p.setRenderHint(QPainter::Antialiasing, false);
    // A width of 0 gives a one-pixel cosmetic line.
    p.setPen(QPen(farbe, 0));
    for (const QLine& s : segmente) {
      const QPoint a(px(s.x1()), px(s.y1())), b(px(s.x2()), px(s.y2()));
      // A level or upright line of the 0-width pen covers exactly the
      // pixels of the rectangle between its ends, both included: filled as
      // one rectangle it gives the same picture many times faster.
      if (a.x() == b.x() || a.y() == b.y())
        p.fillRect(QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                         QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y()))),
                   farbe);
      else
        p.drawLine(a, b);
    }
  }
  // Also runs on an empty list, so a call always reports a change.
  melden();
}

void Schaltbild::PinZeichnen(const QColor& farbe, const ConnectionRow& row) {
  // Any row not starting on connector 1 gets both pins coloured on connector 2. setPinFarbe
  // ignores invalid contacts.
  if (row.Conn1 == 1) {
    setPinFarbe(1, row.Pin1, farbe);
    setPinFarbe(row.Conn2 == 1 ? 1 : 2, row.Pin2, farbe);
  } else {
    setPinFarbe(2, row.Pin1, farbe);
    setPinFarbe(2, row.Pin2, farbe);
  }
}

QColor Schaltbild::pinFarbe(int conn, int pin) const {
  // The colour arrays are indexed by conn - 1 and by the pin itself, leaving slot 0 unused. An
  // invalid contact gives an invalid QColor.
  if (!isValidContact(Contact{conn, pin})) return {};
  return pinFarben_[conn - 1][pin];
}

void Schaltbild::setPinFarbe(int conn, int pin, const QColor& farbe) {
  if (!isValidContact(Contact{conn, pin})) return;
  pinFarben_[conn - 1][pin] = farbe;
  melden();
}

QColor Schaltbild::stubFarbe(int conn, int pin) const {
  if (!isValidContact(Contact{conn, pin})) return {};
  return stubFarben_[conn - 1][pin];
}

void Schaltbild::setStubFarbe(int conn, int pin, const QColor& farbe) {
  if (!isValidContact(Contact{conn, pin})) return;
  stubFarben_[conn - 1][pin] = farbe;
  melden();
}

int Schaltbild::px(double twips) const { return twipsToPx(twips, dpi_); }

QRect Schaltbild::pxRect(const QRectF& r) const {
  // The two-point QRect includes both corners, hence the - 1. At 96 dpi, left 0 and width 150
  // twips give pixels 0..9.
  return QRect(QPoint(px(r.left()), px(r.top())),
               QPoint(px(r.left() + r.width()) - 1, px(r.top() + r.height()) - 1));
}

QSize Schaltbild::pxSize() const { return QSize(px(layout_.windowWidth()), px(layout_.windowHeight())); }

void Schaltbild::paint(QPainter& p) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.drawImage(0, 0, linien_);
  paintPanel(p, 1);
  paintPanel(p, 2);
  // Each visible mark is a square of Size twips centred on its point.
  const double half = JunctionMark::Size / 2.0;
  for (const JunctionMark& m : junctions_)
    if (m.sichtbar)
      p.fillRect(pxRect(QRectF(m.x - half, m.y - half, JunctionMark::Size, JunctionMark::Size)), m.farbe);
  p.restore();
}

void Schaltbild::paintPanel(QPainter& p, int conn) const {
  const QRect panel = layout_.panel(conn);
  const QRect panelPx = pxRect(panel);
  // Frame, stub, label and pin geometry is relative to the panel, so it is shifted by the panel's
  // top left.
  const QPointF o = panel.topLeft();
  auto linie = [&](const QLineF& l) {
    p.drawLine(QPoint(px(l.x1() + o.x()), px(l.y1() + o.y())),
               QPoint(px(l.x2() + o.x()), px(l.y2() + o.y())));
  };
  p.save();
  // The panel covers the lines beneath it, and the clip keeps wide frame lines inside the panel.
  p.fillRect(panelPx, hintergrund());
  p.setClipRect(panelPx);

  p.setPen(QPen(Rahmenfarbe, DiagramLayout::FrameLineWidthPx));
  for (const QLineF& l : DiagramLayout::frameLines(conn)) linie(l);

  for (int pin = 1; pin <= PinsPerConnector; ++pin) {
    p.setPen(QPen(stubFarben_[conn - 1][pin], 0));
    const auto s = DiagramLayout::stubs(conn, pin);
    linie(s.linex);
    if (s.liney) linie(*s.liney);
  }

  QFont font = p.font();
  // 160 twips is 8 points. The max keeps the pixel size at 1 or more at very low dpi.
  font.setPixelSize(std::max(1, px(160)));  // 8 point
  p.setFont(font);
  p.setPen(Qt::black);
  for (int pin = 1; pin <= PinsPerConnector; ++pin) {
    const QRect r = pxRect(DiagramLayout::labelRect(conn, pin).translated(panel.topLeft()));
    p.fillRect(r, hintergrund());
    p.drawText(r, Qt::AlignCenter, QString::number(pin));
  }
  // Pins are filled after the labels, so they lie above them.
  for (int pin = 1; pin <= PinsPerConnector; ++pin)
    p.fillRect(pxRect(DiagramLayout::pinRect(conn, pin).translated(panel.topLeft())),
               pinFarben_[conn - 1][pin]);
  p.restore();
}

QImage Schaltbild::render() const {
  QImage img(pxSize(), QImage::Format_RGB32);
  img.fill(hintergrund());
  QPainter p(&img);
  paint(p);
  return img;
}
