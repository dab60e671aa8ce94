#pragma once

#include <QLoggingCategory>
#include <QSerialPort>
#include <QString>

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

 private:
  QString dataDir_;
  QString lastOpenError_;
  int number_ = 1;
  QSerialPort port_;
};
