// Saves a project's connection list the way an operator does in the program:
// the real main window and cable editor, offscreen, on a data folder opened by
// the program's own start-up (lock, compaction, open). It logs in as the
// administrator, opens the project through the project dialog, imports a
// list file through the editor's "Liste importieren" and saves with
// "Speichern". kill_at_scale kills it at random moments.
//
//   kill_save DIR PROJECT LIST.txt
//
// Prints "opened", "saving" and "saved" (flushed at once) so that a killer can
// tell how far it got; exit 0 only when the save reported success.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "admin/ProjekteForm.h"
#include "app/MainDialogs.h"
#include "app/Mainform.h"
#include "app/StartUp.h"
#include "cable/KabeleditorForm.h"
#include "cable/Verbindungslisten.h"
#include "common/AppState.h"
#include "common/MessageSink.h"
#include "link/QtEventPump.h"
#include "link/QtSerialPort.h"
#include "store/Meldungen.h"

namespace {

struct AdminLogin : MainDialogs {
  explicit AdminLogin(AppState& s) : state(s) {}
  AppState& state;
  void login() override {
    state.LoginAbgebrochen = false;
    state.LoginOK = true;
    state.AdministratorAngemeldet = true;
    state.AngemeldeterPruefer = QStringLiteral("Administrator");
  }
  void testers() override {}
  void customers() override {}
  void setup(MainWindowAccess&) override {}
  void about() override {}
};

// A box would wait for a click nobody gives: every one is printed and
// counted, and answered with Yes.
struct PrintSink : MessageSink {
  int boxes = 0;
  int show(const MessageBoxRequest& r) override {
    ++boxes;
    std::fprintf(stderr, "kill_save: box: %s\n", qPrintable(r.text));
    return MsgAnswer::Yes;
  }
};

void marke(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: kill_save DIR PROJECT LIST.txt\n");
    return 2;
  }
  const QString dataDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  const QString projekt = QString::fromLocal8Bit(argv[2]);
  const QString liste = QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath();

  AppState state;
  PrintSink sink;
  // The program's temp folder lies in the data folder: runs side by side
  // never empty each other's.
  StartUpResult started = runStartUp(state, {dataDir, QDir(dataDir).filePath("tmp"), QString()}, sink);
  if (started.status != StartUpResult::Status::Ok) {
    std::fprintf(stderr, "kill_save: start-up failed: %s\n", qPrintable(started.error));
    return 1;
  }
  Speicher& speicher = *started.speicher;
  Datenbank& db = speicher.lokal();
  Datenbank& gemeinsam = speicher.gemeinsam();
  Meldungen meldungen(gemeinsam, state, sink);
  AdminLogin dialogs(state);
  QtEventPump pump;
  pump.setTransactionProbe([&speicher] { return speicher.inTransaction(); });
  Mainform form(speicher, state, meldungen, dialogs, pump);
  form.setEditorFactory([&](EditorHost& host) {
    KabeleditorDienste d;
    d.db = &db;
    d.gemeinsam = &gemeinsam;
    d.state = &state;
    d.meldungen = &meldungen;
    d.pump = &pump;
    d.portErzeugen = [dataDir] { return std::make_unique<QtSerialPort>(dataDir); };
    // The real project dialog; the project is typed in and OK clicked.
    d.projektDialog = [&](bool speichernUnter, const Messverbindungen& listen) {
      QTimer::singleShot(0, [&form, projekt] {
        auto* dlg = form.findChild<ProjekteForm*>();
        if (!dlg) return;
        if (auto* kunde = dlg->findChild<QComboBox*>(QStringLiteral("Kundenauswahl"));
            kunde && kunde->count())
          kunde->setCurrentIndex(0);
        if (auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("Projektname"))) name->setText(projekt);
        if (auto* ok = dlg->findChild<QPushButton*>(QStringLiteral("OKButton"))) ok->click();
        if (dlg->isVisible()) dlg->reject();
      });
      zeigeProjekteForm(&form, speicher, state, meldungen, speichernUnter, [&](int nummer) {
        return Verbindungslisten(speicher).Verbindungen_Speichern(nummer, listen);
      });
    };
    d.listenDatei = [liste](bool) { return liste; };
    d.bildschirmbreite = [] { return 19200; };
    return std::make_unique<KabeleditorForm>(host, std::move(d));
  });
  form.Form_Load();
  form.resize(1280, 900);
  form.show();
  form.mnuKabeleditor_Click();
  QApplication::processEvents();
  auto* editor = dynamic_cast<KabeleditorForm*>(form.editor());
  if (!editor) {
    std::fprintf(stderr, "kill_save: the editor did not open\n");
    return 1;
  }
  editor->mnuOpen_Click();
  QApplication::processEvents();  // the editor shows the opened list
  editor = dynamic_cast<KabeleditorForm*>(form.editor());
  if (!editor || state.AktuellerProjektname != projekt) {
    std::fprintf(stderr, "kill_save: project '%s' did not open\n", qPrintable(projekt));
    return 1;
  }
  marke("opened");
  editor->mnuListeImportieren_Click();
  QAction* speichern = editor->action(QStringLiteral("mnuSave"));
  if (!speichern || !speichern->isEnabled()) {
    std::fprintf(stderr, "kill_save: \"Speichern\" is not offered\n");
    return 1;
  }
  marke("saving");
  speichern->trigger();
  QApplication::processEvents();
  if (sink.boxes || editor->ungespeichert()) {
    std::fprintf(stderr, "kill_save: the list was not saved\n");
    return 1;
  }
  marke("saved");
  return 0;
}
