// Makes the pictures of the user guide from the real windows: a fresh data
// folder per language, the main window hosting the real editor, the real
// dialogs, and a test series against the simulated tester in-process.
//
//   r5d-screenshots OUTDIR      writes OUTDIR/de/*.png and OUTDIR/en/*.png
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

#include "admin/AusbeuteForm.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include "admin/EinstellungenForm.h"
#include "admin/KundenForm.h"
#include "admin/Passwort.h"
#include "admin/ProjekteForm.h"
#include "admin/PrueferForm.h"
#include "admin/Pwdfrm.h"
#include "admin/SetupForm.h"
#include "app/MainDialogs.h"
#include "app/Mainform.h"
#include "cable/KabeleditorForm.h"
#include "cable/Verbindungslisten.h"
#include "common/AppState.h"
#include "common/MessageSink.h"
#include "link/LinkTestSupport.h"
#include "sim/Cable.h"
#include "sim/SimTester.h"
#include "store/DataFolder.h"
#include "store/Datenbank.h"
#include "store/Kunden.h"
#include "store/Meldungen.h"
#include "store/Pruefer.h"
#include "testing/Pruefanzeige.h"

namespace {

bool fehler = false;

void melden(const char* was) {
  std::fprintf(stderr, "r5d-screenshots: %s\n", was);
  fehler = true;
}

// A box that comes up is printed and answered with its default: a picture
// run should show none, so any is worth reading.
struct DruckendeMeldungen : MessageSink {
  int show(const MessageBoxRequest& r) override {
    std::fprintf(stderr, "box: %s\n", qPrintable(r.text));
    return MsgAnswer::Ok;
  }
};

// Every login succeeds as the administrator; the other dialogs of the main
// window are photographed on their own.
struct Anmeldung : MainDialogs {
  explicit Anmeldung(AppState& s) : state(s) {}
  AppState& state;
  void login() override {
    state.LoginAbgebrochen = false;
    state.LoginOK = true;
    state.AdministratorAngemeldet = true;
  }
  void testers() override {}
  void customers() override {}
  void setup(MainWindowAccess&) override {}
  void about() override {}
};

QString lesen(const QString& pfad) {
  QFile f(pfad);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

sim::Cable kabel(const QString& text) {
  QString error;
  const auto c = sim::parseCable(text, &error);
  if (!c) qFatal("bad cable: %s", qPrintable(error));
  return *c;
}

// Acts in the next modal dialog once it is up; always closes it so that a
// missing widget cannot leave exec() hanging.
void imNaechstenDialog(std::function<void(QDialog&)> tun) {
  auto* timer = new QTimer;
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tun] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    timer->deleteLater();
    tun(*dialog);
    if (dialog->isVisible()) dialog->reject();
  });
  timer->start();
}

class Aufnahmen {
 public:
  Aufnahmen(const QString& ziel, int sprache, const QString& quellen)
      : ziel_(ziel), sprache_(sprache), quellen_(quellen) {}

  void alle();

 private:
  bool de() const { return sprache_ == 1; }
  void speichern(QWidget& w, const QString& name, const QRect& ausschnitt = {}) {
    QApplication::processEvents();
    bild(ausschnitt.isNull() ? w.grab() : w.grab(ausschnitt), name);
  }
  // The strip of the main window during a series, with the top of the diagram.
  static QRect leiste() { return {0, 0, 1050, 330}; }
  void bild(const QPixmap& p, const QString& name) {
    if (p.isNull() || !p.save(QDir(ziel_).filePath(name + QStringLiteral(".png"))))
      melden(qPrintable(name));
    else
      std::printf("%s/%s.png %dx%d\n", qPrintable(ziel_), qPrintable(name), p.width(), p.height());
  }
  // The window with one of the editor's menus open under its title.
  void mitMenue(QMenu* menu, const QString& name);
  QPushButton* knopf(const char* name) { return form_->findChild<QPushButton*>(QString::fromLatin1(name)); }
  KabeleditorForm* editor() { return dynamic_cast<KabeleditorForm*>(form_->editor()); }
  Kabelstatus zustand() {
    return Kabelstatus(form_->findChild<QWidget*>("KabelstatusColor")->property("zustand").toInt());
  }
  void vorbereiten();
  void bediener();

  QString ziel_;
  int sprache_;
  QString quellen_;
  QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/r5d-XXXXXX")};
  AppState state_;
  DruckendeMeldungen sink_;
  std::unique_ptr<Datenbank> db_;
  std::unique_ptr<Meldungen> meldungen_;
  std::unique_ptr<Anmeldung> dialoge_;
  FakeEventPump pump_;
  std::unique_ptr<Mainform> form_;
  sim::SimTester tester_;
  QString listenDatei_;

  // The series: each cable with its loose test points and the picture of its verdict.
  struct Stueck {
    sim::Cable kabel;
    std::set<int> lose;
    QString bild;
  };
  std::vector<Stueck> folge_;
  std::size_t gesteckt_ = 0, geurteilt_ = 0;
  bool wartebild_ = false;
};

