#include "app/Statusfeld.h"

#include <QLabel>
#include <algorithm>

#include "common/Twips.h"

namespace {
constexpr int StatusfeldBreite = 2295;  // twips
constexpr int StatusfeldHoehe = 1095;
// The defect line: below the verdict's text (the verdict label is 615 high at
// 320; its text leaves the lowest twips of it free).
constexpr int FehlerzeileTop = 900;

constexpr int StatusSchriftgrad = 24;  // points

// The largest font up to the status field's 24 points whose wrapped text fits
// the label's contents.
void schriftEinpassen(QLabel& label) {
  QFont f = label.font();
  const QRect platz = label.contentsRect();
  const int flags = int(label.alignment()) | Qt::TextWordWrap;
  for (int grad = StatusSchriftgrad; grad >= 8; --grad) {
    f.setPointSize(grad);
    const QRect r = QFontMetrics(f).boundingRect(platz, flags, label.text());
    if (r.height() <= platz.height() && r.width() <= platz.width()) break;
  }
  label.setFont(f);
}
}  // namespace

Statusfeld::Statusfeld(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("KabelstatusColor"));
  setAutoFillBackground(true);
  KabelstatusLabel = new QLabel(this);
  KabelstatusLabel->setObjectName(QStringLiteral("KabelstatusLabel"));
  KabelstatusLabel->setAlignment(Qt::AlignCenter);
  QFont big(QStringLiteral("DejaVu Sans"));
  big.setPointSize(StatusSchriftgrad);
  KabelstatusLabel->setFont(big);
  KabelstatusLabel->setWordWrap(true);

  KabelfehlerLabel = new QLabel(this);
  KabelfehlerLabel->setObjectName(QStringLiteral("KabelfehlerLabel"));
  QFont klein(QStringLiteral("DejaVu Sans Condensed"));
  klein.setPixelSize(11);
  KabelfehlerLabel->setFont(klein);
  KabelfehlerLabel->setAlignment(Qt::AlignCenter);
  KabelfehlerLabel->hide();
}

void Statusfeld::labelSetzen(int hoehe, int top) {
  KabelstatusLabel->setProperty("hoeheTwips", hoehe);
  KabelstatusLabel->setProperty("topTwips", top);
  KabelstatusLabel->setGeometry(0, twipsToPxY(top, *this), twipsToPx(StatusfeldBreite, *this),
                                twipsToPxY(hoehe, *this));
  KabelfehlerLabel->setGeometry(0, twipsToPxY(FehlerzeileTop, *this), twipsToPx(StatusfeldBreite, *this),
                                twipsToPxY(StatusfeldHoehe - FehlerzeileTop, *this));
}

void Statusfeld::zeigen(Kabelstatus zustand, const QString& text, const QColor& farbe) {
  switch (zustand) {
    case Kabelstatus::KabelStecken:
    case Kabelstatus::Wackelkontakt:
      labelSetzen(1095, 0);
      break;
    case Kabelstatus::Pruefung:
      labelSetzen(615, 320);
      break;
    case Kabelstatus::OK:
    case Kabelstatus::Defekt:
      break;  // the label stays where measuring put it
  }
  KabelstatusLabel->setText(text);
  // Without a detail line the verdict has the label to itself, in 24 points.
  KabelstatusLabel->setContentsMargins(0, 0, 0, 0);
  QFont schrift = KabelstatusLabel->font();
  schrift.setPointSize(StatusSchriftgrad);
  KabelstatusLabel->setFont(schrift);
  // A verdict with a second line (not saved) is made to fit.
  if (text.contains(QLatin1Char('\n'))) schriftEinpassen(*KabelstatusLabel);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, farbe);
  setPalette(pal);
  setProperty("zustand", static_cast<int>(zustand));
  // The detail of the last bad cable goes with its verdict.
  KabelfehlerLabel->clear();
  KabelfehlerLabel->hide();
  setToolTip(QString());
}

void Statusfeld::fehlerZeigen(const QString& detail) {
  if (detail.isEmpty()) return;
  const QString kurz =
      KabelfehlerLabel->fontMetrics().elidedText(detail, Qt::ElideRight, KabelfehlerLabel->width() - 4);
  KabelfehlerLabel->setText(kurz);
  KabelfehlerLabel->show();
  KabelfehlerLabel->raise();
  // The verdict keeps the field above the line (" Wackel- kontakt" fills
  // all of it otherwise), in a smaller font where it must.
  const int ueberlappung = KabelstatusLabel->geometry().bottom() + 1 - KabelfehlerLabel->geometry().top();
  KabelstatusLabel->setContentsMargins(0, 0, 0, std::max(0, ueberlappung));
  schriftEinpassen(*KabelstatusLabel);
  setToolTip(KabelstatusLabel->text().trimmed() + QStringLiteral(": ") + detail);
}
