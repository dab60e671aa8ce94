// Learning, reading out and programming hold the tester for their whole
// length, and are refused, touching nothing, while another operation holds it.
#include <gtest/gtest.h>

#include <functional>

#include "CableTestSupport.h"
#include "cable/Lernen.h"
#include "cable/Programmieren.h"

namespace {

const auto Gesteckt = rows({{{1, 3}, {1, 7}}, {{2, 1}, {2, 2}}});
const auto Arbeitsliste = rows({{{1, 40}, {1, 50}}});

struct Operation {
  const char* name;
  TesterVorgang vorgang;
  // Runs the operation as its menu entry does; true when it did its work.
  std::function<bool(TesterFixture&)> ausfuehren;
};

const Operation operationen[] = {
    {"Kabel lernen", TesterVorgang::Lernen,
     [](TesterFixture& f) {
       return KabelLernen(*f.db, f.state, f.link, f.anzeige).mnuKabelLernen_Click().gelernt;
     }},
    {"R5D-Einstellungen auslesen", TesterVorgang::Auslesen,
     [](TesterFixture& f) {
       return TesterProgrammierung(*f.db, f.state, f.link, f.anzeige).mnuKabeltesterauslesen_Click();
     }},
    {"R5D programmieren (menu)", TesterVorgang::Programmieren,
     [](TesterFixture& f) {
       f.sink.answerNext(MsgAnswer::Yes);
       return TesterProgrammierung(*f.db, f.state, f.link, f.anzeige).mnuR5DProgrammieren_Click();
     }},
    {"R5D programmieren", TesterVorgang::Programmieren,
     [](TesterFixture& f) {
       return TesterProgrammierung(*f.db, f.state, f.link, f.anzeige).Programmieren();
     }},
};

std::string einstellungen(TesterFixture& f) {
  RecordSet rs = f.db->query("SELECT Language, Pruefzyklen, Hupe, LangeKabel FROM SystemProperties");
  return QStringLiteral("%1 %2 %3 %4")
      .arg(rs.value(0).toInt())
      .arg(rs.value(1).toInt())
      .arg(rs.value(2).toInt())
      .arg(rs.value(3).toInt())
      .toStdString();
}

// Each operation holds the link at every wait from its first exchange to
// its last, and lets go at its end.
TEST(TesterBelegt, EachOperationHoldsTheLinkAtEveryWait) {
  for (const Operation& op : operationen) {
    SCOPED_TRACE(op.name);
    TesterFixture f;
    f.tester.plug(cableOf(Gesteckt));
    f.port.bytesPerWait = 50;  // replies take a few waits to arrive
    int waits = 0, gehalten = 0;
    f.pump.onWait.push_back([&] {
      ++waits;
      gehalten += f.link.laufenderVorgang() == op.vorgang;
    });
    EXPECT_TRUE(op.ausfuehren(f));
    EXPECT_GT(waits, 0);
    EXPECT_EQ(gehalten, waits);
    EXPECT_FALSE(f.link.busy());
  }
}

// While a series holds the link each operation is refused with one box
// naming the series, before its question, and changes nothing: no command,
// no port opened, no pointer or menu change, the working list, the
// settings row and the flags as they were. Once the series let go, the
// same operation runs.
TEST(TesterBelegt, WhileASeriesHoldsTheLinkEveryOperationIsRefusedAndChangesNothing) {
  for (const int sprache : {1, 2}) {
    for (const Operation& op : operationen) {
      SCOPED_TRACE(std::string(op.name) + (sprache == 1 ? ", Deutsch" : ", English"));
      TesterFixture f;
      f.state.Sprache = sprache;
      f.tester.plug(cableOf(Gesteckt));
      ASSERT_TRUE(f.db->exec("DELETE FROM Verbindungen_Temp"));
      for (const ConnectionRow& r : Arbeitsliste)
        ASSERT_TRUE(f.db->exec("INSERT INTO Verbindungen_Temp VALUES (?, ?, ?, ?, ?, 0)",
                               {r.Laufnummer, r.Conn1, r.Pin1, r.Conn2, r.Pin2}));
      const std::string vorher = einstellungen(f);
      {
        const TesterBelegung serie = f.link.tryAcquire(TesterVorgang::Pruefung);
        ASSERT_TRUE(serie);
        EXPECT_FALSE(op.ausfuehren(f));
        EXPECT_EQ(f.link.laufenderVorgang(), TesterVorgang::Pruefung);
      }
      ASSERT_EQ(f.sink.shown.size(), 1u);
      EXPECT_EQ(f.sink.shown[0].text, TesterLink::belegtText(TesterVorgang::Pruefung, sprache));
      EXPECT_TRUE(f.port.writes.empty());
      EXPECT_TRUE(f.port.opened.empty());
      EXPECT_EQ(f.anzeige.gesperrt + f.anzeige.freigegeben + f.anzeige.geschlossen, 0);
      EXPECT_EQ(f.zeilen("Verbindungen_Temp"), Arbeitsliste);
      EXPECT_EQ(einstellungen(f), vorher);
      EXPECT_FALSE(f.state.EditorNeuLaden);

      f.sink.shown.clear();
      EXPECT_TRUE(op.ausfuehren(f));
      EXPECT_FALSE(f.port.writes.empty());
      EXPECT_FALSE(f.link.busy());
    }
  }
}

}  // namespace
