#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "link/EventPump.h"

// Production pump: the Qt event loop, blocking until the next event, and the
// 100 ms tick counted by the clock. The tick handler gets every tick that is
// due after each round of the loop (and from catchUpTicks()); the loop is
// woken only for the tick at which the running wait can end by time, not for
// every tick before it. Waiting costs no CPU. Work held by runWhenIdle() is
// posted as a queued call and so runs from the main event loop after the
// outermost wait's caller has returned.
class QtEventPump : public EventPump {
 public:
  QtEventPump();
  void setTickHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
  void setTickTimerEnabled(bool enabled) override;
  bool tickTimerEnabled() const override { return ticking_; }
  void catchUpTicks() override;

  static constexpr int TickMilliseconds = 100;

  // Rounds of the event loop run by waits so far, and ticks handed to the
  // handler since the tick timer last went on (for tests and benchmarks).
  qint64 rounds() const { return rounds_; }
  qint64 ticks() const { return delivered_; }

 protected:
  void processEvents() override;
  void postIdleWork() override;

 private:
  bool ticking_ = false;
  QElapsedTimer phase_;   // since the tick timer was switched on
  qint64 delivered_ = 0;  // ticks handed to the handler since then
  QTimer wake_;           // the tick a wait can end at
  qint64 rounds_ = 0;
  QObject context_;
  std::function<void()> handler_;
};
