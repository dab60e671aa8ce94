/*
 * Keeps a vertical bar and the diagram's Top in step both ways: moving the bar calls setTop with
 * the negated value, and topChanged sets the bar back. Setting an unchanged value does nothing on
 * either side, so the two connections stop after one round. An event filter on the diagram refits
 * the page step and visibility whenever the diagram is resized or shown.
 */
#include "diagram/DiagramScrollBar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWheelEvent>

#include "common/Twips.h"
#include "diagram/DiagramWidget.h"

DiagramScrollBar::DiagramScrollBar(DiagramWidget& diagram, QWidget* parent)
    : QScrollBar(Qt::Vertical, parent), diagram_(diagram) {
  setObjectName(QStringLiteral("DiagrammScrollbar"));
  setRange(0, Schaltbild::MaxTopOffset);
  setSingleStep(120);  // one wheel notch
  setValue(-diagram_.Top());
  connect(this, &QScrollBar::valueChanged, &diagram_, [this](int v) { diagram_.setTop(-v); });
  connect(&diagram_, &DiagramWidget::topChanged, this, [this](int top) { setValue(-top); });
  diagram_.installEventFilter(this);
  anpassen();
}

bool DiagramScrollBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &diagram_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) anpassen();
  return QScrollBar::eventFilter(watched, event);
}

// The event goes to the diagram, so its wheelEvent does the scrolling and QScrollBar's own wheel
// handling is skipped.
void DiagramScrollBar::wheelEvent(QWheelEvent* event) { QCoreApplication::sendEvent(&diagram_, event); }

void DiagramScrollBar::anpassen() {
  const Schaltbild& bild = diagram_.schaltbild();
  const int hoehe = diagram_.height();
  // A page is the widget height in twips, but never less than one notch: at 96 dpi a 480 px widget
  // gives 480 * 1440 / 96 = 7200.
  setPageStep(std::max(singleStep(), int(pxToTwips(hoehe, bild.dpi()))));
  setVisible(bild.pxSize().height() > hoehe);
}
