/*
 * Turns a MessageBoxRequest into a modal QMessageBox and maps the button that closed it back to an
 * answer code. configureMessageBox decodes the icon, the button set and the default button from
 * the flag word. answerCode first reads the answer stored on custom-labelled buttons, then checks
 * the standard buttons. show records the box it waits on, so that beenden can close it, and after
 * beenden show answers without asking.
 */
#include "ui/QtMessageSink.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace {
// The answer code a button with its own label stands for.
constexpr const char* AntwortEigenschaft = "r5dAntwort";
}  // namespace

void configureMessageBox(QMessageBox& box, const MessageBoxRequest& r) {
  box.setText(r.text);
  box.setWindowTitle(r.title);
  // Only the icon bits are compared; any other value gives no icon.
  switch (r.flags & MsgFlags::IconMask) {
    case MsgFlags::Critical: box.setIcon(QMessageBox::Critical); break;
    case MsgFlags::Question: box.setIcon(QMessageBox::Question); break;
    case MsgFlags::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgFlags::Information: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  const bool yesNo = (r.flags & MsgFlags::ButtonMask) == MsgFlags::YesNo;
  if (yesNo && !r.jaText.isEmpty() && !r.neinText.isEmpty()) {
    // Neither button has a reject or no role, so the box has no escape
    // button: Escape and the close button leave it open.
    QPushButton* ja = box.addButton(r.jaText, QMessageBox::AcceptRole);
    QPushButton* nein = box.addButton(r.neinText, QMessageBox::ActionRole);
    // Custom buttons are not standard buttons, so box.button() cannot find them; the answer
    // travels in a property instead.
    ja->setProperty(AntwortEigenschaft, MsgAnswer::Yes);
    nein->setProperty(AntwortEigenschaft, MsgAnswer::No);
    const bool second = (r.flags & MsgFlags::DefaultMask) == MsgFlags::DefaultButton2;
    box.setDefaultButton(second ? nein : ja);
  } else if (yesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    const bool second = (r.flags & MsgFlags::DefaultMask) == MsgFlags::DefaultButton2;
    box.setDefaultButton(second ? QMessageBox::No : QMessageBox::Yes);
    // For standard Yes/No, Escape and the close button answer No.
    box.setEscapeButton(QMessageBox::No);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
  }
}

int answerCode(const QMessageBox& box) {
  const auto* clicked = box.clickedButton();
  if (clicked && clicked->property(AntwortEigenschaft).isValid())
    return clicked->property(AntwortEigenschaft).toInt();
  if (clicked == box.button(QMessageBox::Yes)) return MsgAnswer::Yes;
  if (clicked == box.button(QMessageBox::No)) return MsgAnswer::No;
  // A Yes/No box closed without a button answers No.
  if (box.button(QMessageBox::No)) return MsgAnswer::No;
  return MsgAnswer::Ok;
}

namespace {
int ohneFrage(const MessageBoxRequest& request) {
  return (request.flags & MsgFlags::ButtonMask) == MsgFlags::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
}
}  // namespace

int QtMessageSink::show(const MessageBoxRequest& request) {
  if (beendet_) return ohneFrage(request);
  QMessageBox box(parent_);
  configureMessageBox(box, request);
  // Saving and restoring the previous pointer keeps offen_ right when a nested show runs inside
  // this exec's event loop.
  QMessageBox* davor = offen_;
  offen_ = &box;
  box.exec();
  offen_ = davor;
  // beenden may have closed the box during exec; then the no-question answer applies instead of
  // the clicked button.
  if (beendet_) return ohneFrage(request);
  return answerCode(box);
}

void QtMessageSink::beenden() {
  beendet_ = true;
  // Rejecting makes the waiting exec return at once.
  if (offen_) offen_->done(QDialog::Rejected);
}
