// The search for the tester on USB serial adapters, after the numbered
// ports, and the adapter it remembers; in simulated time.
#include <gtest/gtest.h>

#include "link/Hex.h"
#include "link/LinkTestSupport.h"
#include "link/TesterLink.h"
#include "sim/SimTester.h"

namespace {

using A = Portversuch::Ausgang;
using M = LinkMeldung;

const QString Ftdi = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");
const QString Acm = QStringLiteral("/dev/ttyACM0");

// "COM1".."COM16": every numbered port, in the search's order.
std::vector<QString> numbered() {
  std::vector<QString> out;
  for (int n = 1; n <= 16; ++n) out.push_back(QStringLiteral("COM%1").arg(n));
  return out;
}

std::vector<QString> operator+(std::vector<QString> a, const std::vector<QString>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct AdapterSuche : ::testing::Test {
  FakeEventPump pump;
  SimulatedPort port{pump};
  sim::SimTester tester;
  TesterLink link{port, pump, PortEinstellungen{1, true}};
  LinkBerichte berichte;
  std::vector<QString> gefundeneAdapter;

  AdapterSuche() {
    berichte.verbinden(link);
    link.onAdapterFound = [this](const QString& a) { gefundeneAdapter.push_back(a); };
  }
  std::vector<A> ausgaenge() const {
    std::vector<A> out;
    for (const Portversuch& v : link.portversuche()) out.push_back(v.ausgang);
    return out;
  }
};

// No tester on a numbered port: all sixteen are probed as before, four ticks
// each, then the adapters in the order listed; the one that answers is kept
// and tried first (alone) next time, the stored number unchanged.
TEST_F(AdapterSuche, SearchTriesTheAdaptersAfterTheNumberedPortsAndRemembersTheOneFound) {
  port.plugAdapter(Acm);
  port.plugAdapter(Ftdi, &tester);
  port.setMissing(9);
  link.setPortEinstellungen({3, true});
  ASSERT_TRUE(link.Schnittstelle_Oeffnen());
  const std::vector<QString> erwartet =
      std::vector<QString>{"COM3"} + numbered() + std::vector<QString>{Acm, Ftdi};
  EXPECT_EQ(port.tried, erwartet);
  // Stored port, 15 numbered ports that open, the silent adapter: four ticks
  // each; the tester answers at once.
  EXPECT_EQ(pump.ticks, 4 * (1 + 15 + 1));
  EXPECT_TRUE(port.isOpen());
  EXPECT_EQ(port.adapter(), Ftdi);
  EXPECT_EQ(link.portEinstellungen(), (PortEinstellungen{3, true, Ftdi}));
  EXPECT_EQ(gefundeneAdapter, std::vector<QString>{Ftdi});
  EXPECT_TRUE(berichte.gefundenePorts.empty());
  EXPECT_TRUE(berichte.meldungen.empty());
  ASSERT_EQ(link.portversuche().size(), 19u);
  EXPECT_EQ(link.portversuche()[9].nummer, 9);
  EXPECT_EQ(link.portversuche()[9].ausgang, A::NichtGeoeffnet);
  EXPECT_EQ(link.portversuche()[17], (Portversuch{0, Acm, A::KeineAntwort, {}, {}}));
  EXPECT_EQ(link.portversuche()[18].ausgang, A::Tester);

  // The tester is still there: found first, nothing else opened.
  port.close();
  port.tried.clear();
  pump.ticks = 0;
  ASSERT_TRUE(link.Schnittstelle_Oeffnen());
  EXPECT_EQ(port.tried, std::vector<QString>{Ftdi});
  EXPECT_EQ(ausgaenge(), std::vector<A>{A::Tester});
  EXPECT_EQ(gefundeneAdapter.size(), 1u);  // not stored again

  // The stored adapter is gone and the tester now sits on port 5: the
  // numbered port is found and replaces the adapter.
  port.close();
  port.unplugAdapter(Ftdi);
  port.attach(5, &tester);
  port.tried.clear();
  ASSERT_TRUE(link.Schnittstelle_Oeffnen());
  EXPECT_EQ(port.tried, (std::vector<QString>{Ftdi, "COM1", "COM2", "COM3", "COM4", "COM5"}));
  EXPECT_EQ(link.portversuche().front().ausgang, A::NichtGeoeffnet);
  EXPECT_EQ(link.portEinstellungen(), (PortEinstellungen{5, true, {}}));
  EXPECT_EQ(berichte.gefundenePorts, std::vector<int>{5});
  EXPECT_TRUE(port.adapter().isEmpty());
}

// A tester on a numbered port is found before any adapter is opened.
TEST_F(AdapterSuche, ATesterOnANumberedPortIsFoundBeforeTheAdapters) {
  sim::SimTester zweiter;
  port.attach(12, &tester);
  port.plugAdapter(Ftdi, &zweiter);
  ASSERT_TRUE(link.Schnittstelle_Oeffnen());
  EXPECT_EQ(port.tried.back(), "COM12");
  EXPECT_EQ(port.tried.size(), 13u);
  EXPECT_EQ(berichte.gefundenePorts, std::vector<int>{12});
  EXPECT_TRUE(gefundeneAdapter.empty());
}

// What an adapter of the search can do besides answering: each ends as a
// numbered port would, and the try says why.
TEST_F(AdapterSuche, WhatTheSearchMakesOfEachAdapter) {
  struct Case {
    const char* name;
    std::function<void(AdapterSuche&)> setUp;
    bool found;
    std::vector<M> meldungen;
    A last;
    QString grund;
  };
  const Case cases[] = {
      {"refused",
       [](AdapterSuche& f) { f.port.refuseAdapter(Ftdi, "Permission denied"); },
       false,
       {M::KeinTesterGefunden},
       A::NichtGeoeffnet,
       "Permission denied"},
      {"silent",
       [](AdapterSuche& f) { f.tester.faults.silent = true; },
       false,
       {M::KeinTesterGefunden},
       A::KeineAntwort,
       {}},
      {"line feed: not ready, the search stops",
       [](AdapterSuche& f) { f.tester.faults.lfOnProbe = true; },
       false,
       {M::TesterNichtBereit},
       A::NichtBereit,
       {}},
      {"answers", [](AdapterSuche&) {}, true, {}, A::Tester, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Einzeln : AdapterSuche {
      void TestBody() override {}
    } f;
    f.port.plugAdapter(Ftdi, &f.tester);
    f.port.plugAdapter(Acm);  // after it: reached only when the search goes on
    c.setUp(f);
    EXPECT_EQ(f.link.Schnittstelle_Oeffnen(), c.found);
    EXPECT_EQ(f.berichte.meldungen, c.meldungen);
    const bool weiter = !c.found && c.last != A::NichtBereit;
    ASSERT_EQ(f.link.portversuche().size(), weiter ? 19u : 18u);
    const Portversuch& v = f.link.portversuche()[17];
    EXPECT_EQ(v.adapter, Ftdi);
    EXPECT_EQ(v.ausgang, c.last);
    EXPECT_EQ(v.grund, c.grund);
    EXPECT_EQ(f.gefundeneAdapter, c.found ? std::vector<QString>{Ftdi} : std::vector<QString>{});
  }
}

// Without the search only the stored adapter is tried.
TEST_F(AdapterSuche, ChosenAdapterWithoutTheSearchIsTheOnlyPortTried) {
  port.plugAdapter(Acm, &tester);
  port.plugAdapter(Ftdi);
  link.setPortEinstellungen({2, false, Ftdi});
  EXPECT_FALSE(link.Schnittstelle_Oeffnen());
  EXPECT_EQ(port.tried, std::vector<QString>{Ftdi});
  EXPECT_EQ(berichte.meldungen, std::vector<M>{M::KeinTesterGefunden});
  EXPECT_EQ(pump.ticks, 4);

  link.setPortEinstellungen({2, false, Acm});
  port.tried.clear();
  EXPECT_TRUE(link.Schnittstelle_Oeffnen());
  EXPECT_EQ(port.tried, std::vector<QString>{Acm});
  EXPECT_TRUE(gefundeneAdapter.empty());  // a chosen port is not "found"
}

}  // namespace
