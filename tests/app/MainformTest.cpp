#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "app/EditorPlaceholder.h"
#include "app/MainDialogs.h"
#include "app/Mainform.h"
#include "admin/SetupForm.h"
#include <QMenuBar>
#include <QTest>
#include "link/Hex.h"
#include "link/LinkTestSupport.h"
#include "link/TesterLink.h"
#include "cable/TesterAnbindung.h"
#include "sim/SimTester.h"
#include "support/TestSupport.h"

namespace {

// Login and dialogs answered from a script.
struct ScriptedDialogs : MainDialogs {
  explicit ScriptedDialogs(AppState& s) : state(s) {}
  AppState& state;
  enum class Login { Ok, Wrong, Cancel } next = Login::Ok;
  int logins = 0, testerDialogs = 0, customerDialogs = 0, yieldWindows = 0, setups = 0, abouts = 0;
  bool adminOnlyAtYield = false;  // NurAdministrator when the yield window opened
  void login() override {
    ++logins;
    state.LoginAbgebrochen = next == Login::Cancel;
    state.LoginOK = next == Login::Ok;
  }
  void testers() override { ++testerDialogs; }
  void customers() override { ++customerDialogs; }
  void ausbeute() override {
    ++yieldWindows;
    adminOnlyAtYield = state.NurAdministrator;
  }
  void setup(MainWindowAccess&) override { ++setups; }
  void about() override { ++abouts; }
};

// What happened to the stand-in editors of one test.
struct EditorLog {
  int loads = 0, unloadCalls = 0, destroyed = 0;
  bool modeAtLoad = false;       // KabelPruefenModus when the editor loaded
  bool dbOpenAtDestroy = false;  // the database was still open when it went
};

// Stands in for the cable editor: owns a link to a simulated tester on the
// test pump, has a menu of its own and may refuse to unload (unsaved changes).
class StandInEditor : public EditorWindow {
 public:
  StandInEditor(EditorHost& host, DbFixture& f, FakeEventPump& pump, EditorLog& log)
      : f_(f), log_(log), port_(pump), link_(port_, pump) {
    anbinden(link_, *f.db, *f.meldungen);
    label_ = new QLabel(QStringLiteral("stand-in"), host.editorParent());
    menu_ = new QMenu(QStringLiteral("Extras"));
    menu_->setObjectName(QStringLiteral("mnuExtras"));
    port_.attach(1, &tester);
    ++log_.loads;
    log_.modeAtLoad = f.state.KabelPruefenModus;
    host.setControlCaption(StripControl::StueckLabel, QStringLiteral("Stück"));
    host.editorLoaded(false);
  }
  ~StandInEditor() override {
    ++log_.destroyed;
    log_.dbOpenAtDestroy = f_.db->sql().isOpen();
    delete label_;
    delete menu_;
  }
  QWidget* widget() override { return label_; }
  QList<QMenu*> menus() override { return {menu_}; }
  bool unload() override {
    ++log_.unloadCalls;
    return !refuseUnload;
  }
  // One command to the tester, then a look into the database, as every
  // operation of the editor does after a reply.
  bool exchange() {
    const bool ok = link_.Befehl_Senden(QByteArray(1, Ctl::STX) + "IK", 1);
    f_.db->query(QStringLiteral("SELECT Language FROM SystemProperties"));
    return ok;
  }

  bool refuseUnload = false;
  sim::SimTester tester;
  QMenu* menu_ = nullptr;

