#pragma once

#include <QByteArray>
#include <QProcess>

// A child process, killed whatever happens in the test.
struct Kind {
  QProcess p;
  ~Kind() {
    if (p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished(5000);
    }
  }
  // The next line of its output, without the line end; empty after `ms` of silence.
  QByteArray zeile(int ms = 15000) {
    while (!p.canReadLine())
      if (!p.waitForReadyRead(ms)) return {};
    return p.readLine().trimmed();
  }
};
