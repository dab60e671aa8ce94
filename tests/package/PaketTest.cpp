// The Debian package as a user gets it: unpacked into a temporary root with
// dpkg, its programs run from there against the system's Qt, its desktop file
// and metainfo checked by the validators a distribution runs. A missing tool
// fails the test by name; nothing is skipped.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include "common/Installation.h"
#include "sim/Cable.h"
#include "store/DataFolder.h"
#include "store/Datenbank.h"

namespace {

struct Lauf {
  bool gestartet = false;
  int rc = -1;
  QString aus, fehler;
};

// Runs a program to its end (environment as it is: no LD_LIBRARY_PATH is set).
Lauf laufen(const QString& programm, const QStringList& args, const QByteArray& eingabe = {},
            const QProcessEnvironment& umgebung = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(umgebung);
  p.start(programm, args);
  Lauf l;
  l.gestartet = p.waitForStarted(10000);
  if (!l.gestartet) return l;
  if (!eingabe.isEmpty()) p.write(eingabe);
  p.closeWriteChannel();
  if (!p.waitForFinished(60000)) p.kill();
  p.waitForFinished(5000);
  l.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  l.aus = QString::fromUtf8(p.readAllStandardOutput());
  l.fehler = QString::fromUtf8(p.readAllStandardError());
  return l;
}

QString beschreibung(const QString& programm, const QStringList& args, const Lauf& l) {
  if (!l.gestartet)
    return programm + QStringLiteral(" could not be started: is it installed (scripts/install-deps)?");
  return QStringLiteral("%1 %2 -> %3\n%4%5").arg(programm, args.join(' ')).arg(l.rc).arg(l.aus, l.fehler);
}

#define ERWARTE_ERFOLG(l, programm, args) \
  ASSERT_TRUE((l).gestartet && (l).rc == 0) << beschreibung(programm, args, l).toStdString()

QString lesen(const QString& pfad) {
  QFile f(pfad);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The environment of a session without any window system.
QProcessEnvironment ohneAnzeige() {
  QProcessEnvironment u = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
    u.remove(QString::fromLatin1(name));
  return u;
}

// The package this build made, unpacked into a fresh root.
struct Paket : ::testing::Test {
  QString deb;
  QTemporaryDir wurzel;
  QString usr(const QString& relativ) const { return QDir(wurzel.path()).filePath("usr/" + relativ); }
  QString bin(const char* name) const { return usr(QStringLiteral("bin/") + name); }

  void SetUp() override {
    const QStringList debs = QDir(QStringLiteral(R5D_PAKET_ORDNER)).entryList({"*.deb"}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << "Paket.Bauen leaves exactly one package in " R5D_PAKET_ORDNER;
    deb = QDir(QStringLiteral(R5D_PAKET_ORDNER)).filePath(debs.first());
    ASSERT_TRUE(wurzel.isValid());
    const QStringList args{"-x", deb, wurzel.path()};
    const Lauf l = laufen("dpkg", args);
    ERWARTE_ERFOLG(l, "dpkg", args);
  }

  QString feld(const char* name) {
    const QStringList args{"-f", deb, QString::fromLatin1(name)};
    const Lauf l = laufen("dpkg-deb", args);
    EXPECT_TRUE(l.gestartet && l.rc == 0) << beschreibung("dpkg-deb", args, l).toStdString();
    return l.aus.trimmed();
  }
};

TEST_F(Paket, HoldsTheProgramsTheirDataAndTheDesktopFilesWhereDebianLooks) {
  const char* dateien[] = {
      "bin/r5d-xp",
      "bin/r5d",
      "bin/r5d-sim",
      "share/r5d-xp/help/R5D-XP_D.html",
      "share/r5d-xp/help/R5D-XP_E.html",
      "share/r5d-xp/sample-cable.txt",
      "share/applications/org.r5dxp.R5DXP.desktop",
      "share/metainfo/org.r5dxp.R5DXP.metainfo.xml",
      "share/icons/hicolor/scalable/apps/org.r5dxp.R5DXP.svg",
      "share/icons/hicolor/256x256/apps/org.r5dxp.R5DXP.png",
      "share/man/man1/r5d.1.gz",
      "share/man/man1/r5d-xp.1.gz",
      "share/man/man1/r5d-sim.1.gz",
      "share/doc/r5d-xp/README.Debian",
      "share/doc/r5d-xp/copyright",
      "share/doc/r5d-xp/changelog.Debian.gz",
  };
  for (const char* d : dateien) EXPECT_TRUE(QFileInfo(usr(d)).isFile()) << "missing /usr/" << d;
  for (const char* p : {"r5d-xp", "r5d", "r5d-sim"}) {
    EXPECT_TRUE(QFileInfo(bin(p)).isExecutable()) << p;
    // Stripped: no debug sections travel in the package.
    const QStringList args{"-S", bin(p)};
    const Lauf l = laufen("readelf", args);
    if (!l.gestartet || l.rc != 0) {
      ADD_FAILURE() << beschreibung("readelf", args, l).toStdString();
      continue;
    }
    EXPECT_FALSE(l.aus.contains(".debug_info")) << p << " is not stripped";
  }
  // The PNG is the SVG drawn at its size.
  const QImage png(usr("share/icons/hicolor/256x256/apps/org.r5dxp.R5DXP.png"));
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.size(), QSize(256, 256));
  // Opaque pixels in the middle, transparent corners (the icon is a rounded square).
  EXPECT_EQ(qAlpha(png.pixel(128, 128)), 255);
  EXPECT_EQ(qAlpha(png.pixel(0, 0)), 0);
}

TEST_F(Paket, ControlFieldsNameTheSystemLibrariesAndTheDialoutGroup) {
  EXPECT_EQ(feld("Package"), "r5d-xp");
  EXPECT_EQ(feld("Version"), QStringLiteral(R5D_VERSION_TEXT "-1"));
  const QString depends = feld("Depends");
  // Linked libraries (found by dpkg-shlibdeps) and the loaded SQLite driver.
  for (const char* lib : {"libqt6core6", "libqt6widgets6", "libqt6serialport6", "libqt6sql6 ", "libsodium23",
                          "libsqlite3-0", "libqt6sql6-sqlite"})
    EXPECT_TRUE(depends.contains(QString::fromLatin1(lib).trimmed()))
        << lib << " not in " << depends.toStdString();
  const QString description = feld("Description");
  EXPECT_TRUE(description.contains("dialout")) << description.toStdString();

  // The note is told after installing; no group is changed by the package.
  QTemporaryDir steuer;
  const QStringList args{"-e", deb, steuer.path()};
  const Lauf l = laufen("dpkg-deb", args);
  ERWARTE_ERFOLG(l, "dpkg-deb", args);
  const QString postinst = lesen(QDir(steuer.path()).filePath("postinst"));
  EXPECT_TRUE(postinst.contains("dialout"));
  EXPECT_TRUE(QFileInfo(QDir(steuer.path()).filePath("postinst")).isExecutable());
  for (const QString& zeile : postinst.split('\n')) {
    const QString befehl = zeile.trimmed();
    EXPECT_FALSE(
        QRegularExpression("^(sudo\\s+)?(adduser|usermod|gpasswd|addgroup)\\b").match(befehl).hasMatch())
        << "the package changes a group: " << befehl.toStdString();
  }
  EXPECT_TRUE(lesen(usr("share/doc/r5d-xp/README.Debian")).contains("adduser USER dialout"));
}

TEST_F(Paket, InstalledProgramsRunAndWriteADeliveredDatabase) {
  struct Fall {
    const char* programm;
    const char* erwartet;
  } faelle[] = {
      {"r5d", "r5d " R5D_VERSION_TEXT},
      {"r5d-sim", "r5d-sim " R5D_VERSION_TEXT},
      {"r5d-xp", R5D_VERSION_TEXT},
  };
  for (const Fall& f : faelle) {
    const Lauf l = laufen(bin(f.programm), {"--version"});
    ERWARTE_ERFOLG(l, bin(f.programm), QStringList{"--version"});
    EXPECT_TRUE(l.aus.contains(QString::fromLatin1(f.erwartet))) << f.programm << ": " << l.aus.toStdString();
  }

  QTemporaryDir daten;
  const QString ordner = QDir(daten.path()).filePath("R5D");
  const QStringList args{"init", ordner};
  const Lauf l = laufen(bin("r5d"), args);
  ERWARTE_ERFOLG(l, bin("r5d"), args);
  EXPECT_TRUE(QFileInfo(QDir(ordner).filePath("Protokolle")).isDir());
  QString fehler;
  auto db = Datenbank::open(databasePath(ordner), &fehler, Datenbank::Modus::NurLesen);
  ASSERT_TRUE(db) << fehler.toStdString();
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM Pruefer WHERE Pruefername = 'Administrator'").toInt(), 1);
}

TEST_F(Paket, HelpPagesAndSampleCableLieWhereTheInstalledProgramsLook) {
  const QString programme = usr("bin");
  // The lookups the programs make from their own folder.
  EXPECT_EQ(QDir(hilfeOrdner(programme)).canonicalPath(), QDir(usr("share/r5d-xp/help")).canonicalPath());
  for (const char* seite : {"R5D-XP_D.html", "R5D-XP_E.html"}) {
    const QString text = lesen(QDir(hilfeOrdner(programme)).filePath(seite));
    EXPECT_TRUE(text.contains("<html")) << seite;
    // Every picture a page shows is installed beside it.
    auto bilder = QRegularExpression("<img[^>]*\\bsrc=\"([^\"]+)\"").globalMatch(text);
    while (bilder.hasNext()) {
      const QString bild = bilder.next().captured(1);
      EXPECT_TRUE(QFileInfo(QDir(hilfeOrdner(programme)).filePath(bild)).isFile())
          << seite << ": " << bild.toStdString();
    }
  }
  const QString kabel = beispielkabel(programme, QStringLiteral("/nonexistent/sample-cable.txt"));
  EXPECT_EQ(QFileInfo(kabel).canonicalFilePath(),
            QFileInfo(usr("share/r5d-xp/sample-cable.txt")).canonicalFilePath());

  // The installed simulator plugs the installed sample cable.
  QTemporaryDir daten;
  const QStringList args{"--data-dir", daten.path(), "--port", "3", "--cable", kabel};
  const Lauf l = laufen(bin("r5d-sim"), args, "status\nquit\n");
  ERWARTE_ERFOLG(l, bin("r5d-sim"), args);
  QString fehler;
  const auto geladen = sim::loadCableFile(kabel, &fehler);
  ASSERT_TRUE(geladen) << fehler.toStdString();
  EXPECT_TRUE(l.aus.contains("COM3")) << l.aus.toStdString();
  EXPECT_TRUE(l.aus.contains("cable plugged")) << l.aus.toStdString();
}

TEST_F(Paket, DesktopFileAndMetainfoPassTheValidators) {
  const QString desktop = usr("share/applications/org.r5dxp.R5DXP.desktop");
  const QString metainfo = usr("share/metainfo/org.r5dxp.R5DXP.metainfo.xml");
  struct Pruefung {
    const char* programm;
    QStringList args;
  } pruefungen[] = {
      {"desktop-file-validate", {desktop}},
      {"appstreamcli", {"validate", "--no-net", metainfo}},
  };
  for (const Pruefung& p : pruefungen) {
    const Lauf l = laufen(p.programm, p.args);
    EXPECT_TRUE(l.gestartet && l.rc == 0) << beschreibung(p.programm, p.args, l).toStdString();
    // Hints and warnings count too: a clean file says nothing worse than pedantic.
    EXPECT_FALSE(l.aus.contains(
        QRegularExpression("\\b(hint|warning|error)\\b|^[EWI]:", QRegularExpression::MultilineOption)))
        << p.programm << ":\n"
        << l.aus.toStdString() << l.fehler.toStdString();
  }

  // The desktop file starts an installed program with an installed icon, and
  // the metainfo launches that desktop file.
  QSettings eintrag(desktop, QSettings::IniFormat);
  eintrag.beginGroup("Desktop Entry");
  EXPECT_TRUE(QFileInfo(QDir(usr("bin")).filePath(eintrag.value("Exec").toString().section(' ', 0, 0)))
                  .isExecutable());
  const QString icon = eintrag.value("Icon").toString();
  EXPECT_TRUE(QFileInfo(usr("share/icons/hicolor/scalable/apps/" + icon + ".svg")).isFile())
      << icon.toStdString();
  EXPECT_TRUE(QFileInfo(usr("share/icons/hicolor/256x256/apps/" + icon + ".png")).isFile())
      << icon.toStdString();
  EXPECT_TRUE(
      lesen(metainfo).contains("<launchable type=\"desktop-id\">" + QFileInfo(desktop).fileName() + "<"));
  EXPECT_TRUE(lesen(metainfo).contains("<release version=\"" R5D_VERSION_TEXT "\""));
}

TEST_F(Paket, ManualPageOfR5dRendersWithItsCommands) {
  const QString seite = usr("share/man/man1/r5d.1.gz");
  qputenv("MANWIDTH", "100");
  const QStringList args{"--warnings", "-l", seite};
  const Lauf l = laufen("man", args);
  ERWARTE_ERFOLG(l, "man", args);
  EXPECT_TRUE(l.fehler.trimmed().isEmpty()) << "groff warns:\n" << l.fehler.toStdString();
  // Every command of `r5d --help`, the version, and the note on the serial port.
  const Lauf hilfe = laufen(bin("r5d"), {"--help"});
  ERWARTE_ERFOLG(hilfe, bin("r5d"), QStringList{"--help"});
  const QStringList befehle = hilfe.aus.split('\n').filter(QRegularExpression("^  [a-z]"));
  ASSERT_GE(befehle.size(), 5);
  const QString text = l.aus.simplified();
  for (const QString& b : befehle) {
    const QString name = b.trimmed().section(' ', 0, 0);
    EXPECT_TRUE(text.contains(QRegularExpression("\\b" + name + "\\b"))) << name.toStdString();
  }
  for (const char* wort : {"SYNOPSIS", "r5d " R5D_VERSION_TEXT, "dialout", "SEE ALSO"})
    EXPECT_TRUE(text.contains(QString::fromLatin1(wort))) << wort << " not in:\n" << l.aus.toStdString();
}

// The copyright file in the machine-readable format: every Files paragraph
// names its copyright and a license that has its text in the file, and the
// program's license is the one its metainfo states.
TEST_F(Paket, CopyrightFileIsMachineReadableAndAgreesWithTheMetainfo) {
  const QString text = lesen(usr("share/doc/r5d-xp/copyright"));
  ASSERT_FALSE(text.isEmpty()) << "no /usr/share/doc/r5d-xp/copyright";
  const QStringList absaetze = text.split(QRegularExpression("\n\\s*\n"), Qt::SkipEmptyParts);
  ASSERT_GE(absaetze.size(), 2);
  EXPECT_TRUE(absaetze.first().startsWith(
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
      << absaetze.first().toStdString();
  EXPECT_TRUE(absaetze.first().contains(
      QRegularExpression("^Upstream-Name: R5D-XP$", QRegularExpression::MultilineOption)));
  const auto feld = [](const QString& absatz, const char* name) {
    const auto m = QRegularExpression(QStringLiteral("^%1:[ \\t]*(.*)$").arg(QLatin1String(name)),
                                      QRegularExpression::MultilineOption)
                       .match(absatz);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
  };
  QStringList benutzt, mitText;
  QString lizenzAllerDateien;
  for (const QString& absatz : absaetze.mid(1)) {
    const QString lizenz = feld(absatz, "License");
    EXPECT_FALSE(lizenz.isEmpty()) << "a paragraph without License:\n" << absatz.toStdString();
    if (!feld(absatz, "Files").isEmpty()) {
      EXPECT_FALSE(feld(absatz, "Copyright").isEmpty()) << absatz.toStdString();
      benutzt << lizenz;
      if (feld(absatz, "Files") == "*") lizenzAllerDateien = lizenz;
    } else if (absatz.count('\n') >= 1) {
      mitText << lizenz;  // a stand-alone license paragraph with its text
    }
    for (const QString& zeile : absatz.split('\n').mid(1))
      EXPECT_TRUE(zeile.isEmpty() || zeile.startsWith(' ') ||
                  zeile.contains(QRegularExpression("^[A-Za-z-]+:")))
          << "not a field or its continuation: " << zeile.toStdString();
  }
  ASSERT_FALSE(lizenzAllerDateien.isEmpty()) << "no Files: * paragraph";
  for (const QString& l : benutzt)
    EXPECT_TRUE(mitText.contains(l)) << "no text for license " << l.toStdString();
  const auto projekt = QRegularExpression("<project_license>([^<]+)<")
                           .match(lesen(usr("share/metainfo/org.r5dxp.R5DXP.metainfo.xml")));
  ASSERT_TRUE(projekt.hasMatch());
  EXPECT_TRUE(projekt.captured(1).contains(lizenzAllerDateien, Qt::CaseInsensitive))
      << "Files: * is " << lizenzAllerDateien.toStdString() << ", the metainfo says "
      << projekt.captured(1).toStdString();
  EXPECT_TRUE(text.contains(projekt.captured(1)))
      << "the copyright file does not name " << projekt.captured(1).toStdString();
}

// Each program has its page: compressed as Debian wants, rendered without a
// warning, with its name, every option of its --help, and no raw usage line.
TEST_F(Paket, ManualPagesOfTheThreeProgramsNameTheirOptions) {
  qputenv("MANWIDTH", "100");
  qputenv("MANROFFOPT", "-rHY=0");  // no word hyphenated at a line's end
  struct Seite {
    const char* programm;
    const char* name;  // the NAME line as man shows it
  } seiten[] = {
      {"r5d", "r5d - command line of R5D-XP"},
      {"r5d-xp", "r5d-xp - define, program and test cables"},
      {"r5d-sim", "r5d-sim - simulated R5D cable tester"},
  };
  for (const Seite& s : seiten) {
    SCOPED_TRACE(s.programm);
    const QString seite = usr(QStringLiteral("share/man/man1/%1.1.gz").arg(QLatin1String(s.programm)));
    // gzip -9n: no file name, no time in the header (reproducible, lintian's wish).
    QFile gz(seite);
    ASSERT_TRUE(gz.open(QIODevice::ReadOnly));
    const QByteArray kopf = gz.read(10);
    ASSERT_EQ(kopf.size(), 10);
    EXPECT_EQ(quint8(kopf[0]), 0x1f);
    EXPECT_EQ(quint8(kopf[1]), 0x8b);
    EXPECT_EQ(quint8(kopf[3]) & 0x08, 0) << "the original file name is stored";
    EXPECT_EQ(kopf.mid(4, 4), QByteArray(4, '\0')) << "a time is stored";

    const QStringList args{"--warnings", "-l", seite};
    const Lauf l = laufen("man", args);
    ERWARTE_ERFOLG(l, "man", args);
    EXPECT_TRUE(l.fehler.trimmed().isEmpty()) << "groff warns:\n" << l.fehler.toStdString();
    const QString text = l.aus.simplified();
    for (const QString& wort :
         {QString::fromLatin1(s.name), QStringLiteral("SYNOPSIS"), QStringLiteral("DESCRIPTION"),
          QStringLiteral("SEE ALSO"), QStringLiteral("%1 " R5D_VERSION_TEXT).arg(QLatin1String(s.programm))})
      EXPECT_TRUE(text.contains(wort)) << wort.toStdString() << " not in:\n" << l.aus.toStdString();
    EXPECT_FALSE(l.aus.contains(QRegularExpression("usage:", QRegularExpression::CaseInsensitiveOption)))
        << "a raw usage line:\n"
        << l.aus.toStdString();

    // Every long option its help names (r5d: those of its commands).
    const Lauf hilfe = laufen(bin(s.programm), {"--help"}, {}, ohneAnzeige());
    ERWARTE_ERFOLG(hilfe, bin(s.programm), QStringList{"--help"});
    auto optionen = QRegularExpression("(--[a-z][a-z-]*)").globalMatch(hilfe.aus);
    int gezaehlt = 0;
    while (optionen.hasNext()) {
      const QString option = optionen.next().captured(1);
      ++gezaehlt;
      EXPECT_TRUE(text.contains(option)) << option.toStdString();
    }
    EXPECT_GE(gezaehlt, 3) << hilfe.aus.toStdString();
  }
}

// r5d-xp answers --help and --version on a machine without any display, with
// the help text it gives when it has one.
TEST_F(Paket, ProgramAnswersHelpAndVersionWithoutADisplay) {
  const QString programm = bin("r5d-xp");
  const Lauf hilfe = laufen(programm, {"--help"}, {}, ohneAnzeige());
  ERWARTE_ERFOLG(hilfe, programm, QStringList{"--help"});
  EXPECT_TRUE(hilfe.aus.startsWith("Usage: " + programm + " [options]\n")) << hilfe.aus.toStdString();
  for (const char* wort :
       {"R5D-XP, the program for the R5D cable tester", "--data-dir <DIR>", "--database <URL>", "--version"})
    EXPECT_TRUE(hilfe.aus.contains(QString::fromLatin1(wort))) << wort << " not in:\n"
                                                               << hilfe.aus.toStdString();

  const Lauf version = laufen(programm, {"--version"}, {}, ohneAnzeige());
  ERWARTE_ERFOLG(version, programm, QStringList{"--version"});
  EXPECT_EQ(version.aus, "R5D-XP " R5D_VERSION_TEXT "\n");

  // The same text as through the window system (Qt's -platform takes that way).
  QProcessEnvironment mitAnzeige = ohneAnzeige();
  const QStringList args{"-platform", "offscreen", "--help"};
  const Lauf gui = laufen(programm, args, {}, mitAnzeige);
  ERWARTE_ERFOLG(gui, programm, args);
  EXPECT_EQ(gui.aus, hilfe.aus);

  // An unknown option is still refused.
  const Lauf falsch = laufen(programm, {"--bogus", "--help"}, {}, ohneAnzeige());
  EXPECT_TRUE(falsch.gestartet);
  EXPECT_NE(falsch.rc, 0) << falsch.aus.toStdString();
}

// Installed for real with dpkg -i, into a throw-away root with its own dpkg
// database: the package is registered, its maintainer script runs, the new
// files are there and the program answers --help without a display.
TEST_F(Paket, InstallsWithDpkgIntoAThrowAwayRoot) {
  QTemporaryDir wurzel2;
  ASSERT_TRUE(wurzel2.isValid());
  const QDir w(wurzel2.path());
  for (const char* d : {"var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers"})
    ASSERT_TRUE(w.mkpath(QString::fromLatin1(d)));
  for (const char* f : {"var/lib/dpkg/status", "var/lib/dpkg/available"}) {
    QFile leer(w.filePath(QString::fromLatin1(f)));
    ASSERT_TRUE(leer.open(QIODevice::WriteOnly));
  }
  // The root has no libraries: their packages are not asked for; the
  // maintainer script runs outside it (it only prints its note).
  const QStringList args{
      "--root=" + w.path(), "--force-depends", "--force-script-chrootless", "--force-not-root", "-i", deb};
  const Lauf l = laufen("dpkg", args);
  ERWARTE_ERFOLG(l, "dpkg", args);
  EXPECT_TRUE(l.aus.contains("adduser USER dialout")) << "the note of postinst:\n" << l.aus.toStdString();

  const QStringList status{"--root=" + w.path(), "-s", "r5d-xp"};
  const Lauf s = laufen("dpkg", status);
  ERWARTE_ERFOLG(s, "dpkg", status);
  EXPECT_TRUE(s.aus.contains("Status: install ok installed")) << s.aus.toStdString();

  for (const char* d : {"usr/share/doc/r5d-xp/copyright", "usr/share/man/man1/r5d.1.gz",
                        "usr/share/man/man1/r5d-xp.1.gz", "usr/share/man/man1/r5d-sim.1.gz"})
    EXPECT_TRUE(QFileInfo(w.filePath(QString::fromLatin1(d))).isFile()) << "not installed: /" << d;
  const QString programm = w.filePath("usr/bin/r5d-xp");
  const Lauf hilfe = laufen(programm, {"--help"}, {}, ohneAnzeige());
  ERWARTE_ERFOLG(hilfe, programm, QStringList{"--help"});
  EXPECT_TRUE(hilfe.aus.contains("--data-dir")) << hilfe.aus.toStdString();
}

// The steps of README.Debian for trying the program without a tester, as a
// new user runs them in a fresh home; the program's start is stood in for by
// `r5d probe`, which finds the tester the way the program does.
TEST_F(Paket, TryingWithoutATesterAsTheReadmeSaysWorksInAFreshHome) {
  const QString readme = lesen(usr("share/doc/r5d-xp/README.Debian"));
  const int ab = readme.indexOf("Trying the program without a tester");
  ASSERT_GE(ab, 0);
  QStringList schritte;
  for (const QString& zeile : readme.mid(ab).split('\n')) {
    if (zeile.startsWith("    "))
      schritte << zeile.trimmed();
    else if (!schritte.isEmpty() && !zeile.trimmed().isEmpty())
      break;
  }
  ASSERT_GE(schritte.size(), 2) << readme.mid(ab).toStdString();
  ASSERT_TRUE(schritte.last().startsWith("r5d-xp ")) << schritte.last().toStdString();

  QTemporaryDir heim;
  ASSERT_TRUE(heim.isValid());
  QProcessEnvironment umgebung = ohneAnzeige();
  umgebung.insert("HOME", heim.path());
  // A command line of the README, with ~ the fresh home and /usr the package's root.
  const auto woerter = [&](const QString& schritt) {
    QStringList w = schritt.split(' ', Qt::SkipEmptyParts);
    for (QString& a : w) {
      if (a.startsWith("~/")) a = heim.path() + a.mid(1);
      if (a.startsWith("/usr/")) a = usr(a.mid(5));
    }
    return w;
  };

  QProcess simulator;
  struct Ende {
    QProcess& p;
    ~Ende() {
      p.terminate();
      if (!p.waitForFinished(5000)) p.kill();
      p.waitForFinished(5000);
    }
  } ende{simulator};
  for (const QString& schritt : schritte.mid(0, schritte.size() - 1)) {
    QStringList w = woerter(schritt);
    const QString programm = bin(qPrintable(w.takeFirst()));
    if (w.last() == "&") {
      w.removeLast();
      ASSERT_EQ(simulator.state(), QProcess::NotRunning) << "one program in the background";
      simulator.setProcessEnvironment(umgebung);
      simulator.start(programm, w);
      ASSERT_TRUE(simulator.waitForStarted(10000)) << schritt.toStdString();
      // Running once it names its port; until then it may still fail.
      while (!simulator.canReadLine() && simulator.waitForReadyRead(15000)) {
      }
      const QString zeile = QString::fromUtf8(simulator.readLine());
      ASSERT_TRUE(zeile.contains("COM1")) << schritt.toStdString() << ": " << zeile.toStdString()
                                          << simulator.readAllStandardError().toStdString();
    } else {
      const Lauf l = laufen(programm, w, {}, umgebung);
      ERWARTE_ERFOLG(l, programm, w);
    }
  }
  ASSERT_EQ(simulator.state(), QProcess::Running) << "the README starts no simulator";

  QStringList probe = woerter(schritte.last()).mid(1);
  probe.prepend("probe");
  const Lauf l = laufen(bin("r5d"), probe, {}, umgebung);
  ERWARTE_ERFOLG(l, bin("r5d"), probe);
  EXPECT_TRUE(l.aus.contains(QRegularExpression("^port\\s+1 ", QRegularExpression::MultilineOption)))
      << l.aus.toStdString();
}

// lintian, as a distribution runs it on a package: no error, and no warning
// but the one that only concerns an upload to Debian's own archive (its first
// upload closes a bug that announces the package).
TEST_F(Paket, LintianFindsNoErrorAndOnlyTheArchiveWarning) {
  const QStringList args{"--no-tag-display-limit", deb};
  const Lauf l = laufen("lintian", args);
  ASSERT_TRUE(l.gestartet) << beschreibung("lintian", args, l).toStdString();
  // Exit code 1 is a failure of lintian itself, 2 an error tag (its --fail-on default).
  EXPECT_NE(l.rc, 1) << beschreibung("lintian", args, l).toStdString();
  const QStringList erlaubt{"initial-upload-closes-no-bugs"};
  int befunde = 0;
  for (const QString& zeile : l.aus.split('\n')) {
    const auto m = QRegularExpression("^([EW]): r5d-xp: (\\S+)").match(zeile);
    if (!m.hasMatch()) continue;
    ++befunde;
    EXPECT_TRUE(m.captured(1) == "W" && erlaubt.contains(m.captured(2))) << zeile.toStdString();
  }
  EXPECT_TRUE(l.rc == 0 || befunde > 0) << beschreibung("lintian", args, l).toStdString();
}

}  // namespace
