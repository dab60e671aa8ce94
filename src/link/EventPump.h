#pragma once

#include <functional>
#include <vector>

// The one way the program waits: every polling loop holds a WaitScope and
// calls waitForEvents() between two looks at its condition. The 100 ms tick
// timer lives here too, so that a test can replace real time with a counter.
//
// A wait re-enters the event loop, so clicks, timers and close requests run
// inside it. Nothing may be destroyed, closed or committed under a running
// wait: such work goes through runWhenIdle(), which holds it until the
// outermost wait has returned and control is back in the main event loop.
// A quit request ends every wait at its next poll (loops test quitPending()).
class EventPump {
 public:
  virtual ~EventPump() = default;
  // The handler called on every tick while the tick timer is enabled.
  virtual void setTickHandler(std::function<void()> handler) = 0;
  virtual void setTickTimerEnabled(bool enabled) = 0;
  virtual bool tickTimerEnabled() const = 0;

  // Runs pending window events; when none are pending, sleeps until the next
  // one arrives (bytes on the port, a click, or the next tick). Waiting while
  // a database transaction is open is an error: asserted in a debug build,
  // logged with qCritical otherwise (the wait still runs).
  // `ticksToWake`: the caller's wait cannot end by time before that many more
  // ticks, so a pump that counts ticks by the clock need not wake for the
  // ticks before (other events still wake it); the ticks all reach the
  // handler all the same, at the latest when the wait looks next.
  void waitForEvents(int ticksToWake = 1);
  // Calls the tick handler for every tick that is due but has not reached it
  // yet. Called before the tick counter is reset, so that no tick of the time
  // before the reset is counted after it.
  virtual void catchUpTicks() {}

  // Held by every polling loop for its whole length (RAII, exception-safe).
  class WaitScope {
   public:
    explicit WaitScope(EventPump& pump);
    ~WaitScope();
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

   private:
    EventPump& pump_;
  };

  // Number of polling loops running, nested ones included.
  int waitDepth() const { return depth_; }
  // Set by requestQuit(); never cleared: the program is ending.
  bool quitPending() const { return quitPending_; }
  // Marks the program as ending: every wait ends at its next poll. The caller
  // puts the actual shutdown into runWhenIdle().
  void requestQuit() { quitPending_ = true; }
  // Runs fn now when no wait runs; otherwise once the outermost wait has
  // returned and control is back in the main event loop (in request order).
  void runWhenIdle(std::function<void()> fn);

  // Tells the pump how to see an open transaction (e.g. Datenbank::inTransaction).
  void setTransactionProbe(std::function<bool()> inTransaction) { inTransaction_ = std::move(inTransaction); }

 protected:
  // One round of the event loop (see waitForEvents()).
  virtual void processEvents() = 0;
  // The ticksToWake of the round processEvents() runs (at least 1).
  int ticksToWake() const { return ticksToWake_; }
  // Arranges for runIdleWork() to be called from the main event loop, outside
  // every wait.
  virtual void postIdleWork() = 0;
  // Runs the held work when no wait runs; otherwise leaves it for the next
  // outermost wait to post again.
  void runIdleWork();
  bool idleWorkHeld() const { return !idle_.empty(); }

 private:
  int depth_ = 0;
  int ticksToWake_ = 1;
  bool quitPending_ = false;
  bool idlePosted_ = false;
  std::vector<std::function<void()>> idle_;
  std::function<bool()> inTransaction_;
};
