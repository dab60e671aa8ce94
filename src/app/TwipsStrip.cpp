/*
 * Lays out child widgets from rectangles given in twips. place() stores the rectangle on the child
 * as a dynamic property, and relayout() turns every stored rectangle into pixels against this
 * widget, so the layout is redone after each resize and on the first show. Children without the
 * property are left alone.
 */
#include "app/TwipsStrip.h"

#include <QVariant>

#include "common/Twips.h"

static const char* const TwipsProperty = "twipsRect";

TwipsStrip::TwipsStrip(int heightTwips, QWidget* parent) : QWidget(parent), heightTwips_(heightTwips) {
  setFixedHeight(twipsToPxY(heightTwips_, *this));
}

void TwipsStrip::place(QWidget* child, const QRect& twips) {
  child->setParent(this);
  child->setProperty(TwipsProperty, twips);
  relayout();
}

QRect TwipsStrip::twipsRect(const QWidget* child) { return child->property(TwipsProperty).toRect(); }

void TwipsStrip::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  relayout();
}

void TwipsStrip::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  relayout();
}

// The fixed height is worked out again here too, because each pixel value is taken from this
// widget when the call runs.
void TwipsStrip::relayout() {
  setFixedHeight(twipsToPxY(heightTwips_, *this));
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) continue;
    const QVariant v = w->property(TwipsProperty);
    if (!v.isValid()) continue;
    const QRect t = v.toRect();
    const QSize hint = w->sizeHint();
    const int x = twipsToPx(t.x(), *this);
    const int y = twipsToPxY(t.y(), *this);
    // A width or height that is not positive falls back to the child's size hint.
    const int wpx = t.width() > 0 ? twipsToPx(t.width(), *this) : hint.width();
    const int hpx = t.height() > 0 ? twipsToPxY(t.height(), *this) : hint.height();
    w->setGeometry(x, y, wpx, hpx);
  }
}
