#pragma once

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include "link/SerialPort.h"

// Every command and reply on the tester's port, as hex with a time stamp;
// off unless switched on, e.g. QT_LOGGING_RULES="r5d.link=true".
Q_DECLARE_LOGGING_CATEGORY(lcLink)

// Where port n lives: DIR/ports/COMn when that link exists (a simulated
// tester), otherwise the platform's n-th serial port.
QString portDevicePath(int n, const QString& dataDir);

// The longest reply the program waits for as a whole: 99 cycle frames and
// the acknowledgement.
inline constexpr qint64 LongestReply = 99LL * 389 + 1;

// Production port: QSerialPort at 115200 8N1 without flow control.
class QtSerialPort : public SerialPort {
 public:
  explicit QtSerialPort(QString dataDir);
  ~QtSerialPort() override;

  void setPortNumber(int n) override { number_ = n; }
  int portNumber() const override { return number_; }
  bool open() override;
  void close() override;
  bool isOpen() const override { return port_.isOpen(); }
  qint64 bytesWaiting() override;
  QByteArray readAll() override;
  bool write(const QByteArray& bytes) override;
  QString lastOpenError() const override { return lastOpenError_; }
  // Switches the port's read notifier off until the reply can be complete
  // (bytes x 10 bits at 115200 baud, from the end of the last write), so
  // that the event loop sleeps through the pieces the line delivers.
  void expectReply(qint64 bytes) override;

  static constexpr int BitsPerByte = 10;  // 8N1: start, eight data bits, stop
  static constexpr qint64 Baud = 115200;

 private:
  // Moves what the driver holds into the port's buffer while the notifier is off.
  void takeHeld();
  // Switches the notifier back on.
  void release();

  QString dataDir_;
  QString lastOpenError_;
  int number_ = 1;
  QSerialPort port_;
  QElapsedTimer sinceWrite_;
  QTimer holdTimer_;
  QPointer<QSocketNotifier> held_;  // the read notifier while it is off
};
