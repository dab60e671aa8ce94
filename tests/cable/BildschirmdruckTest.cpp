/*
 * Checks Bildschirmdruck, which captures a widget, asks a print dialog through an injected
 * callback and puts the capture on one landscape page named with cable, customer and date.
 * DruckFixture swaps the dialog for a counter that returns dialogOk, swaps the customer lookup for
 * the kunde field, and sends the printer's output to a PDF in the test directory. pdftotext reads
 * the page text back for the naming test. The static helpers zielRechteck, seiteMalen and
 * aufnehmen are checked on their own with worked rectangles and pixels, and failures are expected
 * to reach the message sink.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QWidget>

#include "cable/Bildschirmdruck.h"
#include "support/TestSupport.h"

namespace {

// A window of 8:3 with a frame, standing for the main window with the editor.
class Fenster : public QWidget {
 public:
  // The fixed 800 x 300 gives the 8:3 shape, and TheCaptureShowsTheWindowAsItIs expects exactly
  // this logical size.
  Fenster() { setFixedSize(800, 300); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::blue);
    // Shrinking the rectangle by one pixel keeps the right and bottom frame lines inside the
    // widget, so pixel (0,0) is blue and the centre stays white.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

struct DruckFixture : DbFixture {
  Fenster fenster;
  int dialoge = 0;
  bool dialogOk = true;
  QString kunde;
  // The dialog callback counts its calls and returns dialogOk, so a test can see that the dialog
  // came up once and can cancel it; the customer callback returns kunde as it stands when Drucken
  // runs.
  Bildschirmdruck druck{*meldungen, state,
                        [this](QPrinter&, QWidget*) {
                          ++dialoge;
                          return dialogOk;
                        },
                        [this] { return kunde; }};
  QString pdf = dir.filePath("seite.pdf");

  DruckFixture() {
    druck.printer().setOutputFormat(QPrinter::PdfFormat);
    druck.printer().setOutputFileName(pdf);
    druck.printer().setPageSize(QPageSize(QPageSize::A4));
    fenster.show();
  }
  // The page's text as a PDF reader extracts it.
  QString text() {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // A timeout after 20 s or a non-zero exit gives a marker that contains none of the expected
    // parts, so every contains check fails and prints the marker.
    if (!p.waitForFinished(20000) || p.exitCode() != 0) return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  QByteArray inhalt() {
    QFile f(pdf);
    // A missing file yields an empty array, which the first test's ASSERT_FALSE stops on.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

TEST(Bildschirmdruck, PrintsTheWindowOnOneLandscapePage) {
  DruckFixture f;
  ASSERT_TRUE(f.druck.Drucken(f.fenster));
  EXPECT_EQ(f.dialoge, 1);
  const QByteArray pdf = f.inhalt();
  ASSERT_FALSE(pdf.isEmpty());
  // Requiring a line end right after "/Page" counts page objects but not the "/Pages" tree node;
  // both LF and CR endings are counted, and the first 2000 bytes are printed on failure.
  EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r"), 1) << pdf.left(2000).toStdString();
  // Landscape A4: wider than high.
  const QRegularExpression box(R"(/MediaBox \[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])");
  // Latin-1 maps each byte to one character, so the binary parts of the PDF cannot break the text
  // match; the first MediaBox found must be wider than high.
  const auto m = box.match(QString::fromLatin1(pdf));
  ASSERT_TRUE(m.hasMatch());
  EXPECT_GT(m.captured(1).toDouble(), m.captured(2).toDouble());
  // A successful print shows no message box.
  EXPECT_TRUE(f.sink.shown.empty());
}

// The capture has no title bar: the sheet names the cable, its customer and
// the day it was printed above the picture.
TEST(Bildschirmdruck, ThePageNamesTheCableTheCustomerAndTheDate) {
  const struct {
    int sprache;
    const char* titel;
    const char* kunde;
    QStringList erwartet;
  } faelle[] = {
      {1,
       "R5D-XP   Kabel: Kabelbaum 7",
       "M\u00fcller GmbH",
       {"R5D-XP", "Kabel: Kabelbaum 7", "Kunde: M\u00fcller GmbH",
        QDate::currentDate().toString("dd.MM.yyyy")}},
      {2,
       "R5D-XP   Cable: Harness 7",
       "Miller Ltd",
       {"R5D-XP", "Cable: Harness 7", "Customer: Miller Ltd", QDate::currentDate().toString("yyyy-MM-dd")}},
      {1, "R5D-XP", "", {"R5D-XP", QDate::currentDate().toString("dd.MM.yyyy")}},
  };
  for (const auto& fall : faelle) {
    DruckFixture f;
    // Language 1 expects German labels and a dd.MM.yyyy date, language 2 English labels and
    // yyyy-MM-dd, as the cases list.
    f.state.Sprache = fall.sprache;
    f.kunde = QString::fromUtf8(fall.kunde);
    f.fenster.setWindowTitle(QString::fromUtf8(fall.titel));
    ASSERT_TRUE(f.druck.Drucken(f.fenster));
    const QString text = f.text();
    for (const QString& teil : fall.erwartet)
      EXPECT_TRUE(text.contains(teil)) << teil.toStdString() << " in\n" << text.toStdString();
    // With an empty customer the page must not carry the customer label at all.
    if (QString::fromUtf8(fall.kunde).isEmpty()) {
      EXPECT_FALSE(text.contains("Kunde")) << text.toStdString();
    }
  }
}

TEST(Bildschirmdruck, ACancelledDialogPrintsNothing) {
  DruckFixture f;
  f.dialogOk = false;
  EXPECT_FALSE(f.druck.Drucken(f.fenster));
  EXPECT_EQ(f.dialoge, 1);
  // A cancelled dialog ends before anything is written, so not even an empty PDF may exist.
  EXPECT_FALSE(QFile::exists(f.pdf));
  EXPECT_TRUE(f.sink.shown.empty());
}

TEST(Bildschirmdruck, APrinterErrorIsShownInABox) {
  DruckFixture f;
  // The folder "fehlt" does not exist in the test directory, so the PDF cannot be written; Drucken
  // returns false and exactly one box says so.
  f.druck.printer().setOutputFileName(f.dir.filePath("fehlt/seite.pdf"));
  EXPECT_FALSE(f.druck.Drucken(f.fenster));
  ASSERT_EQ(f.sink.shown.size(), 1u);
  EXPECT_TRUE(f.sink.shown[0].text.contains("nicht gedruckt")) << f.sink.shown[0].text.toStdString();
}

TEST(Bildschirmdruck, ThePictureKeepsItsAspectRatioAndIsCentred) {
  const struct {
    QSize bild;
    QRect flaeche;
    QRect ziel;
  } faelle[] = {
      {{800, 300}, {0, 0, 1000, 1000}, {0, 312, 1000, 375}},     // wide picture: full width
      {{300, 600}, {0, 0, 1000, 1000}, {250, 0, 500, 1000}},     // tall picture: full height
      {{1600, 1200}, {10, 20, 400, 300}, {10, 20, 400, 300}},    // same ratio: the whole area
      {{1920, 1080}, {0, 0, 11000, 7800}, {0, 806, 11000, 6187}},
  };
  for (const auto& fall : faelle) {
    // For 800 x 300 in 1000 x 1000 the width limits: height 1000 * 300 / 800 = 375, top (1000 -
    // 375) / 2 = 312.5, expected as 312; the 1920 x 1080 case gives height 6187.5 and top 806.5,
    // expected as 6187 and 806.
    const QRect r = Bildschirmdruck::zielRechteck(fall.bild, fall.flaeche);
    EXPECT_EQ(r, fall.ziel) << fall.bild.width() << "x" << fall.bild.height();
    EXPECT_TRUE(fall.flaeche.contains(r));
    // The drawn shape may differ from the picture's by at most 0.01 after the whole-pixel results.
    EXPECT_NEAR(double(r.width()) / r.height(), double(fall.bild.width()) / fall.bild.height(), 0.01);
  }
}

TEST(Bildschirmdruck, ThePageShowsThePictureUndistortedInTheMiddle) {
  QImage bild(80, 30, QImage::Format_RGB32);
  bild.fill(Qt::red);
  QImage seite(1000, 1000, QImage::Format_RGB32);
  seite.fill(Qt::white);
  QPainter p(&seite);
  // 80 x 30 has the same 8:3 shape as the first case, so the picture fills 1000 x 375 from y 312
  // to 687; y 695 is white, and x 2 red shows it spans the full width.
  Bildschirmdruck::seiteMalen(p, bild, seite.rect());
  p.end();
  // 1000 x 375 from y 312: red inside, white above and below.
  for (int y : {320, 500, 680}) EXPECT_EQ(seite.pixelColor(500, y), QColor(Qt::red)) << y;
  for (int y : {5, 300, 695, 995}) EXPECT_EQ(seite.pixelColor(500, y), QColor(Qt::white)) << y;
  EXPECT_EQ(seite.pixelColor(2, 500), QColor(Qt::red));
}

TEST(Bildschirmdruck, TheCaptureShowsTheWindowAsItIs) {
  DruckFixture f;
  const QImage bild = Bildschirmdruck::aufnehmen(f.fenster);
  // Dividing by the device pixel ratio compares logical size, so a high-DPI screen still gives 800
  // x 300.
  EXPECT_EQ(bild.size() / bild.devicePixelRatio(), QSize(800, 300));
  EXPECT_EQ(bild.pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(bild.pixelColor(400, 150), QColor(Qt::white));
}

}  // namespace
