/*
 * Reads and writes the editor's connection lists as text. Reading is handed to readCableFile.
 * Writing builds the whole text first and then commits it through QSaveFile, so the target changes
 * only when every step succeeds.
 */
#include "cable/KabeleditorListen.h"

#include <QSaveFile>

#include "diagram/CableFile.h"
#include "diagram/Messverbindung.h"

std::optional<std::vector<ConnectionRow>> listeLesen(const QString& datei, QString* error) {
  return readCableFile(datei, error);
}

bool listeSchreiben(const QString& datei, const Messverbindungen& listen, QString* error) {
  QString text;
  auto zeilen = [&text](const std::vector<Messverbindung>& liste, int c1, int c2) {
    // Each row becomes "connector/pin connector/pin", with the connector numbers fixed by the
    // list: PinA 5 and PinB 7 in the 1-2 list give "1/5 2/7".
    for (const Messverbindung& m : liste) text += QStringLiteral("%1/%2 %3/%4\n").arg(c1).arg(m.PinA).arg(c2).arg(m.PinB);
  };
  zeilen(listen.Messverbindungen11, 1, 1);
  zeilen(listen.Messverbindungen12, 1, 2);
  zeilen(listen.Messverbindungen22, 2, 2);
  QSaveFile f(datei);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Text) || f.write(text.toUtf8()) < 0 || !f.commit()) {
    if (error) *error = f.errorString() + QStringLiteral(": ") + datei;
    return false;
  }
  return true;
}
