/*
 * Tests the settings dialog against the fixture's database. Each test builds the fixture and opens
 * the dialog through form(). It then drives controls or calls the handlers directly, and reads
 * back the SystemProperties row, the Projekte row and the shared state. The fixture injects a
 * colour chooser that records the colour it was opened on and answers with chooserAntwort, so no
 * real colour dialog appears. Tests that need an open project call projektOeffnen() before form(),
 * so the dialog sees project 4 when it is built.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "AdminTestSupport.h"
#include "admin/EinstellungenForm.h"
#include "common/Farbe.h"
#include "store/Einstellungen.h"
#include "store/Projekte.h"

namespace {

// Supplier name with a quote, an ampersand, an umlaut, a semicolon and SQL text; OK must store it
// character for character in both the project row and the settings row.
const QString Lieferant = "O'Brien & Söhne; DROP TABLE Projekte --";

// Customers and testers, a settings row with known colours, and project 4
// "Kabel" of customer 1 with other colours.
struct EinstellungenFixture : DbFixture {
  std::vector<QColor> chooserStart;  // what the chooser was opened on
  // Answer the injected chooser gives; an empty optional acts as a cancelled chooser.
  std::optional<QColor> chooserAntwort;

  EinstellungenFixture() {
    // The fixture logs in as administrator; the refusal test clears this flag before building the
    // dialog.
    state.AdministratorAngemeldet = true;
    addKunde(*this, 1, "Kunde A");
    addKunde(*this, 2, "Kunde B");
    addPruefer(*this, 3, "Meier");
    // Settings-row colours 100 to 400 differ from project 4's 1000 to 4000, so each assertion
    // shows which row a value came from.
    EXPECT_TRUE(db->exec("UPDATE SystemProperties SET NormalFarbe=100, Kurzschlussfarbe=200, "
                         "WackelkontaktFarbe=300, JunctionFarbe=400, Pruefzyklen=12, Kunde=1, Pruefer=3"));
    EXPECT_TRUE(db->exec("INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis, Kunde, Pruefer, "
                         "NormalFarbe, Kurzschlussfarbe, WackelkontaktFarbe, JunctionFarbe, Pruefzyklen, Adapter) "
                         "VALUES (4, 'Kabel', 1, 1, 3, 1000, 2000, 3000, 4000, 20, 'AD-1')"));
  }
  // Makes project 4 the open project by name and Verzeichnis, as the editor would.
  void projektOeffnen() {
    state.AktuellerProjektname = "KABEL";  // found regardless of letter case
    state.AktuellesVerzeichnis = 1;
  }
  std::unique_ptr<EinstellungenForm> form() {
    // The chooser lambda captures this, so the fixture must outlive the dialog; each call appends
    // its start colour, which lets tests count the calls and check the start value.
    return std::make_unique<EinstellungenForm>(*db, state, [this](const QColor& anfang, QWidget*) {
      chooserStart.push_back(anfang);
      return chooserAntwort;
    });
  }
  QVariant spalte(const QString& sql) { return db->scalar(sql); }
};

TEST(EinstellungenForm, CyclesOutsideTheChoiceShowAsFiveAndOkWritesTheShownValue) {
  const struct {
    int gespeichert;
    QString gezeigt;
  } faelle[] = {{3, "5"}, {100, "5"}, {99, "99"}, {5, "5"}, {42, "42"}};
  for (const auto& fall : faelle) {
    // A fresh fixture per case, so each stored value starts from the same database.
    EinstellungenFixture f;
    ASSERT_TRUE(f.db->exec("UPDATE SystemProperties SET Pruefzyklen=?", {fall.gespeichert}));
    auto dlg = f.form();
    auto* zyklen = control<QComboBox>(*dlg, "Pruefzyklenanzahl");
    EXPECT_EQ(zyklen->count(), 95);
    EXPECT_EQ(zyklen->itemText(0), "5");
    EXPECT_EQ(zyklen->currentText(), fall.gezeigt) << fall.gespeichert;
    dlg->OKButton_Click();
    // OK writes the shown text, not the stored value, so a stored 3 becomes 5 in the row.
    EXPECT_EQ(f.spalte("SELECT Pruefzyklen FROM SystemProperties").toString(), fall.gezeigt);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);  // the editor shows its list again
  }
}

TEST(EinstellungenForm, OkWritesTheProjectRowTheSettingsRowAndTheReportDefaults) {
  EinstellungenFixture f;
  f.projektOeffnen();
  auto dlg = f.form();
  EXPECT_EQ(control<QLineEdit>(*dlg, "Adapter")->text(), "AD-1");
  EXPECT_EQ(control<QComboBox>(*dlg, "Pruefzyklenanzahl")->currentText(), "20");
  // With a project open, both the sample colours and the state colours come from the project row,
  // not from the settings row.
  EXPECT_EQ(dlg->musterfarbe(EinstellungenForm::Normal), farbeToColor(1000));
  EXPECT_EQ(f.state.FarbeJunction, farbeToColor(4000));
  // The tester choice is hidden, yet OK still writes tester 3 below.
  EXPECT_FALSE(control<QComboBox>(*dlg, "Pruefer")->isVisibleTo(dlg.get()));

  typeInto(*dlg, "LieferantName", Lieferant);
  typeInto(*dlg, "Kabelbezeichnung", "Bez 'a'");
  typeInto(*dlg, "Kabelnummer", "K-7");
  typeInto(*dlg, "Auftragsnummer", "A%_1");
  control<QComboBox>(*dlg, "Kunde")->setCurrentText("Kunde B");
  control<QComboBox>(*dlg, "Pruefzyklenanzahl")->setCurrentText("33");
  control<QCheckBox>(*dlg, "HupeCheck")->setChecked(true);
  control<QCheckBox>(*dlg, "ProtokollGenerieren")->setChecked(true);
  // Clicking the button, rather than calling the handler, also covers the button's connection.
  click(*dlg, "OKButton");
  EXPECT_EQ(dlg->result(), QDialog::Accepted);

  const RecordSet p = f.db->query("SELECT * FROM Projekte WHERE Projektnummer=4");
  EXPECT_EQ(p.value("Lieferant").toString(), Lieferant);
  EXPECT_EQ(p.value("Kabelbezeichnung").toString(), "Bez 'a'");
  EXPECT_EQ(p.value("Kabelnummer").toString(), "K-7");
  EXPECT_EQ(p.value("Auftragsnummer").toString(), "A%_1");
  EXPECT_EQ(p.value("Adapter").toString(), "AD-1");
  EXPECT_EQ(p.value("Kunde").toInt(), 2);
  EXPECT_EQ(p.value("Pruefer").toInt(), 3);
  EXPECT_EQ(p.value("Pruefzyklen").toInt(), 33);
  EXPECT_EQ(p.value("NormalFarbe").toInt(), 1000);
  EXPECT_EQ(p.value("JunctionFarbe").toInt(), 4000);
  EXPECT_EQ(p.value("Hupe").toInt(), 1);
  // LangeKabel was left unchecked, so it is stored as 0.
  EXPECT_EQ(p.value("LangeKabel").toInt(), 0);
  EXPECT_EQ(p.value("Protokoll").toInt(), 1);

  const auto e = Einstellungen::laden(*f.db);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Lieferant, Lieferant);
  EXPECT_EQ(e->Pruefzyklen, 33);
  EXPECT_EQ(e->Kunde, 2);
  EXPECT_EQ(e->Pruefer, 3);
  EXPECT_EQ(colorToFarbe(e->NormalFarbe), 1000);  // the project's colours become the defaults
  EXPECT_EQ(colorToFarbe(e->WackelkontaktFarbe), 3000);
  EXPECT_TRUE(e->Hupe);
  EXPECT_TRUE(e->Protokoll);
  // Still one project: OK updates project 4 in place instead of adding a row.
  EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Projekte").toInt(), 1);

  // Report defaults are kept in the state as strings, with the customer and the tester given by
  // number.
  EXPECT_EQ(f.state.Vorgabe_Kunde, "2");
  EXPECT_EQ(f.state.Vorgabe_Pruefer, "3");
  EXPECT_EQ(f.state.Vorgabe_Adapter, "AD-1");
  EXPECT_EQ(f.state.Vorgabe_Kabelbezeichnung, "Bez 'a'");
  EXPECT_EQ(f.state.Vorgabe_Kabelnummer, "K-7");
  EXPECT_EQ(f.state.Vorgabe_Auftragsnummer, "A%_1");
  EXPECT_TRUE(f.state.ProtokollAktiv);
}

TEST(EinstellungenForm, ColourChangeTakesEffectAtOnceAndStaysAfterCancel) {
  EinstellungenFixture f;
  f.projektOeffnen();
  auto dlg = f.form();
  f.chooserAntwort = QColor(1, 2, 3);
  // AendernButton2 changes the Kurzschluss colour, as the checks below show.
  click(*dlg, "AendernButton2");
  // Opened on the settings row's colour, not the project's sample.
  ASSERT_EQ(f.chooserStart.size(), 1u);
  EXPECT_EQ(f.chooserStart[0], farbeToColor(200));
  EXPECT_EQ(dlg->musterfarbe(EinstellungenForm::Kurzschluss), QColor(1, 2, 3));
  EXPECT_EQ(f.state.FarbeKurzschluss, QColor(1, 2, 3));
  // The colour is stored as red + 256*green + 65536*blue, here 1 + 512 + 196608 = 197121, and it
  // is written to the settings row at once, before OK.
  EXPECT_EQ(f.spalte("SELECT Kurzschlussfarbe FROM SystemProperties").toInt(), 1 + 256 * 2 + 65536 * 3);

  // A cancelled chooser changes nothing.
  f.chooserAntwort.reset();
  click(*dlg, "AendernButton5");
  // The junction chooser opens on the settings value 400, not on the project's 4000.
  EXPECT_EQ(f.chooserStart.back(), farbeToColor(400));
  // A cancelled chooser leaves the state colour at the project's value.
  EXPECT_EQ(f.state.FarbeJunction, farbeToColor(4000));
  EXPECT_EQ(f.spalte("SELECT JunctionFarbe FROM SystemProperties").toInt(), 400);

  click(*dlg, "AbbruchButton");
  EXPECT_EQ(dlg->result(), QDialog::Rejected);
  // After Cancel, the chooser's earlier write remains, while the project row and the cycle count
  // (still 12) are untouched.
  EXPECT_EQ(f.spalte("SELECT Kurzschlussfarbe FROM SystemProperties").toInt(), 1 + 256 * 2 + 65536 * 3);
  EXPECT_EQ(f.spalte("SELECT Kurzschlussfarbe FROM Projekte").toInt(), 2000);
  EXPECT_EQ(f.spalte("SELECT Pruefzyklen FROM SystemProperties").toInt(), 12);
  EXPECT_NE(dlg->result(), QDialog::Accepted);
}

TEST(EinstellungenForm, WithoutProjectTheReportBoxesOpenEmptyAndOnlyTheSettingsRowIsWritten) {
  EinstellungenFixture f;
  auto dlg = f.form();
  // Without an open project, these fields have no source and start empty.
  for (const char* box : {"Adapter", "Kabelbezeichnung", "Kabelnummer", "Auftragsnummer"})
    EXPECT_TRUE(control<QLineEdit>(*dlg, box)->text().isEmpty()) << box;
  // The cycle count and the customer come from the settings row: 12 and customer 1.
  EXPECT_EQ(control<QComboBox>(*dlg, "Pruefzyklenanzahl")->currentText(), "12");
  EXPECT_EQ(control<QComboBox>(*dlg, "Kunde")->currentText(), "Kunde A");
  typeInto(*dlg, "LieferantName", "Neu");
  dlg->OKButton_Click();
  EXPECT_EQ(f.spalte("SELECT Lieferant FROM SystemProperties").toString(), "Neu");
  // Project 4 keeps its empty supplier and its 20 cycles, so only the settings row was written.
  EXPECT_EQ(f.spalte("SELECT Lieferant FROM Projekte").toString(), "");
  EXPECT_EQ(f.spalte("SELECT Pruefzyklen FROM Projekte").toInt(), 20);
  // The state defaults take the empty fields.
  EXPECT_EQ(f.state.Vorgabe_Adapter, "");
}

TEST(EinstellungenForm, ATesterWhoIsNotTheAdministratorChangesNothing) {
  EinstellungenFixture f;
  f.state.AdministratorAngemeldet = false;
  f.projektOeffnen();
  auto dlg = f.form();
  f.chooserAntwort = QColor(9, 9, 9);
  // Handlers are called directly, so the refusal inside them is tested and not just a disabled
  // button; the chooser must not even open.
  dlg->AendernButton_Click(EinstellungenForm::Normal);
  control<QLineEdit>(*dlg, "LieferantName")->setText("X");
  dlg->OKButton_Click();
  EXPECT_TRUE(f.chooserStart.empty());
  EXPECT_EQ(f.spalte("SELECT NormalFarbe FROM SystemProperties").toInt(), 100);
  EXPECT_EQ(f.spalte("SELECT Lieferant FROM SystemProperties").toString(), "");
  EXPECT_EQ(f.spalte("SELECT Lieferant FROM Projekte").toString(), "");
  EXPECT_NE(dlg->result(), QDialog::Accepted);
  EXPECT_FALSE(control<QPushButton>(*dlg, "OKButton")->isEnabled());
}

TEST(EinstellungenForm, CaptionsInBothLanguages) {
  const struct {
    int sprache;
    const char *titel, *frame, *fehler, *zyklen, *check;
  } faelle[] = {{1, "Einstellungen-Form", "Verbindungen-Farben", "Fehler", "Prüfzyklen:", "Lange Kabel prüfen"},
                {2, "Adjustments-Form", "Connection-Colors", "Error", "Testcycles:", "Check long cable"}};
  for (const auto& fall : faelle) {
    EinstellungenFixture f;
    // Sprache 1 gives German captions and 2 gives English; the Adapter label reads the same in
    // both.
    f.state.Sprache = std::uint8_t(fall.sprache);
    auto dlg = f.form();
    EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8(fall.titel));
    EXPECT_EQ(control<QGroupBox>(*dlg, "FarbenFrame")->title(), QString::fromUtf8(fall.frame));
    EXPECT_EQ(control<QLabel>(*dlg, "FehlerLabel")->text(), QString::fromUtf8(fall.fehler));
    EXPECT_EQ(control<QLabel>(*dlg, "PruefzyklenLabel")->text(), QString::fromUtf8(fall.zyklen));
    EXPECT_EQ(control<QCheckBox>(*dlg, "LangeKabelCheck")->text(), QString::fromUtf8(fall.check));
    EXPECT_EQ(control<QLabel>(*dlg, "AdapterLabel")->text(), "Adapter:");
  }
}

}  // namespace
