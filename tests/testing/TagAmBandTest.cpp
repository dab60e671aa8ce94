// A day on the line, end to end: r5d-sim on a pseudo-terminal as the
// attached tester, the r5d commands for learning and programming, the
// project saved as "Speichern als..." saves it, and the main window's series
// controller testing fifty cables over the real serial port. The tester is
// switched off once while a cable is measured and switched on again; the
// operator starts the series again and finishes the day.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cable/Pruefzugang.h"
#include "cable/TesterAnbindung.h"
#include "cable/Verbindungslisten.h"
#include "common/AppState.h"
#include "link/QtEventPump.h"
#include "link/QtSerialPort.h"
#include "link/TesterLink.h"
#include "store/Datenbank.h"
#include "store/Kunden.h"
#include "store/Meldungen.h"
#include "store/Projekte.h"
#include "store/Projekteinstellungen.h"
#include "store/Pruefergebnisse.h"
#include "support/Kindprozess.h"
#include "support/TestSupport.h"
#include "testing/Pruefprojekt.h"
#include "testing/Pruefsteuerung.h"

namespace {

constexpr int Port = 4;

// The cable of the day: 1/1..1/5 wired to 2/1..2/5 with 1/6 joined to 1/5,
// 1/12 to 2/40, and a bridge 2/10-2/11 on connector 2.
const QByteArray Soll = "1/1 2/1\n1/2 2/2\n1/3 2/3\n1/4 2/4\n1/5 2/5\n1/6 1/5\n1/12 2/40\n2/10 2/11\n";

// What learning prints: the groups as stars from their first contact, the
// connections within connector 1 first, then across, then within connector 2.
const QByteArray Gelernt = "1/5 1/6\n1/1 2/1\n1/2 2/2\n1/3 2/3\n1/4 2/4\n1/5 2/5\n1/12 2/40\n2/10 2/11\n";

// The kinds of cable that come down the line, as the operator presents
// them to the tester, and what the program must make of each.
struct Art {
  char zeichen;
  const char* datei;                     // the cable file plugged
  const char* wackel;                    // contacts that flicker between cycles ("none": none)
  int prellen;                           // readings that bounce while it is plugged
  const char* urteil;                    // as `r5d history` words it
  const char* detail;                    // the defect detail of the history
  bool verbindungsFehler, wackelFehler;  // the test record's flags
  const char* csvSpalten;                // the report line between Nr and the date
};

const Art Arten[] = {
    {'G', "gut.txt", "none", 0, "OK", "", false, false, ",,,"},
    {'B', "gut.txt", "none", 7, "OK", "", false, false, ",,,"},
    {'M', "fehlt.txt", "none", 0, "defect", "fehlt 1/3-2/3", true, false, ",FEHLER,,"},
    {'W', "vertauscht.txt", "none", 0, "defect", "fehlt 1/4-2/4 zusätzlich 1/4-2/7", true, false,
     ",FEHLER,,"},
    {'S', "kurzschluss.txt", "none", 0, "defect", "zusätzlich 1/1-1/2", true, false, ",FEHLER,,"},
    {'L', "gut.txt", "2/40", 0, "loose contact", "1/12 2/40", false, true, ",,FEHLER,"},
};

// Fifty cables in the order they come; the tester is switched off while
// cable 23 is measured, and cable 23 is tested again once it is back.
const std::string Tag =
    "GGMGBWGSGL"
    "GGBGGMLGWG"
    "GBSGGGLGMG"
    "BGWGSGGLGG"
    "MGBGWGSGLG";
constexpr std::size_t Ausschalten = 22;  // index of the cable under test when the power goes

const Art& art(char c) {
  for (const Art& a : Arten)
    if (a.zeichen == c) return a;
  ADD_FAILURE() << "no cable kind " << c;
  return Arten[0];
}

void tagesDateiSchreiben(const QString& pfad, const QByteArray& text) {
  QFile d(pfad);
  ASSERT_TRUE(d.open(QIODevice::WriteOnly));
  d.write(text);
}

// Runs an r5d command to its end; returns its standard output.
QByteArray r5d(const QStringList& args, int erwarteterCode = 0) {
  QProcess p;
  p.start(R5D_BINARY, args);
  EXPECT_TRUE(p.waitForStarted(10000));
  p.closeWriteChannel();
  EXPECT_TRUE(p.waitForFinished(60000)) << qPrintable(args.join(' '));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), erwarteterCode) << qPrintable(args.join(' ')) << "\n"
                                          << p.readAllStandardError().constData();
  return p.readAllStandardOutput();
}

