// Measures the start-up to the shown main window (single-instance lock, temp
// folder, compaction, open, captions, purge, status field, show) on a database
// of 2,000 projects with 60 stored connections each.
//
//   startup_bench [RUNS]      prints each run and the median in milliseconds

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/MainDialogs.h"
#include "app/Mainform.h"
#include "app/StartUp.h"
#include "common/AppState.h"
#include "common/MessageSink.h"
#include "link/QtEventPump.h"
#include "store/DataFolder.h"
#include "store/Datenbank.h"
#include "store/Meldungen.h"

namespace {

struct NoDialogs : MainDialogs {
  void login() override {}
  void testers() override {}
  void customers() override {}
  void setup(MainWindowAccess&) override {}
  void about() override {}
};

struct PrintSink : MessageSink {
  int show(const MessageBoxRequest& r) override {
    std::fprintf(stderr, "box: %s\n", qPrintable(r.text));
    return MsgAnswer::Ok;
  }
};

bool fill(const QString& dir) {
  QString err;
  if (!initDataFolder(dir, &err)) return false;
  auto db = Datenbank::open(databasePath(dir), &err);
  if (!db) return false;
  return db->transaction([&] {
    for (int p = 1; p <= 2000; ++p) {
      if (!db->exec("INSERT INTO Projekte VALUES(?, ?, 1, 1, 1, 'Adapter', 'Kabel', 'K-1', 1, 'A-1', 1, "
                    "16711680, 255, 16711935, 36095, 40960, 5, '', 0, 0, 1)",
                    {p, QStringLiteral("Projekt %1").arg(p)}))
        return false;
      for (int c = 0; c < 60; ++c) {
        const int pin1 = c % 96 + 1;
        if (!db->exec("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2, Geloescht) "
                      "VALUES (?, 1, ?, 2, ?, 0)",
                      {p, pin1, (c * 5) % 96 + 1}))
          return false;
      }
    }
    return true;
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

  QTemporaryDir data, temp;
  QElapsedTimer fillTimer;
  fillTimer.start();
  if (!fill(data.path())) {
    std::fprintf(stderr, "could not build the test database\n");
    return 1;
  }
  std::printf("database: 2000 projects x 60 connections, %.1f MB, built in %lld ms\n",
              QFileInfo(databasePath(data.path())).size() / 1e6, fillTimer.elapsed());

  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    t.start();
    AppState state;
    PrintSink sink;
    StartUpResult r = runStartUp(state, {data.path(), temp.path()}, sink);
    if (r.status != StartUpResult::Status::Ok) return 1;
    Meldungen meldungen(*r.db, state, sink);
    NoDialogs dialogs;
    QtEventPump pump;
    Mainform form(*r.db, state, meldungen, dialogs, pump);
    form.Form_Load();
    form.showMaximized();
    QApplication::processEvents();
    const double ms = t.nsecsElapsed() / 1e6;
    times.push_back(ms);
    std::printf("run %d: %.1f ms\n", i + 1, ms);
  }
  std::sort(times.begin(), times.end());
  std::printf("median start-up to shown main window: %.1f ms\n", times[times.size() / 2]);
  return 0;
}
