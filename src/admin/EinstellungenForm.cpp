/*
 * A settings dialog for test cycles, three switches, four connection colours and the fields of the
 * test report. The constructor builds the widgets, sets their texts in the chosen language, then
 * FarbenEinstellen looks up the open project (if any), loads colours and cycles from its row or
 * else from the local settings row and pushes the colours into AppState. werteLaden then fills the
 * report fields from that same row. A colour change is saved to the settings row at once, while OK
 * writes the project row in the shared database and the settings row in the local one inside
 * nested transactions, then copies the defaults into AppState and accepts.
 */
#include "admin/EinstellungenForm.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/Pictures.h"
#include "common/AppState.h"
#include "common/Farbe.h"
#include "store/Datenbank.h"
#include "store/Einstellungen.h"
#include "store/Projekte.h"
#include "store/Projekteinstellungen.h"

// A colour sample: a thick horizontal line, or a filled square.
class FarbMuster : public QWidget {
 public:
  // Every sample is 90 by 20 pixels, whichever shape it draws.
  FarbMuster(bool quadrat, QWidget* parent) : QWidget(parent), quadrat_(quadrat) { setFixedSize(90, 20); }
  QColor farbe() const { return farbe_; }
  void setFarbe(const QColor& f) {
    farbe_ = f;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // A colour that was never set draws nothing, leaving only the background.
    if (!farbe_.isValid()) return;
    if (quadrat_) {
      // With height 20 the square is 16 wide, starting at x (90-16)/2 = 37 and y 2; it is drawn
      // with s-1 because a rectangle with a pen covers one pixel more than its size.
      const int s = height() - 4;
      p.setPen(farbe_);
      p.setBrush(farbe_);
      p.drawRect((width() - s) / 2, 2, s - 1, s - 1);
    } else {
      // The line is 3 pixels high, centred: with height 20 it covers y 9 to 11, from x 4 to width
      // minus 4.
      p.fillRect(QRect(4, height() / 2 - 1, width() - 8, 3), farbe_);
    }
  }

 private:
  bool quadrat_;
  QColor farbe_;
};

namespace {
// Cycle counts offered in the combo box; count n sits at index n - MinZyklen.
constexpr int MinZyklen = 5;
constexpr int MaxZyklen = 99;

// The three tables share one index order, so entry i of each names the same colour in AppState, in
// the settings row and (as a number) in the project row.
QColor AppState::*const Globale[4] = {&AppState::FarbeNormal, &AppState::FarbeKurzschluss,
                                      &AppState::FarbeWackelkontakt, &AppState::FarbeJunction};
QColor Einstellungen::*const Spalten[4] = {&Einstellungen::NormalFarbe, &Einstellungen::Kurzschlussfarbe,
                                           &Einstellungen::WackelkontaktFarbe, &Einstellungen::JunctionFarbe};
qint64 Projekt::*const Projektspalten[4] = {&Projekt::NormalFarbe, &Projekt::Kurzschlussfarbe,
                                            &Projekt::WackelkontaktFarbe, &Projekt::JunctionFarbe};
const char* const MusterNamen[4] = {"NormalFarbe", "Kurzschlussfarbe", "WackelkontaktFarbe", "JunctionFarbe"};
const char* const ButtonNamen[4] = {"AendernButton1", "AendernButton2", "AendernButton4", "AendernButton5"};

QLineEdit* textfeld(QWidget* parent, const char* name, int maxLength) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setMaxLength(maxLength);
  return e;
}

QLabel* label(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

// Each item carries the entry's Laufnummer as data; the first entry is selected, or none when the
// list is empty.
void namenFuellen(QComboBox* box, const std::vector<NamenEintrag>& namen) {
  box->clear();
  for (const NamenEintrag& n : namen) box->addItem(n.Name, n.Laufnummer);
  box->setCurrentIndex(box->count() > 0 ? 0 : -1);
}

// Selects the entry of this number; a number that names nobody keeps the first entry.
void nummerWaehlen(QComboBox* box, int laufnummer) {
  const int i = box->findData(laufnummer);
  if (i >= 0) box->setCurrentIndex(i);
}

// Without a selection 0 is returned, which is then stored as the chosen number.
int gewaehlteNummer(const QComboBox* box) { return box->currentIndex() >= 0 ? box->currentData().toInt() : 0; }
}  // namespace

