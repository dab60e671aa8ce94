// The diagram in the editor window as the user meets it: the lock of left
// clicks after a middle click, and the scroll bar beside a diagram taller
// than the window.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTest>
#include <QWheelEvent>

#include "app/Hilfefenster.h"
#include "app/MainDialogs.h"
#include "app/Mainform.h"
#include "cable/Bildschirmdruck.h"
#include "cable/KabeleditorForm.h"
#include "cable/PinBearbeitung.h"
#include "diagram/DiagramWidget.h"
#include "diagram/Schaltbild.h"
#include "link/LinkTestSupport.h"
#include "store/Projekte.h"
#include "support/AcceptingDialogs.h"
#include "support/TestSupport.h"

namespace {

struct FensterFixture : DbFixture {
  FakeEventPump pump;
  AcceptingDialogs dialogs{state};
  Mainform form{*db, state, *meldungen, dialogs, pump};

  explicit FensterFixture(int sprache = 1, QSize groesse = {1000, 700}, const QString& projekt = {}) {
    state.AdministratorAngemeldet = true;
    state.Sprache = sprache;
    // The stored language: the main window reads it again when it paints.
    db->exec("UPDATE SystemProperties SET Language=?", {sprache});
    // The editor opens only when a customer exists.
    db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (4, 'Kabelwerk Nord', '')");
    if (!projekt.isEmpty()) {
      db->exec("INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis) VALUES (9, ?, 4)", {projekt});
      state.AktuellerProjektname = projekt;
      state.AktuelleProjektnummer = 9;
      state.AktuellesVerzeichnis = 4;
    }
    form.setEditorFactory([this](EditorHost& host) {
      KabeleditorDienste d;
      d.db = db.get();
      d.state = &state;
      d.meldungen = meldungen.get();
      d.pump = &pump;
      d.portErzeugen = [this] { return std::make_unique<SimulatedPort>(pump); };
      d.bildschirmbreite = [] { return 14000; };
      return std::make_unique<KabeleditorForm>(host, std::move(d));
    });
    form.Form_Load();
    state.Sprache = sprache;
    form.resize(groesse);
    form.show();
    form.mnuKabeleditor_Click();
    if (!editor()) qFatal("editor not opened");
    QCoreApplication::processEvents();
  }
  KabeleditorForm* editor() { return dynamic_cast<KabeleditorForm*>(form.editor()); }
  DiagramWidget& diagramm() { return editor()->diagramm(); }
  void klick(int c, int p, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(&diagramm(), button, {}, diagramm().pinCenter(c, p));
  }
  QLabel* hinweis() { return editor()->findChild<QLabel*>(QStringLiteral("KlickSperreHinweis")); }
  QScrollBar* leiste() { return editor()->findChild<QScrollBar*>(QStringLiteral("DiagrammScrollbar")); }
};

// While a middle click locks the left clicks, the diagram says so: a
// forbidding pointer, a line of text over the diagram and its tooltip, in the
// window's language; the signs go when the lock is released.
TEST(DiagrammFenster, TheLockOfLeftClicksShowsItself) {
  const struct {
    int sprache;
    QString markiert;  // locked while a highlight is shown
    QString frei;      // locked, nothing highlighted: the next left click releases
  } faelle[] = {
      {1,
       QString::fromUtf8("Bearbeiten gesperrt: erst die Markierung mit der mittleren Maustaste auf einem "
                         "roten Pin aufheben"),
       QString::fromUtf8("Bearbeiten gesperrt: der nächste Linksklick gibt es wieder frei")},
      {2, QStringLiteral("Editing locked: first remove the highlight with the middle button on a red pin"),
       QStringLiteral("Editing locked: the next left click releases it")},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.sprache);
    FensterFixture f(fall.sprache);
    auto frei = [&] {
      EXPECT_FALSE(f.editor()->pinBearbeitung().KlickSperre);
      EXPECT_NE(f.diagramm().cursor().shape(), Qt::ForbiddenCursor);
      EXPECT_TRUE(f.diagramm().toolTip().isEmpty());
      EXPECT_TRUE(!f.hinweis() || !f.hinweis()->isVisible());
    };
    auto gesperrt = [&](const QString& text) {
      EXPECT_TRUE(f.editor()->pinBearbeitung().KlickSperre);
      EXPECT_EQ(f.diagramm().cursor().shape(), Qt::ForbiddenCursor);
      EXPECT_EQ(f.diagramm().toolTip(), text);
      ASSERT_NE(f.hinweis(), nullptr);
      EXPECT_TRUE(f.hinweis()->isVisible());
      EXPECT_EQ(f.hinweis()->text(), text);
    };
    frei();
    f.klick(1, 3);
    f.klick(2, 7);  // a connection 1/3 - 2/7
    frei();

    f.klick(1, 3, Qt::MiddleButton);  // highlights it
    gesperrt(fall.markiert);
    if (!qEnvironmentVariableIsEmpty("R5D_SHOT"))
      f.form.grab().save(qEnvironmentVariable("R5D_SHOT") + QString::number(fall.sprache) + ".png");
    f.klick(1, 10);  // no effect while locked
    gesperrt(fall.markiert);

    f.klick(2, 7, Qt::MiddleButton);  // removes the highlight; still locked
    gesperrt(fall.frei);
    f.klick(1, 10);  // releases and selects
    frei();
    EXPECT_TRUE(f.editor()->pinBearbeitung().ErsterPinGewaehlt);

    f.klick(1, 10);                    // deselect
    f.klick(1, 50, Qt::MiddleButton);  // a pin without connections locks too
    gesperrt(fall.frei);
    f.klick(1, 50);
    frei();
  }
}

