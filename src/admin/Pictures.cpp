/*
 * Paints the flags and button icons with QPainter onto transparent square pixmaps, so any area
 * left unpainted stays see-through.
 */
#include "admin/Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

constexpr int FlagSize = 32;

QPixmap blank(int size) {
  QPixmap p(size, size);
  p.fill(Qt::transparent);
  return p;
}

}  // namespace

QPixmap germanFlagPicture() {
  QPixmap p = blank(FlagSize);
  QPainter g(&p);
  // Each band is 32 / 3 ≈ 10.67 pixels high. The third band takes whatever remains, so the three
  // bands together cover exactly 32.
  const qreal band = FlagSize / 3.0;
  g.fillRect(QRectF(0, 0, FlagSize, band), QColor(0, 0, 0));
  g.fillRect(QRectF(0, band, FlagSize, band), QColor(0xDD, 0x00, 0x00));
  g.fillRect(QRectF(0, 2 * band, FlagSize, FlagSize - 2 * band), QColor(0xFF, 0xCE, 0x00));
  return p;
}

QPixmap britishFlagPicture() {
  QPixmap p = blank(FlagSize);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  // Drawn on a 60 x 30 field, stretched to the square picture.
  g.scale(FlagSize / 60.0, FlagSize / 30.0);
  const QColor blue(0x01, 0x21, 0x69), red(0xC8, 0x10, 0x2E);
  g.fillRect(QRectF(0, 0, 60, 30), blue);
  QPainterPath diagonals;
  diagonals.moveTo(0, 0);
  diagonals.lineTo(60, 30);
  diagonals.moveTo(60, 0);
  diagonals.lineTo(0, 30);
  g.strokePath(diagonals, QPen(Qt::white, 6));
  // The red diagonals are shifted against the white ones, each in its own quarter.
  QPainterPath quarters;
  // Each triangle has half a diagonal as one edge, so the 4-wide red stroke is clipped to its
  // 2-wide half on one side of the white band.
  quarters.addPolygon(QPolygonF({{30, 15}, {60, 15}, {60, 30}}));
  quarters.addPolygon(QPolygonF({{30, 15}, {30, 30}, {0, 30}}));
  quarters.addPolygon(QPolygonF({{30, 15}, {0, 15}, {0, 0}}));
  quarters.addPolygon(QPolygonF({{30, 15}, {30, 0}, {60, 0}}));
  g.save();
  g.setClipPath(quarters);
  g.strokePath(diagonals, QPen(red, 4));
  // restore drops the clip before the cross is painted.
  g.restore();
  QPainterPath cross;
  cross.moveTo(30, 0);
  cross.lineTo(30, 30);
  cross.moveTo(0, 15);
  cross.lineTo(60, 15);
  // The 10-wide white cross under the 6-wide red one leaves a 2-wide white edge on each side. Flat
  // caps end both crosses at the field's border.
  g.strokePath(cross, QPen(Qt::white, 10, Qt::SolidLine, Qt::FlatCap));
  g.strokePath(cross, QPen(red, 6, Qt::SolidLine, Qt::FlatCap));
  return p;
}

QPixmap okPicture() {
  QPixmap p = blank(24);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(0, 140, 0), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  g.drawPolyline(QPolygonF({{4, 13}, {10, 19}, {20, 5}}));
  return p;
}

QPixmap cancelPicture() {
  QPixmap p = blank(24);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(200, 0, 0), 4, Qt::SolidLine, Qt::RoundCap));
  g.drawLine(QPointF(5, 5), QPointF(19, 19));
  g.drawLine(QPointF(19, 5), QPointF(5, 19));
  return p;
}
