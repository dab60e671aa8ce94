/*
 * Two widgets that draw themselves with QPainter in paintEvent and keep no state of their own.
 * StartPicture paints a fixed 900 x 520 scene, scaled and centred to fit whatever size the layout
 * gives it. LogoPicture paints a framed text whose size follows the widget's height.
 */
#include "app/Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

StartPicture::StartPicture(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Picture1"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void StartPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The gradient spans the widget's full height and is filled before the scaling, so it also
  // covers the margins around the centred drawing.
  QLinearGradient bg(0, 0, 0, height());
  bg.setColorAt(0, QColor(226, 234, 243));
  bg.setColorAt(1, QColor(176, 193, 214));
  p.fillRect(rect(), bg);

  // Scale a 900 x 520 drawing into the widget, centred.
  const double s = std::min(width() / 900.0, height() / 520.0);
  // For example, a 1800 x 520 widget gives s = min(2, 1) = 1, so the drawing is shifted 450 to the
  // right with no vertical offset.
  p.translate((width() - 900 * s) / 2, (height() - 520 * s) / 2);
  p.scale(s, s);

  // Tester housing.
  p.setPen(QPen(QColor(40, 48, 60), 3));
  p.setBrush(QColor(70, 82, 99));
  p.drawRoundedRect(QRectF(120, 150, 660, 260), 18, 18);
  p.setBrush(QColor(30, 36, 44));
  p.drawRoundedRect(QRectF(150, 180, 200, 70), 6, 6);  // display
  p.setPen(QColor(120, 230, 140));
  QFont f(QStringLiteral("DejaVu Sans Mono"), 20, QFont::Bold);
  p.setFont(f);
  p.drawText(QRectF(150, 180, 200, 70), Qt::AlignCenter, QStringLiteral("OK  0042"));

  // Two connectors of 96 contacts (drawn as 3 rows of 32 dots).
  for (int c = 0; c < 2; ++c) {
    // The bodies start at x 390 and 580, are 160 wide, and have their centres at 470 and 660.
    const QRectF body(390 + c * 190, 180, 160, 200);
    p.setPen(QPen(QColor(20, 20, 20), 2));
    p.setBrush(QColor(205, 210, 218));
    p.drawRoundedRect(body, 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(180, 140, 40));
    // The last row sits 12 + 31 × 5.6 = 185.6 below the top, inside the 200-high body; the columns
    // sit at 45, 80 and 115 of its 160 width.
    for (int row = 0; row < 32; ++row)
      for (int col = 0; col < 3; ++col)
        p.drawEllipse(QPointF(body.left() + 45 + col * 35, body.top() + 12 + row * 5.6), 2.2, 2.2);
  }

  // A cable looping from one connector to the other.
  QPainterPath cable;
  cable.moveTo(470, 380);
  // The cable runs from the bottom centres of both bodies (y 380 = 180 + 200), and its midpoint
  // sags to y 470.
  cable.cubicTo(470, 500, 660, 500, 660, 380);
  p.setPen(QPen(QColor(25, 90, 200), 14, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(cable);

  p.setPen(QColor(40, 48, 60));
  p.setFont(QFont(QStringLiteral("DejaVu Sans"), 44, QFont::Bold));
  // The title is laid out in drawing units, so its font scales with s like the rest of the scene.
  p.drawText(QRectF(0, 40, 900, 80), Qt::AlignCenter, QStringLiteral("R5D-XP"));
  p.setPen(QColor(210, 218, 230));
  p.setFont(QFont(QStringLiteral("DejaVu Sans"), 15));
  p.drawText(QRectF(150, 290, 200, 40), Qt::AlignCenter, QStringLiteral("2 x 96"));
}

LogoPicture::LogoPicture(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("Logo")); }

void LogoPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The 2-pixel inset keeps the 3-wide pen from being clipped at the widget's edges.
  const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
  p.setPen(QPen(QColor(25, 90, 200), 3));
  p.setBrush(QColor(240, 244, 250));
  p.drawRoundedRect(r, 8, 8);
  p.setPen(QColor(25, 90, 200));
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setBold(true);
  // At the 57-high size hint, r is 53 high and 53 × 0.45 gives 23 pixels; the floor of 8 holds for
  // very small widgets.
  f.setPixelSize(std::max(8, int(r.height() * 0.45)));
  p.setFont(f);
  p.drawText(r, Qt::AlignCenter, QStringLiteral("R5D"));
}
