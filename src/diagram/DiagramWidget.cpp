/*
 * Paints a Schaltbild shifted by the view offset top_, maps widget pixels to pins and back through
 * that same offset, and scrolls by wheel through Mausrad_Verschieben and setTop. The Schaltbild's
 * geaendert callback triggers a repaint.
 */
#include "diagram/DiagramWidget.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include "common/Twips.h"

int Mausrad_Verschieben(int top, int delta) {
  const int t = top + delta;
  // Example: top 0 with delta +120 gives 120, which is above 0, so top stays 0; top 0 with delta
  // -120 gives -120.
  return (t <= 0 && t >= -Schaltbild::MaxTopOffset) ? t : top;
}

DiagramWidget::DiagramWidget(const AppState& state, QWidget* parent) : QWidget(parent) {
  bild_ = std::make_unique<Schaltbild>(state, logicalDpiY());
  bild_->geaendert = [this] { update(); };
  // The paint event fills its whole rectangle before drawing, so Qt need not clear the background
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::WheelFocus);
}

// The callback captures this; clearing it stops any change during bild_'s destruction from calling
// update on this widget.
DiagramWidget::~DiagramWidget() { bild_->geaendert = nullptr; }

void DiagramWidget::setTop(int top) {
  // Offsets outside the range are ignored, not clamped; an unchanged value returns before
  // emitting, which ends the echo from the scroll bar.
  if (top > 0 || top < -Schaltbild::MaxTopOffset || top == top_) return;
  top_ = top;
  update();
  emit topChanged(top_);
}

QSize DiagramWidget::sizeHint() const { return bild_->pxSize(); }

void DiagramWidget::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.fillRect(event->rect(), bild_->hintergrund());
  // top_ is zero or negative twips, so translating by its pixel value shifts the drawing upwards.
  p.translate(0, bild_->px(top_));
  bild_->paint(p);
}

std::optional<Contact> DiagramWidget::pinAt(QPoint w) const {
  // Pixel centres in form twips, so a pixel belongs to the pin it is painted for.
  const double dpi = bild_->dpi();
  const QPointF form(pxToTwips(w.x() + 0.5, dpi), pxToTwips(w.y() - bild_->px(top_) + 0.5, dpi));
  return bild_->layout().pinAt(form);
}

QPoint DiagramWidget::pinCenter(int conn, int pin) const {
  const QRect r = DiagramLayout::pinRect(conn, pin).translated(bild_->layout().panel(conn).topLeft());
  // Adding the offset in pixels is the reverse of the subtraction in pinAt, so pinAt(pinCenter(c,
  // p)) finds the same pin.
  return bild_->pxRect(r).center() + QPoint(0, bild_->px(top_));
}

void DiagramWidget::mousePressEvent(QMouseEvent* event) {
  const auto c = pinAt(event->position().toPoint());
  if (c) emit pinPressed(c->conn, c->pin, event->button());
  event->accept();
}

void DiagramWidget::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta != 0) setTop(Mausrad_Verschieben(top_, delta));
  event->accept();
}
