/*
 * Tests the customer dialog, which browses the Kunden table one row at a time and switches into an
 * entry mode for New and Change. Each test uses DbFixture's database and its recording message
 * sink, so message boxes are logged by number and answered from a queue instead of being shown.
 * The helpers read the shown number and name and whether a control is enabled. The customer's name
 * is kept in the column named Pruefername.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include "AdminTestSupport.h"
#include "admin/KundenForm.h"
#include "admin/RecordNavigator.h"

namespace {

QString angezeigteNummer(QWidget& dlg) { return control<QLabel>(dlg, "Laufnummer")->text(); }
QString angezeigterName(QWidget& dlg) { return control<QLineEdit>(dlg, "Pruefername")->text(); }
bool bedienbar(QWidget& dlg, const char* n) { return control<QWidget>(dlg, n)->isEnabled(); }
int kunden(DbFixture& f) { return f.db->scalar("SELECT COUNT(*) FROM Kunden").toInt(); }

TEST(KundenForm, EmptyTableStartsWithTheEntryOfCustomerOne) {
  DbFixture f;
  KundenForm dlg(*f.db, f.state, *f.meldungen);
  dlg.show();
  // An empty table opens straight in entry mode with number 1, so only Save can be used.
  EXPECT_EQ(angezeigteNummer(dlg), "1");
  EXPECT_TRUE(bedienbar(dlg, "SpeichernButton"));
  EXPECT_FALSE(bedienbar(dlg, "NeuButton") || bedienbar(dlg, "AendernButton") ||
               bedienbar(dlg, "LoeschenButton"));
  click(dlg, "SpeichernButton");  // without a name
  // Saving without a name shows message (19, 6) and writes no row.
  EXPECT_TRUE(f.sink.contains(19, 6));
  EXPECT_EQ(kunden(f), 0);
  // Names are stored exactly as typed, quote and wildcards included.
  typeInto(dlg, "Pruefername", "O'Brien 100%_*?");
  typeInto(dlg, "Bemerkungen", "Zeile 1\nZeile 2");
  click(dlg, "SpeichernButton");
  RecordSet rs = f.db->query("SELECT Laufnummer, Pruefername, Bemerkungen FROM Kunden");
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_EQ(rs.value(0).toInt(), 1);
  EXPECT_EQ(rs.value(1).toString(), "O'Brien 100%_*?");
  EXPECT_EQ(rs.value(2).toString(), "Zeile 1\nZeile 2");
  // After a save the dialog is back in browsing, so Save is off and the other buttons are on.
  EXPECT_FALSE(bedienbar(dlg, "SpeichernButton"));
  EXPECT_TRUE(bedienbar(dlg, "NeuButton") && bedienbar(dlg, "AendernButton") &&
              bedienbar(dlg, "LoeschenButton"));
}

TEST(KundenForm, NumberingAfterNewAndDelete) {
  DbFixture f;
  for (int i = 1; i <= 4; ++i) addKunde(f, i, QString("Kunde %1").arg(i));
  KundenForm dlg(*f.db, f.state, *f.meldungen);
  dlg.show();
  click(dlg, "NeuButton");
  // New proposes one above the highest number, here 5.
  EXPECT_EQ(angezeigteNummer(dlg), "5");
  dlg.reject();  // closing during New discards it without asking

  KundenForm again(*f.db, f.state, *f.meldungen);
  again.show();
  click(again, "Last");
  EXPECT_EQ(angezeigterName(again), "Kunde 4");
  // Yes answers the delete question (message 16); message 17 follows the deletion.
  f.sink.answerNext(MsgAnswer::Yes);
  click(again, "LoeschenButton");
  EXPECT_EQ(f.sink.numbers(), (std::vector<int>{16, 17}));
  EXPECT_EQ(angezeigterName(again), "Kunde 3");  // on the highest-numbered customer
  click(again, "NeuButton");
  // With 4 deleted, New proposes 4 again, because numbering follows the highest remaining row.
  EXPECT_EQ(angezeigteNummer(again), "4");
  EXPECT_EQ(kunden(f), 3);
}

TEST(KundenForm, ChangeUpdatesTheShownRow) {
  DbFixture f;
  addKunde(f, 1, "Alt");
  addKunde(f, 2, "Zwei");
  KundenForm dlg(*f.db, f.state, *f.meldungen);
  dlg.show();
  click(dlg, "AendernButton");
  // During Change the navigator is disabled, so the edited row cannot be left.
  EXPECT_FALSE(bedienbar(dlg, "PrueferData"));
  typeInto(dlg, "Pruefername", "Neu");
  click(dlg, "SpeichernButton");
  EXPECT_TRUE(f.sink.shown.empty());
  EXPECT_EQ(f.db->scalar("SELECT Pruefername FROM Kunden WHERE Laufnummer=1").toString(), "Neu");
  EXPECT_EQ(f.db->scalar("SELECT Pruefername FROM Kunden WHERE Laufnummer=2").toString(), "Zwei");
  EXPECT_EQ(kunden(f), 2);
}

TEST(KundenForm, DeleteRefusesCustomersOfProjects) {
  struct Case {
    const char* label;
    int verzeichnis, kunde;
  } cases[] = {{"named in report data", 9, 1}, {"projects filed under it", 1, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DbFixture f;
    addKunde(f, 1, "Kunde");
    addProjekt(f, 1, c.verzeichnis, c.kunde, 0);
    KundenForm dlg(*f.db, f.state, *f.meldungen);
    dlg.show();
    // No to the first question deletes nothing; Yes to the second leads to refusal message 21.
    f.sink.answerNext(MsgAnswer::No);
    click(dlg, "LoeschenButton");
    f.sink.answerNext(MsgAnswer::Yes);
    click(dlg, "LoeschenButton");
    EXPECT_EQ(f.sink.numbers(), (std::vector<int>{16, 16, 21}));
    EXPECT_TRUE(f.sink.contains(21, 37));
    EXPECT_EQ(kunden(f), 1);
    EXPECT_EQ(angezeigterName(dlg), "Kunde");
  }
}

TEST(KundenForm, CloseNeverAsks) {
  DbFixture f;
  addKunde(f, 1, "Kunde");
  KundenForm dlg(*f.db, f.state, *f.meldungen);
  // exec() runs its own event loop, so the steps run from a zero timer inside it; done(Accepted)
  // ends the loop if Abbruch did not close the dialog, and the Rejected check then fails.
  QTimer::singleShot(0, &dlg, [&] {
    click(dlg, "AendernButton");
    typeInto(dlg, "Pruefername", "Geändert");
    click(dlg, "AbbruchButton");
    if (dlg.isVisible()) dlg.done(QDialog::Accepted);
  });
  EXPECT_EQ(dlg.exec(), QDialog::Rejected);
  EXPECT_TRUE(f.sink.shown.empty());
  // Abbruch drops the typed change without asking.
  EXPECT_EQ(f.db->scalar("SELECT Pruefername FROM Kunden").toString(), "Kunde");
}

}  // namespace
