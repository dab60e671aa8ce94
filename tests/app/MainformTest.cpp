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
#include <QTest>
#include "support/TestSupport.h"

namespace {

// Login and dialogs answered from a script.
struct ScriptedDialogs : MainDialogs {
  explicit ScriptedDialogs(AppState& s) : state(s) {}
  AppState& state;
  enum class Login { Ok, Wrong, Cancel } next = Login::Ok;
  int logins = 0, testerDialogs = 0, customerDialogs = 0, setups = 0, abouts = 0;
  void login() override {
    ++logins;
    state.LoginAbgebrochen = next == Login::Cancel;
    state.LoginOK = next == Login::Ok;
  }
  void testers() override { ++testerDialogs; }
  void customers() override { ++customerDialogs; }
  void setup(MainWindowAccess&) override { ++setups; }
  void about() override { ++abouts; }
};

struct MainFixture : DbFixture {
  ScriptedDialogs dialogs{state};
  Mainform form{*db, state, *meldungen, dialogs};
  MainFixture() {
    form.setEditorFactory([this](EditorHost& host) { return std::make_unique<EditorPlaceholder>(host, state); });
    form.Form_Load();
  }
  QPushButton* button(const char* name) { return form.findChild<QPushButton*>(name); }
  void addCustomer() {
    ASSERT_TRUE(db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (1, 'Kunde', '')"));
  }
};

TEST(Mainform, CaptionsFollowTheStoredLanguage) {
  struct Case {
    int language;
    const char* datei;
    const char* kabeleditorMenu;
    const char* pruefer;
    const char* about;
    const char* kabeleditorButton;
    const char* ende;
    const char* status;
  } cases[] = {
      {1, "&Datei", "Kabeleditor", "Prüfer editieren", "Über ...", "Kabeleditor", "Prüfung Ende", "Kabel stecken"},
      {2, "&File", "Cable-editor", "Edit auditors", "About ...", "Cable editor", "End of checking", "Put in cable"},
  };
  for (const Case& c : cases) {
    DbFixture f;
    ASSERT_TRUE(f.db->exec("UPDATE SystemProperties SET Language=" + QString::number(c.language)));
    ScriptedDialogs dialogs(f.state);
    Mainform form(*f.db, f.state, *f.meldungen, dialogs);
    form.Form_Load();
    EXPECT_EQ(f.state.Sprache, c.language);
    EXPECT_EQ(form.windowTitle(), "R5D-XP");
    EXPECT_EQ(form.menu("mnuDatei")->title(), QString::fromUtf8(c.datei));
    EXPECT_EQ(form.action("mnuKabeleditor")->text(), QString::fromUtf8(c.kabeleditorMenu));
    EXPECT_EQ(form.action("mnuPrueferAnlegenAendern")->text(), QString::fromUtf8(c.pruefer));
    EXPECT_EQ(form.action("mnuAbout")->text(), QString::fromUtf8(c.about));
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

TEST(Mainform, CloseRequestWithEditorLoadedOnlyClosesTheEditor) {
  MainFixture f;
  f.addCustomer();
  f.form.show();
  f.form.mnuKabeleditor_Click();
  ASSERT_TRUE(f.state.EditorGeladen);

  EXPECT_FALSE(f.form.close());
  EXPECT_TRUE(f.form.isVisible());
  EXPECT_EQ(f.form.editor(), nullptr);
  EXPECT_FALSE(f.state.EditorGeladen);
  EXPECT_TRUE(f.state.StartbildZeigen);
  ASSERT_TRUE(f.form.timer100()->isActive());

  f.state.AktuellerProjektname = "Kabelbaum";
  f.form.Timer100_Timer();  // the next tick restores the start screen
  EXPECT_FALSE(f.form.timer100()->isActive());
  EXPECT_TRUE(f.form.findChild<QWidget*>("Picture1")->isVisible());
  EXPECT_FALSE(f.state.StartbildZeigen);
  EXPECT_TRUE(f.state.AktuellerProjektname.isEmpty());
  EXPECT_TRUE(f.button("KabeleditorButton")->isVisible());
  EXPECT_FALSE(f.button("ZurueckButton")->isVisible());

  EXPECT_TRUE(f.form.close());  // the second request ends the program
}

TEST(Mainform, BeendenEndsAtOnceEvenWithTheEditorOpen) {
  MainFixture f;
  f.addCustomer();
  f.form.mnuKabeleditor_Click();
  ASSERT_NE(f.form.editor(), nullptr);
  int quits = 0;
  f.form.setQuitHandler([&] { ++quits; });
  f.form.action("mnuEnde")->trigger();
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(f.sink.shown.empty());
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