void Aufnahmen::vorbereiten() {
  QString err;
  if (!initDataFolder(dir_.path(), &err)) qFatal("data folder: %s", qPrintable(err));
  db_ = Datenbank::open(databasePath(dir_.path()), &err);
  if (!db_) qFatal("database: %s", qPrintable(err));
  db_->exec("UPDATE SystemProperties SET Language=?, ComAutomatisch=0, Comport=1, Pruefzyklen=5", {sprache_});
  state_.Sprache = static_cast<std::uint8_t>(sprache_);
  // Reports go into this folder's Protokolle, never the working directory's.
  state_.Datenverzeichnis = dir_.path();
  state_.Datenbankpfad = databasePath(dir_.path());
  meldungen_ = std::make_unique<Meldungen>(*db_, state_, sink_);
  dialoge_ = std::make_unique<Anmeldung>(state_);
  form_ = std::make_unique<Mainform>(*db_, state_, *meldungen_, *dialoge_, pump_);
  form_->setEditorFactory([this](EditorHost& host) {
    KabeleditorDienste d;
    d.db = db_.get();
    d.state = &state_;
    d.meldungen = meldungen_.get();
    d.pump = &pump_;
    d.portErzeugen = [this] {
      auto p = std::make_unique<SimulatedPort>(pump_);
      p->attach(1, &tester_);
      return p;
    };
    d.projektDialog = [this](bool speichernUnter, const Messverbindungen& listen) {
      zeigeProjekteForm(form_.get(), *db_, state_, *meldungen_, speichernUnter, [this, &listen](int nummer) {
        return Verbindungslisten(*db_).Verbindungen_Speichern(nummer, listen);
      });
    };
    d.listenDatei = [this](bool) { return listenDatei_; };
    d.bildschirmbreite = [] { return 19200; };
    KabeleditorBefehle b;
    b.einstellungen = [this] { return zeigeEinstellungenForm(form_.get(), *db_, state_); };
    b.pruefung = [this] { form_->EditorPruefung(); };
    return std::make_unique<KabeleditorForm>(host, std::move(d), std::move(b));
  });
  form_->setQuitHandler([] {});
  form_->Form_Load();
  form_->resize(1280, 800);
  form_->show();
  pump_.onWait.push_back([this] { bediener(); });
}

void Aufnahmen::mitMenue(QMenu* menu, const QString& name) {
  if (!menu) return melden(qPrintable(name));
  QPixmap fenster = form_->grab();
  // Where the menu bar shows the menu's title.
  QPoint unter(0, 0);
  if (QMenuBar* leiste = form_->menuBar()) {
    const QRect r = leiste->actionGeometry(menu->menuAction());
    unter = leiste->mapTo(form_.get(), r.bottomLeft());
  }
  menu->popup(form_->mapToGlobal(unter));
  QApplication::processEvents();
  QPainter p(&fenster);
  p.drawPixmap(unter, menu->grab());
  p.end();
  menu->hide();
  bild(fenster, name);
}

// The operator at the bench: plugs the next cable when the strip asks for one,
// photographs each verdict, pulls the cable, and presses "Prüfung Ende" after the last.
void Aufnahmen::bediener() {
  const Kabelstatus z = zustand();
  const bool urteil = z == Kabelstatus::OK || z == Kabelstatus::Defekt || z == Kabelstatus::Wackelkontakt;
  if (tester_.plugged() && urteil && geurteilt_ < gesteckt_) {
    const Stueck& s = folge_[geurteilt_++];
    if (!s.bild.isEmpty()) speichern(*form_, s.bild, leiste());
    tester_.unplug();
    tester_.setLoosePoints({});
  } else if (!tester_.plugged() && z == Kabelstatus::KabelStecken && geurteilt_ == gesteckt_) {
    if (!wartebild_) {
      wartebild_ = true;
      speichern(*form_, QStringLiteral("pruefung-stecken"), leiste());
    }
    if (gesteckt_ < folge_.size()) {
      tester_.plug(folge_[gesteckt_].kabel);
      tester_.setLoosePoints(folge_[gesteckt_].lose);
      ++gesteckt_;
    } else if (QPushButton* ende = knopf("PruefungEndeButton"); ende && ende->isVisible()) {
      ende->click();
    }
  }
}

