#include <QApplication>
#include <QCommandLineParser>
#include <QDesktopServices>
#include <QDir>
#include <QScreen>
#include <QUrl>

#include "AdminDialogs.h"
#include "app/EditorPlaceholder.h"
#include "app/Mainform.h"
#include "app/StartUp.h"
#include "common/AppState.h"
#include "link/QtEventPump.h"
#include "ui/QtMessageSink.h"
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
  // The one pump every wait for the tester goes through; no wait may run
  // inside a transaction.
  QtEventPump pump;
  pump.setTransactionProbe([&db] { return db.inTransaction(); });
  Mainform form(db, state, meldungen, dialogs, pump);
  sink.setParent(&form);
  dialogs.setParent(&form);
  form.setEditorFactory([&state](EditorHost& host) { return std::make_unique<EditorPlaceholder>(host, state); });
  form.setDocumentOpener([](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
  form.setProgramFolder(QApplication::applicationDirPath());
  form.setQuitHandler([] { QCoreApplication::exit(0); });
  form.Form_Load();
  // Without a window manager showMaximized() alone keeps the hint size.
  if (const QScreen* screen = form.screen()) form.setGeometry(screen->availableGeometry());
  form.showMaximized();
  return app.exec();
}
