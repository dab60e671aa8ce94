#pragma once

#include <QTimer>

#include "link/EventPump.h"

// Production pump: the Qt event loop, blocking until the next event, and a
// 100 ms QTimer that drives the tick handler. Waiting costs no CPU.
class QtEventPump : public EventPump {
 public:
  QtEventPump();
  void setTickHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
  void setTickTimerEnabled(bool enabled) override;
  bool tickTimerEnabled() const override { return timer_.isActive(); }
  void waitForEvents() override;

  static constexpr int TickMilliseconds = 100;

 private:
  QTimer timer_;
  std::function<void()> handler_;
};
