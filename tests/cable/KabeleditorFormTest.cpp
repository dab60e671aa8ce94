#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "admin/EinstellungenForm.h"
#include "admin/ProjekteForm.h"
#include "app/MainDialogs.h"
#include "app/Mainform.h"
#include "cable/KabeleditorForm.h"
#include "cable/Kabelmodell.h"
#include "cable/PinBearbeitung.h"
#include "cable/Verbindungslisten.h"
#include "common/ListFile.h"
#include "diagram/DiagramWidget.h"
#include "link/LinkTestSupport.h"
#include "store/Einstellungen.h"
#include "support/AcceptingDialogs.h"
#include "support/TestSupport.h"

namespace {

// The real main window hosting the real editor, with simulated ports, a tick
// pump in simulated time and a scripted project dialog.
struct EditorFixture : DbFixture {
  FakeEventPump pump;
  AcceptingDialogs dialogs{state};
  Mainform form{*db, state, *meldungen, dialogs, pump};
  int projektDialoge = 0;
  // What the project dialog does when shown (nothing: closed without a choice).
  std::function<void(bool speichernUnter)> projektDialog;
  QString listenDatei;
  int hilfen = 0;
  KabeleditorBefehle befehle;  // given to every editor built

  explicit EditorFixture(bool administrator = true) {
    state.AdministratorAngemeldet = administrator;
    form.setEditorFactory([this](EditorHost& host) {
      KabeleditorDienste d;
      d.db = db.get();
      d.state = &state;
      d.meldungen = meldungen.get();
      d.pump = &pump;
      d.portErzeugen = [this] { return std::make_unique<SimulatedPort>(pump); };
      d.projektDialog = [this](bool speichernUnter, const Messverbindungen&) {
        ++projektDialoge;
        if (projektDialog) projektDialog(speichernUnter);
      };
      d.listenDatei = [this](bool) { return listenDatei; };
      d.bildschirmbreite = [] { return 12000; };
      return std::make_unique<KabeleditorForm>(host, std::move(d), befehle);
    });
    form.setProgramFolder(sourcePath("resources/help"));
    form.setDocumentOpener([this](const QString&) {
      ++hilfen;
      return true;
    });
    form.Form_Load();
    form.resize(800, 600);
    form.show();
    EXPECT_TRUE(db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (1, 'Kunde', '')"));
  }

  KabeleditorForm* editor() { return dynamic_cast<KabeleditorForm*>(form.editor()); }
  QAction* action(const char* name) { return editor()->action(QString::fromLatin1(name)); }

  void oeffnen() {
    form.mnuKabeleditor_Click();
    ASSERT_NE(editor(), nullptr);
  }
  // Runs queued closes and the main window's next tick.
  void ruhen() {
    QCoreApplication::processEvents();
    if (form.timer100()->isActive()) form.Timer100_Timer();
  }

  void projektAnlegen(int nummer, const QString& name) {
    ASSERT_TRUE(db->exec("INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis, Protokoll) VALUES (?, ?, 1, 1)",
                         {nummer, name}));
  }
  // A project dialog that opens project nummer with rows as its list.
  void dialogOeffnet(int nummer, const QString& name, std::vector<ConnectionRow> rows) {
    projektDialog = [this, nummer, name, rows](bool) {
      db->exec("DELETE FROM Verbindungen_Temp");
      for (const ConnectionRow& r : rows)
        db->exec("INSERT INTO Verbindungen_Temp VALUES (?, ?, ?, ?, ?, 0)",
                 {testPoint(r.Conn2, r.Pin2), r.Conn1, r.Pin1, r.Conn2, r.Pin2});
      state.AktuellerProjektname = name;
      state.AktuelleProjektnummer = nummer;
      state.ProjektGewaehlt = true;
    };
  }
  int zeilen(const char* tabelle) { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabelle).toInt(); }
  std::vector<ConnectionRow> arbeitsliste() {
    return Verbindungslisten(*db).zeilen(QStringLiteral("Verbindungen_Temp"));
  }
  // An administrator's pin edit in sight: the connection 2/14 - 2/15 is added.
  void pinsVerbinden() {
    editor()->pinBearbeitung().PinMouseDown(2, 14, Qt::LeftButton);
    editor()->pinBearbeitung().PinMouseDown(2, 15, Qt::LeftButton);
  }
  // The real project dialog stands behind "Projekt öffnen".
  void echterProjektDialog() {
    projektDialog = [this](bool speichernUnter) {
      zeigeProjekteForm(&form, *db, state, *meldungen, speichernUnter, [](int) { return true; });
    };
  }
};

// Runs `schritte` in the project dialog once it is shown; always closes it.
void imProjektDialog(EditorFixture& f, std::function<void(ProjekteForm&)> schritte) {
  QTimer::singleShot(0, [&f, schritte] {
    auto* dlg = f.form.findChild<ProjekteForm*>();
    if (!dlg) {
      ADD_FAILURE() << "the project dialog is not shown";
      return;
    }
    schritte(*dlg);
    if (dlg->isVisible()) dlg->reject();
  });
}

// Clicks the list entry `name` of the project dialog.
void eintragKlicken(ProjekteForm& dlg, const QString& name) {
  auto* liste = dlg.findChild<QListWidget*>(QStringLiteral("Liste"));
  const auto items = liste ? liste->findItems(name, Qt::MatchExactly) : QList<QListWidgetItem*>{};
  if (items.size() != 1) {
    ADD_FAILURE() << "no single entry " << name.toStdString();
    return;
  }
  QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(items[0]).center());
}

