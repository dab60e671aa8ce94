// The first start without a database: the real question dialog, answered
// offscreen, creates the delivered database where the user says, the folder
// is remembered for the next start, and the start goes on from there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "app/DatenbankAnlegenForm.h"
#include "app/Datenordner.h"
#include "app/StartUp.h"
#include "store/DataFolder.h"
#include "store/Einstellungen.h"
#include "support/TestSupport.h"

namespace {

// Acts in the question dialog once it is shown; the dialog is always closed
// afterwards, so a failed step cannot leave exec() waiting.
void imDialog(std::function<void(DatenbankAnlegenForm&)> tun, bool* gezeigt) {
  auto* timer = new QTimer;
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tun, gezeigt] {
    auto* form = qobject_cast<DatenbankAnlegenForm*>(QApplication::activeModalWidget());
    if (!form) return;
    timer->stop();
    timer->deleteLater();
    *gezeigt = true;
    tun(*form);
    if (form->isVisible()) form->reject();
  });
  timer->start();
}

template <typename W>
W* teil(DatenbankAnlegenForm& f, const char* name) {
  W* w = f.findChild<W*>(QString::fromLatin1(name));
  if (!w) ADD_FAILURE() << "no " << name;
  return w;
}

void grab(QWidget& w, const char* name) {
  const QString dir = qEnvironmentVariable("R5D_GRAB_DIR");
  if (!dir.isEmpty()) w.grab().save(QDir(dir).filePath(name));
}

// A question that must not come: counts and cancels.
struct NieGefragt : DatenbankAnlegenFrage {
  int gefragt = 0;
  std::optional<QString> fragen(const QString&, int, const std::function<QString(const QString&)>&) override {
    ++gefragt;
    return std::nullopt;
  }
  Unerreichbar nichtErreichbar(const QString&, int) override {
    ++gefragt;
    return Unerreichbar::Beenden;
  }
};

// Answers the unreachable folder's question from a script; `vorher` runs
// before each answer (the share coming back). The creation question, when it
// comes, tries the folders of `versuche` in turn through the dialog's check.
struct Skript : DatenbankAnlegenFrage {
  std::vector<Unerreichbar> antworten;
  std::function<void(int)> vorher;
  std::vector<QString> versuche;
  int unerreichbar = 0, angelegt = 0;
  QString genannt, vorschlag;
  std::vector<QString> abgelehnt;
  Unerreichbar nichtErreichbar(const QString& ordner, int) override {
    genannt = ordner;
    if (vorher) vorher(unerreichbar);
    if (unerreichbar >= int(antworten.size())) {
      ADD_FAILURE() << "asked more often than scripted";
      return Unerreichbar::Beenden;
    }
    return antworten[unerreichbar++];
  }
  std::optional<QString> fragen(const QString& v, int,
                                const std::function<QString(const QString&)>& annehmen) override {
    ++angelegt;
    vorschlag = v;
    for (const QString& f : versuche) {
      const QString grund = annehmen(f);
      if (grund.isEmpty()) return f;
      abgelehnt.push_back(grund);
    }
    return std::nullopt;
  }
};

struct ErsterStart {
  QTemporaryDir heim;      // the user's home
  QTemporaryDir programm;  // the program's folder, without a database
  QTemporaryDir konfig;    // the user's configuration folder
  RecordingMessageSink sink;
  QtDatenbankAnlegenFrage frage{heim.path()};
  QString einstellungen() const { return QDir(konfig.path()).filePath("R5D-XP/R5D-XP.conf"); }
  DatenordnerOptionen optionen(const QString& befehlszeile = {}) const {
    return {befehlszeile, programm.path(), einstellungen(), heim.path()};
  }
  std::optional<QString> starten(const QString& befehlszeile = {}) {
    return datenordnerFuerStart(optionen(befehlszeile), frage, sink);
  }
};

