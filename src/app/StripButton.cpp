#include "app/StripButton.h"

#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// Whether text, wrapped at blanks, fits into area in font f: no word wider
// than the area, all lines within its height.
bool passt(const QFont& f, const QString& text, const QRect& area) {
  const QFontMetrics fm(f);
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  for (const QString& wort : text.split(blanks, Qt::SkipEmptyParts))
    if (fm.horizontalAdvance(wort) > area.width()) return false;
  const QRect r = fm.boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap, text);
  return r.width() <= area.width() && r.height() <= area.height();
}

}  // namespace

QFont StripButton::captionFont(const QRect& area) const {
  QFont f = font();
  const QString caption = text();
  // Smaller in steps of a tenth, down to 6 points, until the caption fits.
  for (int i = 0; i < 40 && !passt(f, caption, area); ++i) {
    if (f.pointSizeF() > 0) {
      if (f.pointSizeF() * 0.9 < 6) break;
      f.setPointSizeF(f.pointSizeF() * 0.9);
    } else {
      if (f.pixelSize() * 9 / 10 < 8) break;
      f.setPixelSize(f.pixelSize() * 9 / 10);
    }
  }
  return f;
}

void StripButton::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString text = option.text;
  option.text.clear();
  p.drawControl(QStyle::CE_PushButton, option);
  // The caption keeps half a blank of its font clear of the frame on either
  // side; a word too wide for that ("Checking" in the big test button) is
  // drawn in a smaller font instead of touching the edges.
  const int rand = QFontMetrics(font()).horizontalAdvance(QLatin1Char(' ')) / 2 + 2;
  const QRect area =
      style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(rand, 0, -rand, 0);
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  p.setFont(captionFont(area));
  p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text);
}
