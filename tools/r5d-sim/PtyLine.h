#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <memory>

namespace sim {
class SimTester;
}

// A raw pseudo-terminal whose far end a program opens as its serial port.
// Bytes from the program go to the simulated tester; its replies go back,
// either at once or paced at 115200 baud (10 bits a byte).
class PtyLine : public QObject {
 public:
  explicit PtyLine(sim::SimTester& tester);
  ~PtyLine() override;

  // Opens the pty; false with a reason in *error.
  bool open(QString* error);
  QString slavePath() const { return slavePath_; }
  void setPaced(bool paced) { paced_ = paced; }

  // Moves queued replies of the tester to the line.
  void flushTester();

 private:
  void onReadable();
  void onWritable();
  void pump();

  sim::SimTester& tester_;
  int master_ = -1;
  int slave_ = -1;  // kept open so the master never sees a hang-up
  QString slavePath_;
  bool paced_ = false;
  QByteArray pending_;  // bytes handed over but not yet written
  std::unique_ptr<QSocketNotifier> readNotifier_;
  std::unique_ptr<QSocketNotifier> writeNotifier_;
  QTimer paceTimer_;
};
