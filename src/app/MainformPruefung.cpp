// The test series in the main window: the strip and the status line show
// what Pruefsteuerung says (status field, piece counter, the switch between
// measured and nominal connections) and pass the clicks on to it.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include "app/Fehlerliste.h"
#include "app/Mainform.h"
#include "app/Statusfeld.h"
#include "common/AppState.h"
#include "common/MessageSink.h"
#include "store/Meldungen.h"

namespace {
constexpr int ServerPflegeMs = 5000;

QString istSollText(int sprache, bool soll) {
  if (sprache == 1) return soll ? QStringLiteral("Verbind. Soll") : QStringLiteral("Verbind. Ist");
  return soll ? QStringLiteral("Connections nominal") : QStringLiteral("Connections actual");
}
}  // namespace

void Mainform::buildPruefung() {
  pruefung_ = new Pruefsteuerung(
      db_, state_, meldungen_, pump_, [this] { return editor_ ? editor_->pruefzugang() : nullptr; }, this);

  BerichtLabel = new QLabel(this);
  BerichtLabel->setObjectName(QStringLiteral("BerichtLabel"));
  BerichtLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);  // the path can be copied
  statusBar()->addWidget(BerichtLabel, 1);
  ServerLabel = new QLabel(this);
  ServerLabel->setObjectName(QStringLiteral("ServerLabel"));
  ServerLabel->hide();
  statusBar()->addPermanentWidget(ServerLabel);

  // A bench on a server looks after its link every few seconds: a server
  // that went away is found before the next click, one that is back is
  // joined again and given what the bench kept meanwhile.
  if (db_.gemeinsam().istServer()) {
    ServerTimer = new QTimer(this);
    ServerTimer->setObjectName(QStringLiteral("ServerTimer"));
    ServerTimer->setInterval(ServerPflegeMs);
    connect(ServerTimer, &QTimer::timeout, this, &Mainform::serverPflegen);
    ServerTimer->start();
    QTimer::singleShot(0, this, [this] { serverlageZeigen(Ergebnisablage(db_.gemeinsam(), db_.lokal()).lage()); });
  }

  connect(PruefungButton, &QPushButton::clicked, this, &Mainform::PruefungButton_Click);
  connect(PruefungEndeButton, &QPushButton::clicked, this, &Mainform::PruefungEndeButton_Click);
  connect(ResetButton, &QPushButton::clicked, this, &Mainform::ResetButton_Click);
  connect(PlusButton, &QPushButton::clicked, this, &Mainform::PlusButton_Click);
  connect(Minusbutton, &QPushButton::clicked, this, &Mainform::Minusbutton_Click);
  connect(VerbindungenIstSollButton, &QPushButton::clicked, this, &Mainform::VerbindungenIstSollButton_Click);

  Pruefsteuerung* p = pruefung_;
  connect(p, &Pruefsteuerung::laufBegonnen, this, &Mainform::laufZeigen);
  connect(p, &Pruefsteuerung::laufBeendet, this, &Mainform::laufendeZeigen);
  connect(p, &Pruefsteuerung::statusGeaendert, KabelstatusColor, &Statusfeld::zeigen);
  // The faults go with the verdict they belong to.
  connect(p, &Pruefsteuerung::statusGeaendert, KabelfehlerListe, [this] { KabelfehlerListe->leeren(); });
  connect(p, &Pruefsteuerung::befundGemeldet, this, &Mainform::befundZeigen);
  connect(p, &Pruefsteuerung::ansichtGeaendert, this, &Mainform::ansichtZeigen);
  connect(p, &Pruefsteuerung::stueckzahlGeaendert, AnzahlLabel,
          [this](int n) { AnzahlLabel->setText(QString::number(n)); });
  connect(p, &Pruefsteuerung::zyklenGeaendert, ZyklusCounter, [this](int zyklen) {
    ZyklusCounter->setText(QString::number(zyklen));
    ZyklusCounter->show();
    ZyklusCounterLabel->show();
  });
  connect(p, &Pruefsteuerung::zyklenVerborgen, ZyklusCounter, [this] {
    ZyklusCounter->hide();
    ZyklusCounterLabel->hide();
  });
  connect(p, &Pruefsteuerung::serverlageGeaendert, this, &Mainform::serverlageZeigen);
  connect(p, &Pruefsteuerung::statuszeileGeaendert, BerichtLabel, [this](const QString& zeile) {
    BerichtLabel->setText(zeile);
    BerichtLabel->setToolTip(zeile);
  });
}

