/*
 * Lets the user pick a customer and a project name, then either opens that project or saves the
 * editor's list under it; a picked project can also be deleted. The customer combo keeps customer
 * numbers as item data, and the list keeps a project number and a customer number per entry. A
 * click copies an entry into the name box and into gewaehlt_. OK, Enter in the name box and a
 * double-click all end in CheckProjektauswahl. Only that method's success writes the open project
 * into AppState and sets ProjektGewaehlt, which the constructor clears first.
 */
#include "admin/ProjekteForm.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "common/AppState.h"
#include "common/MessageSink.h"
#include "store/Datenbank.h"
#include "store/Meldungen.h"

namespace {
const QString LoeschenTitel = QStringLiteral("Projekt löschen");
}

// speichernUnter_ is read from the state once here, so the mode is fixed for the life of the
// dialog. Projects live in the shared database and the working list in the local one.
ProjekteForm::ProjekteForm(Datenbanken db, AppState& state, Meldungen& meldungen,
                           std::function<bool(int)> verbindungenSpeichern, QWidget* parent)
    : QDialog(parent),
      db_(db.gemeinsam()),
      state_(state),
      meldungen_(meldungen),
      projekte_(db.gemeinsam(), db.lokal()),
      verbindungenSpeichern_(std::move(verbindungenSpeichern)),
      speichernUnter_(state.SpeichernUnterModus) {
  setObjectName(QStringLiteral("ProjekteForm"));
  setModal(true);

  KundeLabel = new QLabel(this);
  KundeLabel->setObjectName(QStringLiteral("KundeLabel"));
  Kundenauswahl = new QComboBox(this);
  Kundenauswahl->setObjectName(QStringLiteral("Kundenauswahl"));
  Kundenauswahl->setEditable(false);
  OKButton = new QPushButton(QStringLiteral("&OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  LoeschenButton = new QPushButton(this);
  LoeschenButton->setObjectName(QStringLiteral("LoeschenButton"));
  // Delete stays off until an entry is picked from the list.
  LoeschenButton->setEnabled(false);
  // Enter acts through the name box only, never twice through a default button.
  for (QPushButton* b : {OKButton, LoeschenButton}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  DateinameLabel = new QLabel(this);
  DateinameLabel->setObjectName(QStringLiteral("DateinameLabel"));
  Projektname = new QLineEdit(this);
  Projektname->setObjectName(QStringLiteral("Projektname"));
  Projektname->installEventFilter(this);
  Liste = new QListWidget(this);
  Liste->setObjectName(QStringLiteral("Liste"));

  auto* grid = new QGridLayout(this);
  grid->addWidget(KundeLabel, 0, 0);
  grid->addWidget(OKButton, 0, 1);
  grid->addWidget(Kundenauswahl, 1, 0);
  grid->addWidget(LoeschenButton, 1, 1);
  grid->addWidget(DateinameLabel, 2, 0, 1, 2);
  grid->addWidget(Projektname, 3, 0, 1, 2);
  grid->addWidget(Liste, 4, 0, 1, 2);
  setFixedSize(380, 360);

  // activated fires only on a user's choice, not on setCurrentIndex, so ListeAuffuellen fills the
  // list itself.
  connect(Kundenauswahl, qOverload<int>(&QComboBox::activated), this, [this](int) { ProjekteAnzeigen(); });
  connect(Liste, &QListWidget::itemClicked, this, &ProjekteForm::Liste_Click);
  connect(Liste, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    Liste_Click(item);
    CheckProjektauswahl();
  });
  // A name typed by hand is no longer the picked entry.
  connect(Projektname, &QLineEdit::textEdited, this, [this] {
    gewaehlt_.reset();
    LoeschenButton->setEnabled(false);
  });
  connect(Projektname, &QLineEdit::returnPressed, this, [this] { CheckProjektauswahl(); });
  connect(OKButton, &QPushButton::clicked, this, [this] { CheckProjektauswahl(); });
  connect(LoeschenButton, &QPushButton::clicked, this, &ProjekteForm::LoeschenButton_Click);

  SpracheEinstellen();
  state_.ProjektGewaehlt = false;
  ListeAuffuellen();
}

void ProjekteForm::SpracheEinstellen() {
  const bool englisch = state_.englisch();
  if (speichernUnter_)
    setWindowTitle(englisch ? QStringLiteral("Project save as...") : QStringLiteral("Projekt speichern unter..."));
  else
    setWindowTitle(englisch ? QStringLiteral("Project open") : QStringLiteral("Projekt öffnen"));
  KundeLabel->setText(englisch ? QStringLiteral("Customer:") : QStringLiteral("Kunde:"));
  DateinameLabel->setText(englisch ? QStringLiteral("Filename:") : QStringLiteral("Dateiname:"));
  LoeschenButton->setText(englisch ? QStringLiteral("&Delete") : QStringLiteral("&Löschen"));
  OKButton->setText(QStringLiteral("&OK"));
}

void ProjekteForm::ListeAuffuellen() {
  Kundenauswahl->clear();
  // Each entry keeps its customer number: two customers may share a name.
  for (const KundeEintrag& k : projekte_.kunden()) Kundenauswahl->addItem(k.Name, k.Laufnummer);
  // With no customers the index stays -1, so gewaehlterKunde is empty and the project list stays
  // empty.
  if (Kundenauswahl->count() > 0) Kundenauswahl->setCurrentIndex(0);
  ProjekteAnzeigen();
}

std::optional<int> ProjekteForm::gewaehlterKunde() const {
  if (Kundenauswahl->currentIndex() < 0) return std::nullopt;
  return Kundenauswahl->currentData().toInt();
}

void ProjekteForm::ProjekteAnzeigen() {
  Liste->clear();
  const auto kunde = gewaehlterKunde();
  if (!kunde) return;
  for (const ProjektEintrag& p : projekte_.liste(*kunde)) {
    auto* item = new QListWidgetItem(p.Projektname, Liste);
    // UserRole holds the project number. UserRole + 1 holds the directory value that
    // LoeschenButton_Click compares with the selected customer number.
    item->setData(Qt::UserRole, p.Projektnummer);
    item->setData(Qt::UserRole + 1, p.Verzeichnis);
  }
}

void ProjekteForm::Liste_Click(QListWidgetItem* item) {
  if (!item) return;
  Projektname->setText(item->text());
  gewaehlt_ = ProjektEintrag{item->data(Qt::UserRole).toInt(), item->text(), item->data(Qt::UserRole + 1).toInt()};
  LoeschenButton->setEnabled(true);
}

bool ProjekteForm::eventFilter(QObject* watched, QEvent* event) {
  // Delete is offered only for a name taken from the list.
  if (watched == Projektname && event->type() == QEvent::FocusIn) LoeschenButton->setEnabled(false);
  return QDialog::eventFilter(watched, event);
}

int ProjekteForm::box(const QString& text, const QString& title, int flags) {
  return meldungen_.Box(text, title, flags);
}

bool ProjekteForm::CheckProjektauswahl() {
  const QString name = Projektname->text();
  // Checks run in order: empty name, then no customer, then the mode's own work. Each failure
  // keeps the dialog open.
  if (name.isEmpty()) {
    meldungen_.Meldung_Anzeigen(2, 2, MsgFlags::Critical);
    return false;
  }
  const auto kunde = gewaehlterKunde();
  if (!kunde) {
    meldungen_.Meldung_Anzeigen(5, 4, MsgFlags::Critical);
    return false;
  }

  int nummer = 0;
  if (!speichernUnter_) {
    // In open mode, a name not found under the selected customer gets the same message as a
    // missing customer.
    const auto gefunden = projekte_.finden(name, *kunde);
    if (!gefunden) {
      meldungen_.Meldung_Anzeigen(5, 4, MsgFlags::Critical);
      return false;
    }
    nummer = *gefunden;
    // The working list is loaded before any state is touched. If loading fails, the dialog stays
    // open and the state stays unchanged.
    if (!projekte_.arbeitslisteLaden(nummer)) return false;
  } else {
    // In save-as mode an existing name must be confirmed; only a No answer stops here.
    if (projekte_.finden(name, *kunde) &&
        meldungen_.Meldung_Abfragen(3, 3, MsgFlags::YesNo | MsgFlags::Question | MsgFlags::DefaultButton2) ==
            MsgAnswer::No)
      return false;
    // Old row and connections out, fresh row in, list stored, working list
    // loaded: all or nothing.
    const auto gespeichert = projekte_.speichernUnter(name, *kunde, state_, verbindungenSpeichern_);
    if (!gespeichert) {
      box(state_.englisch() ? QStringLiteral("The project was not saved; the stored projects are unchanged.")
                            : QStringLiteral("Das Projekt wurde nicht gespeichert; die gespeicherten Projekte "
                                             "sind unverändert."),
          state_.englisch() ? QStringLiteral("Save project") : QStringLiteral("Projekt speichern"),
          MsgFlags::Critical);
      return false;
    }
    nummer = *gespeichert;
  }

  // AktuellesVerzeichnis takes the customer number, which matches the directory value kept on each
  // list entry.
  state_.AktuelleProjektnummer = nummer;
  state_.AktuellesVerzeichnis = *kunde;
  state_.AktuellerProjektname = name;
  state_.ProjektGewaehlt = true;
  accept();
  return true;
}

void ProjekteForm::LoeschenButton_Click() {
  // Only the entry picked in the list of the customer now selected, while
  // the box still shows its name, and only if it still exists.
  const auto kunde = gewaehlterKunde();
  // Example: a project of customer 3 is picked, then the combo is switched to customer 5. Because
  // 3 differs from 5, Delete does nothing.
  if (!gewaehlt_ || !kunde || gewaehlt_->Verzeichnis != *kunde || gewaehlt_->Projektname != Projektname->text())
    return;
  // The row is read again, so a project deleted or renamed meanwhile is left alone.
  const auto projekt = projekte_.laden(gewaehlt_->Projektnummer);
  if (!projekt || projekt->Verzeichnis != *kunde || projekt->Projektname != gewaehlt_->Projektname) return;

  if (projekt->Projektnummer == state_.AktuelleProjektnummer) {
    box(state_.englisch() ? QStringLiteral("This project is open in the cable editor and cannot be deleted.")
                          : QStringLiteral("Dieses Projekt ist im Kabeleditor geöffnet und kann nicht gelöscht "
                                           "werden."),
        LoeschenTitel, MsgFlags::Critical);
    return;
  }
  if (box(QStringLiteral("Ausgewähltes Projekt wirklich löschen ?"), LoeschenTitel,
          MsgFlags::YesNo | MsgFlags::Question | MsgFlags::DefaultButton2) != MsgAnswer::Yes)
    return;
  // A failed delete leaves the list, the pick and the name box as they were.
  if (!projekte_.loeschen(projekt->Projektnummer)) return;

  gewaehlt_.reset();
  // Refilling selects the first customer again, so the list shows that customer's projects.
  ListeAuffuellen();
  state_.ProjektGewaehlt = false;
  Projektname->clear();
  LoeschenButton->setEnabled(false);
  box(QStringLiteral("Ausgewähltes Projekt wurde gelöscht !"), LoeschenTitel, MsgFlags::Information);
}

bool zeigeProjekteForm(QWidget* parent, Datenbanken db, AppState& state, Meldungen& meldungen,
                       bool speichernUnter, std::function<bool(int)> verbindungenSpeichern) {
  // The mode is set before the form exists because the constructor copies it. The inner block
  // destroys the form before the mode is cleared.
  state.SpeichernUnterModus = speichernUnter;
  {
    ProjekteForm form(db, state, meldungen, std::move(verbindungenSpeichern), parent);
    form.exec();
  }
  state.SpeichernUnterModus = false;
  return state.ProjektGewaehlt;
}
