#include <gtest/gtest.h>

#include <functional>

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

// The single-column writers of the port menu, the port search and the
// read-out change their columns and nothing else of the row.
TEST(EinstellungenTest, SingleColumnWritersChangeOnlyTheirColumns) {
  DbFixture fx;
  const auto row = [&] {
    RecordSet rs = fx.db->query("SELECT * FROM SystemProperties");
    QStringList out;
    for (int i = 0; i < rs.record().count(); ++i)
      out << rs.record().fieldName(i) + "=" + rs.value(i).toString() + ":" + rs.value(i).typeName();
    return out;
  };
  struct Fall {
    const char* name;
    std::function<bool()> schreiben;
    QStringList geaendert;  // column=value
  };
  const Fall faelle[] = {
      {"fixed port 5", [&] { return Einstellungen::portSpeichern(*fx.db, false, 5); },
       {"ComAutomatisch=0", "Comport=5"}},
      {"search on", [&] { return Einstellungen::portsucheSpeichern(*fx.db); }, {"ComAutomatisch=1"}},
      {"found port 11", [&] { return Einstellungen::comportSpeichern(*fx.db, 11); }, {"Comport=11"}},
      {"read out", [&] { return Einstellungen::testerwerteSpeichern(*fx.db, 2, 17, true, true); },
       {"Language=2", "Pruefzyklen=17", "Hupe=1", "LangeKabel=1"}},
      {"read out again", [&] { return Einstellungen::testerwerteSpeichern(*fx.db, 1, 5, false, false); },
       {"Language=1", "Pruefzyklen=5", "Hupe=0", "LangeKabel=0"}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    QStringList erwartet = row();
    for (const QString& g : f.geaendert) {
      const QString spalte = g.section('=', 0, 0);
      for (QString& c : erwartet)
        if (c.startsWith(spalte + "=")) c = g + ":qlonglong";
    }
    ASSERT_TRUE(f.schreiben());
    EXPECT_EQ(row(), erwartet);
  }
  EXPECT_TRUE(fx.sink.shown.empty());
}
