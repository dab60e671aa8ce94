// One operation at a time holds the tester link: busy(), acquiring,
// refusing and letting go on every way out of an operation.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "link/LinkTestSupport.h"
#include "link/TesterLink.h"
#include "support/TestSupport.h"

namespace {

using V = TesterVorgang;
const V alle[] = {V::Probe, V::Lernen, V::Auslesen, V::Programmieren, V::Pruefung};

struct BelegungFixture : ::testing::Test {
  DbFixture f;
  FakeEventPump pump;
  SimulatedPort port{pump};
  TesterLink link{*f.db, *f.meldungen, port, pump};
};

// While one operation holds the link every other one is refused, whichever
// pair it is; the refusal leaves the holder in place, and the link is free
// again only when the holder lets go.
TEST_F(BelegungFixture, WhileOneHoldsTheLinkEveryOtherIsRefused) {
  EXPECT_FALSE(link.busy());
  EXPECT_FALSE(link.laufenderVorgang().has_value());
  for (V erster : alle) {
    for (V zweiter : alle) {
      SCOPED_TRACE(vorgangName(erster, 2).toStdString() + " then " + vorgangName(zweiter, 2).toStdString());
      {
        TesterBelegung b = link.tryAcquire(erster);
        ASSERT_TRUE(b);
        EXPECT_EQ(b.link(), &link);
        EXPECT_TRUE(link.busy());
        EXPECT_EQ(link.laufenderVorgang(), erster);
        {
          // Refused quietly, then with the box; the empty holders go out
          // of scope here and must not free the link they never held.
          TesterBelegung still = link.tryAcquire(zweiter);
          EXPECT_FALSE(still);
          EXPECT_EQ(still.link(), nullptr);
          EXPECT_TRUE(f.sink.shown.empty());
          TesterBelegung laut = link.belegen(zweiter);
          EXPECT_FALSE(laut);
          EXPECT_EQ(f.sink.shown.size(), 1u);
        }
        EXPECT_TRUE(link.busy());
        EXPECT_EQ(link.laufenderVorgang(), erster);
        EXPECT_FALSE(link.tryAcquire(erster));  // not even the same operation twice
      }
      EXPECT_FALSE(link.busy());
      EXPECT_FALSE(link.laufenderVorgang().has_value());
      f.sink.shown.clear();
    }
  }
}

// The refusal box names the operation that holds the link, in the
// program's language; a free link shows nothing.
TEST_F(BelegungFixture, TheRefusalNamesTheRunningOperationInTheProgramsLanguage) {
  struct Fall {
    int sprache;
    V laufend;
    QString text, titel;
  } faelle[] = {
      {1, V::Lernen, "Der Tester ist belegt: Kabel lernen läuft.", "Tester belegt"},
      {2, V::Lernen, "The tester is busy: learning a cable is running.", "Tester busy"},
      {1, V::Pruefung, "Der Tester ist belegt: Prüfung läuft.", "Tester belegt"},
      {2, V::Pruefung, "The tester is busy: a test series is running.", "Tester busy"},
      {1, V::Auslesen, "Der Tester ist belegt: R5D-Einstellungen auslesen läuft.", "Tester belegt"},
      {2, V::Auslesen, "The tester is busy: reading out the tester is running.", "Tester busy"},
      {1, V::Programmieren, "Der Tester ist belegt: R5D programmieren läuft.", "Tester belegt"},
      {2, V::Programmieren, "The tester is busy: programming the tester is running.", "Tester busy"},
      {1, V::Probe, "Der Tester ist belegt: Tester-Suche läuft.", "Tester belegt"},
      {2, V::Probe, "The tester is busy: the tester check is running.", "Tester busy"},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.text.toStdString());
    f.state.Sprache = fall.sprache;
    f.sink.shown.clear();
    {
      TesterBelegung frei = link.belegen(fall.laufend);
      ASSERT_TRUE(frei);
      EXPECT_TRUE(f.sink.shown.empty());
      TesterBelegung abgelehnt = link.belegen(V::Pruefung);
      EXPECT_FALSE(abgelehnt);
    }
    ASSERT_EQ(f.sink.shown.size(), 1u);
    EXPECT_EQ(f.sink.shown[0].text, fall.text);
    EXPECT_EQ(f.sink.shown[0].title, fall.titel);
    EXPECT_EQ(f.sink.shown[0].flags, MsgFlags::Exclamation);
    EXPECT_EQ(TesterLink::belegtText(fall.laufend, fall.sprache), fall.text);
    // Nothing on the port: a refusal is not an exchange.
    EXPECT_TRUE(port.writes.empty());
    EXPECT_TRUE(port.opened.empty());
  }
}

