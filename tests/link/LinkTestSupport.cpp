#include "link/LinkTestSupport.h"

#include <algorithm>
#include <stdexcept>

#include "sim/SimTester.h"

void FakeEventPump::processEvents() {
  deepestWait = std::max(deepestWait, waitDepth());
  if (++waits > stepLimit)
    throw std::runtime_error("wait without end: tick timer off or condition never met");
  for (auto& f : onWait) f();
  if (enabled_) {
    ++ticks;
    if (handler_) handler_();
  }
}

SimulatedPort::SimulatedPort(FakeEventPump& pump) : pump_(pump) {
  pump_.onWait.push_back([this, alive = alive_] {
    if (*alive && bytesPerWait >= 0) deliver(bytesPerWait);
  });
}

sim::SimTester* SimulatedPort::tester() const {
  const auto it = testers_.find(number_);
  return it == testers_.end() ? nullptr : it->second;
}

bool SimulatedPort::open() {
  if (open_) close();
  if (vanished_ || missing_.count(number_) || number_ < 1 || number_ > 16) return false;
  open_ = true;
  rx_.clear();
  if (sim::SimTester* t = tester()) t->clearOutput();  // bytes sent while closed are lost
  opened.push_back(number_);
  return true;
}

void SimulatedPort::close() {
  open_ = false;
  rx_.clear();
}

void SimulatedPort::vanish() {
  vanished_ = true;
  close();
}

void SimulatedPort::deliver(qint64 max) {
  if (!open_) return;
  sim::SimTester* t = tester();
  if (!t) return;
  QByteArray bytes = t->takeOutput(max);
  if (leitung && !bytes.isEmpty()) bytes = leitung(std::move(bytes));
  rx_ += bytes;
}

qint64 SimulatedPort::bytesWaiting() { return open_ ? rx_.size() : 0; }

QByteArray SimulatedPort::readAll() {
  QByteArray all = open_ ? rx_ : QByteArray();
  rx_.clear();
  return all;
}

bool SimulatedPort::write(const QByteArray& bytes) {
  if (!open_) return false;
  writes.push_back({number_, bytes, pump_.ticks});
  if (sim::SimTester* t = tester()) {
    t->receive(bytes);
    if (bytesPerWait < 0) deliver(-1);
  }
  return true;
}
