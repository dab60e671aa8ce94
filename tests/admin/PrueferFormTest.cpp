/*
 * Drives the tester dialog PrueferForm and the login dialog Pwdfrm through their widgets, each
 * test on a fresh DbFixture, and checks three things: the Pruefer table, the login fields of the
 * shared f.state, and the message boxes recorded by f.sink. Widgets are reached by object name
 * through control, click and typeInto. login shows which password a stored row now accepts. Every
 * fixture already holds the delivered Administrator row at Laufnummer 32767, so one added tester
 * is number 1 and Last always lands on the administrator.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include "AdminTestSupport.h"
#include "admin/Passwort.h"
#include "admin/PrueferForm.h"
#include "admin/Pwdfrm.h"
#include "admin/RecordNavigator.h"

namespace {

// These read the shown record's number label, its name box and a control's enabled state by object
// name; nummer returns label text, so numbers are compared as strings such as "32767".
QString nummer(QWidget& dlg) { return control<QLabel>(dlg, "Laufnummer")->text(); }
QString name(QWidget& dlg) { return control<QLineEdit>(dlg, "Pruefername")->text(); }
bool enabled(QWidget& dlg, const char* n) { return control<QWidget>(dlg, n)->isEnabled(); }

// Enters a new tester through the dialog.
void neuerPruefer(DbFixture& f, const QString& n, const QString& pw, const QString& wiederholung) {
  // The dialog lives only for this call, so the entry is saved or refused before the caller looks
  // at the table.
  PrueferForm dlg(*f.db, f.state, *f.meldungen);
  dlg.show();
  // New comes first; the tests below show it clears the name and leaves only Save enabled.
  click(dlg, "NeuButton");
  typeInto(dlg, "Pruefername", n);
  typeInto(dlg, "Passwort", pw);
  typeInto(dlg, "PasswortWiederholung", wiederholung);
  click(dlg, "SpeichernButton");
}

// Each case enters Hans with a password typed twice, may then change only the remarks, and logs in
// after a faked administrator session. The table shows that "abc" matches "abc" padded with spaces
// to ten characters, that letter case counts, and that an empty password works.
TEST(PrueferForm, PasswordsThroughDialogAndLogin) {
  struct Case {
    const char* label;
    QString gesetzt;       // typed twice when the tester is entered
    QString bemerkungNeu;  // non-empty: afterwards Change, edit only the remarks, Save
    QString eingegeben;    // typed at the login
    // This expected login result also decides whether AngemeldeterPruefer becomes Hans or stays
    // Administrator.
    bool loginOK;
  } cases[] = {
      {"short password, padded at login", "abc", "", "abc       ", true},
      {"letter case counts", "abc", "", "ABC", false},
      {"empty password", "", "", "", true},
      {"ten characters", "0123456789", "", "0123456789", true},
      {"changing the remarks keeps the password", "geheim", "neue Bemerkung", "geheim", true},
      {"wrong password", "geheim", "", "falsch", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh fixture per case keeps one case's Hans row out of the next.
    DbFixture f;
    neuerPruefer(f, "Hans", c.gesetzt, c.gesetzt);
    // ASSERT returns from the whole test, so a failed save also skips the remaining cases.
    ASSERT_EQ(f.db->scalar("SELECT COUNT(*) FROM Pruefer WHERE Pruefername='Hans'").toInt(), 1);
    // The stored Passwort value is kept so that a remarks-only change can be shown to leave that
    // column untouched.
    const QString hash = f.db->scalar("SELECT Passwort FROM Pruefer WHERE Pruefername='Hans'").toString();
    if (!c.bemerkungNeu.isEmpty()) {
      PrueferForm dlg(*f.db, f.state, *f.meldungen);
      dlg.show();
      // Laufnummer 1 is the tester just entered, because New numbers the first tester of a fresh
      // fixture 1.
      ASSERT_TRUE(control<RecordNavigator>(dlg, "PrueferData")->moveToKey(1));
      // The stored password is never shown.
      EXPECT_TRUE(control<QLineEdit>(dlg, "Passwort")->text().isEmpty());
      // The password boxes stay empty under Change, and the stored value must survive the save.
      click(dlg, "AendernButton");
      typeInto(dlg, "Bemerkungen", c.bemerkungNeu);
      click(dlg, "SpeichernButton");
      EXPECT_EQ(f.db->scalar("SELECT Bemerkungen FROM Pruefer WHERE Laufnummer=1").toString(),
                c.bemerkungNeu);
      EXPECT_EQ(f.db->scalar("SELECT Passwort FROM Pruefer WHERE Laufnummer=1").toString(), hash);
    }
    // The faked administrator session shows that login clears AdministratorAngemeldet whatever its
    // outcome. It also shows that AngemeldeterPruefer is replaced only on success.
    f.state.AdministratorAngemeldet = true;  // left over from an earlier login
    f.state.AngemeldeterPruefer = "Administrator";
    EXPECT_EQ(login(f, "Hans", c.eingegeben), c.loginOK);
    EXPECT_FALSE(f.state.AdministratorAngemeldet);
    EXPECT_EQ(f.state.AngemeldeterPruefer, c.loginOK ? "Hans" : "Administrator");
    // No box is recorded in any case, refused passwords included.
    EXPECT_TRUE(f.sink.shown.empty());
  }
}

// The PasswortLeer tick disables the password box, and Save then stores an empty password.
// Afterwards the empty string logs in and the old one does not.
TEST(PrueferForm, EmptyPasswordBoxSetsAnExistingTestersPasswordToEmpty) {
  DbFixture f;
  addPruefer(f, 1, "Hans", "geheim");
  PrueferForm dlg(*f.db, f.state, *f.meldungen);
  dlg.show();
  click(dlg, "AendernButton");
  QTest::mouseClick(control<QCheckBox>(dlg, "PasswortLeer"), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(enabled(dlg, "Passwort"));
  click(dlg, "SpeichernButton");
  EXPECT_TRUE(login(f, "Hans", ""));
  EXPECT_FALSE(login(f, "Hans", "geheim"));
}

// The password and its repetition differ in one letter. The sink records box 32 and nothing else,
// contains(32, 44) holds, and no Hans row is written.
TEST(PrueferForm, MismatchingRepetitionIsRefused) {
  DbFixture f;
  neuerPruefer(f, "Hans", "abc", "abd");
  EXPECT_EQ(f.sink.numbers(), std::vector<int>{32});
  EXPECT_TRUE(f.sink.contains(32, 44));
  EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Pruefer WHERE Pruefername='Hans'").toInt(), 0);
}

// New proposes one more than the largest number among the other rows, counted from at least 0.
// Rows 1,2,3 in any order give 4, and a row called "administrator" in lower case still counts. A
// lone -5 gives 1, not -4.
TEST(PrueferForm, NewNumberSkipsTheAdministrator) {
  struct Case {
    std::vector<std::pair<int, QString>> rows;  // beside the delivered administrator at 32767
    QString expected;
  } cases[] = {
      {{}, "1"},
      {{{1, "A"}, {2, "B"}, {3, "C"}}, "4"},
      {{{2, "B"}, {1, "A"}, {3, "administrator"}}, "4"},  // only the exact name is left out
      {{{-5, "Alt"}}, "1"},
  };
  for (const auto& c : cases) {
    DbFixture f;
    for (const auto& [nr, n] : c.rows) addPruefer(f, nr, n);
    PrueferForm dlg(*f.db, f.state, *f.meldungen);
    dlg.show();
    click(dlg, "NeuButton");
    EXPECT_EQ(nummer(dlg), c.expected);
    EXPECT_TRUE(name(dlg).isEmpty());
    // While a new entry is open, only Save is usable. New, Change, Delete and the navigator are
    // disabled, and focus sits in the name box.
    EXPECT_TRUE(enabled(dlg, "SpeichernButton"));
    EXPECT_FALSE(enabled(dlg, "NeuButton") || enabled(dlg, "AendernButton") ||
                 enabled(dlg, "LoeschenButton"));
    EXPECT_FALSE(enabled(dlg, "PrueferData"));
    EXPECT_EQ(dlg.focusWidget(), control<QLineEdit>(dlg, "Pruefername"));
  }
}

// Hans stays editable, but the delivered Administrator row has a read-only name and remarks and a
// disabled Delete, even under Change. Its password can still be set, and the administrator-only
// login then accepts it.
TEST(PrueferForm, AdministratorIsLockedAndCannotBeDeleted) {
  DbFixture f;
  addPruefer(f, 1, "Hans");
  PrueferForm dlg(*f.db, f.state, *f.meldungen);
  dlg.show();
  EXPECT_EQ(name(dlg), "Hans");
  EXPECT_TRUE(enabled(dlg, "LoeschenButton"));
  EXPECT_FALSE(control<QLineEdit>(dlg, "Pruefername")->isReadOnly());
  // Last reaches the administrator because 32767 is the highest Laufnummer in the fixture.
  click(dlg, "Last");
  EXPECT_EQ(name(dlg), "Administrator");
  EXPECT_EQ(nummer(dlg), "32767");
  EXPECT_FALSE(enabled(dlg, "LoeschenButton"));
  EXPECT_TRUE(control<QLineEdit>(dlg, "Pruefername")->isReadOnly());
  EXPECT_TRUE(control<QPlainTextEdit>(dlg, "Bemerkungen")->isReadOnly());
  // Its password can be changed.
  click(dlg, "AendernButton");
  EXPECT_TRUE(control<QLineEdit>(dlg, "Pruefername")->isReadOnly());
  typeInto(dlg, "Passwort", "root");
  typeInto(dlg, "PasswortWiederholung", "root");
  click(dlg, "SpeichernButton");
  EXPECT_FALSE(enabled(dlg, "LoeschenButton"));
  // This switches login to administrator-only mode, where success sets AdministratorAngemeldet.
  f.state.NurAdministrator = true;
  EXPECT_TRUE(login(f, "Administrator", "root"));
  EXPECT_TRUE(f.state.AdministratorAngemeldet);
}

// Delete asks first. No keeps Anna, and Yes is refused because a project names her, which gives
// boxes 15, 15 and 22 and keeps her row. The unreferenced Bert is deleted with box 18, and the
// form then shows the highest-numbered tester left.
TEST(PrueferForm, DeleteAsksRefusesTestersOfProjectsAndLandsOnTheHighest) {
  DbFixture f;
  addPruefer(f, 1, "Anna");
  addPruefer(f, 2, "Bert");
  addProjekt(f, 1, 1, 1, 1);  // Anna is named in a project
  PrueferForm dlg(*f.db, f.state, *f.meldungen);
  dlg.show();
  EXPECT_EQ(name(dlg), "Anna");

  // Each answerNext supplies the reply to the next question only, so it is set again before every
  // Delete.
  f.sink.answerNext(MsgAnswer::No);  // No
  click(dlg, "LoeschenButton");
  f.sink.answerNext(MsgAnswer::Yes);
  click(dlg, "LoeschenButton");
  EXPECT_EQ(f.sink.numbers(), (std::vector<int>{15, 15, 22}));
  EXPECT_TRUE(f.sink.contains(22, 38));
  EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Pruefer WHERE Laufnummer=1").toInt(), 1);

  click(dlg, "Next");
  EXPECT_EQ(name(dlg), "Bert");
  f.sink.answerNext(MsgAnswer::Yes);
  click(dlg, "LoeschenButton");
  EXPECT_TRUE(f.sink.contains(18, 36));
  EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Pruefer WHERE Laufnummer=2").toInt(), 0);
  EXPECT_EQ(nummer(dlg), "32767");  // the highest-numbered tester
}

// Cancel with unsaved edits asks a Yes/No question, box 33. Yes tries to save, the mismatch is
// refused with box 32, and the dialog stays open. The second Cancel answers No and closes without
// saving, so no Hans row exists.
TEST(PrueferForm, CloseQuestionWithMismatchKeepsTheDialogOpen) {
  DbFixture f;
  PrueferForm dlg(*f.db, f.state, *f.meldungen);
  bool stillOpen = false;
  // exec() runs its own event loop, so the steps are queued on a zero-delay timer that fires once
  // the dialog is showing.
  QTimer::singleShot(0, &dlg, [&] {
    click(dlg, "NeuButton");
    typeInto(dlg, "Pruefername", "Hans");
    typeInto(dlg, "Passwort", "abc");
    typeInto(dlg, "PasswortWiederholung", "xyz");
    f.sink.answerNext(MsgAnswer::Yes);  // Yes, save first
    click(dlg, "AbbruchButton");
    stillOpen = dlg.isVisible();
    f.sink.answerNext(MsgAnswer::No);  // No: close without saving
    click(dlg, "AbbruchButton");
    if (dlg.isVisible()) dlg.done(QDialog::Rejected);  // never leave exec() hanging
  });
  dlg.exec();
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(f.sink.numbers(), (std::vector<int>{33, 32, 33}));
  EXPECT_TRUE(f.sink.contains(33, 45));
  EXPECT_EQ(f.sink.shown.front().flags, MsgFlags::YesNo | MsgFlags::Question);
  EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Pruefer WHERE Pruefername='Hans'").toInt(), 0);
}

// Yes at the Cancel question saves and closes the dialog itself: exec() returns Rejected, whereas
// the fallback would have given Accepted. The name with a quote, percent, underscore, asterisk and
// question mark must come back from the table unchanged.
TEST(PrueferForm, CloseQuestionYesSavesAndCloses) {
  DbFixture f;
  PrueferForm dlg(*f.db, f.state, *f.meldungen);
  QTimer::singleShot(0, &dlg, [&] {
    click(dlg, "NeuButton");
    typeInto(dlg, "Pruefername", "O'Neil 100%_*?");
    f.sink.answerNext(MsgAnswer::Yes);
    click(dlg, "AbbruchButton");
    if (dlg.isVisible()) dlg.done(QDialog::Accepted);
  });
  EXPECT_EQ(dlg.exec(), QDialog::Rejected);
  EXPECT_EQ(f.db->scalar("SELECT Pruefername FROM Pruefer WHERE Laufnummer=1").toString(), "O'Neil 100%_*?");
}

// Each line edit selects all its text when a mouse click gives it focus. The name is limited to 50
// characters, the password to 10, and the remarks to 255.
TEST(PrueferForm, TextBoxesSelectTheirTextOnFocusAndKeepTheirLimits) {
  DbFixture f;
  addPruefer(f, 1, "Hans");
  PrueferForm dlg(*f.db, f.state, *f.meldungen);
  dlg.show();
  dlg.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  // A click into the box places the cursor; the whole text is selected anyway.
  for (const char* name : {"Pruefername", "Passwort"}) {
    auto* box = control<QLineEdit>(dlg, name);
    // An empty box would pass the check vacuously, since an empty selection equals an empty text,
    // so some text is typed first.
    if (box->text().isEmpty()) QTest::keyClicks(box, "abc");
    control<QWidget>(dlg, "Bemerkungen")->setFocus();  // focus elsewhere first
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(3, 3));
    // This lets queued events run before the selection is read.
    QApplication::processEvents();
    EXPECT_EQ(box->selectedText(), box->text()) << name;
    EXPECT_FALSE(box->text().isEmpty());
  }
  auto* box = control<QLineEdit>(dlg, "Pruefername");
  EXPECT_EQ(box->maxLength(), 50);
  EXPECT_EQ(control<QLineEdit>(dlg, "Passwort")->maxLength(), 10);
  auto* remarks = control<QPlainTextEdit>(dlg, "Bemerkungen");
  // The remarks are set in code rather than typed, and 300 characters still shrink to 255.
  remarks->setPlainText(QString(300, 'x'));
  EXPECT_EQ(remarks->toPlainText().size(), 255);
}

}  // namespace

namespace {

// Typing into a password box and erasing it again is no new password: two empty
// boxes without the "empty password" tick keep the stored one.
TEST(PrueferForm, ErasedPasswordBoxesKeepTheStoredPassword) {
  struct Case {
    const char* label;
    const char* box;  // typed into, then erased
  } cases[] = {{"password box", "Passwort"}, {"repetition box", "PasswortWiederholung"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DbFixture f;
    addPruefer(f, 1, "Hans", "geheim");
    const QString hash = f.db->scalar("SELECT Passwort FROM Pruefer WHERE Laufnummer=1").toString();
    PrueferForm dlg(*f.db, f.state, *f.meldungen);
    dlg.show();
    click(dlg, "AendernButton");
    // One key and a Backspace leave the box empty but edited, which must still count as no new
    // password.
    auto* box = control<QLineEdit>(dlg, c.box);
    QTest::keyClick(box, 'x');
    QTest::keyClick(box, Qt::Key_Backspace);
    ASSERT_TRUE(box->text().isEmpty());
    click(dlg, "SpeichernButton");
    // Save goes through without any box and leaves edit mode with Save disabled again.
    EXPECT_TRUE(f.sink.shown.empty());
    EXPECT_FALSE(enabled(dlg, "SpeichernButton"));
    EXPECT_EQ(f.db->scalar("SELECT Passwort FROM Pruefer WHERE Laufnummer=1").toString(), hash);
    EXPECT_TRUE(login(f, "Hans", "geheim"));
    EXPECT_FALSE(login(f, "Hans", ""));
  }
}

// The name "Administrator" (any letter case, umlauts folded) belongs to the
// delivered administrator only; New and Change refuse it with a literal box.
TEST(PrueferForm, NoSecondAdministrator) {
  struct Case {
    const char* label;
    bool aendern;  // change tester 1 instead of entering a new one
    QString name;
    int sprache;
  } cases[] = {
      {"new, exact name", false, "Administrator", 1},
      {"new, other letter case", false, "ADMINISTRATOR", 2},
      {"change, lower case", true, "administrator", 1},
      {"change, exact name", true, "Administrator", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DbFixture f;
    // Sprache 1 or 2 picks the language of the refusal, checked below by its German and English
    // words.
    f.state.Sprache = static_cast<std::uint8_t>(c.sprache);
    addPruefer(f, 1, "Hans", "hans");
    {
      PrueferForm dlg(*f.db, f.state, *f.meldungen);
      dlg.show();
      click(dlg, c.aendern ? "AendernButton" : "NeuButton");
      typeInto(dlg, "Pruefername", c.name);
      typeInto(dlg, "Passwort", "boese");
      typeInto(dlg, "PasswortWiederholung", "boese");
      click(dlg, "SpeichernButton");
      ASSERT_EQ(f.sink.shown.size(), 1u);
      const MessageBoxRequest& box = f.sink.shown.front();
      EXPECT_EQ(box.messageNumber, -1);
      EXPECT_EQ(box.flags, MsgFlags::Critical);
      EXPECT_TRUE(box.text.contains("Administrator"));
      EXPECT_EQ(box.text.contains("vorbehalten"), c.sprache == 1);
      EXPECT_EQ(box.text.contains("reserved"), c.sprache == 2);
      // After the refusal the entry stays open for correction, with focus back in the name box.
      EXPECT_TRUE(enabled(dlg, "SpeichernButton")) << "the entry stays on screen";
      EXPECT_EQ(dlg.focusWidget(), control<QLineEdit>(dlg, "Pruefername"));
      // The dialog is closed inside the block so it is gone before the table is read.
      dlg.done(QDialog::Rejected);
    }
    // The count uses the NAME_NOCASE collation, so a stored variant in another letter case would
    // also push it above 1.
    EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Pruefer WHERE Pruefername='Administrator' COLLATE NAME_NOCASE")
                  .toInt(),
              1);
    EXPECT_EQ(f.db->scalar("SELECT Pruefername FROM Pruefer WHERE Laufnummer=1").toString(), "Hans");
    // The administrator-only login still checks the delivered row.
    f.state.NurAdministrator = true;
    // The delivered administrator's password is empty in the fixture, so "boese" fails and the
    // empty password succeeds.
    EXPECT_FALSE(login(f, "Administrator", "boese"));
    EXPECT_TRUE(login(f, "Administrator", ""));
    EXPECT_TRUE(f.state.AdministratorAngemeldet);
  }
}

// A second row named "Administrator" left in an older database is an ordinary
// tester: it can be deleted, and neither login gives it administrator rights.
TEST(PrueferForm, LeftoverSecondAdministratorIsAnOrdinaryTester) {
  DbFixture f;
  // Row 1 is named Administrator but is not the delivered row at 32767.
  addPruefer(f, 1, "Administrator", "boese");
  f.state.NurAdministrator = true;
  EXPECT_FALSE(login(f, "Administrator", "boese"));
  EXPECT_TRUE(login(f, "Administrator", ""));
  f.state.NurAdministrator = false;
  Pwdfrm dlg(*f.db, f.state, *f.meldungen);
  auto* user = control<QComboBox>(dlg, "User");
  // The list holds the delivered administrator and row 1. Row 1 is chosen by its item data, the
  // Laufnummer.
  ASSERT_EQ(user->count(), 2);
  user->setCurrentIndex(user->findData(1));
  typeInto(dlg, "Passwort", "boese");
  click(dlg, "OkButton");
  // The ordinary login succeeds but grants no administrator rights.
  EXPECT_TRUE(f.state.LoginOK);
  EXPECT_FALSE(f.state.AdministratorAngemeldet);

  PrueferForm form(*f.db, f.state, *f.meldungen);
  form.show();
  ASSERT_EQ(nummer(form), "1");
  // The leftover row can be deleted, which leaves only the delivered row, and the form moves onto
  // it.
  EXPECT_TRUE(enabled(form, "LoeschenButton"));
  f.sink.answerNext(MsgAnswer::Yes);
  click(form, "LoeschenButton");
  EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Pruefer").toInt(), 1);
  EXPECT_EQ(nummer(form), "32767");
}

}  // namespace