void knopf(ProjekteForm& dlg, const char* name) {
  auto* b = dlg.findChild<QPushButton*>(QString::fromLatin1(name));
  if (!b) {
    ADD_FAILURE() << "no button " << name;
    return;
  }
  b->click();
}

std::vector<ConnectionRow> beispielkabel() {
  QString error;
  auto rows = ListFile::read(sourcePath("resources/sample-cable.txt"), &error);
  EXPECT_TRUE(rows) << error.toStdString();
  return rows ? *rows : std::vector<ConnectionRow>{};
}

// An editor showing the sample cable of project 7 "A1", opened through the
// project dialog and the reload.
void mitBeispielkabel(EditorFixture& f) {
  f.projektAnlegen(7, "A1");
  f.oeffnen();
  f.dialogOeffnet(7, "A1", beispielkabel());
  f.editor()->mnuOpen_Click();
  f.ruhen();
  ASSERT_NE(f.editor(), nullptr);
}

TEST(KabeleditorForm, AdministratorOnlyEntriesFollowTheLogin) {
  const char* nurAdmin[] = {"mnuSaveAs", "mnuCom", "mnuEinstellungen", "mnuR5DProgrammieren", "mnuKabelLernen",
                            "mnuKabeltesterauslesen", "mnuListeImportieren", "mnuListeExportieren"};
  const char* fuerAlle[] = {"mnuOpen", "mnuDruckenderBildschirmseite", "mnuende", "mnuHilfe"};
  for (bool admin : {true, false}) {
    EditorFixture f(admin);
    f.oeffnen();
    for (const char* name : nurAdmin) EXPECT_EQ(f.action(name)->isEnabled(), admin) << name;
    for (const char* name : fuerAlle) EXPECT_TRUE(f.action(name)->isEnabled()) << name;
    EXPECT_FALSE(f.action("mnuSave")->isEnabled());
    EXPECT_FALSE(f.action("mnuPruefung")->isEnabled());  // no project yet
    for (QMenu* m : f.editor()->menus()) EXPECT_TRUE(m->menuAction()->isVisible()) << m->objectName().toStdString();

    // A pin edit marks changes only for the administrator.
    f.editor()->aenderungMelden();
    EXPECT_EQ(f.editor()->ungespeichert(), admin);
  }
}

TEST(KabeleditorForm, ActionsOfANonAdministratorChangeNothing) {
  EditorFixture f(false);
  f.projektAnlegen(7, "A1");
  ASSERT_TRUE(f.db->exec("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (7, 1, 1, 2, 1)"));
  f.oeffnen();
  f.state.AktuellerProjektname = "A1";
  f.state.AktuelleProjektnummer = 7;
  QTemporaryDir dir;
  f.listenDatei = dir.filePath("liste.txt");
  QFile file(f.listenDatei);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("1/3 2/4\n");
  file.close();
  const auto before = Einstellungen::laden(*f.db);

  f.editor()->mnuSave_Click();
  f.editor()->mnuSaveAs_Click();
  f.editor()->mnuListeImportieren_Click();
  f.editor()->mnuComNumber_Click(5);
  f.editor()->mnuComAutomatisch_Click();

  EXPECT_EQ(f.zeilen("Verbindungen"), 1);
  EXPECT_EQ(f.zeilen("Verbindungen_Temp"), 0);
  EXPECT_EQ(f.projektDialoge, 0);
  EXPECT_FALSE(f.editor()->ungespeichert());
  const auto after = Einstellungen::laden(*f.db);
  EXPECT_EQ(after->ComAutomatisch, before->ComAutomatisch);
  EXPECT_EQ(after->Comport, before->Comport);
  EXPECT_TRUE(f.sink.shown.empty());
}

