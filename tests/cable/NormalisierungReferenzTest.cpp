// The in-memory normalisation against the pass it replaced: the same five
// statements per row run on a working table, the rows to visit fixed when the
// pass starts and each one read again when reached. Both run on the same
// random lists and must leave exactly the same rows in the same order.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QSqlQuery>
#include <cstdlib>
#include <random>
#include <string>

#include "cable/Verbindungslisten.h"
#include "common/Verbindungsliste.h"
#include "store/Datenbank.h"
#include "support/TestSupport.h"

#ifndef R5D_REFERENZ_LISTEN
#define R5D_REFERENZ_LISTEN 100000
#endif

namespace {

// The working-table pass, on its own in-memory database.
class SqlNormalisierung {
 public:
  SqlNormalisierung() {
    sqlite3_open(":memory:", &db_);
    run("CREATE TABLE Verbindungen_Temp (Laufnummer INTEGER, Conn1 INTEGER, Pin1 INTEGER, Conn2 INTEGER, "
        "Pin2 INTEGER, ColorRed INTEGER NOT NULL DEFAULT 0)");
    leeren_ = prepare("DELETE FROM Verbindungen_Temp");
    einfuegen_ = prepare(
        "INSERT INTO Verbindungen_Temp (Laufnummer, Conn1, Pin1, Conn2, Pin2, ColorRed) VALUES "
        "(?,?,?,?,?,?)");
    ids_ = prepare("SELECT rowid FROM Verbindungen_Temp ORDER BY Conn1,Pin1,Conn2,Pin2,rowid");
    zeile_ = prepare("SELECT Laufnummer, Conn1, Pin1, Conn2, Pin2 FROM Verbindungen_Temp WHERE rowid=?");
    s1_ = prepare("UPDATE Verbindungen_Temp SET Conn1=?,Pin1=? WHERE Conn1=? AND Pin1=? AND Laufnummer <> ?");
    s2_ = prepare("UPDATE Verbindungen_Temp SET Conn2=?,Pin2=? WHERE Conn2=? AND Pin2=? AND Laufnummer <> ?");
    s3_ =
        prepare("UPDATE Verbindungen_Temp SET Conn1=Conn2,Pin1=Pin2,Conn2=Conn1,Pin2=Pin1 WHERE Conn1>Conn2");
    s4_ = prepare("UPDATE Verbindungen_Temp SET Pin1=Pin2,Pin2=Pin1 WHERE Conn1=1 AND Conn2=1 AND Pin1>Pin2");
    s5_ = prepare("UPDATE Verbindungen_Temp SET Pin1=Pin2,Pin2=Pin1 WHERE Conn1=2 AND Conn2=2 AND Pin1>Pin2");
    selbst_ = prepare("DELETE FROM Verbindungen_Temp WHERE Conn1=Conn2 AND Pin1=Pin2");
    nachRowid_ = prepare(
        "SELECT Laufnummer, Conn1, Pin1, Conn2, Pin2, ColorRed FROM Verbindungen_Temp ORDER BY rowid");
    nachKontakten_ = prepare(
        "SELECT Laufnummer, Conn1, Pin1, Conn2, Pin2, ColorRed FROM Verbindungen_Temp ORDER BY "
        "Conn1,Pin1,Conn2,Pin2");
  }
  ~SqlNormalisierung() {
    for (sqlite3_stmt* s : alle_) sqlite3_finalize(s);
    sqlite3_close(db_);
  }

  // Normalises the rows in the table; afterwards `inTabellenfolge` holds the
  // rows in table order, `inKontaktfolge` as "ORDER BY Conn1,Pin1,Conn2,Pin2" reads them.
  void normalisieren(const std::vector<ConnectionRow>& rows) {
    run("BEGIN");
    step(leeren_);
    for (const ConnectionRow& r : rows)
      step(einfuegen_, {r.Laufnummer, r.Conn1, r.Pin1, r.Conn2, r.Pin2, int(r.ColorRed)});

    std::vector<sqlite3_int64> ids;
    while (sqlite3_step(ids_) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(ids_, 0));
    sqlite3_reset(ids_);
    for (const sqlite3_int64 id : ids) {
      sqlite3_bind_int64(zeile_, 1, id);
      if (sqlite3_step(zeile_) != SQLITE_ROW) {
        sqlite3_reset(zeile_);
        continue;
      }
      int v[5];
      for (int i = 0; i < 5; ++i) v[i] = sqlite3_column_int(zeile_, i);
      sqlite3_reset(zeile_);
      const int n = v[0], c1 = v[1], p1 = v[2], c2 = v[3], p2 = v[4];
      step(s1_, {c1, p1, c2, p2, n});
      step(s2_, {c1, p1, c2, p2, n});
      step(s3_);
      step(s4_);
      step(s5_);
    }
    step(selbst_);
    inTabellenfolge = lesen(nachRowid_);
    inKontaktfolge = lesen(nachKontakten_);
    run("COMMIT");
  }

