#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// One run of the built `r5d`: its exit status (-1 when it crashed or hung
// and was killed) and what it printed.
struct R5dLauf {
  int exitCode = -1;
  QString out, err;
};

// Runs `r5d args` with `eingabe` on its standard input (then closed), in
// `workDir` when given, and waits up to `wartenMs`.
inline R5dLauf r5dLaufen(const QStringList& args, const QByteArray& eingabe = {}, const QString& workDir = {},
                         int wartenMs = 60000) {
  QProcess p;
  if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
  p.start(QStringLiteral(R5D_BINARY), args);
  if (!eingabe.isEmpty()) p.write(eingabe);
  p.closeWriteChannel();
  R5dLauf r;
  if (!p.waitForFinished(wartenMs)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}