TEST(KabeleditorForm, EveryWayOutAsksAboutUnsavedChangesAndNoKeepsThem) {
  struct Way {
    const char* name;
    std::function<void(EditorFixture&)> go;
    int message, title, flags;
    bool oeffnet;        // Yes opens project B2 (no connections)
    bool dbBleibtOffen;  // Yes does not end the program
  } ways[] = {
      {"Zurueck", [](EditorFixture& f) { f.form.ZurueckButton_Click(); }, 4, 5, 276, false, true},
      {"mnuende", [](EditorFixture& f) { f.action("mnuende")->trigger(); }, 4, 5, 276, false, true},
      {"close request", [](EditorFixture& f) { f.form.close(); }, 4, 5, 276, false, true},
      {"Beenden", [](EditorFixture& f) { f.form.mnuEnde_Click(); }, 4, 5, 276, false, false},
      {"open another project", [](EditorFixture& f) { f.editor()->mnuOpen_Click(); }, 4, 1, 292, true, true},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    EditorFixture f;
    mitBeispielkabel(f);
    f.projektAnlegen(8, "B2");
    f.dialogOeffnet(8, "B2", {});
    KabeleditorForm* editor = f.editor();
    // The stored list of A1 is what the working table holds before the edit.
    ASSERT_TRUE(
        f.db->exec("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) "
                   "SELECT 7, Conn1, Pin1, Conn2, Pin2 FROM Verbindungen_Temp"));
    const std::vector<ConnectionRow> gespeichert = f.arbeitsliste();
    f.pinsVerbinden();
    ASSERT_TRUE(editor->ungespeichert());
    const auto listen = editor->diagramm().schaltbild().listen().Anzahl11();
    ASSERT_GT(listen, 0);
    const int temp = f.zeilen("Verbindungen_Temp");
    ASSERT_EQ(temp, int(gespeichert.size()) + 1);

    f.sink.answerNext(MsgAnswer::No);
    w.go(f);
    f.ruhen();
    ASSERT_EQ(f.sink.shown.size(), 1u);  // one question, the second pass asks nothing
    EXPECT_EQ(f.sink.shown[0].messageNumber, w.message);
    EXPECT_EQ(f.sink.shown[0].titleNumber, w.title);
    EXPECT_EQ(f.sink.shown[0].flags, w.flags);
    ASSERT_EQ(f.editor(), editor);
    EXPECT_TRUE(editor->ungespeichert());
    EXPECT_EQ(editor->diagramm().schaltbild().listen().Anzahl11(), listen);
    EXPECT_EQ(f.zeilen("Verbindungen_Temp"), temp);
    EXPECT_EQ(f.projektDialoge, 1);  // only the first open
    EXPECT_EQ(f.state.AktuellerProjektname, "A1");
    EXPECT_TRUE(f.state.EditorGeladen);

    // The same way again with Yes leaves the editor (or opens the other
    // project); the edit is dropped from the working table too.
    f.sink.answerNext(MsgAnswer::Yes);
    w.go(f);
    f.ruhen();
    ASSERT_EQ(f.sink.shown.size(), 2u);
    EXPECT_EQ(f.sink.shown[1].messageNumber, w.message);
    if (w.dbBleibtOffen) {
      EXPECT_EQ(f.arbeitsliste(), w.oeffnet ? std::vector<ConnectionRow>{} : gespeichert);
    }
  }
}

TEST(KabeleditorForm, NoChangesNoQuestion) {
  EditorFixture f;
  mitBeispielkabel(f);
  f.form.ZurueckButton_Click();
  f.ruhen();
  EXPECT_TRUE(f.sink.shown.empty());
  EXPECT_EQ(f.form.editor(), nullptr);
  EXPECT_FALSE(f.state.EditorGeladen);
  EXPECT_EQ(f.form.windowTitle(), "R5D-XP");
}

