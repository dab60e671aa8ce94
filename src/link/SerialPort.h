#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// A USB serial adapter as udev names it. `path` is what is stored and
// opened: its link in /dev/serial/by-id (the name survives plugging it into
// another socket), or the device itself when udev gave it no such name.
struct SerialAdapter {
  QString path;    // /dev/serial/by-id/usb-FTDI_..., or /dev/ttyUSB0
  QString name;    // the file name of path: usb-FTDI_..., ttyUSB0
  QString device;  // the device path leads to now: /dev/ttyUSB0
  bool operator==(const SerialAdapter&) const = default;
};

// The serial port as the tester link uses it: a numbered port (1..16), or a
// USB serial adapter, that can be opened, polled for waiting bytes, read as a
// whole and written.
// Failures never throw: a failed open returns false, a failed count or read
// yields nothing, so an exchange then ends through its timeout.
class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Selects numbered port n (and leaves an adapter chosen before).
  virtual void setPortNumber(int n) = 0;
  virtual int portNumber() const = 0;
  // The adapters present now, in the order a search tries them. A port
  // without adapters (the in-memory ports of tests) has none.
  virtual std::vector<SerialAdapter> adapters() { return {}; }
  // Selects the adapter at `path` (SerialAdapter::path) until the next
  // setPortNumber(); an empty path selects the numbered port again.
  virtual void setAdapter(const QString& path) { (void)path; }
  // The adapter selected, empty while a numbered port is.
  virtual QString adapter() const { return {}; }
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
  // The same reason without the device's name ("Permission denied").
  virtual QString lastOpenReason() const { return lastOpenError(); }
};
