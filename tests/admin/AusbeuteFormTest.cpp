#include <gtest/gtest.h>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCalendarWidget>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QValueAxis>

#include "AdminTestSupport.h"
#include "admin/Ausbeute.h"
#include "admin/AusbeuteForm.h"
#include "store/Pruefergebnisse.h"
#include "store/StatistikCsv.h"

namespace {

using Urteil = Pruefergebnisse::Urteil;

// The kept results of two customers. In the range 02.03.–05.03.2026 customer
// "Müller GmbH" has:
//   02.03. Kabel A: 7 OK, 1 defect (missing 1/5)              8 tested, 87.5 %
//   03.03. Kabel B: 2 OK, 1 loose contact (2/7 flickers)      3 tested, 66.7 %
//   05.03. Kabel A: 1 OK, 15 defects (1/5 and 2/96 or 1/12)   16 tested, 6.25 % -> 6.3
// and outside it a day before and after; "Schulze" tests on 03.03. too.
struct YieldFixture : DbFixture {
  Pruefergebnisse store{*db};
  int folge = 0;

  YieldFixture() {
    EXPECT_TRUE(Pruefergebnisse::anlegen(*db));
    addKunde(*this, 1, QStringLiteral("Müller GmbH"));
    addKunde(*this, 2, QStringLiteral("Schulze"));
    const QString mueller = QStringLiteral("Müller GmbH");
    add(mueller, "Kabel A", {2026, 3, 1}, 3, Urteil::Defekt, "fehlt: 1/9");
    add(mueller, "Kabel A", {2026, 3, 2}, 7, Urteil::OK);
    add(mueller, "Kabel A", {2026, 3, 2}, 1, Urteil::Defekt, "fehlt: 1/5");
    add(mueller, "Kabel B", {2026, 3, 3}, 2, Urteil::OK);
    add(mueller, "Kabel B", {2026, 3, 3}, 1, Urteil::Wackelkontakt, "wackelt: 2/7");
    add("Schulze", "Kabel X", {2026, 3, 3}, 4, Urteil::Defekt, "fehlt: 1/1");
    add(mueller, "Kabel A", {2026, 3, 5}, 1, Urteil::OK);
    add(mueller, "Kabel A", {2026, 3, 5}, 10, Urteil::Defekt, "fehlt: 1/5; zusätzlich: 2/96");
    add(mueller, "Kabel A", {2026, 3, 5}, 5, Urteil::Defekt, "zusätzlich: 1/12");
    add(mueller, "Kabel A", {2026, 3, 6}, 5, Urteil::OK);
  }

  void add(const QString& kunde, const QString& projekt, QDate tag, int n, Urteil u,
           const QString& detail = {}) {
    for (int i = 0; i < n; ++i) {
      Pruefergebnisse::Ergebnis e;
      e.projektNr = projekt == "Kabel A" ? 1 : 2;
      e.projekt = projekt;
      e.kunde = kunde;
      e.pruefer = QStringLiteral("Administrator");
      e.platz = QStringLiteral("bench");
      e.serie = QStringLiteral("s1");
      e.folge = ++folge;
      // The last cable of a day at 23:59:30: the day still counts it.
      e.zeit = QDateTime(tag, i == n - 1 ? QTime(23, 59, 30) : QTime(8, 0).addSecs(60 * i));
      e.urteil = u;
      e.detail = detail;
      ASSERT_TRUE(store.eintragen(e));
    }
  }
};

AusbeuteAuswahl maerz(const QString& projekt = {}) {
  return {QStringLiteral("Müller GmbH"), projekt, QDate(2026, 3, 2), QDate(2026, 3, 5)};
}

QStringList zeile(QTableWidget* t, int r) {
  QStringList z;
  for (int c = 0; c < t->columnCount(); ++c)
    z << (t->item(r, c) ? t->item(r, c)->text() : QStringLiteral("<none>"));
  return z;
}

QStringList kopf(QTableWidget* t) {
  QStringList z;
  for (int c = 0; c < t->columnCount(); ++c) z << t->horizontalHeaderItem(c)->text();
  return z;
}

QList<qreal> werte(QBarSet* s) {
  QList<qreal> v;
  for (int i = 0; i < s->count(); ++i) v << s->at(i);
  return v;
}

QString shotPath(const QString& name) { return binaryPath("tests/admin/" + name); }

// Share of pixels of a colour (within a small tolerance) in an image.
int pixelsOf(const QImage& img, const QColor& c) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor p = img.pixelColor(x, y);
      if (std::abs(p.red() - c.red()) < 8 && std::abs(p.green() - c.green()) < 8 &&
          std::abs(p.blue() - c.blue()) < 8)
        ++n;
    }
  return n;
}