// The editor's side of the series: the bench's link; diagram and menus are
// not looked at here.
class Zugang : public Pruefzugang {
 public:
  explicit Zugang(TesterLink& link) : link_(link) {}
  TesterLink& pruefLink() override { return link_; }
  void pruefMessverbindungenLoeschen() override {}
  void pruefIstAnzeigen() override {}
  void pruefSollAnzeigen() override {}
  void pruefMenuesSperren() override {}
  void pruefMenuesFreigeben(bool) override {}
  void pruefEditorMenuesVerbergen() override {}
  void pruefEditorMenuesZeigen() override {}
  void pruefLaufBeginnt() override {}
  void pruefLaufEndet() override {}

 private:
  TesterLink& link_;
};

struct TagAmBand : ::testing::Test {
  QTemporaryDir dir;
  QString daten;
  Kind sim;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    daten = dir.path();
  }

  QString pfad(const QString& name) const { return QDir(daten).filePath(name); }

  // The tester is switched on: r5d-sim links its pty as COM4.
  void einschalten() {
    sim.p.start(R5D_SIM_BINARY, {"--data-dir", daten, "--port", QString::number(Port)});
    ASSERT_TRUE(sim.p.waitForStarted(10000));
    const QByteArray erste = sim.zeile();
    ASSERT_TRUE(erste.startsWith("r5d-sim: COM4 -> ")) << erste.constData();
  }
  // A console command to the tester; returns its answer.
  QByteArray befehl(const QByteArray& b) {
    sim.p.write(b + "\n");
    return sim.zeile();
  }
};

