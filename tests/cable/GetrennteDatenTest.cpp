// The connection lists when the shared data lives on a server and the
// working tables in the bench's local file: every rule that reads one and
// writes the other runs on both engines. On the server the local file still
// has empty tables of the shared names, so a statement sent to the wrong
// database reads nothing and shows here.
#include <gtest/gtest.h>

#include "cable/Verbindungslisten.h"
#include "common/AppState.h"
#include "store/Datenbank.h"
#include "store/Kabelsuche.h"
#include "store/Kunden.h"
#include "store/Projekte.h"
#include "support/SpeicherFixture.h"

namespace {

std::vector<ConnectionRow> liste(std::initializer_list<std::array<int, 4>> kontakte) {
  std::vector<ConnectionRow> rows;
  for (const auto& k : kontakte) rows.push_back(ConnectionRow{0, k[0], k[1], k[2], k[3], false});
  return rows;
}

// Contacts of a table in row order, with Laufnummer.
std::vector<std::array<int, 5>> zeilen(Datenbank& db, const QString& tabelle) {
  std::vector<std::array<int, 5>> out;
  RecordSet rs = db.query("SELECT Laufnummer, Conn1, Pin1, Conn2, Pin2 FROM " + tabelle + " ORDER BY rowid");
  for (; !rs.eof(); rs.next())
    out.push_back({rs.value(0).toInt(), rs.value(1).toInt(), rs.value(2).toInt(), rs.value(3).toInt(),
                   rs.value(4).toInt()});
  return out;
}

struct Bank {
  explicit Bank(Engine e) : f(e), beide(*f.db, *f.lokal), projekte(*f.db, *f.lokal) {}
  SpeicherFixture f;
  Datenbanken beide;
  Projekte projekte;