TEST(Ausbeute, YieldIsRoundedHalfUpToOneDecimal) {
  struct Case {
    int ok, geprueft, zehntel;
    const char* de;
    const char* en;
  } cases[] = {
      {7, 8, 875, "87,5", "87.5"},    {2, 3, 667, "66,7", "66.7"}, {1, 3, 333, "33,3", "33.3"},
      {1, 16, 63, "6,3", "6.3"},   // 6.25: half up, not to even
      {1, 400, 3, "0,3", "0.3"},   // 0.25
      {1, 8000, 0, "0,0", "0.0"},  // 0.0125
      {5, 5, 1000, "100,0", "100.0"}, {0, 5, 0, "0,0", "0.0"},     {0, 0, 0, "0,0", "0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ok << " of " << c.geprueft);
    AusbeuteZeile z;
    z.ok = c.ok;
    z.geprueft = c.geprueft;
    EXPECT_EQ(z.ausbeuteZehntel(), c.zehntel);
    EXPECT_EQ(ausbeuteProzent(z, 1), c.de);
    EXPECT_EQ(ausbeuteProzent(z, 2), c.en);
  }
}

// The export is `r5d stats --csv` for the choice under a first line that
// names it; names holding a comma or a quote stay one field.
TEST(Ausbeute, CsvOfTheChoice) {
  YieldFixture f;
  Ausbeute a(*f.db, f.store);
  const QByteArray stats =
      "date,customer,project,tested,ok,defect,loose,first_pass_yield\n"
      "2026-03-02,M\xC3\xBCller GmbH,Kabel A,8,7,1,0,87.5\n"
      "2026-03-05,M\xC3\xBCller GmbH,Kabel A,16,1,15,0,6.3\n";
  const QByteArray alle =
      "date,customer,project,tested,ok,defect,loose,first_pass_yield\n"
      "2026-03-03,M\xC3\xBCller GmbH,Kabel B,3,2,0,1,66.7\n"
      "2026-03-03,Schulze,Kabel X,4,0,4,0,0.0\n";
  const AusbeuteAuswahl kabelA = maerz("Kabel A");
  const AusbeuteAuswahl dritter{{}, {}, QDate(2026, 3, 3), QDate(2026, 3, 3)};
  const AusbeuteAuswahl komma{
      QStringLiteral("Meier, \"Kabel\" & Co"), {}, QDate(2026, 3, 1), QDate(2026, 3, 9)};
  struct Case {
    const char* name;
    const AusbeuteAuswahl* auswahl;
    int sprache;
    QByteArray csv;
  } cases[] = {
      {"German", &kabelA, 1,
       "# Kunde: M\xC3\xBCller GmbH; Projekt: Kabel A; Zeitraum: 2026-03-02 bis 2026-03-05\n" + stats},
      {"English", &kabelA, 2,
       "# Customer: M\xC3\xBCller GmbH; Project: Kabel A; Period: 2026-03-02 to 2026-03-05\n" + stats},
      {"all customers", &dritter, 1,
       "# Kunde: (alle Kunden); Projekt: (alle Projekte); Zeitraum: 2026-03-03 bis 2026-03-03\n" + alle},
      {"all customers, English", &dritter, 2,
       "# Customer: (all customers); Project: (all projects); Period: 2026-03-03 to 2026-03-03\n" + alle},
      {"comma and quotes, nothing tested", &komma, 2,
       "\"# Customer: Meier, \"\"Kabel\"\" & Co; Project: (all projects); Period: 2026-03-01 to "
       "2026-03-09\"\n"
       "date,customer,project,tested,ok,defect,loose,first_pass_yield\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AusbeuteBericht b = a.bericht(*c.auswahl);
    const QByteArray csv = ausbeuteCsv(*c.auswahl, b, c.sprache);
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));  // spreadsheets read it as UTF-8
    EXPECT_EQ(csv.mid(3).toStdString(), c.csv.toStdString());
    // Below the first line: the very text of `r5d stats --csv`.
    EXPECT_EQ(csv.mid(csv.indexOf('\n') + 1), StatistikCsv::text(b.proProjekt).toUtf8());
  }

  QTemporaryDir dir;
  const QString pfad = QDir(dir.path()).filePath("a.csv");
  const AusbeuteBericht b = a.bericht(kabelA);
  ASSERT_TRUE(ausbeuteCsvSchreiben(pfad, kabelA, b, 2));
  QFile file(pfad);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), ausbeuteCsv(kabelA, b, 2));
  QString grund;
  EXPECT_FALSE(ausbeuteCsvSchreiben(QDir(dir.path()).filePath("missing/a.csv"), kabelA, b, 2, &grund));
  EXPECT_FALSE(grund.isEmpty());
}

