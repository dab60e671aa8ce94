/*
 * A dialog showing the yield of stored test results for a chosen customer, project and date range.
 * It has a table of days with a bold total row, a list of the most frequent defects, and a chart
 * of stacked daily counts with the yield as a line on a percent axis. Every change of a choice
 * ends in anzeigen, which reads the choice, asks Ausbeute for a report, keeps both in gezeigt_ and
 * bericht_, and refills the table, chart and defect list from them. fuellt_ is set while combo
 * boxes and dates are filled or set from code, so their change signals do not report on half-set
 * choices. The CSV export writes the report last shown.
 */
#include "admin/AusbeuteForm.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCalendarWidget>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedBarSeries>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "common/AppState.h"
#include "common/ProgrammLocale.h"
#include "store/Meldungen.h"

namespace {

const QColor OkFarbe(0x2e, 0x9d, 0x3a);
const QColor DefektFarbe(0xd0, 0x31, 0x2d);
const QColor WackelFarbe(0xf0, 0xa0, 0x20);
const QColor AusbeuteFarbe(0x1f, 0x4e, 0xa8);

// Cells can be selected but not edited; numbers are right-aligned, text left-aligned.
QTableWidgetItem* zelle(const QString& text, bool rechts) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  item->setTextAlignment((rechts ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  return item;
}

// Every character other than a letter, digit, '-' or '.' becomes '_', so "A/B Kabel" gives
// "A_B_Kabel".
QString dateiname(const QString& text) {
  QString s;
  for (const QChar c : text)
    s += (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.')) ? c : QChar('_');
  return s;
}

}  // namespace

// ausbeute_ is built with a reference to *ergebnisse_, so ergebnisse_ must already exist and must
// outlive it.
AusbeuteForm::AusbeuteForm(Datenbank& db, AppState& state, Meldungen& meldungen, QWidget* parent)
    : QDialog(parent),
      db_(db),
      state_(state),
      meldungen_(meldungen),
      ergebnisse_(std::make_unique<Pruefergebnisse>(db)),
      ausbeute_(std::make_unique<Ausbeute>(db, *ergebnisse_)) {
  setObjectName(QStringLiteral("AusbeuteForm"));
  setSizeGripEnabled(true);
  // CsvButton_Click gets its target path from dateiWahl_. By default that is the platform save
  // dialog, filtered to .csv files.
  dateiWahl_ = [](QWidget* parent, const QString& vorschlag) {
    return QFileDialog::getSaveFileName(parent, QString(), vorschlag, QStringLiteral("CSV (*.csv)"));
  };

  auto named = [](QWidget* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
  };
  kundeLabel_ = new QLabel(this);
  kunde_ = new QComboBox(this);
  named(kunde_, "Kunde");
  kunde_->setMinimumContentsLength(20);
  // The combo width follows a 20-character minimum rather than the longest name, so long names do
  // not widen the window.
  kunde_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  projektLabel_ = new QLabel(this);
  projekt_ = new QComboBox(this);
  named(projekt_, "Projekt");
  projekt_->setMinimumContentsLength(20);
  projekt_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  vonLabel_ = new QLabel(this);
  von_ = new QDateEdit(this);
  named(von_, "Von");
  bisLabel_ = new QLabel(this);
  bis_ = new QDateEdit(this);
  named(bis_, "Bis");
  const QDate heute = QDate::currentDate();
  for (QDateEdit* d : {von_, bis_}) d->setCalendarPopup(true);
  bis_->setDate(heute);
  // The default range is 30 days, ending today and including it.
  von_->setDate(heute.addDays(-29));
  // Buddies let the '&' shortcuts in the label texts move focus to their fields.
  kundeLabel_->setBuddy(kunde_);
  projektLabel_->setBuddy(projekt_);
  vonLabel_->setBuddy(von_);
  bisLabel_->setBuddy(bis_);

  // Six columns, matching the captions that ausbeuteSpalten returns.
  tabelle_ = new QTableWidget(0, 6, this);
  named(tabelle_, "Tabelle");
  tabelle_->verticalHeader()->hide();
  tabelle_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tabelle_->setEditTriggers(QAbstractItemView::NoEditTriggers);

  auto* chart = new QChart();
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->setMargins(QMargins(4, 4, 4, 4));
  diagramm_ = new QChartView(chart, this);
  named(diagramm_, "Diagramm");
  diagramm_->setRenderHint(QPainter::Antialiasing);
  diagramm_->setMinimumSize(460, 320);
  // Series and axes are created once here; diagrammFuellen only replaces their data and texts.
  diagrammAnlegen();

  fehlerLabel_ = new QLabel(this);
  fehler_ = new QTableWidget(0, 2, this);
  named(fehler_, "Fehler");
  fehler_->verticalHeader()->hide();
  fehler_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fehler_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  fehler_->horizontalHeader()->setStretchLastSection(true);
  fehlerLabel_->setBuddy(fehler_);
  fehlerLabel_->setWordWrap(true);

  csv_ = new QPushButton(this);
  named(csv_, "CsvButton");
  schliessen_ = new QPushButton(this);
  named(schliessen_, "SchliessenButton");

  auto* auswahlZeile = new QHBoxLayout;
  auswahlZeile->addWidget(kundeLabel_);
  auswahlZeile->addWidget(kunde_, 2);
  auswahlZeile->addSpacing(12);
  auswahlZeile->addWidget(projektLabel_);
  auswahlZeile->addWidget(projekt_, 2);
  auswahlZeile->addSpacing(12);
  auswahlZeile->addWidget(vonLabel_);
  auswahlZeile->addWidget(von_);
  auswahlZeile->addWidget(bisLabel_);
  auswahlZeile->addWidget(bis_);

  // Left the numbers (days, then the most frequent defects), right the chart.
  auto* links = new QVBoxLayout;
  links->addWidget(tabelle_, 3);
  links->addWidget(fehlerLabel_);
  links->addWidget(fehler_, 2);
  auto* mitte = new QHBoxLayout;
  mitte->addLayout(links, 0);
  mitte->addWidget(diagramm_, 1);

  auto* knoepfe = new QHBoxLayout;
  knoepfe->addWidget(csv_);
  knoepfe->addStretch(1);
  knoepfe->addWidget(schliessen_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(auswahlZeile);
  layout->addLayout(mitte, 1);
  layout->addLayout(knoepfe);
  resize(1100, 720);

  // A new customer refills the projects, which resets them to all projects, and then shows the
  // report once. During filling the handler does nothing.
  connect(kunde_, &QComboBox::currentIndexChanged, this, [this] {
    if (fuellt_) return;
    projekteFuellen();
    anzeigen();
  });
  connect(projekt_, &QComboBox::currentIndexChanged, this, [this] {
    if (!fuellt_) anzeigen();
  });
  // Moving von past bis pulls bis along, and moving bis before von pulls von back, so von never
  // ends up after bis.
  connect(von_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    if (bis_->date() < d)
      bis_->setDate(d);  // shows once, through bis
    else if (!fuellt_)
      anzeigen();
  });
  connect(bis_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    if (von_->date() > d)
      von_->setDate(d);
    else if (!fuellt_)
      anzeigen();
  });
  connect(csv_, &QPushButton::clicked, this, &AusbeuteForm::CsvButton_Click);
  connect(schliessen_, &QPushButton::clicked, this, &QDialog::reject);

  // SpracheAendern runs before the lists exist, so here it only sets captions; the "all" entries
  // get their language when kundenFuellen and projekteFuellen add them.
  SpracheAendern();
  kundenFuellen();
  projekteFuellen();
  anzeigen();
}

AusbeuteForm::~AusbeuteForm() = default;

void AusbeuteForm::SpracheAendern() {
  const int s = state_.Sprache;
  // An unknown language value leaves every text unchanged.
  if (s != 1 && s != 2) return;
  const bool de = s == 1;
  setWindowTitle(de ? QStringLiteral("Ausbeute") : QStringLiteral("Yield"));
  kundeLabel_->setText(de ? QStringLiteral("&Kunde:") : QStringLiteral("&Customer:"));
  projektLabel_->setText(de ? QStringLiteral("&Projekt:") : QStringLiteral("&Project:"));
  vonLabel_->setText(de ? QStringLiteral("&Von:") : QStringLiteral("&From:"));
  bisLabel_->setText(de ? QStringLiteral("&Bis:") : QStringLiteral("&To:"));
  const QString datumFormat = de ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("yyyy-MM-dd");
  // Month and day names of the calendars in the program's language, whatever
  // locale the window was opened with.
  for (QDateEdit* d : {von_, bis_}) {
    // Both the edit and its popup calendar get the locale, since the calendar widget keeps its
    // own.
    d->setLocale(programmLocale(s));
    d->calendarWidget()->setLocale(programmLocale(s));
    d->setDisplayFormat(datumFormat);
  }
  tabelle_->setHorizontalHeaderLabels(ausbeuteSpalten(s));
  fehlerLabel_->setText(
      de ? QStringLiteral("Häufigste Fehler (fehlende, zusätzliche oder wackelnde Kontakte):")
         : QStringLiteral("Most frequent defects (missing, extra or flickering contacts):"));
  fehler_->setHorizontalHeaderLabels(de ? QStringList{QStringLiteral("Kontakt"), QStringLiteral("Anzahl")}
                                        : QStringList{QStringLiteral("Contact"), QStringLiteral("Count")});
  csv_->setText(de ? QStringLiteral("CSV exportieren...") : QStringLiteral("Export CSV..."));
  schliessen_->setText(de ? QStringLiteral("Schließen") : QStringLiteral("Close"));
  // Only the "all" entries are translated; customer and project names stay as stored.
  if (kunde_->count() > 0) kunde_->setItemText(0, ausbeuteAlleKunden(s));
  if (projekt_->count() > 0) projekt_->setItemText(0, ausbeuteAlleProjekte(s));
}

void AusbeuteForm::kundenFuellen() {
  // Without fuellt_, clear and addItem would fire the customer handler, which would refill
  // projects and report on a half-filled list.
  fuellt_ = true;
  kunde_->clear();
  // First all customers together, then each one.
  kunde_->addItem(ausbeuteAlleKunden(state_.Sprache), QString());
  for (const QString& k : ausbeute_->kunden()) kunde_->addItem(k, k);
  fuellt_ = false;
}

void AusbeuteForm::projekteFuellen() {
  fuellt_ = true;
  projekt_->clear();
  projekt_->addItem(ausbeuteAlleProjekte(state_.Sprache), QString());
  // For all customers, the projects of the whole history.
  for (const QString& p : ausbeute_->projekte(kunde_->currentData().toString())) projekt_->addItem(p, p);
  // The project always goes back to all projects, even when the new customer has the same project.
  projekt_->setCurrentIndex(0);
  fuellt_ = false;
}

AusbeuteAuswahl AusbeuteForm::auswahl() const {
  AusbeuteAuswahl a;
  a.kunde = kunde_->currentData().toString();
  a.projekt = projekt_->currentData().toString();
  a.von = von_->date();
  a.bis = bis_->date();
  return a;
}

void AusbeuteForm::auswaehlen(const AusbeuteAuswahl& a) {
  fuellt_ = true;
  // A customer missing from the list is added as an entry, so a choice made elsewhere is shown as
  // asked. An empty name selects entry 0.
  int k = a.kunde.isEmpty() ? 0 : kunde_->findData(a.kunde);
  if (k < 0) {
    kunde_->addItem(a.kunde, a.kunde);
    k = kunde_->count() - 1;
  }
  kunde_->setCurrentIndex(k);
  // fuellt_ is cleared for projekteFuellen, which sets and clears it itself, and then set again
  // while the project and dates are placed.
  fuellt_ = false;
  projekteFuellen();
  fuellt_ = true;
  // An empty project keeps the "all projects" entry that projekteFuellen selected.
  if (!a.projekt.isEmpty()) {
    int p = projekt_->findData(a.projekt);
    if (p < 0) {
      projekt_->addItem(a.projekt, a.projekt);
      p = projekt_->count() - 1;
    }
    projekt_->setCurrentIndex(p);
  }
  // Setting von past the current bis moves bis through the handler, and the other way round;
  // fuellt_ stops those handlers from reporting, so anzeigen runs only once, at the end.
  if (a.von.isValid()) von_->setDate(a.von);
  if (a.bis.isValid()) bis_->setDate(a.bis);
  fuellt_ = false;
  anzeigen();
}

void AusbeuteForm::anzeigen() {
  // The choice is stored with its report, so the CSV export matches what the table and chart show.
  gezeigt_ = auswahl();
  bericht_ = ausbeute_->bericht(gezeigt_);
  tabelleFuellen();
  diagrammFuellen();
  fehlerFuellen();
}

void AusbeuteForm::tabelleFuellen() {
  const int s = state_.Sprache;
  // Setting the count to 0 first drops all old items before the new count is set.
  tabelle_->setRowCount(0);
  // One row per day plus the total at the end. With no days only the total row remains, with zero
  // counts and an empty yield cell.
  tabelle_->setRowCount(static_cast<int>(bericht_.tage.size()) + 1);
  auto zeileSetzen = [&](int r, const QString& erstes, const AusbeuteZeile& z) {
    tabelle_->setItem(r, 0, zelle(erstes, false));
    tabelle_->setItem(r, 1, zelle(QString::number(z.geprueft), true));
    tabelle_->setItem(r, 2, zelle(QString::number(z.ok), true));
    tabelle_->setItem(r, 3, zelle(QString::number(z.defekt), true));
    tabelle_->setItem(r, 4, zelle(QString::number(z.wackelkontakt), true));
    // When nothing was tested the yield cell stays empty rather than showing 0.0.
    tabelle_->setItem(r, 5, zelle(z.geprueft > 0 ? ausbeuteProzent(z, s) : QString(), true));
  };
  int r = 0;
  for (const AusbeuteZeile& z : bericht_.tage) zeileSetzen(r++, ausbeuteDatum(z.datum, s), z);
  zeileSetzen(r, ausbeuteSummeText(s), bericht_.summe);
  QFont fett = tabelle_->font();
  fett.setBold(true);
  for (int c = 0; c < tabelle_->columnCount(); ++c) tabelle_->item(r, c)->setFont(fett);
  // The left column is as wide as the day table needs, the chart takes the rest.
  tabelle_->resizeColumnsToContents();
  // Room for the vertical scroll bar is always reserved, so a scroll bar that appears when there
  // are many days does not cover the last column.
  const int breite = tabelle_->horizontalHeader()->length() + 2 * tabelle_->frameWidth() +
                     tabelle_->verticalScrollBar()->sizeHint().width();
  tabelle_->setFixedWidth(breite);
  // The defect table and its caption take the same width, so the left column lines up.
  fehler_->setFixedWidth(breite);
  fehlerLabel_->setFixedWidth(breite);
}

void AusbeuteForm::diagrammAnlegen() {
  QChart* chart = diagramm_->chart();
  // The sets start without labels; diagrammFuellen labels them in the current language each time
  // it runs.
  okBalken_ = new QBarSet(QString());
  defektBalken_ = new QBarSet(QString());
  wackelBalken_ = new QBarSet(QString());
  okBalken_->setObjectName(QStringLiteral("OK"));
  defektBalken_->setObjectName(QStringLiteral("Defekt"));
  wackelBalken_->setObjectName(QStringLiteral("Wackelkontakt"));
  okBalken_->setColor(OkFarbe);
  defektBalken_->setColor(DefektFarbe);
  wackelBalken_->setColor(WackelFarbe);
  auto* balken = new QStackedBarSeries;
  balken->setObjectName(QStringLiteral("Balken"));
  balken->append({okBalken_, defektBalken_, wackelBalken_});
  ausbeuteLinie_ = new QLineSeries;
  ausbeuteLinie_->setObjectName(QStringLiteral("Ausbeute"));
  ausbeuteLinie_->setPen(QPen(AusbeuteFarbe, 2));
  ausbeuteLinie_->setPointsVisible(true);
  chart->addSeries(balken);
  chart->addSeries(ausbeuteLinie_);

  achseTage_ = new QBarCategoryAxis;
  achseStueck_ = new QValueAxis;
  achseStueck_->setLabelFormat(QStringLiteral("%d"));
  achseProzent_ = new QValueAxis;
  // The percent axis stays fixed at 0 to 100, with six ticks at steps of 20.
  achseProzent_->setRange(0, 100);
  achseProzent_->setTickCount(6);
  achseProzent_->setLabelFormat(QStringLiteral("%d"));
  // Both series share the day axis at the bottom. The bars use the count axis on the left, the
  // yield line the percent axis on the right.
  chart->addAxis(achseTage_, Qt::AlignBottom);
  chart->addAxis(achseStueck_, Qt::AlignLeft);
  chart->addAxis(achseProzent_, Qt::AlignRight);
  balken->attachAxis(achseTage_);
  balken->attachAxis(achseStueck_);
  ausbeuteLinie_->attachAxis(achseTage_);
  ausbeuteLinie_->attachAxis(achseProzent_);
}

void AusbeuteForm::diagrammFuellen() {
  const int s = state_.Sprache;
  const bool de = s == 1;
  const QStringList spalten = ausbeuteSpalten(s);
  okBalken_->setLabel(spalten.at(2));
  defektBalken_->setLabel(spalten.at(3));
  wackelBalken_->setLabel(spalten.at(4));
  ausbeuteLinie_->setName(spalten.at(5));
  achseStueck_->setTitleText(spalten.at(1));
  achseProzent_->setTitleText(spalten.at(5));

  // Old bars and points are removed before the new days are added.
  for (QBarSet* set : {okBalken_, defektBalken_, wackelBalken_}) set->remove(0, set->count());
  ausbeuteLinie_->clear();
  QStringList tage;
  QList<QPointF> punkte;
  int hoechste = 0;
  for (const AusbeuteZeile& z : bericht_.tage) {
    tage << z.datum.toString(de ? QStringLiteral("dd.MM.") : QStringLiteral("MM-dd"));
    *okBalken_ << z.ok;
    *defektBalken_ << z.defekt;
    *wackelBalken_ << z.wackelkontakt;
    // x is the day's index, which puts the point on that day's category; y is the yield in
    // percent, so 875 tenths gives 87.5.
    punkte << QPointF(punkte.size(), z.ausbeuteZehntel() / 10.0);
    hoechste = std::max(hoechste, z.geprueft);
  }
  ausbeuteLinie_->replace(punkte);
  achseTage_->clear();
  achseTage_->append(tage);
  // With more than 10 days the date labels are turned upright so they do not overlap.
  achseTage_->setLabelsAngle(tage.size() > 10 ? -90 : 0);
  // Whole pieces on the left axis: a tick every 1, 2, 5, 10, 20, ... pieces.
  int schritt = 1;
  // The step grows through 2, 5 and 10 times a power of ten until at most 8 steps cover the
  // highest count. For 130: 2 gives 65 and 5 gives 26, so the step becomes 10; 130/10 is 13, so
  // the next round tries 20, which gives 6 and ends the loop.
  for (int basis = 1; hoechste / schritt > 8; basis *= 10) {
    if (hoechste / (2 * basis) <= 8)
      schritt = 2 * basis;
    else if (hoechste / (5 * basis) <= 8)
      schritt = 5 * basis;
    else
      schritt = 10 * basis;
  }
  // The top is the highest count rounded up to a whole step, at least one step: 130 with step 20
  // gives 140 and 8 ticks. With nothing tested the axis runs from 0 to 1 with 2 ticks.
  const int oben = std::max(1, (hoechste + schritt - 1) / schritt) * schritt;
  achseStueck_->setRange(0, oben);
  achseStueck_->setTickCount(oben / schritt + 1);

  // An empty range leaves an empty chart: no axis keeps the labels or the
  // range of the days shown before, no series its legend entry.
  QChart* chart = diagramm_->chart();
  const bool leer = bericht_.tage.empty();
  for (QAbstractSeries* reihe : chart->series()) reihe->setVisible(!leer);
  for (QAbstractAxis* achse : chart->axes()) achse->setVisible(!leer);
  chart->legend()->setVisible(!leer);
  // The title appears only for an empty range and is cleared again once days are shown.
  chart->setTitle(bericht_.tage.empty() ? (de ? QStringLiteral("Keine Prüfergebnisse im Zeitraum")
                                              : QStringLiteral("No test results in this period"))
                                        : QString());
}

void AusbeuteForm::fehlerFuellen() {
  fehler_->setRowCount(0);
  // One row per defect place, as many as bericht returned.
  fehler_->setRowCount(static_cast<int>(bericht_.fehler.size()));
  int r = 0;
  for (const Pruefergebnisse::Fehlerstelle& f : bericht_.fehler) {
    fehler_->setItem(r, 0, zelle(f.kontakt, false));
    fehler_->setItem(r, 1, zelle(QString::number(f.anzahl), true));
    ++r;
  }
}

void AusbeuteForm::CsvButton_Click() {
  const int s = state_.Sprache;
  const bool de = s == 1;
  // The file name and contents come from the report last shown, not from the widgets.
  const AusbeuteAuswahl& a = gezeigt_;
  // In German, for all customers and no project, the suggestion is Ausbeute_alle_ followed by von
  // and bis as yyyyMMdd joined by '-', then .csv.
  QString vorschlag =
      (de ? QStringLiteral("Ausbeute_") : QStringLiteral("Yield_")) +
      dateiname(a.kunde.isEmpty() ? (de ? QStringLiteral("alle") : QStringLiteral("all")) : a.kunde);
  if (!a.projekt.isEmpty()) vorschlag += QLatin1Char('_') + dateiname(a.projekt);
  vorschlag += QLatin1Char('_') + a.von.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-') +
               a.bis.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".csv");
  // The dialog opens in the data folder, not wherever the program was started.
  if (!state_.Datenverzeichnis.isEmpty()) vorschlag = QDir(state_.Datenverzeichnis).filePath(vorschlag);
  const QString pfad = dateiWahl_(this, vorschlag);
  // A cancelled dialog returns an empty path, and nothing is written.
  if (pfad.isEmpty()) return;
  QString grund;
  // On failure the box names the path and the reason that QSaveFile reported.
  if (!ausbeuteCsvSchreiben(pfad, gezeigt_, bericht_, s, &grund))
    meldungen_.Box((de ? QStringLiteral("Die Datei konnte nicht geschrieben werden:\n")
                       : QStringLiteral("The file could not be written:\n")) +
                       pfad + QLatin1Char('\n') + grund,
                   de ? QStringLiteral("CSV exportieren") : QStringLiteral("Export CSV"), 16);
}
