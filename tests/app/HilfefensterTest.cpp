// "Hilfe" in the real main window: the program's own help window, with no
// desktop launcher involved.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>

#include "admin/KundenForm.h"
#include "app/Fehlerliste.h"
#include "app/Hilfefenster.h"
#include "app/Mainform.h"
#include "link/LinkTestSupport.h"
#include "support/AcceptingDialogs.h"
#include "support/TestSupport.h"

namespace {

struct HilfeFixture : DbFixture {
  AcceptingDialogs dialoge{state};
  FakeEventPump pump;
  Mainform form{*db, state, *meldungen, dialoge, pump};
  HilfeFixture() {
    form.Form_Load();
    form.setProgramFolder(sourcePath("resources/help"));
    form.resize(800, 600);
    form.show();
  }
  Hilfefenster* hilfe() { return form.hilfefenster(); }
  QTextBrowser* browser() { return hilfe()->browser(); }
  QToolButton* knopf(const char* name) { return hilfe()->findChild<QToolButton*>(name); }
  QString seite() { return QFileInfo(browser()->source().toLocalFile()).fileName(); }
  QString anker() { return browser()->source().fragment(); }
  int hoehe() { return browser()->verticalScrollBar()->value(); }

  // Clicks the link to href as a reader does: where it is drawn.
  void klicken(const QString& href) {
    QTextDocument* doc = browser()->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (frag.charFormat().anchorHref() != href) continue;
        QTextCursor c(doc);
        c.setPosition(frag.position() + frag.length() / 2);
        const QPoint punkt = browser()->cursorRect(c).center();
        ASSERT_TRUE(browser()->viewport()->rect().contains(punkt)) << href.toStdString();
        QTest::mouseClick(browser()->viewport(), Qt::LeftButton, {}, punkt);
        return;
      }
    }
    FAIL() << "no link to " << href.toStdString();
  }
  void grab(const char* name) {
    const QString dir = qEnvironmentVariable("R5D_GRAB_DIR");
    if (!dir.isEmpty()) hilfe()->grab().save(QDir(dir).filePath(name));
  }
};

TEST(Hilfefenster, HelpShowsThePageOfTheLanguageWithLinksBackAndForward) {
  HilfeFixture f;
  f.form.mnuHilfe_Click();
  ASSERT_NE(f.hilfe(), nullptr) << "Hilfe showed nothing";
  EXPECT_TRUE(f.hilfe()->isVisible());
  EXPECT_EQ(f.seite(), "R5D-XP_D.html");
  EXPECT_EQ(f.hilfe()->windowTitle(), "R5D-XP Hilfe");
  EXPECT_TRUE(f.browser()->toPlainText().contains("Tester wird nicht gefunden"));
  EXPECT_EQ(f.knopf("HilfeZurueck")->text(), "Zurück");
  EXPECT_FALSE(f.knopf("HilfeZurueck")->isEnabled());
  EXPECT_FALSE(f.knopf("HilfeVor")->isEnabled());
  EXPECT_EQ(f.hoehe(), 0);

  // A link of the contents leads down the page; back returns to the top.
  f.klicken("#daten");
  EXPECT_EQ(f.anker(), "daten");
  EXPECT_GT(f.hoehe(), 0) << "the page did not move to its last section";
  EXPECT_TRUE(f.knopf("HilfeZurueck")->isEnabled());
  f.grab("hilfe-daten.png");
  QTest::mouseClick(f.knopf("HilfeZurueck"), Qt::LeftButton);
  EXPECT_EQ(f.anker(), "");
  EXPECT_EQ(f.hoehe(), 0);
  EXPECT_TRUE(f.knopf("HilfeVor")->isEnabled());
  QTest::mouseClick(f.knopf("HilfeVor"), Qt::LeftButton);
  EXPECT_EQ(f.anker(), "daten");
  EXPECT_GT(f.hoehe(), 0);
  QTest::mouseClick(f.knopf("HilfeInhalt"), Qt::LeftButton);
  EXPECT_EQ(f.hoehe(), 0);

  // A link to the other page, and back again.
  f.klicken("R5D-XP_E.html");
  EXPECT_EQ(f.seite(), "R5D-XP_E.html");
  EXPECT_EQ(f.hilfe()->windowTitle(), "R5D-XP Help");
  QTest::mouseClick(f.knopf("HilfeZurueck"), Qt::LeftButton);
  EXPECT_EQ(f.seite(), "R5D-XP_D.html");
  EXPECT_EQ(f.hilfe()->windowTitle(), "R5D-XP Hilfe");

  // Closed and asked for again in English: the same window with the English page.
  Hilfefenster* erstes = f.hilfe();
  f.hilfe()->close();
  f.state.Sprache = 2;
  f.form.mnuHilfe_Click();
  EXPECT_EQ(f.hilfe(), erstes);
  EXPECT_TRUE(f.hilfe()->isVisible());
  EXPECT_EQ(f.seite(), "R5D-XP_E.html");
  EXPECT_EQ(f.knopf("HilfeZurueck")->text(), "Back");
  EXPECT_FALSE(f.knopf("HilfeZurueck")->isEnabled()) << "the German pages stayed in the history";
  f.grab("hilfe-englisch.png");
}

