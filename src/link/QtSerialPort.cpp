#include "link/QtSerialPort.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#endif

Q_LOGGING_CATEGORY(lcLink, "r5d.link", QtInfoMsg)

namespace {

QString stamp() { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")); }

// "12:04:05.120 COM2 > 02 45 47 03": > written, < read.
void logBytes(const QString& port, const char* direction, const QByteArray& bytes) {
  qCDebug(lcLink).noquote() << stamp() << port << direction
                            << QString::fromLatin1(bytes.toHex(' ').toUpper());
}

}  // namespace

QString portDevicePath(int n, const QString& dataDir) {
  if (n < 1) return {};
  if (!dataDir.isEmpty()) {
    const QString link = QDir(dataDir).absoluteFilePath(QStringLiteral("ports/COM%1").arg(n));
    const QFileInfo fi(link);
    if (fi.isSymLink() || fi.exists()) return link;
  }
#ifdef Q_OS_WIN
  return QStringLiteral("COM%1").arg(n);
#else
  return QStringLiteral("/dev/ttyS%1").arg(n - 1);
#endif
}

QtSerialPort::QtSerialPort(QString dataDir) : dataDir_(std::move(dataDir)) {
  static_assert(65536 >= LongestReply);
  port_.setReadBufferSize(65536);
  // A port that vanishes (unplugged adapter, simulator gone) is closed, so
  // that its dead descriptor cannot wake the event loop over and over; the
  // exchange then ends through its timeout.
  QObject::connect(&port_, &QSerialPort::errorOccurred, [this](QSerialPort::SerialPortError e) {
    if (e == QSerialPort::ResourceError && port_.isOpen()) close();
  });
  holdTimer_.setSingleShot(true);
  holdTimer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&holdTimer_, &QTimer::timeout, [this] { holdEnded(); });
}

QtSerialPort::~QtSerialPort() { close(); }

QString QtSerialPort::label() const {
  return adapter_.isEmpty() ? QStringLiteral("COM%1").arg(number_) : QFileInfo(adapter_).fileName();
}

bool QtSerialPort::open() {
  if (port_.isOpen()) port_.close();
  const QString path = adapter_.isEmpty() ? portDevicePath(number_, dataDir_) : adapter_;
  // "COM3 (/dev/ttyS2)", or the adapter's path.
  const QString named = adapter_.isEmpty() ? QStringLiteral("COM%1 (%2)").arg(number_).arg(path) : adapter_;
  if (path.isEmpty()) {
    lastOpenReason_ = QStringLiteral("no such port");
    lastOpenError_ = QStringLiteral("COM%1: %2").arg(number_).arg(lastOpenReason_);
    qCDebug(lcLink).noquote() << stamp() << lastOpenError_;
    return false;
  }
  port_.setPortName(path);
  port_.setBaudRate(QSerialPort::Baud115200);
  port_.setDataBits(QSerialPort::Data8);
  port_.setParity(QSerialPort::NoParity);
  port_.setStopBits(QSerialPort::OneStop);
  port_.setFlowControl(QSerialPort::NoFlowControl);
  if (!port_.open(QIODevice::ReadWrite)) {
    lastOpenReason_ = port_.errorString();
    lastOpenError_ = QStringLiteral("%1: %2").arg(named, lastOpenReason_);
    qCDebug(lcLink).noquote() << stamp() << "open failed:" << lastOpenError_;
    port_.clearError();
    return false;
  }
  lastOpenError_.clear();
  lastOpenReason_.clear();
  qCDebug(lcLink).noquote() << stamp() << named << "open";
  // A pseudo-terminal refuses the modem-line ioctls; that is harmless.
  if (port_.error() == QSerialPort::UnsupportedOperationError) port_.clearError();
  return true;
}

void QtSerialPort::close() {
  release();
  taken_.clear();
  expected_ = 0;
  hold_->forget();
  if (port_.isOpen()) port_.close();
  port_.clearError();
}