void Aufnahmen::alle() {
  vorbereiten();
  const QString beispiel = quellen_ + QStringLiteral("/resources/sample-cable.txt");

  // First start: the login offers the delivered Administrator.
  {
    Pwdfrm login(*db_, state_, *meldungen_, form_.get());
    login.show();
    speichern(login, QStringLiteral("anmeldung"));
  }
  speichern(*form_, QStringLiteral("hauptfenster"));

  // Customers and testers.
  Kunden kunden(*db_);
  for (const char* name : {"Müller Kabelbau", "Nordlicht Elektrik"}) {
    Stammsatz k{0, QString::fromUtf8(name), QString()};
    if (!kunden.anlegenNeu(k)) melden("customer");
  }
  Stammsatz schmidt{0, QStringLiteral("Schmidt"),
                    de() ? QStringLiteral("Frühschicht") : QStringLiteral("Early shift")};
  if (Pruefer(*db_).anlegenNeu(schmidt, Passwort_Hashen(QStringLiteral("geheim"))) !=
      Pruefer::Speichern::Gespeichert)
    melden("tester");
  {
    KundenForm k(*db_, state_, *meldungen_, form_.get());
    k.show();
    speichern(k, QStringLiteral("kunden"));
    PrueferForm p(*db_, state_, *meldungen_, form_.get());
    p.show();
    speichern(p, QStringLiteral("pruefer"));
  }
  {
    SetupForm s(*db_, state_, *meldungen_, *form_, form_.get());
    s.show();
    speichern(s, QStringLiteral("setup"));
  }

  // The editor with the sample cable imported from its list file.
  state_.AdministratorAngemeldet = true;
  form_->mnuKabeleditor_Click();
  if (!editor()) qFatal("editor not opened");
  listenDatei_ = beispiel;
  editor()->action(QStringLiteral("mnuListeImportieren"))->trigger();
  speichern(*form_, QStringLiteral("editor"));
  mitMenue(editor()->menu(QStringLiteral("mnuDatei")), QStringLiteral("editor-datei"));
  mitMenue(editor()->menu(QStringLiteral("mnuExtras")), QStringLiteral("editor-extras"));

  // "Speichern als...": customer and name, then OK.
  imNaechstenDialog([this](QDialog& d) {
    if (auto* kunde = d.findChild<QComboBox*>("Kundenauswahl")) kunde->setCurrentIndex(0);
    if (auto* name = d.findChild<QLineEdit*>("Projektname"))
      name->setText(de() ? QStringLiteral("Kabelbaum 16-polig") : QStringLiteral("Harness 16-way"));
    speichern(d, QStringLiteral("projekt-speichern"));
    if (auto* ok = d.findChild<QPushButton*>("OKButton")) ok->click();
  });
  editor()->action(QStringLiteral("mnuSaveAs"))->trigger();
  if (state_.AktuellerProjektname.isEmpty()) melden("project not saved");

  // "Projekt-Einstellungen": the report switch on, OK.
  imNaechstenDialog([this](QDialog& d) {
    if (auto* check = d.findChild<QCheckBox*>("ProtokollGenerieren"))
      check->setChecked(true);
    else
      melden("report switch");
    if (auto* adapter = d.findChild<QLineEdit*>("Adapter")) adapter->setText(QStringLiteral("AD-16"));
    if (auto* nummer = d.findChild<QLineEdit*>("Auftragsnummer")) nummer->setText(QStringLiteral("4711"));
    speichern(d, QStringLiteral("einstellungen"));
    if (auto* ok = d.findChild<QPushButton*>("OKButton")) ok->click();
  });
  editor()->action(QStringLiteral("mnuEinstellungen"))->trigger();

  // A series: two good cables, one with a wire missing, one with a loose contact.
  const QString text = lesen(beispiel);
  folge_ = {
      {kabel(text), {}, QStringLiteral("pruefung-ok")},
      {kabel(text), {}, QString()},
      {kabel(QString(text).replace(QStringLiteral("\n1/5 2/5\n"), QStringLiteral("\n"))),
       {},
       QStringLiteral("pruefung-defekt")},
      {kabel(text), {sim::parseContact(QStringLiteral("1/7"))}, QStringLiteral("pruefung-wackelkontakt")}};
  if (QPushButton* start = knopf("PruefungButton"); start && start->isVisible())
    start->click();
  else
    melden("no Pruefung button");
  if (geurteilt_ != folge_.size()) melden("series did not judge every cable");
  speichern(*form_, QStringLiteral("pruefung-ende"));

  // The yield of the series just tested.
  {
    AusbeuteForm a(*db_, state_, *meldungen_, form_.get());
    a.resize(900, 600);
    a.show();
    speichern(a, QStringLiteral("ausbeute"));
    // The calendar of the range's first day, in the program's language.
    if (auto* von = a.findChild<QDateEdit*>()) {
      QCalendarWidget* kalender = von->calendarWidget();
      kalender->resize(kalender->sizeHint().expandedTo(QSize(320, 220)));
      bild(kalender->grab(), QStringLiteral("ausbeute-kalender"));
    } else {
      melden("no date field in the yield window");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: r5d-screenshots OUTDIR\n");
    return 2;
  }
  const QString aus = QString::fromLocal8Bit(argv[1]);
  for (const auto& [sprache, ordner] : {std::pair{1, "de"}, std::pair{2, "en"}}) {
    const QString ziel = QDir(aus).filePath(QString::fromLatin1(ordner));
    if (!QDir().mkpath(ziel)) {
      std::fprintf(stderr, "cannot create %s\n", qPrintable(ziel));
      return 1;
    }
    Aufnahmen(ziel, sprache, QStringLiteral(R5D_SOURCE_DIR)).alle();
  }
  return fehler ? 1 : 0;
}
