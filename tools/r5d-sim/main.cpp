// r5d-sim: the simulated R5D tester on a pseudo-terminal, linked as
// DIR/ports/COMn so that the program finds it as port n.
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "PtyLine.h"
#include "SimConsole.h"
#include "SimPanel.h"
#include "sim/Cable.h"
#include "sim/SimTester.h"

namespace {

char g_linkPath[4096];
char g_linkTarget[4096];

// Removes the port link if it still points at our pty; async-signal-safe.
void removeLink() {
  if (!g_linkPath[0]) return;
  char buf[sizeof g_linkTarget];
  const ssize_t n = ::readlink(g_linkPath, buf, sizeof buf - 1);
  if (n > 0) {
    buf[n] = '\0';
    if (std::strcmp(buf, g_linkTarget) == 0) ::unlink(g_linkPath);
  }
}

void onSignal(int) {
  removeLink();
  ::_exit(0);
}

int usage() {
  std::fprintf(stderr,
               "usage: r5d-sim --data-dir DIR --port N [--cable FILE] [--bounce N] [--pace] [--panel]\n"
               "  links a simulated tester as DIR/ports/COMN; commands on standard input:\n"
               "  plug FILE, unplug, loose POINTS, silent|deaf|lf [on|off], badsum K, short K, status, quit\n"
               "  --panel also opens a control panel window (needs a display)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The panel needs the window system; the console alone does not.
  bool panel = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--panel") == 0) panel = true;
  std::unique_ptr<QCoreApplication> appPtr =
      panel ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
  QCoreApplication& app = *appPtr;
  QStringList args = app.arguments().mid(1);
  QString dataDir, cableFile;
  int port = 0, bounce = 0;
  bool paced = false;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--data-dir" && hasValue) {
      dataDir = args[++i];
    } else if (a == "--port" && hasValue) {
      port = args[++i].toInt();
    } else if (a == "--cable" && hasValue) {
      cableFile = args[++i];
    } else if (a == "--bounce" && hasValue) {
      bounce = args[++i].toInt();
    } else if (a == "--pace") {
      paced = true;
    } else if (a == "--panel") {
      // handled above
    } else {
      return usage();
    }
  }
  if (dataDir.isEmpty() || port < 1 || port > 16) return usage();

  sim::SimTester tester;
  if (!cableFile.isEmpty()) {
    QString error;
    const auto cable = sim::loadCableFile(cableFile, &error);
    if (!cable) {
      std::fprintf(stderr, "r5d-sim: %s\n", qPrintable(error));
      return 1;
    }
    tester.plug(*cable, bounce);
  }

  PtyLine line(tester);
  line.setPaced(paced);
  QString error;
  if (!line.open(&error)) {
    std::fprintf(stderr, "r5d-sim: %s\n", qPrintable(error));
    return 1;
  }

  const QString portsDir = QDir(dataDir).absoluteFilePath("ports");
  const QString linkPath = QDir(portsDir).filePath(QStringLiteral("COM%1").arg(port));
  if (!QDir().mkpath(portsDir)) {
    std::fprintf(stderr, "r5d-sim: cannot create %s\n", qPrintable(portsDir));
    return 1;
  }
  const QFileInfo existing(linkPath);
  if (existing.exists() && !existing.isSymLink()) {
    std::fprintf(stderr, "r5d-sim: %s exists and is not a port link; not touching it\n",
                 qPrintable(linkPath));
    return 1;
  }
  QFile::remove(linkPath);  // a stale link of an earlier run
  if (::symlink(qPrintable(line.slavePath()), qPrintable(linkPath)) != 0) {
    std::fprintf(stderr, "r5d-sim: cannot link %s: %s\n", qPrintable(linkPath), std::strerror(errno));
    return 1;
  }
  std::snprintf(g_linkPath, sizeof g_linkPath, "%s", qPrintable(linkPath));
  std::snprintf(g_linkTarget, sizeof g_linkTarget, "%s", qPrintable(line.slavePath()));
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::signal(SIGHUP, onSignal);

  std::printf("r5d-sim: COM%d -> %s (%s)\n", port, qPrintable(line.slavePath()), qPrintable(linkPath));
  std::fflush(stdout);

  // Commands on standard input; end of input keeps the simulator running
  // (it may be started in the background), only "quit" or a signal ends it.
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QByteArray inBuf;
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buf[1024];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
      input.setEnabled(false);
      return;
    }
    inBuf.append(buf, n);
    qsizetype nl;
    while ((nl = inBuf.indexOf('\n')) >= 0) {
      const QString cmd = QString::fromLocal8Bit(inBuf.left(nl));
      inBuf.remove(0, nl + 1);
      bool quit = false;
      const QString answer = runSimCommand(tester, cmd, &quit);
      if (!answer.isEmpty()) std::printf("%s\n", qPrintable(answer));
      std::fflush(stdout);
      if (quit) app.quit();
    }
  });

  std::unique_ptr<SimPanel> window;
  if (panel) {
    // Closing the panel leaves the tester attached; it ends with the program's run.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    window = std::make_unique<SimPanel>(tester,
                                        cableFile.isEmpty() ? QStringLiteral(R5D_SAMPLE_CABLE) : cableFile);
    window->setWindowFlag(Qt::WindowStaysOnTopHint);
    window->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect r = screen->availableGeometry();
      window->move(r.right() - window->frameGeometry().width() - 20, r.top() + 140);
    }
    window->show();
  }

  const int rc = app.exec();
  window.reset();
  removeLink();
  return rc;
}
