/*
 * Checks that configureMessageBox turns a request's flag word and texts into a QMessageBox's icon,
 * title, buttons and default button, and that answerCode reads back which answer was given. Each
 * case shows the box modally with exec(). A zero-delay timer fires once exec's event loop is
 * running, sends keys or clicks, and closes the box if it is still open.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "ui/QtMessageSink.h"

namespace {

// Enter answers the default button: No for 276 and 292, Yes for 36, OK for 16.
TEST(QtMessageSink, FlagWordSetsButtonsIconAndDefault) {
  struct Case {
    int flags;
    QMessageBox::Icon icon;
    int enterAnswer;
  } cases[] = {{276, QMessageBox::Critical, MsgAnswer::No},
               {292, QMessageBox::Question, MsgAnswer::No},
               {36, QMessageBox::Question, MsgAnswer::Yes},
               {64, QMessageBox::Information, MsgAnswer::Ok},
               {16, QMessageBox::Critical, MsgAnswer::Ok}};
  for (const Case& c : cases) {
    QMessageBox box;
    MessageBoxRequest r;
    r.text = "Text";
    r.title = "Titel";
    r.flags = c.flags;
    configureMessageBox(box, r);
    EXPECT_EQ(box.icon(), c.icon) << c.flags;
    EXPECT_EQ(box.windowTitle(), "Titel");
    QTimer::singleShot(0, &box, [&box] {
      // Return goes to the focused widget, which is the default button when one has focus,
      // otherwise to the box itself.
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &box, Qt::Key_Return);
      if (box.isVisible()) box.done(0);  // never leave exec() hanging
    });
    box.exec();
    EXPECT_EQ(answerCode(box), c.enterAnswer) << c.flags;
  }
}

// A box with its own button labels: each button answers its code, Enter the
// default one, and Escape or the close button do not end it.
TEST(QtMessageSink, OwnButtonLabelsAnswerYesOrNoAndTheBoxCannotBeDismissed) {
  struct Case {
    const char* druecken;  // button label to click, or "Return"
    int flags;
    int antwort;
  } cases[] = {{"Meine behalten", 48, MsgAnswer::Yes},
               {"Ihre übernehmen", 48, MsgAnswer::No},
               {"Return", 48, MsgAnswer::Yes},
               {"Return", 48 | MsgFlags::DefaultButton2, MsgAnswer::No}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.druecken) + " " + std::to_string(c.flags));
    QMessageBox box;
    MessageBoxRequest r;
    r.text = "Text";
    r.title = "Projekt geändert";
    r.flags = MsgFlags::YesNo | c.flags;
    r.jaText = "Meine behalten";
    r.neinText = "Ihre übernehmen";
    configureMessageBox(box, r);
    EXPECT_EQ(box.icon(), QMessageBox::Warning);
    QStringList labels;
    for (QAbstractButton* b : box.buttons()) labels << b->text();
    // Sorting makes the comparison independent of the order in which the box lays out its buttons.
    labels.sort();
    EXPECT_EQ(labels, (QStringList{"Ihre übernehmen", "Meine behalten"}));
    bool offenNachEscape = false;
    QTimer::singleShot(0, &box, [&] {
      // Escape and close() are tried first. The box must still be visible right after them, which
      // offenNachEscape records.
      QTest::keyClick(&box, Qt::Key_Escape);
      box.close();
      offenNachEscape = box.isVisible();
      if (QString(c.druecken) == "Return") {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &box, Qt::Key_Return);
      } else {
        for (QAbstractButton* b : box.buttons())
          if (b->text() == QString::fromUtf8(c.druecken)) b->click();
      }
      if (box.isVisible()) box.done(0);  // never leave exec() hanging
    });
    box.exec();
    EXPECT_TRUE(offenNachEscape);
    EXPECT_EQ(answerCode(box), c.antwort);
  }
}

}  // namespace
