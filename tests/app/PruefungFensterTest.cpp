// Test series in the main window: the real main window hosting the real
// editor, its port an in-process simulated tester, time a tick counter.
#include <gtest/gtest.h>

#include <csignal>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "app/Fehlerliste.h"
#include "app/MainDialogs.h"
#include "app/Mainform.h"
#include "app/Signalende.h"
#include "cable/KabeleditorForm.h"
#include "cable/Kabelmodell.h"
#include "cable/PinBearbeitung.h"
#include "cable/Verbindungslisten.h"
#include "common/Farbe.h"
#include "diagram/Farben.h"
#include "diagram/Schaltbild.h"
#include "diagram/DiagramWidget.h"
#include "link/Hex.h"
#include "link/LinkTestSupport.h"
#include "link/TesterLink.h"
#include "sim/Cable.h"
#include "sim/SimTester.h"
#include "support/AcceptingDialogs.h"
#include "support/TestSupport.h"
#include "testing/Pruefprojekt.h"

namespace {

const QString soll = "1/5 2/5\n1/6 2/6\n1/10 1/11";
const QString defekt = "1/6 2/6\n1/10 1/11\n1/7 1/8";  // 1/5-2/5 missing, 1/7-1/8 extra

sim::Cable kabel(const QString& text) {
  QString error;
  const auto c = sim::parseCable(text, &error);
  if (!c) qFatal("bad cable: %s", qPrintable(error));
  return *c;
}

// What the strip showed when a cable had been judged.
struct Bild {
  QString text, detail, tooltip, istSoll;
  QColor farbe;
  int hoehe = 0, top = 0;
  bool statusSichtbar = false, istSollSichtbar = false, zyklenSichtbar = false;
  QString stueck;
  int diagramm12 = 0;  // 1-2 connections drawn
  // Where the verdict's and the detail's texts are drawn in the status field.
  QRect textRect, detailRect;
  QRect feld;
};

// The rectangle a label draws its text in, in its parent's coordinates.
QRect textRechteck(const QLabel& l) {
  if (!l.isVisible() || l.text().isEmpty()) return {};
  const int flags = int(l.alignment()) | (l.wordWrap() ? int(Qt::TextWordWrap) : 0);
  QFontMetrics fm(l.font());
  return fm.boundingRect(l.contentsRect(), flags, l.text()).translated(l.pos());
}

struct Fixture : DbFixture {
  FakeEventPump pump;
  AcceptingDialogs dialoge{state};
  Mainform form{*db, state, *meldungen, dialoge, pump};
  sim::SimTester tester;
  SimulatedPort* port = nullptr;
  bool beendet = false;
  QString listenDatei;  // the file "Liste importieren" reads

  // Cables the operator plugs one after the other, with their loose points.
  std::vector<std::pair<sim::Cable, std::set<int>>> kabelfolge;
  std::size_t gesteckt = 0;
  std::vector<Bild> bilder;
  // Called once per judged cable, before it is pulled.
  std::function<void(const Bild&)> beimUrteil;
  // Called on every wait after the operator.
  std::function<void()> jedesMal;

  explicit Fixture(int sprache = 1, int comport = 1, bool administrator = true,
                   const QString& sollListe = soll) {
    state.AdministratorAngemeldet = administrator;
    state.Sprache = sprache;
    db->exec("UPDATE SystemProperties SET Language=?, ComAutomatisch=0, Comport=?, Pruefzyklen=5",
             {sprache, comport});
    form.setEditorFactory([this, comport](EditorHost& host) {
      KabeleditorDienste d;
      d.db = db.get();
      d.state = &state;
      d.meldungen = meldungen.get();
      d.pump = &pump;
      d.portErzeugen = [this, comport] {
        auto p = std::make_unique<SimulatedPort>(pump);
        p->attach(comport, &tester);
        port = p.get();
        return p;
      };
      d.bildschirmbreite = [] { return 12000; };
      d.listenDatei = [this](bool) { return listenDatei; };
      KabeleditorBefehle b;
      b.pruefung = [this] { form.EditorPruefung(); };
      return std::make_unique<KabeleditorForm>(host, std::move(d), std::move(b));
    });
    form.setQuitHandler([this] { beendet = true; });
    form.Form_Load();
    form.resize(1200, 700);
    form.show();

    // Customer, project with records, opened for testing, editor open.
    db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (3, 'Kunde', '')");
    db->exec(
        "INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis, Kunde, Pruefer, Protokoll, "
        "Lieferant, "
        "Adapter, Kabelbezeichnung, Kabelnummer, Auftragsnummer, Pruefzyklen) "
        "VALUES (7, 'Kabel1', 3, 3, 0, 1, 'L', 'A', 'K', 'N', 'O', 5)");
    for (const QString& line : sollListe.split('\n')) {
      const QStringList t = line.split(' ');
      const int a = sim::parseContact(t[0]), b = sim::parseContact(t[1]);
      db->exec("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (7, ?, ?, ?, ?)",
               {(a - 1) / 96 + 1, (a - 1) % 96 + 1, (b - 1) / 96 + 1, (b - 1) % 96 + 1});
    }
    QString fehler;
    const auto p = Pruefprojekt::finden(*db, "Kabel1", "Kunde", &fehler);
    if (!p || !p->oeffnen(*db, state)) qFatal("project not opened: %s", qPrintable(fehler));
    form.mnuKabeleditor_Click();
    if (!editor()) qFatal("editor not opened");

    pump.onWait.push_back([this] { bediener(); });
  }

  KabeleditorForm* editor() { return dynamic_cast<KabeleditorForm*>(form.editor()); }
  template <typename T = QWidget>
  T* w(const char* name) {
    T* x = form.findChild<T*>(QString::fromLatin1(name));
    if (!x) qFatal("no widget %s", name);
    return x;
  }
  QPushButton* knopf(const char* name) { return w<QPushButton>(name); }
  QString stueck() { return w<QLabel>("AnzahlLabel")->text(); }
  Kabelstatus zustand() { return Kabelstatus(w("KabelstatusColor")->property("zustand").toInt()); }
  bool sichtbar(const char* name) { return w(name)->isVisible(); }
  QAction* eintrag(const char* name) { return editor()->action(QString::fromLatin1(name)); }

  Bild bild() {
    Bild b;
    auto* label = w<QLabel>("KabelstatusLabel");
    b.text = label->text();
    b.hoehe = label->property("hoeheTwips").toInt();
    b.top = label->property("topTwips").toInt();
    b.detail = w<QLabel>("KabelfehlerLabel")->isVisible() ? w<QLabel>("KabelfehlerLabel")->text() : QString();
    b.tooltip = w("KabelstatusColor")->toolTip();
    b.farbe = w("KabelstatusColor")->palette().color(QPalette::Window);
    b.statusSichtbar = sichtbar("KabelstatusColor");
    b.istSollSichtbar = sichtbar("VerbindungenIstSollButton");
    b.istSoll = knopf("VerbindungenIstSollButton")->text();
    b.zyklenSichtbar = sichtbar("ZyklusCounter");
    b.stueck = stueck();
    b.diagramm12 = editor()->diagramm().schaltbild().listen().Anzahl12();
    b.textRect = textRechteck(*label);
    b.detailRect = textRechteck(*w<QLabel>("KabelfehlerLabel"));
    b.feld = w("KabelstatusColor")->rect();
    // R5D_STATUS_SHOTS=DIR keeps a picture of each verdict's status field.
    if (const QString dir = qEnvironmentVariable("R5D_STATUS_SHOTS"); !dir.isEmpty())
      w("KabelstatusColor")
          ->grab()
          .save(
              QDir(dir).filePath(QStringLiteral("status-%1-%2.png").arg(state.Sprache).arg(int(zustand()))));
    return b;
  }

