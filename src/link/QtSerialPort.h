#pragma once

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <map>

#include "link/ReplyHold.h"
#include "link/SerialAdapters.h"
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

  void setPortNumber(int n) override {
    number_ = n;
    adapter_.clear();
  }
  int portNumber() const override { return number_; }
  std::vector<SerialAdapter> adapters() override { return serialAdapters(folders_); }
  void setAdapter(const QString& path) override { adapter_ = path; }
  QString adapter() const override { return adapter_; }
  // Where the adapters are looked for (by default DeviceFolders::fromEnvironment()).
  void setDeviceFolders(const DeviceFolders& folders) { folders_ = folders; }
  const DeviceFolders& deviceFolders() const { return folders_; }
  bool open() override;
  void close() override;
  bool isOpen() const override { return port_.isOpen(); }
  qint64 bytesWaiting() override;
  QByteArray readAll() override;
  bool write(const QByteArray& bytes) override;
  QString lastOpenError() const override { return lastOpenError_; }
  QString lastOpenReason() const override { return lastOpenReason_; }
  // Switches the port's read notifier off until the reply can be complete
  // (its line time at 115200 baud from the end of the last write, plus the
  // lateness learned from earlier replies: see ReplyHold), so that the event
  // loop sleeps through the pieces the line delivers and wakes once.
  void expectReply(qint64 bytes) override;

  static constexpr int BitsPerByte = ReplyHold::BitsPerByte;
  static constexpr qint64 Baud = ReplyHold::Baud;

  // The learned hold of the reply length awaited last, and of a given length
  // (for tests and benchmarks).
  const ReplyHold& replyHold() const { return *hold_; }
  const ReplyHold& replyHold(qint64 bytes) { return holds_[bytes]; }

 private:
  // Reads what the driver holds into taken_ while the notifier is off: one
  // read() a look, no poll.
  void takeHeld();
  // Switches the notifier back on.
  void release();
  // The hold's timer ran out.
  void holdEnded();
  // Bytes arrived so far: taken_ and the port's own buffer. Tells the hold
  // when a reply it ended too early for is complete.
  qint64 arrived();
  // "COM3", or the adapter's name, for the log.
  QString label() const;

  QString dataDir_;
  DeviceFolders folders_ = DeviceFolders::fromEnvironment();
  QString lastOpenError_;
  QString lastOpenReason_;
  int number_ = 1;
  QString adapter_;  // the adapter's path while one is selected
  QSerialPort port_;
  QElapsedTimer sinceWrite_;
  QTimer holdTimer_;
  QPointer<QSocketNotifier> held_;  // the read notifier while it is off
  // Bytes read while the notifier was off, with everything the port's buffer
  // held when it went off: all older than what the port buffers after it is
  // back on, so they come first.
  QByteArray taken_;
  qint64 expected_ = 0;  // length of the awaited reply, 0 when none
  // One hold per reply length: a reading and a measurement of several cycles
  // come in with lateness of their own (a tester measures before it answers),
  // and one length's lateness must not shorten or stretch the other's hold.
  std::map<qint64, ReplyHold> holds_;
  ReplyHold* hold_ = &holds_[0];  // the hold of the reply awaited last
};