 private:
  DbFixture& f_;
  EditorLog& log_;
  SimulatedPort port_;
  TesterLink link_;
  QLabel* label_ = nullptr;
};

struct MainFixture : DbFixture {
  ScriptedDialogs dialogs{state};
  FakeEventPump pump;
  EditorLog log;  // outlives the form, whose editor writes to it when it goes
  Mainform form{*db, state, *meldungen, dialogs, pump};
  MainFixture() {
    pump.setTransactionProbe([this] { return db->inTransaction(); });
    form.setEditorFactory([this](EditorHost& host) { return std::make_unique<EditorPlaceholder>(host, state); });
    form.Form_Load();
  }
  QPushButton* button(const char* name) { return form.findChild<QPushButton*>(name); }
  void addCustomer() {
    ASSERT_TRUE(db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (1, 'Kunde', '')"));
  }
  void useStandIn() {
    form.setEditorFactory([this](EditorHost& host) { return std::make_unique<StandInEditor>(host, *this, pump, log); });
  }
  StandInEditor* standIn() const { return dynamic_cast<StandInEditor*>(form.editor()); }
  // Visible top-level menus of the menu bar, by object name.
  QStringList barMenus() const {
    QStringList names;
    for (QAction* a : form.menuBar()->actions())
      if (a->isVisible() && a->menu()) names << a->menu()->objectName();
    return names;
  }
};

TEST(Mainform, CaptionsFollowTheStoredLanguage) {
  struct Case {
    int language;
    const char* datei;
    const char* kabeleditorMenu;
    const char* pruefer;
    const char* about;
    const char* ausbeute;
    const char* kabeleditorButton;
    const char* ende;
    const char* status;
  } cases[] = {
      {1, "&Datei", "Kabeleditor", "Prüfer editieren", "Über ...", "Ausbeute...", "Kabeleditor", "Prüfung Ende",
       "Kabel stecken"},
      {2, "&File", "Cable-editor", "Edit auditors", "About ...", "Yield...", "Cable editor", "End of checking",
       "Put in cable"},
      // An unknown language leaves the captions the window was built with.
      {3, "&Datei", "Kabeleditor", "Prüfer editieren", "Über ...", "Ausbeute...", "Kabeleditor", "Prüfung Ende",
       "Put in cable"},
  };
  for (const Case& c : cases) {
    DbFixture f;
    ASSERT_TRUE(f.db->exec("UPDATE SystemProperties SET Language=" + QString::number(c.language)));
    SCOPED_TRACE(c.language);
    ScriptedDialogs dialogs(f.state);
    FakeEventPump pump;
    Mainform form(*f.db, f.state, *f.meldungen, dialogs, pump);
    form.Form_Load();
    EXPECT_EQ(f.state.Sprache, c.language);
    EXPECT_EQ(form.windowTitle(), "R5D-XP");
    EXPECT_EQ(form.menu("mnuDatei")->title(), QString::fromUtf8(c.datei));
    EXPECT_EQ(form.action("mnuKabeleditor")->text(), QString::fromUtf8(c.kabeleditorMenu));
    EXPECT_EQ(form.action("mnuPrueferAnlegenAendern")->text(), QString::fromUtf8(c.pruefer));
    EXPECT_EQ(form.action("mnuAbout")->text(), QString::fromUtf8(c.about));
    EXPECT_EQ(form.action("mnuAusbeute")->text(), QString::fromUtf8(c.ausbeute));
    EXPECT_EQ(form.action("mnuAusbeute")->parent(), form.menu("mnuBearbeiten"));
    EXPECT_EQ(form.action("mnuSetup")->text(), "Setup");
    EXPECT_EQ(form.findChild<QPushButton*>("KabeleditorButton")->text(), QString::fromUtf8(c.kabeleditorButton));
    EXPECT_EQ(form.findChild<QPushButton*>("PruefungEndeButton")->text(), QString::fromUtf8(c.ende));
    EXPECT_EQ(form.findChild<QLabel*>("KabelstatusLabel")->text(), QString::fromUtf8(c.status));
  }
}

TEST(Mainform, StripStartsWithOnlyTheModeButtonsAndAYellowStatusField) {
  MainFixture f;
  f.form.show();
  for (const char* name : {"KabeleditorButton", "KabelpruefenButton"}) EXPECT_TRUE(f.button(name)->isVisible()) << name;
  for (const char* name : {"ZurueckButton", "VerbindungenIstSollButton", "PruefungButton", "PruefungEndeButton"})
    EXPECT_FALSE(f.button(name)->isVisible()) << name;
  EXPECT_FALSE(f.form.findChild<QWidget*>("KabelstatusColor")->isVisible());
  EXPECT_FALSE(f.form.findChild<QWidget*>("CounterStatus")->isVisible());
  EXPECT_TRUE(f.form.findChild<QWidget*>("Picture1")->isVisible());
  EXPECT_EQ(f.form.findChild<QWidget*>("KabelstatusColor")->palette().color(QPalette::Window), QColor(255, 255, 0));
  EXPECT_FALSE(f.form.timer100()->isActive());
  // 1935 twips at the strip's DPI.
  const double dpi = f.form.strip()->logicalDpiX();
  EXPECT_EQ(f.button("KabeleditorButton")->width(), qRound(1935 * dpi / 1440));
  EXPECT_EQ(f.button("KabelpruefenButton")->x(), qRound(2160 * dpi / 1440));
}

TEST(Mainform, EditorOpensOnlyWithACustomerAndASuccessfulLogin) {
  MainFixture f;
  f.form.mnuKabeleditor_Click();
  EXPECT_EQ(f.dialogs.logins, 0);
  EXPECT_EQ(f.sink.numbers(), std::vector<int>{20});
  EXPECT_TRUE(f.sink.contains(20, 6));

  f.addCustomer();
  f.dialogs.next = ScriptedDialogs::Login::Cancel;
  f.form.mnuKabeleditor_Click();
  EXPECT_EQ(f.sink.shown.size(), 1u);
  EXPECT_EQ(f.form.editor(), nullptr);

  f.dialogs.next = ScriptedDialogs::Login::Wrong;
  f.form.mnuKabeleditor_Click();
  EXPECT_TRUE(f.sink.contains(30, 44));
  EXPECT_EQ(f.form.editor(), nullptr);

  ASSERT_TRUE(f.db->exec("INSERT INTO Verbindungen_Temp values(5,1,1,1,5,0)"));
  f.dialogs.next = ScriptedDialogs::Login::Ok;
  f.form.mnuKabelpruefen_Click();
  ASSERT_NE(f.form.editor(), nullptr);
  EXPECT_FALSE(f.state.NurAdministrator);
  EXPECT_TRUE(f.state.EditorGeladen);
  EXPECT_TRUE(f.db->query("SELECT * FROM Verbindungen_Temp").empty());
  f.form.show();
  EXPECT_FALSE(f.form.findChild<QWidget*>("Picture1")->isVisible());
  EXPECT_TRUE(f.button("ZurueckButton")->isVisible());
  EXPECT_EQ(f.button("ZurueckButton")->text(), "Zurück zum Hauptfenster");
  EXPECT_FALSE(f.button("KabeleditorButton")->isVisible());
}

TEST(Mainform, CloseRequestWithEditorLoadedOnlyClosesTheEditorUnlessItRefuses) {
  MainFixture f;
  f.addCustomer();
  f.useStandIn();
  f.form.show();
  f.form.mnuKabeleditor_Click();
  ASSERT_NE(f.standIn(), nullptr);
  ASSERT_TRUE(f.state.EditorGeladen);

  // Unsaved changes kept: the editor stays, and so does everything else.
  f.standIn()->refuseUnload = true;
  EXPECT_FALSE(f.form.close());
  EXPECT_NE(f.form.editor(), nullptr);
  EXPECT_EQ(f.log.unloadCalls, 1);
  EXPECT_TRUE(f.state.EditorGeladen);
  EXPECT_FALSE(f.state.StartbildZeigen);
  EXPECT_FALSE(f.form.timer100()->isActive());
  EXPECT_TRUE(f.form.isVisible());

  f.standIn()->refuseUnload = false;
  EXPECT_FALSE(f.form.close());
  EXPECT_TRUE(f.form.isVisible());
  EXPECT_EQ(f.form.editor(), nullptr);
  EXPECT_EQ(f.log.destroyed, 1);
  EXPECT_FALSE(f.state.EditorGeladen);
  EXPECT_TRUE(f.state.StartbildZeigen);
  ASSERT_TRUE(f.form.timer100()->isActive());

  f.state.AktuellerProjektname = "Kabelbaum";
  f.state.AktuelleProjektnummer = 7;
  f.state.AktuellesVerzeichnis = 2;
  f.form.Timer100_Timer();  // the next tick restores the start screen
  EXPECT_FALSE(f.form.timer100()->isActive());
  EXPECT_TRUE(f.form.findChild<QWidget*>("Picture1")->isVisible());
  EXPECT_FALSE(f.state.StartbildZeigen);
  // No project is open any more.
  EXPECT_TRUE(f.state.AktuellerProjektname.isEmpty());
  EXPECT_EQ(f.state.AktuelleProjektnummer, 0);
  EXPECT_EQ(f.state.AktuellesVerzeichnis, 0);
  EXPECT_TRUE(f.button("KabeleditorButton")->isVisible());
  EXPECT_FALSE(f.button("ZurueckButton")->isVisible());

  EXPECT_TRUE(f.form.close());  // the second request ends the program
  EXPECT_TRUE(f.db->sql().isOpen());
}

// "Beenden" asks the editor nothing, even with unsaved changes: the editor
// goes first, the database closes after it, then the event loop ends.
// "Beenden" asks the editor first, like every other way out of it: an editor
// that keeps its unsaved changes keeps the program running.
TEST(Mainform, BeendenPassesTheEditorsUnsavedChangesQuestion) {
  MainFixture f;
  f.addCustomer();
  f.useStandIn();
  f.form.mnuKabeleditor_Click();
  ASSERT_NE(f.standIn(), nullptr);
  f.standIn()->refuseUnload = true;
  int quits = 0;
  bool dbOpenAtQuit = true;
  f.form.setQuitHandler([&] {
    ++quits;
    dbOpenAtQuit = f.db->sql().isOpen();
  });
  f.form.action("mnuEnde")->trigger();
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(f.log.unloadCalls, 1);
  ASSERT_NE(f.form.editor(), nullptr);
  EXPECT_TRUE(f.db->sql().isOpen());

  f.standIn()->refuseUnload = false;
  f.form.action("mnuEnde")->trigger();
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(dbOpenAtQuit);
  EXPECT_EQ(f.form.editor(), nullptr);
  EXPECT_EQ(f.log.unloadCalls, 2);
  EXPECT_EQ(f.log.destroyed, 1);
  EXPECT_TRUE(f.log.dbOpenAtDestroy);
  EXPECT_FALSE(f.db->sql().isOpen());
  EXPECT_TRUE(f.form.close());  // the window closes without another pass
}

// The user acts while the editor waits for the tester. Nothing is unloaded
// or closed under the wait; a quit ends the wait at its next poll; the held
// work runs once the exchange has returned to the main loop.
TEST(Mainform, CommandsDuringAnExchangeWaitForItToReturn) {
  struct Case {
    const char* name;
    bool beenden, closeRequest, zurueck;
    bool exchangeOk;  // the exchange ran to its reply
    bool quits;
  } cases[] = {
      {"Beenden", true, false, false, false, true},
      {"close request", false, true, false, true, false},
      {"back button", false, false, true, true, false},
      {"close request, then Beenden", true, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainFixture f;
    f.addCustomer();
    f.useStandIn();
    f.form.show();
    f.form.mnuKabeleditor_Click();
    StandInEditor* editor = f.standIn();
    ASSERT_NE(editor, nullptr);
    editor->tester.faults.ignoreCommands = 1;  // the reply comes after the second send
    int quits = 0;
    f.form.setQuitHandler([&] { ++quits; });
    bool groundHeld = true;
    f.pump.onWait.push_back([&] {
      if (f.pump.waits == 3) {
        if (c.closeRequest) {
          EXPECT_FALSE(f.form.close());
        }
        if (c.zurueck) f.button("ZurueckButton")->click();
        if (c.beenden) f.form.action("mnuEnde")->trigger();
      }
      groundHeld = groundHeld && f.form.editor() == editor && f.db->sql().isOpen();
    });

    EXPECT_EQ(editor->exchange(), c.exchangeOk);
    EXPECT_TRUE(groundHeld);
    EXPECT_EQ(f.pump.waits, c.exchangeOk ? 10 : 3);
    EXPECT_EQ(f.form.editor(), editor);  // still there when the exchange returned
    EXPECT_TRUE(f.db->sql().isOpen());
    EXPECT_TRUE(f.state.PruefungBeendet || c.beenden);  // a test run would end too
    EXPECT_EQ(f.pump.quitPending(), c.beenden);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(f.sink.shown.empty());

    f.pump.returnToMainLoop();
    EXPECT_EQ(f.form.editor(), nullptr);
    EXPECT_EQ(f.log.destroyed, 1);
    EXPECT_TRUE(f.log.dbOpenAtDestroy);
    EXPECT_FALSE(f.state.EditorGeladen);
    EXPECT_EQ(quits, c.quits ? 1 : 0);
    EXPECT_EQ(f.db->sql().isOpen(), !c.quits);
    EXPECT_TRUE(f.form.isVisible());  // the window goes with the event loop
    if (!c.quits) {
      EXPECT_TRUE(f.form.timer100()->isActive());  // the start screen follows
    }
    EXPECT_TRUE(f.sink.shown.empty());
  }
}

// While the editor is open its menus take the place of the main window's.
TEST(Mainform, EditorMenusReplaceTheMainMenusWhileItIsOpen) {
  MainFixture f;
  f.addCustomer();
  const QStringList own{"mnuDatei", "mnuBearbeiten", "mnuHelp"};
  EXPECT_EQ(f.barMenus(), own);
  f.useStandIn();
  f.form.mnuKabeleditor_Click();
  ASSERT_NE(f.standIn(), nullptr);
  EXPECT_EQ(f.barMenus(), QStringList{"mnuExtras"});
  EXPECT_EQ(f.form.findChild<QLabel*>("StueckLabel")->text(), "Stück");
  f.form.ZurueckButton_Click();
  EXPECT_EQ(f.form.editor(), nullptr);
  EXPECT_EQ(f.barMenus(), own);
  EXPECT_EQ(f.form.menuBar()->actions().size(), 3);

  // The stand-in keeps no menus: the main ones stay.
  f.form.setEditorFactory([&](EditorHost& host) { return std::make_unique<EditorPlaceholder>(host, f.state); });
  f.state.EditorNeuLaden = true;
  f.form.Timer100_Timer();
  ASSERT_NE(f.form.editor(), nullptr);
  EXPECT_EQ(f.barMenus(), own);
}

// A test-mode request whose editor never opened leaves no mode behind.
TEST(Mainform, KabelPruefenModeIsClearedWhenTheEditorDoesNotOpen) {
  struct Case {
    const char* name;
    bool customer;
    ScriptedDialogs::Login login;
  } cases[] = {
      {"no customer", false, ScriptedDialogs::Login::Ok},
      {"login cancelled", true, ScriptedDialogs::Login::Cancel},
      {"wrong password", true, ScriptedDialogs::Login::Wrong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainFixture f;
    f.useStandIn();
    if (c.customer) f.addCustomer();
    f.dialogs.next = c.login;
    f.form.mnuKabelpruefen_Click();
    EXPECT_EQ(f.form.editor(), nullptr);
    EXPECT_FALSE(f.state.KabelPruefenModus);

    if (!c.customer) f.addCustomer();
    f.dialogs.next = ScriptedDialogs::Login::Ok;
    f.form.mnuKabeleditor_Click();
    ASSERT_NE(f.form.editor(), nullptr);
    EXPECT_FALSE(f.log.modeAtLoad);
  }
}

TEST(Mainform, TimerTickReloadsTheEditorWhenAskedTo) {
  MainFixture f;
  f.addCustomer();
  f.form.mnuKabeleditor_Click();
  f.form.ZurueckButton_Click();
  EXPECT_EQ(f.form.editor(), nullptr);
  EXPECT_TRUE(f.state.PruefungBeendet);
  f.state.EditorNeuLaden = true;
  f.form.Timer100_Timer();
  EXPECT_NE(f.form.editor(), nullptr);
}

TEST(Mainform, MaintenanceCommandsNeedAnAdministratorLogin) {
  MainFixture f;
  f.form.mnuPrueferAnlegenAendern_Click();
  EXPECT_TRUE(f.state.NurAdministrator);
  EXPECT_EQ(f.dialogs.testerDialogs, 1);
  f.dialogs.next = ScriptedDialogs::Login::Wrong;
  f.form.mnuKundenEditieren_Click();
  f.form.mnuSetup_Click();
  EXPECT_EQ(f.dialogs.customerDialogs, 0);
  EXPECT_EQ(f.dialogs.setups, 0);
  EXPECT_EQ(f.sink.numbers(), (std::vector<int>{30, 30}));
  f.dialogs.next = ScriptedDialogs::Login::Cancel;
  f.form.mnuSetup_Click();
  EXPECT_EQ(f.sink.shown.size(), 2u);
  f.form.mnuAbout_Click();
  EXPECT_EQ(f.dialogs.abouts, 1);
}

TEST(Mainform, YieldWindowNeedsAnAdministratorLogin) {
  MainFixture f;
  f.state.NurAdministrator = false;  // left so by a login for the cable editor
  f.dialogs.next = ScriptedDialogs::Login::Wrong;
  f.form.action("mnuAusbeute")->trigger();
  EXPECT_EQ(f.dialogs.yieldWindows, 0);
  EXPECT_EQ(f.sink.numbers(), (std::vector<int>{30}));
  f.dialogs.next = ScriptedDialogs::Login::Cancel;
  f.form.action("mnuAusbeute")->trigger();
  EXPECT_EQ(f.dialogs.yieldWindows, 0);
  EXPECT_EQ(f.sink.shown.size(), 1u);
  f.state.NurAdministrator = false;
  f.dialogs.next = ScriptedDialogs::Login::Ok;
  f.form.action("mnuAusbeute")->trigger();
  EXPECT_EQ(f.dialogs.logins, 3);
  EXPECT_EQ(f.dialogs.yieldWindows, 1);
  EXPECT_TRUE(f.dialogs.adminOnlyAtYield);  // the login offered only "Administrator"
}

TEST(Mainform, HelpOpensThePageOfTheCurrentLanguage) {
  MainFixture f;
  QTemporaryDir folder;
  for (const char* name : {"R5D-XP_D.html", "R5D-XP_E.html"}) {
    QFile file(QDir(folder.path()).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QStringList opened;
  f.form.setProgramFolder(folder.path());
  f.form.setDocumentOpener([&](const QString& p) {
    opened << QFileInfo(p).fileName();
    return true;
  });
  f.form.mnuHilfe_Click();
  f.state.Sprache = 2;
  f.form.mnuHilfe_Click();
  f.state.Sprache = 3;
  f.form.mnuHilfe_Click();
  EXPECT_EQ(opened, (QStringList{"R5D-XP_D.html", "R5D-XP_E.html"}));
}

}  // namespace

namespace {

// The real setup dialog renames the real main window at once.
TEST(MainformWithSetup, FlagClickRenamesTheMainWindow) {
  for (const char* project : {"", "Kabelbaum 7"}) {
    MainFixture f;
    f.state.AktuellerProjektname = project;
    SetupForm setup(*f.db, f.state, *f.meldungen, f.form);
    QTest::mouseClick(setup.findChild<QWidget*>("SpracheEnglisch"), Qt::LeftButton);
    EXPECT_EQ(f.form.windowTitle(), *project ? QString("R5D-XP   Cable: ") + project : QString("R5D-XP"));
    EXPECT_EQ(f.form.menu("mnuBearbeiten")->title(), "Edit");
    EXPECT_EQ(f.form.findChild<QPushButton*>("PruefungButton")->text(), "Checking");
    EXPECT_EQ(f.form.findChild<QLabel*>("KabelstatusLabel")->text(), "Put in cable");
    QTest::mouseClick(setup.findChild<QWidget*>("SpracheDeutsch"), Qt::LeftButton);
    EXPECT_EQ(f.form.windowTitle(), *project ? QString("R5D-XP   Kabel: ") + project : QString("R5D-XP"));
    EXPECT_EQ(f.form.action("mnuKabelpruefen")->text(), "Kabel prüfen");
  }
}

}  // namespace
