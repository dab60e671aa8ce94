/*
 * A modal list of projects that share the same connections. Waehlen builds the dialog from the
 * matches, runs it and returns the chosen match, or nothing when it is cancelled or no row is
 * selected. Each row stores its index into treffer_, so uebernehmen can map the selected row back
 * to its match. Sizes are given in twips and converted against the dialog. A monospaced font, with
 * names padded to NamensBreite characters, lines the customer column up under its label.
 */
#include "cable/GleicheKabelForm.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "common/Twips.h"

namespace {

// The two button pictures, drawn so no image files are needed.
QPixmap haken() {
  // The pixmap is 32x32 to match the icon size set on both buttons.
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 140, 0), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(5, 17), QPointF(13, 25), QPointF(27, 7)}));
  return pm;
}

QPixmap kreuz() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(200, 0, 0), 5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(7, 7, 25, 25);
  p.drawLine(25, 7, 7, 25);
  return pm;
}

}  // namespace

QString GleicheKabelForm::Eintragstext(const GleichesKabel& k) {
  QString name = k.Projektname;
  // A name longer than NamensBreite is cut to NamensBreite-1 characters plus an ellipsis, so the
  // padded field is always exactly NamensBreite wide. Example: with a width of 5, "Kabelbaum"
  // becomes "Kabe…".
  if (name.size() > NamensBreite) name = name.left(NamensBreite - 1) + QChar(0x2026);
  QString text = name.leftJustified(NamensBreite, QLatin1Char(' '));
  // The customer name is added only when Verzeichnis is positive; otherwise the row holds just the
  // padded name.
  if (k.Verzeichnis > 0) text += k.Kundenname;
  return text;
}

GleicheKabelForm::GleicheKabelForm(int sprache, std::vector<GleichesKabel> treffer, QWidget* parent)
    : QDialog(parent), treffer_(std::move(treffer)) {
  setObjectName(QStringLiteral("GleicheKabelForm"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  const auto tx = [this](int t) { return twipsToPx(t, *this); };
  const auto ty = [this](int t) { return twipsToPxY(t, *this); };
  setFixedSize(tx(9270), ty(4605));

  // One character is 120 twips wide in this font, so the customer column
  // begins under KundeLabel (29 x 120 = 3480).
  QFont mono(QStringLiteral("Courier New"));
  mono.setPointSizeF(9.75);
  mono.setStyleHint(QFont::Monospace);
  mono.setFixedPitch(true);
  // A machine whose "Courier New" resolves to a proportional font (a font
  // alias) would break the columns: take the system's fixed font instead.
  const auto gleichBreit = [](const QFont& f) {
    const QFontMetrics m(f);
    // In a fixed-pitch font 'i' and 'W' have the same advance, while a proportional font gives
    // them different widths.
    return m.horizontalAdvance(QLatin1Char('i')) == m.horizontalAdvance(QLatin1Char('W'));
  };
  if (!gleichBreit(mono)) {
    const qreal groesse = mono.pointSizeF();
    mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The replacement font keeps the 9.75-point size, so the 120-twip character width stays close.
    mono.setPointSizeF(groesse);
  }

  ProjektnameLabel = new QLabel(this);
  ProjektnameLabel->setObjectName(QStringLiteral("ProjektnameLabel"));
  ProjektnameLabel->setFont(mono);
  ProjektnameLabel->move(tx(0), ty(120));
  KundeLabel = new QLabel(this);
  KundeLabel->setObjectName(QStringLiteral("KundeLabel"));
  KundeLabel->setFont(mono);
  KundeLabel->move(tx(3480), ty(120));

  Liste = new QListWidget(this);
  Liste->setObjectName(QStringLiteral("Liste"));
  Liste->setFont(mono);
  Liste->setGeometry(tx(0), ty(360), tx(9255), ty(3180));
  for (std::size_t i = 0; i < treffer_.size(); ++i) {
    auto* item = new QListWidgetItem(Eintragstext(treffer_[i]), Liste);
    // The index is stored on the row so the chosen match can be found again. The tooltip shows the
    // full name, which the row may have cut short.
    item->setData(Qt::UserRole, static_cast<int>(i));
    item->setToolTip(treffer_[i].Projektname);
  }

  OKButton = new QPushButton(this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setGeometry(tx(1200), ty(3720), tx(1455), ty(735));
  OKButton->setIcon(QIcon(haken()));
  OKButton->setIconSize(QSize(32, 32));
  AbbruchButton = new QPushButton(this);
  AbbruchButton->setObjectName(QStringLiteral("AbbruchButton"));
  AbbruchButton->setGeometry(tx(6600), ty(3720), tx(1455), ty(735));
  AbbruchButton->setIcon(QIcon(kreuz()));
  AbbruchButton->setIconSize(QSize(32, 32));

  connect(OKButton, &QPushButton::clicked, this, &GleicheKabelForm::uebernehmen);
  // A double-click goes the same way as OK.
  connect(Liste, &QListWidget::itemDoubleClicked, this, &GleicheKabelForm::uebernehmen);
  connect(AbbruchButton, &QPushButton::clicked, this, &QDialog::reject);

  SpracheEinstellen(sprache);
  // The labels are sized after SpracheEinstellen has set their text, so each one fits its
  // language's wording.
  ProjektnameLabel->adjustSize();
  KundeLabel->adjustSize();

  // The dialog is centred on the primary screen's available area; with no screen it stays where Qt
  // placed it.
  if (const QScreen* s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
}

void GleicheKabelForm::SpracheEinstellen(int sprache) {
  if (sprache == 1) {
    setWindowTitle(QStringLiteral("Bereits vorhandene Projekte mit gleichen Verbindungen"));
    KundeLabel->setText(QStringLiteral("Kunde:"));
    ProjektnameLabel->setText(QStringLiteral("Projektname:"));
  } else {
    setWindowTitle(QStringLiteral("Already existing projects with same connections"));
    KundeLabel->setText(QStringLiteral("Customer:"));
    ProjektnameLabel->setText(QStringLiteral("Projectname:"));
  }
  OKButton->setAccessibleName(QStringLiteral("OK"));
  AbbruchButton->setAccessibleName(sprache == 1 ? QStringLiteral("Abbruch") : QStringLiteral("Cancel"));
}

void GleicheKabelForm::uebernehmen() {
  const QListWidgetItem* item = Liste->currentItem();
  // Having no current or selected row counts as cancel, so gewaehlt_ stays empty.
  if (!item || !item->isSelected()) {
    reject();
    return;
  }
  const int i = item->data(Qt::UserRole).toInt();
  // The stored index is checked against treffer_ before the match is copied.
  if (i >= 0 && static_cast<std::size_t>(i) < treffer_.size()) gewaehlt_ = treffer_[i];
  accept();
}

std::optional<GleichesKabel> GleicheKabelForm::Waehlen(int sprache, const std::vector<GleichesKabel>& treffer,
                                                       QWidget* parent) {
  GleicheKabelForm f(sprache, treffer, parent);
  // The result of exec is not used; gewaehlt() alone tells whether a match was chosen.
  f.exec();
  return f.gewaehlt();
}
