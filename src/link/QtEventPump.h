#pragma once

#include <QObject>
#include <QTimer>

#include "link/EventPump.h"

// Production pump: the Qt event loop, blocking until the next event, and a
// 100 ms QTimer that drives the tick handler. Waiting costs no CPU. Work held
// by runWhenIdle() is posted as a queued call and so runs from the main
// event loop after the outermost wait's caller has returned.
class QtEventPump : public EventPump {
 public:
  QtEventPump();
  void setTickHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
  void setTickTimerEnabled(bool enabled) override;
  bool tickTimerEnabled() const override { return timer_.isActive(); }

  static constexpr int TickMilliseconds = 100;

 protected:
  void processEvents() override;
  void postIdleWork() override;

 private:
  QTimer timer_;
  QObject context_;
  std::function<void()> handler_;
};