  // Plugs the next cable when one is awaited; pulls a judged one.
  void bediener() {
    const Kabelstatus z = zustand();
    // A series from the editor shows no verdict: there the cable is judged
    // once all cycles are in.
    const bool geurteilt = z == Kabelstatus::OK || z == Kabelstatus::Defekt ||
                           z == Kabelstatus::Wackelkontakt ||
                           (z == Kabelstatus::Pruefung && w<QLabel>("ZyklusCounter")->text() == "5");
    if (tester.plugged() && geurteilt && bilder.size() < gesteckt) {
      bilder.push_back(bild());
      if (beimUrteil) beimUrteil(bilder.back());
      tester.unplug();
      tester.setLoosePoints({});
    } else if (!tester.plugged() && z == Kabelstatus::KabelStecken && gesteckt < kabelfolge.size() &&
               bilder.size() == gesteckt) {
      tester.plug(kabelfolge[gesteckt].first);
      tester.setLoosePoints(kabelfolge[gesteckt].second);
      ++gesteckt;
    }
    if (jedesMal) jedesMal();
  }

  QStringList berichte() { return QDir(QDir(dataDir()).filePath("Protokolle/Kunde")).entryList(QDir::Files); }
  QByteArray bericht() {
    QFile f(QDir(dataDir()).filePath("Protokolle/Kunde/" + berichte().value(0)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

struct SerienFall {
  int sprache;
  QStringList texte;
  QStringList details;
  QString istSoll, istSollZurueck;
};

void PrintTo(const SerienFall& fall, std::ostream* os) { *os << "Sprache " << fall.sprache; }

class SerieImFenster : public ::testing::TestWithParam<SerienFall> {};

TEST_P(SerieImFenster, GoodDefectiveAndLooseCableInTheStrip) {
  const SerienFall& fall = GetParam();
  Fixture f(fall.sprache);
  ASSERT_TRUE(f.sichtbar("PruefungButton"));
  // A count left from before: the series starts again at 0.
  f.knopf("PlusButton")->click();
  f.knopf("PlusButton")->click();
  f.kabelfolge = {{kabel(soll), {}}, {kabel(defekt), {}}, {kabel(soll), {5}}};

  bool menuesGesperrt = true;
  f.beimUrteil = [&](const Bild& b) {
    for (const char* name : {"mnuCom", "mnuExtras", "mnuende", "mnuSaveAs", "mnuOpen"})
      menuesGesperrt = menuesGesperrt && !f.eintrag(name)->isEnabled();
    EXPECT_FALSE(f.sichtbar("PruefungButton"));
    EXPECT_FALSE(f.sichtbar("ZurueckButton"));
    EXPECT_TRUE(f.sichtbar("PruefungEndeButton"));
    EXPECT_TRUE(f.sichtbar("CounterStatus"));
    if (f.bilder.size() == 1) {
      // The counter buttons while the series waits for the removal.
      EXPECT_EQ(b.stueck, "1");
      f.sink.answerNext(MsgAnswer::No);
      f.knopf("ResetButton")->click();
      EXPECT_EQ(f.stueck(), "1");
      EXPECT_TRUE(f.sink.contains(29, 43));
      EXPECT_EQ(f.sink.shown.back().flags, 276);
      f.sink.answerNext(MsgAnswer::Yes);
      f.knopf("ResetButton")->click();
      EXPECT_EQ(f.stueck(), "0");
      f.knopf("Minusbutton")->click();
      EXPECT_EQ(f.stueck(), "0");
      for (int i = 0; i < 3; ++i) f.knopf("PlusButton")->click();
      f.knopf("Minusbutton")->click();
      EXPECT_EQ(f.stueck(), "2");
    }
    if (f.bilder.size() == 2) {
      // The measured connections are shown; the switch goes to the nominal
      // list and back.
      auto* knopf = f.knopf("VerbindungenIstSollButton");
      const int ist = b.diagramm12;
      knopf->click();
      EXPECT_EQ(knopf->text(), fall.istSollZurueck);
      EXPECT_EQ(f.editor()->diagramm().schaltbild().listen().Anzahl12(),
                2);  // the nominal 1/5-2/5 and 1/6-2/6
      knopf->click();
      EXPECT_EQ(knopf->text(), fall.istSoll);
      EXPECT_EQ(f.editor()->diagramm().schaltbild().listen().Anzahl12(), ist);
      if (!qEnvironmentVariableIsEmpty("R5D_SHOT")) f.form.grab().save(qEnvironmentVariable("R5D_SHOT"));
    }
  };
  // The series ends when the operator presses "Prüfung Ende" after the third cable.
  bool endeGeklickt = false;
  f.jedesMal = [&] {
    if (f.bilder.size() == 3 && f.zustand() == Kabelstatus::KabelStecken && !endeGeklickt) {
      endeGeklickt = true;
      f.knopf("PruefungEndeButton")->click();
      // "Prüfung Ende" opens the editor's menus but save as while the series winds down.
      for (const char* name : {"mnuCom", "mnuExtras", "mnuende", "mnuOpen"})
        EXPECT_TRUE(f.eintrag(name)->isEnabled()) << name;
      EXPECT_FALSE(f.eintrag("mnuSaveAs")->isEnabled());
    }
  };

  f.knopf("PruefungButton")->click();

  ASSERT_EQ(f.bilder.size(), 3u);
  const QColor gruen(0, 255, 0), rot(255, 0, 0);
  const std::vector<QColor> farben{gruen, rot, rot};
  const std::vector<std::pair<int, int>> lagen{{615, 320}, {615, 320}, {1095, 0}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Bild& b = f.bilder[i];
    EXPECT_EQ(b.text, fall.texte[i]);
    EXPECT_EQ(b.farbe, farben[i]);
    EXPECT_EQ(std::make_pair(b.hoehe, b.top), lagen[i]);
    EXPECT_TRUE(b.statusSichtbar);
    EXPECT_TRUE(b.zyklenSichtbar);
    // The verdict and the line under it are both readable: neither covers
    // the other, and both stay inside the status field.
    EXPECT_FALSE(b.textRect.isEmpty());
    EXPECT_TRUE(b.feld.contains(b.textRect)) << b.textRect.y() << "+" << b.textRect.height();
    if (!fall.details[i].isEmpty()) {
      EXPECT_FALSE(b.detailRect.isEmpty());
      EXPECT_TRUE(b.feld.contains(b.detailRect)) << b.detailRect.y() << "+" << b.detailRect.height();
      EXPECT_FALSE(b.textRect.intersects(b.detailRect))
          << "verdict " << b.textRect.y() << "+" << b.textRect.height() << ", detail " << b.detailRect.y()
          << "+" << b.detailRect.height();
    }
    // The line under the verdict shows as much as fits, the tooltip all of it.
    QString gezeigt = b.detail;
    if (gezeigt.endsWith(QChar(0x2026))) gezeigt.chop(1);
    EXPECT_TRUE(fall.details[i].startsWith(gezeigt)) << b.detail.toStdString();
    EXPECT_GE(gezeigt.size(), std::min<qsizetype>(fall.details[i].size(), 12)) << b.detail.toStdString();
    if (fall.details[i].isEmpty()) {
      EXPECT_TRUE(b.tooltip.isEmpty());
    } else {
      EXPECT_TRUE(b.tooltip.endsWith(fall.details[i])) << b.tooltip.toStdString();
    }
  }
  EXPECT_FALSE(f.bilder[0].istSollSichtbar);
  EXPECT_TRUE(f.bilder[1].istSollSichtbar);
  EXPECT_EQ(f.bilder[1].istSoll, fall.istSoll);
  EXPECT_FALSE(f.bilder[2].istSollSichtbar);
  // Counted: the good cable, then the operator's changes; bad cables count nothing.
  EXPECT_EQ(f.bilder[1].stueck, "2");
  EXPECT_EQ(f.stueck(), "2");
  EXPECT_EQ(f.tester.pieceCounter, 2);
  EXPECT_TRUE(menuesGesperrt);

  // The end: the strip is back, and all the editor's menus with it.
  EXPECT_FALSE(f.sichtbar("KabelstatusColor"));
  EXPECT_FALSE(f.sichtbar("CounterStatus"));
  EXPECT_FALSE(f.sichtbar("ZyklusCounter"));
  EXPECT_FALSE(f.sichtbar("PruefungEndeButton"));
  EXPECT_FALSE(f.sichtbar("VerbindungenIstSollButton"));
  EXPECT_TRUE(f.sichtbar("PruefungButton"));
  EXPECT_TRUE(f.sichtbar("ZurueckButton"));
  ASSERT_TRUE(endeGeklickt);
  for (const char* name : {"mnuCom", "mnuExtras", "mnuende", "mnuOpen", "mnuSaveAs"})
    EXPECT_TRUE(f.eintrag(name)->isEnabled()) << name;
  EXPECT_FALSE(f.port->isOpen());
  EXPECT_FALSE(f.form.pruefungLaeuft());
  for (const MessageBoxRequest& r : f.sink.shown) EXPECT_EQ(r.messageNumber, 29);  // only the reset question
  // One report with the three cables.
  ASSERT_EQ(f.berichte().size(), 1);
  EXPECT_EQ(f.bericht().count(",00003,"), 1);
  EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Messungen").toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sprachen, SerieImFenster,
    ::testing::Values(SerienFall{1,
                                 {"OK", "Defekt", " Wackel- kontakt"},
                                 {"", QString::fromUtf8("fehlt 1/5–2/5 zusätzlich 1/7–1/8"), "1/5 2/5"},
                                 "Verbind. Soll",
                                 "Verbind. Ist"},
                      SerienFall{2,
                                 {"OK", "Defect", "Loose contact"},
                                 {"", QString::fromUtf8("missing 1/5–2/5 extra 1/7–1/8"), "1/5 2/5"},
                                 "Connections nominal",
                                 "Connections actual"}),
    [](const auto& info) {
      return info.param.sprache == 1 ? std::string("Deutsch") : std::string("English");
    });

// How a series ends early: each way ends it through its normal end (port
// closed, one report, strip restored) within a few polls.
TEST(SerieImFenster, EveryEndGoesThroughTheNormalEnd) {
  struct Weg {
    const char* name;
    std::function<void(Fixture&)> ausloesen;
    qint64 hoechstensWaits;  // polls after the trigger
  } wege[] = {
      {"Prüfung Ende while waiting for a cable", [](Fixture& f) { f.knopf("PruefungEndeButton")->click(); },
       1},
      {"tester unplugged", [](Fixture& f) { f.port->vanish(); }, 60},
      {"Beenden", [](Fixture& f) { f.form.mnuEnde_Click(); }, 1},
      {"close request", [](Fixture& f) { f.form.close(); }, 1},
      // The signal's byte is read when the wait lets the event loop run.
      {"SIGTERM",
       [](Fixture&) {
         ::raise(SIGTERM);
         QCoreApplication::processEvents();
       },
       1},
  };
  for (const Weg& weg : wege) {
    SCOPED_TRACE(weg.name);
    Fixture f;
    const bool signal = QString(weg.name) == "SIGTERM";
    Signalende signalende;
    if (signal) signalende.setHandler([&f] { f.form.ohneFragenBeenden(); });
    f.db->exec("INSERT INTO Messungen (Nr, Datum, Uhrzeit) VALUES (1, '2009-10-17', '14:05:00')");
    f.kabelfolge = {{kabel(soll), {}}};
    qint64 ausgeloest = -1;
    f.jedesMal = [&] {
      if (ausgeloest < 0 && f.bilder.size() == 1 && f.zustand() == Kabelstatus::KabelStecken) {
        ausgeloest = f.pump.waits;
        weg.ausloesen(f);
      }
    };
    f.knopf("PruefungButton")->click();
    ASSERT_GE(ausgeloest, 0);
    EXPECT_LE(f.pump.waits - ausgeloest, weg.hoechstensWaits);
    EXPECT_FALSE(f.form.pruefungLaeuft());
    // The editor is still there after the series: nothing went from under it.
    ASSERT_NE(f.editor(), nullptr);
    // Every end gives the editor's menus back; only the lost tester is said aloud.
    for (const char* name : {"mnuCom", "mnuExtras", "mnuende", "mnuOpen", "mnuSaveAs"})
      EXPECT_TRUE(f.eintrag(name)->isEnabled()) << name;
    const bool verloren = QString(weg.name) == "tester unplugged";
    int boxen = 0;
    for (const MessageBoxRequest& r : f.sink.shown) boxen += r.text.contains("antwortet nicht mehr");
    EXPECT_EQ(boxen, verloren ? 1 : 0);
    EXPECT_FALSE(f.port->isOpen());
    EXPECT_FALSE(f.sichtbar("KabelstatusColor"));
    EXPECT_TRUE(f.sichtbar("PruefungButton"));
    ASSERT_EQ(f.berichte().size(), 1);
    EXPECT_EQ(f.bericht().count(",00002,"), 1);
    // Held work (quit, close) runs once control is back in the main loop.
    f.pump.returnToMainLoop();
    if (QString(weg.name) == "Beenden") {
      EXPECT_TRUE(f.beendet);
      EXPECT_EQ(f.editor(), nullptr);
    } else if (signal) {
      // The loop ends first; the editor and the databases go after it.
      EXPECT_TRUE(f.beendet);
      f.form.herunterfahren();
      EXPECT_EQ(f.editor(), nullptr);
      EXPECT_FALSE(QFileInfo::exists(f.dataDir() + "/Doviruvi.mdb-wal")) << "closed and checkpointed";
    } else {
      EXPECT_FALSE(f.beendet);
    }
    if (QString(weg.name) == "close request") {
      EXPECT_EQ(f.editor(), nullptr);  // the close unloaded the editor
    }
    EXPECT_EQ(f.berichte().size(), 1);
  }
}

// A tester that stops answering in the middle of a series: the window says
// so in its language, naming the port, and gives the editor's menus back so
// that another port can be chosen (as far as the rights of the tester logged
// in go).
TEST(SerieImFenster, LostTesterIsSaidAloudWithItsPort) {
  struct Fall {
    int sprache, comport;
    bool ausEditor, administrator;
    QString text, titel;
  } faelle[] = {
      {1, 3, false, true, "Der Tester an COM3 antwortet nicht mehr.", "Verbindung zum Tester"},
      {2, 12, false, true, "The tester on COM12 stopped answering.", "Tester connection"},
      {2, 3, true, true, "The tester on COM3 stopped answering.", "Tester connection"},
      {1, 7, true, false, "Der Tester an COM7 antwortet nicht mehr.", "Verbindung zum Tester"},
      {1, 1, false, false, "Der Tester an COM1 antwortet nicht mehr.", "Verbindung zum Tester"},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.text.toStdString() + (fall.ausEditor ? " from the editor" : " from the strip") +
                 (fall.administrator ? "" : ", no administrator"));
    Fixture f(fall.sprache, fall.comport, fall.administrator);
    f.kabelfolge = {{kabel(soll), {}}};
    // Switched off while the judged cable is pulled.
    f.jedesMal = [&] {
      if (f.bilder.size() == 1) f.tester.faults.silent = true;
    };
    if (fall.ausEditor)
      f.eintrag("mnuPruefung")->trigger();
    else
      f.knopf("PruefungButton")->click();

    ASSERT_EQ(f.bilder.size(), 1u);
    EXPECT_FALSE(f.form.pruefungLaeuft());
    ASSERT_EQ(f.sink.shown.size(), 1u);
    EXPECT_EQ(f.sink.shown[0].text, fall.text);
    EXPECT_EQ(f.sink.shown[0].title, fall.titel);
    EXPECT_EQ(f.sink.shown[0].flags, MsgFlags::Critical);
    for (const char* name : {"mnuExtras", "mnuende", "mnuOpen"})
      EXPECT_TRUE(f.eintrag(name)->isEnabled()) << name;
    for (const char* name : {"mnuCom", "mnuSaveAs"})
      EXPECT_EQ(f.eintrag(name)->isEnabled(), fall.administrator) << name;
    for (QMenu* m : f.editor()->menus()) EXPECT_TRUE(m->menuAction()->isVisible());
    EXPECT_TRUE(f.sichtbar("PruefungButton"));
    EXPECT_FALSE(f.port->isOpen());
    ASSERT_EQ(f.berichte().size(), 1);
  }
}

TEST(SerieImFenster, NoProjectIsAnInputError) {
  Fixture f;
  f.state.AktuellerProjektname.clear();
  f.form.PruefungButton_Click();
  ASSERT_EQ(f.sink.shown.size(), 1u);
  EXPECT_EQ(f.sink.shown[0].text, "Kein Projektname vergeben !");
  EXPECT_EQ(f.sink.shown[0].title, "Eingabe-Fehler");
  EXPECT_EQ(f.sink.shown[0].flags, 16);
  EXPECT_EQ(f.tester.pieceCounter, 0);
  EXPECT_FALSE(f.sichtbar("KabelstatusColor"));
}

TEST(SerieImFenster, FromTheEditorTheCounterGoesOnAndTheStatusFieldStaysHidden) {
  Fixture f;
  for (int i = 0; i < 4; ++i) f.knopf("PlusButton")->click();
  f.kabelfolge = {{kabel(soll), {}}, {kabel(defekt), {}}};
  const int sollLinien = f.editor()->diagramm().schaltbild().listen().Anzahl12();
  bool editorMenuesVerborgen = true, hauptmenuesSichtbar = true;
  f.beimUrteil = [&](const Bild&) {
    for (QMenu* m : f.editor()->menus())
      editorMenuesVerborgen = editorMenuesVerborgen && !m->menuAction()->isVisible();
    hauptmenuesSichtbar = hauptmenuesSichtbar && f.form.menu("mnuDatei")->menuAction()->isVisible();
  };
  // Nothing on screen ends this series: the tester falls silent after the second cable.
  f.jedesMal = [&] {
    if (f.bilder.size() == 2) f.tester.faults.silent = true;
  };

  f.eintrag("mnuPruefung")->trigger();

  ASSERT_EQ(f.bilder.size(), 2u);
  EXPECT_EQ(f.bilder[0].stueck, "5");  // 4 + the good cable
  EXPECT_EQ(f.stueck(), "5");
  for (const Bild& b : f.bilder) {
    EXPECT_FALSE(b.statusSichtbar);
    EXPECT_FALSE(b.istSollSichtbar);
    EXPECT_TRUE(b.zyklenSichtbar);
  }
  // The status field was still told what the steps saw.
  EXPECT_EQ(f.bilder[0].text, "Prüfung");
  EXPECT_NE(f.bilder[1].diagramm12, sollLinien);  // the measured connections of the defective cable
  EXPECT_TRUE(editorMenuesVerborgen);
  EXPECT_TRUE(hauptmenuesSichtbar);
  // The end: the editor's menus back in place of the main window's.
  for (QMenu* m : f.editor()->menus()) EXPECT_TRUE(m->menuAction()->isVisible());
  EXPECT_FALSE(f.form.menu("mnuDatei")->menuAction()->isVisible());
  EXPECT_FALSE(f.sichtbar("ZyklusCounter"));
  EXPECT_TRUE(f.sichtbar("PruefungButton"));
  EXPECT_FALSE(f.port->isOpen());
  ASSERT_EQ(f.berichte().size(), 1);
  EXPECT_EQ(f.bericht().count(",00002,"), 1);
  // A series from the main window afterwards starts the counter at 0.
  f.tester.faults.silent = false;
  f.kabelfolge.push_back({kabel(soll), {}});
  f.jedesMal = [&] {
    if (f.bilder.size() == 3 && f.zustand() == Kabelstatus::KabelStecken)
      f.knopf("PruefungEndeButton")->click();
  };
  f.knopf("PruefungButton")->click();
  ASSERT_EQ(f.bilder.size(), 3u);
  EXPECT_EQ(f.bilder[2].stueck, "1");
}

// ---- the list a series judges against, and what a series leaves behind -------

// A list as sorted "c/p c/p" lines, the lower contact first, joined by "; ".
std::string zeilenText(const std::vector<ConnectionRow>& rows) {
  QStringList out;
  for (const ConnectionRow& r : rows) {
    Contact a{r.Conn1, r.Pin1}, b{r.Conn2, r.Pin2};
    if (testPoint(b) < testPoint(a)) std::swap(a, b);
    out << QStringLiteral("%1/%2 %3/%4").arg(a.conn).arg(a.pin).arg(b.conn).arg(b.pin);
  }
  out.sort();
  return out.join("; ").toStdString();
}
std::string zeilenText(const QString& text) {
  QStringList out = text.split('\n');
  out.sort();
  return out.join("; ").toStdString();
}
std::string tabelle(Fixture& f, const char* name) {
  return zeilenText(Verbindungslisten(*f.db).zeilen(QString::fromLatin1(name)));
}
// The stored list of the open project 7.
std::string gespeichert(Fixture& f) {
  std::vector<ConnectionRow> rows;
  for (RecordSet rs = f.db->query("SELECT Conn1, Pin1, Conn2, Pin2 FROM Verbindungen WHERE Projektnummer=7");
       !rs.eof(); rs.next())
    rows.push_back({0, rs.value(0).toInt(), rs.value(1).toInt(), rs.value(2).toInt(), rs.value(3).toInt(), false});
  return zeilenText(rows);
}
int gezeichnet(Fixture& f) {
  const Messverbindungen& l = f.editor()->diagramm().schaltbild().listen();
  return l.Anzahl11() + l.Anzahl12() + l.Anzahl22();
}
// Two left clicks join (or part) two pins.
void pinsVerbinden(Fixture& f, int c1, int p1, int c2, int p2) {
  f.editor()->pinBearbeitung().PinMouseDown(c1, p1, Qt::LeftButton);
  f.editor()->pinBearbeitung().PinMouseDown(c2, p2, Qt::LeftButton);
}
// Runs a queued editor close and the main window's next tick.
void ruhen(Fixture& f) {
  QCoreApplication::processEvents();
  if (f.form.timer100()->isActive()) f.form.Timer100_Timer();
}
// The editor shows the stored list of project 7, as after opening it.
void projektlisteZeigen(Fixture& f) {
  ASSERT_TRUE(Verbindungslisten(*f.db).ProjektLaden(7));
  ASSERT_NE(f.editor(), nullptr);
  f.editor()->requestReload();
  ASSERT_EQ(gezeichnet(f), 3);
}
// The visible titles of the menu bar, without their mnemonics.
std::string leiste(Mainform& form) {
  QStringList out;
  for (QAction* a : form.menuBar()->actions())
    if (a->isVisible() && a->menu()) out << a->text().remove('&');
  return out.join(' ').toStdString();
}

// Whichever way the stored list was corrected, once it is saved the next
// series judges against it.
TEST(SerieNachKorrektur, TheSeriesJudgesAgainstTheListStoredLast) {
  const QString korrigiert = soll + "\n1/7 1/8";
  struct Weg {
    const char* name;
    std::function<void(Fixture&, QTemporaryDir&)> korrigieren;
  } wege[] = {
      {"pin clicks", [](Fixture& f, QTemporaryDir&) { pinsVerbinden(f, 1, 7, 1, 8); }},
      {"Liste importieren",
       [&](Fixture& f, QTemporaryDir& dir) {
         f.listenDatei = dir.filePath("liste.txt");
         QFile datei(f.listenDatei);
         ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
         datei.write(korrigiert.toUtf8());
         datei.close();
         f.editor()->mnuListeImportieren_Click();
       }},
      {"Kabel lernen",
       [&](Fixture& f, QTemporaryDir&) {
         f.tester.plug(kabel(korrigiert));
         f.editor()->mnuKabelLernen_Click();
         f.tester.unplug();
         ruhen(f);  // the editor comes back with the learned list
         ASSERT_NE(f.editor(), nullptr);
         ASSERT_EQ(gezeichnet(f), 4);
       }},
  };
  for (const Weg& weg : wege) {
    SCOPED_TRACE(weg.name);
    Fixture f;
    projektlisteZeigen(f);
    QTemporaryDir dir;
    weg.korrigieren(f, dir);
    f.editor()->mnuSave_Click();
    EXPECT_EQ(gespeichert(f), zeilenText(korrigiert));
    EXPECT_EQ(tabelle(f, "Verbindungen_Soll"), zeilenText(korrigiert));

    // The corrected cable is good now.
    f.kabelfolge = {{kabel(korrigiert), {}}};
    f.jedesMal = [&] {
      if (f.bilder.size() == 1 && f.zustand() == Kabelstatus::KabelStecken && f.sichtbar("PruefungEndeButton"))
        f.knopf("PruefungEndeButton")->click();
    };
    f.knopf("PruefungButton")->click();
    ASSERT_EQ(f.bilder.size(), 1u);
    EXPECT_EQ(f.bilder[0].text, "OK");
    EXPECT_EQ(f.stueck(), "1");
  }
}

// After a series, from either window, with or without unsaved edits, the
// working list is what it was before (the nominal list, or the edits); the
// measured cable cannot be saved, imported over or programmed while the
// series runs, nor afterwards by one pin click.
TEST(SerieNachKorrektur, AMeasuredCableNeverBecomesTheDefinition) {
  struct Weg {
    const char* name;
    bool ausEditor;
    bool pruefungEnde;  // else the tester falls silent with the defective cable still plugged
  } wege[] = {{"main window, Prüfung Ende", false, true},
              {"main window, tester lost", false, false},
              {"editor, tester lost", true, false}};
  for (const Weg& weg : wege) {
    for (const bool bearbeitet : {false, true}) {
      SCOPED_TRACE(std::string(weg.name) + (bearbeitet ? ", unsaved edits" : ", saved"));
      const bool ausEditor = weg.ausEditor;
      Fixture f;
      projektlisteZeigen(f);
      QString vorher = soll;
      if (bearbeitet) {
        pinsVerbinden(f, 1, 30, 1, 31);
        ASSERT_TRUE(f.editor()->ungespeichert());
        vorher += "\n1/30 1/31";
      }
      f.kabelfolge = {{kabel(defekt), {}}};
      f.beimUrteil = [&](const Bild& b) {
        EXPECT_EQ(b.diagramm12, 1);  // the measured cable is shown
        for (const char* name : {"mnuSave", "mnuSaveAs", "mnuListeImportieren", "mnuR5DProgrammieren"})
          EXPECT_FALSE(f.eintrag(name)->isEnabled()) << name;
        const std::string gemessen = tabelle(f, "Verbindungen_Temp");
        pinsVerbinden(f, 1, 40, 1, 41);
        EXPECT_EQ(tabelle(f, "Verbindungen_Temp"), gemessen);
        // The click changed nothing: edits from before the series stay unsaved, nothing more.
        EXPECT_EQ(f.editor()->ungespeichert(), bearbeitet);
        if (!weg.pruefungEnde) f.tester.faults.silent = true;
      };
      f.jedesMal = [&] {
        if (weg.pruefungEnde && f.bilder.size() == 1 && f.zustand() == Kabelstatus::KabelStecken &&
            f.sichtbar("PruefungEndeButton"))
          f.knopf("PruefungEndeButton")->click();
      };
      const QPointer<KabeleditorForm> fenster = f.editor();
      if (ausEditor)
        f.eintrag("mnuPruefung")->trigger();
      else
        f.knopf("PruefungButton")->click();
      ASSERT_EQ(f.bilder.size(), 1u);
      ASSERT_FALSE(f.form.pruefungLaeuft());

      // The same window, redrawn at the end of the series without a tick.
      ASSERT_FALSE(fenster.isNull());
      ASSERT_EQ(f.editor(), fenster.data());
      EXPECT_FALSE(f.form.timer100()->isActive());
      // The list and the picture of before; the switch is gone with the series.
      EXPECT_EQ(tabelle(f, "Verbindungen_Temp"), zeilenText(vorher));
      EXPECT_EQ(gezeichnet(f), vorher.count('\n') + 1);
      EXPECT_EQ(f.editor()->diagramm().schaltbild().listen().Anzahl12(), 2);
      EXPECT_FALSE(f.sichtbar("VerbindungenIstSollButton"));
      EXPECT_EQ(f.editor()->ungespeichert(), bearbeitet);
      EXPECT_EQ(tabelle(f, "Verbindungen_Soll"), zeilenText(soll));
      for (const char* name : {"mnuListeImportieren", "mnuR5DProgrammieren"})
        EXPECT_TRUE(f.eintrag(name)->isEnabled()) << name;
      // Every end of a series gives save as back.
      EXPECT_TRUE(f.eintrag("mnuSaveAs")->isEnabled());

      // One more pin and "Speichern": the list of before with that pin, never the measured cable.
      pinsVerbinden(f, 1, 50, 1, 51);
      ASSERT_TRUE(f.eintrag("mnuSave")->isEnabled());
      f.eintrag("mnuSave")->trigger();
      EXPECT_EQ(gespeichert(f), zeilenText(vorher + "\n1/50 1/51"));
    }
  }
}

// However a series ends, the editor's menus alone are in the bar afterwards;
// while a series from the editor runs, the main window's alone.
TEST(SerieImFenster, AfterEveryEndTheBarHoldsExactlyTheEditorsMenus) {
  const std::string editorMenues = "Datei Extras COM Hilfe";
  const std::string hauptmenues = "Datei Bearbeiten Hilfe";
  struct Ende {
    const char* name;
    bool ausEditor;
    bool amStart;  // the tester fails before the first cable
    std::function<void(Fixture&)> ausloesen;
  } enden[] = {
      {"main window, Prüfung Ende", false, false, [](Fixture& f) { f.knopf("PruefungEndeButton")->click(); }},
      {"main window, tester falls silent", false, false, [](Fixture& f) { f.tester.faults.silent = true; }},
      {"main window, tester unplugged", false, false, [](Fixture& f) { f.port->vanish(); }},
      {"main window, no tester at the start", false, true, [](Fixture& f) { f.tester.faults.silent = true; }},
      {"editor, tester falls silent", true, false, [](Fixture& f) { f.tester.faults.silent = true; }},
      {"editor, tester unplugged", true, false, [](Fixture& f) { f.port->vanish(); }},
      {"editor, no tester at the start", true, true, [](Fixture& f) { f.tester.faults.silent = true; }},
  };
  for (const Ende& ende : enden) {
    SCOPED_TRACE(ende.name);
    Fixture f;
    ASSERT_EQ(leiste(f.form), editorMenues);
    f.kabelfolge = {{kabel(soll), {}}};
    std::string waehrend;
    f.beimUrteil = [&](const Bild&) { waehrend = leiste(f.form); };
    bool ausgeloest = false;
    if (ende.amStart) {
      ende.ausloesen(f);
      ausgeloest = true;
    }
    f.jedesMal = [&] {
      if (!ausgeloest && f.bilder.size() == 1 && f.zustand() == Kabelstatus::KabelStecken) {
        ausgeloest = true;
        ende.ausloesen(f);
      }
    };
    if (ende.ausEditor)
      f.eintrag("mnuPruefung")->trigger();
    else
      f.knopf("PruefungButton")->click();
    ASSERT_TRUE(ausgeloest);
    ASSERT_FALSE(f.form.pruefungLaeuft());
    EXPECT_EQ(f.bilder.size(), ende.amStart ? 0u : 1u);
    if (!ende.amStart) {
      EXPECT_EQ(waehrend, ende.ausEditor ? hauptmenues : editorMenues);
    }
    EXPECT_EQ(leiste(f.form), editorMenues);
    f.pump.returnToMainLoop();
    EXPECT_EQ(leiste(f.form), editorMenues);
  }
}

// After "Prüfung Ende" the status line of the main window says where the
// report went, or why none was written.
TEST(SerieImFenster, TheStatusLineNamesTheReport) {
  enum class Protokoll { An, Aus, Gesperrt };
  struct Fall {
    int sprache;
    Protokoll protokoll;
    QString text;  // %1: the report's file
  } faelle[] = {
      {1, Protokoll::An, QString::fromUtf8("Prüfprotokoll geschrieben: %1")},
      {2, Protokoll::An, "Test report written: %1"},
      {1, Protokoll::Aus,
       QString::fromUtf8("Kein Prüfprotokoll geschrieben: das Protokoll ist für dieses Projekt aus.")},
      {2, Protokoll::Aus, "No test report written: recording is off for this project."},
      {1, Protokoll::Gesperrt,
       QString::fromUtf8("Kein Prüfprotokoll geschrieben; die Messungen bleiben gespeichert.")},
      {2, Protokoll::Gesperrt, "No test report written; the test records are kept."},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.text.toStdString());
    Fixture f(fall.sprache);
    f.state.ProtokollAktiv = fall.protokoll != Protokoll::Aus;
    if (fall.protokoll == Protokoll::Gesperrt) {
      // A file where the customer's folder belongs.
      QDir().mkpath(QDir(f.dataDir()).filePath("Protokolle"));
      QFile sperre(QDir(f.dataDir()).filePath("Protokolle/Kunde"));
      ASSERT_TRUE(sperre.open(QIODevice::WriteOnly));
    }
    auto* zeile = f.w<QLabel>("BerichtLabel");
    zeile->setText("alt");
    f.kabelfolge = {{kabel(soll), {}}};
    QString waehrend = "?";
    f.beimUrteil = [&](const Bild&) { waehrend = zeile->text(); };
    f.jedesMal = [&] {
      if (f.bilder.size() == 1 && f.zustand() == Kabelstatus::KabelStecken &&
          f.sichtbar("PruefungEndeButton"))
        f.knopf("PruefungEndeButton")->click();
    };
    f.knopf("PruefungButton")->click();

    ASSERT_EQ(f.bilder.size(), 1u);
    EXPECT_EQ(waehrend, "");  // a series clears the line of the one before
    QString erwartet = fall.text;
    if (fall.protokoll == Protokoll::An) {
      ASSERT_EQ(f.berichte().size(), 1);
      erwartet = erwartet.arg(
          QDir::toNativeSeparators(QDir(f.dataDir()).filePath("Protokolle/Kunde/" + f.berichte()[0])));
    }
    EXPECT_EQ(zeile->text(), erwartet);
    // In the window, at its foot, where the operator sees it.
    EXPECT_TRUE(zeile->isVisible());
    EXPECT_FALSE(zeile->visibleRegion().isEmpty());
    const QRect ort(zeile->mapTo(&f.form, QPoint(0, 0)), zeile->size());
    EXPECT_TRUE(f.form.rect().contains(ort)) << ort.y() << " " << f.form.height();
    EXPECT_GT(ort.top(), f.form.height() / 2);
    if (!qEnvironmentVariableIsEmpty("R5D_SHOT_BERICHT") && fall.sprache == 1 &&
        fall.protokoll == Protokoll::An)
      f.form.grab().save(qEnvironmentVariable("R5D_SHOT_BERICHT"));
  }
}

// ---- one operation at a time on the tester ----------------------------------

// Everything a refused request must leave as it was: the menu bar, the
// main window's and the editor's menus and entries, the strip, the pointer,
// the flags of a series and of the editor, the working list, the counter.
std::string zustandsbild(Fixture& f) {
  const auto an = [](bool b) { return b ? QStringLiteral("+") : QStringLiteral("-"); };
  QStringList out;
  out << QString::fromStdString(leiste(f.form));
  for (const char* name : {"mnuDatei", "mnuBearbeiten", "mnuHelp"})
    if (QMenu* m = f.form.menu(QString::fromLatin1(name)))
      out << QString::fromLatin1(name) + an(m->menuAction()->isEnabled());
  for (QMenu* m : f.editor()->menus()) {
    out << m->objectName() + an(m->menuAction()->isVisible()) + an(m->menuAction()->isEnabled());
    for (QAction* a : m->actions()) out << a->objectName() + an(a->isEnabled()) + an(a->isChecked());
  }
  for (const char* name : {"PruefungButton", "PruefungEndeButton", "ZurueckButton", "KabelstatusColor",
                           "CounterStatus", "ZyklusCounter", "VerbindungenIstSollButton"})
    out << QString::fromLatin1(name) + an(f.sichtbar(name));
  out << QStringLiteral("Zeiger %1")
             .arg(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : -1);
  out << QStringLiteral("PruefungBeendet %1 Lauf %2 ungespeichert %3 Zustand %4")
             .arg(f.state.PruefungBeendet)
             .arg(f.form.pruefungLaeuft())
             .arg(f.editor()->ungespeichert())
             .arg(int(f.zustand()));
  out << QString::fromStdString(tabelle(f, "Verbindungen_Temp")) << f.stueck();
  return out.join('\n').toStdString();
}

int befehle(const SimulatedPort& port, const QByteArray& befehl) {
  int n = 0;
  for (const SimulatedPort::Write& w : port.writes) n += w.bytes.startsWith(QByteArray(1, Ctl::STX) + befehl);
  return n;
}

// "Prüfung" while a learning waits for the tester's reading: refused with a
// box naming the learning, nothing of either window changes, nothing goes
// to the tester, and the learning ends as it would have without the click.
// Both ways of asking: the strip's button and the editor's menu entry.
TEST(TesterBelegt, ASeriesAskedForWhileALearningWaitsIsRefused) {
  struct Fall {
    const char* name;
    int sprache;
    bool ausEditor;
    QString text, titel;
  } faelle[] = {
      {"strip button", 1, false, "Der Tester ist belegt: Kabel lernen läuft.", "Tester belegt"},
      {"strip button, English", 2, false, "The tester is busy: learning a cable is running.", "Tester busy"},
      {"editor entry", 1, true, "Der Tester ist belegt: Kabel lernen läuft.", "Tester belegt"},
  };
  const QString gelernt = "1/1 2/1\n1/2 2/3";
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    Fixture f(fall.sprache);
    f.state.PruefungBeendet = true;  // as the last series left it
    f.tester.plug(kabel(gelernt));
    // Each reading takes the tester 6 ticks: the learning waits meanwhile.
    DelayedReplies antworten{f.pump, *f.port, f.tester};
    antworten.delay = [](const QByteArray& c) {
      return c.startsWith(QByteArray(1, Ctl::STX) + "GI") ? 6 : 0;
    };
    std::string vorher, nachher;
    int lesungenVorher = -1;
    std::size_t boxenVorher = 0;
    f.jedesMal = [&] {
      KabeleditorForm* e = f.editor();
      if (!vorher.empty() || !e || e->link().laufenderVorgang() != TesterVorgang::Lernen) return;
      if (f.port->writes.empty() || !f.port->writes.back().bytes.startsWith(QByteArray(1, Ctl::STX) + "GI"))
        return;
      if (f.port->bytesWaiting() > 0) return;  // the reading is not there yet
      vorher = zustandsbild(f);
      lesungenVorher = befehle(*f.port, "GI");
      const std::size_t geschrieben = f.port->writes.size();
      boxenVorher = f.sink.shown.size();
      if (fall.ausEditor) {
        f.eintrag("mnuPruefung")->trigger();
      } else {
        EXPECT_TRUE(f.sichtbar("PruefungButton"));  // offered while the learning runs
        f.knopf("PruefungButton")->click();
      }
      nachher = zustandsbild(f);
      EXPECT_EQ(f.port->writes.size(), geschrieben);  // nothing went to the tester
      EXPECT_EQ(e->link().laufenderVorgang(), TesterVorgang::Lernen);
    };

    f.editor()->mnuKabelLernen_Click();

    ASSERT_FALSE(vorher.empty()) << "the learning never waited for a reading";
    EXPECT_EQ(nachher, vorher);
    ASSERT_GT(f.sink.shown.size(), boxenVorher);
    const MessageBoxRequest& box = f.sink.shown[boxenVorher];
    EXPECT_EQ(box.text, fall.text);
    EXPECT_EQ(box.title, fall.titel);
    EXPECT_EQ(box.flags, MsgFlags::Exclamation);
    // The learning went on: all five readings, its own message after the
    // refusal, the learned list in the working table, the editor to reload.
    EXPECT_GE(lesungenVorher, 1);
    EXPECT_EQ(befehle(*f.port, "GI"), 5);
    EXPECT_EQ(befehle(*f.port, "F"), 0);  // no series ever measured
    ASSERT_EQ(f.sink.shown.size(), boxenVorher + 2);
    EXPECT_EQ(f.sink.shown.back().messageNumber, 23);
    EXPECT_EQ(tabelle(f, "Verbindungen_Temp"), zeilenText(gelernt));
    // Redrawn in place: the editor's model holds the learned list.
    EXPECT_EQ(zeilenText(f.editor()->modell().liste().nachKontakten()), zeilenText(gelernt));
    EXPECT_FALSE(f.editor()->link().busy());
    // Of the series nothing: no run, no status field, no report, the flag as it was.
    EXPECT_FALSE(f.form.pruefungLaeuft());
    EXPECT_TRUE(f.state.PruefungBeendet);
    EXPECT_FALSE(f.sichtbar("KabelstatusColor"));
    EXPECT_FALSE(f.sichtbar("PruefungEndeButton"));
    EXPECT_TRUE(f.sichtbar("PruefungButton"));
    EXPECT_TRUE(f.berichte().isEmpty());
    EXPECT_EQ(f.tester.pieceCounter, 0);

    // The editor comes back with the learned cable, its menus all in place.
    ruhen(f);
    ASSERT_NE(f.editor(), nullptr);
    EXPECT_EQ(gezeichnet(f), 2);
    for (QMenu* m : f.editor()->menus()) EXPECT_TRUE(m->menuAction()->isVisible()) << m->objectName().toStdString();
    for (const char* name : {"mnuCom", "mnuExtras", "mnuende", "mnuOpen", "mnuSaveAs", "mnuKabelLernen"})
      EXPECT_TRUE(f.eintrag(name)->isEnabled()) << name;
  }
}

// Learning, reading out or programming asked for while a series waits for
// the next cable: refused with a box naming the series before any question
// (discard the edits? program?), so the working list, the menus and the
// pointer stay as they are; the series goes on and judges the next cable.
TEST(TesterBelegt, AnOperationAskedForDuringASeriesIsRefusedAndTheSeriesGoesOn) {
  struct Fall {
    const char* name;
    int sprache;
    bool bearbeitet;  // unsaved edits from before the series
    void (KabeleditorForm::*verlangen)();
    QString text;
  } faelle[] = {
      {"Kabel lernen, unsaved edits", 1, true, &KabeleditorForm::mnuKabelLernen_Click,
       "Der Tester ist belegt: Prüfung läuft."},
      {"Kabel lernen, English", 2, false, &KabeleditorForm::mnuKabelLernen_Click,
       "The tester is busy: a test series is running."},
      {"auslesen, unsaved edits", 1, true, &KabeleditorForm::mnuKabeltesterauslesen_Click,
       "Der Tester ist belegt: Prüfung läuft."},
      {"programmieren", 1, false, &KabeleditorForm::mnuR5DProgrammieren_Click,
       "Der Tester ist belegt: Prüfung läuft."},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    Fixture f(fall.sprache);
    projektlisteZeigen(f);
    if (fall.bearbeitet) {
      pinsVerbinden(f, 1, 30, 1, 31);
      ASSERT_TRUE(f.editor()->ungespeichert());
    }
    f.kabelfolge = {{kabel(soll), {}}, {kabel(defekt), {}}};
    std::string vorher, nachher;
    std::size_t boxenVorher = 0;
    bool verlangt = false, endeGeklickt = false;
    f.jedesMal = [&] {
      if (!verlangt && f.bilder.size() == 1 && f.zustand() == Kabelstatus::KabelStecken) {
        verlangt = true;
        vorher = zustandsbild(f);
        boxenVorher = f.sink.shown.size();
        const std::size_t geschrieben = f.port->writes.size();
        (f.editor()->*fall.verlangen)();
        nachher = zustandsbild(f);
        EXPECT_EQ(f.port->writes.size(), geschrieben);
        EXPECT_EQ(f.editor()->link().laufenderVorgang(), TesterVorgang::Pruefung);
      }
      if (!endeGeklickt && f.bilder.size() == 2 && f.zustand() == Kabelstatus::KabelStecken) {
        endeGeklickt = true;
        f.knopf("PruefungEndeButton")->click();
      }
    };

    f.knopf("PruefungButton")->click();

    ASSERT_TRUE(verlangt);
    EXPECT_EQ(nachher, vorher);
    // One box: the refusal. No question about the edits or the programming,
    // no message of a finished operation.
    ASSERT_EQ(f.sink.shown.size(), boxenVorher + 1);
    EXPECT_EQ(f.sink.shown.back().text, fall.text);
    EXPECT_EQ(f.sink.shown.back().flags, MsgFlags::Exclamation);
    for (const MessageBoxRequest& r : f.sink.shown)
      for (int nr : {4, 23, 24, 25, 27}) EXPECT_NE(r.messageNumber, nr);
    // The series went on: the second cable was judged, both are in the report.
    ASSERT_EQ(f.bilder.size(), 2u);
    EXPECT_EQ(f.bilder[1].text, fall.sprache == 1 ? "Defekt" : "Defect");
    ASSERT_TRUE(endeGeklickt);
    EXPECT_FALSE(f.form.pruefungLaeuft());
    ASSERT_EQ(f.berichte().size(), 1);
    EXPECT_EQ(f.bericht().count(",00002,"), 1);
    EXPECT_EQ(befehle(*f.port, "DF") + befehle(*f.port, "A"), 0);
    // Afterwards: the list of before, the edits still unsaved, the link free.
    EXPECT_EQ(f.editor()->ungespeichert(), fall.bearbeitet);
    EXPECT_EQ(tabelle(f, "Verbindungen_Temp"), zeilenText(fall.bearbeitet ? soll + "\n1/30 1/31" : soll));
    EXPECT_EQ(zeilenText(f.editor()->modell().liste().nachKontakten()), tabelle(f, "Verbindungen_Temp"));
    EXPECT_FALSE(f.editor()->link().busy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

}  // namespace

namespace {

// Nine nominal connections 1/k-2/k; the cable has only 1/20-2/20: nine
// missing connections and one extra, ten faults.
QString neunVerbindungen() {
  QStringList zeilen;
  for (int k = 1; k <= 9; ++k) zeilen << QStringLiteral("1/%1 2/%1").arg(k);
  return zeilen.join('\n');
}

QStringList zehnFehler(int sprache) {
  QStringList out;
  for (int k = 1; k <= 9; ++k)
    out << (sprache == 1 ? QStringLiteral("fehlt ") : QStringLiteral("missing ")) +
               QStringLiteral("1/%1\u20132/%1").arg(k);
  out << (sprache == 1 ? QStringLiteral("zusätzlich ") : QStringLiteral("extra ")) +
             QStringLiteral("1/20\u20132/20");
  return out;
}

}  // namespace

// A cable with ten faults: every fault is readable under the strip, one a
// line, in the strip's own font, whole and inside the window; the status
// field keeps its place and its verdict; the next cable takes the list away.
TEST(SerieImFenster, EveryFaultOfABadCableIsReadableUnderTheStrip) {
  for (int sprache : {1, 2}) {
    SCOPED_TRACE(sprache);
    Fixture f(sprache, 1, true, neunVerbindungen());
    f.kabelfolge = {{kabel("1/20 2/20"), {}}, {kabel(neunVerbindungen()), {}}};
    bool geprueft = false, zweitesGeprueft = false;
    f.beimUrteil = [&](const Bild& b) {
      QCoreApplication::processEvents();  // the main window lays the list out
      auto* liste = f.form.findChild<Fehlerliste*>(QStringLiteral("KabelfehlerListe"));
      ASSERT_NE(liste, nullptr);
      if (f.bilder.size() == 2) {
        // A good cable after the bad one: no faults shown.
        EXPECT_EQ(b.text, "OK");
        EXPECT_FALSE(liste->isVisible());
        zweitesGeprueft = true;
        return;
      }
      geprueft = true;
      EXPECT_EQ(b.text, sprache == 1 ? "Defekt" : "Defect");
      EXPECT_EQ(std::make_pair(b.hoehe, b.top), std::make_pair(615, 320));
      EXPECT_EQ(f.w("KabelstatusColor")->geometry().size(), b.feld.size());
      ASSERT_TRUE(liste->isVisible());
      EXPECT_FALSE(liste->mehrKnopf()->isVisible());
      const QRect fenster = f.form.rect();
      const int stripPixel = QFontInfo(f.knopf("PruefungEndeButton")->font()).pixelSize();
      QStringList gezeigt;
      for (QLabel* l : liste->sichtbareZeilen()) {
        ASSERT_TRUE(l->isVisible());
        gezeigt << l->text();
        // Whole: the text fits its label, and the label lies inside the window.
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width()) << l->text().toStdString();
        const QRect imFenster(l->mapTo(&f.form, QPoint(0, 0)), l->size());
        EXPECT_TRUE(fenster.contains(imFenster)) << l->text().toStdString();
        // Nothing covers or clips it.
        EXPECT_EQ(l->visibleRegion(), QRegion(l->rect())) << l->text().toStdString();
        // Readable: as large as the strip's buttons.
        EXPECT_GE(QFontInfo(l->font()).pixelSize(), stripPixel);
      }
      EXPECT_EQ(gezeigt, zehnFehler(sprache));
      // The diagram: the missing wires' pins and stubs in the fault colour,
      // the extra wire drawn as a line, every other pin black.
      const Schaltbild& bild = f.editor()->diagramm().schaltbild();
      const QColor fehlerfarbe =
          f.state.FarbeKurzschluss.isValid() ? f.state.FarbeKurzschluss : farbeToColor(Vorgabefarben::Kurzschluss);
      for (int c : {1, 2})
        for (int p = 1; p <= 96; ++p) {
          const QColor soll = p <= 9 ? fehlerfarbe : QColor(0, 0, 0);
          EXPECT_EQ(bild.pinFarbe(c, p), soll) << c << "/" << p;
          EXPECT_EQ(bild.stubFarbe(c, p), p <= 9 ? fehlerfarbe : bild.stubFarbe(1, 60)) << c << "/" << p;
        }
      EXPECT_EQ(bild.listen().Anzahl12(), 1);
      // The nominal view has no fault marks; back to the measured one shows them again.
      f.knopf("VerbindungenIstSollButton")->click();
      EXPECT_EQ(bild.pinFarbe(1, 1), QColor(0, 0, 0));
      f.knopf("VerbindungenIstSollButton")->click();
      EXPECT_EQ(bild.pinFarbe(1, 1), fehlerfarbe);
      // One fault a line: no two labels overlap.
      const auto labels = liste->sichtbareZeilen();
      for (int i = 0; i < labels.size(); ++i)
        for (int j = i + 1; j < labels.size(); ++j)
          EXPECT_FALSE(labels[i]->geometry().intersects(labels[j]->geometry())) << i << " " << j;
      // The list does not cover the strip.
      EXPECT_GE(liste->mapTo(&f.form, QPoint(0, 0)).y(),
                f.w("Pruefleiste")->mapTo(&f.form, QPoint(0, f.w("Pruefleiste")->height())).y());
      if (const QString shot = qEnvironmentVariable("R5D_DEFEKT_SHOT"); !shot.isEmpty() && sprache == 1) {
        const QWidget* strip = f.w("Pruefleiste");
        const QPoint oben = strip->mapTo(&f.form, QPoint(0, 0));
        const int unten = liste->mapTo(&f.form, QPoint(0, liste->height())).y();
        f.form.grab(QRect(0, oben.y(), f.form.width(), unten - oben.y() + 20)).save(shot);
      }
    };
    bool endeGeklickt = false;
    f.jedesMal = [&] {
      if (f.bilder.size() == 2 && f.zustand() == Kabelstatus::KabelStecken && !endeGeklickt) {
        endeGeklickt = true;
        f.knopf("PruefungEndeButton")->click();
      }
    };
    f.knopf("PruefungButton")->click();
    EXPECT_TRUE(geprueft);
    EXPECT_TRUE(zweitesGeprueft);
  }
}

// A result nothing can keep: the verdict stays on the status field marked
// "nicht gespeichert" after the series ended, no piece is counted for it,
// and one box names the cable and the reason.
TEST(SerieImFenster, AVerdictThatCannotBeKeptStaysInViewMarkedAndIsToldInABox) {
  for (const int sprache : {1, 2}) {
    SCOPED_TRACE(sprache);
    Fixture f(sprache);
    f.kabelfolge = {{kabel(soll), {}}, {kabel(soll), {}}};
    f.beimUrteil = [&](const Bild&) {
      if (f.bilder.size() == 1)
        ASSERT_TRUE(f.db->exec("CREATE TRIGGER voll BEFORE INSERT ON Pruefergebnisse WHEN NEW.Folge = 2 "
                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    };
    f.knopf("PruefungButton")->click();
    EXPECT_FALSE(f.form.pruefungLaeuft());
    EXPECT_TRUE(f.sichtbar("KabelstatusColor"));
    EXPECT_EQ(f.w<QLabel>("KabelstatusLabel")->text(),
              sprache == 1 ? QStringLiteral("OK\nnicht gespeichert") : QStringLiteral("OK\nnot saved"));
    EXPECT_EQ(f.stueck(), "1");
    ASSERT_EQ(f.sink.shown.size(), 1u) << "no box of a lost tester: it still answers";
    EXPECT_EQ(f.sink.shown[0].title,
              sprache == 1 ? QStringLiteral("Ergebnis nicht gespeichert") : QStringLiteral("Result not saved"));
    EXPECT_TRUE(f.sink.shown[0].text.contains(sprache == 1 ? QStringLiteral("Kabel 2") : QStringLiteral("cable 2")))
        << f.sink.shown[0].text.toStdString();
    EXPECT_TRUE(f.sink.shown[0].text.contains(QStringLiteral("disk full"))) << f.sink.shown[0].text.toStdString();
    EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Pruefergebnisse").toInt(), 1);
  }
}
