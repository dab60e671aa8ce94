#include <gtest/gtest.h>

#include "store/Datenbank.h"
#include "store/Einstellungen.h"
#include "support/TestSupport.h"

TEST(EinstellungenTest, DeliveredRowReadsAndEveryColumnRoundTrips) {
  DbFixture fx;
  auto e = Einstellungen::laden((*fx.db));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Language, 1);
  EXPECT_TRUE(e->ComAutomatisch);
  EXPECT_EQ(e->Pruefzyklen, 5);
  EXPECT_TRUE(e->NormalFarbe.isValid());

  Einstellungen neu = *e;
  neu.Language = 2;
  neu.ComAutomatisch = false;
  neu.Comport = 7;
  neu.Pruefzyklen = 42;
  // Flags differ from each other, so two swapped columns show.
  neu.LangeKabel = true;
  neu.Hupe = false;
  neu.Protokoll = true;
  neu.Lieferant = QStringLiteral("O'Brien; DROP TABLE Kunden");
  neu.Kunde = 3;
  neu.Pruefer = 4;
  neu.NormalFarbe = QColor(1, 2, 3);
  neu.Kurzschlussfarbe = QColor(4, 5, 6);
  neu.UnterbrechungFarbe = QColor(7, 8, 9);
  neu.WackelkontaktFarbe = QColor(10, 11, 12);
  neu.JunctionFarbe = QColor(255, 0, 128);
  ASSERT_TRUE(neu.speichern((*fx.db)));
  auto back = Einstellungen::laden((*fx.db));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Language, 2);
  EXPECT_FALSE(back->ComAutomatisch);
  EXPECT_EQ(back->Comport, 7);
  EXPECT_EQ(back->Pruefzyklen, 42);
  EXPECT_TRUE(back->LangeKabel);
  EXPECT_FALSE(back->Hupe);
  EXPECT_TRUE(back->Protokoll);
  EXPECT_EQ(back->Lieferant, neu.Lieferant);
  EXPECT_EQ(back->Kunde, 3);
  EXPECT_EQ(back->Pruefer, 4);
  EXPECT_EQ(back->NormalFarbe, QColor(1, 2, 3));
  EXPECT_EQ(back->Kurzschlussfarbe, QColor(4, 5, 6));
  EXPECT_EQ(back->UnterbrechungFarbe, QColor(7, 8, 9));
  EXPECT_EQ(back->WackelkontaktFarbe, QColor(10, 11, 12));
  EXPECT_EQ(back->JunctionFarbe, QColor(255, 0, 128));
  EXPECT_EQ((*fx.db).scalar(QStringLiteral("SELECT JunctionFarbe FROM SystemProperties")).toLongLong(),
            255 + 65536 * 128);

  ASSERT_TRUE(Einstellungen::portSpeichern((*fx.db), true, 9));
  ASSERT_TRUE(Einstellungen::spracheSpeichern((*fx.db), 1));
  back = Einstellungen::laden((*fx.db));
  EXPECT_TRUE(back->ComAutomatisch);
  EXPECT_EQ(back->Comport, 9);
  EXPECT_EQ(back->Language, 1);
  EXPECT_EQ(back->Pruefzyklen, 42);
}

TEST(EinstellungenTest, LanguageAloneFollowsTheStoredRow) {
  DbFixture fx;
  EXPECT_EQ(Einstellungen::sprache(*fx.db), std::optional<int>(1));
  ASSERT_TRUE(Einstellungen::spracheSpeichern(*fx.db, 2));
  EXPECT_EQ(Einstellungen::sprache(*fx.db), std::optional<int>(2));
  ASSERT_TRUE(fx.db->exec("DELETE FROM SystemProperties"));
  EXPECT_EQ(Einstellungen::sprache(*fx.db), std::nullopt);
  EXPECT_TRUE(fx.sink.shown.empty());
}
