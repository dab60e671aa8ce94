// The README's test series without hardware, done in the real windows: the
// main window hosting the real editor with the real project and settings
// dialogs, the simulated tester on port 1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "admin/EinstellungenForm.h"
#include "admin/ProjekteForm.h"
#include "app/Mainform.h"
#include "cable/KabeleditorForm.h"
#include "cable/Verbindungslisten.h"
#include "link/LinkTestSupport.h"
#include "sim/Cable.h"
#include "sim/SimTester.h"
#include "support/AcceptingDialogs.h"
#include "support/TestSupport.h"

namespace {

QString datei(const QString& pfad) {
  QFile f(pfad);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

sim::Cable kabelAusText(const QString& text) {
  QString error;
  const auto c = sim::parseCable(text, &error);
  if (!c) qFatal("bad cable: %s", qPrintable(error));
  return *c;
}

// Acts in the next modal dialog of type D once it is shown.
template <typename D>
void imNaechstenDialog(std::function<void(D&)> tun, bool* getan) {
  auto* timer = new QTimer;
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tun, getan] {
    auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    timer->deleteLater();
    *getan = true;
    tun(*dialog);
  });
  timer->start();
}

struct Rundgang : DbFixture {
  FakeEventPump pump;
  AcceptingDialogs dialoge{state};
  Mainform form{*db, state, *meldungen, dialoge, pump};
  sim::SimTester tester;
  std::vector<sim::Cable> kabelfolge;
  std::size_t gesteckt = 0, geurteilt = 0;
  int ladungen = 0;  // editors built

  Rundgang() {
    // Wired as the program wires the editor.
    form.setEditorFactory([this](EditorHost& host) {
      ++ladungen;
      KabeleditorDienste d;
      d.db = db.get();
      d.state = &state;
      d.meldungen = meldungen.get();
      d.pump = &pump;
      d.portErzeugen = [this] {
        auto p = std::make_unique<SimulatedPort>(pump);
        p->attach(1, &tester);
        return p;
      };
      d.projektDialog = [this](bool speichernUnter, const Messverbindungen& listen) {
        zeigeProjekteForm(&form, *db, state, *meldungen, speichernUnter, [this, &listen](int nummer) {
          return Verbindungslisten(*db).Verbindungen_Speichern(nummer, listen);
        });
      };
      d.listenDatei = [](bool) { return sourcePath("resources/sample-cable.txt"); };
      d.bildschirmbreite = [] { return 12000; };
      KabeleditorBefehle b;
      b.einstellungen = [this] { return zeigeEinstellungenForm(&form, *db, state); };
      b.pruefung = [this] { form.EditorPruefung(); };
      return std::make_unique<KabeleditorForm>(host, std::move(d), std::move(b));
    });
    form.Form_Load();
    form.resize(1200, 700);
    form.show();
    pump.onWait.push_back([this] { bediener(); });
  }

  KabeleditorForm* editor() { return dynamic_cast<KabeleditorForm*>(form.editor()); }
  QPushButton* knopf(const char* name) { return form.findChild<QPushButton*>(name); }
  Kabelstatus zustand() {
    return Kabelstatus(form.findChild<QWidget*>("KabelstatusColor")->property("zustand").toInt());
  }
  void menue(const char* name) {
    QAction* a = editor()->action(QString::fromLatin1(name));
    ASSERT_TRUE(a && a->isEnabled()) << name;
    a->trigger();
  }

  // The panel's operator: plugs the next cable, pulls a judged one, and
  // presses "Prüfung Ende" when all were tested.
  void bediener() {
    const Kabelstatus z = zustand();
    if (tester.plugged() && (z == Kabelstatus::OK || z == Kabelstatus::Defekt) && geurteilt < gesteckt) {
      ++geurteilt;
      tester.unplug();
    } else if (!tester.plugged() && z == Kabelstatus::KabelStecken) {
      if (gesteckt < kabelfolge.size() && geurteilt == gesteckt) {
        tester.plug(kabelfolge[gesteckt++]);
      } else if (geurteilt == kabelfolge.size() && knopf("PruefungEndeButton")->isVisible()) {
        knopf("PruefungEndeButton")->click();
      }
    }
  }

