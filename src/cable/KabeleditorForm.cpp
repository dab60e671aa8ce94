#include "cable/KabeleditorForm.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <utility>

#include "cable/Farben.h"
#include "cable/Kabelmodell.h"
#include "cable/PinBearbeitung.h"
#include "cable/Projektabgleich.h"
#include "cable/Verbindungslisten.h"
#include "common/AppState.h"
#include "common/ListFile.h"
#include "common/MessageSink.h"
#include "common/Twips.h"
#include "diagram/DiagramScrollBar.h"
#include "diagram/DiagramWidget.h"
#include "diagram/Layout.h"
#include "link/EventPump.h"
#include "link/SerialPort.h"
#include "link/TesterLink.h"
#include "cable/TesterAnbindung.h"
#include "store/Datenbank.h"
#include "store/Meldungen.h"
#include "store/Projekte.h"

namespace {
int screenWidthTwips(const QWidget& w) {
  const QScreen* s = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
  if (!s) return DiagramLayout::DefaultScreenWidth;
  // The width windows may take: a panel or dock at a side keeps its column.
  return qRound(pxToTwips(s->availableGeometry().width(), s->logicalDotsPerInchX()));
}
}  // namespace

KabeleditorForm::KabeleditorForm(EditorHost& host, KabeleditorDienste dienste, KabeleditorBefehle befehle)
    : QWidget(host.editorParent()),
      host_(host),
      d_(std::move(dienste)),
      befehle_(std::move(befehle)),
      db_(*d_.db),
      state_(*d_.state),
      meldungen_(*d_.meldungen) {
  setObjectName(QStringLiteral("KabeleditorForm"));
  // Borderless white working surface at 0,0 of the main window's work area.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  diagram_ = new DiagramWidget(state_, this);
  diagram_->setObjectName(QStringLiteral("Diagramm"));
  layout->addWidget(diagram_);
  // Beside the diagram while it is taller than the window; in step with the wheel.
  layout->addWidget(new DiagramScrollBar(*diagram_, this));
  layout->addStretch(1);
  KlickSperreHinweis = new QLabel(diagram_);
  KlickSperreHinweis->setObjectName(QStringLiteral("KlickSperreHinweis"));
  KlickSperreHinweis->setAttribute(Qt::WA_TransparentForMouseEvents);
  KlickSperreHinweis->setAutoFillBackground(true);
  KlickSperreHinweis->setMargin(4);
  KlickSperreHinweis->setWordWrap(true);
  QPalette hinweisFarben = KlickSperreHinweis->palette();
  hinweisFarben.setColor(QPalette::Window, QColor(255, 255, 170));
  hinweisFarben.setColor(QPalette::WindowText, Qt::black);
  KlickSperreHinweis->setPalette(hinweisFarben);
  KlickSperreHinweis->hide();
  pinsErzeugen();
  // The diagram shows the working list whenever it changes.
  modell_ = new Kabelmodell(db_, this);
  connect(modell_, &Kabelmodell::changed, this, &KabeleditorForm::listeZeichnen);
  connect(diagram_, &DiagramWidget::pinPressed, this,
          [this](int conn, int pin, Qt::MouseButton button) { pins_->PinMouseDown(conn, pin, button); });

  communication_ = d_.portErzeugen();
  link_ = std::make_unique<TesterLink>(*communication_, *d_.pump);
  anbinden(*link_, db_, meldungen_);

  Timer150 = new QTimer(this);
  Timer150->setObjectName(QStringLiteral("Timer150"));
  Timer150->setInterval(150);
  connect(Timer150, &QTimer::timeout, this, &KabeleditorForm::Timer150_Timer);

  buildMenus();
  entladenAkzeptiert_ = false;

  SpracheEinstellen();
  FarbenEinstellen(beide(), state_);
  Menues_Freigeben();
  rechteAnwenden();
  portMenueAnzeigen();

  // Connector 2 at the right edge; the window is 350 twips narrower than the screen.
  const int breite = std::clamp(d_.bildschirmbreite ? d_.bildschirmbreite() : screenWidthTwips(*this),
                                DiagramLayout::MinScreenWidth, DiagramLayout::MaxScreenWidth);
  diagram_->setScreenWidth(breite);
  diagram_->setMinimumWidth(twipsToPx(diagram_->schaltbild().layout().windowWidth(), *diagram_));

  abgleich_ = std::make_unique<Projektabgleich>(beide().gemeinsam(), db_, meldungen_, state_);
  VerbindungenErstellen();

  // Strip: mode buttons hidden, logo and "back" shown, the test button with a
  // project; EditorGeladen.
  host_.editorLoaded(!state_.AktuellerProjektname.isEmpty());
  Timer150->start();
}

