// Where the programs find their help pages and the sample cable: beside the
// program first (the build tree, a copied program folder), else installed in
// PREFIX/share/r5d-xp beside PREFIX/bin.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/Installation.h"

namespace {

void anlegen(const QString& pfad) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(pfad).path()));
  QFile f(pfad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
}

TEST(Installation, HelpAndSampleCableAreFoundBesideTheProgramElseInstalledBesideBin) {
  struct Fall {
    const char* name;
    QStringList dateien;   // below the prefix
    const char* hilfe;     // expected help folder, below the prefix
    const char* beispiel;  // expected sample cable, below the prefix; empty: the build's own
  } faelle[] = {
      {"installed",
       {"share/r5d-xp/help/R5D-XP_D.html", "share/r5d-xp/sample-cable.txt"},
       "share/r5d-xp/help",
       "share/r5d-xp/sample-cable.txt"},
      {"only the English page installed", {"share/r5d-xp/help/R5D-XP_E.html"}, "share/r5d-xp/help", ""},
      {"beside the program wins", {"bin/R5D-XP_D.html", "share/r5d-xp/help/R5D-XP_D.html"}, "bin", ""},
      {"nothing: the program folder names the missing page", {}, "bin", ""},
      {"help in another program's folder", {"share/other/help/R5D-XP_D.html"}, "bin", ""},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    QTemporaryDir prefix;
    const QDir p(prefix.path());
    ASSERT_TRUE(p.mkpath("bin"));
    for (const QString& d : f.dateien) anlegen(p.filePath(d));
    const QString bin = p.filePath("bin");
    EXPECT_EQ(hilfeOrdner(bin), p.filePath(QString::fromLatin1(f.hilfe)));
    const QString ausDemBau = QStringLiteral("/source/resources/sample-cable.txt");
    EXPECT_EQ(beispielkabel(bin, ausDemBau),
              *f.beispiel ? p.filePath(QString::fromLatin1(f.beispiel)) : ausDemBau);
  }
}

}  // namespace
