/*
 * The main window: a strip of buttons, counters and the status field placed in twips, the fault
 * list under it, and a work area with the start picture or the editor. As the editor's host it
 * builds the editor through editorFactory_, swaps in its menus, and on close removes it and starts
 * Timer100, whose tick restores the idle strip. Logins, language, the open project and the running
 * test live in the shared AppState. While the EventPump is inside a wait, heldForWaits defers
 * commands, closes and quits until the outermost wait returns; herunterfahren closes the editor
 * and the databases once. An application-wide event filter turns the help key into the help
 * section for the current window.
 */
#include "app/Mainform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/Fehlerliste.h"
#include "app/Hilfefenster.h"
#include "app/MainDialogs.h"
#include "app/Pictures.h"
#include "app/QtUebersetzungen.h"
#include "app/Signalende.h"
#include "app/StartUp.h"
#include "app/Statusfeld.h"
#include "app/StripButton.h"
#include "app/TwipsStrip.h"
#include "common/AppState.h"
#include "common/MessageSink.h"
#include "link/EventPump.h"
#include "store/Datenbank.h"
#include "store/Einstellungen.h"
#include "store/Kunden.h"
#include "store/Meldungen.h"
#include "store/Messzeilen.h"

namespace {
// The strip's height in twips, handed to TwipsStrip, which places every control by twips
// rectangles.
constexpr int StripHeightTwips = 1095;

QFont stripFont() {
  // Sans serif at 13.5 pt stands in for the strip's button font.
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPointSizeF(13.5);
  return f;
}
}  // namespace

Mainform::Mainform(Datenbanken db, AppState& state, Meldungen& meldungen, MainDialogs& dialogs,
                   EventPump& pump, QWidget* parent)
    : QMainWindow(parent), db_(db), state_(state), meldungen_(meldungen), dialogs_(dialogs), pump_(pump) {
  setObjectName(QStringLiteral("Mainform"));
  setWindowTitle(QStringLiteral("R5D-XP"));

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  buildStrip();
  // buildStrip must run first: it creates both the strip and the fault list added here.
  layout->addWidget(Pruefleiste);
  // The faults of a bad cable, below the status field, as wide as the window.
  layout->addWidget(KabelfehlerListe);

  workArea_ = new QWidget(central);
  workArea_->setObjectName(QStringLiteral("WorkArea"));
  workLayout_ = new QVBoxLayout(workArea_);
  workLayout_->setContentsMargins(0, 0, 0, 0);
  Picture1 = new StartPicture(workArea_);
  workLayout_->addWidget(Picture1);
  layout->addWidget(workArea_, 1);
  setCentralWidget(central);

  // The menus must exist before setCaptions, which writes their texts as well as the strip
  // buttons'.
  buildMenus();
  // German until the stored language is read; a language other than 1 or 2
  // leaves these.
  setCaptions(true);

  // Not started here; unloading the editor starts it, and its handler stops it, so it ticks once
  // per start.
  Timer100 = new QTimer(this);
  Timer100->setObjectName(QStringLiteral("Timer100"));
  Timer100->setInterval(100);
  connect(Timer100, &QTimer::timeout, this, &Mainform::Timer100_Timer);

  // The current directory at construction is where the help files are looked for.
  programFolder_ = QDir::currentPath();
  // Installed on the application so the help key in any window, dialogs without a parent included,
  // reaches eventFilter.
  qApp->installEventFilter(this);
  qtTexte_ = std::make_unique<QtUebersetzungen>();
}

Mainform::~Mainform() = default;

// Tab focus only, so a click on a strip button leaves the keyboard focus where it was.
QPushButton* Mainform::stripButton(const char* name, const QRect& twips, bool visible) {
  auto* b = new StripButton(Pruefleiste);
  b->setObjectName(QString::fromLatin1(name));
  b->setFont(stripFont());
  b->setFocusPolicy(Qt::TabFocus);
  Pruefleiste->place(b, twips);
  b->setVisible(visible);
  return b;
}

