/*
 * Checks the Projekte store on a fresh DbFixture database: project numbers, saving under a name
 * with settings and connections, and customer and project lists. `speichernUnter` takes the
 * project name, customer number, state and a callback that writes the connections for the number
 * chosen. The test expects the save to replace a project with the same name for that customer
 * ignoring letter case, and to keep the stored project unchanged when the callback fails.
 */
#include <gtest/gtest.h>

#include "store/Datenbank.h"
#include "store/Projekte.h"
#include "support/TestSupport.h"

namespace {

void kunde(DbFixture& f, int nr, const QString& name) {
  ASSERT_TRUE(
      f.db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (?, ?, '')", {nr, name}));
}

int anzahl(DbFixture& f, const QString& sql, const QVariantList& p = {}) {
  return f.db->scalar(sql, p).toInt();
}

// Stores two connections for the project.
bool zweiVerbindungen(DbFixture& f, int nummer) {
  return f.db->exec(
      "INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (?,1,5,2,7), (?,1,2,1,7)",
      {nummer, nummer});
}

TEST(ProjekteTest, NumbersCountOverAllCustomersAndAreReusedOnlyAtTheTop) {
  DbFixture f;
  Projekte p(*f.db);
  EXPECT_EQ(p.naechsteNummer(), 1);
  // `n % 2` alternates the customer between 1 and 0, so the numbers count over all customers.
  for (int n : {1, 2, 3, 7}) ASSERT_TRUE(p.anlegen(n, QString("P%1").arg(n), n % 2, f.state));
  EXPECT_EQ(p.naechsteNummer(), 8);
  ASSERT_TRUE(zweiVerbindungen(f, 7));
  ASSERT_TRUE(zweiVerbindungen(f, 3));
  ASSERT_TRUE(p.loeschen(7));
  // After 1, 2, 3 and 7 the next is 8; deleting 7 makes it 4, since the gap from 4 to 6 is reused
  // only once it lies at the top.
  EXPECT_EQ(p.naechsteNummer(), 4);
  EXPECT_EQ(anzahl(f, "SELECT COUNT(*) FROM Verbindungen WHERE Projektnummer=7"), 0);
  EXPECT_EQ(anzahl(f, "SELECT COUNT(*) FROM Verbindungen WHERE Projektnummer=3"), 2);
  EXPECT_FALSE(p.laden(7));
}

TEST(ProjekteTest, SaveAsWritesTheRowFromSettingsAndDefaultsAndOverwritingKeepsTheNumber) {
  DbFixture f;
  kunde(f, 1, "Kunde A");
  kunde(f, 2, "Kunde B");
  Projekte p(*f.db);
  ASSERT_TRUE(p.anlegen(4, "Anderes", 2, f.state));
  // Project fields come from SystemProperties; the doubled quote is SQL escaping, and a NULL
  // colour must stay NULL.
  ASSERT_TRUE(
      f.db->exec("UPDATE SystemProperties SET Pruefzyklen=9, Lieferant='Lief''erant', Hupe=1, "
                 "NormalFarbe=123, JunctionFarbe=NULL"));
  f.state.Vorgabe_Adapter = "Ad";
  f.state.Vorgabe_Kunde = "12";
  f.state.Vorgabe_Pruefer = "3";

  const QString name = "Kabel 'X' 50%_*?#";
  // The callback receives the number chosen for the new row, 5 here, after project 4.
  const auto erst = p.speichernUnter(name, 1, f.state, [&](int n) { return zweiVerbindungen(f, n); });
  ASSERT_EQ(erst, 5);
  auto row = p.laden(5);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->Projektname, name);
  EXPECT_EQ(row->Verzeichnis, 1);
  EXPECT_EQ(row->Adapter, "Ad");
  EXPECT_EQ(row->Kabelbezeichnung, "");
  EXPECT_EQ(row->Kunde, 12);
  EXPECT_EQ(row->Pruefer, 3);
  EXPECT_EQ(row->Pruefzyklen, 9);
  EXPECT_EQ(row->Lieferant, "Lief'erant");
  EXPECT_TRUE(row->Hupe);
  EXPECT_FALSE(row->LangeKabel);
  EXPECT_EQ(row->NormalFarbe, 123);
  EXPECT_TRUE(f.db->scalar("SELECT JunctionFarbe IS NULL FROM Projekte WHERE Projektnummer=5").toBool());
  EXPECT_EQ(row->Steckertyp1, 1);
  // The working list holds the stored rows, numbered by the second contact.
  EXPECT_EQ(anzahl(f, "SELECT COUNT(*) FROM Verbindungen_Temp"), 2);
  // With Pin2 7 in both rows, Conn2 2 gives Laufnummer 103 and Conn2 1 gives 7.
  EXPECT_EQ(anzahl(f, "SELECT Laufnummer FROM Verbindungen_Temp WHERE Conn2=2"), 103);
  EXPECT_EQ(anzahl(f, "SELECT Laufnummer FROM Verbindungen_Temp WHERE Conn2=1"), 7);

  // The same name in other letter case for the same customer replaces it and keeps the number.
  f.state.Vorgabe_Adapter.clear();
  // The upper-case name for customer 1 hits project 5 and keeps its number, and the one new
  // connection replaces the two old ones.
  const auto wieder = p.speichernUnter("KABEL 'x' 50%_*?#", 1, f.state, [&](int n) {
    return f.db->exec("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (?,2,1,2,2)",
                      {n});
  });
  EXPECT_EQ(wieder, 5);
  EXPECT_EQ(anzahl(f, "SELECT COUNT(*) FROM Projekte"), 2);
  EXPECT_EQ(p.laden(5)->Adapter, "");
  EXPECT_EQ(anzahl(f, "SELECT COUNT(*) FROM Verbindungen WHERE Projektnummer=5"), 1);

  // The same name for another customer is a new project.
  EXPECT_EQ(p.speichernUnter(name, 2, f.state, {}), 6);
  EXPECT_EQ(p.finden(name, 1), 5);
  EXPECT_EQ(p.finden(name, 2), 6);
  EXPECT_EQ(p.findenUeberall(name.toUpper()).size(), 2u);
  // Pattern characters match only themselves.
  EXPECT_FALSE(p.finden("Kabel 'X' 50%%", 1));
  EXPECT_FALSE(p.finden("%", 1));
  EXPECT_FALSE(p.finden("Kabel _X_ 50%_*?#", 1));
  EXPECT_TRUE(f.sink.shown.empty());
}

TEST(ProjekteTest, AFailedSaveLeavesTheStoredProjectAsItWas) {
  DbFixture f;
  kunde(f, 1, "Kunde A");
  Projekte p(*f.db);
  ASSERT_EQ(p.speichernUnter("Alt", 1, f.state, [&](int n) { return zweiVerbindungen(f, n); }), 1);
  ASSERT_TRUE(f.db->exec("UPDATE Projekte SET Adapter='alt' WHERE Projektnummer=1"));
  ASSERT_TRUE(f.db->exec("DELETE FROM Verbindungen_Temp"));
  // A failing callback makes the save return nothing and leaves the row, its two connections, the
  // empty working list and the project count as they were.
  EXPECT_FALSE(p.speichernUnter("alt", 1, f.state, [&](int) { return false; }));
  ASSERT_TRUE(p.laden(1));
  EXPECT_EQ(p.laden(1)->Adapter, "alt");
  EXPECT_EQ(anzahl(f, "SELECT COUNT(*) FROM Verbindungen WHERE Projektnummer=1"), 2);
  EXPECT_EQ(anzahl(f, "SELECT COUNT(*) FROM Verbindungen_Temp"), 0);
  EXPECT_EQ(anzahl(f, "SELECT COUNT(*) FROM Projekte"), 1);
}

TEST(ProjekteTest, CustomersAndListsByNumber) {
  DbFixture f;
  kunde(f, 3, "Müller");
  kunde(f, 1, "Zeta");
  Projekte p(*f.db);
  ASSERT_EQ(p.kunden().size(), 2u);
  // Müller comes before Zeta although its number is higher, and the number lookup ignores letter
  // case including the umlaut.
  EXPECT_EQ(p.kunden()[0].Name, "Müller");
  EXPECT_EQ(p.kundennummer("MÜLLER"), 3);
  EXPECT_FALSE(p.kundennummer("M%"));
  EXPECT_EQ(p.kundenname(1), "Zeta");
  for (const char* n : {"b", "A", "c"}) ASSERT_TRUE(p.anlegen(*p.naechsteNummer(), n, 3, f.state));
  ASSERT_TRUE(p.anlegen(*p.naechsteNummer(), "d", 1, f.state));
  QStringList namen;
  for (const auto& e : p.liste(3)) namen << e.Projektname + QString::number(e.Projektnummer);
  // Customer 3 gets numbers 1 to 3 in the order b, A, c, and the list sorts them by name ignoring
  // case; project "d" of customer 1 is left out.
  EXPECT_EQ(namen.join(' '), "A2 b1 c3");
}

}  // namespace
