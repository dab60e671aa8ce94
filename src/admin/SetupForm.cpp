/*
 * Implements the language dialog and the main window's title. The two flag buttons call
 * spracheWaehlen with 1 for German or 2 for English. spracheWaehlen writes Sprache into the shared
 * AppState and stores it through Einstellungen. It then pushes new captions and the title into the
 * main window through MainWindowAccess and recaptions this dialog. OK stores the current language
 * once more and closes.
 */
#include "admin/SetupForm.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/Pictures.h"
#include "common/AppState.h"
#include "store/Einstellungen.h"

// A clickable 32 x 32 picture.
class FlagButton : public QAbstractButton {
 public:
  // The button is fixed at the picture's size, so the layout gives it no more room than the flag.
  // StrongFocus lets Tab and clicks reach it, and Space then clicks it as with any
  // QAbstractButton.
  FlagButton(const QPixmap& picture, QWidget* parent) : QAbstractButton(parent), picture_(picture) {
    setFixedSize(picture_.size());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawPixmap(0, 0, picture_);
    // The flag has no focus frame of its own, so a dotted rectangle in the highlight colour marks
    // it. Adjusting by -1 keeps the right and bottom edges inside the widget.
    if (hasFocus()) {
      p.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
      p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
  }

 private:
  QPixmap picture_;
};

QString Hauptfenstertitel(const AppState& state) {
  QString title = QStringLiteral("R5D-XP");
  // Only an open project adds its name, and any Sprache but 1 uses the English word. Project 'K12'
  // in German gives 'R5D-XP   Kabel: K12'.
  if (!state.AktuellerProjektname.isEmpty())
    title += (state.Sprache == 1 ? QStringLiteral("   Kabel: ") : QStringLiteral("   Cable: ")) +
             state.AktuellerProjektname;
  return title;
}

SetupForm::SetupForm(Datenbank& db, AppState& state, Meldungen& /*meldungen*/, MainWindowAccess& mainWindow,
                     QWidget* parent)
    : QDialog(parent), db_(db), state_(state), mainWindow_(mainWindow) {
  setObjectName(QStringLiteral("SetupForm"));
  deutsch_ = new FlagButton(germanFlagPicture(), this);
  deutsch_->setObjectName(QStringLiteral("SpracheDeutsch"));
  deutsch_->setToolTip(QStringLiteral("Deutsch"));
  englisch_ = new FlagButton(britishFlagPicture(), this);
  englisch_->setObjectName(QStringLiteral("SpracheEnglisch"));
  englisch_->setToolTip(QStringLiteral("English"));
  ok_ = new QPushButton(QIcon(okPicture()), QString(), this);
  ok_->setObjectName(QStringLiteral("OKButton"));
  ok_->setToolTip(QStringLiteral("OK"));
  abbruch_ = new QPushButton(QIcon(cancelPicture()), QString(), this);
  abbruch_->setObjectName(QStringLiteral("AbbruchButton"));
  for (QPushButton* b : {ok_, abbruch_}) {
    b->setIconSize(QSize(24, 24));
    // Neither button becomes default when focused, so Enter does not press OK or Cancel merely
    // because one has the focus.
    b->setAutoDefault(false);
  }

  auto* flags = new QHBoxLayout;
  flags->addStretch();
  flags->addWidget(deutsch_);
  flags->addSpacing(16);
  flags->addWidget(englisch_);
  flags->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok_);
  buttons->addStretch();
  buttons->addWidget(abbruch_);
  auto* all = new QVBoxLayout(this);
  all->addLayout(flags);
  all->addSpacing(24);
  all->addLayout(buttons);
  all->setSizeConstraint(QLayout::SetFixedSize);

  connect(deutsch_, &QAbstractButton::clicked, this, [this] { spracheWaehlen(1); });
  connect(englisch_, &QAbstractButton::clicked, this, [this] { spracheWaehlen(2); });
  connect(ok_, &QPushButton::clicked, this, &SetupForm::OKButton_Click);
  // Cancel only closes: a language chosen with a flag stays.
  connect(abbruch_, &QPushButton::clicked, this, &SetupForm::reject);

  // Captions the dialog for the language in force when it opens.
  SpracheEinstellen();
}

void SetupForm::SpracheEinstellen() {
  setWindowTitle(QStringLiteral("Setup-Form"));
  // A Sprache other than 1 or 2 leaves the tooltip unchanged.
  if (state_.Sprache == 1)
    abbruch_->setToolTip(QStringLiteral("Abbrechen"));
  else if (state_.Sprache == 2)
    abbruch_->setToolTip(QStringLiteral("Cancel"));
}

void SetupForm::spracheWaehlen(int sprache) {
  // The shared state is set first because Hauptfenstertitel, called below, reads the language from
  // there.
  state_.Sprache = static_cast<std::uint8_t>(sprache);
  Einstellungen::spracheSpeichern(db_, sprache);
  mainWindow_.SpracheEinstellen();
  // Any value but 1 gets the English captions.
  const bool de = sprache == 1;
  mainWindow_.setControlCaption(QStringLiteral("PruefungEndeButton"),
                                de ? QStringLiteral("Ende Prüfung") : QStringLiteral("End of checking"));
  mainWindow_.setControlCaption(QStringLiteral("PruefungButton"),
                                de ? QStringLiteral("Prüfung") : QStringLiteral("Checking"));
  mainWindow_.setControlCaption(
      QStringLiteral("ZurueckButton"),
      de ? QStringLiteral("Zurück zum Hauptfenster") : QStringLiteral("Back to mainscreen"));
  mainWindow_.setControlCaption(QStringLiteral("KabelstatusLabel"),
                                de ? QStringLiteral("Kabel stecken") : QStringLiteral("Put in cable"));
  mainWindow_.setTitle(Hauptfenstertitel(state_));
  SpracheEinstellen();
}

void SetupForm::OKButton_Click() {
  // Stores the language again, so OK persists it even when no flag was clicked.
  Einstellungen::spracheSpeichern(db_, state_.Sprache);
  accept();
}
