// Measures the start-up to the shown main window (single-instance lock, temp
// folder, check and compaction, open, captions, purge, status field, show),
// in this process, on two databases:
//   big        5,000 projects with 200 stored connections each (1,000,000
//              rows, about 52 MB), built once into the cache file
//   delivered  what `r5d init` writes
// Each database is copied into a fresh data folder and started RUNS times in
// a row, each start ending as the program ends ("Beenden"). The first start
// of a folder finds no note of a clean end (a fresh copy, as after a crash);
// the following starts find the note the one before left. With --unclean
// every start finds no note; with --reclaim every start finds pages to
// reclaim (rows deleted after the previous start).
//
//   startup_bench [--runs N] [--cache FILE] [--only big|delivered] [--unclean] [--reclaim]
//
// The cache file defaults to startup_bench_big.mdb in the system temp folder.
// QApplication is created before the clock starts.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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
#include "store/Startpruefung.h"

namespace {

constexpr int Projects = 5000;
constexpr int ConnectionsPerProject = 200;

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

// Builds the big database at `path` through a folder beside it.
bool buildBig(const QString& path) {
  QTemporaryDir dir(QFileInfo(path).absolutePath() + QStringLiteral("/startup_bench-XXXXXX"));
  QString err;
  if (!dir.isValid() || !initDataFolder(dir.path(), &err)) return false;
  {
    auto db = Datenbank::open(databasePath(dir.path()), &err);
    if (!db) return false;
    const bool ok = db->transaction([&] {
      auto projekt = db->vorbereiten(
          "INSERT INTO Projekte VALUES(?, ?, 1, 1, 1, 'Adapter', 'Kabel', 'K-1', 1, 'A-1', 1, "
          "16711680, 255, 16711935, 36095, 40960, 5, '', 0, 0, 1)");
      auto verbindung = db->vorbereiten(
          "INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2, Geloescht) VALUES (?, ?, ?, ?, "
          "?, 0)");
      for (int p = 1; p <= Projects; ++p) {
        if (!projekt.exec({p, QStringLiteral("Projekt %1").arg(p)})) return false;
        for (int c = 0; c < ConnectionsPerProject; ++c) {
          const int a = (c + p) % 192, b = (c * 7 + p * 3 + 1) % 192;
          if (!verbindung.exec({p, a / 96 + 1, a % 96 + 1, b / 96 + 1, b % 96 + 1})) return false;
        }
      }
      return true;
    });
    if (!ok) return false;
  }
  QFile::remove(path);
  return QFile::copy(databasePath(dir.path()), path);
}

struct Start {
  double ms = -1;  // to the shown window
  bool ganz = false;
  bool komprimiert = false;
};

// One start to the shown main window and the program's end.
Start startOnce(const QString& dataDir, const QString& tempRoot) {
  QElapsedTimer t;
  t.start();
  AppState state;
  PrintSink sink;
  StartUpResult r = runStartUp(state, {dataDir, tempRoot, {}}, sink);
  if (r.status != StartUpResult::Status::Ok) return {};
  double ms = 0;
  SauberesEnde ende(r);
  {
    Meldungen meldungen(*r.db, state, sink);
    NoDialogs dialogs;
    QtEventPump pump;
    Mainform form(*r.speicher, state, meldungen, dialogs, pump);
    form.setQuitHandler([] {});
    form.Form_Load();
    form.showMaximized();
    QApplication::processEvents();
    ms = t.nsecsElapsed() / 1e6;
    form.mnuEnde_Click();
  }
  ende.sauber();
  return {ms, r.ganzGeprueft, r.komprimiert};
}

struct Figures {
  double median = 0, max = 0;
};

Figures figures(std::vector<double> times) {
  if (times.empty()) return {};
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.back()};
}

// Frees pages in the database (deleted stored connections of the last
// project) so that the next start has something to reclaim.
bool freePages(const QString& dataDir) {
  auto db = Datenbank::open(databasePath(dataDir));
  if (!db) return false;
  const int last = db->scalar("SELECT MAX(Projektnummer) FROM Verbindungen").toInt();
  return db->exec("INSERT INTO Messungen (Nr, Datum) VALUES (999999, ?)", {QString(200000, 'x')}) &&
         db->exec("DELETE FROM Messungen WHERE Nr = 999999") &&
         (last == 0 || db->exec("DELETE FROM Verbindungen WHERE Projektnummer = ?", {last}));
}

bool measure(const char* name, const QString& source, int runs, bool unclean, bool reclaim) {
  QTemporaryDir data, temp;
  if (!QFile::copy(source, databasePath(data.path()))) {
    std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
    return false;
  }
  QDir(data.path()).mkdir(QString::fromLatin1(ReportFolderName));
  std::printf("%s: %.1f MB\n", name, QFileInfo(source).size() / 1e6);
  std::vector<double> later;
  for (int i = 0; i < runs; ++i) {
    // As after a crash: no note of a clean end.
    if (unclean && i > 0) QFile::remove(Startpruefung::vermerkPfad(databasePath(data.path())));
    if (reclaim && i > 0 && !freePages(data.path())) return false;
    const Start s = startOnce(data.path(), temp.path());
    if (s.ms < 0) {
      std::fprintf(stderr, "start-up failed\n");
      return false;
    }
    std::printf("  run %d: %.1f ms (%s%s)\n", i + 1, s.ms,
                s.ganz ? "whole file checked" : "small tables checked", s.komprimiert ? ", compacted" : "");
    if (i > 0) later.push_back(s.ms);
  }
  const Figures f = figures(later);
  std::printf("%s: starts 2..%d%s: median %.1f ms, max %.1f ms\n", name, runs,
              unclean   ? " (each without a note of a clean end)"
              : reclaim ? " (each with pages to reclaim)"
                        : "",
              f.median, f.max);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int runs = 7;
  QString cache = QDir(QDir::tempPath()).filePath(QStringLiteral("startup_bench_big.mdb"));
  QString only;
  bool unclean = false, reclaim = false;
  const QStringList args = QApplication::arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
      runs = std::max(2, args[++i].toInt());
    else if (args[i] == QLatin1String("--cache") && i + 1 < args.size())
      cache = args[++i];
    else if (args[i] == QLatin1String("--only") && i + 1 < args.size())
      only = args[++i];
    else if (args[i] == QLatin1String("--unclean"))
      unclean = true;
    else if (args[i] == QLatin1String("--reclaim"))
      reclaim = true;
    else {
      std::fprintf(stderr,
                   "usage: startup_bench [--runs N] [--cache FILE] [--only big|delivered] [--unclean] "
                   "[--reclaim]\n");
      return 2;
    }
  }

  if (only.isEmpty() || only == QLatin1String("big")) {
    if (!QFileInfo::exists(cache)) {
      QElapsedTimer t;
      t.start();
      if (!buildBig(cache)) {
        std::fprintf(stderr, "could not build the big database at %s\n", qPrintable(cache));
        return 1;
      }
      std::printf("built %s in %lld ms\n", qPrintable(cache), t.elapsed());
    }
    if (!measure("big", cache, runs, unclean, reclaim)) return 1;
  }
  if (only.isEmpty() || only == QLatin1String("delivered")) {
    QTemporaryDir dir;
    QString err;
    if (!initDataFolder(dir.path(), &err)) {
      std::fprintf(stderr, "%s\n", qPrintable(err));
      return 1;
    }
    if (!measure("delivered", databasePath(dir.path()), runs, unclean, reclaim)) return 1;
  }
  return 0;
}
