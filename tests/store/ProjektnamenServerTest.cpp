// Finding a project by name on the server reads the matching rows only, not
// every project: opening a project for a test series and reading its
// colours must not slow down as the shared store grows.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <functional>

#include "store/Datenbank.h"
#include "store/Projekte.h"
#include "support/SpeicherFixture.h"

namespace {

using ProjektnamenServer = SpeicherTest;

// Rows of Projekte this session has read (scans and index fetches) and not
// yet reported to the statistics.
int gelesen(Datenbank& db) {
  QSqlQuery q(db.sql());
  if (!q.exec(QStringLiteral("SELECT seq_tup_read + COALESCE(idx_tup_fetch, 0) FROM pg_stat_xact_user_tables "
                             "WHERE relname = 'projekte'")) ||
      !q.next()) {
    ADD_FAILURE() << "no statistics for projekte";
    return -1;
  }
  return q.value(0).toInt();
}

TEST_P(ProjektnamenServer, LookupsByNameReadOnlyTheMatchingProjects) {
  SpeicherFixture f(GetParam());
  ASSERT_TRUE(f.db->istServer());
  constexpr int Projekte_ = 2000;
  ASSERT_TRUE(f.db->transaction([&] {
    for (int n = 1; n <= Projekte_; ++n)
      if (!f.db->exec("INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis, NormalFarbe) VALUES "
                      "(?, ?, ?, ?)",
                      {n, QStringLiteral("Kabel %1").arg(n), n % 4, n}))
        return false;
    return true;
  }));
  // "Müller-Kabel" under two customers: found regardless of letter case.
  ASSERT_TRUE(
      f.db->exec("INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis, NormalFarbe) VALUES "
                 "(5001, 'Müller-Kabel', 1, 11), (5002, 'MÜLLER-KABEL', 2, 22)"));
  QSqlQuery(f.db->sql()).exec(QStringLiteral("ANALYZE Projekte"));

  Projekte p(*f.db, *f.lokal);
  const struct {
    const char* was;
    std::function<bool()> suchen;  // true when it found what it should
    int treffer;                   // rows that match the name
  } faelle[] = {
      {"every customer's project of the name",
       [&] {
         const auto e = p.findenUeberall("müller-kabel");
         return e.size() == 2 && e[0].Projektnummer == 5001 && e[1].Projektnummer == 5002;
       },
       2},
      {"the customer's project of the name", [&] { return p.finden("Kabel 77", 1) == 77; }, 1},
      {"the project's colours, the customer's own first",
       [&] { return p.farbwerte("müller-KABEL", 2)[0] == 22; }, 2},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.was);
    int zeilen = -1;
    bool gefunden = false;
    // The planner may prefer a scan on a small table; with scans made dear
    // it takes an index when one serves the name, else it reads them all.
    ASSERT_TRUE(f.db->transaction([&] {
      QSqlQuery(f.db->sql()).exec(QStringLiteral("SET LOCAL enable_seqscan = off"));
      // The counts are the session's not yet reported ones: taken before and after.
      const int vorher = gelesen(*f.db);
      gefunden = fall.suchen();
      zeilen = gelesen(*f.db) - vorher;
      return true;
    }));
    EXPECT_TRUE(gefunden);
    EXPECT_GE(zeilen, 1);
    // A scan reads hundreds (a customer's projects) or all of them.
    EXPECT_LE(zeilen, fall.treffer) << "read " << zeilen << " of " << Projekte_ + 2 << " projects";
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, ProjektnamenServer, ::testing::Values(Engine::Server), engineName);

}  // namespace