KabeleditorForm::~KabeleditorForm() {
  if (communication_ && communication_->isOpen()) communication_->close();
  link_.reset();
}

void KabeleditorForm::pinsErzeugen() {
  pins_ = std::make_unique<PinBearbeitung>(
      db_, state_, diagram_->schaltbild(),
      // Pins are not edited while a series runs, nor while the piece counter shows.
      PinBearbeitung::Anbindung{
          [this] { return pruefungLaeuft_ || (d_.stueckzaehlerSichtbar && d_.stueckzaehlerSichtbar()); },
          [this] { aenderungMelden(); }, [this] { update(); }, [this] { klickSperreZeigen(); }});
}

bool KabeleditorForm::administrator() const { return state_.AdministratorAngemeldet; }

void KabeleditorForm::aenderungMelden() {
  if (administrator()) aenderungenSetzen(true);
}

void KabeleditorForm::aenderungenSetzen(bool ja) {
  aenderungen_ = ja;
  mnuSave->setEnabled(ja);
}

bool KabeleditorForm::aenderungenVerwerfenFragen(int titel) {
  if (!ungespeichert()) return true;
  if (meldungen_.Meldung_Abfragen(4, titel, 292) != MsgAnswer::Yes) return false;
  AenderungenVerwerfen();
  return true;
}

void KabeleditorForm::AenderungenVerwerfen() {
  Verbindungslisten listen(beide());
  const bool geladen = state_.AktuellerProjektname.isEmpty()
                           ? listen.ArbeitslisteErsetzen({})
                           : listen.ProjektLaden(state_.AktuelleProjektnummer);
  if (geladen)
    modell_->neuLesen();
  else
    modell_->leeren();
  aenderungenSetzen(false);
}

void KabeleditorForm::klickSperreZeigen() {
  const PinBearbeitung& p = *pins_;
  if (!p.KlickSperre) {
    diagram_->unsetCursor();
    diagram_->setToolTip(QString());
    KlickSperreHinweis->hide();
    return;
  }
  const bool de = state_.Sprache == 1;
  QString text;
  if (p.RotMarkiert)
    text =
        de ? QStringLiteral(
                 "Bearbeiten gesperrt: erst die Markierung mit der mittleren Maustaste auf einem roten "
                 "Pin aufheben")
           : QStringLiteral("Editing locked: first remove the highlight with the middle button on a red pin");
  else
    text = de ? QStringLiteral("Bearbeiten gesperrt: der nächste Linksklick gibt es wieder frei")
              : QStringLiteral("Editing locked: the next left click releases it");
  diagram_->setCursor(Qt::ForbiddenCursor);
  diagram_->setToolTip(text);
  // Between the two connectors, at the top of the visible part.
  const DiagramLayout& l = diagram_->schaltbild().layout();
  const int links = twipsToPx(l.panel(1).right() + 240, *diagram_);
  const int rechts = twipsToPx(l.panel(2).left() - 240, *diagram_);
  KlickSperreHinweis->setText(text);
  KlickSperreHinweis->setFixedWidth(std::max(120, std::min(rechts - links, 420)));
  KlickSperreHinweis->adjustSize();
  KlickSperreHinweis->move(links + std::max(0, (rechts - links - KlickSperreHinweis->width()) / 2), 4);
  KlickSperreHinweis->show();
  KlickSperreHinweis->raise();
}

