#pragma once

#include "common/MessageSink.h"

class QMessageBox;
class QWidget;

// Builds a QMessageBox from the flag word: buttons (0 OK, 4 Yes/No), icon
// (16/32/48/64) and default button (256 = the second one, so Enter answers No).
class QtMessageSink : public MessageSink {
 public:
  explicit QtMessageSink(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }
  int show(const MessageBoxRequest& request) override;
  // The program ends without questions: the box now open closes, and every
  // later one is answered without being shown, No to a question, OK to a note.
  void beenden();

 private:
  QWidget* parent_;
  QMessageBox* offen_ = nullptr;  // the box show() waits on
  bool beendet_ = false;
};

// Configures a box from a request without showing it (used by show() and tests).
void configureMessageBox(QMessageBox& box, const MessageBoxRequest& request);
int answerCode(const QMessageBox& box);
