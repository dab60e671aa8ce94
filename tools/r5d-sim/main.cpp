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

#include "CommandLine.h"
#include "PanelPlatz.h"
#include "PtyLine.h"
#include "SimConsole.h"
#include "SimPanel.h"
#include "common/Installation.h"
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

// With the panel a signal ends the event loop, so the panel can give its
// column of the screen back; if the loop does not end soon, end at once.
int g_quitPipe[2] = {-1, -1};
void onSignalPanel(int) {
  const char c = 'q';
  if (::write(g_quitPipe[1], &c, 1) != 1) onSignal(0);
  ::alarm(2);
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
  CommandLine cl(QStringLiteral("r5d-sim"), QString(),
                 QStringLiteral("Links a simulated tester as DIR/ports/COMN. Commands on standard input:\n"
                                "  plug FILE [bounce N], unplug, loose POINTS, silent|deaf|lf [on|off],\n"
                                "  badsum K, short K, status, quit"));
  cl.addOption(QStringLiteral("--data-dir"), QStringLiteral("DIR"), QStringLiteral("the data folder (must exist)"));
  cl.addOption(QStringLiteral("--port"), QStringLiteral("N"), QStringLiteral("the port number, 1 to 16"));
  cl.addOption(QStringLiteral("--cable"), QStringLiteral("FILE"), QStringLiteral("plug the cable of FILE"));
  cl.addOption(QStringLiteral("--bounce"), QStringLiteral("N"),
               QStringLiteral("the first N readings flicker as while plugging"));
  cl.addFlag(QStringLiteral("--pace"), QStringLiteral("deliver replies at the real line speed"));
  cl.addFlag(QStringLiteral("--panel"), QStringLiteral("also open a control panel window (needs a display)"));
  if (!cl.parse(app.arguments().mid(1), 0, 0)) return cl.exitCode();
  if (!cl.isSet(QStringLiteral("--data-dir"))) return cl.fail(QStringLiteral("--data-dir is required"));
  if (!cl.isSet(QStringLiteral("--port"))) return cl.fail(QStringLiteral("--port is required"));
  int port = 0, bounce = 0;
  if (!cl.intValue(QStringLiteral("--port"), 1, 16, 0, &port) ||
      !cl.intValue(QStringLiteral("--bounce"), 0, 1000000, 0, &bounce))
    return cl.exitCode();
  const QString dataDir = cl.value(QStringLiteral("--data-dir"));
  const QString cableFile = cl.value(QStringLiteral("--cable"));
  const bool paced = cl.isSet(QStringLiteral("--pace"));
  // The data folder is the program's; the simulator only adds its port link.
  if (!QFileInfo(dataDir).isDir()) {
    std::fprintf(stderr, "r5d-sim: %s is not an existing folder\n", qPrintable(dataDir));
    return 1;
  }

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
  if (!QFileInfo(portsDir).isDir() && !QDir().mkdir(portsDir)) {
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
  SimZeilenleser zeilen;
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buf[1024];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
      input.setEnabled(false);
      return;
    }
    zeilen.einlesen(
        QByteArrayView(buf, n),
        [&](const QByteArray& zeile) {
          bool quit = false;
          const QString answer = runSimCommand(tester, QString::fromLocal8Bit(zeile), &quit);
          if (!answer.isEmpty()) std::printf("%s\n", qPrintable(answer));
          std::fflush(stdout);
          if (quit) app.quit();
        },
        [] {
          std::fprintf(stderr, "r5d-sim: a command line longer than %d bytes; ignored\n",
                       int(SimZeilenleser::MaxZeile));
        });
  });

  std::unique_ptr<SimPanel> window;
  std::unique_ptr<QSocketNotifier> quitNotifier;
  if (panel && ::pipe(g_quitPipe) == 0) {
    quitNotifier = std::make_unique<QSocketNotifier>(g_quitPipe[0], QSocketNotifier::Read);
    QObject::connect(quitNotifier.get(), &QSocketNotifier::activated, &app, [&app] { app.quit(); });
    std::signal(SIGALRM, onSignal);
    std::signal(SIGINT, onSignalPanel);
    std::signal(SIGTERM, onSignalPanel);
    std::signal(SIGHUP, onSignalPanel);
  }
  if (panel) {
    // Closing the panel leaves the tester attached; it ends with the program's run.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    window = std::make_unique<SimPanel>(
        tester, cableFile.isEmpty()
                    ? beispielkabel(QCoreApplication::applicationDirPath(), QStringLiteral(R5D_SAMPLE_CABLE))
                    : cableFile);
    window->setWindowFlag(Qt::WindowStaysOnTopHint);
    window->adjustSize();
    // Beside the program's maximised window: the panel takes a column at the
    // right edge of the whole screen and keeps it free of other windows.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect r = screen->geometry();
      window->move(panelplatz::ort(r, window->frameGeometry().size()));
      panelplatz::reservieren(*window, r, window->frameGeometry().width());
    }
    window->show();
  }

  const int rc = app.exec();
  panelplatz::freigeben();
  window.reset();
  removeLink();
  return rc;
}
