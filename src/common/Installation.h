#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

// Where the program's own files are found at run time: beside the program
// (the build tree, a copied program folder) or, installed, in
// PREFIX/share/r5d-xp beside PREFIX/bin. The package installs them there.
inline constexpr const char* InstallierteDatenRelativ = "../share/r5d-xp";

// PREFIX/share/r5d-xp seen from the program folder PREFIX/bin.
inline QString installierteDaten(const QString& programmOrdner) {
  return QDir::cleanPath(QDir(programmOrdner).filePath(QString::fromLatin1(InstallierteDatenRelativ)));
}

// The folder of the help pages R5D-XP_D.html and R5D-XP_E.html: the program
// folder when they lie there, else the installed help folder when they lie
// there; the program folder when neither holds them (the help window then
// names the missing page there).
inline QString hilfeOrdner(const QString& programmOrdner) {
  auto haeltHilfe = [](const QString& ordner) {
    const QDir d(ordner);
    return QFileInfo(d.filePath(QStringLiteral("R5D-XP_D.html"))).isFile() ||
           QFileInfo(d.filePath(QStringLiteral("R5D-XP_E.html"))).isFile();
  };
  if (haeltHilfe(programmOrdner)) return programmOrdner;
  const QString installiert = QDir(installierteDaten(programmOrdner)).filePath(QStringLiteral("help"));
  if (haeltHilfe(installiert)) return installiert;
  return programmOrdner;
}

// The sample cable: the installed one beside the program's installed data,
// else the one the build knows (the source tree).
inline QString beispielkabel(const QString& programmOrdner, const QString& ausDemBau) {
  const QString installiert =
      QDir(installierteDaten(programmOrdner)).filePath(QStringLiteral("sample-cable.txt"));
  return QFileInfo(installiert).isFile() ? installiert : ausDemBau;
}
