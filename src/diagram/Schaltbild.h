#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "common/Contact.h"
#include "diagram/Layout.h"
#include "diagram/Messverbindung.h"

class QPainter;
struct AppState;

// The wiring diagram of the editor surface: the two connector panels with
// their pins, the placed connection lines and the junction marks. Lines are
// painted onto a kept image (so a new list drawn without erasing paints over
// the old lines); pins, panels and marks lie above it. Holds no widget: the
// diagram widget shows it, the command line renders it into a file.
class Schaltbild {
 public:
  static constexpr int MaxTopOffset = 9300;

  // dpi: pixels per inch of the kept image (96 gives 15 twips per pixel).
  explicit Schaltbild(const AppState& state, double dpi = 96.0,
                      int screenWidth = DiagramLayout::DefaultScreenWidth);

  const DiagramLayout& layout() const { return layout_; }
  double dpi() const { return dpi_; }
  // Places connector 2 at the right edge of a screen this wide; drawn lines stay.
  void setScreenWidth(int twips);

  // Builds the pins of a connector: all black, stubs in their plain colour.
  void PinsAnzeigen1() { pinsAnzeigen(1); }
  void PinsAnzeigen2() { pinsAnzeigen(2); }

  // Draws rows (sorted here by Conn1, Pin1, Conn2, Pin2) in farbe, with
  // junction marks; the three lists start afresh. The rows come from the
  // caller (the connection tables are read in the cable layer).
  void LinienZeichnen(std::vector<ConnectionRow> rows, const QColor& farbe);
  void MessverbindungenPlatzieren(const QColor& farbe);
  void MessJunctionPlatzieren();
  // Paints every line over in the background colour, empties the lists, hides the marks.
  void MessverbindungenLoeschen();

  // Colours the two end pins of a connection.
  void PinZeichnen(const QColor& farbe, const ConnectionRow& row);
  QColor pinFarbe(int conn, int pin) const;
  void setPinFarbe(int conn, int pin, const QColor& farbe);
  QColor stubFarbe(int conn, int pin) const;
  void setStubFarbe(int conn, int pin, const QColor& farbe);

  Messverbindungen& listen() { return listen_; }
  const Messverbindungen& listen() const { return listen_; }
  const std::vector<JunctionMark>& junctions() const { return junctions_; }
  int AnzahlJunctions() const { return int(junctions_.size()); }

  QColor hintergrund() const { return Qt::white; }
  const QImage& linienbild() const { return linien_; }

  // Pixel geometry at this dpi, shared by painting and hit-testing.
  int px(double twips) const;
  QRect pxRect(const QRectF& twips) const;
  QSize pxSize() const;

  // Paints the whole surface with the window origin at the painter's origin.
  void paint(QPainter& p) const;
  QImage render() const;

  // Called after every change that alters the picture.
  std::function<void()> geaendert;

 private:
  void pinsAnzeigen(int conn);
  void zeichnen(const std::vector<QLine>& segmente, const QColor& farbe);
  void melden() {
    if (geaendert) geaendert();
  }
  void paintPanel(QPainter& p, int conn) const;

  const AppState& state_;
  double dpi_;
  DiagramLayout layout_;
  QImage linien_;
  Messverbindungen listen_;
  std::vector<JunctionMark> junctions_;
  std::array<std::array<QColor, PinsPerConnector + 1>, 2> pinFarben_;
  std::array<std::array<QColor, PinsPerConnector + 1>, 2> stubFarben_;
};
