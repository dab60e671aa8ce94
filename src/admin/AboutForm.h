#pragma once

#include <QDialog>

struct AppState;
class QPushButton;

// The program's name, version and a notice line.
class AboutForm : public QDialog {
  Q_OBJECT
 public:
  explicit AboutForm(const AppState& state, QWidget* parent = nullptr);

  static QString version();

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  QPushButton* ok_;
};
