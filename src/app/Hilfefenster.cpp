/*
 * A help window of its own around a QTextBrowser. seiteZeigen applies the language, loads a page
 * afresh with cleared history when the file differs or nothing is loaded, or else only moves to
 * the anchor so Back returns to where the reader was; the first call also sizes the window. The
 * back and forward buttons follow the browser's history signals, the contents button reloads the
 * page file from its top, and the title follows each source change through titelSetzen.
 */
#include "app/Hilfefenster.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// Qt::Window makes it a top-level window although it has a parent.
Hilfefenster::Hilfefenster(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("Hilfefenster"));
  browser_ = new QTextBrowser(this);
  browser_->setObjectName(QStringLiteral("HilfeBrowser"));
  // Pages of the help open here; web and mail addresses go to the desktop,
  // which may have nothing to open them with.
  browser_->setOpenLinks(true);
  browser_->setOpenExternalLinks(true);

  auto makeButton = [this](const char* name, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
  };
  zurueck_ = makeButton("HilfeZurueck", QStyle::SP_ArrowBack);
  vor_ = makeButton("HilfeVor", QStyle::SP_ArrowForward);
  inhalt_ = makeButton("HilfeInhalt", QStyle::SP_ArrowUp);
  // Enabled only once the browser reports history to go back or forward through.
  zurueck_->setEnabled(false);
  vor_->setEnabled(false);

  auto* leiste = new QHBoxLayout;
  leiste->setContentsMargins(4, 4, 4, 0);
  leiste->addWidget(zurueck_);
  leiste->addWidget(vor_);
  leiste->addWidget(inhalt_);
  leiste->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addLayout(leiste);
  layout->addWidget(browser_, 1);

  connect(zurueck_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
  connect(vor_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
  connect(inhalt_, &QToolButton::clicked, this, [this] {
    // When the missing-file notice is shown the source is empty, so the button does nothing rather
    // than reload a file that is not there.
    if (!browser_->source().isEmpty()) browser_->setSource(QUrl::fromLocalFile(datei_));
  });
  connect(browser_, &QTextBrowser::backwardAvailable, zurueck_, &QToolButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, vor_, &QToolButton::setEnabled);
  connect(browser_, &QTextBrowser::sourceChanged, this, &Hilfefenster::titelSetzen);
  // Escape closes the window from anywhere in it.
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);

  // German captions until the first seiteZeigen sets the language.
  SpracheEinstellen(true);
}

void Hilfefenster::SpracheEinstellen(bool de) {
  de_ = de;
  zurueck_->setText(de ? QStringLiteral("Zurück") : QStringLiteral("Back"));
  vor_->setText(de ? QStringLiteral("Vor") : QStringLiteral("Forward"));
  inhalt_->setText(de ? QStringLiteral("Inhalt") : QStringLiteral("Contents"));
  titelSetzen();
}

void Hilfefenster::titelSetzen() {
  // The page's own title; a page without one gets the window's name.
  QString titel = browser_->documentTitle();
  if (titel.isEmpty()) titel = de_ ? QStringLiteral("R5D-XP Hilfe") : QStringLiteral("R5D-XP Help");
  setWindowTitle(titel);
}

void Hilfefenster::seiteZeigen(const QString& datei, int sprache, const QString& anker) {
  SpracheEinstellen(sprache == 1);
  // An empty source also counts as new: after the missing-file notice the next call tries the file
  // again.
  const bool neu = datei != datei_ || browser_->source().isEmpty();
  datei_ = datei;
  QUrl ziel = QUrl::fromLocalFile(datei);
  if (!anker.isEmpty()) ziel.setFragment(anker);
  if (neu) {
    if (QFileInfo(datei).isFile()) {
      browser_->setSource(ziel);
    } else {
      // The path is escaped so characters such as < or & show as written.
      browser_->setHtml(QStringLiteral("<p>%1</p><p><code>%2</code></p>")
                            .arg(de_ ? QStringLiteral("Die Hilfedatei fehlt:")
                                     : QStringLiteral("The help file is missing:"),
                                 datei.toHtmlEscaped()));
    }
    // History is cleared so Back never leads into another page file; the title is set here because
    // setHtml sets no source.
    browser_->clearHistory();
    titelSetzen();
  } else if (!anker.isEmpty() && browser_->source() != ziel) {
    // The section asked for; "Zurück" returns to where the reader was.
    browser_->setSource(ziel);
  }
  // Sized only on the first showing, so a size the user chose is kept. Example: 760x800 on a
  // 1280x720 screen is bounded to 1152x648 and becomes 760x648.
  if (!bemessen_) {
    bemessen_ = true;
    QSize groesse(760, 800);
    if (const QScreen* s = screen()) groesse = groesse.boundedTo(s->availableGeometry().size() * 9 / 10);
    resize(groesse);
  }
  show();
  raise();
  activateWindow();
}