void Mainform::buildStrip() {
  Pruefleiste = new TwipsStrip(StripHeightTwips, this);
  Pruefleiste->setObjectName(QStringLiteral("Pruefleiste"));
  Pruefleiste->setAutoFillBackground(true);

  KabeleditorButton = stripButton("KabeleditorButton", {120, 120, 1935, 735}, true);
  // KabelpruefenButton and VerbindungenIstSollButton share one place, as do PruefungButton and the
  // status field; which one shows is decided by visibility.
  KabelpruefenButton = stripButton("KabelpruefenButton", {2160, 120, 1935, 735}, true);
  ZurueckButton = stripButton("ZurueckButton", {240, 120, 1815, 735}, false);
  VerbindungenIstSollButton = stripButton("VerbindungenIstSollButton", {2160, 120, 1935, 735}, false);

  ZyklusCounterLabel = new QLabel(Pruefleiste);
  ZyklusCounterLabel->setObjectName(QStringLiteral("ZyklusCounterLabel"));
  ZyklusCounterLabel->setFont(stripFont());
  Pruefleiste->place(ZyklusCounterLabel, {4320, 360, 1095, 375});
  ZyklusCounterLabel->hide();
  ZyklusCounter = new QLabel(QStringLiteral("0"), Pruefleiste);
  ZyklusCounter->setObjectName(QStringLiteral("ZyklusCounter"));
  ZyklusCounter->setFont(stripFont());
  Pruefleiste->place(ZyklusCounter, {5460, 360, 855, 375});
  ZyklusCounter->hide();

  Logo = new LogoPicture(Pruefleiste);
  Pruefleiste->place(Logo, {6480, 120, 1695, 855});
  Logo->hide();

  PruefungButton = stripButton("PruefungButton", {8280, 120, 2295, 855}, false);
  QFont big(QStringLiteral("DejaVu Sans"));
  big.setPointSize(24);
  PruefungButton->setFont(big);

  KabelstatusColor = new Statusfeld(Pruefleiste);
  Pruefleiste->place(KabelstatusColor, {8280, 0, 2295, 1095});
  KabelstatusLabel = KabelstatusColor->label();
  KabelstatusColor->hide();

  CounterStatus = new QWidget(Pruefleiste);
  CounterStatus->setObjectName(QStringLiteral("CounterStatus"));
  Pruefleiste->place(CounterStatus, {10680, 120, 2760, 855});
  auto* counterLayout = new QGridLayout(CounterStatus);
  counterLayout->setContentsMargins(2, 2, 2, 2);
  StueckLabel = new QLabel(CounterStatus);
  StueckLabel->setObjectName(QStringLiteral("StueckLabel"));
  AnzahlLabel = new QLabel(QStringLiteral("0"), CounterStatus);
  AnzahlLabel->setObjectName(QStringLiteral("AnzahlLabel"));
  AnzahlLabel->setFont(stripFont());
  ResetButton = new QPushButton(QStringLiteral("Reset"), CounterStatus);
  ResetButton->setObjectName(QStringLiteral("ResetButton"));
  PlusButton = new QPushButton(QStringLiteral("+"), CounterStatus);
  PlusButton->setObjectName(QStringLiteral("PlusButton"));
  Minusbutton = new QPushButton(QStringLiteral("--"), CounterStatus);
  Minusbutton->setObjectName(QStringLiteral("Minusbutton"));
  counterLayout->addWidget(StueckLabel, 0, 0);
  counterLayout->addWidget(AnzahlLabel, 0, 1, 1, 2);
  counterLayout->addWidget(ResetButton, 1, 0);
  counterLayout->addWidget(PlusButton, 1, 1);
  counterLayout->addWidget(Minusbutton, 1, 2);
  CounterStatus->hide();

  PruefungEndeButton = stripButton("PruefungEndeButton", {13560, 240, 1935, 615}, false);
  // Under the strip (the window's layout takes it there).
  KabelfehlerListe = new Fehlerliste(this);

  connect(KabeleditorButton, &QPushButton::clicked, this, &Mainform::mnuKabeleditor_Click);
  connect(KabelpruefenButton, &QPushButton::clicked, this, &Mainform::mnuKabelpruefen_Click);
  connect(ZurueckButton, &QPushButton::clicked, this, &Mainform::ZurueckButton_Click);
  buildPruefung();
}

