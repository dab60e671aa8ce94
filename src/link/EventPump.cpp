#include "link/EventPump.h"

#include <QtGlobal>

void EventPump::waitForEvents(int ticksToWake) {
  ticksToWake_ = ticksToWake < 1 ? 1 : ticksToWake;
  if (inTransaction_ && inTransaction_()) {
    // A click handled during this wait would join the open transaction and
    // could be rolled back with it.
    qCritical("waiting for events while a database transaction is open");
    Q_ASSERT_X(false, "EventPump::waitForEvents", "wait inside a database transaction");
  }
  processEvents();
}

EventPump::WaitScope::WaitScope(EventPump& pump) : pump_(pump) { ++pump_.depth_; }

EventPump::WaitScope::~WaitScope() {
  if (--pump_.depth_ > 0) return;
  if (!pump_.idle_.empty() && !pump_.idlePosted_) {
    pump_.idlePosted_ = true;
    pump_.postIdleWork();
  }
}

void EventPump::runWhenIdle(std::function<void()> fn) {
  if (depth_ == 0 && idle_.empty()) {
    fn();
    return;
  }
  idle_.push_back(std::move(fn));
}

void EventPump::runIdleWork() {
  idlePosted_ = false;
  // A new wait began before the posted call came round: the end of that wait
  // posts again.
  while (depth_ == 0 && !idle_.empty()) {
    std::function<void()> fn = std::move(idle_.front());
    idle_.erase(idle_.begin());
    fn();
  }
}