// ---- the server link ----------------------------------------------------------

void Mainform::serverPflegen() {
  // Never inside a transaction; a series looks after the link itself
  // between two cables, and this tick may come inside one of its waits.
  if (db_.inTransaction()) return;
  serverlageZeigen(Ergebnisablage(db_.gemeinsam(), db_.lokal()).pflegen());
}

void Mainform::serverlageZeigen(const Ergebnisablage::Lage& lage) {
  const QString text = serverlageText(lage, state_.Sprache);
  // "Handed in" stays until the next change; an empty state clears only a
  // line that said the server was away.
  if (text.isEmpty()) {
    if (ServerLabel->property("getrennt").toBool()) {
      ServerLabel->clear();
      ServerLabel->hide();
    }
  } else {
    ServerLabel->setText(text);
    ServerLabel->setToolTip(text);
    ServerLabel->show();
  }
  ServerLabel->setProperty("getrennt", lage.getrennt);
  QPalette pal = ServerLabel->palette();
  pal.setColor(QPalette::WindowText, lage.getrennt ? QColor(Qt::darkRed) : palette().color(QPalette::WindowText));
  ServerLabel->setPalette(pal);
}

// ---- the display of a series ---------------------------------------------------

void Mainform::befundZeigen(const Kabelbefund& befund) {
  // A series from the editor shows no verdict in the strip.
  if (befund.ergebnis == Kabelergebnis::OK || pruefung_->ausEditor()) return;
  KabelstatusColor->fehlerZeigen(befund.fehler.text(state_.Sprache, QChar(0x2013)));
  KabelfehlerListe->zeigen(befund.fehler.zeilen(state_.Sprache, QChar(0x2013)), state_.Sprache);
}

void Mainform::ansichtZeigen(Pruefsteuerung::Ansicht ansicht, bool umschaltbar) {
  // The caption names the list the next click shows.
  VerbindungenIstSollButton->setText(istSollText(state_.Sprache, ansicht == Pruefsteuerung::Ansicht::Ist));
  VerbindungenIstSollButton->setVisible(umschaltbar);
}

void Mainform::laufZeigen(Pruefsteuerung::Herkunft herkunft) {
  if (herkunft == Pruefsteuerung::Herkunft::Hauptfenster) {
    Menues_Sperren();
    KabelstatusColor->show();
    CounterStatus->show();
    ZurueckButton->hide();
    PruefungEndeButton->show();
  } else {
    // The editor's menus have made room for the main window's.
    Menues_Freigeben();
  }
  PruefungButton->hide();
}

void Mainform::laufendeZeigen(Pruefsteuerung::Herkunft herkunft) {
  const bool ausEditor = herkunft == Pruefsteuerung::Herkunft::Editor;
  if (!ausEditor && !pruefung_->letztesNichtGespeichert()) {
    KabelstatusColor->hide();
    KabelfehlerListe->leeren();
    CounterStatus->hide();
  }
  PruefungButton->show();
  if (!ausEditor) {
    PruefungEndeButton->hide();
    ZurueckButton->show();
  }
  // The editor is still shown: its menus take the bar again, and the main
  // window's own come back only when the editor has none.
  if (!editor_ || editor_->menus().isEmpty())
    Menues_Freigeben();
  else
    for (QMenu* m : {mnuDatei, mnuBearbeiten, mnuHelp}) m->menuAction()->setVisible(false);
}

// ---- the strip's controls --------------------------------------------------------

void Mainform::PruefungButton_Click() {
  if (pruefung_->laeuft()) return;
  if (state_.AktuellerProjektname.isEmpty()) {
    meldungen_.Box(QStringLiteral("Kein Projektname vergeben !"), QStringLiteral("Eingabe-Fehler"),
                   MsgFlags::Critical);
    return;
  }
  pruefung_->laufen(Pruefsteuerung::Herkunft::Hauptfenster);
}

void Mainform::EditorPruefung() {
  // The editor offers the item only with a project open.
  pruefung_->laufen(Pruefsteuerung::Herkunft::Editor);
}

void Mainform::PruefungEndeButton_Click() {
  pruefung_->beenden();
  ZurueckButton->show();
}

void Mainform::ResetButton_Click() { pruefung_->zuruecksetzen(); }

void Mainform::PlusButton_Click() { pruefung_->plus(); }

void Mainform::Minusbutton_Click() { pruefung_->minus(); }

void Mainform::VerbindungenIstSollButton_Click() { pruefung_->ansichtUmschalten(); }
