#pragma once

#include <QByteArray>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "link/EventPump.h"
#include "link/SerialPort.h"
#include "link/TesterLink.h"

namespace sim {
class SimTester;
}

// Pump for tests: every wait is one tick of simulated time, so a five-second
// timeout costs microseconds. A wait with the tick timer off would never
// end; after `stepLimit` waits the pump throws so the test fails instead.
// Work held by runWhenIdle() runs when the test says that control is back in
// the main event loop (returnToMainLoop()).
class FakeEventPump : public EventPump {
 public:
  void setTickHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
  void setTickTimerEnabled(bool enabled) override { enabled_ = enabled; }
  bool tickTimerEnabled() const override { return enabled_; }

  // The handler of the event that started the wait has returned.
  void returnToMainLoop() { runIdleWork(); }
  bool idleWorkWaiting() const { return idleWorkHeld(); }

  // Called on every wait before the tick (e.g. to let a device answer).
  std::vector<std::function<void()>> onWait;
  qint64 ticks = 0;  // ticks delivered so far: the test's clock
  qint64 waits = 0;
  qint64 stepLimit = 100000;
  int deepestWait = 0;  // the largest waitDepth() seen by a wait

 protected:
  void processEvents() override;
  void postIdleWork() override { ++idlePosts; }

 public:
  int idlePosts = 0;

 private:
  std::function<void()> handler_;
  bool enabled_ = false;
};

// Sixteen ports in memory, and the adapters a test plugs in. A port with a
// simulated tester answers what the tester answers; a port without one opens
// but stays silent; a missing port does not open. Replies reach the receive buffer at once, or bytesPerWait
// at a time on each pump wait when that is set.
class SimulatedPort : public SerialPort {
 public:
  explicit SimulatedPort(FakeEventPump& pump);
  // The pump may outlive the port (an editor rebuilt within one test): its
  // delivery on every wait then does nothing.
  ~SimulatedPort() override { *alive_ = false; }

  void attach(int n, sim::SimTester* tester) { testers_[n] = tester; }
  void setMissing(int n) { missing_.insert(n); }
  // An adapter present at `path` (listed by adapters() in the order plugged),
  // with a tester on it or none.
  void plugAdapter(const QString& path, sim::SimTester* tester = nullptr);
  void unplugAdapter(const QString& path);
  // An adapter listed whose open fails with `reason`.
  void refuseAdapter(const QString& path, const QString& reason) { refused_[path] = reason; }
  // The port goes away in the middle of things: closed, and it will not open again.
  void vanish();

  void setPortNumber(int n) override {
    number_ = n;
    adapter_.clear();
  }
  int portNumber() const override { return number_; }
  std::vector<SerialAdapter> adapters() override;
  void setAdapter(const QString& path) override { adapter_ = path; }
  QString adapter() const override { return adapter_; }
  QString lastOpenReason() const override { return reason_; }
  bool open() override;
  void close() override;
  bool isOpen() const override { return open_; }
  qint64 bytesWaiting() override;
  QByteArray readAll() override;
  bool write(const QByteArray& bytes) override;
  // Like the real port: while a reply is expected, delivered bytes stay on
  // the line (no wake-up for them) until bytesWaiting() or readAll() asks.
  void expectReply(qint64 bytes) override;

  // Bytes put on the line by the device besides its replies.
  void inject(const QByteArray& bytes) { rx_ += bytes; }
  // Noise on the line: changes the device's bytes on their way to the
  // receive buffer (applied to each delivery).
  std::function<QByteArray(QByteArray)> leitung;

  struct Write {
    int port;
    QByteArray bytes;
    qint64 tick;
    QString adapter;  // empty for a numbered port
  };
  std::vector<Write> writes;
  std::vector<int> opened;     // port numbers of successful opens of numbered ports, in order
  std::vector<QString> tried;  // every open: "COM3" or the adapter's path, in order
  qint64 bytesPerWait = -1;
  std::vector<qint64> replyHints;  // every expectReply() call, in order
  bool honourHints = true;

 private:
  sim::SimTester* tester() const;
  void deliver(qint64 max);

  FakeEventPump& pump_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::map<int, sim::SimTester*> testers_;
  std::set<int> missing_;
  std::vector<std::pair<QString, sim::SimTester*>> adapters_;
  std::map<QString, QString> refused_;
  QString reason_;
  int number_ = 1;
  QString adapter_;
  bool open_ = false;
  bool vanished_ = false;
  QByteArray rx_;
  QByteArray line_;  // delivered while a reply is expected, not yet taken in
  qint64 expected_ = 0;
};

// Holds back what a simulated tester answers and puts it on the line a set
// number of ticks after the command went out: a sender that set its tick
// counter to 0 on writing finds the reply at its first look with the counter
// at `delay` (>= 1). A reply still held when the next command goes out is
// dropped, as if the device answered only the latest command. Commands for
// which `delay` gives 0 get their reply at the next wait.
class DelayedReplies {
 public:
  DelayedReplies(FakeEventPump& pump, SimulatedPort& port, sim::SimTester& tester);
  std::function<int(const QByteArray& command)> delay;

 private:
  void onWait();

  FakeEventPump& pump_;
  SimulatedPort& port_;
  sim::SimTester& tester_;
  std::size_t seenWrites_ = 0;
  QByteArray held_;
};

// What a link told its owner, in order: its messages and the ports its
// search found.
struct LinkBerichte {
  std::vector<LinkMeldung> meldungen;
  std::vector<int> gefundenePorts;
  void verbinden(TesterLink& link) {
    link.onMeldung = [this](LinkMeldung m) { meldungen.push_back(m); };
    link.onPortFound = [this](int n) { gefundenePorts.push_back(n); };
  }
};
