#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "common/Contact.h"
#include "diagram/Schaltbild.h"

struct AppState;

// New view offset after a wheel turn of delta (+120 per notch away from the
// user): top runs from 0 down to -9300 twips; a turn that would pass a limit
// is ignored as a whole.
int Mausrad_Verschieben(int top, int delta);

// The editor surface: shows a Schaltbild at the screen's scale, reports pin
// presses, and scrolls with the mouse wheel. The editor window only has to
// place it and call the drawing operations.
class DiagramWidget : public QWidget {
  Q_OBJECT
 public:
  explicit DiagramWidget(const AppState& state, QWidget* parent = nullptr);
  ~DiagramWidget() override;

  Schaltbild& schaltbild() { return *bild_; }
  const Schaltbild& schaltbild() const { return *bild_; }

  // Places connector 2 at the right edge of a screen this wide (twips).
  void setScreenWidth(int twips) {
    bild_->setScreenWidth(twips);
    updateGeometry();
  }

  void PinsAnzeigen1() { bild_->PinsAnzeigen1(); }
  void PinsAnzeigen2() { bild_->PinsAnzeigen2(); }
  void LinienZeichnen(std::vector<ConnectionRow> rows, const QColor& farbe) {
    bild_->LinienZeichnen(std::move(rows), farbe);
  }
  void MessverbindungenLoeschen() { bild_->MessverbindungenLoeschen(); }
  void PinZeichnen(const QColor& farbe, const ConnectionRow& row) { bild_->PinZeichnen(farbe, row); }

  // View offset in twips: 0 shows the top of the diagram, -9300 the lowest position.
  int Top() const { return top_; }
  void setTop(int top);

  // The pin under a widget pixel, if any.
  std::optional<Contact> pinAt(QPoint widgetPx) const;
  // Widget pixel at the centre of a pin (for callers that place things next to it).
  QPoint pinCenter(int conn, int pin) const;

  QSize sizeHint() const override;

 signals:
  void pinPressed(int conn, int pin, Qt::MouseButton button);
  void topChanged(int top);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  std::unique_ptr<Schaltbild> bild_;
  int top_ = 0;
};
