/*
 * Seeds customers and projects into a fresh database, then looks up each case with
 * Pruefprojekt::finden by project name and an optional customer name. Every case either gets the
 * expected project number and Protokoll flag or fails with the exact error text.
 */
#include <gtest/gtest.h>

#include "store/Datenbank.h"
#include "support/TestSupport.h"
#include "testing/Pruefprojekt.h"

namespace {

// Projects by name, with or without their customer: one match is the
// project, none or several is the reason why not.
TEST(Pruefprojekt, FindsOneProjectByNameOrSaysWhyNot) {
  // With nummer 0 the lookup must fail with exactly fehler; otherwise it must return that project
  // with the given Protokoll flag.
  struct Case {
    const char* name;
    const char* kunde;
    int nummer;  // 0: not found
    const char* fehler;
    bool protokoll;
  };
  const Case cases[] = {
      {"Einzel", "", 4, "", true},
      {"EINZEL", "müller", 4, "", true},
      {"Einzel", "Meier", 0, "no project named 'Einzel' for customer 'Meier'", false},
      {"Fehlt", "", 0, "no project named 'Fehlt'", false},
      {"Doppelt", "", 0, "several projects are named 'Doppelt'; name the customer with --customer", false},
      {"doppelt", "Meier", 6, "", false},
      {"Zwilling", "Müller", 0, "several projects are named 'Zwilling'; name the customer with --customer", false},
      {"Einzel", "Niemand", 0, "no customer named 'Niemand'", false},
      // The exact customer name wins over one that differs in letter case only.
      {"Einzel", "Gleich", 0, "no project named 'Einzel' for customer 'Gleich'", false},
      {"Einzel", "GLEICH", 0,
       "the customer name 'GLEICH' is ambiguous: 'Gleich' (number 3), 'gleich' (number 4); give the name exactly",
       false},
      {"Einz%", "", 0, "no project named 'Einz%'", false},
  };
  DbFixture f;
  // Verzeichnis holds the customer's Laufnummer: the two Doppelt projects sit under Müller and
  // Meier, so naming Meier picks 6. Zwilling and zwilling both sit under Müller, so they stay
  // ambiguous.
  for (const char* sql :
       {"INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (1, 'Müller', ''), (2, 'Meier', ''), "
        "(3, 'Gleich', ''), (4, 'gleich', '')",
        "INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis, Protokoll) VALUES (4, 'Einzel', 1, 1), "
        "(5, 'Doppelt', 1, 1), (6, 'Doppelt', 2, 0), (8, 'Zwilling', 1, 0), (9, 'zwilling', 1, 1)"})
    ASSERT_TRUE(f.db->exec(sql)) << sql;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.kunde);
    QString fehler;
    const auto p = Pruefprojekt::finden(*f.db, QString::fromUtf8(c.name), QString::fromUtf8(c.kunde), &fehler);
    if (c.nummer == 0) {
      EXPECT_FALSE(p);
      EXPECT_EQ(fehler, QString::fromUtf8(c.fehler));
      continue;
    }
    ASSERT_TRUE(p) << fehler.toStdString();
    EXPECT_EQ(p->Projektnummer, c.nummer);
    // Compared lowercased because the lookup ignores letter case: "EINZEL" finds 'Einzel'.
    EXPECT_EQ(p->Projektname.toLower(), QString::fromUtf8(c.name).toLower());
    EXPECT_EQ(p->Protokoll, c.protokoll);
  }
  // A failed lookup reports only through fehler, never through a message box.
  EXPECT_TRUE(f.sink.shown.empty());
}

}  // namespace
