// The editor's tester operations (learning, reading out, programming) in the
// real editor hosted in the real main window, against the simulated tester.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "app/MainDialogs.h"
#include "app/Mainform.h"
#include "app/StartUp.h"
#include "cable/GleicheKabelForm.h"
#include "cable/KabeleditorForm.h"
#include "cable/Kontaktgruppen.h"
#include "cable/PinBearbeitung.h"
#include "cable/Verbindungslisten.h"
#include "common/ListFile.h"
#include "diagram/DiagramWidget.h"
#include "link/LinkTestSupport.h"
#include "sim/SimTester.h"
#include "store/DataFolder.h"
#include "store/Einstellungen.h"
#include "support/AcceptingDialogs.h"
#include "support/TestSupport.h"

namespace {

// Every editor gets its own port object, all of them on the fixture's one
// simulated line (a reload must not leave a destroyed port in the pump).
struct PortProxy : SerialPort {
  explicit PortProxy(SerialPort& p) : port(p) {}
  SerialPort& port;
  void setPortNumber(int n) override { port.setPortNumber(n); }
  int portNumber() const override { return port.portNumber(); }
  bool open() override { return port.open(); }
  void close() override { port.close(); }
  bool isOpen() const override { return port.isOpen(); }
  qint64 bytesWaiting() override { return port.bytesWaiting(); }
  QByteArray readAll() override { return port.readAll(); }
  bool write(const QByteArray& bytes) override { return port.write(bytes); }
};

// The main window hosting the editor, the simulated tester on port 1, a tick
// pump in simulated time.
struct ExtrasFixture : DbFixture {
  FakeEventPump pump;
  SimulatedPort port{pump};
  sim::SimTester tester;
  AcceptingDialogs dialogs{state};
  Mainform form{*db, state, *meldungen, dialogs, pump};