  // A project with its stored list, as saving it leaves it.
  void projekt(int nr, const QString& name, int kunde, const std::vector<ConnectionRow>& rows) {
    ASSERT_TRUE(projekte.anlegen(nr, name, kunde, f.state));
    ASSERT_TRUE(
        Verbindungslisten(beide).Verbindungen_Speichern(nr, Verbindungslisten::gezeichneteListen(rows)));
  }
  void arbeitsliste(const std::vector<ConnectionRow>& rows) {
    ASSERT_TRUE(Verbindungslisten(beide).ArbeitslisteErsetzen(rows));
  }
};

using GetrennteListen = SpeicherTest;

// Saving the drawn list stores it as the project's list (shared) and makes
// it the nominal list (local); loading a project fills the working list.
TEST_P(GetrennteListen, SavedListBecomesTheNominalListAndLoadsAgain) {
  Bank b(GetParam());
  ASSERT_TRUE(b.projekte.anlegen(7, "Kabel1", 0, b.f.state));
  const auto rows = liste({{1, 5, 2, 5}, {1, 6, 2, 6}, {1, 10, 1, 11}, {2, 3, 2, 4}});
  Verbindungslisten listen(b.beide);
  ASSERT_TRUE(listen.SpeichernAlsSoll(7, Verbindungslisten::gezeichneteListen(rows)));

  // Stored in list order 1-1, 1-2, 2-2; the nominal list numbered by the
  // test point of the second contact.
  const std::vector<std::array<int, 5>> soll = {
      {11, 1, 10, 1, 11}, {101, 1, 5, 2, 5}, {102, 1, 6, 2, 6}, {100, 2, 3, 2, 4}};
  EXPECT_EQ(zeilen(*b.f.lokal, "Verbindungen_Soll"), soll);
  EXPECT_EQ(b.projekte.verbindungen(7).size(), 4u);
  if (b.f.speicher->istServer())
    EXPECT_EQ(b.f.lokal->scalar("SELECT COUNT(*) FROM Verbindungen").toInt(), 0) << "stored locally";

  ASSERT_TRUE(listen.ProjektLaden(7));
  EXPECT_EQ(zeilen(*b.f.lokal, "Verbindungen_Temp"), soll);

  // The nominal list follows the stored one when it is loaded again.
  ASSERT_TRUE(listen.Verbindungen_Speichern(7, Verbindungslisten::gezeichneteListen(liste({{1, 1, 2, 1}}))));
  ASSERT_TRUE(listen.SollverbindungenLaden(7));
  EXPECT_EQ(zeilen(*b.f.lokal, "Verbindungen_Soll"), (std::vector<std::array<int, 5>>{{97, 1, 1, 2, 1}}));
  // A project without a list leaves an empty nominal list.
  ASSERT_TRUE(listen.SollverbindungenLaden(8));
  EXPECT_TRUE(zeilen(*b.f.lokal, "Verbindungen_Soll").empty());
}

// The finder compares the local working list with the shared stored lists:
// same contacts in any order, as many rows, and the join's counting of a
// doubled row (a doubled working row matches a project only when the counts
// multiply out to the list's length).
TEST_P(GetrennteListen, FinderComparesTheWorkingListWithTheStoredLists) {
  Bank b(GetParam());
  ASSERT_TRUE(Kunden(*b.f.db).anlegen({4, QString::fromUtf8("Müller"), ""}));
  const auto a = liste({{1, 5, 2, 5}, {1, 6, 2, 6}, {1, 10, 1, 11}});
  b.projekt(1, "Gleich", 4, a);
  b.projekt(2, "Umgestellt", 0, liste({{1, 10, 1, 11}, {1, 6, 2, 6}, {1, 5, 2, 5}}));
  b.projekt(3, "Mehr", 4, liste({{1, 5, 2, 5}, {1, 6, 2, 6}, {1, 10, 1, 11}, {1, 12, 1, 13}}));
  b.projekt(4, "Weniger", 4, liste({{1, 5, 2, 5}, {1, 6, 2, 6}}));
  b.projekt(5, "Anders", 4, liste({{1, 5, 2, 5}, {1, 6, 2, 6}, {1, 10, 1, 12}}));

  struct Fall {
    const char* name;
    std::vector<ConnectionRow> arbeitsliste;
    std::vector<int> gefunden;
  } faelle[] = {
      {"same list", a, {1, 2}},
      {"one more row", liste({{1, 5, 2, 5}, {1, 6, 2, 6}, {1, 10, 1, 11}, {1, 12, 1, 13}}), {3}},
      {"reversed contacts do not match", liste({{2, 5, 1, 5}, {2, 6, 1, 6}, {1, 11, 1, 10}}), {}},
      // Three rows, one doubled: the join counts 1/5-2/5 twice, which stands
      // in for the third row of every three-row project holding 1/5-2/5 and
      // 1/6-2/6 (both engines count alike); "Weniger" has two rows only.
      {"doubled row", liste({{1, 5, 2, 5}, {1, 5, 2, 5}, {1, 6, 2, 6}}), {1, 2, 5}},
      {"empty working list", {}, {}},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    b.arbeitsliste(fall.arbeitsliste);
    std::vector<int> nummern;
    for (const GleichesKabel& k : Kabelsuche(b.beide).GleicheKabelSuchen())
      nummern.push_back(k.Projektnummer);
    EXPECT_EQ(nummern, fall.gefunden);
  }

  b.arbeitsliste(a);
  const std::vector<GleichesKabel> gefunden = Kabelsuche(b.beide).GleicheKabelSuchen();
  ASSERT_EQ(gefunden.size(), 2u);
  EXPECT_EQ(gefunden[0], (GleichesKabel{1, "Gleich", 4, QString::fromUtf8("Müller")}));
  EXPECT_EQ(gefunden[1], (GleichesKabel{2, "Umgestellt", 0, QString()}));

  // Adopting one makes it the open project with its stored list as the nominal list.
  AppState state;
  ASSERT_TRUE(Kabelsuche(b.beide).ProjektUebernehmen(2, state));
  EXPECT_EQ(state.AktuelleProjektnummer, 2);
  EXPECT_EQ(state.AktuellerProjektname, "Umgestellt");
  EXPECT_TRUE(state.ProjektGewaehlt);
  EXPECT_EQ(zeilen(*b.f.lokal, "Verbindungen_Soll"),
            (std::vector<std::array<int, 5>>{{11, 1, 10, 1, 11}, {101, 1, 5, 2, 5}, {102, 1, 6, 2, 6}}));
  // A project gone meanwhile changes nothing.
  AppState leer;
  EXPECT_FALSE(Kabelsuche(b.beide).ProjektUebernehmen(99, leer));
  EXPECT_FALSE(leer.ProjektGewaehlt);
  EXPECT_EQ(zeilen(*b.f.lokal, "Verbindungen_Soll").size(), 3u);
  EXPECT_TRUE(b.f.sink.shown.empty());
}

// The start purges the stored connections marked deleted, on either engine
// (the server's column is an integer, not a truth value).
TEST_P(GetrennteListen, StartPurgesConnectionsMarkedDeleted) {
  Bank b(GetParam());
  b.projekt(1, "P", 0, liste({{1, 5, 2, 5}, {1, 6, 2, 6}, {1, 7, 2, 7}}));
  ASSERT_TRUE(b.f.db->exec("UPDATE Verbindungen SET Geloescht=1 WHERE Pin1=6"));
  ASSERT_TRUE(b.projekte.geloeschteVerbindungenEntfernen());
  EXPECT_EQ(b.f.db->scalar("SELECT COUNT(*) FROM Verbindungen").toInt(), 2);
  EXPECT_EQ(b.f.db->scalar("SELECT COUNT(*) FROM Verbindungen WHERE Pin1=6").toInt(), 0);
  EXPECT_TRUE(b.f.sink.shown.empty());
}

R5D_AUF_BEIDEN(GetrennteListen);

}  // namespace
