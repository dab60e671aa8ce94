#pragma once

#include <QWidget>

// The start picture below the tool strip: a drawing of the tester with a cable.
class StartPicture : public QWidget {
  Q_OBJECT
 public:
  explicit StartPicture(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {900, 520}; }

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The maker's logo shown in the strip while the editor is open.
class LogoPicture : public QWidget {
  Q_OBJECT
 public:
  explicit LogoPicture(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {110, 57}; }

 protected:
  void paintEvent(QPaintEvent*) override;
};