  explicit ExtrasFixture(bool administrator = true) {
    state.AdministratorAngemeldet = administrator;
    EXPECT_TRUE(db->exec("UPDATE SystemProperties SET ComAutomatisch=0, Comport=1"));
    EXPECT_TRUE(
        db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (1, 'Kunde A', '')"));
    port.attach(1, &tester);
    form.setEditorFactory([this](EditorHost& host) {
      KabeleditorDienste d;
      d.db = db.get();
      d.state = &state;
      d.meldungen = meldungen.get();
      d.pump = &pump;
      d.portErzeugen = [this] { return std::make_unique<PortProxy>(port); };
      d.bildschirmbreite = [] { return 12000; };
      return std::make_unique<KabeleditorForm>(host, std::move(d));
    });
    form.Form_Load();
    form.resize(1000, 700);
    form.show();
    form.mnuKabeleditor_Click();
    EXPECT_NE(editor(), nullptr);
  }

  KabeleditorForm* editor() { return dynamic_cast<KabeleditorForm*>(form.editor()); }
  // Runs queued closes and the main window's next tick (the reload).
  void ruhen() {
    QCoreApplication::processEvents();
    if (form.timer100()->isActive()) form.Timer100_Timer();
  }
  // Triggers an entry of the editor's menu, then lets the reload happen.
  void menue(const char* name) {
    QAction* a = editor()->action(QString::fromLatin1(name));
    ASSERT_NE(a, nullptr) << name;
    a->trigger();
    ruhen();
  }
  int projekt(int nr, const QString& name, int kunde, const std::vector<ConnectionRow>& rows) {
    db->exec("INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis, Protokoll) VALUES (?, ?, ?, 1)",
             {nr, name, kunde});
    for (const ConnectionRow& c : rows)
      db->exec("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (?, ?, ?, ?, ?)",
               {nr, c.Conn1, c.Pin1, c.Conn2, c.Pin2});
    return nr;
  }
  std::vector<ConnectionRow> zeilen(const QString& tabelle) {
    std::vector<ConnectionRow> out;
    RecordSet rs = db->query("SELECT Laufnummer, Conn1, Pin1, Conn2, Pin2, ColorRed FROM " + tabelle +
                             " ORDER BY Conn1, Pin1, Conn2, Pin2");
    for (; !rs.eof(); rs.next())
      out.push_back({rs.value(0).toInt(), rs.value(1).toInt(), rs.value(2).toInt(), rs.value(3).toInt(),
                     rs.value(4).toInt(), rs.value(5).toInt() != 0});
    return out;
  }
  QLabel* strip(const char* name) { return form.findChild<QLabel*>(QString::fromLatin1(name)); }
  // Project 7 "A1" with rows stored and shown in the editor (loaded and rebuilt).
  void projektOffen(const std::vector<ConnectionRow>& rows) {
    projekt(7, "A1", 1, rows);
    state.AktuellerProjektname = "A1";
    state.AktuelleProjektnummer = 7;
    state.AktuellesVerzeichnis = 1;
    EXPECT_TRUE(Verbindungslisten(*db).ProjektLaden(7));
    editor()->requestReload();
  }
  // An administrator's pin edit: the connection 1/40 - 1/41 is added.
  void pinsVerbinden() {
    editor()->pinBearbeitung().PinMouseDown(1, 40, Qt::LeftButton);
    editor()->pinBearbeitung().PinMouseDown(1, 41, Qt::LeftButton);
  }
};

std::vector<ConnectionRow> sternform(const std::vector<ConnectionRow>& rows) {
  std::vector<ConnectionRow> s = Kontaktgruppen(rows).sternform();
  std::sort(s.begin(), s.end(), [](const ConnectionRow& a, const ConnectionRow& b) {
    return std::tie(a.Conn1, a.Pin1, a.Conn2, a.Pin2) < std::tie(b.Conn1, b.Pin1, b.Conn2, b.Pin2);
  });
  return s;
}

std::vector<ConnectionRow> extrasBeispielkabel() {
  QString error;
  auto rows = ListFile::read(sourcePath("resources/sample-cable.txt"), &error);
  EXPECT_TRUE(rows) << error.toStdString();
  return rows ? *rows : std::vector<ConnectionRow>{};
}

sim::Cable simKabelAus(const std::vector<ConnectionRow>& r) {
  sim::Cable c;
  for (const auto& x : r) c.connect(testPoint(x.Conn1, x.Pin1), testPoint(x.Conn2, x.Pin2));
  return c;
}

// Pins (A, B) of one diagram list.
std::vector<std::pair<int, int>> pins(const std::vector<Messverbindung>& l) {
  std::vector<std::pair<int, int>> p;
  for (const auto& m : l) p.emplace_back(m.PinA, m.PinB);
  return p;
}

// Answers the finder dialog once it is shown: takes entry `zeile` (-1:
// cancel). Always closes it, whatever the checks find.
void finderBeantworten(ExtrasFixture& f, int zeile, std::function<void(GleicheKabelForm&)> pruefen = {}) {
  QTimer::singleShot(0, [&f, zeile, pruefen] {
    GleicheKabelForm* dlg = f.form.findChild<GleicheKabelForm*>();
    if (!dlg) {
      ADD_FAILURE() << "the finder is not shown";
      return;
    }
    if (pruefen) pruefen(*dlg);
    auto* liste = dlg->findChild<QListWidget*>(QStringLiteral("Liste"));
    if (zeile >= 0 && liste) {
      liste->setCurrentRow(zeile);
      dlg->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    }
    if (dlg->isVisible()) dlg->reject();
  });
}

TEST(KabeleditorExtras, LearningAPluggedCableReloadsTheEditorShowingTheLearntList) {
  ExtrasFixture f;
  ASSERT_TRUE(f.db->exec("UPDATE SystemProperties SET Pruefzyklen=3"));
  f.tester.plug(simKabelAus(extrasBeispielkabel()));
  QPointer<KabeleditorForm> fenster = f.editor();

  // The same window shows the learnt list once the menu handler returns.
  f.editor()->action("mnuKabelLernen")->trigger();

  ASSERT_FALSE(fenster.isNull());
  EXPECT_EQ(f.editor(), fenster.data());
  EXPECT_FALSE(f.form.timer100()->isActive());
  EXPECT_EQ(f.sink.numbers(), std::vector<int>{23});  // no projects: no finder
  EXPECT_EQ(f.zeilen("Verbindungen_Temp"), sternform(extrasBeispielkabel()));
  const Messverbindungen listen = f.editor()->diagramm().schaltbild().listen();
  EXPECT_EQ(listen.Anzahl11(), 4);
  EXPECT_EQ(listen.Anzahl12(), 15);
  EXPECT_EQ(listen.Anzahl22(), 1);
  // Three reads counted on the strip, the counter gone again; the learnt
  // list is a change to save; menus and pointer back.
  EXPECT_EQ(f.strip("ZyklusCounter")->text(), "3");
  EXPECT_FALSE(f.strip("ZyklusCounter")->isVisible());
  EXPECT_FALSE(f.strip("ZyklusCounterLabel")->isVisible());
  EXPECT_TRUE(f.editor()->ungespeichert());
  EXPECT_TRUE(f.editor()->action("mnuSave")->isEnabled());
  for (QMenu* m : f.editor()->menus()) EXPECT_TRUE(m->menuAction()->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(f.form.windowTitle(), "R5D-XP");
  f.editor()->grab().save(binaryPath("tests/cable/editor-learnt-sample-cable.png"));
  f.form.grab().save(binaryPath("tests/cable/mainform-learnt-sample-cable.png"));

  // The reload shows what a fresh load of the same list shows.
  const QImage gelernt = f.editor()->grab().toImage();
  f.editor()->requestReload();
  ASSERT_EQ(f.editor(), fenster.data());
  EXPECT_EQ(pins(f.editor()->diagramm().schaltbild().listen().Messverbindungen12),
            pins(listen.Messverbindungen12));
  EXPECT_EQ(f.editor()->grab().toImage(), gelernt);
  EXPECT_TRUE(f.editor()->ungespeichert());  // a reload keeps it unsaved

  // Leaving asks about it; No keeps the learnt list on screen.
  f.sink.answerNext(MsgAnswer::No);
  f.form.ZurueckButton_Click();
  f.ruhen();
  EXPECT_EQ(f.sink.numbers(), (std::vector<int>{23, 4}));
  EXPECT_TRUE(f.sink.contains(4, 5));
  ASSERT_NE(f.editor(), nullptr);
  EXPECT_EQ(f.editor()->grab().toImage(), gelernt);
}

// Learning and reading out replace the working list: over unsaved changes
// they ask first (message 4 under their own title). No changes nothing and
// talks to no tester; Yes drops the changes at once, so the stored list is
// back even when the operation then fails, and a successful one leaves its
// list unsaved without asking again at the reload.
TEST(KabeleditorExtras, LearningOrReadingOutOverUnsavedChangesAsksFirst) {
  struct Case {
    const char* name;
    const char* eintrag;
    int titel;
    int antwort;
    bool testerDa;
    int meldung;  // the message of a successful run
  } cases[] = {
      {"learning, No", "mnuKabelLernen", 39, MsgAnswer::No, true, 23},
      {"learning, Yes", "mnuKabelLernen", 39, MsgAnswer::Yes, true, 23},
      {"learning, Yes, no tester", "mnuKabelLernen", 39, MsgAnswer::Yes, false, 23},
      {"reading out, No", "mnuKabeltesterauslesen", 41, MsgAnswer::No, true, 25},
      {"reading out, Yes", "mnuKabeltesterauslesen", 41, MsgAnswer::Yes, true, 25},
      {"reading out, Yes, no tester", "mnuKabeltesterauslesen", 41, MsgAnswer::Yes, false, 25},
  };
  const std::vector<ConnectionRow> gespeichert = sternform({{0, 1, 3, 1, 7, false}, {0, 1, 3, 2, 5, false}});
  const std::vector<ConnectionRow> vomTester = sternform(extrasBeispielkabel());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExtrasFixture f;
    f.projektOffen(gespeichert);
    ASSERT_EQ(f.zeilen("Verbindungen_Temp"), gespeichert);
    const QImage vorher = f.editor()->grab().toImage();
    f.tester.plug(simKabelAus(vomTester));
    f.tester.storedTable = simKabelAus(vomTester).partners();
    if (!c.testerDa) f.port.setMissing(1);
    f.pinsVerbinden();
    const std::vector<ConnectionRow> bearbeitet = f.zeilen("Verbindungen_Temp");
    ASSERT_EQ(bearbeitet.size(), gespeichert.size() + 1);
    ASSERT_TRUE(f.editor()->ungespeichert());
    KabeleditorForm* editor = f.editor();
    const QImage bearbeitetesBild = editor->grab().toImage();

    f.sink.answerNext(c.antwort);
    f.menue(c.eintrag);

    ASSERT_FALSE(f.sink.shown.empty());
    EXPECT_EQ(f.sink.shown[0].messageNumber, 4);
    EXPECT_EQ(f.sink.shown[0].titleNumber, c.titel);
    EXPECT_EQ(f.sink.shown[0].flags, 292);
    ASSERT_EQ(f.editor(), editor);  // redrawn in place, never rebuilt
    if (c.antwort == MsgAnswer::No) {
      EXPECT_EQ(f.sink.shown.size(), 1u);
      EXPECT_TRUE(f.port.writes.empty());
      EXPECT_EQ(f.editor()->grab().toImage(), bearbeitetesBild);
      EXPECT_TRUE(f.editor()->ungespeichert());
      EXPECT_EQ(f.zeilen("Verbindungen_Temp"), bearbeitet);
    } else if (!c.testerDa) {
      EXPECT_EQ(f.sink.numbers().back(), 26);  // no tester found
      EXPECT_FALSE(f.editor()->ungespeichert());
      EXPECT_EQ(f.zeilen("Verbindungen_Temp"), gespeichert);
      EXPECT_EQ(f.editor()->grab().toImage(), vorher);
    } else {
      EXPECT_EQ(f.sink.numbers(), (std::vector<int>{4, c.meldung}));  // no second question at the reload
      EXPECT_TRUE(f.editor()->ungespeichert());
      EXPECT_EQ(f.zeilen("Verbindungen_Temp"), vomTester);
      EXPECT_EQ(f.editor()->diagramm().schaltbild().listen().Anzahl12(), 15);
    }
    EXPECT_EQ(f.state.AktuellerProjektname, "A1");
  }
}

// The user goes back while learning waits for the tester. The learnt list is
// a change: the way back asks about it once the learning has returned,
// whether the editor's reload has run by then or not, and a Yes leaves for
// the start screen for good.
TEST(KabeleditorExtras, GoingBackDuringLearningAsksAboutTheLearntList) {
  struct Case {
    const char* name;
    bool reloadFirst;  // the editor's reload runs before the held "back"
    int antwort;
  } cases[] = {
      {"reload first, Yes", true, MsgAnswer::Yes},
      {"back first, Yes", false, MsgAnswer::Yes},
      {"reload first, No", true, MsgAnswer::No},
      {"back first, No", false, MsgAnswer::No},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExtrasFixture f;
    f.tester.plug(simKabelAus(extrasBeispielkabel()));
    f.port.bytesPerWait = 64;  // replies trickle in: the learning waits
    bool zurueck = false;
    f.pump.onWait.push_back([&] {
      if (zurueck) return;
      zurueck = true;
      f.form.ZurueckButton_Click();
    });
    f.editor()->action("mnuKabelLernen")->trigger();
    ASSERT_TRUE(zurueck);
    ASSERT_NE(f.editor(), nullptr);
    EXPECT_EQ(f.sink.numbers(), std::vector<int>{23});
    // The learnt list is on screen before the held "back" asks about it.
    EXPECT_EQ(f.editor()->diagramm().schaltbild().listen().Anzahl12(), 15);

    f.sink.answerNext(c.antwort);
    if (c.reloadFirst) QCoreApplication::processEvents();
    f.pump.returnToMainLoop();
    f.ruhen();
    f.ruhen();
    EXPECT_EQ(f.sink.numbers(), (std::vector<int>{23, 4}));
    EXPECT_TRUE(f.sink.contains(4, 5));
    EXPECT_FALSE(f.form.timer100()->isActive());
    if (c.antwort == MsgAnswer::Yes) {
      EXPECT_EQ(f.editor(), nullptr);
      EXPECT_FALSE(f.state.EditorGeladen);
      EXPECT_TRUE(f.form.findChild<QPushButton*>("KabeleditorButton")->isVisible());
    } else {
      ASSERT_NE(f.editor(), nullptr);
      EXPECT_TRUE(f.editor()->ungespeichert());
      EXPECT_EQ(f.editor()->diagramm().schaltbild().listen().Anzahl12(), 15);
      EXPECT_EQ(f.zeilen("Verbindungen_Temp"), sternform(extrasBeispielkabel()));
    }
  }
}

// A close asked of the editor itself while learning waits for the tester:
// nothing closes under the wait (the port stays open, the learning runs to
// its end and its list is drawn); once the wait has returned the close is
// carried out: unconfirmed it asks about the learnt list first and No keeps
// the editor, confirmed it closes without a question.
TEST(KabeleditorExtras, CloseRequestDuringAWaitIsHeldThenCarriedOut) {
  struct Case {
    const char* name;
    bool bestaetigt;
    int antwort;  // to message 4, when it is asked
    bool frage;   // message 4 is asked
    bool zu;      // the editor is gone in the end
  } cases[] = {
      {"unconfirmed, Yes", false, MsgAnswer::Yes, true, true},
      {"unconfirmed, No", false, MsgAnswer::No, true, false},
      {"confirmed", true, MsgAnswer::No, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExtrasFixture f;
    f.tester.plug(simKabelAus(extrasBeispielkabel()));
    f.port.bytesPerWait = 64;  // replies trickle in: the learning waits
    QPointer<KabeleditorForm> fenster = f.editor();
    int anfragen = 0;
    bool offenImWarten = false;
    f.pump.onWait.push_back([&] {
      if (anfragen > 0 || fenster.isNull()) return;
      ++anfragen;
      EXPECT_FALSE(fenster->requestClose(c.bestaetigt));
      EXPECT_FALSE(fenster->requestClose(c.bestaetigt));  // asked twice, held once
      offenImWarten = f.editor() == fenster && fenster->Communication().isOpen();
    });
    fenster->action("mnuKabelLernen")->trigger();
    ASSERT_EQ(anfragen, 1);
    EXPECT_TRUE(offenImWarten);
    ASSERT_EQ(f.editor(), fenster.data());
    EXPECT_EQ(f.sink.numbers(), std::vector<int>{23});  // learnt to the end
    EXPECT_EQ(f.editor()->diagramm().schaltbild().listen().Anzahl12(), 15);
    EXPECT_TRUE(f.pump.idleWorkWaiting());

    if (c.frage) f.sink.answerNext(c.antwort);
    f.pump.returnToMainLoop();
    EXPECT_EQ(f.sink.numbers(), c.frage ? (std::vector<int>{23, 4}) : (std::vector<int>{23}));
    if (c.zu) {
      EXPECT_TRUE(fenster.isNull());
      EXPECT_EQ(f.form.editor(), nullptr);
      EXPECT_FALSE(f.state.EditorGeladen);
      f.ruhen();
      EXPECT_TRUE(f.form.findChild<QPushButton*>("KabeleditorButton")->isVisible());
      EXPECT_EQ(f.form.windowTitle(), "R5D-XP");
    } else {
      ASSERT_EQ(f.editor(), fenster.data());
      EXPECT_TRUE(f.editor()->ungespeichert());
      EXPECT_EQ(f.editor()->diagramm().schaltbild().listen().Anzahl12(), 15);
      EXPECT_TRUE(f.state.EditorGeladen);
    }
  }
}

// "Beenden" while the editor, with unsaved changes, waits for the tester: the
// operation runs to its end, then the editor asks; No keeps the program.
TEST(KabeleditorExtras, BeendenDuringAWaitAsksOnceTheWaitHasReturned) {
  ExtrasFixture f;
  int quits = 0;
  f.form.setQuitHandler([&quits] { ++quits; });
  f.pinsVerbinden();
  ASSERT_TRUE(f.editor()->ungespeichert());
  KabeleditorForm* editor = f.editor();
  f.port.bytesPerWait = 4;  // replies trickle in: programming waits
  bool beendet = false, bodenGehalten = true;
  f.pump.onWait.push_back([&] {
    if (!beendet) {
      beendet = true;
      f.form.action("mnuEnde")->trigger();
    }
    bodenGehalten = bodenGehalten && f.form.editor() == editor && f.db->sql().isOpen();
  });
  f.sink.answerNext(MsgAnswer::Yes);  // program the tester?
  editor->action("mnuR5DProgrammieren")->trigger();

  ASSERT_TRUE(beendet);
  EXPECT_TRUE(bodenGehalten);
  EXPECT_EQ(f.sink.numbers(), (std::vector<int>{27, 24}));  // programmed to the end
  sim::Partners erwartet = sim::identityPartners();
  erwartet[41 - 1] = 40;
  EXPECT_EQ(f.tester.storedTable, erwartet);
  EXPECT_FALSE(f.pump.quitPending());
  EXPECT_EQ(quits, 0);

  f.sink.answerNext(MsgAnswer::No);
  f.pump.returnToMainLoop();
  EXPECT_EQ(f.sink.numbers(), (std::vector<int>{27, 24, 4}));
  EXPECT_TRUE(f.sink.contains(4, 5));
  EXPECT_EQ(f.editor(), editor);
  EXPECT_TRUE(editor->ungespeichert());
  EXPECT_EQ(quits, 0);
  EXPECT_TRUE(f.db->sql().isOpen());

  f.sink.answerNext(MsgAnswer::Yes);
  f.form.action("mnuEnde")->trigger();
  EXPECT_EQ(f.sink.numbers(), (std::vector<int>{27, 24, 4, 4}));
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(f.form.editor(), nullptr);
  EXPECT_FALSE(f.db->sql().isOpen());
}

TEST(KabeleditorExtras, TheFinderOffersEqualProjectsAndTakingOneOpensIt) {
  ExtrasFixture f;
  const std::vector<ConnectionRow> kabel = sternform(extrasBeispielkabel());
  std::vector<ConnectionRow> anders = kabel;
  anders.back().Pin2 = 40;
  f.projekt(3, "Anders", 1, anders);
  f.projekt(5, "Kabel7", 0, kabel);
  f.projekt(9, "Kabel7", 1, kabel);
  ASSERT_TRUE(f.db->exec("INSERT INTO Verbindungen_Soll VALUES (1, 1, 1, 1, 2, 0)"));
  f.tester.plug(simKabelAus(kabel));

  QStringList eintraege;
  finderBeantworten(f, 1, [&eintraege](GleicheKabelForm& dlg) {
    const auto* liste = dlg.findChild<QListWidget*>(QStringLiteral("Liste"));
    for (int i = 0; liste && i < liste->count(); ++i) eintraege << liste->item(i)->text();
    dlg.grab().save(binaryPath("tests/cable/finder-dialog.png"));
  });
  f.menue("mnuKabelLernen");

  EXPECT_EQ(eintraege, QStringList({"Kabel7" + QString(23, ' '), "Kabel7" + QString(23, ' ') + "Kunde A"}));
  ASSERT_NE(f.editor(), nullptr);
  EXPECT_EQ(f.state.AktuelleProjektnummer, 9);
  EXPECT_EQ(f.state.AktuellerProjektname, "Kabel7");
  EXPECT_EQ(f.state.AktuellesVerzeichnis, 1);
  EXPECT_EQ(f.form.windowTitle(), "R5D-XP   Kabel: Kabel7");
  EXPECT_TRUE(f.editor()->action("mnuPruefung")->isEnabled());
  // The project's list is the nominal list now; the editor shows it.
  EXPECT_EQ(f.zeilen("Verbindungen_Soll"), kabel);
  EXPECT_EQ(f.zeilen("Verbindungen_Temp"), kabel);
  EXPECT_EQ(f.editor()->diagramm().schaltbild().listen().Anzahl12(), 15);
  EXPECT_FALSE(f.editor()->ungespeichert());  // the project stores this list
}

TEST(KabeleditorExtras, CancellingTheFinderKeepsTheOpenProject) {
  ExtrasFixture f;
  const std::vector<ConnectionRow> kabel = sternform(extrasBeispielkabel());
  f.projekt(5, "Kabel7", 1, kabel);
  f.state.AktuellerProjektname = "Alt";
  f.state.AktuelleProjektnummer = 2;
  f.state.AktuellesVerzeichnis = 1;
  f.tester.plug(simKabelAus(kabel));

  finderBeantworten(f, -1);
  f.menue("mnuKabelLernen");

  ASSERT_NE(f.editor(), nullptr);
  EXPECT_EQ(f.state.AktuellerProjektname, "Alt");
  EXPECT_EQ(f.state.AktuelleProjektnummer, 2);
  EXPECT_EQ(f.state.AktuellesVerzeichnis, 1);
  EXPECT_EQ(f.form.windowTitle(), "R5D-XP   Kabel: Alt");
}

// Work held back by a wait (here the main window's "back", pressed while the
// tester was read) comes round inside the finder's event loop; it must not
// unload the editor under the running learning.
TEST(KabeleditorExtras, NothingUnloadsTheEditorWhileAnOperationRuns) {
  ExtrasFixture f;
  const std::vector<ConnectionRow> kabel = sternform(extrasBeispielkabel());
  f.projekt(5, "Kabel7", 1, kabel);
  f.tester.plug(simKabelAus(kabel));
  KabeleditorForm* editor = f.editor();
  f.port.bytesPerWait = 64;  // replies trickle in: the learning waits
  bool zurueck = false;
  f.pump.onWait.push_back([&] {
    if (zurueck) return;
    zurueck = true;
    f.form.ZurueckButton_Click();
  });
  bool imFinderGeladen = false;
  finderBeantworten(f, 0, [&](GleicheKabelForm&) {
    f.pump.returnToMainLoop();  // the held work's turn, inside the modal loop
    imFinderGeladen = f.editor() == editor;
  });
  editor->action("mnuKabelLernen")->trigger();
  EXPECT_TRUE(zurueck);
  EXPECT_TRUE(imFinderGeladen);
  EXPECT_EQ(f.editor(), editor);
  EXPECT_EQ(f.state.AktuellerProjektname, "Kabel7");
  f.pump.returnToMainLoop();
  f.ruhen();
}

TEST(KabeleditorExtras, ReadingOutReplacesTheListAndTheSettingsAndReloads) {
  ExtrasFixture f;
  f.projekt(7, "A1", 1, sternform(extrasBeispielkabel()));
  f.state.AktuellerProjektname = "A1";
  f.state.AktuelleProjektnummer = 7;
  ASSERT_TRUE(f.db->exec("INSERT INTO Verbindungen_Temp VALUES (97, 1, 1, 2, 1, 0)"));
  const std::vector<ConnectionRow> gespeichert = sternform({{0, 1, 3, 1, 7, false}, {0, 1, 3, 2, 5, false}});
  f.tester.storedTable = simKabelAus(gespeichert).partners();
  f.tester.settings = {0x8A, 0xC0, 0, 0};  // 10 cycles, horn; English, long cable
  QPointer<KabeleditorForm> fenster = f.editor();

  f.menue("mnuKabeltesterauslesen");

  EXPECT_EQ(f.sink.numbers(), std::vector<int>{25});
  EXPECT_EQ(f.zeilen("Verbindungen_Temp"), gespeichert);
  const auto e = Einstellungen::laden(*f.db);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Pruefzyklen, 10);
  EXPECT_TRUE(e->Hupe);
  EXPECT_EQ(e->Language, 2);
  EXPECT_TRUE(e->LangeKabel);
  ASSERT_FALSE(fenster.isNull());
  ASSERT_EQ(f.editor(), fenster.data());
  const Messverbindungen& listen = f.editor()->diagramm().schaltbild().listen();
  EXPECT_EQ(pins(listen.Messverbindungen11), (std::vector<std::pair<int, int>>{{3, 7}}));
  EXPECT_EQ(pins(listen.Messverbindungen12), (std::vector<std::pair<int, int>>{{3, 5}}));
  EXPECT_EQ(listen.Anzahl22(), 0);
  EXPECT_TRUE(f.editor()->ungespeichert());  // the tester's list is not A1's
  EXPECT_EQ(f.state.AktuellerProjektname, "A1");
}

TEST(KabeleditorExtras, ProgrammingAsksFirstAndYesSendsTheWorkingList) {
  ExtrasFixture f;
  const std::vector<ConnectionRow> liste = sternform({{0, 1, 3, 1, 7, false}, {0, 1, 3, 2, 5, false}});
  for (const ConnectionRow& r : liste)
    ASSERT_TRUE(f.db->exec("INSERT INTO Verbindungen_Temp VALUES (?, ?, ?, ?, ?, 0)",
                           {r.Laufnummer, r.Conn1, r.Pin1, r.Conn2, r.Pin2}));
  ASSERT_TRUE(f.db->exec("UPDATE SystemProperties SET Pruefzyklen=12, Hupe=1"));
  KabeleditorForm* editor = f.editor();

  f.sink.answerNext(MsgAnswer::No);
  f.menue("mnuR5DProgrammieren");
  EXPECT_EQ(f.sink.numbers(), std::vector<int>{27});
  EXPECT_TRUE(f.port.opened.empty());
  EXPECT_TRUE(f.port.writes.empty());
  EXPECT_EQ(f.tester.storedTable, sim::identityPartners());

  f.sink.answerNext(MsgAnswer::Yes);
  f.menue("mnuR5DProgrammieren");
  EXPECT_EQ(f.sink.numbers(), (std::vector<int>{27, 27, 24}));
  sim::Partners erwartet = sim::identityPartners();
  erwartet[7 - 1] = 3;
  erwartet[96 + 5 - 1] = 3;
  EXPECT_EQ(f.tester.storedTable, erwartet);
  EXPECT_EQ(f.tester.settings[0], 12 + 128);
  // Programming changes only the tester: no reload, the menus are back.
  EXPECT_EQ(f.editor(), editor);
  for (QMenu* m : f.editor()->menus()) EXPECT_TRUE(m->menuAction()->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(KabeleditorExtras, ANonAdministratorTriggersNoTesterOperation) {
  ExtrasFixture f(false);
  f.tester.plug(simKabelAus(extrasBeispielkabel()));
  f.tester.storedTable = simKabelAus(extrasBeispielkabel()).partners();
  ASSERT_TRUE(f.db->exec("INSERT INTO Verbindungen_Temp VALUES (97, 1, 1, 2, 1, 0)"));
  const auto vorher = Einstellungen::laden(*f.db);
  KabeleditorForm* editor = f.editor();
  for (const char* name : {"mnuKabelLernen", "mnuKabeltesterauslesen", "mnuR5DProgrammieren"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(editor->action(QString::fromLatin1(name))->isEnabled());
  }
  // Called directly, past the disabled entries.
  f.sink.answerNext(MsgAnswer::Yes);
  editor->mnuKabelLernen_Click();
  editor->mnuKabeltesterauslesen_Click();
  editor->mnuR5DProgrammieren_Click();
  f.ruhen();

  EXPECT_EQ(f.editor(), editor);
  EXPECT_TRUE(f.port.opened.empty());
  EXPECT_TRUE(f.sink.shown.empty());
  EXPECT_EQ(f.zeilen("Verbindungen_Temp").size(), 1u);
  EXPECT_EQ(f.tester.storedTable, simKabelAus(extrasBeispielkabel()).partners());
  EXPECT_EQ(Einstellungen::laden(*f.db)->Pruefzyklen, vorher->Pruefzyklen);
}

TEST(KabeleditorExtras, StartUpGivesAnOlderDatabaseTheFinderIndex) {
  QTemporaryDir dir, temp;
  {
    QString error;
    auto db = Datenbank::create(databasePath(dir.path()), &error);
    ASSERT_TRUE(db) << qPrintable(error);
    ASSERT_TRUE(db->exec("DROP INDEX Verbindungen_Kontakte"));
  }
  AppState state;
  RecordingMessageSink sink;
  StartUpResult r = runStartUp(state, {dir.path(), temp.path()}, sink);
  ASSERT_TRUE(r.db);
  EXPECT_EQ(
      r.db->scalar("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name='Verbindungen_Kontakte'")
          .toInt(),
      1);
}

}  // namespace
