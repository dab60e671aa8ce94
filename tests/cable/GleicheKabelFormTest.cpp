/*
 * Drives the modal finder dialog over three matches. It checks which entry a double click or OK
 * returns, that Cancel or OK without a selection returns nothing, and the captions and list layout
 * in languages 1 and 2. waehlen queues a zero-delay timer before the blocking Waehlen call, so the
 * test action runs inside the dialog's own event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "cable/GleicheKabelForm.h"

namespace {

// The first two share a project name and differ only in customer; the third has customer 0 and no
// customer name.
const std::vector<GleichesKabel> Treffer{
    {11, "Kabel 7", 1, "Kunde A"}, {12, "Kabel 7", 2, "Kunde B"}, {13, "Ohne", 0, ""}};

// Runs `action` on the dialog once it is shown, then closes it whatever happened.
std::optional<GleichesKabel> waehlen(int sprache, const std::function<void(GleicheKabelForm&)>& action) {
  // The zero timer fires only once Waehlen's modal loop runs, so the active modal widget is the
  // dialog; the final reject makes Waehlen return even if the action left it open.
  QTimer::singleShot(0, [action] {
    auto* f = qobject_cast<GleicheKabelForm*>(QApplication::activeModalWidget());
    if (!f) return;
    action(*f);
    if (f->isVisible()) f->reject();
  });
  return GleicheKabelForm::Waehlen(sprache, Treffer);
}

QListWidget* liste(GleicheKabelForm& f) { return f.findChild<QListWidget*>("Liste"); }

void doppelklick(GleicheKabelForm& f, int zeile) {
  QListWidget* l = liste(f);
  const QRect r = l->visualItemRect(l->item(zeile));
  QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
  QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, r.center());
}

TEST(GleicheKabelForm, DoubleClickOrOkTakesTheEntryItsProjectBelongsTo) {
  const auto perDoppelklick = waehlen(1, [](GleicheKabelForm& f) { doppelklick(f, 1); });
  ASSERT_TRUE(perDoppelklick);
  // Row 1 holds project 12, which has the same name as row 0, so the entry is taken by row, not by
  // name.
  EXPECT_EQ(perDoppelklick->Projektnummer, 12);

  const auto perOk = waehlen(2, [](GleicheKabelForm& f) {
    liste(f)->setCurrentRow(2);
    QTest::mouseClick(f.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
  });
  ASSERT_TRUE(perOk);
  EXPECT_EQ(perOk->Projektnummer, 13);
}

TEST(GleicheKabelForm, CancelOrOkWithoutSelectionTakesNothing) {
  EXPECT_FALSE(waehlen(1, [](GleicheKabelForm& f) {
    liste(f)->setCurrentRow(0);
    QTest::mouseClick(f.findChild<QPushButton*>("AbbruchButton"), Qt::LeftButton);
  }));
  EXPECT_FALSE(waehlen(1, [](GleicheKabelForm& f) {
    liste(f)->setCurrentRow(1);
    // The current row stays set but nothing is selected, so OK must go by the selection.
    liste(f)->clearSelection();
    QTest::mouseClick(f.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
  }));
}

TEST(GleicheKabelForm, CaptionsInBothLanguagesAndAFixedWidthList) {
  struct Fall {
    int sprache;
    QString titel, kunde, projekt;
  };
  for (const Fall& fall :
       {Fall{1, "Bereits vorhandene Projekte mit gleichen Verbindungen", "Kunde:", "Projektname:"},
        Fall{2, "Already existing projects with same connections", "Customer:", "Projectname:"}}) {
    GleicheKabelForm f(fall.sprache, Treffer);
    EXPECT_EQ(f.windowTitle(), fall.titel);
    EXPECT_EQ(f.findChild<QLabel*>("KundeLabel")->text(), fall.kunde);
    EXPECT_EQ(f.findChild<QLabel*>("ProjektnameLabel")->text(), fall.projekt);
    // Columns line up only when every character is equally wide.
    const QFontMetrics m(liste(f)->font());
    EXPECT_EQ(m.horizontalAdvance(QLatin1Char('i')), m.horizontalAdvance(QLatin1Char('W')));
    EXPECT_EQ(m.horizontalAdvance(QLatin1Char(' ')), m.horizontalAdvance(QLatin1Char('M')));
    ASSERT_EQ(liste(f)->count(), 3);
    // "Kabel 7" plus 22 spaces is 29 characters, so the customer column starts at character 29.
    EXPECT_EQ(liste(f)->item(0)->text(), "Kabel 7" + QString(22, ' ') + "Kunde A");
    // The customer column begins under its label: 29 characters in.
    EXPECT_EQ(f.findChild<QLabel*>("KundeLabel")->x(), 3480 * f.logicalDpiX() / 1440);
  }
}

}  // namespace
