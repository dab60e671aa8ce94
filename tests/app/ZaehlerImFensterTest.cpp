// The strip's piece counter shows the series controller's count, however
// the count changed.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "app/Mainform.h"
#include "link/LinkTestSupport.h"
#include "support/AcceptingDialogs.h"
#include "support/TestSupport.h"

namespace {

struct Zaehlerfenster : DbFixture {
  FakeEventPump pump;
  AcceptingDialogs dialoge{state};
  Mainform form{*db, state, *meldungen, dialoge, pump};
  Zaehlerfenster() { form.Form_Load(); }
  QString anzeige() { return form.findChild<QLabel*>("AnzahlLabel")->text(); }
  void klick(const char* name) { form.findChild<QPushButton*>(QString::fromLatin1(name))->click(); }
};

TEST(ZaehlerImFenster, TheLabelShowsTheControllersCount) {
  struct Schritt {
    const char* name;
    std::function<void(Zaehlerfenster&)> tun;
    int stueck;
  } schritte[] = {
      {"+", [](Zaehlerfenster& f) { f.klick("PlusButton"); }, 1},
      {"caption by control",
       [](Zaehlerfenster& f) { f.form.setControlCaption(StripControl::AnzahlLabel, "7"); }, 7},
      {"--", [](Zaehlerfenster& f) { f.klick("Minusbutton"); }, 6},
      {"caption by name",
       [](Zaehlerfenster& f) { f.form.setControlCaption(QStringLiteral("AnzahlLabel"), "12"); }, 12},
      {"the controller itself", [](Zaehlerfenster& f) { f.form.pruefsteuerung().stueckzahlSetzen(3); }, 3},
      {"Reset answered No",
       [](Zaehlerfenster& f) {
         f.sink.answerNext(MsgAnswer::No);
         f.klick("ResetButton");
       },
       3},
      {"Reset answered Yes",
       [](Zaehlerfenster& f) {
         f.sink.answerNext(MsgAnswer::Yes);
         f.klick("ResetButton");
       },
       0},
      {"-- at 0", [](Zaehlerfenster& f) { f.klick("Minusbutton"); }, 0},
  };
  Zaehlerfenster f;
  for (const Schritt& s : schritte) {
    SCOPED_TRACE(s.name);
    s.tun(f);
    EXPECT_EQ(f.form.pruefsteuerung().stueckzahl(), s.stueck);
    EXPECT_EQ(f.anzeige(), QString::number(s.stueck));
  }
  // Reset asked first, each time.
  EXPECT_EQ(f.sink.numbers(), (std::vector<int>{29, 29}));
}

}  // namespace