TEST(Ausbeute, ReportSumsTheDaysOfTheChoice) {
  YieldFixture f;
  Ausbeute a(*f.db, f.store);
  EXPECT_EQ(a.kunden(), (QStringList{"Müller GmbH", "Schulze"}));
  EXPECT_EQ(a.projekte("Müller GmbH"), (QStringList{"Kabel A", "Kabel B"}));

  struct Case {
    const char* projekt;
    std::vector<std::vector<int>> tage;  // day of March, tested, ok, defect, loose
    std::vector<int> summe;
  } cases[] = {
      {"", {{2, 8, 7, 1, 0}, {3, 3, 2, 0, 1}, {5, 16, 1, 15, 0}}, {27, 10, 16, 1}},
      {"Kabel A", {{2, 8, 7, 1, 0}, {5, 16, 1, 15, 0}}, {24, 8, 16, 0}},
      {"Kabel B", {{3, 3, 2, 0, 1}}, {3, 2, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.projekt);
    const AusbeuteBericht b = a.bericht(maerz(c.projekt));
    ASSERT_EQ(b.tage.size(), c.tage.size());
    for (std::size_t i = 0; i < c.tage.size(); ++i) {
      const AusbeuteZeile& z = b.tage[i];
      EXPECT_EQ((std::vector<int>{z.datum.day(), z.geprueft, z.ok, z.defekt, z.wackelkontakt}), c.tage[i]);
    }
    EXPECT_EQ((std::vector<int>{b.summe.geprueft, b.summe.ok, b.summe.defekt, b.summe.wackelkontakt}),
              c.summe);
  }
}

// The window in both languages: table, chart and defects show the numbers of
// the choice; the grabs are kept next to the test for a look.
TEST(AusbeuteForm, ShowsTableChartAndDefectsInBothLanguages) {
  struct Case {
    int sprache;
    const char* png;
    QStringList spalten;
    QList<QStringList> zeilen;
    QString titel, csvKnopf, fehlerKopf;
  } cases[] = {
      {1,
       "ausbeute-de.png",
       {"Datum", "Geprüft", "OK", "Defekt", "Wackelkontakt", "Ausbeute %"},
       {{"02.03.2026", "8", "7", "1", "0", "87,5"},
        {"03.03.2026", "3", "2", "0", "1", "66,7"},
        {"05.03.2026", "16", "1", "15", "0", "6,3"},
        {"Summe", "27", "10", "16", "1", "37,0"}},
       "Ausbeute",
       "CSV exportieren...",
       "Kontakt"},
      {2,
       "ausbeute-en.png",
       {"Date", "Tested", "OK", "Defect", "Loose contact", "Yield %"},
       {{"2026-03-02", "8", "7", "1", "0", "87.5"},
        {"2026-03-03", "3", "2", "0", "1", "66.7"},
        {"2026-03-05", "16", "1", "15", "0", "6.3"},
        {"Total", "27", "10", "16", "1", "37.0"}},
       "Yield",
       "Export CSV...",
       "Contact"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sprache);
    YieldFixture f;
    f.state.Sprache = static_cast<std::uint8_t>(c.sprache);
    AusbeuteForm dlg(*f.db, f.state, *f.meldungen);
    dlg.show();
    // Choose through the controls, as a user does.
    auto* kunde = control<QComboBox>(dlg, "Kunde");
    ASSERT_TRUE(kunde);
    kunde->setCurrentIndex(kunde->findText("Müller GmbH"));
    control<QDateEdit>(dlg, "Bis")->setDate({2026, 3, 5});
    control<QDateEdit>(dlg, "Von")->setDate({2026, 3, 2});
    EXPECT_EQ(dlg.windowTitle(), c.titel);
    EXPECT_EQ(control<QPushButton>(dlg, "CsvButton")->text(), c.csvKnopf);

    auto* tabelle = control<QTableWidget>(dlg, "Tabelle");
    ASSERT_TRUE(tabelle);
    EXPECT_EQ(kopf(tabelle), c.spalten);
    ASSERT_EQ(tabelle->rowCount(), c.zeilen.size());
    for (int r = 0; r < tabelle->rowCount(); ++r) EXPECT_EQ(zeile(tabelle, r), c.zeilen[r]) << "row " << r;

    auto* view = control<QChartView>(dlg, "Diagramm");
    ASSERT_TRUE(view);
    QChart* chart = view->chart();
    ASSERT_EQ(chart->series().size(), 2);
    auto* balken = qobject_cast<QStackedBarSeries*>(chart->series().at(0));
    auto* linie = qobject_cast<QLineSeries*>(chart->series().at(1));
    ASSERT_TRUE(balken && linie);
    ASSERT_EQ(balken->barSets().size(), 3);
    EXPECT_EQ(balken->barSets().at(0)->label(), c.spalten[2]);
    EXPECT_EQ(balken->barSets().at(1)->label(), c.spalten[3]);
    EXPECT_EQ(balken->barSets().at(2)->label(), c.spalten[4]);
    EXPECT_EQ(werte(balken->barSets().at(0)), (QList<qreal>{7, 2, 1}));
    EXPECT_EQ(werte(balken->barSets().at(1)), (QList<qreal>{1, 0, 15}));
    EXPECT_EQ(werte(balken->barSets().at(2)), (QList<qreal>{0, 1, 0}));
    ASSERT_EQ(linie->count(), 3);
    EXPECT_DOUBLE_EQ(linie->at(0).y(), 87.5);
    EXPECT_DOUBLE_EQ(linie->at(1).y(), 66.7);
    EXPECT_DOUBLE_EQ(linie->at(2).y(), 6.3);
    // One axis of each kind: days below, pieces left (up to the 16 of 05.03.), percent right.
    ASSERT_EQ(chart->axes(Qt::Horizontal).size(), 1);
    ASSERT_EQ(chart->axes(Qt::Vertical).size(), 2);
    auto* tage = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).at(0));
    ASSERT_TRUE(tage);
    EXPECT_EQ(tage->categories(), c.sprache == 1 ? QStringList({"02.03.", "03.03.", "05.03."})
                                                 : QStringList({"03-02", "03-03", "03-05"}));
    auto* stueck = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical, balken).value(0));
    ASSERT_TRUE(stueck);
    EXPECT_EQ(stueck->min(), 0);
    EXPECT_EQ(stueck->max(), 16);
    EXPECT_EQ(stueck->titleText(), c.spalten[1]);

    // 1/5 is missing in 11 cables, 2/96 extra in 10, 1/12 in 5, 2/7 flickers
    // once; 1/9 (a day before) and 1/1 (another customer) are not counted.
    auto* fehler = control<QTableWidget>(dlg, "Fehler");
    ASSERT_TRUE(fehler);
    EXPECT_EQ(fehler->horizontalHeaderItem(0)->text(), c.fehlerKopf);
    ASSERT_GE(fehler->rowCount(), 3);
    EXPECT_EQ(zeile(fehler, 0), (QStringList{"1/5", "11"}));
    EXPECT_EQ(zeile(fehler, 1), (QStringList{"2/96", "10"}));
    EXPECT_EQ(zeile(fehler, 2), (QStringList{"1/12", "5"}));
    for (int r = 0; r < fehler->rowCount(); ++r) {
      EXPECT_NE(fehler->item(r, 0)->text(), "1/9");
      EXPECT_NE(fehler->item(r, 0)->text(), "1/1");
    }

    QCoreApplication::processEvents();  // the chart lays out its axes and legend on the next event
    const QImage bild = dlg.grab().toImage();
    bild.save(shotPath(c.png));
    // The chart is drawn: bars in the OK and defect colours fill a visible area.
    const QImage diagramm = view->grab().toImage();
    EXPECT_GT(pixelsOf(diagramm, QColor(0x2e, 0x9d, 0x3a)), 500);
    EXPECT_GT(pixelsOf(diagramm, QColor(0xd0, 0x31, 0x2d)), 500);
  }
}

