#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// SIGTERM and SIGHUP (shutdown, logout, a closed terminal) as an event of the
// main loop: the handler only writes one byte into a socket pair; the
// notifier on its other end calls `beenden` from the event loop (or from a
// modal dialog's or a wait's loop, whichever runs), where everything may be
// done. One per process.
class Signalende : public QObject {
  Q_OBJECT
 public:
  explicit Signalende(QObject* parent = nullptr);
  ~Signalende() override;
  Signalende(const Signalende&) = delete;
  Signalende& operator=(const Signalende&) = delete;

  // Called once for the first signal; later ones are dropped.
  void setHandler(std::function<void()> beenden) { beenden_ = std::move(beenden); }
  // A signal has come.
  bool angefordert() const { return angefordert_; }
  // The handlers are in place.
  bool bereit() const { return notifier_ != nullptr; }

 private:
  void gelesen();

  QSocketNotifier* notifier_ = nullptr;
  std::function<void()> beenden_;
  bool angefordert_ = false;
};

// Closes every modal dialog and message box (rejected): an end that asks
// nothing must not wait for them.
void modaleDialogeSchliessen();