// The right button shows a pin's connections in red in the window, from
// either connector, and they stay until the next click: the same pin again
// takes them away, a left click takes them away and selects.
TEST(DiagrammFenster, TheRightButtonShowsThePinsConnectionsInRed) {
  FensterFixture f;
  const QColor rot(255, 0, 0), schwarz(0, 0, 0);
  f.klick(1, 3);
  f.klick(2, 7);  // 1/3 - 2/7
  f.klick(1, 20);
  f.klick(1, 21);  // 1/20 - 1/21, another group
  const Schaltbild& bild = f.diagramm().schaltbild();
  for (const auto& [c, p, anderesC, anderesP] : {std::tuple{1, 3, 2, 7}, std::tuple{2, 7, 1, 3}}) {
    SCOPED_TRACE(testing::Message() << "connector " << c);
    f.klick(c, p, Qt::RightButton);
    for (auto [cc, pp] : {std::pair{c, p}, std::pair{anderesC, anderesP}}) {
      EXPECT_EQ(bild.pinFarbe(cc, pp), rot) << cc << "/" << pp;
      EXPECT_EQ(bild.stubFarbe(cc, pp), rot) << cc << "/" << pp;
    }
    EXPECT_EQ(bild.pinFarbe(1, 20), schwarz);
    // No lock: nothing says so.
    EXPECT_FALSE(f.editor()->pinBearbeitung().KlickSperre);
    EXPECT_TRUE(!f.hinweis() || !f.hinweis()->isVisible());
    // Still shown after the press is over and the window has painted.
    QCoreApplication::processEvents();
    EXPECT_EQ(bild.pinFarbe(anderesC, anderesP), rot);
    f.klick(c, p, Qt::RightButton);
    EXPECT_EQ(bild.pinFarbe(anderesC, anderesP), schwarz);
  }
  f.klick(2, 7, Qt::RightButton);
  f.klick(1, 50);  // takes the marks away and selects 1/50
  EXPECT_EQ(bild.pinFarbe(1, 3), schwarz);
  EXPECT_EQ(bild.pinFarbe(1, 50), rot);
  EXPECT_TRUE(f.editor()->pinBearbeitung().ErsterPinGewaehlt);
}

// F1 in the editor opens the help at the section on defining a cable.
TEST(DiagrammFenster, F1InTheEditorOpensTheSectionOnCables) {
  for (int sprache : {1, 2}) {
    SCOPED_TRACE(sprache);
    FensterFixture f(sprache);
    f.form.setProgramFolder(sourcePath("resources/help"));
    QTest::keyClick(&f.diagramm(), Qt::Key_F1);
    Hilfefenster* hilfe = f.form.hilfefenster();
    ASSERT_NE(hilfe, nullptr) << "F1 showed nothing";
    EXPECT_TRUE(hilfe->isVisible());
    EXPECT_EQ(QFileInfo(hilfe->browser()->source().toLocalFile()).fileName(),
              sprache == 1 ? "R5D-XP_D.html" : "R5D-XP_E.html");
    EXPECT_EQ(hilfe->browser()->source().fragment(), sprache == 1 ? "kabel" : "cable");
  }
}

