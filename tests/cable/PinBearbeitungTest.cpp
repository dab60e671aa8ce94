/*
 * Tests the pin editing of a cable diagram. PinFixture drives PinBearbeitung directly against the
 * working table Verbindungen_Temp and a Schaltbild, and the last test goes through the main form
 * and editor window with real mouse clicks. Left clicks pick a first and a second pin and toggle
 * the row joining them. Middle clicks toggle a red highlight of a pin's whole group and lock
 * editing, while right clicks show marks without locking. Each test seeds rows with zeile and
 * sends clicks with klicken, then compares the table read back by liste or rot with the colours
 * the diagram reports.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <set>
#include <tuple>

#include "app/MainDialogs.h"
#include "app/Mainform.h"
#include "cable/KabeleditorForm.h"
#include "cable/PinBearbeitung.h"
#include "diagram/DiagramWidget.h"
#include "diagram/Schaltbild.h"
#include "link/LinkTestSupport.h"
#include "support/AcceptingDialogs.h"
#include "support/TestSupport.h"

namespace {

using Kontakte = std::tuple<int, int, int, int>;  // Conn1, Pin1, Conn2, Pin2
// One mouse press on pin p of connector c; the button defaults to left, so the case tables only
// spell out middle and right clicks.
struct Klick {
  int c, p;
  Qt::MouseButton button = Qt::LeftButton;
};

// Colours the tests expect: red for a selected or highlighted pin or stub, black for an idle one.
const QColor Rot(255, 0, 0);
const QColor Schwarz(0, 0, 0);

// The working list, a diagram and the pin handling, without a window.
struct PinFixture : DbFixture {
  // Declared before pins, as are the two flags below, because members initialise in declaration
  // order and pins takes a reference to bild and lambdas that read the flags.
  Schaltbild bild{state};
  // Read through the first Anbindung callback; true stands for the piece counter being shown, and
  // the cases expect editing clicks to be ignored then.
  bool zaehlerSichtbar = false;
  // Counts calls of the second Anbindung callback, i.e. how often the pin handling reported a
  // change; the window test checks the matching effect, mnuSave becoming enabled.
  int aenderungen = 0;
  PinBearbeitung pins{
      *db, state, bild,
      PinBearbeitung::Anbindung{[this] { return zaehlerSichtbar; }, [this] { ++aenderungen; }, {}, {}}};

  // Editing is expected only from the administrator, so the default is true; the "not the
  // administrator" case passes false.
  explicit PinFixture(bool administrator = true) {
    state.AdministratorAngemeldet = administrator;
    state.FarbeNormal = QColor(0, 0, 255);
  }
  // Stores one connection row with an explicit Laufnummer, so tests control which of two equal
  // rows is older and which number the next new row takes.
  void zeile(int laufnummer, int c1, int p1, int c2, int p2) {
    ASSERT_TRUE(db->exec("INSERT INTO Verbindungen_Temp VALUES (?,?,?,?,?,0)", {laufnummer, c1, p1, c2, p2}));
  }
  void klicken(const std::vector<Klick>& klicks) {
    for (const Klick& k : klicks) pins.PinMouseDown(k.c, k.p, k.button);
  }
  // Reads the whole working list sorted by all four contacts, so expected vectors must be written
  // in that same order whatever the insertion order was.
  std::vector<Kontakte> liste() {
    std::vector<Kontakte> out;
    for (RecordSet rs = db->query(
             "SELECT Conn1, Pin1, Conn2, Pin2 FROM Verbindungen_Temp ORDER BY Conn1,Pin1,Conn2,Pin2");
         !rs.eof(); rs.next())
      out.emplace_back(rs.value(0).toInt(), rs.value(1).toInt(), rs.value(2).toInt(), rs.value(3).toInt());
    return out;
  }
  // Like liste, but only rows whose ColorRed is non-zero, i.e. the marks stored in the table as
  // opposed to the colours on screen.
  std::vector<Kontakte> rot() {
    std::vector<Kontakte> out;
    for (RecordSet rs = db->query("SELECT Conn1, Pin1, Conn2, Pin2 FROM Verbindungen_Temp WHERE ColorRed<>0 "
                                  "ORDER BY Conn1,Pin1,Conn2,Pin2");
         !rs.eof(); rs.next())
      out.emplace_back(rs.value(0).toInt(), rs.value(1).toInt(), rs.value(2).toInt(), rs.value(3).toInt());
    return out;
  }
};

// Each case starts a fresh fixture with the rows in anfang and applies the clicks. It then checks
// the resulting list, whether a change was reported, that no first pin stays selected and how many
// connections the diagram draws.
TEST(PinBearbeitung, ClickSequencesAddAndRemoveConnections) {
  const std::vector<Kontakte> vorher = {{1, 3, 2, 7}, {1, 10, 1, 12}};
  const struct {
    const char* name;
    std::vector<Kontakte> anfang;
    std::vector<Klick> klicks;
    std::vector<Kontakte> danach;
    bool gemeldet;  // "Speichern" was made available
    bool admin = true;
    bool zaehler = false;
  } faelle[] = {
      {"add", {}, {{1, 3}, {2, 7}}, {{1, 3, 2, 7}}, true},
      {"add in reverse click order, drawn normalised", {}, {{2, 7}, {1, 3}}, {{1, 3, 2, 7}}, true},
      {"remove", vorher, {{1, 3}, {2, 7}}, {{1, 10, 1, 12}}, true},
      {"remove in the other orientation", vorher, {{2, 7}, {1, 3}}, {{1, 10, 1, 12}}, true},
      {"same pin twice", vorher, {{1, 3}, {1, 3}}, vorher, false},
      {"add then remove", {}, {{1, 3}, {2, 7}, {2, 7}, {1, 3}}, {}, true},
      {"not the administrator", {}, {{1, 3}, {2, 7}}, {}, false, false},
      {"piece counter shown", vorher, {{1, 3}, {2, 7}}, vorher, false, true, true},
      {"a middle-click highlight blocks editing",
       vorher,
       {{1, 3, Qt::MiddleButton}, {1, 20}, {2, 30}},
       vorher,
       false},
      {"a middle click on a free pin blocks until the next left click",
       {},
       {{1, 5, Qt::MiddleButton}, {1, 3}, {2, 7}},
       {{1, 3, 2, 7}},
       true},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.name);
    PinFixture f(fall.admin);
    f.zaehlerSichtbar = fall.zaehler;
    // Seeded rows get Laufnummer 20, 21, and so on, so they never share a number.
    int n = 20;
    for (const auto& [c1, p1, c2, p2] : fall.anfang) f.zeile(n++, c1, p1, c2, p2);
    f.klicken(fall.klicks);
    EXPECT_EQ(f.liste(), fall.danach);
    // "add then remove" ends with the list it started from, yet still counts as reported, since
    // each of its two edits is one.
    EXPECT_EQ(f.aenderungen > 0, fall.gemeldet);
    // The selection is over and no left-clicked pin is left red.
    EXPECT_FALSE(f.pins.ErsterPinGewaehlt);
    for (const Klick& k : fall.klicks) {
      if (k.button == Qt::LeftButton) {
        EXPECT_EQ(f.bild.pinFarbe(k.c, k.p), Schwarz) << k.c << "/" << k.p;
      }
    }
    // After an edit the diagram shows the list.
    const auto& l = f.bild.listen();
    // The diagram is only redrawn after an edit, so for unreported cases its counts stay zero even
    // when rows exist: "same pin twice" keeps two rows yet expects 0 here.
    EXPECT_EQ(std::size_t(l.Anzahl11() + l.Anzahl12() + l.Anzahl22()),
              fall.gemeldet ? fall.danach.size() : std::size_t(0));
  }
}

// Adding the clicked row and normalising the list are one change: when the
// normalisation cannot write, the added row is gone again, nothing is
// reported as changed, and the diagram shows the list as it stayed.
TEST(PinBearbeitung, AClickWhoseNormalisationFailsChangesNothing) {
  PinFixture f;
  f.zeile(20, 1, 10, 1, 12);
  // The trigger makes every UPDATE on the working table abort; the click pair below inserts
  // 2/7-1/3 and then needs an UPDATE to turn it into 1/3-2/7, so that second step fails.
  ASSERT_TRUE(
      f.db->exec("CREATE TRIGGER fest BEFORE UPDATE ON Verbindungen_Temp "
                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  f.klicken({{2, 7}, {1, 3}});  // stored 2/7-1/3, normalised to 1/3-2/7
  // Only the seeded row remains, so the INSERT was undone together with the failed UPDATE.
  EXPECT_EQ(f.liste(), (std::vector<Kontakte>{{1, 10, 1, 12}}));
  EXPECT_EQ(f.aenderungen, 0);
  // The diagram was still drawn: it shows the one row within connector 1 and no row between the
  // two connectors.
  EXPECT_EQ(f.bild.listen().Anzahl11(), 1);
  EXPECT_EQ(f.bild.listen().Anzahl12(), 0);
  EXPECT_FALSE(f.pins.ErsterPinGewaehlt);
}

// The highest stored Laufnummer is 150, so the row made by the second click must get 151; between
// the clicks the first pin shows red.
TEST(PinBearbeitung, FirstClickSelectsTheNewRowTakesTheNextLaufnummer) {
  PinFixture f;
  f.zeile(150, 1, 1, 1, 2);
  f.klicken({{1, 5}});
  EXPECT_TRUE(f.pins.ErsterPinGewaehlt);
  EXPECT_EQ(f.bild.pinFarbe(1, 5), Rot);
  f.klicken({{2, 9}});
  EXPECT_EQ(
      f.db->scalar("SELECT Laufnummer FROM Verbindungen_Temp WHERE Conn1=1 AND Pin1=5 AND Conn2=2 AND Pin2=9")
          .toInt(),
      151);
  EXPECT_EQ(f.bild.pinFarbe(1, 5), Schwarz);
  EXPECT_EQ(f.bild.listen().Anzahl12(), 1);
  EXPECT_EQ(f.bild.listen().Anzahl11(), 1);
}

// Rows 1 and 2 join the same two pins in opposite orientation; one click pair removes only row 1,
// the lower Laufnummer, and keeps row 2.
TEST(PinBearbeitung, RemovingTakesOnlyTheFirstOfTwoEqualRows) {
  PinFixture f;
  f.zeile(1, 1, 3, 2, 7);
  f.zeile(2, 2, 7, 1, 3);
  f.klicken({{1, 3}, {2, 7}});
  EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Verbindungen_Temp").toInt(), 1);
  EXPECT_EQ(f.db->scalar("SELECT Laufnummer FROM Verbindungen_Temp").toInt(), 2);
}

// Rows 1 and 2 share pin 1/2 and so form one group, while row 3 forms another; a middle click on
// any pin of a group marks every row of that group.
TEST(PinBearbeitung, MiddleClickTogglesTheHighlightOfThePinsGroup) {
  PinFixture f;
  // Group A joined through a chain (1/1, 1/2, 2/5); group B apart.
  f.zeile(1, 1, 1, 1, 2);
  f.zeile(2, 1, 2, 2, 5);
  f.zeile(3, 1, 10, 2, 20);
  const std::vector<Kontakte> gruppeA = {{1, 1, 1, 2}, {1, 2, 2, 5}};

  f.klicken({{2, 5, Qt::MiddleButton}});
  EXPECT_EQ(f.rot(), gruppeA);
  for (auto [c, p] : {std::pair{1, 1}, {1, 2}, {2, 5}}) {
    EXPECT_EQ(f.bild.pinFarbe(c, p), Rot) << c << "/" << p;
    EXPECT_EQ(f.bild.stubFarbe(c, p), Rot) << c << "/" << p;
  }
  EXPECT_EQ(f.bild.pinFarbe(1, 10), Schwarz);
  EXPECT_TRUE(f.pins.RotMarkiert);

  // Editing stays blocked while the highlight is shown.
  f.klicken({{1, 10}, {2, 20}});
  // The left clicks were swallowed: three rows are still there, and 1/10 was not turned red as a
  // first pin.
  EXPECT_EQ(f.liste().size(), 3u);
  EXPECT_EQ(f.bild.pinFarbe(1, 10), Schwarz);

  // Another group's pin: the old highlight goes, the new group is marked.
  f.klicken({{2, 20, Qt::MiddleButton}});
  // The previous group's marks, both pin and stub colours, are gone from the table and from the
  // screen.
  EXPECT_EQ(f.rot(), (std::vector<Kontakte>{{1, 10, 2, 20}}));
  EXPECT_EQ(f.bild.pinFarbe(1, 1), Schwarz);
  EXPECT_EQ(f.bild.stubFarbe(2, 5), Schwarz);

  // A pin of the highlighted connection: every highlight goes, nothing new.
  f.klicken({{1, 10, Qt::MiddleButton}});
  // 1/10 is a pin of the marked row, so this middle click only clears and marks nothing new.
  EXPECT_TRUE(f.rot().empty());
  EXPECT_EQ(f.bild.pinFarbe(2, 20), Schwarz);
  EXPECT_FALSE(f.pins.RotMarkiert);

  // A left click unblocks and selects.
  f.klicken({{1, 30}});
  EXPECT_FALSE(f.pins.KlickSperre);
  EXPECT_TRUE(f.pins.ErsterPinGewaehlt);
  EXPECT_EQ(f.bild.pinFarbe(1, 30), Rot);
}

TEST(PinBearbeitung, RightClicksOnPinsWithoutConnectionsDoNothing) {
  PinFixture f;
  f.zeile(1, 1, 1, 2, 5);
  // 1/40, 2/40 and 1/96 belong to no row, so none of these buttons marks anything and the list is
  // untouched.
  f.klicken({{1, 40, Qt::RightButton}, {2, 40, Qt::RightButton}, {1, 96, Qt::MiddleButton}});
  EXPECT_EQ(f.liste(), (std::vector<Kontakte>{{1, 1, 2, 5}}));
  EXPECT_TRUE(f.rot().empty());
  EXPECT_EQ(f.bild.pinFarbe(2, 40), Schwarz);
  // Outside the connectors: ignored.
  f.pins.PinMouseDown(3, 1, Qt::RightButton);
  // Connector 3 and pin 97 are out of range; neither click may leave a first pin selected.
  f.pins.PinMouseDown(2, 97, Qt::LeftButton);
  EXPECT_FALSE(f.pins.ErsterPinGewaehlt);
}

TEST(PinBearbeitung, RightClickClearsTheMarks) {
  PinFixture f;
  f.zeile(1, 1, 1, 2, 5);
  f.klicken({{2, 5, Qt::MiddleButton}});
  ASSERT_EQ(f.rot().size(), 1u);
  f.klicken({{1, 1, Qt::RightButton}});
  EXPECT_TRUE(f.rot().empty());
}

// Every pin and stub on the screen is red exactly when a marked row of the
// working list ends at it.
void markierungenStimmen(PinFixture& f, const char* fall) {
  // Collects both ends of every marked row, then checks all 96 pins and stubs of connectors 1 and
  // 2 against that set, so a stray red pin fails as surely as a missing one.
  std::set<std::pair<int, int>> markiert;
  for (auto [c1, p1, c2, p2] : f.rot()) {
    markiert.insert({c1, p1});
    markiert.insert({c2, p2});
  }
  for (int c : {1, 2})
    for (int p = 1; p <= 96; ++p) {
      const QColor soll = markiert.count({c, p}) ? Rot : Schwarz;
      EXPECT_EQ(f.bild.pinFarbe(c, p), soll) << fall << ": pin " << c << "/" << p;
      EXPECT_EQ(f.bild.stubFarbe(c, p), soll) << fall << ": stub " << c << "/" << p;
    }
}

// Every case starts from group A (1/1, 1/2, 2/5, joined through 1/2) and group B (1/10-2/20). A
// right click marks the clicked pin's group, clears the marks on an already marked or free pin,
// and moves them for another group's pin; "twice on connector 2" goes A by middle click, then B,
// then A again.
TEST(PinBearbeitung, RightClicksLeaveTheScreenAndTheStoredMarksInAgreement) {
  const struct {
    const char* name;
    std::vector<Klick> klicks;
    std::vector<Kontakte> rot;  // marked afterwards
  } faelle[] = {
      {"marks, then connector 2 of another group",
       {{2, 5, Qt::MiddleButton}, {2, 20, Qt::RightButton}},
       {{1, 10, 2, 20}}},
      {"marks, then connector 2 of the marked group: the marks go",
       {{2, 5, Qt::MiddleButton}, {2, 5, Qt::RightButton}},
       {}},
      {"marks, then connector 2 without connections",
       {{2, 5, Qt::MiddleButton}, {2, 40, Qt::RightButton}},
       {}},
      {"marks, then connector 1 of another group",
       {{2, 5, Qt::MiddleButton}, {1, 10, Qt::RightButton}},
       {{1, 10, 2, 20}}},
      {"no marks, connector 2", {{2, 20, Qt::RightButton}}, {{1, 10, 2, 20}}},
      {"no marks, connector 1, the whole group", {{1, 1, Qt::RightButton}}, {{1, 1, 1, 2}, {1, 2, 2, 5}}},
      {"no marks, connector 1 at the group's middle", {{1, 2, Qt::RightButton}}, {{1, 1, 1, 2}, {1, 2, 2, 5}}},
      {"the same pin twice", {{1, 10, Qt::RightButton}, {1, 10, Qt::RightButton}}, {}},
      {"the other end of the shown connection", {{1, 10, Qt::RightButton}, {2, 20, Qt::RightButton}}, {}},
      {"twice on connector 2",
       {{2, 5, Qt::MiddleButton}, {2, 20, Qt::RightButton}, {2, 5, Qt::RightButton}},
       {{1, 1, 1, 2}, {1, 2, 2, 5}}},
  };
  for (const auto& fall : faelle) {
    PinFixture f;
    f.zeile(1, 1, 1, 1, 2);
    f.zeile(2, 1, 2, 2, 5);
    f.zeile(3, 1, 10, 2, 20);
    for (const Klick& k : fall.klicks) {
      f.klicken({k});
      // Checked after each click, not only at the end, so an intermediate state where table and
      // screen disagree is caught too.
      markierungenStimmen(f, fall.name);
    }
    EXPECT_EQ(f.rot(), fall.rot) << fall.name;
    // Right and middle clicks never edit: all three rows are always still there.
    EXPECT_EQ(f.liste().size(), 3u) << fall.name;
  }
}

// The right button shows and leaves the left clicks free: the next left
// click takes the marks away and selects its pin as usual.
TEST(PinBearbeitung, TheRightButtonShowsWithoutLockingTheEditing) {
  // A right-click mark leaves KlickSperre false, unlike a middle click, so the next left click
  // both clears the marks and selects 1/3, and 2/7 then completes the new row.
  PinFixture f;
  f.zeile(1, 1, 10, 2, 20);
  f.klicken({{1, 10, Qt::RightButton}});
  EXPECT_EQ(f.rot(), (std::vector<Kontakte>{{1, 10, 2, 20}}));
  EXPECT_EQ(f.bild.pinFarbe(2, 20), Rot);
  EXPECT_FALSE(f.pins.KlickSperre);
  f.klicken({{1, 3}});
  EXPECT_TRUE(f.rot().empty());
  EXPECT_EQ(f.bild.pinFarbe(2, 20), Schwarz);
  EXPECT_EQ(f.bild.pinFarbe(1, 3), Rot);  // the selected first pin
  f.klicken({{2, 7}});
  EXPECT_EQ(f.liste(), (std::vector<Kontakte>{{1, 3, 2, 7}, {1, 10, 2, 20}}));
}

// ---- in the editor window ----------------------------------------------------

TEST(PinBearbeitung, ClickingTwoPinsInTheEditorMakesSaveAvailable) {
  // Runs the whole window for the administrator and for another user; only the administrator's two
  // clicks may add the row, draw it and enable mnuSave.
  for (bool admin : {true, false}) {
    DbFixture f;
    f.state.AdministratorAngemeldet = admin;
    ASSERT_TRUE(
        f.db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (1, 'Kunde', '')"));
    FakeEventPump pump;
    AcceptingDialogs dialogs(f.state);
    Mainform form(*f.db, f.state, *f.meldungen, dialogs, pump);
    bool zaehler = false;
    // The factory hands the editor this test's database, state, event pump and a simulated port;
    // the counter lambda captures zaehler by reference, so flipping zaehler below changes what the
    // editor sees on its next click.
    form.setEditorFactory([&](EditorHost& host) {
      KabeleditorDienste d;
      d.db = f.db.get();
      d.state = &f.state;
      d.meldungen = f.meldungen.get();
      d.pump = &pump;
      d.portErzeugen = [&pump] { return std::make_unique<SimulatedPort>(pump); };
      d.bildschirmbreite = [] { return 12000; };
      d.stueckzaehlerSichtbar = [&zaehler] { return zaehler; };
      return std::make_unique<KabeleditorForm>(host, std::move(d));
    });
    form.Form_Load();
    form.resize(900, 700);
    form.show();
    form.mnuKabeleditor_Click();
    auto* editor = dynamic_cast<KabeleditorForm*>(form.editor());
    ASSERT_NE(editor, nullptr);
    DiagramWidget& diagramm = editor->diagramm();
    QAction* save = editor->action("mnuSave");
    ASSERT_FALSE(save->isEnabled());

    // While the piece counter is shown nothing happens.
    zaehler = true;
    // With the counter shown, a real click at the pin's centre must not select a first pin.
    QTest::mouseClick(&diagramm, Qt::LeftButton, {}, diagramm.pinCenter(1, 3));
    EXPECT_FALSE(editor->pinBearbeitung().ErsterPinGewaehlt);
    zaehler = false;

    QTest::mouseClick(&diagramm, Qt::LeftButton, {}, diagramm.pinCenter(1, 3));
    QTest::mouseClick(&diagramm, Qt::LeftButton, {}, diagramm.pinCenter(2, 7));
    EXPECT_EQ(save->isEnabled(), admin);
    EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Verbindungen_Temp").toInt(), admin ? 1 : 0);
    EXPECT_EQ(diagramm.schaltbild().listen().Anzahl12(), admin ? 1 : 0);
  }
}

}  // namespace