TEST(KabeleditorForm, TitleAndCaptionsInBothLanguages) {
  struct Case {
    int sprache;
    const char* projekt;
    const char* titel;
    const char* datei;
    const char* saveAs;
    const char* manuell;
    const char* zurueck;
    const char* importieren;
  } cases[] = {
      {1, "", "R5D-XP", "Datei", "Speichern als...", "Manuell", "Zurück zum Hauptfenster", "Liste importieren..."},
      {1, "A1", "R5D-XP   Kabel: A1", "Datei", "Speichern als...", "Manuell", "Zurück zum Hauptfenster",
       "Liste importieren..."},
      {2, "A1", "R5D-XP   Cable: A1", "File", "Save as...", "Manual", "Back to mainscreen", "Import list..."},
      {2, "", "R5D-XP", "File", "Save as...", "Manual", "Back to mainscreen", "Import list..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.titel);
    EditorFixture f;
    ASSERT_TRUE(f.db->exec("UPDATE SystemProperties SET Language=" + QString::number(c.sprache)));
    f.form.SpracheEinstellen();
    f.oeffnen();
    f.state.AktuellerProjektname = c.projekt;
    f.editor()->FormnameAendern();
    EXPECT_EQ(f.form.windowTitle(), QString::fromUtf8(c.titel));
    EXPECT_EQ(f.action("mnuPruefung")->isEnabled(), *c.projekt != 0);
    EXPECT_EQ(f.editor()->menu("mnuDatei")->title(), QString::fromUtf8(c.datei));
    EXPECT_EQ(f.action("mnuSaveAs")->text(), QString::fromUtf8(c.saveAs));
    EXPECT_EQ(f.editor()->menu("mnuComManuell")->title(), QString::fromUtf8(c.manuell));
    EXPECT_EQ(f.action("mnuListeImportieren")->text(), QString::fromUtf8(c.importieren));
    EXPECT_EQ(f.editor()->menu("mnuCom")->title(), "COM");
    EXPECT_EQ(f.editor()->menu("mnuExtras")->title(), "Extras");
    EXPECT_EQ(f.form.findChild<QPushButton*>("ZurueckButton")->text(), QString::fromUtf8(c.zurueck));
  }
}

TEST(KabeleditorForm, PortMenuStoresAndChecksTheChoice) {
  EditorFixture f;
  ASSERT_TRUE(f.db->exec("UPDATE SystemProperties SET ComAutomatisch=0, Comport=7"));
  f.oeffnen();
  auto checked = [&f] {
    std::vector<int> on;
    if (f.action("mnuComAutomatisch")->isChecked()) on.push_back(0);
    for (int i = 1; i <= 16; ++i)
      if (f.action(QStringLiteral("mnuComNumber%1").arg(i).toLatin1())->isChecked()) on.push_back(i);
    return on;
  };
  EXPECT_EQ(checked(), std::vector<int>{7});

  f.action("mnuComNumber5")->trigger();
  EXPECT_EQ(checked(), std::vector<int>{5});
  auto e = Einstellungen::laden(*f.db);
  EXPECT_FALSE(e->ComAutomatisch);
  EXPECT_EQ(e->Comport, 5);

  f.action("mnuComAutomatisch")->trigger();
  EXPECT_EQ(checked(), std::vector<int>{0});
  e = Einstellungen::laden(*f.db);
  EXPECT_TRUE(e->ComAutomatisch);
  EXPECT_EQ(e->Comport, 5);

  // A click on the checked automatic entry keeps it checked.
  f.action("mnuComAutomatisch")->trigger();
  EXPECT_EQ(checked(), std::vector<int>{0});
}

// The adapters present are listed under the numbered ports whenever the
// menu opens; choosing one stores it as the only port, and a stored adapter
// that is not plugged in stays listed, marked as such.
TEST(KabeleditorForm, PortMenuListsTheAdaptersAndStoresTheOneChosen) {
  const QString ftdi = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");
  const QString acm = QStringLiteral("/dev/ttyACM0");
  EditorFixture f;
  ASSERT_TRUE(f.db->exec("UPDATE SystemProperties SET ComAutomatisch=1, Comport=7"));
  f.oeffnen();
  auto* port = dynamic_cast<SimulatedPort*>(&f.editor()->Communication());
  ASSERT_NE(port, nullptr);
  QMenu* manuell = f.editor()->menu("mnuComManuell");
  ASSERT_NE(manuell, nullptr);
  // The entries shown after the sixteen numbers, with their marks.
  const auto adapterEintraege = [&] {
    emit manuell->aboutToShow();
    QStringList out;
    const QList<QAction*> alle = manuell->actions();
    for (int i = 16; i < alle.size(); ++i)
      if (alle[i]->isVisible())
        out << (alle[i]->isSeparator() ? QStringLiteral("--")
                                     : alle[i]->text() + (alle[i]->isChecked() ? QStringLiteral(" *") : QString()));
    return out;
  };
  EXPECT_EQ(adapterEintraege(), QStringList{});
  EXPECT_TRUE(f.action("mnuComAutomatisch")->isChecked());

  port->plugAdapter(ftdi);
  port->plugAdapter(acm);
  EXPECT_EQ(adapterEintraege(), (QStringList{"--", "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0", "ttyACM0"}));

  f.action("mnuComAdapter1")->trigger();
  auto e = Einstellungen::laden(*f.db);
  EXPECT_FALSE(e->ComAutomatisch);
  EXPECT_EQ(e->ComAdapter, ftdi);
  EXPECT_EQ(e->Comport, 7);
  EXPECT_FALSE(f.action("mnuComAutomatisch")->isChecked());
  EXPECT_FALSE(f.action("mnuComNumber7")->isChecked());
  EXPECT_EQ(adapterEintraege(), (QStringList{"--", "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0 *", "ttyACM0"}));
  EXPECT_EQ(f.editor()->link().portEinstellungen().adapter, QString());  // read when the link opens
  EXPECT_TRUE(f.sink.shown.empty());

  port->unplugAdapter(ftdi);
  EXPECT_EQ(adapterEintraege(),
            (QStringList{"--", "ttyACM0", "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0 (nicht angeschlossen) *"}));

  f.action("mnuComNumber5")->trigger();
  e = Einstellungen::laden(*f.db);
  EXPECT_TRUE(e->ComAdapter.isEmpty());
  EXPECT_EQ(e->Comport, 5);
  EXPECT_EQ(adapterEintraege(), (QStringList{"--", "ttyACM0"}));
  EXPECT_TRUE(f.action("mnuComNumber5")->isChecked());
}

// The diagram a window built afresh shows for the working list: the pins,
// then the normalised list drawn once, at the top.
QImage frischesDiagramm(EditorFixture& f) {
  DiagramWidget frisch(f.state);
  frisch.setScreenWidth(12000);
  frisch.PinsAnzeigen1();
  frisch.PinsAnzeigen2();
  EXPECT_TRUE(
      Verbindungslisten(*f.db).DatenbankverbindungenZeichnen(frisch.schaltbild(), f.state.FarbeNormal));
  frisch.resize(f.editor()->diagramm().size());
  return frisch.grab().toImage();
}

// Diagram pins (A, B) of the three lists, in list order.
std::vector<std::pair<int, int>> gezeichnetePins(const Messverbindungen& l) {
  std::vector<std::pair<int, int>> p;
  for (const auto* liste : {&l.Messverbindungen11, &l.Messverbindungen12, &l.Messverbindungen22})
    for (const auto& m : *liste) p.emplace_back(m.PinA, m.PinB);
  return p;
}

TEST(KabeleditorForm, ReloadShowsExactlyWhatAFreshLoadShows) {
  EditorFixture f;
  f.projektAnlegen(7, "A1");
  f.oeffnen();
  QPointer<KabeleditorForm> fenster = f.editor();
  // Opening a project redraws the same window at once: no tick, no event.
  f.dialogOeffnet(7, "A1", beispielkabel());
  f.editor()->mnuOpen_Click();
  ASSERT_EQ(f.editor(), fenster.data());
  EXPECT_FALSE(f.form.timer100()->isActive());
  const QImage erste = f.editor()->grab().toImage();
  const Messverbindungen listen = f.editor()->diagramm().schaltbild().listen();
  EXPECT_EQ(listen.Anzahl11(), 4);
  EXPECT_EQ(listen.Anzahl12(), 15);
  EXPECT_EQ(listen.Anzahl22(), 1);
  EXPECT_EQ(f.form.windowTitle(), "R5D-XP   Kabel: A1");
  EXPECT_TRUE(f.action("mnuPruefung")->isEnabled());
  EXPECT_TRUE(f.form.findChild<QPushButton*>("PruefungButton")->isVisibleTo(&f.form));
  EXPECT_EQ(f.zeilen("Verbindungen_Soll"), f.zeilen("Verbindungen_Temp"));
  EXPECT_TRUE(f.state.ProtokollAktiv);
  EXPECT_EQ(f.editor()->diagramm().grab().toImage(), frischesDiagramm(f));
  f.editor()->grab().save(binaryPath("tests/cable/editor-sample-cable.png"));

  // Another list in the working table, the view scrolled down: the reload
  // draws it in the same window over the old one, from the top, exactly as a
  // window built for it, and no tick is needed for it.
  f.editor()->diagramm().setTop(-3000);
  ASSERT_TRUE(f.db->exec("DELETE FROM Verbindungen_Temp"));
  ASSERT_TRUE(f.db->exec("INSERT INTO Verbindungen_Temp VALUES (1, 1, 3, 2, 5, 0)"));
  ASSERT_TRUE(f.db->exec("INSERT INTO Verbindungen_Temp VALUES (2, 2, 5, 2, 9, 0)"));
  int gezeichnet = 0;
  QObject::connect(&f.editor()->modell(), &Kabelmodell::changed, [&gezeichnet] { ++gezeichnet; });
  f.editor()->requestReload();
  ASSERT_FALSE(fenster.isNull());
  ASSERT_EQ(f.editor(), fenster.data());
  EXPECT_EQ(gezeichnet, 1);
  EXPECT_EQ(f.editor()->diagramm().Top(), 0);
  // One net 1/3, 2/5, 2/9 in star form: both lines start at 1/3.
  EXPECT_EQ(gezeichnetePins(f.editor()->diagramm().schaltbild().listen()),
            (std::vector<std::pair<int, int>>{{3, 5}, {3, 9}}));
  EXPECT_EQ(f.editor()->diagramm().grab().toImage(), frischesDiagramm(f));
  EXPECT_NE(f.editor()->grab().toImage(), erste);
  EXPECT_EQ(f.form.windowTitle(), "R5D-XP   Kabel: A1");
  EXPECT_FALSE(f.editor()->ungespeichert());

  // Back to the first list: the first picture again.
  ASSERT_TRUE(Verbindungslisten(*f.db).ArbeitslisteErsetzen(beispielkabel()));
  f.editor()->requestReload();
  EXPECT_EQ(gezeichnetePins(f.editor()->diagramm().schaltbild().listen()), gezeichnetePins(listen));
  EXPECT_EQ(f.editor()->grab().toImage(), erste);
}

// The real settings dialog, from the editor's menu, with a new line colour:
// Cancel keeps the colour stored but redraws nothing; OK redraws the same
// window at once in the new colour, exactly as a window built afresh.
TEST(KabeleditorForm, NewSettingsRedrawTheSameWindowInTheNewColour) {
  EditorFixture f;
  bool okKlicken = false;
  f.befehle.einstellungen = [&f, &okKlicken] {
    QTimer::singleShot(0, [&f, &okKlicken] {
      auto* dlg = f.form.findChild<EinstellungenForm*>();
      if (!dlg) {
        ADD_FAILURE() << "the settings dialog is not shown";
        return;
      }
      dlg->AendernButton_Click(EinstellungenForm::Normal);
      if (okKlicken) dlg->OKButton_Click();
      if (dlg->isVisible()) dlg->reject();
    });
    return zeigeEinstellungenForm(&f.form, *f.db, f.state, [](const QColor&, QWidget*) {
      return std::optional<QColor>(QColor(0, 128, 255));
    });
  };
  mitBeispielkabel(f);
  QPointer<KabeleditorForm> fenster = f.editor();
  const QImage vorher = f.editor()->diagramm().grab().toImage();
  int gezeichnet = 0;
  QObject::connect(&f.editor()->modell(), &Kabelmodell::changed, [&gezeichnet] { ++gezeichnet; });

  f.action("mnuEinstellungen")->trigger();
  EXPECT_EQ(gezeichnet, 0);
  EXPECT_EQ(f.state.FarbeNormal, QColor(0, 128, 255));  // stored at once
  EXPECT_EQ(f.editor()->diagramm().grab().toImage(), vorher);

  okKlicken = true;
  f.action("mnuEinstellungen")->trigger();
  ASSERT_FALSE(fenster.isNull());
  ASSERT_EQ(f.editor(), fenster.data());
  EXPECT_EQ(gezeichnet, 1);
  EXPECT_FALSE(f.form.timer100()->isActive());
  const QImage nachher = f.editor()->diagramm().grab().toImage();
  EXPECT_NE(nachher, vorher);
  EXPECT_EQ(nachher, frischesDiagramm(f));
  EXPECT_EQ(f.editor()->diagramm().schaltbild().listen().Anzahl12(), 15);
  EXPECT_EQ(f.form.windowTitle(), "R5D-XP   Kabel: A1");
  EXPECT_FALSE(f.editor()->ungespeichert());
}

TEST(KabeleditorForm, CheckCableModeOpensTheChooserOnceAfterLoading) {
  EditorFixture f;
  f.projektAnlegen(7, "A1");
  f.form.mnuKabelpruefen_Click();
  ASSERT_NE(f.editor(), nullptr);
  EXPECT_EQ(f.projektDialoge, 0);
  EXPECT_TRUE(f.editor()->timer150()->isActive());
  f.editor()->Timer150_Timer();
  EXPECT_EQ(f.projektDialoge, 1);
  EXPECT_FALSE(f.state.KabelPruefenModus);
  EXPECT_FALSE(f.editor()->timer150()->isActive());
  // Closed without a choice: an empty editor stays.
  f.ruhen();
  ASSERT_NE(f.editor(), nullptr);
  EXPECT_TRUE(f.editor()->diagramm().schaltbild().listen().leer());
  EXPECT_EQ(f.form.windowTitle(), "R5D-XP");
}

// Yes to "discard the changes?" drops them even when the chooser is then
// closed without a choice: the screen and the working table show the stored
// list again, and nothing is left to save.
TEST(KabeleditorForm, DiscardedChangesGiveBackTheStoredList) {
  struct Case {
    const char* name;
    bool projekt;  // a project is open; otherwise the stored list is empty
  } cases[] = {{"project A1 open", true}, {"no project", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f;
    if (c.projekt) {
      mitBeispielkabel(f);
      ASSERT_TRUE(
          f.db->exec("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) "
                     "SELECT 7, Conn1, Pin1, Conn2, Pin2 FROM Verbindungen_Temp"));
    } else {
      f.projektAnlegen(7, "A1");
      f.oeffnen();
      f.ruhen();  // laid out
    }
    const std::vector<ConnectionRow> gespeichert = f.arbeitsliste();
    const QImage vorher = f.editor()->grab().toImage();
    f.pinsVerbinden();
    ASSERT_TRUE(f.editor()->ungespeichert());
    ASSERT_EQ(f.arbeitsliste().size(), gespeichert.size() + 1);
    ASSERT_NE(f.editor()->grab().toImage(), vorher);

    f.projektDialog = nullptr;  // closed without a choice
    f.sink.answerNext(MsgAnswer::Yes);
    f.editor()->mnuOpen_Click();
    f.ruhen();
    EXPECT_EQ(f.sink.numbers(), std::vector<int>{4});
    EXPECT_EQ(f.projektDialoge, c.projekt ? 2 : 1);
    ASSERT_NE(f.editor(), nullptr);
    EXPECT_FALSE(f.editor()->ungespeichert());
    EXPECT_FALSE(f.action("mnuSave")->isEnabled());
    EXPECT_EQ(f.arbeitsliste(), gespeichert);
    EXPECT_EQ(f.editor()->grab().toImage(), vorher);
    EXPECT_EQ(f.state.AktuellerProjektname, c.projekt ? "A1" : "");

    // Nothing left to ask about.
    f.form.ZurueckButton_Click();
    f.ruhen();
    EXPECT_EQ(f.sink.shown.size(), 1u);
    EXPECT_EQ(f.form.editor(), nullptr);
  }
}

// The project last shown in the editor is no longer open once the user went
// back to the main window: the next editor's project dialog deletes it. The
// project open in the editor stays protected.
TEST(KabeleditorForm, TheProjectLeftInTheEditorCanBeDeletedFromTheNextOne) {
  EditorFixture f;
  f.projektAnlegen(7, "A1");
  f.projektAnlegen(8, "B2");
  ASSERT_TRUE(
      f.db->exec("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES "
                 "(7, 1, 1, 2, 1), (8, 1, 2, 2, 2)"));
  f.echterProjektDialog();
  f.oeffnen();
  imProjektDialog(f, [](ProjekteForm& dlg) {
    eintragKlicken(dlg, "A1");
    knopf(dlg, "OKButton");
  });
  f.editor()->mnuOpen_Click();
  f.ruhen();
  ASSERT_NE(f.editor(), nullptr);
  ASSERT_EQ(f.state.AktuelleProjektnummer, 7);
  ASSERT_EQ(f.form.windowTitle(), "R5D-XP   Kabel: A1");

  f.form.ZurueckButton_Click();
  f.ruhen();
  ASSERT_EQ(f.form.editor(), nullptr);
  EXPECT_TRUE(f.state.AktuellerProjektname.isEmpty());
  EXPECT_EQ(f.state.AktuelleProjektnummer, 0);
  EXPECT_EQ(f.state.AktuellesVerzeichnis, 0);

  f.oeffnen();
  f.sink.answerNext(MsgAnswer::Yes);  // really delete?
  imProjektDialog(f, [](ProjekteForm& dlg) {
    eintragKlicken(dlg, "A1");
    knopf(dlg, "LoeschenButton");
  });
  f.editor()->mnuOpen_Click();
  ASSERT_EQ(f.sink.shown.size(), 2u);
  EXPECT_EQ(f.sink.shown[0].text, "Ausgewähltes Projekt wirklich löschen ?");
  EXPECT_EQ(f.sink.shown[1].text, "Ausgewähltes Projekt wurde gelöscht !");
  EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Projekte WHERE Projektnummer=7").toInt(), 0);
  EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Verbindungen WHERE Projektnummer=7").toInt(), 0);

  // B2 opened in this editor is refused.
  imProjektDialog(f, [](ProjekteForm& dlg) {
    eintragKlicken(dlg, "B2");
    knopf(dlg, "OKButton");
  });
  f.editor()->mnuOpen_Click();
  f.ruhen();
  ASSERT_EQ(f.state.AktuelleProjektnummer, 8);
  imProjektDialog(f, [](ProjekteForm& dlg) {
    eintragKlicken(dlg, "B2");
    knopf(dlg, "LoeschenButton");
  });
  f.editor()->mnuOpen_Click();
  ASSERT_EQ(f.sink.shown.size(), 3u);
  EXPECT_TRUE(f.sink.shown[2].text.contains("geöffnet")) << f.sink.shown[2].text.toStdString();
  EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Projekte WHERE Projektnummer=8").toInt(), 1);
}

TEST(KabeleditorForm, OpeningWithoutProjectsTellsSo) {
  EditorFixture f;
  f.oeffnen();
  f.editor()->mnuOpen_Click();
  EXPECT_EQ(f.sink.numbers(), std::vector<int>{1});
  EXPECT_TRUE(f.sink.contains(1, 1));
  EXPECT_EQ(f.projektDialoge, 0);
}

TEST(KabeleditorForm, ImportReplacesTheListAndAFaultyFileChangesNothing) {
  EditorFixture f;
  mitBeispielkabel(f);
  QTemporaryDir dir;
  const int vorher = f.zeilen("Verbindungen_Temp");

  // A faulty file: the box names the line, nothing changes.
  f.listenDatei = dir.filePath("falsch.txt");
  QFile bad(f.listenDatei);
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("1/1 2/1\n1/2 x\n");
  bad.close();
  f.editor()->mnuListeImportieren_Click();
  ASSERT_EQ(f.sink.shown.size(), 1u);
  EXPECT_TRUE(f.sink.shown[0].text.contains("line 2")) << f.sink.shown[0].text.toStdString();
  EXPECT_EQ(f.zeilen("Verbindungen_Temp"), vorher);
  EXPECT_FALSE(f.editor()->ungespeichert());

  // A chain is normalised to a star and drawn; Save is offered.
  f.listenDatei = dir.filePath("kette.txt");
  QFile good(f.listenDatei);
  ASSERT_TRUE(good.open(QIODevice::WriteOnly));
  good.write("# chain\n1/3 1/5\n1/5 1/9\n1/20 2/4\n");
  good.close();
  f.editor()->mnuListeImportieren_Click();
  EXPECT_EQ(f.sink.shown.size(), 1u);
  EXPECT_TRUE(f.editor()->ungespeichert());
  const Messverbindungen& l = f.editor()->diagramm().schaltbild().listen();
  ASSERT_EQ(l.Anzahl11(), 2);
  EXPECT_EQ(l.Messverbindungen11[1].PinA, 3);
  EXPECT_EQ(l.Messverbindungen11[1].PinB, 9);
  EXPECT_EQ(l.Anzahl12(), 1);
  EXPECT_EQ(l.Anzahl22(), 0);
  EXPECT_EQ(f.zeilen("Verbindungen_Temp"), 3);

  // Export writes the drawn, normalised list.
  f.listenDatei = dir.filePath("export.txt");
  f.editor()->mnuListeExportieren_Click();
  QFile out(f.listenDatei);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(out.readAll()), "1/3 1/5\n1/3 1/9\n1/20 2/4\n");
}

// A file without a single connection is refused in a box of the chosen
// language; the shown cable, its working rows and the Save state stay.
TEST(KabeleditorForm, ImportOfAListWithoutConnectionsChangesNothing) {
  const struct {
    const char* name;
    QByteArray text;
  } dateien[] = {
      {"leer.txt", ""},
      {"kommentare.txt", "# nothing but comments\n\n   # and blanks\r\n\t\n"},
      {"zeilen.txt", QByteArray(1000000, '\n')},
  };
  for (int sprache : {1, 2}) {
    for (const auto& d : dateien) {
      SCOPED_TRACE(d.name);
      EditorFixture f;
      mitBeispielkabel(f);
      f.state.Sprache = static_cast<std::uint8_t>(sprache);
      const int zeilen = f.zeilen("Verbindungen_Temp");
      const Messverbindungen vorher = f.editor()->diagramm().schaltbild().listen();
      ASSERT_GT(vorher.Anzahl11() + vorher.Anzahl12() + vorher.Anzahl22(), 0);
      f.sink.shown.clear();

      QTemporaryDir dir;
      f.listenDatei = dir.filePath(d.name);
      QFile file(f.listenDatei);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(d.text);
      file.close();
      f.editor()->mnuListeImportieren_Click();

      ASSERT_EQ(f.sink.shown.size(), 1u);
      const MessageBoxRequest& box = f.sink.shown[0];
      EXPECT_EQ(box.text, (sprache == 1 ? "Keine Verbindungen in " : "No connections in ") + f.listenDatei);
      EXPECT_EQ(box.title, sprache == 1 ? "Liste importieren" : "Import list");
      EXPECT_EQ(box.flags, MsgFlags::Critical);
      EXPECT_EQ(f.zeilen("Verbindungen_Temp"), zeilen);
      const Messverbindungen& nachher = f.editor()->diagramm().schaltbild().listen();
      EXPECT_EQ(nachher.Anzahl11(), vorher.Anzahl11());
      EXPECT_EQ(nachher.Anzahl12(), vorher.Anzahl12());
      EXPECT_EQ(nachher.Anzahl22(), vorher.Anzahl22());
      EXPECT_FALSE(f.editor()->ungespeichert());
    }
  }
}

TEST(KabeleditorForm, SaveStoresTheDrawnListAndSaveAsWithoutAChoiceKeepsTheChanges) {
  EditorFixture f;
  mitBeispielkabel(f);
  f.editor()->aenderungMelden();
  f.editor()->mnuSave_Click();
  EXPECT_FALSE(f.editor()->ungespeichert());
  EXPECT_EQ(f.db->scalar("SELECT COUNT(*) FROM Verbindungen WHERE Projektnummer=7").toInt(),
            f.zeilen("Verbindungen_Temp"));

  f.editor()->aenderungMelden();
  f.projektDialog = nullptr;  // closed without a choice
  f.editor()->mnuSaveAs_Click();
  EXPECT_EQ(f.projektDialoge, 2);
  EXPECT_FALSE(f.state.SpeichernUnterModus);
  EXPECT_TRUE(f.editor()->ungespeichert());
}

TEST(KabeleditorForm, HelpAndUnloadClosesThePort) {
  EditorFixture f;
  f.oeffnen();
  f.action("mnuHilfe")->menu()->aboutToShow();
  EXPECT_EQ(f.hilfen, 1);
  ASSERT_TRUE(f.editor()->Communication().open());
  SerialPort& port = f.editor()->Communication();
  EXPECT_TRUE(f.editor()->requestClose(false));
  EXPECT_FALSE(port.isOpen());
  for (QMenu* m : f.editor()->menus()) EXPECT_FALSE(m->menuAction()->isVisible());
}

}  // namespace
