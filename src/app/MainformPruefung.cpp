// The test series in the main window: the status field, the piece counter,
// the switch between measured and nominal connections, and the series run
// from the strip's "Prüfung" or from the editor's menu.
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>

#include "app/Mainform.h"
#include "cable/Pruefzugang.h"
#include "common/AppState.h"
#include "common/MessageSink.h"
#include "common/Twips.h"
#include "link/EventPump.h"
#include "link/TesterLink.h"
#include "store/Meldungen.h"
#include "testing/Pruefungslauf.h"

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

QString istSollText(int sprache, bool soll) {
  if (sprache == 1) return soll ? QStringLiteral("Verbind. Soll") : QStringLiteral("Verbind. Ist");
  return soll ? QStringLiteral("Connections nominal") : QStringLiteral("Connections actual");
}

// The box after a series that ended because the tester stopped answering.
void testerVerlorenMelden(Meldungen& meldungen, int sprache, int port) {
  const QString name = QStringLiteral("COM%1").arg(port);
  if (sprache == 1)
    meldungen.Box(QStringLiteral("Der Tester an %1 antwortet nicht mehr.").arg(name),
                  QStringLiteral("Verbindung zum Tester"), MsgFlags::Critical);
  else
    meldungen.Box(QStringLiteral("The tester on %1 stopped answering.").arg(name),
                  QStringLiteral("Tester connection"), MsgFlags::Critical);
}

// The status line after a series: the report's file, or why there is none.
QString berichtText(int sprache, const Pruefungslauf::Bericht& b, bool protokollAktiv) {
  const bool de = sprache == 1;
  switch (b.protokoll) {
    case Pruefprotokoll::Ergebnis::Geschrieben:
      return (de ? QStringLiteral("Prüfprotokoll geschrieben: %1")
                 : QStringLiteral("Test report written: %1"))
          .arg(QDir::toNativeSeparators(b.protokollPfad));
    case Pruefprotokoll::Ergebnis::Fehlgeschlagen:
      return de ? QStringLiteral("Kein Prüfprotokoll geschrieben; die Messungen bleiben gespeichert.")
                : QStringLiteral("No test report written; the test records are kept.");
    case Pruefprotokoll::Ergebnis::KeinBericht:
      break;
  }
  if (!protokollAktiv)
    return de ? QStringLiteral("Kein Prüfprotokoll geschrieben: das Protokoll ist für dieses Projekt aus.")
              : QStringLiteral("No test report written: recording is off for this project.");
  return de ? QStringLiteral("Kein Prüfprotokoll geschrieben: keine Messungen.")
            : QStringLiteral("No test report written: no test records.");
}
}  // namespace

void Mainform::buildPruefung() {
  BerichtLabel = new QLabel(this);
  BerichtLabel->setObjectName(QStringLiteral("BerichtLabel"));
  BerichtLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);  // the path can be copied
  statusBar()->addWidget(BerichtLabel, 1);

  KabelfehlerLabel = new QLabel(KabelstatusColor);
  KabelfehlerLabel->setObjectName(QStringLiteral("KabelfehlerLabel"));
  QFont klein(QStringLiteral("DejaVu Sans Condensed"));
  klein.setPixelSize(11);
  KabelfehlerLabel->setFont(klein);
  KabelfehlerLabel->setAlignment(Qt::AlignCenter);
  KabelfehlerLabel->hide();

  connect(PruefungButton, &QPushButton::clicked, this, &Mainform::PruefungButton_Click);
  connect(PruefungEndeButton, &QPushButton::clicked, this, &Mainform::PruefungEndeButton_Click);
  connect(ResetButton, &QPushButton::clicked, this, &Mainform::ResetButton_Click);
  connect(PlusButton, &QPushButton::clicked, this, &Mainform::PlusButton_Click);
  connect(Minusbutton, &QPushButton::clicked, this, &Mainform::Minusbutton_Click);
  connect(VerbindungenIstSollButton, &QPushButton::clicked, this, &Mainform::VerbindungenIstSollButton_Click);
}