TEST(AusbeuteForm, ProjectChoiceNarrowsTheTable) {
  YieldFixture f;
  AusbeuteForm dlg(*f.db, f.state, *f.meldungen);
  dlg.show();
  dlg.auswaehlen(maerz());
  auto* projekt = control<QComboBox>(dlg, "Projekt");
  ASSERT_TRUE(projekt);
  EXPECT_EQ(projekt->itemText(0), "(alle Projekte)");
  EXPECT_EQ(projekt->count(), 3);
  projekt->setCurrentIndex(projekt->findText("Kabel B"));
  auto* tabelle = control<QTableWidget>(dlg, "Tabelle");
  ASSERT_EQ(tabelle->rowCount(), 2);
  EXPECT_EQ(zeile(tabelle, 0), (QStringList{"03.03.2026", "3", "2", "0", "1", "66,7"}));
  EXPECT_EQ(zeile(tabelle, 1), (QStringList{"Summe", "3", "2", "0", "1", "66,7"}));

  // Another customer offers its own projects and shows its own numbers.
  auto* kunde = control<QComboBox>(dlg, "Kunde");
  kunde->setCurrentIndex(kunde->findText("Schulze"));
  EXPECT_EQ(projekt->currentIndex(), 0);
  EXPECT_EQ(projekt->count(), 2);
  ASSERT_EQ(tabelle->rowCount(), 2);
  EXPECT_EQ(zeile(tabelle, 0), (QStringList{"03.03.2026", "4", "0", "4", "0", "0,0"}));

  // A range without results: only the empty total, the chart says so.
  dlg.auswaehlen({QStringLiteral("Müller GmbH"), {}, QDate(2025, 1, 1), QDate(2025, 1, 31)});
  ASSERT_EQ(tabelle->rowCount(), 1);
  EXPECT_EQ(zeile(tabelle, 0), (QStringList{"Summe", "0", "0", "0", "0", ""}));
  EXPECT_EQ(control<QChartView>(dlg, "Diagramm")->chart()->title(), "Keine Prüfergebnisse im Zeitraum");
  EXPECT_EQ(control<QTableWidget>(dlg, "Fehler")->rowCount(), 0);
}