TEST(Hilfefenster, AMissingPageIsNamed) {
  HilfeFixture f;
  QTemporaryDir leer;
  f.form.setProgramFolder(leer.path());
  f.form.mnuHilfe_Click();
  ASSERT_NE(f.hilfe(), nullptr);
  EXPECT_TRUE(f.hilfe()->isVisible());
  EXPECT_TRUE(f.browser()->toPlainText().contains(QDir(leer.path()).filePath("R5D-XP_D.html")))
      << f.browser()->toPlainText().toStdString();
  // Once the page is there, the next "Hilfe" shows it.
  f.form.setProgramFolder(sourcePath("resources/help"));
  f.form.mnuHilfe_Click();
  EXPECT_EQ(f.seite(), "R5D-XP_D.html");
}

}  // namespace

// F1 opens the help at the section of the window it is pressed in, in the
// language of the program.
TEST(Hilfefenster, F1OpensTheSectionOfTheWindow) {
  for (int sprache : {1, 2}) {
    SCOPED_TRACE(sprache);
    HilfeFixture f;
    f.state.Sprache = sprache;
    const bool de = sprache == 1;
    QTest::keyClick(&f.form, Qt::Key_F1);
    ASSERT_NE(f.hilfe(), nullptr) << "F1 showed nothing";
    EXPECT_TRUE(f.hilfe()->isVisible());
    EXPECT_EQ(f.seite(), de ? "R5D-XP_D.html" : "R5D-XP_E.html");
    EXPECT_EQ(f.anker(), de ? "hauptfenster" : "main-window");
    EXPECT_GT(f.hoehe(), 0) << "the page did not move to the section";

    // The list of a bad cable's faults, a dialog of its own: the section on testing.
    auto* liste = f.form.findChild<Fehlerliste*>(QStringLiteral("KabelfehlerListe"));
    ASSERT_NE(liste, nullptr);
    QStringList viele;
    for (int k = 1; k <= 60; ++k) viele << QStringLiteral("fehlt 1/%1-2/%1").arg(k);
    liste->zeigen(viele, sprache);
    ASSERT_TRUE(liste->mehrKnopf()->isVisible());
    liste->mehrKnopf()->click();
    ASSERT_NE(liste->dialog(), nullptr);
    QTest::keyClick(liste->dialog(), Qt::Key_F1);
    EXPECT_EQ(f.anker(), de ? "pruefen" : "testing");

    // A dialog of the administration: the customers, open over the main window.
    {
      KundenForm kunden(*f.db, f.state, *f.meldungen, &f.form);
      kunden.show();
      QTest::keyClick(&kunden, Qt::Key_F1);
      EXPECT_EQ(f.anker(), de ? "pruefer-kunden" : "auditors-customers");
    }

    // F1 in the help window itself leaves it where it is.
    const QString vorher = f.anker();
    QTest::keyClick(f.browser(), Qt::Key_F1);
    EXPECT_EQ(f.anker(), vorher);
  }
}
