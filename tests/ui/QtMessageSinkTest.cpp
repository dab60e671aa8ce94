#include <gtest/gtest.h>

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
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &box, Qt::Key_Return);
      if (box.isVisible()) box.done(0);  // never leave exec() hanging
    });
    box.exec();
    EXPECT_EQ(answerCode(box), c.enterAnswer) << c.flags;
  }
}

}  // namespace
