// Measures opening a project in the cable editor on a database of 2,000
// projects with 60 stored connections each: from "Projekt öffnen" (with the
// project chooser answered at once, doing what it does in open mode: find the
// project by name, load its list into the working table) through the
// editor's reload by the main window to the painted diagram.
//
//   editor_bench [RUNS]      prints each run, its phases and the median in milliseconds
//
// The database lies in TMPDIR: on a disk every commit (the chooser's load of
// the list, the nominal list, the normalisation) waits for the disk; on
// /dev/shm the figure shows the program's own work. EDITOR_BENCH_DETAIL=1
// splits the chooser's part further.

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/MainDialogs.h"
#include "app/Mainform.h"
#include "cable/KabeleditorForm.h"
#include "common/AppState.h"
#include "common/MessageSink.h"
#include "diagram/DiagramWidget.h"
#include "link/QtEventPump.h"
#include "link/QtSerialPort.h"
#include "store/DataFolder.h"
#include "store/Datenbank.h"
#include "store/Meldungen.h"
#include "store/Projekte.h"

namespace {

struct LoginDialogs : MainDialogs {
  explicit LoginDialogs(AppState& s) : state(s) {}
  AppState& state;
  void login() override {
    state.LoginAbgebrochen = false;
    state.LoginOK = true;
    state.AdministratorAngemeldet = true;
  }
  void testers() override {}
  void customers() override {}
  void setup(MainWindowAccess&) override {}
  void about() override {}
};

struct PrintSink : MessageSink {
  int show(const MessageBoxRequest& r) override {
    std::fprintf(stderr, "box: %s\n", qPrintable(r.text));
    return MsgAnswer::Yes;
  }
};

// Each project: a 48-wire straight harness and a 12-contact ground star on
// connector 1 joined to pin 60 of connector 2 (canonical form, 60 rows).
bool fill(const QString& dir) {
  QString err;
  if (!initDataFolder(dir, &err)) return false;
  auto db = Datenbank::open(databasePath(dir), &err);
  if (!db) return false;
  return db->transaction([&] {
    if (!db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (1, 'Kunde', '')")) return false;
    for (int p = 1; p <= 2000; ++p) {
      if (!db->exec("INSERT INTO Projekte VALUES(?, ?, 1, 1, 1, 'Adapter', 'Kabel', 'K-1', 1, 'A-1', 1, "
                    "16711680, 255, 16711935, 36095, 40960, 5, '', 0, 0, 1)",
                    {p, QStringLiteral("Projekt %1").arg(p)}))
        return false;
      auto add = [&](int c1, int p1, int c2, int p2) {
        return db->exec("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2, Geloescht) "
                        "VALUES (?, ?, ?, ?, ?, 0)",
                        {p, c1, p1, c2, p2});
      };
      for (int i = 1; i <= 48; ++i)
        if (!add(1, i, 2, i)) return false;
      for (int i = 50; i <= 60; ++i)
        if (!add(1, 49, 1, i)) return false;
      if (!add(1, 49, 2, 60)) return false;
    }
    return true;
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;

  QTemporaryDir data;
  QElapsedTimer fillTimer;
  fillTimer.start();
  if (!fill(data.path())) {
    std::fprintf(stderr, "could not build the test database\n");
    return 1;
  }
  std::printf("database: 2000 projects x 60 connections, %.1f MB, built in %lld ms\n",
              QFileInfo(databasePath(data.path())).size() / 1e6, fillTimer.elapsed());

  QString err;
  auto db = Datenbank::open(databasePath(data.path()), &err);
  if (!db) return 1;
  AppState state;
  PrintSink sink;
  Meldungen meldungen(*db, state, sink);
  LoginDialogs dialogs(state);
  QtEventPump pump;
  Mainform form(*db, state, meldungen, dialogs, pump);
  const QString projekt = QStringLiteral("Projekt 1234");
  form.setEditorFactory([&](EditorHost& host) {
    KabeleditorDienste d;
    d.db = db.get();
    d.state = &state;
    d.meldungen = &meldungen;
    d.pump = &pump;
    d.portErzeugen = [&data] { return std::make_unique<QtSerialPort>(data.path()); };
    d.projektDialog = [&](bool, const Messverbindungen&) {
      Projekte projekte(*db);
      QElapsedTimer t;
      t.start();
      const auto nummer = projekte.finden(projekt, 1);
      const double gefunden = t.nsecsElapsed() / 1e6;
      if (!nummer || !projekte.arbeitslisteLaden(*nummer)) return;
      if (qEnvironmentVariableIsSet("EDITOR_BENCH_DETAIL"))
        std::printf("  find %.1f ms, load the list %.1f ms\n", gefunden, t.nsecsElapsed() / 1e6 - gefunden);
      state.AktuellerProjektname = projekt;
      state.AktuelleProjektnummer = *nummer;
      state.AktuellesVerzeichnis = 1;
      state.ProjektGewaehlt = true;
    };
    return std::make_unique<KabeleditorForm>(host, std::move(d));
  });
  form.Form_Load();
  form.resize(1280, 900);
  form.show();
  form.mnuKabeleditor_Click();
  QApplication::processEvents();

  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto* editor = dynamic_cast<KabeleditorForm*>(form.editor());
    if (!editor) return 1;
    QElapsedTimer t;
    t.start();
    editor->mnuOpen_Click();
    const double geoeffnet = t.nsecsElapsed() / 1e6;
    QApplication::processEvents();  // the queued unload
    const double entladen = t.nsecsElapsed() / 1e6;
    form.Timer100_Timer();  // the main window's next tick loads the editor again
    const double geladen = t.nsecsElapsed() / 1e6;
    auto* neu = dynamic_cast<KabeleditorForm*>(form.editor());
    if (!neu) return 1;
    neu->diagramm().repaint();
    const double ms = t.nsecsElapsed() / 1e6;
    std::printf("  chooser and nominal list %.1f, unload %.1f, load and draw %.1f, paint %.1f ms\n", geoeffnet,
                entladen - geoeffnet, geladen - entladen, ms - geladen);
    const auto& l = neu->diagramm().schaltbild().listen();
    if (l.Anzahl12() != 49 || l.Anzahl11() != 11) {
      std::fprintf(stderr, "unexpected drawing: %d/%d/%d\n", l.Anzahl11(), l.Anzahl12(), l.Anzahl22());
      return 1;
    }
    times.push_back(ms);
    std::printf("run %d: %.1f ms\n", i + 1, ms);
  }
  std::sort(times.begin(), times.end());
  std::printf("median open of a project to the drawn editor: %.1f ms\n", times[times.size() / 2]);
  return 0;
}
