#pragma once

#include <QRect>
#include <QWidget>

// A panel whose children are placed in twips. The conversion to pixels uses
// the panel's logical DPI and happens when the panel is laid out.
class TwipsStrip : public QWidget {
  Q_OBJECT
 public:
  explicit TwipsStrip(int heightTwips, QWidget* parent = nullptr);
  // Places child at the given twips rectangle (a width or height of 0 keeps
  // the child's size hint).
  void place(QWidget* child, const QRect& twips);
  static QRect twipsRect(const QWidget* child);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void relayout();
  int heightTwips_;
};
