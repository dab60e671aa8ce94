/*
 * Implements the test doubles behind the link tests: a pump whose every wait is one simulated
 * tick, a port that routes writes to simulated testers, and a helper that holds replies back for a
 * number of ticks. Each wait runs every onWait callback (the port's delivery, DelayedReplies)
 * before the tick handler, so a device can answer within the same wait. Bytes go from write() to
 * the tester, back through takeOutput(), the optional leitung filter, then into line_ while a
 * reply is expected or rx_ otherwise. bytesWaiting() and readAll() merge line_ into rx_.
 */
#include "link/LinkTestSupport.h"

#include <algorithm>
#include <stdexcept>

#include "sim/SimTester.h"

// The depth is recorded before the limit check, so deepestWait counts the wait that throws too.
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
  // The alive flag is captured by value, so a callback left in the pump after the port is
  // destroyed sees false and does nothing. With bytesPerWait below zero, delivery happens in
  // write() instead.
  pump_.onWait.push_back([this, alive = alive_] {
    if (*alive && bytesPerWait >= 0) deliver(bytesPerWait);
  });
}

sim::SimTester* SimulatedPort::tester() const {
  // A chosen adapter path wins over the port number: if that adapter is unplugged there is no
  // tester, even when one is attached to the number.
  if (!adapter_.isEmpty()) {
    for (const auto& [path, t] : adapters_)
      if (path == adapter_) return t;
    return nullptr;
  }
  const auto it = testers_.find(number_);
  return it == testers_.end() ? nullptr : it->second;
}

void SimulatedPort::plugAdapter(const QString& path, sim::SimTester* tester) {
  // Unplugging first means plugging the same path again replaces its tester and moves it to the
  // end of the list.
  unplugAdapter(path);
  adapters_.emplace_back(path, tester);
}

void SimulatedPort::unplugAdapter(const QString& path) {
  std::erase_if(adapters_, [&](const auto& a) { return a.first == path; });
}

std::vector<SerialAdapter> SimulatedPort::adapters() {
  std::vector<SerialAdapter> out;
  for (const auto& [path, t] : adapters_) out.push_back({path, path.section('/', -1), path});
  return out;
}

bool SimulatedPort::open() {
  if (open_) close();
  reason_.clear();
  if (!adapter_.isEmpty()) {
    tried.push_back(adapter_);
    const bool present =
        std::any_of(adapters_.begin(), adapters_.end(), [&](const auto& a) { return a.first == adapter_; });
    if (vanished_ || !present || refused_.count(adapter_)) {
      reason_ = present ? refused_[adapter_] : QStringLiteral("No such file or directory");
      return false;
    }
  } else {
    tried.push_back(QStringLiteral("COM%1").arg(number_));
    // Numbered ports exist only from 1 to 16, so COM0 or COM17 fails like a missing port.
    if (vanished_ || missing_.count(number_) || number_ < 1 || number_ > 16) {
      reason_ = QStringLiteral("No such file or directory");
      return false;
    }
    opened.push_back(number_);
  }
  open_ = true;
  rx_.clear();
  if (sim::SimTester* t = tester()) t->clearOutput();  // bytes sent while closed are lost
  return true;
}

void SimulatedPort::close() {
  open_ = false;
  rx_.clear();
  line_.clear();
  // With expected_ at 0, later deliveries go straight to rx_.
  expected_ = 0;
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
  (expected_ > 0 ? line_ : rx_) += bytes;
}

void SimulatedPort::expectReply(qint64 bytes) {
  replyHints.push_back(bytes);
  // Bytes held for an earlier expectation are taken in before a new hint. With honourHints off,
  // expected_ stays 0 and nothing is held.
  rx_ += line_;
  line_.clear();
  expected_ = honourHints ? bytes : 0;
}

qint64 SimulatedPort::bytesWaiting() {
  rx_ += line_;
  line_.clear();
  return open_ ? rx_.size() : 0;
}

QByteArray SimulatedPort::readAll() {
  rx_ += line_;
  line_.clear();
  expected_ = 0;
  QByteArray all = open_ ? rx_ : QByteArray();
  rx_.clear();
  return all;
}

bool SimulatedPort::write(const QByteArray& bytes) {
  if (!open_) return false;
  writes.push_back({number_, bytes, pump_.ticks, adapter_});
  if (sim::SimTester* t = tester()) {
    t->receive(bytes);
    // With bytesPerWait below zero, the reply is already in rx_ when write() returns.
    if (bytesPerWait < 0) deliver(-1);
  }
  return true;
}

DelayedReplies::DelayedReplies(FakeEventPump& pump, SimulatedPort& port, sim::SimTester& tester)
    : pump_(pump), port_(port), tester_(tester) {
  port_.bytesPerWait = 0;  // the tester's bytes reach the line only through onWait()
  pump_.onWait.push_back([this] { onWait(); });
}

void DelayedReplies::onWait() {
  // A new write means a new command: what the tester answered now replaces any reply still held,
  // which drops that reply.
  if (port_.writes.size() != seenWrites_) {
    seenWrites_ = port_.writes.size();
    held_ = tester_.takeOutput();
  }
  if (held_.isEmpty() || port_.writes.empty()) return;
  const SimulatedPort::Write& last = port_.writes.back();
  const int d = delay ? delay(last.bytes) : 0;
  // This wait ends with the next tick: the sender then counts pump_.ticks + 1 - last.tick.
  if (d <= 0 || pump_.ticks + 1 - last.tick >= d) {
    port_.inject(held_);
    held_.clear();
  }
}
