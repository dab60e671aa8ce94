#include <QCoreApplication>
#include <QMap>
#include <cstdio>

#include "TesterSitzung.h"
#include "cable/Programmieren.h"

namespace {

const char* const ReadoutUsage = "r5d readout [--data-dir DIR] [--database URL]";

// Reads the tester's settings and stored list into the settings row and the
// working list, as the editor's menu entry does, and prints both.
int runReadout(const QStringList& args) {
  QMap<QString, QString> o;
  if (const int rc = optionenLesen(args, {"--data-dir", "--database"}, o, ReadoutUsage); rc >= 0) return rc;
  TesterSitzung s;
  if (!s.oeffnen(o.value("--data-dir", QCoreApplication::applicationDirPath()), "readout",
                 o.value("--database")))
    return 1;
  TesterProgrammierung p(*s.db, s.state, *s.meldungen, *s.link, s.anzeige);
  Testereinstellungen gelesen;
  if (!p.mnuKabeltesterauslesen_Click(&gelesen)) return 1;
  s.einstellungenDrucken(gelesen);
  s.arbeitslisteDrucken();
  return 0;
}

}  // namespace

static R5dCommandRegistration readoutBefehl(
    "readout",
    "readout [--data-dir DIR] [--database URL]  read the tester's settings and "
    "stored list into the data folder, print them",
    runReadout);
