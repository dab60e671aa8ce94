/*
 * Checks the Pruefer and Kunden stores against a fresh DbFixture database per test: small helpers
 * insert raw rows into Pruefer, Kunden and Projekte with bound parameters, the store methods are
 * called, and `count` reads back whether a numbered row still exists. The tests cover the reserved
 * administrator name, password updates only when a hash is passed, number allocation and name
 * lookup, deletion refused for rows that projects still reference, and the Kunden create, change
 * and load cycle.
 */
#include <gtest/gtest.h>

#include "store/Kunden.h"
#include "store/Pruefer.h"
#include "support/TestSupport.h"

namespace {

// A fatal ASSERT in a void helper only returns from the helper, so the calling test keeps running
// after a failed insert; the hash defaults to "h".
void addPruefer(DbFixture& f, int nr, const QString& name, const QString& hash = "h") {
  ASSERT_TRUE(
      f.db->exec("INSERT INTO Pruefer (Laufnummer, Pruefername, Passwort, Bemerkungen) VALUES (?, ?, ?, '')",
                 {nr, name, hash}));
}
void addKunde(DbFixture& f, int nr) {
  ASSERT_TRUE(
      f.db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (?, 'K', '')", {nr}));
}
// The last three numbers fill Verzeichnis, Kunde and Pruefer; the deletion test passes 9, a number
// with no row, to tie only the chosen columns to record 1.
void addProjekt(DbFixture& f, int nr, int verzeichnis, int kunde, int pruefer) {
  ASSERT_TRUE(
      f.db->exec("INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis, Kunde, Pruefer) "
                 "VALUES (?, 'P', ?, ?, ?)",
                 {nr, verzeichnis, kunde, pruefer}));
}
// The table name is spliced into the SQL and only the number is bound, so pass fixed table names
// only; for a unique number the result is 0 or 1.
int count(DbFixture& f, const QString& table, int nr) {
  return f.db->scalar(QString("SELECT COUNT(*) FROM %1 WHERE Laufnummer=?").arg(table), {nr}).toInt();
}

TEST(Pruefer, AdministratorNameIsReservedForTheDeliveredRow) {
  DbFixture f;
  Pruefer p(*f.db);
  // The fixture's database already holds the administrator row under number 32767.
  ASSERT_EQ(p.administrator(), 32767);
  // One case: the name, the number it is checked for, and whether it counts as reserved there.
  struct Case {
    QString name;
    int laufnummer;
    bool vorbehalten;
  } cases[] = {
      {"Administrator", 32767, false}, {"Administrator", 1, true},   {"administrator", 1, true},
      {"ADMINISTRATOR", 0, true},      {"Administrator ", 1, false}, {"Admin", 1, false},
      {"Administratorin", 1, false},   {"Müller", 1, false},
  };
  // The match ignores letter case but nothing else: a trailing space, "Admin" or "Administratorin"
  // are free, and under 32767 the name belongs to the row itself.
  for (const Case& c : cases) {
    EXPECT_EQ(p.nameVorbehalten(c.name, c.laufnummer), c.vorbehalten)
        << c.name.toStdString() << " " << c.laufnummer;
    // The rows below are always created under number 5, so the case that is free only under 32767
    // cannot be checked that way.
    if (c.laufnummer == 32767) continue;
    // The store itself refuses it, whoever calls.
    const Pruefer::Speichern erwartet =
        c.vorbehalten ? Pruefer::Speichern::NameVorbehalten : Pruefer::Speichern::Gespeichert;
    // A refused name must leave no row behind; the delete afterwards frees number 5 for the next
    // case.
    EXPECT_EQ(p.anlegen({5, c.name, ""}, "h"), erwartet) << c.name.toStdString();
    EXPECT_EQ(count(f, "Pruefer", 5), c.vorbehalten ? 0 : 1);
    f.db->exec("DELETE FROM Pruefer WHERE Laufnummer=5");
  }
  addPruefer(f, 1, "Hans");
  // Renaming is refused the same way, even in mixed case, and the stored name "Hans" stays.
  EXPECT_EQ(p.aendern({1, "aDMINISTRATOR", "x"}, std::nullopt), Pruefer::Speichern::NameVorbehalten);
  EXPECT_EQ(p.laden(1)->Pruefername, "Hans");
  EXPECT_EQ(p.administrator(), 32767);
}

TEST(Pruefer, ChangeWritesThePasswordOnlyWhenGiven) {
  DbFixture f;
  addPruefer(f, 1, "Hans", "alt");
  Pruefer p(*f.db);
  // std::nullopt keeps the stored hash "alt" while name and remarks change; passing "neu" then
  // replaces it.
  ASSERT_EQ(p.aendern({1, "Hans B.", "Bemerkung"}, std::nullopt), Pruefer::Speichern::Gespeichert);
  EXPECT_EQ(p.passwortHash(1), "alt");
  EXPECT_EQ(p.laden(1)->Pruefername, "Hans B.");
  EXPECT_EQ(p.laden(1)->Bemerkungen, "Bemerkung");
  ASSERT_EQ(p.aendern({1, "Hans B.", ""}, QString("neu")), Pruefer::Speichern::Gespeichert);
  EXPECT_EQ(p.passwortHash(1), "neu");
}

TEST(Pruefer, NewNumberAndNameLookup) {
  DbFixture f;
  Pruefer p(*f.db);
  EXPECT_EQ(p.neueLaufnummer(), 1);  // only the administrator
  f.db->exec("UPDATE Pruefer SET Laufnummer=5 WHERE Pruefername='Administrator'");
  for (int i = 1; i <= 4; ++i) addPruefer(f, i, i == 2 ? "anna" : i == 3 ? "Anna" : "X");
  // With 1 to 5 taken the next is 6; earlier the administrator's 32767 alone did not push the
  // first number past 1.
  EXPECT_EQ(p.neueLaufnummer(), 6);  // 5 is the administrator's
  EXPECT_EQ(p.laufnummern(), (std::vector<int>{1, 2, 3, 4, 5}));
  // "anna" and "Anna" both match but "X" does not; the exact spelling (number 3) comes before the
  // folded one (number 2).
  const std::vector<Stammsatz> gleich = p.namensgleiche("Anna");
  ASSERT_EQ(gleich.size(), 2u);
  EXPECT_EQ(gleich[0].Laufnummer, 3);  // the exact match first
  EXPECT_EQ(gleich[1].Laufnummer, 2);
}

// Each case builds its own database with customer 1, tester 1 and one project whose three columns
// decide which record is in use, e.g. "tester free" sets Verzeichnis and Kunde to 1 yet tester 1
// still goes.
TEST(StammdatenLoeschen, RowsInUseStayAndSayWhy) {
  struct Case {
    const char* label;
    bool kunde;  // Kunden, else Pruefer
    int laufnummer;
    int projVerzeichnis, projKunde, projPruefer;
    Loeschergebnis erwartet;
    int meldung, titel;
  } cases[] = {
      {"customer free", true, 1, 9, 9, 9, Loeschergebnis::Geloescht, 0, 0},
      {"customer in report data", true, 1, 9, 1, 9, Loeschergebnis::Gesperrt, 21, 37},
      {"customer holding projects", true, 1, 1, 9, 9, Loeschergebnis::Gesperrt, 21, 37},
      {"tester free", false, 1, 1, 1, 9, Loeschergebnis::Geloescht, 0, 0},
      {"tester in report data", false, 1, 9, 9, 1, Loeschergebnis::Gesperrt, 22, 38},
      {"administrator", false, 32767, 9, 9, 9, Loeschergebnis::Gesperrt, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DbFixture f;
    addKunde(f, 1);
    addPruefer(f, 1, "Hans");
    addProjekt(f, 1, c.projVerzeichnis, c.projKunde, c.projPruefer);
    Kunden kunden(*f.db);
    Pruefer pruefer(*f.db);
    const QString table = c.kunde ? "Kunden" : "Pruefer";
    // The check asked beforehand must agree with the delete: a lock is reported exactly when the
    // delete is refused.
    const std::optional<Loeschsperre> vorab =
        c.kunde ? kunden.loeschsperre(c.laufnummer) : pruefer.loeschsperre(c.laufnummer);
    EXPECT_EQ(vorab.has_value(), c.erwartet == Loeschergebnis::Gesperrt);
    // Starting at -1 shows that the store really wrote both numbers, including the zeros for the
    // administrator.
    Loeschsperre sperre{-1, -1};
    const Loeschergebnis r =
        c.kunde ? kunden.loeschen(c.laufnummer, &sperre) : pruefer.loeschen(c.laufnummer, &sperre);
    EXPECT_EQ(r, c.erwartet);
    EXPECT_EQ(count(f, table, c.laufnummer), r == Loeschergebnis::Geloescht ? 0 : 1);
    if (r == Loeschergebnis::Gesperrt) {
      EXPECT_EQ(sperre.meldung, c.meldung);
      EXPECT_EQ(sperre.titel, c.titel);
    }
    // The store reports a lock only through `sperre` and shows no message box itself.
    EXPECT_TRUE(f.sink.shown.empty());
  }
}

TEST(Kunden, NumbersRowsAndChanges) {
  DbFixture f;
  Kunden k(*f.db);
  EXPECT_EQ(k.neueLaufnummer(), 1);
  // A row with a negative number neither raises the next number nor appears in `laufnummern`.
  ASSERT_TRUE(f.db->exec("INSERT INTO Kunden (Laufnummer, Pruefername) VALUES (-3, 'Alt')"));
  EXPECT_EQ(k.neueLaufnummer(), 1);  // hidden rows never lend their number
  EXPECT_TRUE(k.laufnummern().empty());
  // Quote, percent, underscore, wildcard characters and a line break in name and remarks must be
  // stored without failing.
  ASSERT_TRUE(k.anlegen({1, "O'Brien 100%_*?", "Zeile 1\nZeile 2"}));
  ASSERT_TRUE(k.anlegen({2, "Zwei", ""}));
  EXPECT_EQ(k.neueLaufnummer(), 3);
  ASSERT_TRUE(k.aendern({1, "Neu", "B"}));
  const auto eins = k.laden(1);
  ASSERT_TRUE(eins);
  EXPECT_EQ(eins->Pruefername, "Neu");
  EXPECT_EQ(eins->Bemerkungen, "B");
  EXPECT_EQ(k.laden(2)->Pruefername, "Zwei");
  // A number without a row gives an empty result instead of a record.
  EXPECT_FALSE(k.laden(7));
  EXPECT_EQ(k.laufnummern(), (std::vector<int>{1, 2}));
}

}  // namespace
