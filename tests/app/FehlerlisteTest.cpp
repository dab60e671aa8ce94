// The list of a bad cable's faults under the strip: whole faults one a line
// while they fit, a "+N weitere" button opening the whole list when not.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "app/Fehlerliste.h"

namespace {

QStringList fehler(int n) {
  QStringList out;
  for (int k = 1; k <= n; ++k) out << QStringLiteral("fehlt 1/%1\u20132/%1").arg(k);
  return out;
}

// The texts shown, each checked to be whole inside the panel.
QStringList gezeigt(Fehlerliste& liste) {
  QStringList out;
  for (QLabel* l : liste.sichtbareZeilen()) {
    EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width()) << l->text().toStdString();
    EXPECT_TRUE(liste.rect().contains(l->geometry())) << l->text().toStdString();
    EXPECT_EQ(l->visibleRegion(), QRegion(l->rect())) << l->text().toStdString();
    out << l->text();
  }
  return out;
}

}  // namespace

TEST(Fehlerliste, ShowsEveryFaultOrSaysHowManyMoreThereAre) {
  const struct {
    int breite, anzahl, sprache;
    bool alle;  // every fault in the panel, no button
  } faelle[] = {
      {1400, 10, 1, true},
      {1400, 1, 2, true},
      {420, 10, 1, false},
      {420, 10, 2, false},
      {1400, 40, 1, false},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(testing::Message() << fall.breite << " px, " << fall.anzahl << " faults");
    QWidget fenster;
    fenster.resize(fall.breite, 400);
    Fehlerliste liste(&fenster);
    liste.setGeometry(0, 0, fall.breite, 100);
    fenster.show();
    liste.zeigen(fehler(fall.anzahl), fall.sprache);
    ASSERT_TRUE(liste.isVisible());
    const QStringList alle = fehler(fall.anzahl);
    const QStringList da = gezeigt(liste);
    QPushButton* mehr = liste.mehrKnopf();
    if (fall.alle) {
      EXPECT_EQ(da, alle);
      EXPECT_FALSE(mehr->isVisible());
      continue;
    }
    // The first faults whole, then the button naming the rest.
    ASSERT_TRUE(mehr->isVisible());
    ASSERT_FALSE(da.isEmpty());
    EXPECT_EQ(da, alle.mid(0, da.size()));
    const int rest = fall.anzahl - int(da.size());
    EXPECT_EQ(mehr->text(), fall.sprache == 1 ? QStringLiteral("+%1 weitere").arg(rest)
                                              : QStringLiteral("+%1 more").arg(rest));
    EXPECT_TRUE(liste.rect().contains(mehr->geometry()));
    EXPECT_EQ(mehr->visibleRegion(), QRegion(mehr->rect()));
    // Never more than three lines high.
    for (QLabel* l : liste.sichtbareZeilen()) EXPECT_LT(l->geometry().top(), mehr->geometry().bottom());
    mehr->click();
    ASSERT_NE(liste.dialog(), nullptr);
    EXPECT_TRUE(liste.dialog()->isVisible());
    auto* voll = liste.dialog()->findChild<QListWidget*>(QStringLiteral("KabelfehlerAlle"));
    ASSERT_NE(voll, nullptr);
    QStringList inListe;
    for (int i = 0; i < voll->count(); ++i) inListe << voll->item(i)->text();
    EXPECT_EQ(inListe, alle);
    // The next cable's verdict takes list and dialog away.
    liste.leeren();
    EXPECT_FALSE(liste.isVisible());
    EXPECT_FALSE(liste.dialog()->isVisible());
  }
}

// A wider window makes room: the button goes and every fault shows.
TEST(Fehlerliste, ARoomierWindowShowsTheRest) {
  QWidget fenster;
  fenster.resize(420, 300);
  Fehlerliste liste(&fenster);
  liste.setGeometry(0, 0, 420, 100);
  fenster.show();
  liste.zeigen(fehler(10), 1);
  ASSERT_TRUE(liste.mehrKnopf()->isVisible());
  fenster.resize(1600, 300);
  liste.resize(1600, liste.height());
  EXPECT_FALSE(liste.mehrKnopf()->isVisible());
  EXPECT_EQ(gezeigt(liste), fehler(10));
}
