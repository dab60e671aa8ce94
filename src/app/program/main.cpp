#include <QApplication>
#include <QCommandLineParser>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMenuBar>
#include <QTimer>
#include <QScreen>
#include <QUrl>

#include "AdminDialogs.h"
#include "app/Mainform.h"
#include "app/StartUp.h"
#include "cable/KabeleditorForm.h"
#include "common/AppState.h"
#include "common/QtMessageSink.h"
#include "link/QtEventPump.h"
#include "link/QtSerialPort.h"
#include "store/Datenbank.h"
#include "store/Meldungen.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("R5D-XP"));
  QApplication::setApplicationVersion(QStringLiteral(R5D_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("R5D-XP, the program for the R5D cable tester"));
  parser.addHelpOption();
  parser.addVersionOption();
  QCommandLineOption dataDirOption(QStringLiteral("data-dir"),
                                   QStringLiteral("Folder of Doviruvi.mdb and Protokolle (default: the program's folder)."),
                                   QStringLiteral("DIR"));
  parser.addOption(dataDirOption);
  parser.process(app);
  const QString dataDir = QDir(parser.isSet(dataDirOption) ? parser.value(dataDirOption)
                                                            : QApplication::applicationDirPath())
                              .absolutePath();

  AppState state;
  QtMessageSink sink;
  StartUpResult started = runStartUp(state, {dataDir, QDir::tempPath()}, sink);
  if (started.status != StartUpResult::Status::Ok) return 1;
  Datenbank& db = *started.db;

  Meldungen meldungen(db, state, sink);
  AdminDialogs dialogs(db, state, meldungen);
  // The pump outlives the main window: the editor's tester link stops its tick on the way out.
  QtEventPump pump;
  Mainform form(db, state, meldungen, dialogs);
  sink.setParent(&form);
  dialogs.setParent(&form);
  form.setEditorFactory([&](EditorHost& host) {
    KabeleditorDienste d;
    d.db = &db;
    d.state = &state;
    d.meldungen = &meldungen;
    d.pump = &pump;
    d.portErzeugen = [dataDir] { return std::make_unique<QtSerialPort>(dataDir); };
    d.hilfe = [&form] { form.Hilfedatei_Anzeigen(); };
    // The main window's two close passes run after the menu command returned.
    d.zurueck = [&form] { QTimer::singleShot(0, &form, [&form] { form.ZurueckButton_Click(); }); };
    d.listenDatei = [&form, &state](bool exportieren) {
      const bool de = state.Sprache == 1;
      const QString filter = de ? QStringLiteral("Verbindungslisten (*.txt);;Alle Dateien (*)")
                                : QStringLiteral("Connection lists (*.txt);;All files (*)");
      return exportieren ? QFileDialog::getSaveFileName(&form, de ? QStringLiteral("Liste exportieren")
                                                                   : QStringLiteral("Export list"),
                                                        QString(), filter)
                         : QFileDialog::getOpenFileName(&form, de ? QStringLiteral("Liste importieren")
                                                                  : QStringLiteral("Import list"),
                                                        QString(), filter);
    };
    auto editor = std::make_unique<KabeleditorForm>(host, std::move(d));
    for (QMenu* m : editor->menus()) form.menuBar()->addMenu(m);
    return editor;
  });
  form.setDocumentOpener([](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
  form.setProgramFolder(QApplication::applicationDirPath());
  form.setQuitHandler([&db, &form] {
    // Unsaved changes in the editor are not dropped without the question.
    if (EditorWindow* editor = form.editor(); editor && !editor->unload()) return;
    db.close();
    QCoreApplication::exit(0);
  });
  form.Form_Load();
  // Without a window manager showMaximized() alone keeps the hint size.
  if (const QScreen* screen = form.screen()) form.setGeometry(screen->availableGeometry());
  form.showMaximized();
  return app.exec();
}