TEST_F(TagAmBand, FiftyCablesWithAPowerCutGiveExactRecordsHistoryReportsAndCount) {
  ASSERT_EQ(Tag.size(), 50u);
  QElapsedTimer gesamt;
  gesamt.start();

  // Morning: a fresh data folder, the cable files of the day, the tester on.
  r5d({"init", daten});
  tagesDateiSchreiben(pfad("gut.txt"), Soll);
  tagesDateiSchreiben(pfad("fehlt.txt"), "1/1 2/1\n1/2 2/2\n1/4 2/4\n1/5 2/5\n1/6 1/5\n1/12 2/40\n2/10 2/11\n");
  tagesDateiSchreiben(pfad("vertauscht.txt"),
            "1/1 2/1\n1/2 2/2\n1/3 2/3\n1/4 2/7\n1/5 2/5\n1/6 1/5\n1/12 2/40\n2/10 2/11\n");
  tagesDateiSchreiben(pfad("kurzschluss.txt"), Soll + "2/1 2/2\n");
  {
    QString fehler;
    auto db = Datenbank::open(pfad("Doviruvi.mdb"), &fehler);
    ASSERT_TRUE(db) << qPrintable(fehler);
    ASSERT_TRUE(db->exec("UPDATE SystemProperties SET ComAutomatisch=0, Comport=?, Pruefzyklen=5, Language=1",
                         {Port}));
  }
  einschalten();
  ASSERT_EQ(befehl("plug " + pfad("gut.txt").toUtf8()), "plugged " + pfad("gut.txt").toUtf8());

  // The good cable is learned from the tester.
  const QByteArray gelernt = r5d({"learn", "--data-dir", daten});
  EXPECT_EQ(gelernt, Gelernt);
  ASSERT_EQ(befehl("unplug"), "unplugged");

  QString fehler;
  auto db = Datenbank::open(pfad("Doviruvi.mdb"), &fehler);
  ASSERT_TRUE(db) << qPrintable(fehler);
  RecordingMessageSink sink;
  db->setErrorSink(&sink);
  AppState state;
  state.Datenverzeichnis = daten;
  state.Datenbankpfad = pfad("Doviruvi.mdb");
  state.Sprache = 1;
  state.Platz = QStringLiteral("Band 3");
  Meldungen meldungen(*db, state, sink);

  // ... and saved as a new project of a new customer, as "Speichern als..."
  // stores what the editor draws of the learned working list; then the
  // project's settings are filled in as the settings dialog stores them.
  Stammsatz kunde{0, QStringLiteral("Kabelbau Müller"), QString()};
  ASSERT_TRUE(Kunden(*db).anlegenNeu(kunde));
  Verbindungslisten listen(*db);
  const auto arbeitsliste = listen.NormalisierteArbeitsliste();
  ASSERT_TRUE(arbeitsliste);
  const Messverbindungen gezeichnet = Verbindungslisten::gezeichneteListen(*arbeitsliste);
  Projekte projekte(*db);
  const std::optional<int> nummer =
      projekte.speichernUnter(QStringLiteral("Steuerkabel"), kunde.Laufnummer, state,
                              [&](int n) { return listen.Verbindungen_Speichern(n, gezeichnet); });
  ASSERT_TRUE(nummer);
  std::optional<Projekt> projekt = projekte.laden(*nummer);
  ASSERT_TRUE(projekt);
  projekt->Lieferant = QStringLiteral("Kabelwerk Nord");
  projekt->Adapter = QStringLiteral("AD-96");
  projekt->Kabelbezeichnung = QStringLiteral("Steuerkabel");
  projekt->Kabelnummer = QStringLiteral("SK-7");
  projekt->Auftragsnummer = QStringLiteral("A-2026-17");
  projekt->Protokoll = true;
  ASSERT_TRUE(Projekteinstellungen::speichern(*db, *projekt));

  // The stored list is what was learned.
  EXPECT_EQ(r5d({"export", "--data-dir", daten, "--project", "Steuerkabel", "--customer", "Kabelbau Müller"}),
            Gelernt);

  // The tester is programmed with the project and reads it back unchanged.
  const QByteArray programmiert =
      r5d({"program", "--data-dir", daten, "--project", "Steuerkabel", "--customer", "Kabelbau Müller"});
  EXPECT_TRUE(programmiert.contains("cycles      5\n")) << programmiert.constData();
  EXPECT_TRUE(programmiert.endsWith("connections 8\n")) << programmiert.constData();
  const QByteArray ausgelesen = r5d({"readout", "--data-dir", daten});
  EXPECT_TRUE(ausgelesen.endsWith(Gelernt)) << ausgelesen.constData();

  // The operator logs in and opens the project for testing.
  state.LoginOK = true;
  state.AngemeldeterPruefer = QStringLiteral("Administrator");
  state.AdministratorAngemeldet = true;
  const auto pp =
      Pruefprojekt::finden(*db, QStringLiteral("Steuerkabel"), QStringLiteral("Kabelbau Müller"), &fehler);
  ASSERT_TRUE(pp) << qPrintable(fehler);
  ASSERT_TRUE(pp->oeffnen(*db, state));

  // The bench's port and link, as the editor window owns them.
  QtSerialPort port(daten);
  QtEventPump pump;
  TesterLink link(port, pump);
  anbinden(link, *db, meldungen);
  Zugang zugang(link);
  Pruefsteuerung st(*db, state, meldungen, pump, [&]() -> Pruefzugang* { return &zugang; });

  // The operator: plugs the next cable when the status field asks for one,
  // pulls it once judged, switches the tester off while cable 23 is
  // measured, and presses "Prüfung Ende" when the day's cables are done.
  struct Befund {
    std::size_t kabel;  // index in Tag
    Kabelergebnis ergebnis;
    int nr;
    int stueck;                 // the piece counter after the verdict
    Kabelstatus status;         // the status field after the verdict
    QDateTime vorher, nachher;  // the verdict falls between these
  };
  std::vector<Befund> befunde;
  std::size_t naechstes = 0;  // the cable plugged or to plug next
  bool ausgeschaltet = false, nachDemEinschalten = false, beendet = false;
  int stueckVorDemAusschalten = -1;
  QDateTime messbeginn;
  QElapsedTimer seitDemAusschalten;
  std::vector<std::vector<QVariantList>> messungenAmLaufende;  // Messungen as each series ended
  std::vector<int> verloren;
  const auto messungenLesen = [&] {
    std::vector<QVariantList> zeilen;
    const RecordSet r = db->query(
        "SELECT Nr, VerbindungsFehler, WackelkontaktFehler, Projektnummer FROM Messungen ORDER BY rowid");
    for (const QSqlRecord& z : r.rows())
      zeilen.push_back({z.value(0).toInt(), z.value(1).toInt(), z.value(2).toInt(), z.value(3).toInt()});
    return zeilen;
  };

  QObject::connect(&st, &Pruefsteuerung::statusGeaendert, [&](Kabelstatus s, const QString&, const QColor&) {
    if (s == Kabelstatus::KabelStecken) {
      if (nachDemEinschalten) {
        // The count of the day goes on from where the power cut left it.
        for (int i = 0; i < stueckVorDemAusschalten; ++i) st.plus();
        nachDemEinschalten = false;
      }
      if (naechstes == Tag.size()) {
        messungenAmLaufende.push_back(messungenLesen());
        beendet = true;
        st.beenden();
        return;
      }
      const Art& a = art(Tag[naechstes]);
      EXPECT_EQ(befehl(QByteArray("loose ") + a.wackel).left(12), "loose points");
      QByteArray plug = "plug " + pfad(a.datei).toUtf8();
      if (a.prellen > 0) plug += " bounce " + QByteArray::number(a.prellen);
      EXPECT_EQ(befehl(plug), "plugged " + pfad(a.datei).toUtf8());
    } else if (s == Kabelstatus::Pruefung) {
      messbeginn = QDateTime::currentDateTime();
      if (naechstes == Ausschalten && !ausgeschaltet) {
        // Power off: the tester is gone, and so is its port.
        ausgeschaltet = true;
        messungenAmLaufende.push_back(messungenLesen());
        stueckVorDemAusschalten = st.stueckzahl();
        sim.p.terminate();
        EXPECT_TRUE(sim.p.waitForFinished(10000));
        seitDemAusschalten.start();
      }
    }
  });
  QObject::connect(&st, &Pruefsteuerung::befundGemeldet, [&](const Kabelbefund& b) {
    befunde.push_back({naechstes, b.ergebnis, b.nr, st.stueckzahl(), st.status(), messbeginn,
                       QDateTime::currentDateTime()});
    ++naechstes;
    EXPECT_EQ(befehl("unplug"), "unplugged");
  });
  QObject::connect(&st, &Pruefsteuerung::testerVerloren, [&](int p) { verloren.push_back(p); });
  // However the day goes, it ends: a series that hangs is ended and fails.
  bool abgebrochen = false;
  QTimer wache;
  wache.setSingleShot(true);
  QObject::connect(&wache, &QTimer::timeout, [&] {
    abgebrochen = true;
    st.beenden();
  });

  wache.start(100000);
  const Pruefungslauf::Bericht erster = st.laufen(Pruefsteuerung::Herkunft::Hauptfenster);
  ASSERT_FALSE(abgebrochen) << "the first series hung at cable " << naechstes + 1;
  ASSERT_TRUE(ausgeschaltet);
  // The lost port ends the series by the measuring timeout (four ticks a
  // cycle), not by anything that waits much longer.
  EXPECT_LT(seitDemAusschalten.elapsed(), 15000);
  EXPECT_TRUE(erster.gestartet);
  EXPECT_TRUE(erster.testerVerloren);
  EXPECT_EQ(erster.kabel, int(Ausschalten));
  EXPECT_EQ(erster.port, Port);
  EXPECT_EQ(verloren, std::vector<int>{Port});
  ASSERT_FALSE(sink.shown.empty());
  EXPECT_EQ(sink.shown.back().text, QStringLiteral("Der Tester an COM4 antwortet nicht mehr."));
  const std::size_t boxen = sink.shown.size();
  EXPECT_EQ(erster.protokoll, Pruefprotokoll::Ergebnis::Geschrieben);

  // Power on again; the operator starts the series again and re-plugs the
  // cable that was being measured.
  einschalten();
  nachDemEinschalten = true;
  wache.start(100000);
  const Pruefungslauf::Bericht zweiter = st.laufen(Pruefsteuerung::Herkunft::Hauptfenster);
  wache.stop();
  ASSERT_FALSE(abgebrochen) << "the second series hung at cable " << naechstes + 1;
  EXPECT_TRUE(beendet);
  EXPECT_TRUE(zweiter.gestartet);
  EXPECT_FALSE(zweiter.testerVerloren);
  EXPECT_EQ(zweiter.kabel, int(Tag.size() - Ausschalten));
  EXPECT_EQ(zweiter.protokoll, Pruefprotokoll::Ergebnis::Geschrieben);
  // The lost tester was the day's only box.
  EXPECT_EQ(boxen, 1u);
  EXPECT_EQ(sink.shown.size(), boxen) << qPrintable(sink.shown.back().text);

  // Every cable was judged once, in order, as its kind demands, and the
  // status field showed the verdict.
  ASSERT_EQ(befunde.size(), Tag.size());
  int gut = 0;
  for (std::size_t i = 0; i < befunde.size(); ++i) {
    SCOPED_TRACE("cable " + std::to_string(i + 1) + " " + Tag[i]);
    const Art& a = art(Tag[i]);
    const Befund& b = befunde[i];
    EXPECT_EQ(b.kabel, i);
    const Kabelergebnis soll = a.wackelFehler        ? Kabelergebnis::Wackelkontakt
                               : a.verbindungsFehler ? Kabelergebnis::Defekt
                                                     : Kabelergebnis::OK;
    EXPECT_EQ(b.ergebnis, soll);
    EXPECT_EQ(b.status, soll == Kabelergebnis::OK       ? Kabelstatus::OK
                        : soll == Kabelergebnis::Defekt ? Kabelstatus::Defekt
                                                        : Kabelstatus::Wackelkontakt);
    // Record numbers start again with the second series' report.
    EXPECT_EQ(b.nr, int(i < Ausschalten ? i + 1 : i - Ausschalten + 1));
    if (soll == Kabelergebnis::OK) ++gut;
    // The piece counter: good cables only, carried over the power cut.
    EXPECT_EQ(b.stueck, gut);
  }
  EXPECT_EQ(gut, 33);
  EXPECT_EQ(st.stueckzahl(), gut);
  // The tester heard the day's count with the last "F".
  const QByteArray status = befehl("status");
  EXPECT_TRUE(status.contains(", pieces " + QByteArray::number(gut) + ",")) << status.constData();

  // The test records as each series was about to write its report: one per
  // judged cable, in order, with the project and the flags of its verdict.
  ASSERT_EQ(messungenAmLaufende.size(), 2u);
  for (std::size_t s = 0; s < 2; ++s) {
    const std::size_t von = s == 0 ? 0 : Ausschalten, bis = s == 0 ? Ausschalten : Tag.size();
    const auto& zeilen = messungenAmLaufende[s];
    ASSERT_EQ(zeilen.size(), bis - von) << "series " << s + 1;
    for (std::size_t i = von; i < bis; ++i) {
      SCOPED_TRACE("cable " + std::to_string(i + 1));
      const Art& a = art(Tag[i]);
      const QVariantList soll{int(i - von + 1), int(a.verbindungsFehler), int(a.wackelFehler), *nummer};
      EXPECT_EQ(zeilen[i - von], soll);
    }
  }
  // Both reports took their records with them.
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM Messungen").toInt(), 0);

  // The kept history, as `r5d history` prints it: every cable once, two
  // series, each numbered from 1, with verdict and detail.
  const QList<QByteArray> verlauf = r5d({"history", "--data-dir", daten}).split('\n');
  ASSERT_EQ(verlauf.size(), Tag.size() + 1);  // and the empty piece after the last line end
  EXPECT_TRUE(verlauf.back().isEmpty());
  std::vector<QDateTime> zeiten;
  QByteArray serie1, serie2;
  for (std::size_t i = 0; i < Tag.size(); ++i) {
    SCOPED_TRACE("history line " + std::to_string(i + 1));
    const QList<QByteArray> f = verlauf[qsizetype(i)].split('\t');
    ASSERT_EQ(f.size(), 10);
    const Art& a = art(Tag[i]);
    EXPECT_EQ(f[0], QByteArray::number(*nummer));
    EXPECT_EQ(f[1], "Steuerkabel");
    EXPECT_EQ(f[2], QStringLiteral("Kabelbau Müller").toUtf8());
    EXPECT_EQ(f[3], "Administrator");
    EXPECT_EQ(f[4], "Band 3");
    QByteArray& serie = i < Ausschalten ? serie1 : serie2;
    if (serie.isEmpty()) serie = f[5];
    EXPECT_EQ(f[5], serie);
    EXPECT_EQ(f[6], QByteArray::number(i < Ausschalten ? i + 1 : i - Ausschalten + 1));
    const QDateTime zeit = QDateTime::fromString(QString::fromUtf8(f[7]), Qt::ISODate);
    EXPECT_TRUE(zeit.isValid()) << f[7].constData();
    // Written between the start of the measurement and the verdict shown
    // (stored to the second).
    EXPECT_GE(zeit, befunde[i].vorher.addMSecs(-befunde[i].vorher.time().msec()));
    EXPECT_LE(zeit, befunde[i].nachher);
    zeiten.push_back(zeit);
    EXPECT_EQ(f[8], a.urteil);
    EXPECT_EQ(f[9], QString::fromUtf8(a.detail).toUtf8());
  }
  EXPECT_FALSE(serie1.isEmpty());
  EXPECT_NE(serie1, serie2);
  // The contacts the day's defects named, each once per cable: four missing
  // 1/3-2/3, four with 1/4 on 2/7, four shorts 1/1-1/2, five flickering 1/12-2/40.
  std::map<std::string, int> stellen;
  for (const auto& s : Pruefergebnisse(*db).haeufigsteFehler({}, 50))
    stellen[s.kontakt.toStdString()] = s.anzahl;
  const std::map<std::string, int> sollStellen{{"1/1", 4}, {"1/2", 4}, {"1/3", 4},  {"2/3", 4}, {"1/4", 4},
                                               {"2/4", 4}, {"2/7", 4}, {"1/12", 5}, {"2/40", 5}};
  EXPECT_EQ(stellen, sollStellen);

  // The two reports, byte for byte: the header from the project's settings
  // in the report's code page, then one line per record with the time of
  // its history row.
  const QByteArray kopf =
      "sep=,\r\n"
      "\r\n"
      ",Lieferant:,Kabelwerk Nord\r\n"
      ",Adapter:,AD-96\r\n"
      ",Kabel-Name:,Steuerkabel\r\n"
      ",Kabel-Nr:,SK-7\r\n"
      ",Kunde:,Kabelbau M\xFCller\r\n"
      ",Pr\xFC"
      "fer:,Administrator\r\n"
      ",Auftrags-Nr:,A-2026-17\r\n"
      "\r\n\r\n\r\n\r\n"
      ",,,Pr\xFC"
      "f-Protokoll\r\n"
      "\r\n"
      ",Nr,Verbindung,Wackelkontakt,Datum,Uhrzeit\r\n";
  const QDir ordner(pfad("Protokolle/Kabelbau Müller"));
  QStringList berichte = ordner.entryList({"*.csv"}, QDir::Files, QDir::Name);
  const QString tag = zeiten.front().date().toString("yyyyMMdd");
  EXPECT_EQ(berichte, QStringList({"Steuerkabel_" + tag + "_01.csv", "Steuerkabel_" + tag + "_02.csv"}));
  EXPECT_EQ(erster.protokollPfad, ordner.filePath("Steuerkabel_" + tag + "_01.csv"));
  EXPECT_EQ(zweiter.protokollPfad, ordner.filePath("Steuerkabel_" + tag + "_02.csv"));
  for (std::size_t s = 0; s < 2; ++s) {
    SCOPED_TRACE("report " + std::to_string(s + 1));
    const std::size_t von = s == 0 ? 0 : Ausschalten, bis = s == 0 ? Ausschalten : Tag.size();
    QByteArray soll = kopf;
    for (std::size_t i = von; i < bis; ++i) {
      char nr[8];
      std::snprintf(nr, sizeof nr, "%05d", int(i - von + 1));
      const QDateTime& z = zeiten[i];
      soll += "," + QByteArray(nr) + art(Tag[i]).csvSpalten + z.date().toString("dd.MM.yyyy").toLatin1() +
              "," + z.time().toString("HH:mm").toLatin1() + "\r\n";
    }
    QFile d(s == 0 ? erster.protokollPfad : zweiter.protokollPfad);
    ASSERT_TRUE(d.open(QIODevice::ReadOnly));
    EXPECT_EQ(d.readAll(), soll);
  }

  // The day in numbers.
  const QByteArray stats = r5d({"stats", "--data-dir", daten, "--csv", "--project", "Steuerkabel"});
  EXPECT_EQ(stats, "date,customer,project,tested,ok,defect,loose,first_pass_yield\n" +
                       zeiten.front().date().toString("yyyy-MM-dd").toUtf8() +
                       ",Kabelbau Müller,Steuerkabel,50,33,12,5,66.0\n");

  std::printf("[ day on the line: %lld ms ]\n", static_cast<long long>(gesamt.elapsed()));
}

}  // namespace