// However an operation leaves (end of scope, early return, exception,
// explicit release, handed on and dropped, overwritten), the link is free
// afterwards; while the holder is handed on, the link stays taken.
TEST_F(BelegungFixture, TheLinkIsFreeAfterEveryWayOutOfAnOperation) {
  // An operation with a early return on its second step.
  const auto mitRueckkehr = [this](bool frueh) {
    TesterBelegung b = link.tryAcquire(V::Lernen);
    if (!b) return false;
    if (frueh) return false;
    return link.busy();
  };
  struct Weg {
    const char* name;
    std::function<void()> ablauf;
  } wege[] = {
      {"end of scope", [&] { const TesterBelegung b = link.tryAcquire(V::Auslesen); }},
      {"early return",
       [&] {
         EXPECT_FALSE(mitRueckkehr(true));
         EXPECT_TRUE(mitRueckkehr(false));  // held up to its last step
       }},
      {"exception",
       [&] {
         try {
           TesterBelegung b = link.tryAcquire(V::Programmieren);
           ASSERT_TRUE(link.busy());
           throw std::runtime_error("port gone");
         } catch (const std::runtime_error&) {
         }
       }},
      {"explicit release",
       [&] {
         TesterBelegung b = link.tryAcquire(V::Pruefung);
         b.freigeben();
         EXPECT_FALSE(b);
         EXPECT_FALSE(link.busy());
         b.freigeben();  // twice: still nothing held
       }},
      {"handed on",
       [&] {
         TesterBelegung a = link.tryAcquire(V::Pruefung);
         {
           TesterBelegung b = std::move(a);
           EXPECT_FALSE(a);
           EXPECT_TRUE(b);
           a = TesterBelegung();  // the emptied holder dropped: the link stays taken
           EXPECT_TRUE(link.busy());
           EXPECT_EQ(link.laufenderVorgang(), V::Pruefung);
           // Into a function that finishes the operation.
           [](TesterBelegung c) { EXPECT_TRUE(c); }(std::move(b));
         }
       }},
      {"overwritten by an empty holder",
       [&] {
         TesterBelegung a = link.tryAcquire(V::Lernen);
         a = link.tryAcquire(V::Lernen);  // refused while a held it; a lets go
         EXPECT_FALSE(a);
       }},
  };
  for (const Weg& weg : wege) {
    SCOPED_TRACE(weg.name);
    ASSERT_FALSE(link.busy());
    weg.ablauf();
    EXPECT_FALSE(link.busy());
    EXPECT_FALSE(link.laufenderVorgang().has_value());
    EXPECT_TRUE(link.tryAcquire(V::Probe));  // and it can be taken again
  }
}

// A holder that outlives its link (the window went first) holds nothing
// and lets go of nothing.
TEST(Belegung, AHolderOutlivingItsLinkIsEmpty) {
  DbFixture f;
  FakeEventPump pump;
  SimulatedPort port{pump};
  auto link = std::make_unique<TesterLink>(*f.db, *f.meldungen, port, pump);
  TesterBelegung b = link->tryAcquire(V::Lernen);
  TesterBelegung weiter = std::move(b);
  ASSERT_TRUE(weiter);
  link.reset();
  EXPECT_FALSE(weiter);
  EXPECT_EQ(weiter.link(), nullptr);
  weiter.freigeben();
}

}  // namespace
