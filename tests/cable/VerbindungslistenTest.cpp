/*
 * Checks the connection lists kept in the database: normalising the working list in
 * Verbindungen_Temp, saving drawn lists as a project's rows in Verbindungen and loading them back,
 * and drawing the nominal and measured views onto a Schaltbild. Rows are written as compact Zeile
 * literals. sortiert and text make comparisons independent of stored order and readable on
 * failure. gruppen compares connectivity whichever rows express it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <set>

#include "cable/Verbindungslisten.h"
#include "common/Farbe.h"
#include "diagram/Schaltbild.h"
#include "store/Projekte.h"
#include "support/TestSupport.h"

namespace {
// Literal form of a row. row() maps n to Laufnummer, c1/p1 and c2/p2 to the two contacts, and rot
// to ColorRed, which has a default so most literals can leave it out.
struct Zeile {
  int n, c1, p1, c2, p2;
  bool rot = false;
};

ConnectionRow row(const Zeile& z) { return ConnectionRow{z.n, z.c1, z.p1, z.c2, z.p2, z.rot}; }

std::vector<ConnectionRow> rows(const std::vector<Zeile>& zs) {
  std::vector<ConnectionRow> out;
  for (const Zeile& z : zs) out.push_back(row(z));
  return out;
}

// Orders by first contact, then by second contact, with Laufnummer as the last key so that rows
// with equal contacts still sort the same way every time.
std::vector<ConnectionRow> sortiert(std::vector<ConnectionRow> r) {
  std::sort(r.begin(), r.end(), [](const ConnectionRow& a, const ConnectionRow& b) {
    return std::tie(a.Conn1, a.Pin1, a.Conn2, a.Pin2, a.Laufnummer) <
           std::tie(b.Conn1, b.Pin1, b.Conn2, b.Pin2, b.Laufnummer);
  });
  return r;
}

// Renders each row as "n:c1/p1-c2/p2" with "r" for red and a trailing space, e.g. {1,1,4,2,8,true}
// gives "1:1/4-2/8r ". Comparing these strings makes a failing EXPECT print both lists.
std::string text(const std::vector<ConnectionRow>& r) {
  std::string s;
  for (const ConnectionRow& c : r)
    s += std::to_string(c.Laufnummer) + ":" + std::to_string(c.Conn1) + "/" + std::to_string(c.Pin1) + "-" +
         std::to_string(c.Conn2) + "/" + std::to_string(c.Pin2) + (c.ColorRed ? "r" : "") + " ";
  return s;
}

struct Fall {
  const char* name;
  std::vector<Zeile> vorher;
  std::vector<Zeile> nachher;  // as sorted by contacts
};

// Groups of joined contacts (by test point), each as a sorted set.
std::set<std::set<int>> gruppen(const std::vector<ConnectionRow>& r) {
  // Union-find over test points: find adds an unseen point as its own root and halves the path
  // while climbing. Each row then joins the roots of its two points.
  std::map<int, int> parent;
  auto find = [&](int x) {
    if (!parent.count(x)) parent[x] = x;
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  for (const ConnectionRow& c : r)
    parent[find(testPoint(c.Conn1, c.Pin1))] = find(testPoint(c.Conn2, c.Pin2));
  std::map<int, std::set<int>> g;
  for (auto& [tp, _] : parent) g[find(tp)].insert(tp);
  std::set<std::set<int>> out;
  // Singletons are dropped, so a self-connection, which joins a point only to itself, forms no
  // group.
  for (auto& [_, s] : g)
    if (s.size() > 1) out.insert(s);
  return out;
}
}  // namespace

// In "shared second contact" the centre is 1/2, the lowest contact of {1/2, 1/7, 2/4}, and each
// surviving row keeps its own Laufnummer. In "not oriented" the third row ends at 1/5 rather than
// 1/1, so a full star is expected only from oriented input.
TEST(VerbindungslistenTest, NormalisationExamples) {
  const std::vector<Fall> faelle = {
      {"empty list stays empty", {}, {}},
      {"A-B, B-C, A-C keeps A-B and A-C",
       {{1, 1, 1, 1, 2}, {2, 1, 2, 1, 3}, {3, 1, 1, 1, 3}},
       {{1, 1, 1, 1, 2}, {3, 1, 1, 1, 3}}},
      {"chain becomes a star", {{1, 1, 3, 1, 5}, {2, 1, 5, 1, 9}}, {{1, 1, 3, 1, 5}, {2, 1, 3, 1, 9}}},
      {"shared second contact", {{1, 1, 2, 2, 4}, {2, 1, 7, 2, 4}}, {{2, 1, 2, 1, 7}, {1, 1, 2, 2, 4}}},
      {"duplicate leaves one row", {{1, 1, 4, 2, 8, true}, {2, 1, 4, 2, 8}}, {{1, 1, 4, 2, 8, true}}},
      {"self-connection removed", {{1, 1, 6, 1, 6}, {2, 1, 1, 1, 2}}, {{2, 1, 1, 1, 2}}},
      {"connector 2 to 1 reversed", {{1, 2, 5, 1, 7}}, {{1, 1, 7, 2, 5}}},
      {"connector 1 downwards reversed", {{1, 1, 9, 1, 4, true}}, {{1, 1, 4, 1, 9, true}}},
      {"connector 2 downwards reversed", {{1, 2, 8, 2, 3}}, {{1, 2, 3, 2, 8}}},
      {"not oriented",
       {{1, 1, 5, 1, 1}, {2, 1, 5, 2, 3}, {3, 2, 3, 2, 5}},
       {{1, 1, 1, 1, 5}, {2, 1, 5, 2, 3}, {3, 1, 5, 2, 5}}},
      {"canonical list unchanged",
       {{10, 1, 1, 1, 2}, {11, 1, 1, 2, 1}, {12, 2, 7, 2, 9, true}},
       {{10, 1, 1, 1, 2}, {11, 1, 1, 2, 1}, {12, 2, 7, 2, 9, true}}},
  };
  for (const Fall& f : faelle) {
    // A fresh fixture per case keeps one case's rows out of the next.
    DbFixture fx;
    Verbindungslisten v(*fx.db);
    ASSERT_TRUE(v.ArbeitslisteErsetzen(rows(f.vorher))) << f.name;
    ASSERT_TRUE(v.Normalisieren()) << f.name;
    // Both sides are sorted because only the set of rows is asserted, not the stored order.
    EXPECT_EQ(text(sortiert(v.zeilen("Verbindungen_Temp"))), text(sortiert(rows(f.nachher)))) << f.name;
  }
  EXPECT_TRUE(DbFixture().sink.shown.empty());
}

TEST(VerbindungslistenTest, RandomOrientedListsBecomeTheCanonicalStar) {
  DbFixture fx;
  Verbindungslisten v(*fx.db);
  std::mt19937 rng(4711);
  for (int runde = 0; runde < 60; ++runde) {
    // A small pool of contacts on both connectors, so that groups form.
    std::vector<int> pool(14);
    std::uniform_int_distribution<int> tp(1, TestPoints);
    for (int& p : pool) p = tp(rng);
    std::uniform_int_distribution<int> pick(0, int(pool.size()) - 1);
    // Distinct Laufnummern from 1 to 200 in shuffled order, so each output row traces back to
    // exactly one input row. At most 16 of them are used.
    std::vector<int> laufnummern(200);
    std::iota(laufnummern.begin(), laufnummern.end(), 1);
    std::shuffle(laufnummern.begin(), laufnummern.end(), rng);
    // Even rounds build oriented input, with each row's first contact below its second. Odd rounds
    // leave the rows as drawn.
    const bool orientiert = runde % 2 == 0;

    std::vector<ConnectionRow> eingabe;
    const int anzahl = std::uniform_int_distribution<int>(0, 16)(rng);
    for (int i = 0; i < anzahl; ++i) {
      Contact a = contactOf(pool[pick(rng)]), b = contactOf(pool[pick(rng)]);
      if (orientiert && b < a) std::swap(a, b);
      eingabe.push_back(ConnectionRow{laufnummern[i], a.conn, a.pin, b.conn, b.pin, bool(rng() % 2)});
    }
    // Colour by Laufnummer, so the test can check that a row's colour travels with its number.
    std::map<int, bool> rotVon;
    for (const ConnectionRow& r : eingabe) rotVon[r.Laufnummer] = r.ColorRed;

    ASSERT_TRUE(v.ArbeitslisteErsetzen(eingabe));
    ASSERT_TRUE(v.Normalisieren());
    const std::vector<ConnectionRow> aus = v.zeilen("Verbindungen_Temp");
    const std::string was = "input " + text(eingabe) + "\noutput " + text(aus);

    EXPECT_EQ(gruppen(aus), gruppen(eingabe)) << was;
    std::set<std::pair<int, int>> paare;
    std::set<int> nummern;
    // Each output row must be oriented, name its pair of points only once, and carry a number from
    // the input with that input's colour, used once.
    for (const ConnectionRow& r : aus) {
      const Contact a{r.Conn1, r.Pin1}, b{r.Conn2, r.Pin2};
      EXPECT_LT(a, b) << was;
      EXPECT_TRUE(paare.insert({testPoint(a), testPoint(b)}).second) << was;
      ASSERT_TRUE(rotVon.count(r.Laufnummer)) << was;
      EXPECT_EQ(r.ColorRed, rotVon[r.Laufnummer]) << was;
      EXPECT_TRUE(nummern.insert(r.Laufnummer).second) << was;
    }
    // A group of k points needs exactly k-1 rows; a group of 4 points gives 3. The output is
    // therefore one tree per group with no redundant row.
    std::size_t sollAnzahl = 0;
    for (const auto& g : gruppen(eingabe)) {
      sollAnzahl += g.size() - 1;
      // For oriented input, every other point of a group must be paired with the group's smallest
      // test point.
      if (orientiert) {
        for (auto it = std::next(g.begin()); it != g.end(); ++it)
          EXPECT_TRUE(paare.count({*g.begin(), *it})) << was;
      }
    }
    EXPECT_EQ(aus.size(), sollAnzahl) << was;

    // Normalising oriented output again must change neither the rows nor their order.
    if (orientiert) {
      ASSERT_TRUE(v.Normalisieren());
      EXPECT_EQ(text(v.zeilen("Verbindungen_Temp")), text(aus)) << "not idempotent: " << was;
    }
  }
  EXPECT_TRUE(fx.sink.shown.empty());
}

// normalisiert works on the list passed in and turns the chain into a star. The working list,
// holding a reversed row and a self-connection, stays as stored.
TEST(VerbindungslistenTest, NormalisedCopyLeavesTheWorkingListAsItWas) {
  DbFixture fx;
  Verbindungslisten v(*fx.db);
  const auto arbeit = rows({{7, 2, 9, 1, 1, true}, {8, 1, 3, 1, 3}});
  ASSERT_TRUE(v.ArbeitslisteErsetzen(arbeit));
  const auto n = v.normalisiert(rows({{1, 1, 3, 1, 5}, {2, 1, 5, 1, 9}}));
  ASSERT_TRUE(n);
  EXPECT_EQ(text(*n), text(rows({{1, 1, 3, 1, 5}, {2, 1, 3, 1, 9}})));
  EXPECT_EQ(text(sortiert(v.zeilen("Verbindungen_Temp"))), text(sortiert(arbeit)));
}

// The working list holds a self-connection 1/1-1/1, which the saved rows do not contain. Project
// 5's earlier row 1/1-1/2 is replaced, while project 6's row stays.
TEST(VerbindungslistenTest, SavingStoresTheDrawnListsInListOrderAndLoadingNumbersBySecondContact) {
  DbFixture fx;
  Verbindungslisten v(*fx.db);
  Schaltbild bild(fx.state);
  ASSERT_TRUE(
      v.ArbeitslisteErsetzen(rows({{1, 2, 3, 2, 9}, {2, 1, 5, 2, 7}, {3, 1, 2, 1, 7}, {4, 1, 1, 1, 1}})));
  ASSERT_TRUE(v.DatenbankverbindungenZeichnen(bild, Qt::blue));
  ASSERT_TRUE(
      fx.db->exec("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (5,1,1,1,2)"));
  ASSERT_TRUE(
      fx.db->exec("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (6,1,1,1,2)"));
  ASSERT_TRUE(v.Verbindungen_Speichern(5, bild.listen()));

  QStringList gespeichert;
  for (RecordSet rs = fx.db->query("SELECT Conn1, Pin1, Conn2, Pin2 FROM Verbindungen WHERE Projektnummer=5 "
                                   "ORDER BY Laufnummer");
       !rs.eof(); rs.next())
    gespeichert << QString("%1/%2-%3/%4")
                       .arg(rs.value(0).toInt())
                       .arg(rs.value(1).toInt())
                       .arg(rs.value(2).toInt())
                       .arg(rs.value(3).toInt());
  EXPECT_EQ(gespeichert.join(' '), "1/2-1/7 1/5-2/7 2/3-2/9");
  EXPECT_EQ(fx.db->scalar("SELECT COUNT(*) FROM Verbindungen WHERE Projektnummer=6").toInt(), 1);

  // Loaded rows are numbered by their second contact: its pin on connector 1 (1/7 gives 7), or 96
  // plus its pin on connector 2 (2/7 gives 103, 2/9 gives 105).
  ASSERT_TRUE(v.ProjektLaden(5));
  EXPECT_EQ(text(v.zeilen("Verbindungen_Temp")),
            text(rows({{7, 1, 2, 1, 7}, {103, 1, 5, 2, 7}, {105, 2, 3, 2, 9}})));

  // An empty list deletes every stored connection of the project.
  ASSERT_TRUE(v.ArbeitslisteErsetzen({}));
  ASSERT_TRUE(v.DatenbankverbindungenZeichnen(bild, Qt::blue));
  ASSERT_TRUE(v.Verbindungen_Speichern(5, bild.listen()));
  EXPECT_EQ(fx.db->scalar("SELECT COUNT(*) FROM Verbindungen WHERE Projektnummer=5").toInt(), 0);
}

// Long lists go in several statements: the stored order stays the list's
// order across their boundaries, whatever the length.
TEST(VerbindungslistenTest, LongListsAreStoredInListOrder) {
  // Lengths on either side of 32 and at several larger sizes up to 96.
  for (int anzahl : {31, 32, 33, 64, 70, 96}) {
    SCOPED_TRACE(anzahl);
    DbFixture fx;
    std::vector<ConnectionRow> liste;
    QStringList erwartet;
    for (int k = 0; k < anzahl; ++k) {
      // Pins falling and rising in turn: no column order reproduces the list's.
      const int pin = k % 2 ? 96 - k : k + 1;
      // Laufnummer 0 in every row, so the stored order comes only from the save.
      liste.push_back(ConnectionRow{0, 1, pin, 2, 97 - pin, false});
      erwartet << QString("1/%1-2/%2").arg(pin).arg(97 - pin);
    }
    ASSERT_TRUE(Verbindungstabellen(*fx.db).projektlisteSpeichern(5, Verbindungsliste(liste)));
    QStringList gespeichert;
    for (RecordSet rs = fx.db->query("SELECT Conn1, Pin1, Conn2, Pin2, Projektnummer FROM Verbindungen "
                                     "ORDER BY Laufnummer");
         !rs.eof(); rs.next()) {
      EXPECT_EQ(rs.value(4).toInt(), 5);
      gespeichert << QString("%1/%2-%3/%4")
                         .arg(rs.value(0).toInt())
                         .arg(rs.value(1).toInt())
                         .arg(rs.value(2).toInt())
                         .arg(rs.value(3).toInt());
    }
    EXPECT_EQ(gespeichert, erwartet);
  }
}

TEST(VerbindungslistenTest, SavingIsAllOrNothing) {
  DbFixture fx;
  Verbindungslisten v(*fx.db);
  ASSERT_TRUE(
      fx.db->exec("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (5,1,1,1,2)"));
  // A trigger makes the second insert fail.
  ASSERT_TRUE(
      fx.db->exec("CREATE TRIGGER kaputt BEFORE INSERT ON Verbindungen WHEN NEW.Pin1 = 9 "
                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  // The trigger fires on Pin1 = 9, so the second row fails.
  Messverbindungen l;
  l.Messverbindungen11.push_back(Messverbindung{3, 4});
  l.Messverbindungen12.push_back(Messverbindung{9, 4});
  EXPECT_FALSE(v.Verbindungen_Speichern(5, l));
  // Project 5's old row survives and no new row stays, so removing the old rows is undone together
  // with the failed insert.
  EXPECT_EQ(fx.db->scalar("SELECT COUNT(*) FROM Verbindungen WHERE Projektnummer=5 AND Pin1=1").toInt(), 1);
  EXPECT_EQ(fx.db->scalar("SELECT COUNT(*) FROM Verbindungen").toInt(), 1);
  EXPECT_FALSE(fx.sink.shown.empty());
}

TEST(VerbindungslistenTest, NominalAndMeasuredViews) {
  DbFixture fx;
  Verbindungslisten v(*fx.db);
  Schaltbild bild(fx.state);
  fx.state.FarbeNormal = QColor(0, 0, 255);
  fx.state.FarbeKurzschluss = QColor(255, 0, 0);
  fx.state.FarbeWackelkontakt = QColor(255, 128, 0);
  ASSERT_TRUE(v.ArbeitslisteErsetzen(rows({{5, 1, 1, 1, 5}})));
  ASSERT_TRUE(v.SollverbindungenAktualisieren());
  ASSERT_TRUE(fx.db->exec("INSERT INTO Verbindungen_Aktuell VALUES (9,1,1,1,9,0)"));
  ASSERT_TRUE(fx.db->exec("INSERT INTO Wackelkontakte VALUES (3,1,9,1,3,0)"));  // not oriented

  auto pinsOf = [&] {
    std::vector<std::pair<int, int>> p;
    for (const auto& m : bild.listen().Messverbindungen11) p.push_back({m.PinA, m.PinB});
    return p;
  };
  // Without a loose contact found, the measured view shows Verbindungen_Aktuell, makes it the
  // working list and draws it in the short-circuit colour.
  ASSERT_TRUE(v.IstAnzeigen(bild, fx.state));
  EXPECT_EQ(pinsOf(), (std::vector<std::pair<int, int>>{{1, 9}}));
  EXPECT_EQ(text(v.zeilen("Verbindungen_Temp")), text(rows({{9, 1, 1, 1, 9}})));
  const QImage kurz = bild.linienbild();

  // Once a loose contact is flagged, the view switches to Wackelkontakte. Its reversed row 9-3 is
  // drawn as 3-9, in the loose-contact colour only.
  fx.state.WackelkontaktGefunden = true;
  ASSERT_TRUE(v.IstAnzeigen(bild, fx.state));
  EXPECT_EQ(pinsOf(), (std::vector<std::pair<int, int>>{{3, 9}}));  // normalised
  const QImage wackel = bild.linienbild();

  ASSERT_TRUE(v.SollAnzeigen(bild, fx.state));
  EXPECT_EQ(pinsOf(), (std::vector<std::pair<int, int>>{{1, 5}}));
  EXPECT_EQ(text(v.zeilen("Verbindungen_Temp")), text(rows({{5, 1, 1, 1, 5}})));
  const QImage soll = bild.linienbild();

  auto hat = [](const QImage& img, const QColor& c) {
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, y) == c) return true;
    return false;
  };
  EXPECT_TRUE(hat(kurz, fx.state.FarbeKurzschluss));
  EXPECT_TRUE(hat(wackel, fx.state.FarbeWackelkontakt));
  EXPECT_FALSE(hat(wackel, fx.state.FarbeKurzschluss));
  EXPECT_TRUE(hat(soll, fx.state.FarbeNormal));
  EXPECT_FALSE(hat(soll, fx.state.FarbeWackelkontakt));

  // Only the five connection tables can be read.
  EXPECT_TRUE(v.zeilen("Verbindungen_Temp; DROP TABLE Kunden").empty());
  EXPECT_TRUE(v.zeilen("Kunden").empty());
  EXPECT_EQ(v.zeilen("verbindungen_soll").size(), 1u);
  EXPECT_TRUE(fx.sink.shown.empty());
}
