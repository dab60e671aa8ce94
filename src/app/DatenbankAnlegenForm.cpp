/*
 * Implements the dialog that asks where to create the database when the data folder holds none,
 * and the message box for an unreachable data folder; both are used through
 * QtDatenbankAnlegenFrage. The form shows a proposed folder that the user may edit or replace with
 * a folder chooser. On OK it hands the folder to the annehmen callback: a non-empty answer is
 * shown as the reason and keeps the dialog open, an empty one stores the folder for ordner() and
 * accepts. The chooser is a replaceable function that defaults to QFileDialog. nichtErreichbar
 * maps its three buttons to Unerreichbar values.
 */
#include "app/DatenbankAnlegenForm.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/QtUebersetzungen.h"

DatenbankAnlegenForm::DatenbankAnlegenForm(const QString& vorschlag, int sprache,
                                           std::function<QString(const QString&)> annehmen,
                                           QString heimordner, QWidget* parent)
    : QDialog(parent), sprache_(sprache), annehmen_(std::move(annehmen)), heimordner_(std::move(heimordner)) {
  setObjectName(QStringLiteral("DatenbankAnlegenForm"));
  // Default chooser; setOrdnerWahl can replace it, as fragen does when it holds one of its own.
  ordnerWahl_ = [](QWidget* p, const QString& titel, const QString& start) {
    return QFileDialog::getExistingDirectory(p, titel, start);
  };
  hinweis_ = new QLabel(this);
  hinweis_->setObjectName(QStringLiteral("HinweisLabel"));
  hinweis_->setWordWrap(true);
  // Shown with the platform's separators. On OK and in the picker the typed text goes through
  // ordnerAusEingabe, together with heimordner_, before it is used.
  ordnerText_ = new QLineEdit(QDir::toNativeSeparators(vorschlag), this);
  ordnerText_->setObjectName(QStringLiteral("OrdnerText"));
  ordnerText_->setMinimumWidth(420);
  ordnerButton_ = new QToolButton(this);
  ordnerButton_->setObjectName(QStringLiteral("OrdnerButton"));
  ordnerButton_->setText(QStringLiteral("…"));
  fehler_ = new QLabel(this);
  fehler_->setObjectName(QStringLiteral("FehlerLabel"));
  fehler_->setWordWrap(true);
  // The reason shows in red and can be selected and copied; it stays hidden until a folder is
  // refused.
  fehler_->setStyleSheet(QStringLiteral("color: #c00000;"));
  fehler_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  fehler_->hide();

  auto* knoepfe = new QDialogButtonBox(this);
  ok_ = knoepfe->addButton(QDialogButtonBox::Ok);
  ok_->setObjectName(QStringLiteral("OKButton"));
  // Enter in the folder box presses OK.
  ok_->setDefault(true);
  abbrechen_ = knoepfe->addButton(QDialogButtonBox::Cancel);
  abbrechen_->setObjectName(QStringLiteral("AbbrechenButton"));
  abbrechen_->setAutoDefault(false);

  auto* zeile = new QHBoxLayout;
  zeile->addWidget(ordnerText_, 1);
  zeile->addWidget(ordnerButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(hinweis_);
  layout->addLayout(zeile);
  layout->addWidget(fehler_);
  layout->addStretch();
  layout->addWidget(knoepfe);

  // OK is checked first: the dialog closes only on an accepted folder.
  connect(ok_, &QPushButton::clicked, this, &DatenbankAnlegenForm::OKButton_Click);
  connect(abbrechen_, &QPushButton::clicked, this, &QDialog::reject);
  connect(ordnerButton_, &QToolButton::clicked, this, &DatenbankAnlegenForm::OrdnerButton_Click);
  SpracheEinstellen();
}

void DatenbankAnlegenForm::SpracheEinstellen() {
  const bool de = sprache_ == 1;
  setWindowTitle(de ? QStringLiteral("Datenbank anlegen") : QStringLiteral("Set up the database"));
  hinweis_->setText(
      de ? QStringLiteral("Im Datenordner liegt keine Datenbank (Doviruvi.mdb).\n"
                          "Die ausgelieferte Datenbank wird in diesem Ordner angelegt; ein Ordner, "
                          "der schon eine Datenbank enthält, wird so benutzt:")
         : QStringLiteral("There is no database (Doviruvi.mdb) in the data folder.\n"
                          "The delivered database is created in this folder; a folder that "
                          "already holds a database is used as it is:"));
  ordnerButton_->setToolTip(de ? QStringLiteral("Ordner wählen") : QStringLiteral("Choose folder"));
  ok_->setText(QStringLiteral("OK"));
  abbrechen_->setText(de ? QStringLiteral("Abbrechen") : QStringLiteral("Cancel"));
}

void DatenbankAnlegenForm::OrdnerButton_Click() {
  const bool de = sprache_ == 1;
  QString start = ordnerAusEingabe(ordnerText_->text(), heimordner_);
  // The picker opens in the nearest folder that exists.
  while (!start.isEmpty() && !QFileInfo(start).isDir()) {
    const QString oben = QFileInfo(start).path();
    if (oben == start) break;
    start = oben;
  }
  const QString gewaehlt = ordnerWahl_(
      this, de ? QStringLiteral("Datenordner wählen") : QStringLiteral("Choose data folder"), start);
  // An empty result means the chooser was cancelled, and the typed text stays as it was.
  if (!gewaehlt.isEmpty()) ordnerText_->setText(QDir::toNativeSeparators(gewaehlt));
}

void DatenbankAnlegenForm::OKButton_Click() {
  const QString ordner = ordnerAusEingabe(ordnerText_->text(), heimordner_);
  // annehmen_ returns an empty string to accept the folder or the reason for refusing it.
  const QString fehler = annehmen_(ordner);
  if (!fehler.isEmpty()) {
    fehler_->setText(fehler);
    fehler_->show();
    // The window grows to the whole reason.
    layout()->activate();
    adjustSize();
    // Focus plus full selection let the user type another folder over the refused one at once.
    ordnerText_->setFocus();
    ordnerText_->selectAll();
    return;
  }
  // ordner_ is set only here, just before accept, so fragen reads it only after an accepted
  // dialog.
  ordner_ = ordner;
  accept();
}

std::optional<QString> QtDatenbankAnlegenFrage::fragen(
    const QString& vorschlag, int sprache, const std::function<QString(const QString&)>& annehmen) {
  // No main window has set the language yet: Qt's own texts and the locale of
  // the folder chooser follow the question's language while it is open.
  QtUebersetzungen qtTexte;
  qtTexte.spracheSetzen(sprache);
  DatenbankAnlegenForm form(vorschlag, sprache, annehmen, heimordner_);
  // An injected chooser replaces QFileDialog for this form.
  if (ordnerWahl_) form.setOrdnerWahl(ordnerWahl_);
  // Cancel, Escape or the window's close button all give nullopt.
  if (form.exec() != QDialog::Accepted) return std::nullopt;
  return form.ordner();
}

Unerreichbar QtDatenbankAnlegenFrage::nichtErreichbar(const QString& ordner, int sprache) {
  const bool de = sprache == 1;
  QMessageBox box;
  box.setObjectName(QStringLiteral("DatenordnerNichtErreichbar"));
  box.setIcon(QMessageBox::Warning);
  box.setWindowTitle(de ? QStringLiteral("Datenordner") : QStringLiteral("Data folder"));
  box.setText(nichtErreichbarText(ordner, sprache));
  box.setInformativeText(de ? QStringLiteral("Ist das Netzlaufwerk verbunden? Erneut versuchen, einen anderen "
                                             "Ordner wählen oder beenden.")
                            : QStringLiteral("Is the network drive connected? Retry, choose another folder or "
                                             "end."));
  QPushButton* wiederholen =
      box.addButton(de ? QStringLiteral("Wiederholen") : QStringLiteral("Retry"), QMessageBox::AcceptRole);
  wiederholen->setObjectName(QStringLiteral("WiederholenButton"));
  QPushButton* anderer = box.addButton(
      de ? QStringLiteral("Anderen Ordner wählen...") : QStringLiteral("Choose another folder..."),
      QMessageBox::ActionRole);
  anderer->setObjectName(QStringLiteral("AndererOrdnerButton"));
  QPushButton* beenden =
      box.addButton(de ? QStringLiteral("Beenden") : QStringLiteral("End"), QMessageBox::RejectRole);
  beenden->setObjectName(QStringLiteral("BeendenButton"));
  // Enter means Retry and Escape presses End. Any other way out also falls through to Beenden
  // below.
  box.setDefaultButton(wiederholen);
  box.setEscapeButton(beenden);
  box.exec();
  // The clicked button is compared by pointer with the ones added above.
  if (box.clickedButton() == wiederholen) return Unerreichbar::Wiederholen;
  if (box.clickedButton() == anderer) return Unerreichbar::AndererOrdner;
  return Unerreichbar::Beenden;
}