qint64 QtSerialPort::bytesWaiting() {
  if (!port_.isOpen()) return 0;
  takeHeld();
  return arrived();
}

qint64 QtSerialPort::arrived() {
  const qint64 n = taken_.size() + port_.bytesAvailable();
  if (expected_ > 0 && n >= expected_ && hold_->watching() && sinceWrite_.isValid())
    hold_->completedAfter(expected_, sinceWrite_.elapsed());
  return n;
}

QByteArray QtSerialPort::readAll() {
  if (!port_.isOpen()) return {};
  release();
  arrived();
  QByteArray bytes = std::move(taken_);
  taken_ = QByteArray();
  bytes += port_.readAll();
  expected_ = 0;
  hold_->forget();
  if (!bytes.isEmpty()) logBytes(label(), "<", bytes);
  return bytes;
}

bool QtSerialPort::write(const QByteArray& bytes) {
  if (!port_.isOpen()) return false;
  logBytes(label(), ">", bytes);
  qint64 written = 0;
#ifdef Q_OS_UNIX
  // Commands are short: handed to the driver at once. Going through the
  // port's write buffer would switch its write notifier on and off around
  // every command, two extra rounds of the event loop each time.
  if (port_.bytesToWrite() == 0) {
    while (written < bytes.size()) {
      const ssize_t n = ::write(port_.handle(), bytes.constData() + written, bytes.size() - written);
      if (n > 0)
        written += n;
      else if (n < 0 && errno == EINTR)
        continue;
      else
        break;  // the driver's buffer is full (or the port failed): the rest goes the buffered way
    }
    if (written == bytes.size()) {
      sinceWrite_.start();
      return true;
    }
  }
#endif
  const QByteArray rest = bytes.mid(written);
  if (port_.write(rest) != rest.size()) return false;
  // Hand them to the driver now rather than on the next event-loop turn.
  port_.flush();
  sinceWrite_.start();
  return true;
}

void QtSerialPort::expectReply(qint64 bytes) {
  release();
  expected_ = 0;
  hold_->forget();
#ifdef Q_OS_UNIX
  if (bytes <= 1 || !port_.isOpen() || !sinceWrite_.isValid()) return;
  expected_ = bytes;
  hold_ = &holds_[bytes];
  const qint64 due = hold_->holdMs(bytes) - sinceWrite_.elapsed();
  if (due <= 0) return;
  for (QSocketNotifier* n : port_.findChildren<QSocketNotifier*>(Qt::FindDirectChildrenOnly)) {
    if (n->type() != QSocketNotifier::Read || !n->isEnabled()) continue;
    // From here on takeHeld() reads the driver itself: what the port has
    // buffered so far goes first. (Reading the port switches its notifier
    // on, so this comes before the notifier goes off.)
    taken_ += port_.readAll();
    n->setEnabled(false);
    held_ = n;
    holdTimer_.start(static_cast<int>(due));
    return;
  }
#else
  (void)bytes;
#endif
}

void QtSerialPort::holdEnded() {
  takeHeld();
  hold_->ended(expected_ > 0 && arrived() >= expected_);
  // Read just now: the notifier reports whatever comes after.
  QPointer<QSocketNotifier> n = held_;
  held_ = nullptr;
  if (n && port_.isOpen()) n->setEnabled(true);
}

void QtSerialPort::takeHeld() {
#ifdef Q_OS_UNIX
  if (!held_ || !port_.isOpen()) return;
  // The descriptor does not block: a short read means the driver is empty.
  // A failed read leaves the failure to the port, once its notifier is back.
  for (;;) {
    char buf[4096];
    const ssize_t n = ::read(port_.handle(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    taken_.append(buf, n);
    if (n < static_cast<ssize_t>(sizeof buf)) return;
  }
#endif
}

void QtSerialPort::release() {
  holdTimer_.stop();
  if (!held_) return;
  takeHeld();
  QPointer<QSocketNotifier> n = held_;
  held_ = nullptr;
  if (n && port_.isOpen()) n->setEnabled(true);
}
