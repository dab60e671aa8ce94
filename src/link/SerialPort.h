#pragma once

#include <QByteArray>
#include <QString>

// The serial port as the tester link uses it: a numbered port (1..16) that
// can be opened, polled for waiting bytes, read as a whole and written.
// Failures never throw: a failed open returns false, a failed count or read
// yields nothing, so an exchange then ends through its timeout.
class SerialPort {
 public:
  virtual ~SerialPort() = default;
  virtual void setPortNumber(int n) = 0;
  virtual int portNumber() const = 0;
  virtual bool open() = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  virtual qint64 bytesWaiting() = 0;
  // All waiting bytes; empties the receive buffer.
  virtual QByteArray readAll() = 0;
  virtual bool write(const QByteArray& bytes) = 0;
  // Hint from a wait for a reply of `bytes` bytes to the command just
  // written: the port need not wake the event loop for pieces of it before
  // the whole reply can have come in at line speed. bytesWaiting() and
  // readAll() still see every byte that has arrived whenever they are asked.
  // 0 ends the hint (the wait is over).
  virtual void expectReply(qint64 bytes) { (void)bytes; }
  // Why the last failed open failed (no such device, permission denied,
  // in use), naming the device; empty after a successful open.
  virtual QString lastOpenError() const { return {}; }
};
