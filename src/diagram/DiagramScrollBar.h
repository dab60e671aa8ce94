#pragma once

#include <QScrollBar>

class DiagramWidget;

// A vertical scroll bar beside the diagram, for those who have no wheel. Its
// value is the view offset in twips downwards (the negated Top), over the
// same range the wheel moves in, so bar and wheel always show the same
// position. It shows only while the diagram is taller than its widget.
class DiagramScrollBar : public QScrollBar {
  Q_OBJECT
 public:
  explicit DiagramScrollBar(DiagramWidget& diagram, QWidget* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A wheel notch over the bar moves as far as over the diagram.
  void wheelEvent(QWheelEvent* event) override;

 private:
  // Page step and visibility from the diagram's current height.
  void anpassen();

  DiagramWidget& diagram_;
};
