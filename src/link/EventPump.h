#pragma once

#include <functional>

// The one way the program waits: every polling loop calls waitForEvents()
// between two looks at its condition. The 100 ms tick timer lives here too,
// so that a test can replace real time with a counter.
class EventPump {
 public:
  virtual ~EventPump() = default;
  // The handler called on every tick while the tick timer is enabled.
  virtual void setTickHandler(std::function<void()> handler) = 0;
  virtual void setTickTimerEnabled(bool enabled) = 0;
  virtual bool tickTimerEnabled() const = 0;
  // Runs pending window events; when none are pending, sleeps until the next
  // one arrives (bytes on the port, a click, or the next tick).
  virtual void waitForEvents() = 0;
};
