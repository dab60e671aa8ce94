/*
 * Exercises the setup dialog's language flags and the about dialog. SetupForm gets a
 * FakeMainWindow instead of the real main window. The fake counts SpracheEinstellen calls, keeps
 * the last caption per control name, keeps the title, and notes the stored language each
 * SpracheEinstellen call sees. The flag tests start from the opposite language so that state,
 * table and main window must all change.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTimer>
#include <map>

#include "AdminTestSupport.h"
#include "admin/AboutForm.h"
#include "admin/SetupForm.h"

namespace {

// Records what the setup dialog does to the main window; its caption
// procedure reads the stored language as the real one does.
class FakeMainWindow : public MainWindowAccess {
 public:
  // The fixture is kept so that SpracheEinstellen can read the table at the moment it is called.
  explicit FakeMainWindow(DbFixture& f) : f_(f) {}
  void SpracheEinstellen() override {
    ++spracheEinstellen;
    // The value read here shows whether the form wrote the language before notifying the main
    // window.
    storedLanguageSeen = f_.db->scalar("SELECT Language FROM SystemProperties").toInt();
  }
  void setControlCaption(const QString& objectName, const QString& text) override {
    captions[objectName] = text;
  }
  void setTitle(const QString& t) override { title = t; }

  int spracheEinstellen = 0;
  int storedLanguageSeen = 0;
  // This holds the last caption set per object name; the flag test expects four distinct names.
  std::map<QString, QString> captions;
  QString title;

 private:
  DbFixture& f_;
};

int storedLanguage(DbFixture& f) { return f.db->scalar("SELECT Language FROM SystemProperties").toInt(); }

TEST(SetupForm, FlagSwitchesLanguageCaptionsAndTitle) {
  struct Case {
    const char* flag;
    QString projekt;
    int sprache;
    QString title;
    QString pruefungEnde;
  } cases[] = {
      {"SpracheEnglisch", "Kabel-7", 2, "R5D-XP   Cable: Kabel-7", "End of checking"},
      {"SpracheEnglisch", "", 2, "R5D-XP", "End of checking"},
      {"SpracheDeutsch", "Kabel-7", 1, "R5D-XP   Kabel: Kabel-7", "Ende Prüfung"},
      {"SpracheDeutsch", "", 1, "R5D-XP", "Ende Prüfung"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.flag) + " / " + c.projekt.toStdString());
    DbFixture f;
    // Starting in the other language, 1 for 2 and 2 for 1, and storing it ensures the click really
    // changes both state and table.
    f.state.Sprache = c.sprache == 1 ? 2 : 1;
    ASSERT_TRUE(f.db->exec("UPDATE SystemProperties SET Language=?", {f.state.Sprache}));
    f.state.AktuellerProjektname = c.projekt;
    FakeMainWindow main(f);
    SetupForm dlg(*f.db, f.state, *f.meldungen, main);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Setup-Form");
    EXPECT_EQ(control<QWidget>(dlg, c.flag)->size(), QSize(32, 32));
    click(dlg, c.flag);
    EXPECT_EQ(f.state.Sprache, c.sprache);
    EXPECT_EQ(storedLanguage(f), c.sprache);
    EXPECT_EQ(main.spracheEinstellen, 1);
    EXPECT_EQ(main.storedLanguageSeen, c.sprache);  // stored before the main window reads it
    // With a project, the title appends three spaces, Cable or Kabel, and the project name.
    // Without a project it is only R5D-XP.
    EXPECT_EQ(main.title, c.title);
    EXPECT_EQ(main.captions["PruefungEndeButton"], c.pruefungEnde);
    EXPECT_EQ(main.captions["KabelstatusLabel"], c.sprache == 1 ? "Kabel stecken" : "Put in cable");
    EXPECT_EQ(main.captions.size(), 4u);
  }
}

// Cancel closes with Rejected, yet the language chosen by the flag stays in the state and the
// table, and the next numbered message already comes in English.
TEST(SetupForm, CancelAfterAFlagKeepsTheNewLanguage) {
  DbFixture f;
  FakeMainWindow main(f);
  SetupForm dlg(*f.db, f.state, *f.meldungen, main);
  QTimer::singleShot(0, &dlg, [&] {
    click(dlg, "SpracheEnglisch");
    click(dlg, "AbbruchButton");
    if (dlg.isVisible()) dlg.done(QDialog::Accepted);
  });
  EXPECT_EQ(dlg.exec(), QDialog::Rejected);
  EXPECT_EQ(f.state.Sprache, 2);
  EXPECT_EQ(storedLanguage(f), 2);
  // The next message box follows at once.
  f.meldungen->Meldung_Anzeigen(30, 44, 16);
  EXPECT_EQ(f.sink.shown.back().text, "The password is wrong.");
}

// OK has focus when the dialog opens and closes it Accepted. Because Sprache is 2, the bench from
// Platz is shown with the English prefix Bench.
TEST(AboutForm, ShowsNameVersionAndNoticeAndClosesWithOk) {
  DbFixture f;
  f.state.Sprache = 2;
  f.state.Platz = QStringLiteral("werk2-3F2A");
  AboutForm dlg(f.state);
  bool okHadFocus = false;
  QTimer::singleShot(0, &dlg, [&] {
    okHadFocus = dlg.focusWidget() == control<QWidget>(dlg, "OKButton");
    click(dlg, "OKButton");
    if (dlg.isVisible()) dlg.done(QDialog::Rejected);
  });
  EXPECT_EQ(dlg.exec(), QDialog::Accepted);
  EXPECT_TRUE(okHadFocus);
  EXPECT_EQ(control<QLabel>(dlg, "Programmname")->text(), "R5D-XP");
  EXPECT_EQ(control<QLabel>(dlg, "Version")->text(), "Version " + AboutForm::version());
  EXPECT_FALSE(AboutForm::version().isEmpty());
  EXPECT_FALSE(control<QLabel>(dlg, "Hinweis")->text().isEmpty());
  // The bench's name, as its records carry it.
  EXPECT_EQ(control<QLabel>(dlg, "Platz")->text(), "Bench: werk2-3F2A");
}

}  // namespace
