// SIGTERM and SIGHUP end the program as "Beenden" does, without questions:
// the real program as a child process, and the pieces in this process.
#include <gtest/gtest.h>

#include <signal.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "app/Signalende.h"
#include "store/DataFolder.h"
#include "support/Kindprozess.h"
#include "ui/QtMessageSink.h"

namespace {

bool warten(const std::function<bool()>& bis, int ms) {
  QElapsedTimer t;
  t.start();
  while (!bis()) {
    if (t.elapsed() > ms) return false;
    QThread::msleep(20);
  }
  return true;
}

// The program started on a data folder, its main window up and idle; the
// signal ends it with exit 0, the database closed and checkpointed (nothing
// beside it) and the note of a clean end written.
TEST(Signalende, SigtermAndSighupEndTheIdleProgramCleanly) {
  for (const int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGHUP");
    QTemporaryDir dir, konfig;
    QString fehler;
    ASSERT_TRUE(initDataFolder(dir.path(), &fehler)) << fehler.toStdString();
    const QString db = databasePath(dir.path());
    Kind k;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), konfig.path());
    k.p.setProcessEnvironment(env);
    k.p.start(QStringLiteral(R5D_XP_BINARY), {QStringLiteral("--data-dir"), dir.path()});
    ASSERT_TRUE(k.p.waitForStarted(5000));
    // The database is open for writing once its log lies beside it; the
    // window is up a moment later.
    ASSERT_TRUE(warten([&] { return QFileInfo::exists(db + "-wal"); }, 20000)) << "the program did not start";
    QThread::msleep(700);
    ASSERT_EQ(k.p.state(), QProcess::Running);
    ASSERT_EQ(::kill(pid_t(k.p.processId()), sig), 0);
    ASSERT_TRUE(k.p.waitForFinished(5000)) << "still running 5 s after the signal";
    EXPECT_EQ(k.p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(k.p.exitCode(), 0) << k.p.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(dir.path()).filePath(".Doviruvi.mdb.sauber")));
    for (const char* beiwerk : {"-wal", "-shm", "-journal"})
      EXPECT_FALSE(QFileInfo::exists(db + beiwerk)) << beiwerk;
  }
}

// In a modal dialog's loop the signal closes the dialog and every message
// box; boxes asked for afterwards are answered without being shown, No to a
// question.
TEST(Signalende, TheSignalClosesDialogsAndBoxesWithoutAnAnswerOfYes) {
  QtMessageSink sink;
  Signalende signalende;
  ASSERT_TRUE(signalende.bereit());
  int gerufen = 0;
  signalende.setHandler([&] {
    ++gerufen;
    sink.beenden();
    modaleDialogeSchliessen();
  });
  QDialog dialog;
  int frage = -1;
  // In the dialog, a question box; the signal comes while it is open.
  QTimer::singleShot(0, &dialog, [&] {
    QTimer::singleShot(50, [] { ::raise(SIGTERM); });
    // Fails safe: nothing may be left open, whatever happens.
    QTimer::singleShot(10000, [] {
      while (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    MessageBoxRequest r;
    r.text = QStringLiteral("Wirklich?");
    r.flags = MsgFlags::YesNo | MsgFlags::Question;  // Yes is the default button
    frage = sink.show(r);
  });
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_EQ(frage, MsgAnswer::No);
  EXPECT_EQ(gerufen, 1);
  EXPECT_TRUE(signalende.angefordert());
  // A box shown after all the same would wait for a click: it is closed and
  // counted, so that the test fails instead of hanging.
  QTimer wache;
  wache.setInterval(200);
  int gezeigt = 0;
  QObject::connect(&wache, &QTimer::timeout, [&gezeigt] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      ++gezeigt;
      box->done(0);
    }
  });
  wache.start();
  MessageBoxRequest danach;
  danach.flags = MsgFlags::YesNo;
  EXPECT_EQ(sink.show(danach), MsgAnswer::No);
  danach.flags = MsgFlags::OkOnly;
  EXPECT_EQ(sink.show(danach), MsgAnswer::Ok);
  EXPECT_EQ(gezeigt, 0) << "boxes after the signal are not shown";
}

}  // namespace