void KabeleditorForm::VerbindungenErstellen() {
  // A fresh load shows the pins only: the working list starts empty.
  diagram_->PinsAnzeigen1();
  diagram_->PinsAnzeigen2();
  aenderungenSetzen(false);
  FormnameAendern();
  update();
}

void KabeleditorForm::listeZeichnen() {
  diagram_->MessverbindungenLoeschen();
  diagram_->PinsAnzeigen1();
  diagram_->PinsAnzeigen2();
  // A list that could not be read shows no lines.
  if (modell_->gelesen()) diagram_->LinienZeichnen(modell_->liste().zeilen(), state_.FarbeNormal);
  diagram_->update();
}

void KabeleditorForm::requestReload() {
  if (d_.pump->waitDepth() > 0) {
    // The operation that asked is still running (its link, its boxes).
    if (neuLadenGehalten_) return;
    neuLadenGehalten_ = true;
    QPointer<KabeleditorForm> self(this);
    d_.pump->runWhenIdle([self] {
      if (self) self->gehaltenesNeuLaden();
    });
    return;
  }
  neuAnzeigen();
}

void KabeleditorForm::gehaltenesNeuLaden() {
  if (neuLadenGehalten_ && d_.pump->waitDepth() == 0) neuAnzeigen();
}

void KabeleditorForm::neuAnzeigen() {
  neuLadenGehalten_ = false;
  // As a fresh load: the port closed, the link at rest, pin editing from the
  // start, the top of the diagram in view.
  link_->setTimer100Enabled(false);
  if (communication_->isOpen()) communication_->close();
  pinsErzeugen();
  klickSperreZeigen();
  SpracheEinstellen();
  FarbenEinstellen(beide(), state_);
  // Every entry as built; "Speichern" with unsaved changes, the test with a project.
  for (QMenu* m : alleMenues()) {
    m->menuAction()->setEnabled(true);
    for (QAction* a : m->actions()) {
      a->setEnabled(true);
      if (a->menu())
        for (QAction* s : a->menu()->actions()) s->setEnabled(true);
    }
  }
  mnuPruefung->setEnabled(false);
  aenderungenSetzen(aenderungen_);
  Menues_Freigeben();
  rechteAnwenden();
  portMenueAnzeigen();
  diagram_->setTop(0);
  modell_->neuLesen();
  FormnameAendern();
  host_.editorLoaded(!state_.AktuellerProjektname.isEmpty());
  update();
}

void KabeleditorForm::FormnameAendern() {
  QString titel = QStringLiteral("R5D-XP");
  if (!state_.AktuellerProjektname.isEmpty()) {
    titel += state_.Sprache == 1 ? QStringLiteral("   Kabel: ") : QStringLiteral("   Cable: ");
    titel += state_.AktuellerProjektname;
    mnuPruefung->setEnabled(true);
  }
  host_.setTitle(titel);
}

bool KabeleditorForm::requestClose(bool confirmed) {
  if (d_.pump->waitDepth() > 0) {
    // The port and the link are in use: decided once the outermost wait has
    // returned, and then the host hears of it.
    schliessenBestaetigt_ = schliessenBestaetigt_ || confirmed;
    if (!schliessenGehalten_) {
      schliessenGehalten_ = true;
      QPointer<KabeleditorForm> self(this);
      d_.pump->runWhenIdle([self] {
        if (!self) return;
        self->schliessenGehalten_ = false;
        const bool bestaetigt = std::exchange(self->schliessenBestaetigt_, false);
        EditorHost& host = self->host_;
        // Last: the host destroys this window.
        if (self->requestClose(bestaetigt)) host.editorClosed();
      });
    }
    return false;
  }
  entladenAkzeptiert_ = false;
  if (!confirmed && ungespeichert()) {
    // Only an explicit Yes drops the changes; the working table holds the
    // stored list again.
    if (meldungen_.Meldung_Abfragen(4, 5, 276) != MsgAnswer::Yes) return false;
    AenderungenVerwerfen();
  }
  // The user leaves the editor: a reload it asked for is dropped.
  neuLadenGehalten_ = false;
  return entladen();
}