// Default colour chooser: cancelling the dialog or getting an invalid colour yields no value.
std::optional<QColor> farbeWaehlenMitDialog(const QColor& anfang, QWidget* parent) {
  QColorDialog dlg(anfang, parent);
  dlg.setCurrentColor(anfang);
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  const QColor c = dlg.selectedColor();
  if (!c.isValid()) return std::nullopt;
  return c;
}

EinstellungenForm::EinstellungenForm(Datenbanken db, AppState& state, FarbWahl farbWahl, QWidget* parent)
    : QDialog(parent),
      db_(db),
      state_(state),
      farbWahl_(farbWahl ? std::move(farbWahl) : FarbWahl(farbeWaehlenMitDialog)) {
  setObjectName(QStringLiteral("EinstellungenForm"));

  PruefzyklenLabel = label(this, "PruefzyklenLabel");
  Pruefzyklenanzahl = new QComboBox(this);
  Pruefzyklenanzahl->setObjectName(QStringLiteral("Pruefzyklenanzahl"));
  LangeKabelCheck = new QCheckBox(this);
  LangeKabelCheck->setObjectName(QStringLiteral("LangeKabelCheck"));
  HupeCheck = new QCheckBox(this);
  HupeCheck->setObjectName(QStringLiteral("HupeCheck"));
  ProtokollGenerieren = new QCheckBox(this);
  ProtokollGenerieren->setObjectName(QStringLiteral("ProtokollGenerieren"));

  FarbenFrame = new QGroupBox(this);
  FarbenFrame->setObjectName(QStringLiteral("FarbenFrame"));
  auto* farben = new QGridLayout(FarbenFrame);
  const char* labelNamen[4] = {"NormalLabel", "FehlerLabel", "WackelkontaktLabel", "KnotenLabel"};
  for (int i = 0; i < 4; ++i) {
    farbLabel[i] = label(FarbenFrame, labelNamen[i]);
    // Only the junction sample is a square; the other three are lines.
    muster[i] = new FarbMuster(i == Junction, FarbenFrame);
    muster[i]->setObjectName(QString::fromLatin1(MusterNamen[i]));
    aendern[i] = new QPushButton(FarbenFrame);
    aendern[i]->setObjectName(QString::fromLatin1(ButtonNamen[i]));
    // Without auto-default a focused button does not become the dialog's default, so Enter in a
    // text field does not click it.
    aendern[i]->setAutoDefault(false);
    farben->addWidget(farbLabel[i], i, 0);
    farben->addWidget(muster[i], i, 1);
    farben->addWidget(aendern[i], i, 2);
    // i is captured by value, so each button passes its own colour index.
    connect(aendern[i], &QPushButton::clicked, this, [this, i] { AendernButton_Click(Farbe(i)); });
  }

  ProtokollFrame = new QGroupBox(this);
  ProtokollFrame->setObjectName(QStringLiteral("ProtokollFrame"));
  LieferantLabel = label(ProtokollFrame, "LieferantLabel");
  AdapterLabel = label(ProtokollFrame, "AdapterLabel");
  KabelbezeichnungLabel = label(ProtokollFrame, "KabelbezeichnungLabel");
  KabelnummerLabel = label(ProtokollFrame, "KabelnummerLabel");
  KundeLabel = label(ProtokollFrame, "KundeLabel");
  PrueferLabel = label(ProtokollFrame, "PrueferLabel");
  AuftragsnummerLabel = label(ProtokollFrame, "AuftragsnummerLabel");
  LieferantName = textfeld(ProtokollFrame, "LieferantName", 50);
  Adapter = textfeld(ProtokollFrame, "Adapter", 50);
  Kabelbezeichnung = textfeld(ProtokollFrame, "Kabelbezeichnung", 50);
  Kabelnummer = textfeld(ProtokollFrame, "Kabelnummer", 25);
  Auftragsnummer = textfeld(ProtokollFrame, "Auftragsnummer", 50);
  Kunde = new QComboBox(ProtokollFrame);
  Kunde->setObjectName(QStringLiteral("Kunde"));
  Pruefer = new QComboBox(ProtokollFrame);
  Pruefer->setObjectName(QStringLiteral("Pruefer"));
  auto* bericht = new QGridLayout(ProtokollFrame);
  // Rows are laid out in this order, label in column 0 and field in column 1.
  const std::pair<QLabel*, QWidget*> zeilen[] = {
      {LieferantLabel, LieferantName}, {AdapterLabel, Adapter},           {KabelbezeichnungLabel, Kabelbezeichnung},
      {KabelnummerLabel, Kabelnummer}, {KundeLabel, Kunde},               {AuftragsnummerLabel, Auftragsnummer},
      {PrueferLabel, Pruefer}};
  int zeile = 0;
  for (const auto& [l, w] : zeilen) {
    bericht->addWidget(l, zeile, 0);
    bericht->addWidget(w, zeile, 1);
    ++zeile;
  }
  // The tester of the report is not chosen here.
  PrueferLabel->hide();
  // Hidden, but still filled by werteLaden and written by OK.
  Pruefer->hide();
  Adapter->setMinimumWidth(220);

  OKButton = new QPushButton(QIcon(okPicture()), QString(), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  AbbruchButton = new QPushButton(QIcon(cancelPicture()), QString(), this);
  AbbruchButton->setObjectName(QStringLiteral("AbbruchButton"));
  for (QPushButton* b : {OKButton, AbbruchButton}) {
    b->setIconSize(QSize(24, 24));
    b->setAutoDefault(false);
  }
  connect(OKButton, &QPushButton::clicked, this, &EinstellungenForm::OKButton_Click);
  // Cancel writes nothing, but colours changed with the change buttons were already saved when
  // chosen.
  connect(AbbruchButton, &QPushButton::clicked, this, &EinstellungenForm::reject);

  auto* zyklen = new QHBoxLayout;
  zyklen->addWidget(PruefzyklenLabel);
  zyklen->addWidget(Pruefzyklenanzahl);
  zyklen->addStretch();
  auto* schalter = new QVBoxLayout;
  schalter->addWidget(LangeKabelCheck);
  schalter->addWidget(HupeCheck);
  schalter->addWidget(ProtokollGenerieren);
  auto* oben = new QHBoxLayout;
  oben->addLayout(zyklen);
  oben->addStretch();
  oben->addLayout(schalter);
  auto* mitte = new QHBoxLayout;
  mitte->addWidget(FarbenFrame, 0, Qt::AlignTop);
  mitte->addWidget(ProtokollFrame, 1);
  auto* unten = new QHBoxLayout;
  unten->addWidget(OKButton);
  unten->addStretch();
  unten->addWidget(AbbruchButton);
  auto* alles = new QVBoxLayout(this);
  alles->addLayout(oben);
  alles->addLayout(mitte);
  alles->addLayout(unten);
  // The dialog takes the size of its layout and cannot be resized.
  alles->setSizeConstraint(QLayout::SetFixedSize);

  // Only the administrator changes settings; others may look.
  if (!administrator()) {
    // Non-administrators see the values only; the click handlers check again as well.
    for (QPushButton* b : aendern) b->setEnabled(false);
    OKButton->setEnabled(false);
  }

  // FarbenEinstellen must run before werteLaden, since it sets projekt_, which werteLaden reads.
  SpracheEinstellen();
  FarbenEinstellen();
  werteLaden();
}

bool EinstellungenForm::administrator() const { return state_.AdministratorAngemeldet; }

void EinstellungenForm::SpracheEinstellen() {
  // Any other language value leaves the texts as they are.
  if (state_.Sprache != 1 && state_.Sprache != 2) return;
  const bool de = state_.Sprache == 1;
  auto t = [de](const char* german, const char* english) { return QString::fromUtf8(de ? german : english); };
  setWindowTitle(t("Einstellungen-Form", "Adjustments-Form"));
  for (QPushButton* b : aendern) b->setText(t("Ändern", "Change"));
  FarbenFrame->setTitle(t("Verbindungen-Farben", "Connection-Colors"));
  farbLabel[Kurzschluss]->setText(t("Fehler", "Error"));
  farbLabel[Wackelkontakt]->setText(t("Wackelkontakt", "Loose contact"));
  farbLabel[Junction]->setText(t("Knoten", "Junction"));
  farbLabel[Normal]->setText(t("Normal", "Normal"));
  PruefzyklenLabel->setText(t("Prüfzyklen:", "Testcycles:"));
  ProtokollFrame->setTitle(t("Prüfprotokoll", "Audit protocol"));
  LieferantLabel->setText(t("Lieferant", "Supplier"));
  KabelbezeichnungLabel->setText(t("Kabel-Bezeichnung:", "Cable name:"));
  KabelnummerLabel->setText(t("Kabel-Nr.:", "Cable-Nr.:"));
  KundeLabel->setText(t("Kunde:", "Customer:"));
  PrueferLabel->setText(t("Prüfer:", "Auditor:"));
  AuftragsnummerLabel->setText(t("Auftrags-Nr.:", "Order-Nr.:"));
  AdapterLabel->setText(QStringLiteral("Adapter:"));
  LangeKabelCheck->setText(t("Lange Kabel prüfen", "Check long cable"));
  HupeCheck->setText(t("Hupe", "Buzzer"));
  ProtokollGenerieren->setText(t("Prüfprotokoll erstellen", "Generate audit report"));
  AbbruchButton->setToolTip(t("Abbrechen", "Cancel"));
  OKButton->setToolTip(QStringLiteral("OK"));
}

void EinstellungenForm::FarbenEinstellen() {
  // Cleared first, so with no project name the settings row is used.
  projekt_.reset();
  if (!state_.AktuellerProjektname.isEmpty())
    projekt_ = Projekte(db_.gemeinsam(), db_.lokal())
                   .finden(state_.AktuellerProjektname, state_.AktuellesVerzeichnis);

  // Default QColors are invalid, so colours stay invalid when no row could be loaded.
  std::array<QColor, 4> farben;
  // Stays 0 when no row was loaded, which selects the first entry, 5 cycles.
  int zyklen = 0;
  if (projekt_) {
    const std::optional<Projekt> p = Projekte(db_.gemeinsam(), db_.lokal()).laden(*projekt_);
    if (p) {
      // The project row stores colours as numbers, converted here.
      for (int i = 0; i < 4; ++i) farben[i] = farbeToColor((*p).*Projektspalten[i]);
      zyklen = p->Pruefzyklen;
    }
  } else if (const std::optional<Einstellungen> e = Einstellungen::laden(db_.lokal())) {
    for (int i = 0; i < 4; ++i) farben[i] = (*e).*Spalten[i];
    zyklen = e->Pruefzyklen;
  }
  for (int i = 0; i < 4; ++i) {
    // A colour the row lacks keeps the one the diagram uses now.
    if (farben[i].isValid()) state_.*Globale[i] = farben[i];
    // The sample shows the colour the diagram uses, whether loaded or kept.
    muster[i]->setFarbe(state_.*Globale[i]);
  }

  Pruefzyklenanzahl->clear();
  for (int n = MinZyklen; n <= MaxZyklen; ++n) Pruefzyklenanzahl->addItem(QString::number(n), n);
  // For 12 cycles the index is 12 - 5 = 7; a value of 0 or 150 falls back to index 0, showing 5.
  Pruefzyklenanzahl->setCurrentIndex(zyklen < MinZyklen || zyklen > MaxZyklen ? 0 : zyklen - MinZyklen);
}

void EinstellungenForm::werteLaden() {
  // Customers and testers come from the shared database; a stored number not in the list keeps the
  // first entry.
  namenFuellen(Kunde, Projekteinstellungen::kunden(db_.gemeinsam()));
  namenFuellen(Pruefer, Projekteinstellungen::pruefer(db_.gemeinsam()));

  std::optional<Projekt> p;
  if (projekt_) p = Projekte(db_.gemeinsam(), db_.lokal()).laden(*projekt_);
  // From the settings row only supplier, customer, tester and the three switches are taken; the
  // other text fields stay empty.
  if (p) {
    Adapter->setText(p->Adapter);
    Kabelbezeichnung->setText(p->Kabelbezeichnung);
    Auftragsnummer->setText(p->Auftragsnummer);
    Kabelnummer->setText(p->Kabelnummer);
    LieferantName->setText(p->Lieferant);
    nummerWaehlen(Pruefer, p->Pruefer);
    nummerWaehlen(Kunde, p->Kunde);
    HupeCheck->setChecked(p->Hupe);
    LangeKabelCheck->setChecked(p->LangeKabel);
    ProtokollGenerieren->setChecked(p->Protokoll);
  } else if (const std::optional<Einstellungen> e = Einstellungen::laden(db_.lokal())) {
    LieferantName->setText(e->Lieferant);
    nummerWaehlen(Pruefer, e->Pruefer);
    nummerWaehlen(Kunde, e->Kunde);
    HupeCheck->setChecked(e->Hupe);
    LangeKabelCheck->setChecked(e->LangeKabel);
    ProtokollGenerieren->setChecked(e->Protokoll);
  }
}

// Reads back the colour the sample shows for the given index.
QColor EinstellungenForm::musterfarbe(Farbe farbe) const { return muster[farbe]->farbe(); }

void EinstellungenForm::AendernButton_Click(Farbe farbe) {
  // Checked again even though the buttons are disabled for others.
  if (!administrator()) return;
  // The chooser starts on the global colour, also while a project is open.
  std::optional<Einstellungen> e = Einstellungen::laden(db_.lokal());
  if (!e) return;
  const std::optional<QColor> neu = farbWahl_((*e).*Spalten[farbe], this);
  // Cancelling leaves sample, AppState and settings row unchanged.
  if (!neu || !neu->isValid()) return;
  // Rebuilt from red, green and blue only, so the stored colour is always fully opaque.
  const QColor c = QColor(neu->red(), neu->green(), neu->blue());
  muster[farbe]->setFarbe(c);
  state_.*Globale[farbe] = c;
  (*e).*Spalten[farbe] = c;
  // Saved at once to the local settings row, whether the dialog later ends with OK or Cancel.
  e->speichern(db_.lokal());
}

void EinstellungenForm::OKButton_Click() {
  if (!administrator()) return;
  // The item data holds the count itself, from 5 to 99.
  const int zyklen = Pruefzyklenanzahl->currentData().toInt();
  const int kunde = gewaehlteNummer(Kunde);
  const int pruefer = gewaehlteNummer(Pruefer);

  // The project's row is shared data, the settings row the bench's own: with
  // a server the settings row is written in the local file's own transaction
  // inside the shared one (a failed local write rolls the project back).
  const bool ok = db_.gemeinsam().transaction([&] {
    // Only a project that is open and whose row loads is written; otherwise only the settings row
    // is.
    if (projekt_) {
      std::optional<Projekt> p = Projekte(db_.gemeinsam(), db_.lokal()).laden(*projekt_);
      if (p) {
        p->Pruefzyklen = zyklen;
        p->Lieferant = LieferantName->text();
        p->Adapter = Adapter->text();
        p->Kabelbezeichnung = Kabelbezeichnung->text();
        p->Kabelnummer = Kabelnummer->text();
        p->Kunde = kunde;
        p->Auftragsnummer = Auftragsnummer->text();
        p->Pruefer = pruefer;
        // Project colours come from AppState, so they include any change made with the change
        // buttons.
        for (int i = 0; i < 4; ++i) (*p).*Projektspalten[i] = colorToFarbe(state_.*Globale[i]);
        p->Hupe = HupeCheck->isChecked();
        p->LangeKabel = LangeKabelCheck->isChecked();
        p->Protokoll = ProtokollGenerieren->isChecked();
        // Returning false here skips the settings row and fails the whole write.
        if (!Projekteinstellungen::speichern(db_.gemeinsam(), *p)) return false;
      }
    }
    return db_.lokal().transaction([&] {
      std::optional<Einstellungen> e = Einstellungen::laden(db_.lokal());
      // A missing settings row also fails the whole write.
      if (!e) return false;
      e->Pruefzyklen = zyklen;
      e->Lieferant = LieferantName->text();
      e->Kunde = kunde;
      e->Pruefer = pruefer;
      // The settings row gets the same colours, also while a project is open.
      for (int i = 0; i < 4; ++i) (*e).*Spalten[i] = state_.*Globale[i];
      e->Protokoll = ProtokollGenerieren->isChecked();
      e->Hupe = HupeCheck->isChecked();
      e->LangeKabel = LangeKabelCheck->isChecked();
      return e->speichern(db_.lokal());
    });
  });
  // A failed write was reported by the database; the dialog stays open.
  if (!ok) return;

  // Stored as text; with nothing selected this is "0".
  state_.Vorgabe_Kunde = QString::number(kunde);
  state_.Vorgabe_Pruefer = QString::number(pruefer);
  state_.ProtokollAktiv = ProtokollGenerieren->isChecked();
  state_.Vorgabe_Kabelbezeichnung = Kabelbezeichnung->text();
  state_.Vorgabe_Adapter = Adapter->text();
  state_.Vorgabe_Kabelnummer = Kabelnummer->text();
  state_.Vorgabe_Auftragsnummer = Auftragsnummer->text();
  // Accepted: the caller shows the editor again with the new settings.
  accept();
}

bool zeigeEinstellungenForm(QWidget* parent, Datenbanken db, AppState& state, FarbWahl farbWahl) {
  // Non-administrators get false without the dialog being shown; otherwise true only when OK's
  // write succeeded.
  if (!state.AdministratorAngemeldet) return false;
  EinstellungenForm dlg(db, state, std::move(farbWahl), parent);
  return dlg.exec() == QDialog::Accepted;
}