void Mainform::buildMenus() {
  auto makeMenu = [this](const char* name) {
    QMenu* m = menuBar()->addMenu(QString());
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    return m;
  };
  auto makeAction = [this](QMenu* menu, const char* name, void (Mainform::*slot)()) {
    QAction* a = menu->addAction(QString());
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  mnuDatei = makeMenu("mnuDatei");
  mnuEnde = makeAction(mnuDatei, "mnuEnde", &Mainform::mnuEnde_Click);
  mnuBearbeiten = makeMenu("mnuBearbeiten");
  mnuKabeleditor = makeAction(mnuBearbeiten, "mnuKabeleditor", &Mainform::mnuKabeleditor_Click);
  mnuKabelpruefen = makeAction(mnuBearbeiten, "mnuKabelpruefen", &Mainform::mnuKabelpruefen_Click);
  mnuPrueferAnlegenAendern =
      makeAction(mnuBearbeiten, "mnuPrueferAnlegenAendern", &Mainform::mnuPrueferAnlegenAendern_Click);
  mnuKundenEditieren = makeAction(mnuBearbeiten, "mnuKundenEditieren", &Mainform::mnuKundenEditieren_Click);
  mnuAusbeute = makeAction(mnuBearbeiten, "mnuAusbeute", &Mainform::mnuAusbeute_Click);
  mnuHelp = makeMenu("mnuHelp");
  mnuSetup = makeAction(mnuHelp, "mnuSetup", &Mainform::mnuSetup_Click);
  mnuHilfe = makeAction(mnuHelp, "mnuHilfe", &Mainform::mnuHilfe_Click);
  mnuAbout = makeAction(mnuHelp, "mnuAbout", &Mainform::mnuAbout_Click);
  mnuSetup->setText(QStringLiteral("Setup"));
}

QWidget* Mainform::strip() const { return Pruefleiste; }

QMenu* Mainform::menu(const QString& objectName) const { return findChild<QMenu*>(objectName); }

// Only the three own menus are searched, never the editor's.
QAction* Mainform::action(const QString& objectName) const {
  for (QMenu* m : {mnuDatei, mnuBearbeiten, mnuHelp})
    for (QAction* a : m->actions())
      if (a->objectName() == objectName) return a;
  return nullptr;
}

void Mainform::Form_Load() {
  SpracheEinstellen();
  state_.Steckertyp1 = 1;
  state_.Steckertyp2 = 1;
  Geloeschte_Verbindungen_Entfernen(db_.gemeinsam());

  // Status field of the test run.
  pruefung_->statusZeigen(Kabelstatus::KabelStecken, kabelstatusText(Kabelstatus::KabelStecken, state_.Sprache),
                          kabelstatusFarbe(Kabelstatus::KabelStecken));
}

void Mainform::SpracheEinstellen() {
  // A stored language replaces the shared one; only 1 or 2 change the captions, any other value
  // leaves them, while the Qt texts get the value either way.
  if (const std::optional<int> sprache = Einstellungen::sprache(db_.lokal()))
    state_.Sprache = static_cast<std::uint8_t>(*sprache);
  if (state_.Sprache == 1 || state_.Sprache == 2) setCaptions(state_.Sprache == 1);
  qtTexte_->spracheSetzen(state_.Sprache);
}

void Mainform::setCaptions(bool de) {
  mnuDatei->setTitle(de ? QStringLiteral("&Datei") : QStringLiteral("&File"));
  mnuEnde->setText(de ? QStringLiteral("Be&enden") : QStringLiteral("&End"));
  mnuBearbeiten->setTitle(de ? QStringLiteral("Bearbeiten") : QStringLiteral("Edit"));
  mnuKabeleditor->setText(de ? QStringLiteral("Kabeleditor") : QStringLiteral("Cable-editor"));
  mnuKabelpruefen->setText(de ? QStringLiteral("Kabel prüfen") : QStringLiteral("Check cable"));
  mnuPrueferAnlegenAendern->setText(de ? QStringLiteral("Prüfer editieren") : QStringLiteral("Edit auditors"));
  mnuKundenEditieren->setText(de ? QStringLiteral("Kunden editieren") : QStringLiteral("Edit customers"));
  mnuAusbeute->setText(de ? QStringLiteral("Ausbeute...") : QStringLiteral("Yield..."));
  mnuHelp->setTitle(de ? QStringLiteral("Hilfe") : QStringLiteral("Help"));
  mnuSetup->setText(QStringLiteral("Setup"));
  mnuHilfe->setText(de ? QStringLiteral("Hilfe") : QStringLiteral("Help"));
  mnuAbout->setText(de ? QStringLiteral("Über ...") : QStringLiteral("About ..."));
  KabeleditorButton->setText(de ? QStringLiteral("Kabeleditor") : QStringLiteral("Cable editor"));
  KabelpruefenButton->setText(de ? QStringLiteral("Kabel prüfen") : QStringLiteral("Check cable"));
  PruefungEndeButton->setText(de ? QStringLiteral("Prüfung Ende") : QStringLiteral("End of checking"));
}

// Each enumerator has its case; nullptr comes only for a value outside the enumeration.
QWidget* Mainform::stripControl(StripControl control) const {
  switch (control) {
    case StripControl::KabeleditorButton: return KabeleditorButton;
    case StripControl::KabelpruefenButton: return KabelpruefenButton;
    case StripControl::ZurueckButton: return ZurueckButton;
    case StripControl::VerbindungenIstSollButton: return VerbindungenIstSollButton;
    case StripControl::ZyklusCounterLabel: return ZyklusCounterLabel;
    case StripControl::ZyklusCounter: return ZyklusCounter;
    case StripControl::PruefungButton: return PruefungButton;
    case StripControl::KabelstatusLabel: return KabelstatusLabel;
    case StripControl::StueckLabel: return StueckLabel;
    case StripControl::AnzahlLabel: return AnzahlLabel;
    case StripControl::ResetButton: return ResetButton;
    case StripControl::PlusButton: return PlusButton;
    case StripControl::Minusbutton: return Minusbutton;
    case StripControl::PruefungEndeButton: return PruefungEndeButton;
  }
  return nullptr;
}

void Mainform::setControlCaption(StripControl control, const QString& text) {
  // The piece counter's caption is the count the series reads.
  if (control == StripControl::AnzahlLabel) return pruefung_->stueckzahlSetzen(text.toInt());
  QWidget* w = stripControl(control);
  // Controls that are neither a button nor a label are left unchanged.
  if (auto* b = qobject_cast<QPushButton*>(w)) b->setText(text);
  else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
}

void Mainform::setControlVisible(StripControl control, bool visible) {
  if (QWidget* w = stripControl(control)) w->setVisible(visible);
}

void Mainform::setControlCaption(const QString& objectName, const QString& text) {
  static const std::pair<const char*, StripControl> names[] = {
      {"KabeleditorButton", StripControl::KabeleditorButton},
      {"KabelpruefenButton", StripControl::KabelpruefenButton},
      {"ZurueckButton", StripControl::ZurueckButton},
      {"VerbindungenIstSollButton", StripControl::VerbindungenIstSollButton},
      {"ZyklusCounterLabel", StripControl::ZyklusCounterLabel},
      {"ZyklusCounter", StripControl::ZyklusCounter},
      {"PruefungButton", StripControl::PruefungButton},
      {"KabelstatusLabel", StripControl::KabelstatusLabel},
      {"StueckLabel", StripControl::StueckLabel},
      {"AnzahlLabel", StripControl::AnzahlLabel},
      {"ResetButton", StripControl::ResetButton},
      {"PlusButton", StripControl::PlusButton},
      {"Minusbutton", StripControl::Minusbutton},
      {"PruefungEndeButton", StripControl::PruefungEndeButton},
  };
  // An unknown name changes nothing and only warns.
  for (const auto& [name, control] : names)
    if (objectName == QLatin1String(name)) return setControlCaption(control, text);
  qWarning("no strip control named %s", qPrintable(objectName));
}

void Mainform::setTitle(const QString& title) { setWindowTitle(title); }

// ---- the editor -------------------------------------------------------------

QWidget* Mainform::editorParent() { return workArea_; }

// Switches the strip to the editor's layout; the test button shows only with a project open.
void Mainform::editorLoaded(bool projectOpen) {
  KabeleditorButton->hide();
  KabelpruefenButton->hide();
  Logo->show();
  ZurueckButton->show();
  PruefungButton->setVisible(projectOpen);
  state_.EditorGeladen = true;
}

// Returns false when no wait runs, so the caller goes on; otherwise queues the step for when the
// pump is idle and returns true, and the caller must return. The QPointer skips the step if the
// window is gone by then.
bool Mainform::heldForWaits(std::function<void()> step) {
  if (pump_.waitDepth() == 0) return false;
  QPointer<Mainform> self(this);
  pump_.runWhenIdle([self, step = std::move(step)] {
    if (self) step();
  });
  return true;
}

// The own menus are only hidden, and Menues_Freigeben shows them again; an editor without menus
// keeps them.
void Mainform::installEditorMenus() {
  const QList<QMenu*> menus = editor_->menus();
  if (menus.isEmpty()) return;
  for (QMenu* m : {mnuDatei, mnuBearbeiten, mnuHelp}) m->menuAction()->setVisible(false);
  // The added actions are held by QPointer, since the editor's menus may be deleted with it.
  for (QMenu* m : menus) editorMenuActions_.append(menuBar()->addMenu(m));
}

void Mainform::restoreOwnMenus() {
  for (const QPointer<QAction>& a : editorMenuActions_)
    if (a) menuBar()->removeAction(a);
  editorMenuActions_.clear();
  Menues_Freigeben();
}

void Mainform::loadEditor() {
  // At most one editor; without a factory, or when it returns nothing, the work area keeps the
  // start picture.
  if (editor_ || !editorFactory_) return;
  editor_ = editorFactory_(*this);
  if (!editor_) return;
  QWidget* w = editor_->widget();
  // The editor's widget must live in the work area to sit in its layout.
  if (w->parentWidget() != workArea_) w->setParent(workArea_);
  workLayout_->addWidget(w, 1);
  w->show();
  installEditorMenus();
}

// Needs an open editor. editor_ is emptied first, so it is null while the widget is taken out; the
// editor itself is destroyed when gone leaves scope.
void Mainform::destroyEditor() {
  restoreOwnMenus();
  std::unique_ptr<EditorWindow> gone = std::move(editor_);
  if (QWidget* w = gone->widget()) {
    w->hide();
    workLayout_->removeWidget(w);
  }
}

// True when there is no editor or it agreed to close; false when it kept its unsaved changes, and
// nothing changes then. The timer restores the idle strip 100 ms later.
bool Mainform::unloadEditor() {
  if (!editor_) return true;
  // Callers hold their work while a wait runs: a close here would destroy
  // the port and the link under it.
  Q_ASSERT(pump_.waitDepth() == 0);
  if (!editor_->requestClose(false)) return false;
  destroyEditor();
  Timer100->start();
  return true;
}

// The editor already agreed, so no question is asked; editor_ being null means it was already
// removed.
void Mainform::editorClosed() {
  // A close the editor held for a wait, agreed now that no wait runs.
  if (!editor_) return;
  destroyEditor();
  Timer100->start();
  editorGone();
}

// Deferred to the event loop, so the editor's own call returns before the editor is destroyed.
void Mainform::backToMainWindow() {
  QTimer::singleShot(0, this, [this] { ZurueckButton_Click(); });
}

// Re-posts itself while a wait runs; the strip returns to the idle layout only when the editor
// really closed.
void Mainform::EditorEndeButton() {
  if (heldForWaits([this] { EditorEndeButton(); })) return;
  if (!unloadEditor()) return;
  editorGone();
}

void Mainform::editorGone() {
  state_.PruefungBeendet = true;
  Picture1->show();
  state_.EditorGeladen = false;
  PruefungEndeButton->hide();
  VerbindungenIstSollButton->hide();
  PruefungButton->hide();
}

// While a wait runs the tick is stopped and its work runs later, once.
void Mainform::Timer100_Timer() {
  if (heldForWaits([this] { Timer100_Timer(); })) {
    Timer100->stop();
    return;
  }
  Timer100->stop();
  Menues_Freigeben();
  setWindowTitle(QStringLiteral("R5D-XP"));
  // No project is open any more: it may be deleted now.
  state_.AktuellerProjektname.clear();
  state_.AktuelleProjektnummer = 0;
  state_.AktuellesVerzeichnis = 0;
  // StartbildZeigen is set by a window close that only unloaded the editor; the picture then shows
  // once and the flag clears.
  if (state_.StartbildZeigen) Picture1->show();
  state_.StartbildZeigen = false;
  KabeleditorButton->show();
  KabelpruefenButton->show();
  Logo->hide();
  ZurueckButton->hide();
}

// Only the start picture is hidden; the menus are swapped by installEditorMenus.
void Mainform::Menues_Sperren() { Picture1->hide(); }

void Mainform::Menues_Freigeben() {
  mnuDatei->menuAction()->setVisible(true);
  mnuHelp->menuAction()->setVisible(true);
  mnuBearbeiten->menuAction()->setVisible(true);
}

// ---- commands -----------------------------------------------------------------

void Mainform::openEditorAfterLogin() {
  // Without any customer the editor does not open and a message shows instead.
  if (!Kunden(db_.gemeinsam()).vorhanden()) {
    meldungen_.Meldung_Anzeigen(20, 6, 16);
    return;
  }
  // False here and true for the maintenance dialogs, set before the same login runs.
  state_.NurAdministrator = false;
  if (!loginSucceeded()) return;
  Timer100->stop();
  // The work list is emptied before the editor opens.
  Messzeilen(db_.lokal()).leeren(Messzeilen::Tabelle::Arbeitsliste);
  Menues_Sperren();
  loadEditor();
  SpracheEinstellen();
}

void Mainform::mnuKabeleditor_Click() {
  if (editor_) return;  // the mode buttons are hidden while the editor is open
  openEditorAfterLogin();
}

void Mainform::mnuKabelpruefen_Click() {
  if (editor_) return;
  // Set before the login, so the editor can read it when it is built; the placeholder editor
  // clears it on construction.
  state_.KabelPruefenModus = true;
  openEditorAfterLogin();
  // The mode is the editor's to consume; when it did not open, the next plain
  // "Kabeleditor" must not find it set.
  if (!editor_) state_.KabelPruefenModus = false;
}

void Mainform::ZurueckButton_Click() {
  if (heldForWaits([this] { ZurueckButton_Click(); })) {
    // The running test sees this flag and ends; the close itself follows once the wait returns.
    state_.PruefungBeendet = true;  // a running test ends at its next poll
    return;
  }
  // One question about unsaved changes; No keeps the editor open.
  EditorEndeButton();
}

// A cancelled login fails silently; a refused one shows a message first.
bool Mainform::loginSucceeded() {
  dialogs_.login();
  if (state_.LoginAbgebrochen) return false;
  if (!state_.LoginOK) {
    meldungen_.Meldung_Anzeigen(30, 44, 16);
    return false;
  }
  return true;
}

// The dialog is a pointer to a MainDialogs member, so each maintenance entry shares one login and
// the hiding of the start picture.
void Mainform::showMaintenanceDialog(void (MainDialogs::*dialog)()) {
  state_.NurAdministrator = true;
  if (!loginSucceeded()) return;
  Picture1->hide();
  (dialogs_.*dialog)();
  Picture1->show();
}

void Mainform::mnuPrueferAnlegenAendern_Click() { showMaintenanceDialog(&MainDialogs::testers); }

void Mainform::mnuKundenEditieren_Click() { showMaintenanceDialog(&MainDialogs::customers); }

void Mainform::mnuAusbeute_Click() { showMaintenanceDialog(&MainDialogs::ausbeute); }

void Mainform::mnuSetup_Click() {
  // The login keeps the administrator-only choice of the last login.
  if (!loginSucceeded()) return;
  dialogs_.setup(*this);
}

void Mainform::mnuHilfe_Click() { Hilfedatei_Anzeigen(); }

void Mainform::mnuAbout_Click() { dialogs_.about(); }

// Three cases: during a wait with unsaved changes the whole command is retried later, queued once
// through endeHeld_; with no wait the editor asks, and No cancels the quit; during a wait without
// unsaved changes the editor is left for herunterfahren, which closes it without asking.
void Mainform::mnuEnde_Click() {
  if (pump_.waitDepth() > 0 && editor_ && editor_->hasUnsavedChanges()) {
    // Unsaved changes are not dropped without the editor's question, which
    // comes once the wait has returned; a running test ends at its next poll.
    state_.PruefungBeendet = true;
    if (!endeHeld_) {
      endeHeld_ = true;
      heldForWaits([this] {
        endeHeld_ = false;
        mnuEnde_Click();
      });
    }
    return;
  }
  if (pump_.waitDepth() == 0 && editor_) {
    if (!editor_->requestClose(false)) return;
    destroyEditor();
  }
  // Every wait ends at its next poll; the shutdown itself runs once the
  // outermost one has returned.
  pump_.requestQuit();
  // With a wait running, the shutdown waits for the outermost one to return; otherwise it runs
  // now.
  if (!heldForWaits([this] { quitNow(); })) quitNow();
}

// quit_ is optional; without it only the editor and databases close.
void Mainform::quitNow() {
  herunterfahren();
  if (quit_) quit_();
}

// Runs once. Quits without any question: a running series is ended, the waits asked to quit, and
// every modal dialog closed.
void Mainform::ohneFragenBeenden() {
  if (ohneFragen_) return;
  ohneFragen_ = true;
  // A running series ends at its next poll as with "Prüfung Ende" and writes its report.
  if (pruefung_->laeuft()) pruefung_->beenden();
  state_.PruefungBeendet = true;
  pump_.requestQuit();
  modaleDialogeSchliessen();
  // Code a closed dialog returns to may open another before the loops end.
  auto* nachschliessen = new QTimer(this);
  // Every 50 ms any modal dialog opened meanwhile is closed again.
  nachschliessen->setInterval(50);
  connect(nachschliessen, &QTimer::timeout, this, [] { modaleDialogeSchliessen(); });
  nachschliessen->start();
  // Once the outermost wait has returned, every event loop ends (modal ones
  // too); the databases close after the main loop has returned, when no
  // dialog's code is left running on them.
  QPointer<Mainform> self(this);
  // Only quit_ runs here; the databases are not closed in this path.
  pump_.runWhenIdle([self] {
    if (self && self->quit_) self->quit_();
  });
}

// Runs once: a second call does nothing, and closeEvent then accepts the close.
void Mainform::herunterfahren() {
  if (quitDone_) return;
  quitDone_ = true;
  // No question about unsaved changes; the editor closes its port as it goes.
  if (editor_) {
    editor_->requestClose(true);
    destroyEditor();
  }
  state_.EditorGeladen = false;
  // The shared database is closed only when getrenn() reports it separate from the local one; the
  // local one always.
  if (db_.getrennt()) db_.gemeinsam().close();
  db_.lokal().close();
}

void Mainform::Hilfedatei_Anzeigen() { Hilfeabschnitt_Anzeigen(QString()); }

void Mainform::Hilfeabschnitt_Anzeigen(const QString& anker) {
  QString name;
  // A language other than 1 or 2 shows no help.
  if (state_.Sprache == 1) name = QStringLiteral("R5D-XP_D.html");
  else if (state_.Sprache == 2) name = QStringLiteral("R5D-XP_E.html");
  else return;
  const QString file = QDir(programFolder_).filePath(name);
  // A document opener set from outside takes precedence; a missing file is then silently skipped.
  if (openDocument_) {
    if (QFileInfo::exists(file)) openDocument_(file);
    return;
  }
  // The program's own window: no desktop launcher is needed.
  if (!hilfe_) hilfe_ = new Hilfefenster(this);
  hilfe_->seiteZeigen(file, state_.Sprache, anker);
}

// The main window maps by its state: a running test, then an open editor, then the idle screen;
// other windows map by object name. An unknown window gives an empty anchor, and the page opens at
// its top.
QString Mainform::hilfeabschnitt(const QWidget* w) const {
  const bool de = state_.Sprache == 1;
  auto abschnitt = [de](const char* deutsch, const char* englisch) {
    return QString::fromLatin1(de ? deutsch : englisch);
  };
  const QWidget* fenster = w ? w->window() : nullptr;
  if (!fenster) return {};
  if (fenster == this) {
    if (pruefung_ && pruefung_->laeuft()) return abschnitt("pruefen", "testing");
    if (editor_) return abschnitt("kabel", "cable");
    return abschnitt("hauptfenster", "main-window");
  }
  const QString name = fenster->objectName();
  if (name == QLatin1String("KabelfehlerDialog")) return abschnitt("pruefen", "testing");
  if (name == QLatin1String("EinstellungenForm")) return abschnitt("einstellungen", "settings");
  if (name == QLatin1String("KundenForm") || name == QLatin1String("PrueferForm"))
    return abschnitt("pruefer-kunden", "auditors-customers");
  if (name == QLatin1String("SetupForm")) return abschnitt("sprache", "language");
  if (name == QLatin1String("AusbeuteForm")) return abschnitt("protokolle", "reports");
  if (name == QLatin1String("Pwdfrm")) return abschnitt("erster-start", "first-start");
  if (name == QLatin1String("ProjekteForm") || name == QLatin1String("GleicheKabelForm"))
    return abschnitt("kabel", "cable");
  return {};
}

bool Mainform::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    auto* taste = static_cast<QKeyEvent*>(event);
    auto* w = static_cast<QWidget*>(watched);
    const QWidget* fenster = w->window();
    // This window, its editor and dialogs, and dialogs without a parent;
    // the help window itself and other main windows are left alone.
    const QWidget* oben = fenster;
    while (oben->parentWidget()) oben = oben->parentWidget();
    const bool unseres = oben == this || !qobject_cast<const Mainform*>(oben);
    if (taste->matches(QKeySequence::HelpContents) && unseres && fenster != hilfe_) {
      Hilfeabschnitt_Anzeigen(hilfeabschnitt(w));
      // Consumed, so the key goes no further.
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

Hilfefenster* Mainform::hilfefenster() const { return hilfe_; }

// During a wait the close is ignored and retried once the outermost wait returns, queued only once
// through closeHeld_; with the editor loaded the test ends, otherwise the program is asked to
// quit.
void Mainform::closeEvent(QCloseEvent* event) {
  if (pump_.waitDepth() > 0) {
    // Decided once the outermost wait has returned; a running test ends at
    // its next poll, and without the editor the program is ending.
    event->ignore();
    if (closeHeld_) return;
    closeHeld_ = true;
    if (state_.EditorGeladen) state_.PruefungBeendet = true;
    else pump_.requestQuit();
    heldForWaits([this] {
      closeHeld_ = false;
      close();
    });
    return;
  }
  if (quitDone_) {
    event->accept();
    return;
  }
  if (state_.EditorGeladen) {
    // Cleared before unloading and set again when the editor refuses to close.
    state_.EditorGeladen = false;
    if (!unloadEditor()) {
      // The editor kept its unsaved changes: it is still open.
      state_.EditorGeladen = true;
      event->ignore();
      return;
    }
    state_.StartbildZeigen = true;
    // The first close only unloads the editor and shows the start picture at the timer's tick; a
    // second close ends the program.
    event->ignore();
    return;
  }
  event->accept();
}