Pruefzugang* Mainform::pruefzugang() const { return dynamic_cast<Pruefzugang*>(editor_.get()); }

// ---- the display of a series ---------------------------------------------------

void Mainform::statuslabelSetzen(int hoehe, int top) {
  KabelstatusLabel->setProperty("hoeheTwips", hoehe);
  KabelstatusLabel->setProperty("topTwips", top);
  const QWidget& d = *KabelstatusColor;
  KabelstatusLabel->setGeometry(0, twipsToPxY(top, d), twipsToPx(StatusfeldBreite, d), twipsToPxY(hoehe, d));
  KabelfehlerLabel->setGeometry(0, twipsToPxY(FehlerzeileTop, d), twipsToPx(StatusfeldBreite, d),
                                twipsToPxY(StatusfeldHoehe - FehlerzeileTop, d));
}

void Mainform::statusZeigen(Kabelstatus zustand, const QString& text, const QColor& farbe) {
  switch (zustand) {
    case Kabelstatus::KabelStecken:
    case Kabelstatus::Wackelkontakt:
      statuslabelSetzen(1095, 0);
      break;
    case Kabelstatus::Pruefung:
      statuslabelSetzen(615, 320);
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
  QPalette pal = KabelstatusColor->palette();
  pal.setColor(QPalette::Window, farbe);
  KabelstatusColor->setPalette(pal);
  KabelstatusColor->setProperty("zustand", static_cast<int>(zustand));
  // The detail of the last bad cable goes with its verdict.
  KabelfehlerLabel->clear();
  KabelfehlerLabel->hide();
  KabelstatusColor->setToolTip(QString());
}

void Mainform::zyklenZeigen(int zyklen) {
  ZyklusCounter->setText(QString::number(zyklen));
  ZyklusCounter->show();
  ZyklusCounterLabel->show();
}

void Mainform::zyklenVerbergen() {
  ZyklusCounter->hide();
  ZyklusCounterLabel->hide();
}

int Mainform::stueckzahl() const { return AnzahlLabel->text().toInt(); }

void Mainform::stueckzahlSetzen(int n) { AnzahlLabel->setText(QString::number(n)); }

void Mainform::kabelErwartet() {
  if (!laufAusEditor_) VerbindungenIstSollButton->hide();
  if (Pruefzugang* z = pruefzugang()) z->pruefMessverbindungenLoeschen();
}

void Mainform::ergebnisZeigen(const Kabelbefund& befund) {
  Pruefzugang* z = pruefzugang();
  if (befund.ergebnis == Kabelergebnis::OK) return;
  if (!laufAusEditor_) {
    if (befund.ergebnis == Kabelergebnis::Defekt) {
      VerbindungenIstSollButton->setText(istSollText(state_.Sprache, true));
      VerbindungenIstSollButton->show();
    } else {
      VerbindungenIstSollButton->hide();
    }
    // What is wrong: under the verdict, in full in the tooltip.
    const QString detail = befund.fehler.text(state_.Sprache, QChar(0x2013));
    if (!detail.isEmpty()) {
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
      KabelstatusColor->setToolTip(KabelstatusLabel->text().trimmed() + QStringLiteral(": ") + detail);
    }
  }
  if (z) z->pruefIstAnzeigen();
}

// ---- the strip's controls --------------------------------------------------------

void Mainform::PruefungButton_Click() {
  if (laufAktiv_) return;
  if (state_.AktuellerProjektname.isEmpty()) {
    meldungen_.Box(QStringLiteral("Kein Projektname vergeben !"), QStringLiteral("Eingabe-Fehler"),
                   MsgFlags::Critical);
    return;
  }
  pruefungLaufen(false);
}

void Mainform::EditorPruefung() {
  // The editor offers the item only with a project open.
  if (laufAktiv_) return;
  pruefungLaufen(true);
}

void Mainform::pruefungLaufen(bool ausEditor) {
  Pruefzugang* z = pruefzugang();
  if (!z) return;
  // Refused while another operation holds the tester, before anything here changes.
  TesterBelegung belegung = z->pruefLink().belegen(TesterVorgang::Pruefung);
  if (!belegung) return;
  // The series borrows the editor's port, link and diagram: whatever would
  // unload the editor or end the program is held until the series has
  // ended, including message boxes shown between two waits.
  EventPump::WaitScope halten(pump_);
  laufAktiv_ = true;
  laufAusEditor_ = ausEditor;

  if (!ausEditor) {
    Menues_Sperren();
    z->pruefMenuesSperren();
    KabelstatusColor->show();
    CounterStatus->show();
    ZurueckButton->hide();
    PruefungEndeButton->show();
  } else {
    // The editor's menus make room for the main window's.
    z->pruefEditorMenuesVerbergen();
    Menues_Freigeben();
  }
  PruefungButton->hide();
  z->pruefLaufBeginnt();
  BerichtLabel->clear();
  BerichtLabel->setToolTip(QString());

  Pruefungslauf lauf(db_, z->pruefLink(), meldungen_, state_, *this,
                     ausEditor ? Pruefungslauf::Herkunft::Editor : Pruefungslauf::Herkunft::Hauptfenster);
  const Pruefungslauf::Bericht bericht = lauf.Pruefung(std::move(belegung));
  // The measured cable leaves the diagram and the working list; the switch
  // between measured and nominal goes with it.
  z->pruefLaufEndet();
  VerbindungenIstSollButton->hide();
  const QString zeile = berichtText(state_.Sprache, bericht, state_.ProtokollAktiv);
  BerichtLabel->setText(zeile);
  BerichtLabel->setToolTip(zeile);

  if (!ausEditor) {
    KabelstatusColor->hide();
    CounterStatus->hide();
  }
  PruefungButton->show();
  if (!ausEditor) {
    PruefungEndeButton->hide();
    ZurueckButton->show();
  }
  // The editor is still shown: its menus take the bar again, and the main
  // window's own come back only when the editor has none.
  z->pruefEditorMenuesZeigen();
  if (editor_->menus().isEmpty())
    Menues_Freigeben();
  else
    for (QMenu* m : {mnuDatei, mnuBearbeiten, mnuHelp}) m->menuAction()->setVisible(false);
  // However the series ended, the editor's menus are usable again: after a
  // lost tester the operator may want another port.
  z->pruefMenuesFreigeben(true);
  if (bericht.testerVerloren) testerVerlorenMelden(meldungen_, state_.Sprache, bericht.port);
  laufAktiv_ = false;
}

void Mainform::PruefungEndeButton_Click() {
  state_.PruefungBeendet = true;
  VerbindungenIstSollButton->hide();
  if (Pruefzugang* z = pruefzugang()) z->pruefMenuesFreigeben(false);
  ZurueckButton->show();
}

void Mainform::ResetButton_Click() {
  if (meldungen_.Meldung_Abfragen(29, 43, 276) != MsgAnswer::No) stueckzahlSetzen(0);
}

void Mainform::PlusButton_Click() { stueckzahlSetzen(stueckzahl() + 1); }

void Mainform::Minusbutton_Click() {
  if (AnzahlLabel->text() == QLatin1String("0")) return;
  stueckzahlSetzen(stueckzahl() - 1);
}

void Mainform::VerbindungenIstSollButton_Click() {
  // The caption names the list the next click shows.
  Pruefzugang* z = pruefzugang();
  const QString caption = VerbindungenIstSollButton->text();
  const bool istZeigen =
      state_.Sprache == 1 ? caption == istSollText(1, false) : caption != istSollText(2, true);
  VerbindungenIstSollButton->setText(istSollText(state_.Sprache, istZeigen));
  if (!z) return;
  if (istZeigen)
    z->pruefIstAnzeigen();
  else
    z->pruefSollAnzeigen();
}
