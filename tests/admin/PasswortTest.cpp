/*
 * Tests password hashing and checking, and setting one tester's password in the Pruefer table.
 */
#include <gtest/gtest.h>

#include "admin/Passwort.h"
#include "admin/PrueferPasswort.h"
#include "support/TestSupport.h"

namespace {

TEST(Passwort, HashMatchesOnlyTheSamePaddedPassword) {
  struct Case {
    const char* gespeichert;
    const char* eingegeben;
    bool passt;
  } cases[] = {
      {"abc", "abc", true},
      {"abc", "abc       ", true},  // padded to ten characters
      {"abc   ", "abc", true},
      {"abc", "ABC", false},  // letter case counts
      {"abc", " abc", false},
      {"", "", true},  // the empty password is a password
      {"", "          ", true},
      {"", "x", false},
      {"0123456789", "0123456789", true},  // ten characters: nothing added
      {"0123456789", "012345678", false},
      {"Prüfer", "prüfer", false},
  };
  for (const Case& c : cases) {
    // Each stored password is hashed once and checked against the typed one; the hash must be an
    // Argon2id string.
    const QString hash = Passwort_Hashen(QString::fromUtf8(c.gespeichert));
    ASSERT_TRUE(hash.startsWith("$argon2id$")) << hash.toStdString();
    EXPECT_EQ(Passwort_Pruefen(hash, QString::fromUtf8(c.eingegeben)), c.passt)
        << "'" << c.gespeichert << "' typed as '" << c.eingegeben << "'";
  }
}

TEST(Passwort, SaltedAndNeverMatchingAnEmptyOrDamagedValue) {
  // Two hashes of the same password differ, so each hash carries its own salt.
  EXPECT_NE(Passwort_Hashen("abc"), Passwort_Hashen("abc"));
  // An empty, blank, plain-text or damaged stored value rejects even the empty password.
  for (const char* stored : {"", "          ", "abc", "$argon2id$v=19$m=65536,t=2,p=1$broken"})
    EXPECT_FALSE(Passwort_Pruefen(stored, "")) << stored;
}

// The database DbFixture creates already holds an Administrator whose password is empty.
TEST(Passwort, DeliveredAdministratorHasTheEmptyPassword) {
  DbFixture f;
  const QString hash =
      f.db->scalar("SELECT Passwort FROM Pruefer WHERE Pruefername='Administrator'").toString();
  EXPECT_TRUE(Passwort_Pruefen(hash, ""));
  EXPECT_FALSE(Passwort_Pruefen(hash, "Administrator"));
}

TEST(PrueferPasswort, SetsTheNamedTesterOnly) {
  DbFixture f;
  ASSERT_TRUE(f.db->exec("INSERT INTO Pruefer VALUES (1, 'Müller', '', ''), (2, 'Meier', '', '')"));
  QString error;
  // The name is matched ignoring letter case, umlauts included, and only that tester's row
  // changes.
  ASSERT_TRUE(PrueferPasswortSetzen(*f.db, "MÜLLER", "neu", &error)) << error.toStdString();
  EXPECT_TRUE(
      Passwort_Pruefen(f.db->scalar("SELECT Passwort FROM Pruefer WHERE Laufnummer=1").toString(), "neu"));
  EXPECT_EQ(f.db->scalar("SELECT Passwort FROM Pruefer WHERE Laufnummer=2").toString(), "");

  EXPECT_FALSE(PrueferPasswortSetzen(*f.db, "M%", "x", &error));  // a wildcard matches nothing
  EXPECT_TRUE(error.contains("no tester"));
  EXPECT_FALSE(PrueferPasswortSetzen(*f.db, "Meier", "01234567890", &error));  // the login takes ten
  // The refused eleven-character password leaves Meier's password empty.
  EXPECT_EQ(f.db->scalar("SELECT Passwort FROM Pruefer WHERE Laufnummer=2").toString(), "");
}

}  // namespace