  std::vector<ConnectionRow> inTabellenfolge, inKontaktfolge;

 private:
  void run(const char* sql) {
    ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &s, nullptr), SQLITE_OK) << sql;
    alle_.push_back(s);
    return s;
  }
  void step(sqlite3_stmt* s, std::initializer_list<int> werte = {}) {
    int i = 1;
    for (const int w : werte) sqlite3_bind_int(s, i++, w);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE) << sqlite3_errmsg(db_);
    sqlite3_reset(s);
  }
  std::vector<ConnectionRow> lesen(sqlite3_stmt* s) {
    std::vector<ConnectionRow> out;
    while (sqlite3_step(s) == SQLITE_ROW)
      out.push_back(ConnectionRow{sqlite3_column_int(s, 0), sqlite3_column_int(s, 1),
                                  sqlite3_column_int(s, 2), sqlite3_column_int(s, 3),
                                  sqlite3_column_int(s, 4), sqlite3_column_int(s, 5) != 0});
    sqlite3_reset(s);
    return out;
  }

  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> alle_;
  sqlite3_stmt *leeren_, *einfuegen_, *ids_, *zeile_, *s1_, *s2_, *s3_, *s4_, *s5_, *selbst_, *nachRowid_,
      *nachKontakten_;
};

std::string listenText(const std::vector<ConnectionRow>& r) {
  std::string s;
  for (const ConnectionRow& c : r)
    s += std::to_string(c.Laufnummer) + ":" + std::to_string(c.Conn1) + "/" + std::to_string(c.Pin1) + "-" +
         std::to_string(c.Conn2) + "/" + std::to_string(c.Pin2) + (c.ColorRed ? "r" : "") + " ";
  return s;
}

// Random lists with the awkward cases mixed in: empty lists, duplicates
// (same and reversed direction, same or another Laufnummer), rows from a
// contact to itself, chains, rows on and between both connectors in either
// direction, shared Laufnummer values, and the odd large list.
class Listengenerator {
 public:
  Listengenerator(unsigned seed, int groessteListe) : rng_(seed), groessteListe_(groessteListe) {}

  std::vector<ConnectionRow> naechste() {
    std::vector<ConnectionRow> rows;
    const int art = zahl(0, 99);
    if (art < 5) return rows;  // empty
    const int anzahl = art == 5 ? zahl(20, groessteListe_) : zahl(1, 7);
    // A small pool of contacts, so that rows meet; now and then the whole connectors.
    const int poolGroesse = art == 5 ? zahl(20, 120) : zahl(2, 8);
    std::vector<Contact> pool;
    for (int i = 0; i < poolGroesse; ++i) pool.push_back(Contact{zahl(1, 2), zahl(1, art < 20 ? 4 : 96)});
    const bool orientiert = zahl(0, 2) == 0;
    const bool gleicheNummern = zahl(0, 5) == 0;
    int laufnummer = zahl(0, 3);
    for (int i = 0; i < anzahl; ++i) {
      ConnectionRow r;
      r.Laufnummer = gleicheNummern ? zahl(0, 3) : laufnummer++;
      r.ColorRed = zahl(0, 3) == 0;
      const int wie = zahl(0, 9);
      Contact a = pool[zahl(0, int(pool.size()) - 1)], b = pool[zahl(0, int(pool.size()) - 1)];
      if (wie == 0 && !rows.empty()) {  // duplicate of an earlier row, maybe reversed
        const ConnectionRow& d = rows[zahl(0, int(rows.size()) - 1)];
        a = {d.Conn1, d.Pin1};
        b = {d.Conn2, d.Pin2};
        if (zahl(0, 1)) std::swap(a, b);
        if (zahl(0, 1)) r.Laufnummer = d.Laufnummer;
      } else if (wie == 1) {  // from a contact to itself
        b = a;
      } else if (wie <= 4 && !rows.empty()) {  // chain on from the last row
        a = {rows.back().Conn2, rows.back().Pin2};
      }
      if (orientiert && b < a) std::swap(a, b);
      r.Conn1 = a.conn;
      r.Pin1 = a.pin;
      r.Conn2 = b.conn;
      r.Pin2 = b.pin;
      rows.push_back(r);
    }
    std::shuffle(rows.begin(), rows.end(), rng_);
    return rows;
  }

