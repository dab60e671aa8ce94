#include <gtest/gtest.h>

#include "store/Kunden.h"
#include "store/Projekte.h"
#include "store/Pruefer.h"
#include "support/SpeicherFixture.h"

// Which customer a typed name stands for, the same on both engines: the exact
// name wins; otherwise one name equal regardless of letter case and umlauts;
// several equally good matches are ambiguous and name the candidates.

namespace {

using Kundenwahlen = SpeicherTest;

TEST_P(Kundenwahlen, ExactNameFirstThenTheOnlyFoldedOneElseAmbiguous) {
  SpeicherFixture f(GetParam());
  for (const auto& [nr, name] : std::vector<std::pair<int, QString>>{
           {1, "Müller"}, {2, "MÜLLER"}, {3, "Schmidt"}, {4, "Weiß"}, {5, "WEISS"}, {6, "Doppelt"}, {7, "Doppelt"}})
    ASSERT_TRUE(f.db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (?, ?, '')", {nr, name}));
  using E = Kundenwahl::Ergebnis;
  const struct {
    QString name;
    E ergebnis;
    int nummer;                // when found
    std::vector<int> kandidaten;  // when ambiguous
  } faelle[] = {
      {"Müller", E::Gefunden, 1, {}},
      {"MÜLLER", E::Gefunden, 2, {}},
      {"müller", E::Mehrdeutig, 0, {1, 2}},
      {"SCHMIDT", E::Gefunden, 3, {}},
      {"schmidt", E::Gefunden, 3, {}},
      {"WEISS", E::Gefunden, 5, {}},
      {"Doppelt", E::Mehrdeutig, 0, {6, 7}},
      {"doppelt", E::Mehrdeutig, 0, {6, 7}},
      {"M%", E::Keiner, 0, {}},
      {"Meier", E::Keiner, 0, {}},
  };
  Kunden kunden(*f.db);
  Projekte projekte(*f.db, *f.lokal);
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.name.toStdString());
    const Kundenwahl w = kunden.waehlen(fall.name);
    EXPECT_EQ(w.ergebnis, fall.ergebnis);
    std::vector<int> kandidaten;
    for (const Stammsatz& k : w.kandidaten) kandidaten.push_back(k.Laufnummer);
    EXPECT_EQ(kandidaten, fall.kandidaten);
    if (fall.ergebnis == E::Gefunden) {
      EXPECT_EQ(w.laufnummer, fall.nummer);
      EXPECT_TRUE(w.fehler(fall.name).isEmpty());
      EXPECT_EQ(projekte.kundennummer(fall.name), fall.nummer);
    } else {
      EXPECT_FALSE(projekte.kundennummer(fall.name));
    }
    if (fall.ergebnis == E::Mehrdeutig) {
      for (const Stammsatz& k : w.kandidaten) {
        EXPECT_TRUE(w.fehler(fall.name).contains(k.Pruefername));
      }
    }
  }
}

// The commands' add refuses a name that is there regardless of letter case;
// the dialogs' anlegenNeu does not.
TEST_P(Kundenwahlen, AddingWithAUniqueNameRefusesAFoldedTwin) {
  SpeicherFixture f(GetParam());
  Kunden kunden(*f.db);
  Stammsatz a{0, "Müller", ""};
  ASSERT_EQ(kunden.anlegenNeuEindeutig(a), Kunden::Neu::Angelegt);
  EXPECT_EQ(a.Laufnummer, 1);
  Stammsatz b{0, "MÜLLER", ""};
  EXPECT_EQ(kunden.anlegenNeuEindeutig(b), Kunden::Neu::NameVergeben);
  EXPECT_EQ(b.Laufnummer, 0);
  EXPECT_TRUE(kunden.anlegenNeu(b));
  EXPECT_EQ(b.Laufnummer, 2);

  Pruefer pruefer(*f.db);
  Stammsatz p{0, "Anna", ""};
  ASSERT_EQ(pruefer.anlegenNeu(p, "h", true), Pruefer::Speichern::Gespeichert);
  Stammsatz q{0, "ANNA", ""};
  EXPECT_EQ(pruefer.anlegenNeu(q, "h", true), Pruefer::Speichern::NameVergeben);
  Stammsatz admin{0, "administrator", ""};
  EXPECT_EQ(pruefer.anlegenNeu(admin, "h", true), Pruefer::Speichern::NameVorbehalten);
  EXPECT_EQ(pruefer.anlegenNeu(q, "h"), Pruefer::Speichern::Gespeichert);
}

R5D_AUF_BEIDEN(Kundenwahlen);

}  // namespace
