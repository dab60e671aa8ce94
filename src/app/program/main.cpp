#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileDialog>
#include <QScreen>
#include <QTimer>

#include "AdminDialogs.h"
#include "app/DatenbankAnlegenForm.h"
#include "app/Datenordner.h"
#include "app/Mainform.h"
#include "app/Signalende.h"
#include "app/StartUp.h"
#include "cable/Bildschirmdruck.h"
#include "cable/KabeleditorForm.h"
#include "common/AppState.h"
#include "common/Installation.h"
#include "link/QtEventPump.h"
#include "link/QtSerialPort.h"
#include "store/Datenbank.h"
#include "store/Meldungen.h"
#include "store/Projekte.h"
#include "ui/QtMessageSink.h"

namespace {

// The program's options; the same parser answers --help and --version with or
// without a window system.
struct Optionen {
  QCommandLineParser parser;
  QCommandLineOption hilfe = parser.addHelpOption();
  QCommandLineOption version = parser.addVersionOption();
  QCommandLineOption dataDir{
      QStringLiteral("data-dir"),
      QStringLiteral(
          "Folder of Doviruvi.mdb and Protokolle (default: the folder chosen at the first start)."),
      QStringLiteral("DIR")};
  QCommandLineOption database{
      QStringLiteral("database"),
      QStringLiteral("Shared data on a PostgreSQL server (postgresql://HOST/DBNAME?user=USER); wins over the "
                     "data folder's datenbank.ini."),
      QStringLiteral("URL")};

  Optionen() {
    parser.setApplicationDescription(QStringLiteral("R5D-XP, the program for the R5D cable tester"));
    parser.addOption(dataDir);
    parser.addOption(database);
  }
};

void programmBenennen() {
  QCoreApplication::setApplicationName(QStringLiteral("R5D-XP"));
  QCoreApplication::setApplicationVersion(QStringLiteral(R5D_VERSION));
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version need no window system: they are answered before the
  // QApplication, which aborts without a display. Anything the parser does
  // not know alone (Qt's own options such as -platform) takes the usual way
  // below, where the QApplication has taken its options out first.
  {
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    Optionen vorab;
    if (vorab.parser.parse(args) && (vorab.parser.isSet(vorab.hilfe) || vorab.parser.isSet(vorab.version))) {
      QCoreApplication app(argc, argv);
      programmBenennen();
      vorab.parser.process(app);  // prints the help or the version and ends the program
      return 0;
    }
  }

  QApplication app(argc, argv);
  programmBenennen();

  Optionen optionen;
  QCommandLineParser& parser = optionen.parser;
  const QCommandLineOption& dataDirOption = optionen.dataDir;
  const QCommandLineOption& databaseOption = optionen.database;
  parser.process(app);

  AppState state;
  QtMessageSink sink;
  // SIGTERM and SIGHUP end the program as "Beenden" does, without questions.
  // Before the main window is up they close the start's boxes and dialogs,
  // and the start ends there.
  Signalende signalende;
  signalende.setHandler([&sink] {
    sink.beenden();
    modaleDialogeSchliessen();
  });
  // --data-dir, else the folder remembered at the first start, else the
  // program's folder with a database; without a database the user is offered
  // to create the delivered one.
  QtDatenbankAnlegenFrage frage(QDir::homePath());
  const std::optional<QString> gewaehlt = datenordnerFuerStart(
      {parser.isSet(dataDirOption) ? parser.value(dataDirOption) : QString(),
       QApplication::applicationDirPath(), standardEinstellungsdatei(), QDir::homePath()},
      frage, sink);
  if (signalende.angefordert()) return 0;
  if (!gewaehlt) return 1;
  const QString dataDir = *gewaehlt;
  StartUpResult started = runStartUp(
      state,
      {dataDir, QDir::tempPath(), parser.isSet(databaseOption) ? parser.value(databaseOption) : QString()},
      sink);
  if (started.status != StartUpResult::Status::Ok) return signalende.angefordert() ? 0 : 1;
  // Declared before everything that uses the databases, so destroyed after it.
  SauberesEnde ende(started);
  if (signalende.angefordert()) {
    ende.sauber();
    return 0;
  }
  Speicher& speicher = *started.speicher;
  Datenbank& db = speicher.lokal();
  Datenbank& gemeinsam = speicher.gemeinsam();

  Meldungen meldungen(gemeinsam, state, sink);
  meldungen.setErsatz(&db);
  speicher.setSprache([&state] { return int(state.Sprache); });
  AdminDialogs dialogs(speicher, state, meldungen);
  // The one pump every wait for the tester goes through; no wait may run
  // inside a transaction of either database.
  QtEventPump pump;
  pump.setTransactionProbe([&speicher] { return speicher.inTransaction(); });
  Mainform form(speicher, state, meldungen, dialogs, pump);
  sink.setParent(&form);
  dialogs.setParent(&form);
  form.setEditorFactory([&](EditorHost& host) {
    KabeleditorDienste d;
    d.db = &db;
    d.gemeinsam = &gemeinsam;
    d.state = &state;
    d.meldungen = &meldungen;
    d.pump = &pump;
    d.portErzeugen = [dataDir] { return std::make_unique<QtSerialPort>(dataDir); };
    d.projektDialog = [&dialogs](bool speichernUnter, const Messverbindungen& listen) {
      dialogs.projekte(speichernUnter, listen);
    };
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
    // Pin clicks do nothing while a test run shows the piece counter.
    d.stueckzaehlerSichtbar = [&form] {
      const QWidget* zaehler = form.stripControl(StripControl::AnzahlLabel);
      return zaehler && zaehler->isVisibleTo(&form);
    };
    KabeleditorBefehle befehle;
    // True when new settings were stored: the editor shows its list again with them.
    befehle.einstellungen = [&dialogs] { return dialogs.einstellungen(); };
    // The printed page names the open project's customer.
    auto druck = std::make_shared<Bildschirmdruck>(
        meldungen, state, Bildschirmdruck::DruckerDialog{}, [&gemeinsam, &state] {
          return state.AktuellerProjektname.isEmpty()
                     ? QString()
                     : Projekte(gemeinsam).kundenname(state.AktuellesVerzeichnis);
        });
    befehle.drucken = [druck, &form] { druck->Drucken(form); };
    // A test series from the editor's menu runs in the main window's strip.
    befehle.pruefung = [&form] { form.EditorPruefung(); };
    return std::make_unique<KabeleditorForm>(host, std::move(d), std::move(befehle));
  });
  form.setProgramFolder(hilfeOrdner(QApplication::applicationDirPath()));
  form.setQuitHandler([] { QCoreApplication::exit(0); });
  signalende.setHandler([&sink, &form] {
    sink.beenden();
    form.ohneFragenBeenden();
  });
  form.Form_Load();
  // Without a window manager showMaximized() alone keeps the hint size.
  if (const QScreen* screen = form.screen()) form.setGeometry(screen->availableGeometry());
  form.showMaximized();
  // A signal that came during the start, inside one of its boxes.
  if (signalende.angefordert()) QTimer::singleShot(0, &form, [&form] { form.ohneFragenBeenden(); });
  const int rc = app.exec();
  // Every loop has returned: no dialog's code runs on the databases any more.
  form.herunterfahren();
  ende.sauber();
  return rc;
}