TEST(DatenbankAnlegen, OkCreatesTheDeliveredDatabaseWhereTheUserSaysAndTheNextStartOpensIt) {
  ErsterStart s;
  const QString gewaehlt = QDir(s.heim.path()).filePath("Werkstatt/R5D");
  // "…" picks the folder; the picker opens where the offered folder would be.
  QString pickerStart;
  s.frage.setOrdnerWahl([&](QWidget*, const QString&, const QString& start) {
    pickerStart = start;
    return gewaehlt;
  });
  bool gezeigt = false;
  QString angeboten, titel;
  imDialog(
      [&](DatenbankAnlegenForm& f) {
        angeboten = teil<QLineEdit>(f, "OrdnerText")->text();
        titel = f.windowTitle();
        grab(f, "datenbank-anlegen.png");
        QTest::mouseClick(teil<QToolButton>(f, "OrdnerButton"), Qt::LeftButton);
        EXPECT_EQ(teil<QLineEdit>(f, "OrdnerText")->text(), gewaehlt);
        QTest::mouseClick(teil<QPushButton>(f, "OKButton"), Qt::LeftButton);
      },
      &gezeigt);
  const std::optional<QString> ordner = s.starten();
  ASSERT_TRUE(gezeigt) << "no question at a start without a database";
  EXPECT_EQ(angeboten, QDir(s.heim.path()).filePath("R5D"));
  EXPECT_EQ(pickerStart, s.heim.path()) << "the picker opens in the nearest folder that exists";
  EXPECT_EQ(titel, "Datenbank anlegen");
  ASSERT_TRUE(ordner);
  EXPECT_EQ(*ordner, gewaehlt);
  EXPECT_TRUE(s.sink.shown.empty());
  EXPECT_TRUE(QFileInfo(QDir(gewaehlt).filePath("Protokolle")).isDir());
  EXPECT_EQ(QSettings(s.einstellungen(), QSettings::IniFormat).value("Datenordner").toString(), gewaehlt);

  // The start goes on as with any data folder: the database opens, German.
  {
    AppState state;
    QTemporaryDir temp;
    StartUpResult r = runStartUp(state, {*ordner, temp.path(), QString()}, s.sink);
    ASSERT_EQ(r.status, StartUpResult::Status::Ok) << r.error.toStdString();
    EXPECT_EQ(r.db->scalar("SELECT COUNT(*) FROM Pruefer WHERE Pruefername = 'Administrator'").toInt(), 1);
    EXPECT_EQ(Einstellungen::spracheDerDatei(databasePath(*ordner)), 1);
  }

  // The next start opens the remembered folder without asking.
  NieGefragt nie;
  const std::optional<QString> naechster = datenordnerFuerStart(s.optionen(), nie, s.sink);
  EXPECT_EQ(nie.gefragt, 0);
  ASSERT_TRUE(naechster);
  EXPECT_EQ(*naechster, gewaehlt);
}

TEST(DatenbankAnlegen, CancelEndsTheStartWithTheMissingDatabaseBoxAndWritesNothing) {
  ErsterStart s;
  bool gezeigt = false;
  imDialog(
      [](DatenbankAnlegenForm& f) {
        QTest::mouseClick(teil<QPushButton>(f, "AbbrechenButton"), Qt::LeftButton);
      },
      &gezeigt);
  EXPECT_FALSE(s.starten());
  EXPECT_TRUE(gezeigt);
  ASSERT_EQ(s.sink.shown.size(), 1u);
  EXPECT_EQ(s.sink.shown[0].text, "Datenbank nicht gefunden!");
  EXPECT_EQ(s.sink.shown[0].title, "Datenfehler");
  EXPECT_EQ(s.sink.shown[0].flags, 16);
  EXPECT_FALSE(QFileInfo::exists(QDir(s.heim.path()).filePath("R5D")));
  EXPECT_FALSE(QFileInfo::exists(s.einstellungen()));
}

TEST(DatenbankAnlegen, RefusedFoldersAreNamedAndTheDialogStaysOpen) {
  ErsterStart s;
  const QDir heim(s.heim.path());
  // A file where the folder would be, and a file under which no folder can be made.
  QFile datei(heim.filePath("datei"));
  ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
  datei.close();
  // A Doviruvi.mdb that is not a database of this program.
  ASSERT_TRUE(heim.mkpath("fremd"));
  QFile fremd(databasePath(heim.filePath("fremd")));
  ASSERT_TRUE(fremd.open(QIODevice::WriteOnly));
  fremd.write("a spreadsheet, not our database\n");
  fremd.close();

  struct Fall {
    const char* eingabe;
    const char* enthaelt;
  } faelle[] = {
      {"", "Bitte einen Ordner angeben."},
      {"datei", "ist kein Ordner"},
      {"datei/R5D", "kann nicht angelegt werden"},
      {"fremd", "schon eine andere Datenbank"},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.eingabe);
    bool gezeigt = false;
    bool offen = false;
    QString fehlertext;
    imDialog(
        [&](DatenbankAnlegenForm& f) {
          teil<QLineEdit>(f, "OrdnerText")->setText(QString::fromUtf8(fall.eingabe));
          QTest::mouseClick(teil<QPushButton>(f, "OKButton"), Qt::LeftButton);
          offen = f.isVisible();
          auto* fehler = teil<QLabel>(f, "FehlerLabel");
          fehlertext = fehler->isVisibleTo(&f) ? fehler->text() : QString();
          // The whole reason is shown, not cut off by the window.
          EXPECT_TRUE(f.rect().contains(fehler->geometry()));
          EXPECT_GE(fehler->height(), fehler->heightForWidth(fehler->width()));
          if (std::string(fall.eingabe) == "fremd") grab(f, "datenbank-anlegen-fremd.png");
        },
        &gezeigt);
    EXPECT_FALSE(s.starten());
    EXPECT_TRUE(gezeigt);
    EXPECT_TRUE(offen) << "a refused folder closed the dialog";
    EXPECT_TRUE(fehlertext.contains(QString::fromUtf8(fall.enthaelt))) << fehlertext.toStdString();
  }
  // The foreign file is left as it was.
  QFile wieder(databasePath(heim.filePath("fremd")));
  ASSERT_TRUE(wieder.open(QIODevice::ReadOnly));
  EXPECT_EQ(wieder.readAll(), "a spreadsheet, not our database\n");
  EXPECT_FALSE(QFileInfo::exists(s.einstellungen()));
}

