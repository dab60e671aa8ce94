#include "ui/QtMessageSink.h"

#include <QAbstractButton>
#include <QMessageBox>

void configureMessageBox(QMessageBox& box, const MessageBoxRequest& r) {
  box.setText(r.text);
  box.setWindowTitle(r.title);
  switch (r.flags & MsgFlags::IconMask) {
    case MsgFlags::Critical: box.setIcon(QMessageBox::Critical); break;
    case MsgFlags::Question: box.setIcon(QMessageBox::Question); break;
    case MsgFlags::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgFlags::Information: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  const bool yesNo = (r.flags & MsgFlags::ButtonMask) == MsgFlags::YesNo;
  if (yesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    const bool second = (r.flags & MsgFlags::DefaultMask) == MsgFlags::DefaultButton2;
    box.setDefaultButton(second ? QMessageBox::No : QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
  }
}

int answerCode(const QMessageBox& box) {
  const auto* clicked = box.clickedButton();
  if (clicked == box.button(QMessageBox::Yes)) return MsgAnswer::Yes;
  if (clicked == box.button(QMessageBox::No)) return MsgAnswer::No;
  // A Yes/No box closed without a button answers No.
  if (box.button(QMessageBox::No)) return MsgAnswer::No;
  return MsgAnswer::Ok;
}

int QtMessageSink::show(const MessageBoxRequest& request) {
  QMessageBox box(parent_);
  configureMessageBox(box, request);
  box.exec();
  return answerCode(box);
}
