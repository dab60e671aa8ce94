/*
 * Checks on both database engines that Meldungen takes the text from Messages and the title from
 * Titels in the column chosen by `state.Sprache`, and passes them with the flags to the fixture's
 * sink, which records every box and answers queries.
 */
#include <gtest/gtest.h>

#include "support/SpeicherFixture.h"

namespace {

using MeldungenStore = SpeicherTest;

TEST_P(MeldungenStore, TextAndTitleFollowTheLanguage) {
  SpeicherFixture f(GetParam());
  // The rows replaced in a form both engines take.
  ASSERT_TRUE(f.db->exec("DELETE FROM Messages WHERE MessageNumber=26"));
  ASSERT_TRUE(f.db->exec("INSERT INTO Messages VALUES (26, 'Kein Tester', 'No tester')"));
  ASSERT_TRUE(f.db->exec("DELETE FROM Titels WHERE TitelNumber=42"));
  ASSERT_TRUE(f.db->exec("INSERT INTO Titels VALUES (42, 'Tester', 'Tester link')"));
  // Language 1 picks the first text column and 2 the second; language 0 yields an empty text and
  // title, as the third recorded box shows.
  f.state.Sprache = 1;
  f.meldungen->Meldung_Anzeigen(26, 42, 16);
  f.state.Sprache = 2;
  // The sink is told in advance which answer the next query gets, and Meldung_Abfragen returns it
  // unchanged.
  f.sink.answerNext(MsgAnswer::No);
  EXPECT_EQ(f.meldungen->Meldung_Abfragen(26, 42, 292), MsgAnswer::No);
  f.state.Sprache = 0;
  f.meldungen->Meldung_Anzeigen(26, 42, 16);

  ASSERT_EQ(f.sink.shown.size(), 3u);
  EXPECT_EQ(f.sink.shown[0].text, "Kein Tester");
  EXPECT_EQ(f.sink.shown[0].title, "Tester");
  EXPECT_EQ(f.sink.shown[0].flags, 16);
  EXPECT_EQ(f.sink.shown[1].text, "No tester");
  EXPECT_EQ(f.sink.shown[1].title, "Tester link");
  EXPECT_EQ(f.sink.shown[1].flags, 292);
  EXPECT_TRUE(f.sink.shown[2].text.isEmpty());
  EXPECT_TRUE(f.sink.shown[2].title.isEmpty());
}

TEST_P(MeldungenStore, MissingNumberNamesTheNumberInsteadOfAnEmptyBox) {
  SpeicherFixture f(GetParam());
  f.state.Sprache = 2;
  // Neither number has a row, so both the text and the title must mention the number that was
  // asked for.
  f.meldungen->Meldung_Anzeigen(999, 998, 16);
  ASSERT_EQ(f.sink.shown.size(), 1u);
  EXPECT_TRUE(f.sink.shown[0].text.contains("999"));
  EXPECT_TRUE(f.sink.shown[0].title.contains("998"));
}

R5D_AUF_BEIDEN(MeldungenStore);

}  // namespace
