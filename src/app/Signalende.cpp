/*
 * SIGTERM and SIGHUP become an event loop call through a static socket pair that the whole process
 * shares. The signal handler writes one byte to one end. A QSocketNotifier on the other end runs
 * gelesen, which drains the socket and calls the stored handler once.
 */
#include "app/Signalende.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <csignal>

namespace {

int paar[2] = {-1, -1};  // [0] written by the handler, [1] read by the notifier

extern "C" void signalGekommen(int) {
  // The write may change errno, and the interrupted code may be about to read errno.
  const int gesichert = errno;
  const char c = 1;
  // Non-blocking: a full pipe already holds a wake-up.
  [[maybe_unused]] const ssize_t n = ::write(paar[0], &c, 1);
  errno = gesichert;
}

}  // namespace

Signalende::Signalende(QObject* parent) : QObject(parent) {
  // A later instance keeps notifier_ null, so its bereit() is false and its destructor leaves the
  // first instance's handlers and sockets alone.
  if (paar[0] >= 0) return;  // one per process
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, paar) != 0) {
    qWarning("no handler for SIGTERM/SIGHUP: socketpair failed (%d)", errno);
    return;
  }
  ::fcntl(paar[0], F_SETFL, ::fcntl(paar[0], F_GETFL) | O_NONBLOCK);
  ::fcntl(paar[1], F_SETFL, ::fcntl(paar[1], F_GETFL) | O_NONBLOCK);
  notifier_ = new QSocketNotifier(paar[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &Signalende::gelesen);
  struct sigaction sa {};
  sa.sa_handler = signalGekommen;
  sigemptyset(&sa.sa_mask);
  // System calls interrupted by the signal restart instead of failing with EINTR.
  sa.sa_flags = SA_RESTART;
  for (const int s : {SIGTERM, SIGHUP}) ::sigaction(s, &sa, nullptr);
}

Signalende::~Signalende() {
  if (!notifier_) return;
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  // The default handlers are restored before the close, so a late signal cannot write to a closed
  // or reused descriptor.
  for (const int s : {SIGTERM, SIGHUP}) ::sigaction(s, &sa, nullptr);
  ::close(paar[0]);
  ::close(paar[1]);
  paar[0] = paar[1] = -1;
}

void Signalende::gelesen() {
  char puffer[16];
  // Every pending byte is read, so the notifier does not fire again for signals already counted.
  while (::read(paar[1], puffer, sizeof puffer) > 0) {
  }
  if (angefordert_) return;
  angefordert_ = true;
  if (beenden_) beenden_();
}

void modaleDialogeSchliessen() {
  // A dialog that refuses to close would be met again: each is tried once.
  QList<QWidget*> versucht;
  while (QWidget* w = QApplication::activeModalWidget()) {
    if (versucht.contains(w)) break;
    versucht << w;
    if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    else w->close();
  }
}