bool KabeleditorForm::entladen() {
  entladenAkzeptiert_ = true;
  abgleich_->geschlossen();
  Menues_Sperren();
  Timer150->stop();
  link_->setTimer100Enabled(false);
  if (communication_->isOpen()) communication_->close();
  // The editor is closed: the file alone holds what was saved in it.
  db_.sichern();
  return true;
}

void KabeleditorForm::Timer150_Timer() {
  // Only the first tick after a load can see the test mode set.
  Timer150->stop();
  if (!state_.KabelPruefenModus) return;
  state_.KabelPruefenModus = false;
  mnuOpen_Click();
}

// ---- project commands -------------------------------------------------------

void KabeleditorForm::mnuOpen_Click() {
  // Between "Prüfung Ende" and the end of the series: the series still
  // gives the working list back when it ends.
  if (pruefungLaeuft_) return;
  if (!Projekte(beide().gemeinsam(), db_).vorhanden()) {
    meldungen_.Meldung_Anzeigen(1, 1, 16);
    return;
  }
  // Yes drops the changes, whether or not a project is opened then.
  if (!aenderungenVerwerfenFragen(1)) return;
  state_.SpeichernUnterModus = false;
  state_.ProjektGewaehlt = false;
  if (d_.projektDialog) d_.projektDialog(false, diagram_->schaltbild().listen());
  if (!state_.ProjektGewaehlt) return;
  abgleich_->geoeffnet(state_.AktuelleProjektnummer);
  const auto projekt = Projekte(beide().gemeinsam(), db_).laden(state_.AktuelleProjektnummer);
  state_.ProtokollAktiv = projekt && projekt->Protokoll;
  Verbindungslisten(beide()).SollverbindungenAktualisieren();
  host_.setControlVisible(StripControl::PruefungButton, true);
  if (!state_.AktuellerProjektname.isEmpty()) requestReload();
}

bool KabeleditorForm::event(QEvent* e) {
  // Deferred: a box must not open inside the activation itself.
  if (e->type() == QEvent::WindowActivate)
    QTimer::singleShot(0, this, [this] { fremdeAenderungPruefen(); });
  return QWidget::event(e);
}

void KabeleditorForm::fremdeAenderungPruefen(bool leise) {
  if (pruefungLaeuft_ || d_.pump->waitDepth() > 0 || (link_ && link_->busy())) return;
  if (state_.AktuelleProjektnummer <= 0 || !beide().gemeinsam().istServer()) return;
  const std::optional<Stand> neu = abgleich_->fremdGespeichert();
  if (!neu) return;
  const bool englisch = state_.englisch();
  if (ungespeichert()) {
    if (neu->nummer == fremdBehalten_) return;
    const int antwort = meldungen_.Frage(Projektabgleich::neuLadenFrage(englisch, neu->platz, neu->zeit),
                                         Projektabgleich::titel(englisch), MsgFlags::YesNo | MsgFlags::Exclamation,
                                         Projektabgleich::ihreUebernehmen(englisch),
                                         Projektabgleich::meineBehalten(englisch));
    if (antwort != MsgAnswer::Yes) {
      fremdBehalten_ = neu->nummer;
      return;
    }
  } else if (!leise) {
    meldungen_.Box(Projektabgleich::neuGeladenText(englisch, neu->platz, neu->zeit),
                   Projektabgleich::titel(englisch), MsgFlags::Information);
  }
  fremdBehalten_ = -1;
  if (!abgleich_->neuLaden(state_.AktuelleProjektnummer)) return;
  aenderungenSetzen(false);
  const auto projekt = Projekte(beide().gemeinsam(), db_).laden(state_.AktuelleProjektnummer);
  state_.ProtokollAktiv = projekt && projekt->Protokoll;
  requestReload();
}

