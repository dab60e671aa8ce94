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
Lauf laufen(const QString& programm, const QStringList& args, const QByteArray& eingabe = {}) {
  QProcess p;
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
      "share/doc/r5d-xp/README.Debian",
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

}  // namespace
