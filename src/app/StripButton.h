#pragma once

#include <QPushButton>

// A tool strip button whose caption wraps onto several lines when it does not
// fit its fixed width ("Zurück zum Hauptfenster" in 1815 twips).
class StripButton : public QPushButton {
  Q_OBJECT
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
