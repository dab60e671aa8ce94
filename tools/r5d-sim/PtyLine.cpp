/*
 * Bridges a pseudo-terminal to the simulated tester. open creates the pty, makes its far end raw,
 * sets the master nonblocking and watches it with a read and a write notifier. onReadable drains
 * the master into tester_.receive, then flushTester moves the replies out. Unpaced, all queued
 * output goes into pending_ at once; paced, the timer's pump hands over at most BytesPerSlice
 * bytes a tick. onWritable writes pending_ until the kernel takes no more, and wakes again only
 * while bytes remain, so open must have succeeded before any reply is flushed.
 */
#include "PtyLine.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "sim/SimTester.h"

namespace {
// 115200 baud, 10 bits a byte: 11520 bytes a second, 115 per 10 ms slice.
constexpr int PaceMilliseconds = 10;
constexpr int BytesPerSlice = 115;
}  // namespace

PtyLine::PtyLine(sim::SimTester& tester) : tester_(tester) {
  paceTimer_.setInterval(PaceMilliseconds);
  // A precise timer keeps each slice close to 10 ms, so the rate stays near 115 bytes a slice.
  paceTimer_.setTimerType(Qt::PreciseTimer);
  connect(&paceTimer_, &QTimer::timeout, this, [this] { pump(); });
}

PtyLine::~PtyLine() {
  // The notifiers go before the descriptors they watch are closed.
  readNotifier_.reset();
  writeNotifier_.reset();
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

bool PtyLine::open(QString* error) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  // Descriptors opened before a failure are closed by the destructor, not here.
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    *error = QStringLiteral("cannot create a pseudo-terminal: %1").arg(std::strerror(errno));
    return false;
  }
  const char* name = ::ptsname(master_);
  if (!name) {
    *error = QStringLiteral("no name for the pseudo-terminal");
    return false;
  }
  slavePath_ = QString::fromLocal8Bit(name);
  slave_ = ::open(name, O_RDWR | O_NOCTTY);
  if (slave_ < 0) {
    *error = QStringLiteral("cannot open %1: %2").arg(slavePath_, std::strerror(errno));
    return false;
  }
  // Raw line: no echo, no translation of CR/LF, no signals from control bytes.
  termios t{};
  // When tcgetattr fails the line keeps its default settings and open still succeeds.
  if (::tcgetattr(slave_, &t) == 0) {
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B115200);
    ::cfsetospeed(&t, B115200);
    ::tcsetattr(slave_, TCSANOW, &t);
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  readNotifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
  connect(readNotifier_.get(), &QSocketNotifier::activated, this, [this] { onReadable(); });
  writeNotifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Write);
  // Off until onWritable leaves bytes behind; a writable master would otherwise wake the loop all
  // the time.
  writeNotifier_->setEnabled(false);
  connect(writeNotifier_.get(), &QSocketNotifier::activated, this, [this] { onWritable(); });
  return true;
}

void PtyLine::onReadable() {
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      tester_.receive(QByteArray(buf, n));
      continue;
    }
    // End of file and any error also end the loop; errno is not looked at.
    break;  // EAGAIN: all read
  }
  // Replies to what just arrived go out in the same pass.
  flushTester();
}

void PtyLine::flushTester() {
  if (tester_.pendingOutput() == 0) return;
  if (paced_) {
    // Paced, the bytes stay in the tester until pump takes them.
    if (!paceTimer_.isActive()) paceTimer_.start();
    return;
  }
  pending_ += tester_.takeOutput();
  onWritable();
}

void PtyLine::pump() {
  if (tester_.pendingOutput() == 0 && pending_.isEmpty()) {
    paceTimer_.stop();
    return;
  }
  // A new slice is taken only once the last one is fully written: if 40 of 115 bytes were refused,
  // the next tick writes just those 40.
  if (pending_.isEmpty()) pending_ = tester_.takeOutput(BytesPerSlice);
  onWritable();
}

void PtyLine::onWritable() {
  while (!pending_.isEmpty()) {
    const ssize_t n = ::write(master_, pending_.constData(), pending_.size());
    if (n <= 0) break;  // the far end's buffer is full: wait for room
    pending_.remove(0, n);
  }
  writeNotifier_->setEnabled(!pending_.isEmpty());
}
