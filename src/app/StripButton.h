#pragma once

#include <QPushButton>

// A tool strip button whose caption wraps onto several lines when it does not
// fit its fixed width ("Zurück zum Hauptfenster" in 1815 twips), with a
// margin to the frame; a word that does not fit even so is drawn smaller.
class StripButton : public QPushButton {
  Q_OBJECT
 public:
  using QPushButton::QPushButton;

 protected:
  // The button's font, or a smaller one in which the caption fits into area.
  QFont captionFont(const QRect& area) const;
  void paintEvent(QPaintEvent* event) override;
};
