#pragma once

#include <QWidget>

#include "testing/Pruefanzeige.h"

class QLabel;

// The status field of the test series (KabelstatusColor): the state of the
// current cable as text on its colour and, for a bad cable, what is wrong
// on a line under the verdict.
class Statusfeld : public QWidget {
  Q_OBJECT
 public:
  explicit Statusfeld(QWidget* parent = nullptr);

  QLabel* label() const { return KabelstatusLabel; }
  // A new state; the line of the last bad cable goes with it.
  void zeigen(Kabelstatus zustand, const QString& text, const QColor& farbe);
  // What is wrong with the cable just judged: under the verdict as far as
  // it fits, in full in the tooltip.
  void fehlerZeigen(const QString& detail);

 private:
  // Height and top of KabelstatusLabel in twips.
  void labelSetzen(int hoehe, int top);

  QLabel* KabelstatusLabel = nullptr;
  QLabel* KabelfehlerLabel = nullptr;  // what is wrong with a bad cable, under the verdict
};