TEST(DatenbankAnlegen, AFolderWithOurDatabaseIsTakenAsItIs) {
  ErsterStart s;
  const QString vorhanden = QDir(s.heim.path()).filePath("alt");
  QString fehler;
  ASSERT_TRUE(initDataFolder(vorhanden, &fehler)) << fehler.toStdString();
  {
    auto db = Datenbank::open(databasePath(vorhanden));
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("INSERT INTO Kunden (Laufnummer, Pruefername) VALUES (7, 'Müller')"));
  }
  bool gezeigt = false;
  imDialog(
      [&](DatenbankAnlegenForm& f) {
        teil<QLineEdit>(f, "OrdnerText")->setText("~/alt");
        QTest::mouseClick(teil<QPushButton>(f, "OKButton"), Qt::LeftButton);
      },
      &gezeigt);
  const std::optional<QString> ordner = s.starten();
  ASSERT_TRUE(ordner);
  EXPECT_EQ(*ordner, vorhanden);
  auto db = Datenbank::open(databasePath(vorhanden), nullptr, Datenbank::Modus::NurLesen);
  ASSERT_TRUE(db);
  EXPECT_EQ(db->scalar("SELECT Pruefername FROM Kunden WHERE Laufnummer = 7").toString(), "Müller");
  EXPECT_EQ(QSettings(s.einstellungen(), QSettings::IniFormat).value("Datenordner").toString(), vorhanden);
}

TEST(DatenbankAnlegen, TheDataFolderOfAStartIsChosenInOrder) {
  // --data-dir, then the remembered folder, then the program's folder with a database.
  ErsterStart s;
  const QDir heim(s.heim.path());
  QString fehler;
  for (const char* d : {"befehl", "gemerkt"}) ASSERT_TRUE(initDataFolder(heim.filePath(d), &fehler));
  ASSERT_TRUE(initDataFolder(s.programm.path(), &fehler));
  struct Fall {
    const char* name;
    bool befehl, gemerkt;
    QString erwartet;
  } faelle[] = {
      {"all three", true, true, heim.filePath("befehl")},
      {"remembered and program", false, true, heim.filePath("gemerkt")},
      {"program only", false, false, s.programm.path()},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    QFile::remove(s.einstellungen());
    if (f.gemerkt) {
      ASSERT_TRUE(datenordnerMerken(s.einstellungen(), heim.filePath("gemerkt")));
    }
    NieGefragt nie;
    const std::optional<QString> ordner =
        datenordnerFuerStart(s.optionen(f.befehl ? heim.filePath("befehl") : QString()), nie, s.sink);
    EXPECT_EQ(nie.gefragt, 0);
    ASSERT_TRUE(ordner);
    EXPECT_EQ(*ordner, f.erwartet);
  }

  // --data-dir on an empty folder offers that folder and is not remembered.
  QFile::remove(s.einstellungen());
  const QString leer = heim.filePath("leer");
  bool gezeigt = false;
  QString angeboten;
  imDialog(
      [&](DatenbankAnlegenForm& f) {
        angeboten = teil<QLineEdit>(f, "OrdnerText")->text();
        QTest::mouseClick(teil<QPushButton>(f, "OKButton"), Qt::LeftButton);
      },
      &gezeigt);
  const std::optional<QString> ordner = s.starten(leer);
  EXPECT_EQ(angeboten, leer);
  ASSERT_TRUE(ordner);
  EXPECT_TRUE(QFileInfo(databasePath(leer)).isFile());
  EXPECT_FALSE(QFileInfo::exists(s.einstellungen()));
}

