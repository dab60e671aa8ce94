#include "link/QtEventPump.h"

#include <QCoreApplication>
#include <QEventLoop>

QtEventPump::QtEventPump() {
  wake_.setSingleShot(true);
  // Never early: a wake-up before the tick would find nothing due and cost a
  // second one.
  wake_.setTimerType(Qt::PreciseTimer);
  // The round it ends is all it is for: the ticks are delivered after it.
  QObject::connect(&wake_, &QTimer::timeout, &context_, [] {});
}

void QtEventPump::setTickTimerEnabled(bool enabled) {
  if (enabled == ticking_) return;  // re-enabling must not restart the tick phase
  if (enabled) {
    phase_.start();
    delivered_ = 0;
    ticking_ = true;
  } else {
    catchUpTicks();
    ticking_ = false;
    wake_.stop();
  }
}

void QtEventPump::catchUpTicks() {
  // The handler may switch the ticks off.
  while (ticking_ && delivered_ < phase_.elapsed() / TickMilliseconds) {
    ++delivered_;
    if (handler_) handler_();
  }
}

void QtEventPump::processEvents() {
  ++rounds_;
  // Ticks that fell due since the last round are this round's events: the
  // wait looks at them at once, as it would at a timer's.
  const qint64 before = delivered_;
  catchUpTicks();
  if (delivered_ != before) {
    QCoreApplication::processEvents();
    return;
  }
  if (ticking_) {
    const qint64 due = (delivered_ + ticksToWake()) * TickMilliseconds - phase_.elapsed();
    wake_.start(static_cast<int>(due < 0 ? 0 : due));
  }
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  wake_.stop();
  catchUpTicks();
}

void QtEventPump::postIdleWork() {
  QMetaObject::invokeMethod(
      &context_, [this] { runIdleWork(); }, Qt::QueuedConnection);
}