  QStringList berichte() {
    return QDir(QDir(dataDir()).filePath("Protokolle/Kunde")).entryList({"*.csv"}, QDir::Files);
  }
};

// Step 1 of the walkthrough with and without ticking "Prüfprotokoll
// erstellen": new projects take the delivered switch, which is off, so only
// the tick brings a report.
TEST(Rundgang, TheReadmeSeriesWritesAReportOnceTheSettingsAskForIt) {
  for (const bool ankreuzen : {true, false}) {
    SCOPED_TRACE(ankreuzen ? "ticked" : "not ticked");
    Rundgang f;
    // "Kunden editieren": a customer. "Kabeleditor" as the administrator.
    ASSERT_TRUE(
        f.db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (1, 'Kunde', '')"));
    ASSERT_EQ(f.db->scalar("SELECT Protokoll FROM SystemProperties").toInt(), 0) << "the delivered switch";
    f.state.AdministratorAngemeldet = true;
    f.form.mnuKabeleditor_Click();
    ASSERT_NE(f.editor(), nullptr);

    // "Liste importieren..." the sample cable, "Speichern als..." a new project.
    f.menue("mnuListeImportieren");
    bool gespeichert = false;
    imNaechstenDialog<ProjekteForm>(
        [](ProjekteForm& d) {
          d.findChild<QLineEdit*>("Projektname")->setText("Probe");
          d.findChild<QPushButton*>("OKButton")->click();
        },
        &gespeichert);
    f.menue("mnuSaveAs");
    ASSERT_TRUE(gespeichert);
    ASSERT_EQ(f.state.AktuellerProjektname, "Probe");

    // "Projekt-Einstellungen": "Prüfprotokoll erstellen" ticked, OK.
    if (ankreuzen) {
      bool eingestellt = false;
      imNaechstenDialog<EinstellungenForm>(
          [](EinstellungenForm& d) {
            auto* check = d.findChild<QCheckBox*>("ProtokollGenerieren");
            EXPECT_FALSE(check->isChecked());
            EXPECT_EQ(check->text(), QString::fromUtf8("Prüfprotokoll erstellen"));
            QTest::mouseClick(check, Qt::LeftButton);
            d.findChild<QPushButton*>("OKButton")->click();
          },
          &eingestellt);
      const int ladungen = f.ladungen;
      const KabeleditorForm* fenster = f.editor();
      f.menue("mnuEinstellungen");
      ASSERT_TRUE(eingestellt);
      // The same editor shows its list again with the new settings and the project.
      ASSERT_EQ(f.editor(), fenster);
      ASSERT_EQ(f.ladungen, ladungen);
      ASSERT_EQ(f.state.AktuellerProjektname, "Probe");
    }
    ASSERT_TRUE(f.knopf("PruefungButton")->isVisible());

    // "Prüfung"; the sample cable, then the sample with one wire missing; "Prüfung Ende".
    const QString beispiel = datei(sourcePath("resources/sample-cable.txt"));
    f.kabelfolge = {kabelAusText(beispiel), kabelAusText(QString(beispiel).replace("\n1/1 2/1\n", "\n"))};
    f.knopf("PruefungButton")->click();
    EXPECT_EQ(f.geurteilt, 2u);
    EXPECT_FALSE(f.form.pruefungLaeuft());

    if (ankreuzen) {
      ASSERT_EQ(f.berichte().size(), 1) << "no report in Protokolle/Kunde";
      EXPECT_TRUE(f.berichte()[0].startsWith("Probe_")) << f.berichte()[0].toStdString();
      // The good cable and the one with the missing wire.
      const QString bericht = datei(QDir(f.dataDir()).filePath("Protokolle/Kunde/" + f.berichte()[0]));
      EXPECT_TRUE(bericht.contains(",00001,,,")) << bericht.toStdString();
      EXPECT_TRUE(bericht.contains(",00002,FEHLER,")) << bericht.toStdString();
    } else {
      EXPECT_TRUE(f.berichte().isEmpty());
    }
  }
}

}  // namespace
