// The simulator's control panel drives the simulated tester (offscreen).
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "PanelPlatz.h"
#include "SimPanel.h"
#include "sim/Cable.h"
#include "sim/SimTester.h"

namespace {

struct PanelFixture {
  sim::SimTester tester;
  SimPanel panel{tester, QStringLiteral(R5D_SAMPLE_CABLE)};
  void klick(const char* name) {
    auto* b = panel.findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    b->click();
  }
  QString zeile() { return panel.findChild<QLabel*>("zustand")->text(); }
};

sim::Partners beispiel() {
  QString error;
  return sim::loadCableFile(QStringLiteral(R5D_SAMPLE_CABLE), &error)->partners();
}

TEST(SimPanel, ButtonsPlugTheSampleAndItsFaultyVariants) {
  struct Fall {
    const char* knopf;
    // Points whose reading differs from the sample cable's (cycle 0 and 1).
    std::function<void(const sim::Partners& z0, const sim::Partners& z1)> pruefen;
    const char* zeile;
  } faelle[] = {
      {"beispiel",
       [](const sim::Partners& z0, const sim::Partners& z1) {
         EXPECT_EQ(z0, beispiel());
         EXPECT_EQ(z1, beispiel());
       },
       "Plugged: sample cable."},
      {"ohneDraht",  // 1/1-2/1 gone: 2/1 names itself
       [](const sim::Partners& z0, const sim::Partners&) {
         sim::Partners erwartet = beispiel();
         erwartet[96] = 97;
         EXPECT_EQ(z0, erwartet);
       },
       "Plugged: sample cable without 1/1\u20132/1."},
      {"extradraht",  // the first free contacts joined: 1/22 names 1/21
       [](const sim::Partners& z0, const sim::Partners&) {
         sim::Partners erwartet = beispiel();
         erwartet[21] = 21;
         EXPECT_EQ(z0, erwartet);
       },
       "Plugged: sample cable with extra 1/21\u20131/22."},
      {"wackel",  // 1/1 drops out in every second cycle
       [](const sim::Partners& z0, const sim::Partners& z1) {
         EXPECT_EQ(z0, beispiel());
         EXPECT_NE(z1, beispiel());
         EXPECT_EQ(z1[96], 97);
       },
       "Plugged: sample cable, 1/1 loose."},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.knopf);
    PanelFixture f;
    f.klick(fall.knopf);
    ASSERT_TRUE(f.tester.plugged());
    fall.pruefen(f.tester.reading(0), f.tester.reading(1));
    EXPECT_TRUE(f.zeile().startsWith(QString::fromUtf8(fall.zeile))) << f.zeile().toStdString();
    // Unplugging empties the fixture, loose contacts included.
    f.klick("ziehen");
    EXPECT_FALSE(f.tester.plugged());
    EXPECT_EQ(f.tester.reading(1), sim::identityPartners());
    EXPECT_TRUE(f.zeile().startsWith("No cable plugged.")) << f.zeile().toStdString();
  }
}

TEST(SimPanel, CableFileOfOnesChoiceAndTesterOff) {
  PanelFixture f;
  QTemporaryDir dir;
  const QString gut = dir.filePath("kabel.txt"), schlecht = dir.filePath("kaputt.txt");
  QFile a(gut), b(schlecht);
  ASSERT_TRUE(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
  a.write("# two contacts\n1/3 1/4\n");
  b.write("1/3 9/4\n");
  a.close();
  b.close();

  f.panel.dateiWaehlen = [&] { return gut; };
  f.klick("datei");
  ASSERT_TRUE(f.tester.plugged());
  EXPECT_EQ(f.tester.reading(0)[3], 3);
  EXPECT_TRUE(f.zeile().startsWith("Plugged: kabel.txt."));

  // A bad file plugs nothing and says why.
  f.panel.dateiWaehlen = [&] { return schlecht; };
  f.klick("datei");
  EXPECT_EQ(f.tester.reading(0)[3], 3);
  EXPECT_TRUE(f.zeile().contains("Error:")) << f.zeile().toStdString();

  // The tester switched off answers nothing, then on again.
  f.klick("anAus");
  EXPECT_TRUE(f.tester.faults.silent);
  EXPECT_TRUE(f.zeile().contains("Tester off (silent)"));
  f.tester.receive(QByteArray("\x02HJ\x03"));
  EXPECT_EQ(f.tester.pendingOutput(), 0);
  f.klick("anAus");
  EXPECT_FALSE(f.tester.faults.silent);
  f.tester.receive(QByteArray("\x02HJ\x03"));
  EXPECT_GT(f.tester.pendingOutput(), 0);
}

// The panel stands at the right edge of the screen, in the column the
// program's maximised window leaves free: the two never overlap.
TEST(SimPanel, ThePanelStandsBesideTheProgramsWorkArea) {
  const struct {
    QRect bildschirm;
    QSize rahmen;
  } faelle[] = {
      {{0, 0, 1920, 1080}, {282, 246}},
      {{0, 0, 1280, 1024}, {300, 260}},
      {{1920, 0, 2560, 1440}, {282, 246}},  // a second screen to the right of the first
  };
  for (const auto& fall : faelle) {
    const QRect panel(panelplatz::ort(fall.bildschirm, fall.rahmen), fall.rahmen);
    const QRect frei = panelplatz::arbeitsflaeche(fall.bildschirm, fall.rahmen.width());
    EXPECT_TRUE(fall.bildschirm.contains(panel)) << panel.x();
    EXPECT_TRUE(fall.bildschirm.contains(frei));
    EXPECT_FALSE(frei.intersects(panel)) << frei.right() << " " << panel.left();
    // Nothing of the screen is lost between them.
    EXPECT_EQ(frei.right() + 1, panel.left());
    EXPECT_EQ(panel.right(), fall.bildschirm.right());
    EXPECT_EQ(frei.height(), fall.bildschirm.height());
  }
}

}  // namespace
