/*
 * Test helpers that drive admin dialogs with simulated mouse and key input, and that seed database
 * rows directly. click and typeInto look controls up by object name and return quietly when
 * control has already failed the test. login runs the real login dialog and reports the LoginOK
 * flag of the state.
 */
#include "AdminTestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "admin/Passwort.h"
#include "admin/Pwdfrm.h"

void click(QWidget& dialog, const char* buttonName) {
  auto* b = control<QAbstractButton>(dialog, buttonName);
  if (!b) return;
  // A disabled button is still clicked; the expectation only records the failure.
  EXPECT_TRUE(b->isEnabled()) << buttonName << " is disabled";
  QTest::mouseClick(b, Qt::LeftButton);
}

void typeInto(QWidget& dialog, const char* boxName, const QString& text) {
  QWidget* box = control<QWidget>(dialog, boxName);
  if (!box) return;
  // Selecting all first makes the typed text replace what the box held.
  if (auto* line = qobject_cast<QLineEdit*>(box)) line->selectAll();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) plain->selectAll();
  const QStringList lines = text.split('\n');
  for (int i = 0; i < lines.size(); ++i) {
    // Lines are separated by Return key presses, typed between them and never after the last one.
    if (i > 0) QTest::keyClick(box, Qt::Key_Return);
    for (const QChar ch : lines.at(i)) {
      if (ch.unicode() < 128)
        QTest::keyClick(box, ch.toLatin1());
      else  // QTest has no key for umlauts; the text of the event is what is typed
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
  }
}

void addPruefer(DbFixture& f, int nr, const QString& name, const QString& passwort) {
  // ASSERT_TRUE in a void helper returns only from the helper, not from the calling test.
  ASSERT_TRUE(
      f.db->exec("INSERT INTO Pruefer (Laufnummer, Pruefername, Passwort, Bemerkungen) VALUES (?, ?, ?, '')",
                 {nr, name, Passwort_Hashen(passwort)}));
}

void addKunde(DbFixture& f, int nr, const QString& name) {
  ASSERT_TRUE(
      f.db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (?, ?, '')", {nr, name}));
}

void addProjekt(DbFixture& f, int nr, int verzeichnis, int kunde, int pruefer) {
  ASSERT_TRUE(
      f.db->exec("INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis, Kunde, Pruefer) "
                 "VALUES (?, 'P', ?, ?, ?)",
                 {nr, verzeichnis, kunde, pruefer}));
}

bool login(DbFixture& f, const QString& name, const QString& passwort) {
  Pwdfrm dlg(*f.db, f.state, *f.meldungen);
  dlg.show();
  auto* user = control<QComboBox>(dlg, "User");
  if (!user) return false;
  // A missing name gives -1, which the expectation flags; setCurrentIndex(-1) then clears the
  // selection.
  const int i = user->findText(name);
  EXPECT_GE(i, 0) << "no login entry " << name.toStdString();
  user->setCurrentIndex(i);
  typeInto(dlg, "Passwort", passwort);
  click(dlg, "OkButton");
  // A successful OK is expected to close the dialog.
  EXPECT_FALSE(dlg.isVisible());
  return f.state.LoginOK;
}