// A remembered folder that is gone (a share not mounted, or its empty mount
// point) is named as unreachable and never offered for creation: retry finds
// it once it is back, "another folder" goes to the folder question (which
// refuses the gone folder), end ends the start with nothing written.
TEST(DatenbankAnlegen, ARememberedFolderThatIsGoneIsNamedUnreachableAndNeverCreated) {
  const auto U = [](std::initializer_list<Unerreichbar> l) { return std::vector<Unerreichbar>(l); };
  struct Fall {
    const char* name;
    bool mountpunkt;  // the folder is there, empty
    std::vector<Unerreichbar> antworten;
    int zurueckBei;  // before this answer the share is back (-1 never)
    bool anderer;    // the folder question picks another folder
    bool ergebnis;
  } faelle[] = {
      {"end at once", false, U({Unerreichbar::Beenden}), -1, false, false},
      {"empty mount point, end", true, U({Unerreichbar::Beenden}), -1, false, false},
      {"retry until the share is back", false,
       U({Unerreichbar::Wiederholen, Unerreichbar::Wiederholen, Unerreichbar::Wiederholen}), 2, false, true},
      {"retry, then another folder", true, U({Unerreichbar::Wiederholen, Unerreichbar::AndererOrdner}), -1,
       true, true},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    ErsterStart s;
    QTemporaryDir quelle;  // the share's content
    QString fehler;
    ASSERT_TRUE(initDataFolder(quelle.path(), &fehler)) << fehler.toStdString();
    const QString weg = QDir(s.heim.path()).filePath("netz/R5D");
    if (f.mountpunkt) ASSERT_TRUE(QDir().mkpath(weg));
    ASSERT_TRUE(datenordnerMerken(s.einstellungen(), weg));
    const QString anderer = QDir(s.heim.path()).filePath("lokal");

    Skript skript;
    skript.antworten = f.antworten;
    skript.vorher = [&](int n) {
      if (n == f.zurueckBei) {
        QDir().mkpath(weg);
        QFile::copy(databasePath(quelle.path()), databasePath(weg));
      }
    };
    if (f.anderer) skript.versuche = {weg, anderer};
    const std::optional<QString> ordner = datenordnerFuerStart(s.optionen(), skript, s.sink);

    EXPECT_EQ(skript.genannt, weg);
    EXPECT_EQ(skript.unerreichbar, int(f.antworten.size()));
    EXPECT_EQ(skript.angelegt, f.anderer ? 1 : 0) << "the gone folder is never offered for creation";
    EXPECT_EQ(ordner.has_value(), f.ergebnis);
    if (f.zurueckBei >= 0 && ordner) {
      EXPECT_EQ(*ordner, weg);
    }
    if (f.anderer) {
      EXPECT_EQ(skript.vorschlag, QDir(s.heim.path()).filePath("R5D"));
      ASSERT_EQ(skript.abgelehnt.size(), 1u);
      EXPECT_EQ(skript.abgelehnt[0], nichtErreichbarText(weg, 1));
      ASSERT_TRUE(ordner);
      EXPECT_EQ(*ordner, anderer);
      EXPECT_TRUE(QFileInfo(databasePath(anderer)).isFile());
      EXPECT_EQ(gemerkterDatenordner(s.einstellungen()), anderer);
    } else {
      EXPECT_EQ(gemerkterDatenordner(s.einstellungen()), weg) << "the remembered folder is kept";
    }
    if (f.zurueckBei < 0) {
      EXPECT_FALSE(QFileInfo::exists(databasePath(weg))) << "nothing is created in the gone folder";
      EXPECT_EQ(QDir(weg).exists(), f.mountpunkt);
    }
    EXPECT_TRUE(s.sink.shown.empty());
  }
}