void KabeleditorForm::mnuSave_Click() {
  if (!administrator()) return;
  if (state_.AktuellerProjektname.isEmpty()) {
    mnuSaveAs_Click();
    return;
  }
  aenderungenSetzen(false);
  // The next test judges against the list stored now; another bench's save
  // since the project was opened is asked about.
  switch (abgleich_->speichern(state_.AktuelleProjektnummer, diagram_->schaltbild().listen())) {
    case Projektabgleich::Ergebnis::Gespeichert: break;
    case Projektabgleich::Ergebnis::Uebernommen: {
      // The other bench's list and settings are shown.
      const auto projekt = Projekte(beide().gemeinsam(), db_).laden(state_.AktuelleProjektnummer);
      state_.ProtokollAktiv = projekt && projekt->Protokoll;
      requestReload();
      break;
    }
    case Projektabgleich::Ergebnis::NichtGespeichert: aenderungenSetzen(true); break;  // still unsaved
  }
}

void KabeleditorForm::mnuSaveAs_Click() {
  if (!administrator()) return;
  if (Projekte(beide().gemeinsam(), db_).kunden().empty()) {
    meldungen_.Meldung_Anzeigen(20, 20, 16);
    return;
  }
  state_.SpeichernUnterModus = true;
  state_.ProjektGewaehlt = false;
  if (d_.projektDialog) d_.projektDialog(true, diagram_->schaltbild().listen());
  FormnameAendern();
  state_.SpeichernUnterModus = false;
  // A cancelled dialog stored nothing: the changes stay unsaved.
  if (!state_.ProjektGewaehlt || state_.AktuellerProjektname.isEmpty()) return;
  aenderungenSetzen(false);
  abgleich_->geoeffnet(state_.AktuelleProjektnummer);
  host_.setControlVisible(StripControl::PruefungButton, true);
  // What the dialog stored, not what the working table happens to hold.
  Verbindungslisten(beide()).SollverbindungenLaden(state_.AktuelleProjektnummer);
}

void KabeleditorForm::mnuende_Click() { host_.backToMainWindow(); }

void KabeleditorForm::mnuHilfe_Click() { host_.Hilfedatei_Anzeigen(); }

void KabeleditorForm::mnuEinstellungen_Click() {
  if (befehle_.einstellungen && befehle_.einstellungen()) requestReload();
}

// ---- list files -------------------------------------------------------------

void KabeleditorForm::mnuListeImportieren_Click() {
  if (!administrator() || !d_.listenDatei) return;
  const QString datei = d_.listenDatei(false);
  if (datei.isEmpty()) return;
  const QString titel = state_.Sprache == 1 ? QStringLiteral("Liste importieren") : QStringLiteral("Import list");
  QString fehler;
  const auto rows = ListFile::read(datei, &fehler);
  if (!rows) {
    meldungen_.Box(fehler, titel, MsgFlags::Critical);
    return;
  }
  // An empty or comments-only file never replaces the shown cable.
  if (rows->empty()) {
    meldungen_.Box(state_.Sprache == 1 ? QStringLiteral("Keine Verbindungen in %1").arg(datei)
                                       : QStringLiteral("No connections in %1").arg(datei),
                   titel, MsgFlags::Critical);
    return;
  }
  if (!Verbindungslisten(beide()).ArbeitslisteErsetzen(*rows)) return;
  modell_->neuLesen();
  aenderungenSetzen(true);
}

void KabeleditorForm::mnuListeExportieren_Click() {
  if (!administrator() || !d_.listenDatei) return;
  const QString datei = d_.listenDatei(true);
  if (datei.isEmpty()) return;
  // What the diagram shows, in list order 1-1, 1-2, 2-2.
  const Messverbindungen& listen = diagram_->schaltbild().listen();
  std::vector<ConnectionRow> rows;
  auto anhaengen = [&rows](const std::vector<Messverbindung>& liste, int c1, int c2) {
    for (const Messverbindung& m : liste) rows.push_back({int(rows.size()) + 1, c1, m.PinA, c2, m.PinB, false});
  };
  anhaengen(listen.Messverbindungen11, 1, 1);
  anhaengen(listen.Messverbindungen12, 1, 2);
  anhaengen(listen.Messverbindungen22, 2, 2);
  QString fehler;
  if (!ListFile::write(datei, rows, &fehler))
    meldungen_.Box(fehler, state_.Sprache == 1 ? QStringLiteral("Liste exportieren") : QStringLiteral("Export list"),
                   MsgFlags::Critical);
}