TEST(AusbeuteForm, CsvExportWritesTheShownTable) {
  YieldFixture f;
  f.state.Sprache = 2;
  AusbeuteForm dlg(*f.db, f.state, *f.meldungen);
  dlg.show();
  dlg.auswaehlen(maerz("Kabel A"));
  QTemporaryDir dir;
  QString vorgeschlagen;
  QString ziel = QDir(dir.path()).filePath("yield.csv");
  dlg.setDateiWahl([&](QWidget*, const QString& vorschlag) {
    vorgeschlagen = vorschlag;
    return ziel;
  });
  click(dlg, "CsvButton");
  // The save dialog starts in the data folder, not in the working folder.
  EXPECT_EQ(vorgeschlagen, QDir(f.dataDir()).filePath("Yield_Müller_GmbH_Kabel_A_20260302-20260305.csv"));
  QFile file(ziel);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(file.readAll().mid(3)),
            "# Customer: Müller GmbH; Project: Kabel A; Period: 2026-03-02 to 2026-03-05\n"
            "date,customer,project,tested,ok,defect,loose,first_pass_yield\n"
            "2026-03-02,Müller GmbH,Kabel A,8,7,1,0,87.5\n"
            "2026-03-05,Müller GmbH,Kabel A,16,1,15,0,6.3\n");
  file.close();
  EXPECT_TRUE(f.sink.shown.empty());

  // All customers: the file names them so, the proposal too.
  dlg.auswaehlen({{}, {}, QDate(2026, 3, 3), QDate(2026, 3, 3)});
  click(dlg, "CsvButton");
  EXPECT_EQ(vorgeschlagen, QDir(f.dataDir()).filePath("Yield_all_20260303-20260303.csv"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(
      file.readAll().mid(3).startsWith("# Customer: (all customers); Project: (all projects); Period: "
                                       "2026-03-03 to 2026-03-03\n"));
  file.close();

  // Cancelled: nothing written, nothing said.
  ziel.clear();
  click(dlg, "CsvButton");
  EXPECT_TRUE(f.sink.shown.empty());

  // A file that cannot be written is reported, not passed over.
  ziel = QDir(dir.path()).filePath("no/such/folder/yield.csv");
  click(dlg, "CsvButton");
  ASSERT_EQ(f.sink.shown.size(), 1u);
  EXPECT_EQ(f.sink.shown[0].title, "Export CSV");
  EXPECT_TRUE(f.sink.shown[0].text.contains(ziel));
  EXPECT_EQ(f.sink.shown[0].flags, 16);
}

// "(alle Kunden)" comes first and shows every customer together; a single
// customer shows only its own.
TEST(AusbeuteForm, AllCustomersTogether) {
  for (int sprache : {1, 2}) {
    SCOPED_TRACE(sprache);
    YieldFixture f;
    f.state.Sprache = static_cast<std::uint8_t>(sprache);
    AusbeuteForm dlg(*f.db, f.state, *f.meldungen);
    dlg.show();
    auto* kunde = control<QComboBox>(dlg, "Kunde");
    ASSERT_TRUE(kunde);
    ASSERT_EQ(kunde->count(), 3);
    EXPECT_EQ(kunde->itemText(0), sprache == 1 ? "(alle Kunden)" : "(all customers)");
    EXPECT_EQ(kunde->itemText(1), "Müller GmbH");
    EXPECT_EQ(kunde->itemText(2), "Schulze");
    EXPECT_EQ(kunde->currentIndex(), 0);
    control<QDateEdit>(dlg, "Bis")->setDate({2026, 3, 5});
    control<QDateEdit>(dlg, "Von")->setDate({2026, 3, 2});
    auto* tabelle = control<QTableWidget>(dlg, "Tabelle");
    ASSERT_EQ(tabelle->rowCount(), 4);
    // 03.03.: Müller's 3 and Schulze's 4.
    EXPECT_EQ(zeile(tabelle, 1).mid(0, 5),
              (QStringList{sprache == 1 ? "03.03.2026" : "2026-03-03", "7", "2", "4", "1"}));
    EXPECT_EQ(zeile(tabelle, 3).mid(1, 4), (QStringList{"31", "10", "20", "1"}));
    // The projects of all customers to choose from.
    auto* projekt = control<QComboBox>(dlg, "Projekt");
    EXPECT_EQ(projekt->count(), 4);
    EXPECT_GE(projekt->findText("Kabel X"), 1);

    kunde->setCurrentIndex(2);
    ASSERT_EQ(tabelle->rowCount(), 2);
    EXPECT_EQ(zeile(tabelle, 1).mid(1, 4), (QStringList{"4", "0", "4", "0"}));
    kunde->setCurrentIndex(0);
    EXPECT_EQ(tabelle->rowCount(), 4);
  }
}

// A range without results after one with results: the chart is empty under
// its title; no bars, no line, no axis labels or legend of the days before.
TEST(AusbeuteForm, EmptyRangeLeavesAnEmptyChart) {
  YieldFixture f;
  f.state.Sprache = 2;
  AusbeuteForm dlg(*f.db, f.state, *f.meldungen);
  dlg.show();
  dlg.auswaehlen(maerz());
  auto* view = control<QChartView>(dlg, "Diagramm");
  ASSERT_TRUE(view);
  QChart* chart = view->chart();
  QCoreApplication::processEvents();
  const QImage voll = view->grab().toImage();
  ASSERT_GT(pixelsOf(voll, QColor(0x2e, 0x9d, 0x3a)), 500);

  dlg.auswaehlen({QStringLiteral("Müller GmbH"), {}, QDate(2025, 1, 1), QDate(2025, 1, 31)});
  QCoreApplication::processEvents();
  EXPECT_EQ(chart->title(), "No test results in this period");
  for (QAbstractSeries* r : chart->series()) EXPECT_FALSE(r->isVisible()) << r->objectName().toStdString();
  for (QAbstractAxis* x : chart->axes()) EXPECT_FALSE(x->isVisible()) << x->titleText().toStdString();
  EXPECT_FALSE(chart->legend()->isVisible());
  const QImage leer = view->grab().toImage();
  leer.save(shotPath("ausbeute-leer.png"));
  // Nothing of the days before is drawn: no bars, no yield line, and below
  // the title only the chart's background (no dark axis text).
  EXPECT_EQ(pixelsOf(leer, QColor(0x2e, 0x9d, 0x3a)), 0);
  EXPECT_EQ(pixelsOf(leer, QColor(0x1f, 0x4e, 0xa8)), 0);
  int dunkel = 0;
  for (int y = leer.height() / 5; y < leer.height(); ++y)
    for (int x = 0; x < leer.width(); ++x)
      if (qGray(leer.pixel(x, y)) < 128) ++dunkel;
  EXPECT_EQ(dunkel, 0);

  // And back: the chart shows the days again.
  dlg.auswaehlen(maerz());
  QCoreApplication::processEvents();
  EXPECT_TRUE(chart->legend()->isVisible());
  EXPECT_GT(pixelsOf(view->grab().toImage(), QColor(0x2e, 0x9d, 0x3a)), 500);
}

// The calendars of the range speak the program's language, whatever the
// application's locale: month and day names in the popup.
TEST(AusbeuteForm, CalendarPopupInTheProgramsLanguage) {
  struct Case {
    int sprache;
    const char* monat;
    QStringList tage;
    const char* png;
  } cases[] = {
      {1, "Dezember", {"Mo.", "Di.", "Mi.", "Do.", "Fr.", "Sa.", "So."}, "ausbeute-kalender-de.png"},
      {2, "December", {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}, "ausbeute-kalender-en.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sprache);
    YieldFixture f;
    f.state.Sprache = static_cast<std::uint8_t>(c.sprache);
    AusbeuteForm dlg(*f.db, f.state, *f.meldungen);
    dlg.show();
    auto* bis = control<QDateEdit>(dlg, "Bis");
    ASSERT_TRUE(bis);
    bis->setDate({2026, 12, 14});
    // Open the popup as a user does: the arrow of the date field.
    QTest::mouseClick(bis, Qt::LeftButton, {}, QPoint(bis->width() - 6, bis->height() / 2));
    QCalendarWidget* kalender = bis->calendarWidget();
    ASSERT_TRUE(kalender);
    for (int i = 0; i < 100 && !kalender->isVisible(); ++i) QTest::qWait(20);
    ASSERT_TRUE(kalender->isVisible()) << "the popup did not open";
    auto* monat = kalender->findChild<QToolButton*>("qt_calendar_monthbutton");
    ASSERT_TRUE(monat);
    EXPECT_EQ(monat->text().toStdString(), c.monat);
    auto* ansicht = kalender->findChild<QTableView*>("qt_calendar_calendarview");
    ASSERT_TRUE(ansicht);
    QStringList tage;
    for (int s = 0; s < 7; ++s) tage << ansicht->model()->index(0, s).data().toString();
    EXPECT_EQ(tage, c.tage);
    EXPECT_TRUE(kalender->grab().save(shotPath(c.png)));
    kalender->window()->hide();
  }
}

}  // namespace