// The box of the program: the folder named, three buttons, both languages.
TEST(DatenbankAnlegen, TheUnreachableFolderBoxOffersRetryAnotherFolderAndEnd) {
  struct Fall {
    int sprache;
    const char* knopf;
    Unerreichbar antwort;
    const char* text;
    const char* knoepfe;
  } faelle[] = {
      {1, "WiederholenButton", Unerreichbar::Wiederholen, "Der Datenordner /mnt/r5d ist nicht erreichbar.",
       "Wiederholen|Anderen Ordner wählen...|Beenden"},
      {2, "AndererOrdnerButton", Unerreichbar::AndererOrdner, "The data folder /mnt/r5d cannot be reached.",
       "Retry|Choose another folder...|End"},
      {2, "BeendenButton", Unerreichbar::Beenden, "The data folder /mnt/r5d cannot be reached.",
       "Retry|Choose another folder...|End"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.knopf);
    QTemporaryDir heim;
    QtDatenbankAnlegenFrage frage(heim.path());
    QString text;
    QStringList knoepfe;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      text = box->text();
      for (const char* n : {"WiederholenButton", "AndererOrdnerButton", "BeendenButton"})
        if (auto* b = box->findChild<QPushButton*>(QString::fromLatin1(n))) knoepfe << b->text();
      if (auto* b = box->findChild<QPushButton*>(QString::fromLatin1(f.knopf))) b->click();
      if (box->isVisible()) box->reject();
    });
    EXPECT_EQ(frage.nichtErreichbar(QStringLiteral("/mnt/r5d"), f.sprache), f.antwort);
    EXPECT_EQ(text, QString::fromUtf8(f.text));
    EXPECT_EQ(knoepfe.join(QLatin1Char('|')), QString::fromUtf8(f.knoepfe));
  }
}

TEST(DatenbankAnlegen, CaptionsSpeakTheLanguage) {
  QTemporaryDir heim;
  struct Fall {
    int sprache;
    const char *titel, *abbrechen, *hinweis, *leer;
  } faelle[] = {
      {1, "Datenbank anlegen", "Abbrechen", "Im Datenordner liegt keine Datenbank",
       "Bitte einen Ordner angeben."},
      {2, "Set up the database", "Cancel", "There is no database", "Please name a folder."},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.sprache);
    DatenbankAnlegenForm form(
        heim.path(), f.sprache, [&f](const QString& o) { return datenordnerEinrichten(o, f.sprache); },
        heim.path());
    form.show();
    EXPECT_EQ(form.windowTitle(), f.titel);
    EXPECT_EQ(teil<QPushButton>(form, "AbbrechenButton")->text(), f.abbrechen);
    EXPECT_EQ(teil<QPushButton>(form, "OKButton")->text(), "OK");
    EXPECT_TRUE(teil<QLabel>(form, "HinweisLabel")->text().startsWith(f.hinweis));
    teil<QLineEdit>(form, "OrdnerText")->clear();
    QTest::mouseClick(teil<QPushButton>(form, "OKButton"), Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(teil<QLabel>(form, "FehlerLabel")->text(), f.leer);
  }
}

// The folder chooser of the first start is Qt's own dialog: it speaks German
// like the question (its labels from Qt's catalogue, its dates from the
// locale) and leaves no catalogue or locale behind.
TEST(DatenbankAnlegen, TheFolderChooserSpeaksGerman) {
  ErsterStart s;  // the real chooser: no setOrdnerWahl
  const QLocale vorher;
  bool gezeigt = false;
  QString suchenIn, dateiname, abbrechen;
  QLocale imDialog_;
  imDialog(
      [&](DatenbankAnlegenForm& f) {
        // Inside the chooser, which runs its own loop.
        QTimer::singleShot(0, [&] {
          auto* datei = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
          if (!datei) {
            ADD_FAILURE() << "no folder chooser";
            return;
          }
          if (auto* l = datei->findChild<QLabel*>("lookInLabel")) suchenIn = l->text();
          if (auto* l = datei->findChild<QLabel*>("fileNameLabel")) dateiname = l->text();
          if (auto* k = datei->findChild<QDialogButtonBox*>())
            abbrechen = k->button(QDialogButtonBox::Cancel)->text();
          imDialog_ = datei->locale();
          grab(*datei, "datenbank-anlegen-ordner.png");
          datei->reject();
        });
        QTest::mouseClick(teil<QToolButton>(f, "OrdnerButton"), Qt::LeftButton);
      },
      &gezeigt);
  EXPECT_FALSE(s.starten());
  ASSERT_TRUE(gezeigt);
  EXPECT_EQ(suchenIn.toStdString(), "Suchen in:");
  EXPECT_EQ(dateiname.toStdString(), "Verzeichnis:");
  EXPECT_EQ(abbrechen.toStdString(), "Abbrechen");
  EXPECT_EQ(imDialog_.language(), QLocale::German);
  EXPECT_EQ(imDialog_.monthName(12).toStdString(), "Dezember");
  // After the question: Qt's English and the locale from before.
  EXPECT_EQ(QLocale(), vorher);
  QFileDialog danach;
  danach.setOption(QFileDialog::DontUseNativeDialog);
  EXPECT_EQ(danach.findChild<QLabel*>("lookInLabel")->text().toStdString(), "Look in:");
}

}  // namespace
