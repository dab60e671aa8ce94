/*
 * Provides two helpers for text boxes. The first is an event filter, created as a child of the box
 * it watches, that selects the whole text whenever the box gains focus. The second is a
 * textChanged handler that cuts a plain-text box back to a length limit while keeping the caret in
 * range.
 */
#include "admin/TextBoxes.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTimer>

namespace {

class SelectAllFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) {
      // After the event: a mouse click would otherwise place the cursor over the selection.
      QPointer<QObject> target = watched;
      // The call is queued until after the focus event. QPointer turns it into a no-op if the box
      // is destroyed first, and using the filter as context drops the call if the filter is gone.
      QTimer::singleShot(0, this, [target] {
        if (auto* line = qobject_cast<QLineEdit*>(target.data())) line->selectAll();
        if (auto* text = qobject_cast<QPlainTextEdit*>(target.data())) text->selectAll();
      });
    }
    // Returns false so the box still handles the focus event itself.
    return false;
  }
};

}  // namespace

void selectAllOnFocus(QWidget* box) { box->installEventFilter(new SelectAllFilter(box)); }

void limitLength(QPlainTextEdit* box, int maxLength) {
  QObject::connect(box, &QPlainTextEdit::textChanged, box, [box, maxLength] {
    const QString text = box->toPlainText();
    if (text.size() <= maxLength) return;
    QTextCursor c = box->textCursor();
    // Keeps the caret where it was, capped at the limit: 250 characters plus a 10-character paste
    // at the end leave the caret at 260, which becomes 255.
    const int pos = std::min(c.position(), maxLength);
    // setPlainText fires textChanged again, which returns at once because the text now fits; it
    // also clears the undo history.
    box->setPlainText(text.left(maxLength));
    c = box->textCursor();
    c.setPosition(pos);
    box->setTextCursor(c);
  });
}
