// The program on a data folder whose shared data lives on a server: start-up
// through datenbank.ini or --database, a start without the server, and a
// test series in the real main window with the real editor.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/Mainform.h"
#include "app/StartUp.h"
#include "cable/KabeleditorForm.h"
#include "link/LinkTestSupport.h"
#include "sim/Cable.h"
#include "sim/SimTester.h"
#include "store/DataFolder.h"
#include "store/Datenbank.h"
#include "store/Datenbankziel.h"
#include "store/Kunden.h"
#include "store/Meldungen.h"
#include "store/Projekte.h"
#include "support/AcceptingDialogs.h"
#include "support/PgCluster.h"
#include "support/SpeicherFixture.h"
#include "testing/Pruefprojekt.h"

namespace {

// Writes datenbank.ini into the data folder and replaces anything already there. A failed open or
// write stops the whole run with qFatal, so no test goes on with a folder whose ini says something
// other than intended.
void iniSchreiben(const QString& ordner, const QByteArray& text) {
  QFile ini(QDir(ordner).filePath(QString::fromLatin1(Datenbankziel::IniName)));
  if (!ini.open(QIODevice::WriteOnly) || ini.write(text) < 0) qFatal("cannot write datenbank.ini");
}

// How the program is told about the server.
enum class Weg { Datei, Ini, Option };
// Gives each instance a readable name suffix, Datei, Ini or Option, instead of a numeric index.
std::string wegName(const ::testing::TestParamInfo<Weg>& info) {
  return info.param == Weg::Datei ? "Datei" : info.param == Weg::Ini ? "Ini" : "Option";
}

class ProgrammAmServer : public ::testing::TestWithParam<Weg> {
 protected:
  // The Datei path uses only the local file and never needs the cluster. The other two skip
  // without it, unless R5D_REQUIRE_PG is exactly "1", in which case they fail with the reason
  // PgCluster gave. FAIL returns from SetUp, so the skip is reached only without that variable.
  void SetUp() override {
    if (GetParam() == Weg::Datei) return;
    QString grund;
    if (PgCluster::instanz(&grund)) return;
    if (qEnvironmentVariable("R5D_REQUIRE_PG") == QLatin1String("1"))
      FAIL() << "R5D_REQUIRE_PG=1 but the private PostgreSQL cluster is not available: "
             << grund.toStdString();
    GTEST_SKIP() << "no private PostgreSQL cluster: " << grund.toStdString();
  }
};

// These match the stored list inserted below, (1,5,2,5) and (1,6,2,6). The good cable has exactly
// those two. The defective one lacks 1/5–2/5 and adds 1/7–1/8, and the test expects it judged
// Defekt.
const QString gutesKabel = "1/5 2/5\n1/6 2/6";
const QString defektesKabel = "1/6 2/6\n1/7 1/8";

sim::Cable steckbaresKabel(const QString& text) {
  QString error;
  const auto c = sim::parseCable(text, &error);
  if (!c) qFatal("bad cable: %s", qPrintable(error));
  return *c;
}

// The program started on a folder prepared by SpeicherFixture (delivered
// local file; for the server a fresh database named in datenbank.ini). For
// --database the folder's datenbank.ini names only the bench.
TEST_P(ProgrammAmServer, SeriesFromTheStripWritesToTheSharedData) {
  // The template puts the shared data either in the delivered local file or, for both server
  // paths, in a fresh server database whose URL is kept below.
  SpeicherFixture vorlage(GetParam() == Weg::Datei ? Engine::Datei : Engine::Server);
  // The shared data as another bench left it: customer, project, stored list.
  ASSERT_TRUE(Kunden(*vorlage.db).anlegen({3, "Kunde", ""}));
  ASSERT_TRUE(Projekte(*vorlage.db, *vorlage.lokal).anlegen(7, "Kabel1", 3, vorlage.state));
  // Protokoll=1 switches the report on for this project. The check on Protokolle/Kunde at the end
  // relies on it.
  ASSERT_TRUE(vorlage.db->exec("UPDATE Projekte SET Protokoll=1 WHERE Projektnummer=7"));
  ASSERT_TRUE(vorlage.db->exec(
      "INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (7,1,5,2,5), (7,1,6,2,6)"));
  // A fixed port 1 with automatic search off, matching the simulated port that portErzeugen
  // attaches at 1.
  ASSERT_TRUE(vorlage.lokal->exec("UPDATE SystemProperties SET ComAutomatisch=0, Comport=1, Pruefzyklen=5"));
  const QString url = vorlage.url;
  // The template's own storage is dropped before runStartUp opens the same data.
  vorlage.speicher.reset();
  QString optionUrl;
  // The paths differ only in how the URL reaches runStartUp. Option passes it as the third start
  // argument, with an ini naming just the bench. Ini puts it in a [server] section. Datei gives no
  // URL at all. Each path names the bench "Platz 7".
  if (GetParam() == Weg::Option) {
    iniSchreiben(vorlage.dataDir(), "[bench]\nname=Platz 7\n");
    optionUrl = url;
  } else if (GetParam() == Weg::Ini) {
    iniSchreiben(vorlage.dataDir(),
                 QStringLiteral("[server]\nurl=%1\n\n[bench]\nname=Platz 7\n").arg(url).toUtf8());
  } else {
    iniSchreiben(vorlage.dataDir(), "[bench]\nname=Platz 7\n");
  }

  QTemporaryDir temp;
  AppState state;
  RecordingMessageSink sink;
  StartUpResult start = runStartUp(state, {vorlage.dataDir(), temp.path(), optionUrl}, sink);
  ASSERT_EQ(start.status, StartUpResult::Status::Ok) << start.error.toStdString();
  ASSERT_EQ(start.speicher->istServer(), GetParam() != Weg::Datei);
  EXPECT_EQ(state.Platz, "Platz 7");
  Speicher& speicher = *start.speicher;
  // The bench name is also the PostgreSQL application_name of the shared connection. It is read
  // back from pg_stat_activity for the connection's own backend.
  if (speicher.istServer())
    EXPECT_EQ(speicher.gemeinsam()
                  .scalar("SELECT application_name FROM pg_stat_activity WHERE pid = pg_backend_pid()")
                  .toString(),
              "Platz 7");

  Meldungen meldungen(speicher.gemeinsam(), state, sink);
  FakeEventPump pump;
  AcceptingDialogs dialoge{state};
  state.AdministratorAngemeldet = true;
  Mainform form(speicher, state, meldungen, dialoge, pump);
  sim::SimTester tester;
  // Wired like the program's editor, but with both the local and the shared database, the
  // simulated tester on port 1 and no menu commands.
  form.setEditorFactory([&](EditorHost& host) {
    KabeleditorDienste d;
    d.db = &speicher.lokal();
    d.gemeinsam = &speicher.gemeinsam();
    d.state = &state;
    d.meldungen = &meldungen;
    d.pump = &pump;
    d.portErzeugen = [&] {
      auto p = std::make_unique<SimulatedPort>(pump);
      p->attach(1, &tester);
      return p;
    };
    d.bildschirmbreite = [] { return 12000; };
    return std::make_unique<KabeleditorForm>(host, std::move(d), KabeleditorBefehle{});
  });
  form.Form_Load();
  form.resize(1200, 700);
  form.show();
  QString fehler;
  // The project is found in the shared data by name and customer and opened before the editor is
  // built, so the editor starts on its stored list.
  const auto p = Pruefprojekt::finden(speicher.gemeinsam(), "Kabel1", "Kunde", &fehler);
  ASSERT_TRUE(p) << fehler.toStdString();
  ASSERT_TRUE(p->oeffnen(speicher, state));
  form.mnuKabeleditor_Click();
  ASSERT_NE(form.editor(), nullptr);

  // The operator plugs a good and a defective cable, then ends the series.
  const std::vector<QString> folge{gutesKabel, defektesKabel};
  auto* status = form.findChild<QWidget*>("KabelstatusColor");
  std::size_t gesteckt = 0, beurteilt = 0;
  bool ende = false;
  std::vector<Kabelstatus> urteile;
  // Runs each time the pump waits. Each wait does at most one thing. A judged cable (OK, Defekt or
  // Wackelkontakt) has its verdict recorded and is pulled. The next cable is plugged only once
  // every plugged one is judged. After both are judged and the panel again asks for a cable,
  // "Prüfung Ende" is clicked; ende keeps that to one click.
  pump.onWait.push_back([&] {
    const auto z = Kabelstatus(status->property("zustand").toInt());
    const bool geurteilt =
        z == Kabelstatus::OK || z == Kabelstatus::Defekt || z == Kabelstatus::Wackelkontakt;
    if (tester.plugged() && geurteilt && beurteilt < gesteckt) {
      urteile.push_back(z);
      ++beurteilt;
      tester.unplug();
    } else if (!tester.plugged() && z == Kabelstatus::KabelStecken && gesteckt < folge.size() &&
               beurteilt == gesteckt) {
      tester.plug(steckbaresKabel(folge[gesteckt++]));
    } else if (beurteilt == folge.size() && z == Kabelstatus::KabelStecken && !ende) {
      ende = true;
      form.findChild<QPushButton*>("PruefungEndeButton")->click();
    }
  });
  // The checks below rely on the whole series, both cables and the end, having run inside this
  // click.
  form.findChild<QPushButton*>("PruefungButton")->click();

  EXPECT_EQ(urteile, (std::vector<Kabelstatus>{Kabelstatus::OK, Kabelstatus::Defekt}));
  const RecordSet verlauf =
      speicher.gemeinsam().query("SELECT Platz, Urteil FROM Pruefergebnisse ORDER BY Nr");
  ASSERT_EQ(verlauf.size(), 2u);
  EXPECT_EQ(verlauf.rows()[0].value(0).toString(), "Platz 7");
  EXPECT_EQ(verlauf.rows()[1].value(1).toInt(), 1);
  // The report took the records; the verdicts came from the local nominal list.
  EXPECT_EQ(QDir(QDir(vorlage.dataDir()).filePath("Protokolle/Kunde")).entryList(QDir::Files).size(), 1);
  EXPECT_EQ(speicher.gemeinsam().scalar("SELECT COUNT(*) FROM Messungen").toInt(), 0);
  EXPECT_EQ(speicher.lokal().scalar("SELECT COUNT(*) FROM Verbindungen_Soll").toInt(), 2);
  // On a server the results go to the shared data only, not into the local file.
  if (speicher.istServer())
    EXPECT_EQ(speicher.lokal().scalar("SELECT COUNT(*) FROM Pruefergebnisse").toInt(), 0);
  // Any message box shown during the run is a failure, each reported with its text.
  for (const MessageBoxRequest& m : sink.shown) ADD_FAILURE() << "box: " << m.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Wege, ProgrammAmServer, ::testing::Values(Weg::Datei, Weg::Ini, Weg::Option),
                         wegName);

// Without its server the program says so in a box in the stored language,
// naming the server and the reason, and does not start. Port 1 of the
// loopback address: nobody listens there.
TEST(StartOhneServer, BoxNamesTheServerAndTheReasonAndTheStartEnds) {
  // Each case pairs a stored language with one way of naming the server, so both box languages and
  // both paths are covered.
  struct Fall {
    const char* name;
    int sprache;
    bool option;
    const char* text;
    const char* titel;
  } faelle[] = {
      {"German, datenbank.ini", 1, false, "Keine Verbindung zum Datenbankserver 127.0.0.1:1.", "Datenfehler"},
      {"English, --database", 2, true, "No connection to the database server 127.0.0.1:1.", "Data error"},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    QTemporaryDir dir, temp;
    QString err;
    // A real local database is created only so the stored language can be set. The inner block
    // closes it again before start-up opens it.
    ASSERT_TRUE(Datenbank::create(databasePath(dir.path()), &err)) << err.toStdString();
    {
      auto db = Datenbank::open(databasePath(dir.path()));
      ASSERT_TRUE(db->exec("UPDATE SystemProperties SET Language=?", {fall.sprache}));
    }
    // connect_timeout bounds the wait should the connection not be refused at once.
    const QString url = "postgresql://127.0.0.1:1/r5d?user=r5d&connect_timeout=5";
    if (!fall.option) iniSchreiben(dir.path(), QStringLiteral("[server]\nurl=%1\n").arg(url).toUtf8());
    AppState state;
    RecordingMessageSink sink;
    StartUpResult r = runStartUp(state, {dir.path(), temp.path(), fall.option ? url : QString()}, sink);
    EXPECT_EQ(r.status, StartUpResult::Status::ServerUnreachable);
    EXPECT_EQ(r.speicher, nullptr);
    EXPECT_EQ(r.db, nullptr);
    // Exactly one box. The text is checked only at its start, since the rest comes from the
    // driver; the refusal is accepted in either capitalisation.
    ASSERT_EQ(sink.shown.size(), 1u);
    const QString text = sink.shown[0].text;
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(fall.text))) << text.toStdString();
    // The reason is the driver's.
    EXPECT_TRUE(text.contains("Connection refused") || text.contains("connection refused"))
        << text.toStdString();
    EXPECT_EQ(sink.shown[0].title, QString::fromUtf8(fall.titel));
    EXPECT_EQ(sink.shown[0].flags, MsgFlags::Critical);
  }
}

}  // namespace
