/*
 * Tests the project dialog in its open mode and its save-as mode. It picks entries from the list
 * of the chosen customer, types names, deletes projects, and checks the state the editor shares,
 * the Projekte and Verbindungen rows and the working list Verbindungen_Temp. In save-as mode the
 * dialog stores connections through a callback given by the caller. The fixture holds two projects
 * with the same name under different customers, so the tests can tell them apart by number. The
 * last test uses a PostgreSQL server and a second connection to check that a project open at
 * another bench is not deleted.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "AdminTestSupport.h"
#include "admin/ProjekteForm.h"
#include "store/Datenbank.h"
#include "store/Datenbankziel.h"
#include "store/Meldungen.h"
#include "store/Projektbelegung.h"
#include "store/Projekte.h"
#include "support/PgCluster.h"
#include "support/SpeicherFixture.h"

namespace {

// Project name with a quote and pattern characters, used for projects 1 and 2 so that any wildcard
// matching would find the wrong row.
const QString Sonder = "Kabel 'X' 50%_*?#";

struct ProjekteFixture : DbFixture {
  ProjekteFixture() {
    addKunde(*this, 1, "Kunde A");
    addKunde(*this, 2, "Kunde B");
    // Projects 1 and 3 belong to customer 1 and project 2 to customer 2, each with one connection.
    Projekte p(*db);
    EXPECT_TRUE(p.anlegen(1, Sonder, 1, state));
    EXPECT_TRUE(p.anlegen(2, Sonder, 2, state));
    EXPECT_TRUE(p.anlegen(3, "Kabel 'Y' 50", 1, state));
    EXPECT_TRUE(db->exec("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES "
                         "(1,1,5,2,7), (2,1,1,1,2), (3,2,1,2,3)"));
    // The state starts on made-up values so that expectUnveraendert can tell whether the dialog
    // wrote to it.
    state.AktuellerProjektname = "Vorher";
    state.AktuelleProjektnummer = 9;
    state.AktuellesVerzeichnis = 7;
  }
  int anzahl(const QString& sql) { return db->scalar(sql).toInt(); }
};

QListWidgetItem* eintrag(ProjekteForm& form, const QString& text) {
  auto* liste = control<QListWidget>(form, "Liste");
  const auto items = liste->findItems(text, Qt::MatchExactly);
  // Reports a failure when there is not exactly one match, then returns null, which klickeEintrag
  // skips.
  if (items.size() != 1) ADD_FAILURE() << "no single list entry " << text.toStdString();
  return items.value(0);
}

void klickeEintrag(ProjekteForm& form, const QString& text) {
  auto* liste = control<QListWidget>(form, "Liste");
  QListWidgetItem* item = eintrag(form, text);
  if (!item) return;
  // Clicks the centre of the item in the viewport, so selection goes through real mouse handling.
  QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(item).center());
}

void kundeWaehlen(ProjekteForm& form, int index) {
  auto* k = control<QComboBox>(form, "Kundenauswahl");
  k->setCurrentIndex(index);
  // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the signal
  // is emitted by hand.
  emit k->activated(index);
}

void expectUnveraendert(const AppState& s) {
  EXPECT_FALSE(s.ProjektGewaehlt);
  EXPECT_EQ(s.AktuellerProjektname, "Vorher");
  EXPECT_EQ(s.AktuelleProjektnummer, 9);
  EXPECT_EQ(s.AktuellesVerzeichnis, 7);
}

TEST(ProjekteFormTest, CaptionsInBothLanguages) {
  ProjekteFixture f;
  // In save-as mode the title changes and Delete starts disabled.
  f.state.SpeichernUnterModus = true;
  ProjekteForm de(*f.db, f.state, *f.meldungen);
  EXPECT_EQ(de.windowTitle(), "Projekt speichern unter...");
  EXPECT_EQ(control<QPushButton>(de, "LoeschenButton")->text(), "&Löschen");
  EXPECT_FALSE(control<QPushButton>(de, "LoeschenButton")->isEnabled());
  f.state.SpeichernUnterModus = false;
  f.state.Sprache = 2;
  ProjekteForm en(*f.db, f.state, *f.meldungen);
  EXPECT_EQ(en.windowTitle(), "Project open");
  EXPECT_EQ(control<QLabel>(en, "KundeLabel")->text(), "Customer:");
  EXPECT_EQ(control<QLabel>(en, "DateinameLabel")->text(), "Filename:");
  EXPECT_EQ(control<QPushButton>(en, "LoeschenButton")->text(), "&Delete");
  EXPECT_EQ(control<QPushButton>(en, "OKButton")->text(), "&OK");
}

TEST(ProjekteFormTest, OpensItsOwnNameRegardlessOfCaseAndLoadsTheWorkingList) {
  ProjekteFixture f;
  ProjekteForm form(*f.db, f.state, *f.meldungen);
  form.show();
  // Pattern characters and quotes match only themselves.
  for (const char* name : {"Kabel _X_ 50%_*?#", "Kabel%", "Kabel 'Y' 5_"}) {
    typeInto(form, "Projektname", name);
    click(form, "OKButton");
    ASSERT_TRUE(form.isVisible()) << name;
    ASSERT_FALSE(f.sink.shown.empty()) << name;
    EXPECT_EQ(f.sink.numbers().back(), 5) << name;
  }
  expectUnveraendert(f.state);
  // The upper-case name still opens project 1, and the state keeps the name as typed.
  typeInto(form, "Projektname", Sonder.toUpper());
  click(form, "OKButton");
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(f.state.ProjektGewaehlt);
  EXPECT_EQ(f.state.AktuelleProjektnummer, 1);
  EXPECT_EQ(f.state.AktuellesVerzeichnis, 1);
  EXPECT_EQ(f.state.AktuellerProjektname, Sonder.toUpper());
  EXPECT_EQ(f.anzahl("SELECT Laufnummer FROM Verbindungen_Temp"), 103);
  // The working list now holds just project 1's one connection.
  EXPECT_EQ(f.anzahl("SELECT COUNT(*) FROM Verbindungen_Temp"), 1);

  // The same name under the second customer is the other project.
  ProjekteForm zweite(*f.db, f.state, *f.meldungen);
  zweite.show();
  // Index 1 is customer B, whose list shows project 2 under the same name.
  kundeWaehlen(zweite, 1);
  klickeEintrag(zweite, Sonder);
  click(zweite, "OKButton");
  EXPECT_EQ(f.state.AktuelleProjektnummer, 2);
  EXPECT_EQ(f.state.AktuellesVerzeichnis, 2);
}

TEST(ProjekteFormTest, CloseBoxAndNoToTheOverwriteQuestionChangeNothing) {
  ProjekteFixture f;
  // A working-list row put there beforehand, to check that nothing replaces it.
  f.db->exec("INSERT INTO Verbindungen_Temp VALUES (1,1,1,1,2,0)");
  {
    ProjekteForm form(*f.db, f.state, *f.meldungen);
    form.show();
    typeInto(form, "Projektname", "Unbekannt");
    click(form, "OKButton");
    EXPECT_TRUE(f.sink.contains(5, 4));
    form.close();
  }
  expectUnveraendert(f.state);

  bool gespeichert = false;
  f.state.SpeichernUnterModus = true;
  // The store callback only records that it ran.
  ProjekteForm form(*f.db, f.state, *f.meldungen, [&](int) { return gespeichert = true; });
  form.show();
  klickeEintrag(form, Sonder);
  f.sink.answerNext(MsgAnswer::No);
  click(form, "OKButton");
  // Picking an existing name in save-as mode asks message (3, 3); No keeps the dialog open and
  // stores nothing.
  EXPECT_TRUE(f.sink.contains(3, 3));
  EXPECT_TRUE(form.isVisible());
  form.close();
  expectUnveraendert(f.state);
  EXPECT_FALSE(gespeichert);
  EXPECT_EQ(f.anzahl("SELECT COUNT(*) FROM Projekte"), 3);
  EXPECT_EQ(f.anzahl("SELECT COUNT(*) FROM Verbindungen WHERE Projektnummer=1"), 1);
  EXPECT_EQ(f.anzahl("SELECT COUNT(*) FROM Verbindungen_Temp"), 1);
}

TEST(ProjekteFormTest, SaveAsCreatesOrOverwritesThroughTheEditorsStore) {
  ProjekteFixture f;
  f.state.Vorgabe_Kabelnummer = "K-1";
  auto speichern = [&](int n) {
    return f.db->exec("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (?,1,9,1,10)", {n});
  };
  // The modal showing is driven by a timer that always ends it.
  QTimer::singleShot(0, [&] {
    auto* form = qobject_cast<ProjekteForm*>(QApplication::activeModalWidget());
    if (!form) return;
    typeInto(*form, "Projektname", "Neu");
    click(*form, "OKButton");
    if (form->isVisible()) form->reject();
  });
  // The true argument selects save-as mode; the new name gets number 4 under the default customer
  // 1.
  EXPECT_TRUE(zeigeProjekteForm(nullptr, *f.db, f.state, *f.meldungen, true, speichern));
  EXPECT_FALSE(f.state.SpeichernUnterModus);
  EXPECT_EQ(f.state.AktuelleProjektnummer, 4);
  EXPECT_EQ(f.state.AktuellesVerzeichnis, 1);
  EXPECT_EQ(f.state.AktuellerProjektname, "Neu");
  // The new project takes the report default Kabelnummer from the state.
  EXPECT_EQ(Projekte(*f.db).laden(4)->Kabelnummer, "K-1");
  // The working list is reloaded from what the callback stored.
  EXPECT_EQ(f.anzahl("SELECT Laufnummer FROM Verbindungen_Temp"), 10);

  // Overwriting under the second customer keeps that project's number.
  f.state.SpeichernUnterModus = true;
  ProjekteForm form(*f.db, f.state, *f.meldungen, speichern);
  form.show();
  kundeWaehlen(form, 1);
  typeInto(form, "Projektname", Sonder.toLower());
  f.sink.answerNext(MsgAnswer::Yes);
  click(form, "OKButton");
  // Overwriting keeps number 2 and leaves only the newly stored connection, while project 1 keeps
  // its own.
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(f.state.AktuelleProjektnummer, 2);
  EXPECT_EQ(f.anzahl("SELECT COUNT(*) FROM Projekte"), 4);
  EXPECT_EQ(f.anzahl("SELECT COUNT(*) FROM Verbindungen WHERE Projektnummer=2 AND Pin1=9"), 1);
  EXPECT_EQ(f.anzahl("SELECT COUNT(*) FROM Verbindungen WHERE Projektnummer=2"), 1);
  EXPECT_EQ(f.anzahl("SELECT COUNT(*) FROM Verbindungen WHERE Projektnummer=1"), 1);

  // A store that fails leaves everything as it was and says so.
  f.state.SpeichernUnterModus = true;
  // A callback that fails leaves project 3 and its connection in place and shows a "nicht
  // gespeichert" box.
  ProjekteForm kaputt(*f.db, f.state, *f.meldungen, [](int) { return false; });
  kaputt.show();
  klickeEintrag(kaputt, "Kabel 'Y' 50");
  f.sink.answerNext(MsgAnswer::Yes);
  click(kaputt, "OKButton");
  EXPECT_TRUE(kaputt.isVisible());
  EXPECT_TRUE(f.sink.shown.back().text.contains("nicht gespeichert"));
  EXPECT_EQ(f.anzahl("SELECT COUNT(*) FROM Verbindungen WHERE Projektnummer=3"), 1);
  EXPECT_TRUE(Projekte(*f.db).laden(3));
}

TEST(ProjekteFormTest, DeleteRemovesOnlyThePickedProjectOfTheSelectedCustomer) {
  ProjekteFixture f;
  ProjekteForm form(*f.db, f.state, *f.meldungen);
  form.show();
  auto* box = control<QLineEdit>(form, "Projektname");
  auto* loeschen = control<QPushButton>(form, "LoeschenButton");

  // Picked under customer A, then customer B selected: the box names no project of B's list.
  klickeEintrag(form, "Kabel 'Y' 50");
  EXPECT_TRUE(loeschen->isEnabled());
  kundeWaehlen(form, 1);
  form.LoeschenButton_Click();
  EXPECT_EQ(f.anzahl("SELECT COUNT(*) FROM Projekte"), 3);

  // A name typed by hand takes Delete away and deletes nothing.
  typeInto(form, "Projektname", Sonder);
  // Typing by hand disables Delete, and calling the handler directly still deletes nothing and
  // shows no box.
  EXPECT_FALSE(loeschen->isEnabled());
  form.LoeschenButton_Click();
  EXPECT_EQ(f.anzahl("SELECT COUNT(*) FROM Projekte"), 3);
  EXPECT_TRUE(f.sink.shown.empty());

  // B's entry of the shared name: only B's project and its connections go.
  klickeEintrag(form, Sonder);
  f.sink.answerNext(MsgAnswer::Yes);
  click(form, "LoeschenButton");
  EXPECT_FALSE(Projekte(*f.db).laden(2));
  EXPECT_TRUE(Projekte(*f.db).laden(1));
  EXPECT_EQ(f.anzahl("SELECT COUNT(*) FROM Verbindungen WHERE Projektnummer=2"), 0);
  EXPECT_EQ(f.anzahl("SELECT COUNT(*) FROM Verbindungen WHERE Projektnummer=1"), 1);
  ASSERT_EQ(f.sink.shown.size(), 2u);
  EXPECT_EQ(f.sink.shown[0].text, "Ausgewähltes Projekt wirklich löschen ?");
  EXPECT_EQ(f.sink.shown[1].text, "Ausgewähltes Projekt wurde gelöscht !");
  EXPECT_EQ(f.sink.shown[1].title, "Projekt löschen");
  // After a delete the customer choice goes back to the first entry and the name box is cleared.
  EXPECT_EQ(control<QComboBox>(form, "Kundenauswahl")->currentIndex(), 0);
  EXPECT_TRUE(box->text().isEmpty());
  EXPECT_FALSE(loeschen->isEnabled());
  // The empty box after a deletion names nothing.
  form.LoeschenButton_Click();
  EXPECT_EQ(f.anzahl("SELECT COUNT(*) FROM Projekte"), 2);

  // No to the question keeps the project.
  klickeEintrag(form, "Kabel 'Y' 50");
  f.sink.answerNext(MsgAnswer::No);
  click(form, "LoeschenButton");
  EXPECT_TRUE(Projekte(*f.db).laden(3));

  // The project open in the editor is refused.
  f.state.AktuelleProjektnummer = 3;
  const auto vorher = f.sink.shown.size();
  click(form, "LoeschenButton");
  EXPECT_TRUE(Projekte(*f.db).laden(3));
  ASSERT_EQ(f.sink.shown.size(), vorher + 1);
  EXPECT_TRUE(f.sink.shown.back().text.contains("geöffnet"));
}

// A sink that runs `beimFragen` when a Yes/No question is shown: another
// bench acting between the question and the answer.
struct FragendeSenke : RecordingMessageSink {
  // Runs once: std::exchange clears it before the call, so a later question does not run it again.
  std::function<void()> beimFragen;
  int show(const MessageBoxRequest& r) override {
    // Only Yes/No questions trigger it, and it runs before the question is recorded and answered.
    if ((r.flags & MsgFlags::ButtonMask) == MsgFlags::YesNo && beimFragen) std::exchange(beimFragen, nullptr)();
    return RecordingMessageSink::show(r);
  }
};

// With the shared data on a server, a project that another bench has open
// is not deleted, and the box names that bench; whether the other bench had
// it open before Delete was pressed or opened it while the question was
// shown. Once it let go, the delete goes through.
TEST(ProjekteFormTest, AProjectOpenAtAnotherBenchIsNotDeletedAndTheBoxNamesTheBench) {
  QString grund;
  if (!PgCluster::instanz(&grund)) {
    if (qEnvironmentVariable("R5D_REQUIRE_PG") == QLatin1String("1"))
      FAIL() << "R5D_REQUIRE_PG=1 but the private PostgreSQL cluster is not available: " << grund.toStdString();
    GTEST_SKIP() << "no private PostgreSQL cluster: " << grund.toStdString();
  }
  SpeicherFixture f(Engine::Server);
  ASSERT_TRUE(f.db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (1, 'Kunde A', '')"));
  Projekte p(*f.db, *f.lokal);
  ASSERT_TRUE(p.anlegen(5, "Kabel 5", 1, f.state));
  ASSERT_TRUE(p.anlegen(6, "Kabel 6", 1, f.state));
  const auto ziel = Datenbankziel::waehlen(QString(), f.url, &grund);
  ASSERT_TRUE(ziel) << grund.toStdString();
  std::unique_ptr<Datenbank> andere = Datenbank::verbinden(*ziel, &grund, "Platz B");
  ASSERT_TRUE(andere) << grund.toStdString();
  // Marks projects as open at bench B over B's own connection.
  Projektbelegung beiB(*andere, "Platz B");
  FragendeSenke sink;
  Meldungen meldungen(*f.db, f.state, sink);

  const struct {
    int sprache;
    // The question is shown only when the project is free when Delete is pressed, so "before"
    // cases record one box and "during" cases record two.
    bool vorDerFrage;  // B opens the project before Delete, or while the question shows
    const char* text;
  } faelle[] = {
      {1, true, "Das Projekt ist am Platz Platz B geöffnet und kann nicht gelöscht werden."},
      {2, true, "The project is open at bench Platz B and cannot be deleted."},
      {1, false, "Das Projekt ist am Platz Platz B geöffnet und kann nicht gelöscht werden."},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(std::string(fall.text) + (fall.vorDerFrage ? " before" : " during"));
    f.state.Sprache = fall.sprache;
    sink.shown.clear();
    // Freed before each case, so each case starts with project 5 not open anywhere.
    beiB.freigeben();
    if (fall.vorDerFrage) ASSERT_TRUE(beiB.belegen(5));
    else {
      sink.beimFragen = [&] { ASSERT_TRUE(beiB.belegen(5)); };
      sink.answerNext(MsgAnswer::Yes);
    }
    ProjekteForm form(*f.db, f.state, meldungen);
    form.show();
    klickeEintrag(form, "Kabel 5");
    click(form, "LoeschenButton");
    ASSERT_EQ(sink.shown.size(), fall.vorDerFrage ? 1u : 2u);
    EXPECT_EQ(sink.shown.back().text, QString::fromUtf8(fall.text));
    EXPECT_EQ(sink.shown.back().title, "Projekt löschen");
    EXPECT_EQ(sink.shown.back().flags, MsgFlags::Critical);
    EXPECT_TRUE(p.laden(5)) << "nothing deleted";
    // The refused project stays named in the box.
    EXPECT_EQ(control<QLineEdit>(form, "Projektname")->text(), "Kabel 5");
  }

  // B lets go: the delete asks and goes through.
  beiB.freigeben();
  sink.shown.clear();
  ProjekteForm form(*f.db, f.state, meldungen);
  form.show();
  klickeEintrag(form, "Kabel 5");
  sink.answerNext(MsgAnswer::Yes);
  click(form, "LoeschenButton");
  EXPECT_FALSE(p.laden(5));
  EXPECT_TRUE(p.laden(6));
  ASSERT_EQ(sink.shown.size(), 2u);
  EXPECT_EQ(sink.shown[1].text, "Ausgewähltes Projekt wurde gelöscht !");
}

}  // namespace