// A scroll bar beside the diagram reaches the whole diagram on a 1080-line
// screen; bar and wheel move the same view.
TEST(DiagrammFenster, AScrollBarBesideATallDiagramGoesWithTheWheel) {
  FensterFixture f(1, {1920, 1080});
  DiagramWidget& d = f.diagramm();
  QScrollBar* bar = f.leiste();
  ASSERT_NE(bar, nullptr);
  ASSERT_LT(d.height(), d.sizeHint().height());
  EXPECT_TRUE(bar->isVisible());
  // Beside the diagram, over its whole height, inside the window.
  const QRect b = bar->geometry(), dg = d.geometry();
  EXPECT_GE(b.left(), dg.right());
  EXPECT_EQ(b.top(), dg.top());
  EXPECT_EQ(b.height(), dg.height());
  EXPECT_LE(bar->mapTo(&f.form, QPoint(b.width(), 0)).x(), f.form.width());
  // The lowest pins lie below the window until the bar is pulled down.
  EXPECT_GT(d.pinCenter(1, 48).y(), d.height());
  EXPECT_GT(d.pinCenter(2, 96).y(), d.height());

  auto wheel = [&](int delta) {
    QWheelEvent e(QPointF(50, 50), d.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&d, &e);
  };
  wheel(-360);  // three notches towards the user: 360 twips, 24 px
  EXPECT_EQ(d.Top(), -360);
  EXPECT_EQ(bar->value(), 360);

  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(d.Top(), -480);
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(d.Top(), -9300);
  for (auto [c, p] : {std::pair{1, 37}, {1, 48}, {1, 96}, {2, 85}, {2, 96}}) {
    const QPoint at = d.pinCenter(c, p);
    EXPECT_TRUE(d.rect().contains(at)) << c << "/" << p << " at " << at.y();
  }
  // From the bottom the wheel goes back up, and the bar with it.
  wheel(120);
  EXPECT_EQ(d.Top(), -9180);
  EXPECT_EQ(bar->value(), 9180);
  // Over the bar a notch moves as far as over the diagram.
  QWheelEvent ueberLeiste(QPointF(5, 50), bar->mapToGlobal(QPointF(5, 50)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(bar, &ueberLeiste);
  EXPECT_EQ(d.Top(), -9060);
  EXPECT_EQ(bar->value(), 9060);
  bar->setValue(0);
  EXPECT_EQ(d.Top(), 0);
  if (!qEnvironmentVariableIsEmpty("R5D_SHOT"))
    f.form.grab().save(qEnvironmentVariable("R5D_SHOT") + "bar.png");
}

TEST(DiagrammFenster, NoScrollBarWhenTheDiagramFits) {
  FensterFixture f(1, {1600, 1600});
  ASSERT_GE(f.diagramm().height(), f.diagramm().sizeHint().height());
  ASSERT_NE(f.leiste(), nullptr);
  EXPECT_FALSE(f.leiste()->isVisible());
  // Made smaller, the window gets its bar.
  f.form.resize(1600, 800);
  QCoreApplication::processEvents();
  EXPECT_TRUE(f.leiste()->isVisible());
}

// The printed screen page of the real window names the cable as the
// window's title does, with its customer and the date.
TEST(DiagrammFenster, ThePrintedPageNamesTheCable) {
  for (int sprache : {1, 2}) {
    FensterFixture f(sprache, {1000, 700}, QStringLiteral("Kabel 12"));
    const QString titel = sprache == 1 ? QStringLiteral("R5D-XP   Kabel: Kabel 12")
                                       : QStringLiteral("R5D-XP   Cable: Kabel 12");
    ASSERT_EQ(f.form.windowTitle(), titel);
    Bildschirmdruck druck(
        *f.meldungen, f.state, [](QPrinter&, QWidget*) { return true; },
        [&f] { return Projekte(*f.db).kundenname(f.state.AktuellesVerzeichnis); });
    const QString pdf = f.dir.filePath("seite.pdf");
    druck.printer().setOutputFormat(QPrinter::PdfFormat);
    druck.printer().setOutputFileName(pdf);
    // Printed from the editor's menu: the editor hands itself in.
    ASSERT_TRUE(druck.Drucken(*f.editor()));
    if (!qEnvironmentVariableIsEmpty("R5D_SHOT"))
      QFile::copy(pdf, qEnvironmentVariable("R5D_SHOT") + QStringLiteral("seite%1.pdf").arg(sprache));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    const QString datum = QDate::currentDate().toString(sprache == 1 ? "dd.MM.yyyy" : "yyyy-MM-dd");
    for (const QString& teil : {titel.mid(9), QStringLiteral("Kabelwerk Nord"), datum})
      EXPECT_TRUE(text.contains(teil)) << teil.toStdString() << " in\n" << text.toStdString();
  }
}

}  // namespace
