/*
 * Exercises the login dialog Pwdfrm: which testers its user list offers, and how Enter, Cancel,
 * Escape and closing the window set the shared state. The fields checked are LoginOK,
 * LoginAbgebrochen, AdministratorAngemeldet and AngemeldeterPruefer. Modal runs get their input
 * from zero-delay timers queued before exec().
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "AdminTestSupport.h"
#include "admin/Pwdfrm.h"

namespace {

// This collects the item texts in list order, so the whole list can be compared at once.
QStringList entries(QComboBox* box) {
  QStringList l;
  for (int i = 0; i < box->count(); ++i) l << box->itemText(i);
  return l;
}

// Rows added as 2, 1, 0 are listed as Administrator, Bert, Anna: row 0 is left out and the numbers
// run downward from 32767. With NurAdministrator only Administrator remains. The last entry is
// preselected either way.
TEST(Pwdfrm, UserListOffersTestersOrOnlyTheAdministrator) {
  DbFixture f;
  addPruefer(f, 2, "Bert");
  addPruefer(f, 1, "Anna");
  addPruefer(f, 0, "Versteckt");
  for (bool nurAdmin : {false, true}) {
    f.state.NurAdministrator = nurAdmin;
    Pwdfrm dlg(*f.db, f.state, *f.meldungen);
    auto* user = control<QComboBox>(dlg, "User");
    const QStringList expected =
        nurAdmin ? QStringList{"Administrator"} : QStringList{"Administrator", "Bert", "Anna"};
    EXPECT_EQ(entries(user), expected);
    EXPECT_EQ(user->currentIndex(), user->count() - 1);
    EXPECT_EQ(control<QLineEdit>(dlg, "Passwort")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(control<QLineEdit>(dlg, "Passwort")->maxLength(), 10);
  }
}

// Return acts as OK, so the dialog ends Accepted even after a wrong password. Only the
// administrator's empty password sets LoginOK, the rights and the name.
TEST(Pwdfrm, EnterIsOkAndAdministratorRightsNeedTheRightPassword) {
  DbFixture f;
  f.state.NurAdministrator = true;
  for (const QString& typed : {QString("falsch"), QString()}) {
    Pwdfrm dlg(*f.db, f.state, *f.meldungen);
    QTimer::singleShot(0, &dlg, [&] {
      auto* box = control<QLineEdit>(dlg, "Passwort");
      QTest::keyClicks(box, typed);
      QTest::keyClick(box, Qt::Key_Return);
      if (dlg.isVisible()) dlg.done(QDialog::Rejected);
    });
    dlg.exec();
    const bool right = typed.isEmpty();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(f.state.LoginAbgebrochen);
    EXPECT_EQ(f.state.LoginOK, right);
    EXPECT_EQ(f.state.AdministratorAngemeldet, right);
    EXPECT_EQ(f.state.AngemeldeterPruefer, right ? "Administrator" : "");
  }
}

// All three exits set LoginAbgebrochen and clear LoginOK, which starts true here to prove it is
// reset.
TEST(Pwdfrm, CancelEscapeAndClosingTheWindowAllCancel) {
  DbFixture f;
  f.state.LoginOK = true;
  {
    Pwdfrm dlg(*f.db, f.state, *f.meldungen);
    QTimer::singleShot(0, &dlg, [&] {
      click(dlg, "CancelButton");
      if (dlg.isVisible()) dlg.done(QDialog::Accepted);
    });
    dlg.exec();
    EXPECT_TRUE(f.state.LoginAbgebrochen);
    EXPECT_FALSE(f.state.LoginOK);
  }
  {
    Pwdfrm dlg(*f.db, f.state, *f.meldungen);
    QTimer::singleShot(0, &dlg, [&] {
      QTest::keyClick(&dlg, Qt::Key_Escape);
      if (dlg.isVisible()) dlg.done(QDialog::Accepted);
    });
    dlg.exec();
    EXPECT_TRUE(f.state.LoginAbgebrochen) << "Escape cancels the login";
    EXPECT_FALSE(f.state.LoginOK);
  }
  {
    // This reset keeps the third case from passing on the value left by the second.
    f.state.LoginAbgebrochen = false;
    Pwdfrm dlg(*f.db, f.state, *f.meldungen);
    QTimer::singleShot(0, &dlg, [&] { dlg.close(); });
    dlg.exec();
    EXPECT_TRUE(f.state.LoginAbgebrochen) << "closing the window cancels the login";
    EXPECT_FALSE(f.state.LoginOK);
  }
}

}  // namespace