 private:
  int zahl(int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(rng_); }
  std::mt19937 rng_;
  int groessteListe_;
};

int anzahlListen() {
  if (const char* n = std::getenv("R5D_REFERENZ_LISTEN")) return std::atoi(n);
  return R5D_REFERENZ_LISTEN;
}

}  // namespace

TEST(NormalisierungReferenzTest, InMemoryEqualsTheWorkingTablePassOnRandomLists) {
  SqlNormalisierung sql;
  Listengenerator gen(20261213, 32);
  const int listen = anzahlListen();
  int verschieden = 0;
  for (int i = 0; i < listen && verschieden < 5; ++i) {
    const std::vector<ConnectionRow> eingabe = gen.naechste();
    sql.normalisieren(eingabe);
    const Verbindungsliste neu = Verbindungsliste(eingabe).normalisiert();
    if (neu.zeilen() != sql.inTabellenfolge || neu.nachKontakten() != sql.inKontaktfolge) {
      ++verschieden;
      ADD_FAILURE() << "list " << i << "\ninput     " << listenText(eingabe) << "\ntable     "
                    << listenText(sql.inTabellenfolge) << "\nin memory " << listenText(neu.zeilen())
                    << "\ntable by contacts     " << listenText(sql.inKontaktfolge)
                    << "\nin memory by contacts " << listenText(neu.nachKontakten());
    }
  }
}

// The product path: the working list read, normalised and written back row by
// row must leave the table exactly as the pass did, in the same row order,
// with the stored ColorRed values untouched.
TEST(NormalisierungReferenzTest, WorkingListWrittenBackEqualsTheWorkingTablePass) {
  DbFixture fx;
  Verbindungslisten v(*fx.db);
  SqlNormalisierung sql;
  Listengenerator gen(4711, 96);
  // One enclosing transaction keeps the file from being synced for every list.
  fx.db->transaction([&] {
    for (int i = 0; i < 2000; ++i) {
      const std::vector<ConnectionRow> eingabe = gen.naechste();
      EXPECT_TRUE(v.ArbeitslisteErsetzen(eingabe));
      // Marked rows hold another true value than 1; normalising must not rewrite it.
      EXPECT_TRUE(fx.db->exec("UPDATE Verbindungen_Temp SET ColorRed=-1 WHERE ColorRed<>0"));
      EXPECT_TRUE(v.Normalisieren());
      sql.normalisieren(eingabe);
      std::vector<ConnectionRow> tabelle;
      std::string rot;
      EXPECT_TRUE(fx.db->eachRow(
          "SELECT Laufnummer, Conn1, Pin1, Conn2, Pin2, ColorRed FROM Verbindungen_Temp ORDER BY rowid", {},
          [&](const QSqlQuery& q) {
            tabelle.push_back(ConnectionRow{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(),
                                            q.value(3).toInt(), q.value(4).toInt(), q.value(5).toInt() != 0});
            rot += q.value(5).toString().toStdString() + " ";
          }));
      std::string rotSoll;
      for (const ConnectionRow& r : sql.inTabellenfolge) rotSoll += r.ColorRed ? "-1 " : "0 ";
      EXPECT_EQ(listenText(tabelle), listenText(sql.inTabellenfolge))
          << "list " << i << ": " << listenText(eingabe);
      EXPECT_EQ(rot, rotSoll) << "list " << i;
      EXPECT_EQ(listenText(v.zeilen("Verbindungen_Temp")), listenText(sql.inKontaktfolge)) << "list " << i;
      if (::testing::Test::HasFailure()) break;
    }
    return false;
  });
  EXPECT_TRUE(fx.sink.shown.empty());
}
