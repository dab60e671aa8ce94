#include "link/QtEventPump.h"

#include <QCoreApplication>
#include <QEventLoop>

QtEventPump::QtEventPump() {
  timer_.setInterval(TickMilliseconds);
  timer_.setTimerType(Qt::CoarseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (handler_) handler_();
  });
}

void QtEventPump::setTickTimerEnabled(bool enabled) {
  if (enabled == timer_.isActive()) return;  // re-enabling must not restart the tick phase
  if (enabled)
    timer_.start();
  else
    timer_.stop();
}

void QtEventPump::processEvents() { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); }

void QtEventPump::postIdleWork() {
  QMetaObject::invokeMethod(&context_, [this] { runIdleWork(); }, Qt::QueuedConnection);
}
