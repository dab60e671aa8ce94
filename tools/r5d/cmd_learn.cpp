#include <QCoreApplication>
#include <QMap>
#include <cstdio>

#include "TesterSitzung.h"
#include "cable/Lernen.h"

namespace {

const char* const LearnUsage = "r5d learn [--data-dir DIR] [--database URL] [--reads N]";

// Learns the plugged cable into the working list as the editor's menu entry
// does, prints it and the stored projects with the same connections.
int runLearn(const QStringList& args) {
  QMap<QString, QString> o;
  if (const int rc = optionenLesen(args, {"--data-dir", "--database", "--reads"}, o, LearnUsage); rc >= 0)
    return rc;
  std::optional<int> lesungen;
  if (o.contains("--reads")) {
    bool ok = false;
    const int n = o.value("--reads").toInt(&ok);
    if (!ok || n < 1 || n > 255) {
      std::fprintf(stderr, "r5d learn: --reads must be a whole number from 1 to 255\n");
      return 2;
    }
    lesungen = n;
  }
  TesterSitzung s;
  if (!s.oeffnen(o.value("--data-dir", QCoreApplication::applicationDirPath()), "learn",
                 o.value("--database")))
    return 1;
  KabelLernen lernen(s.beide(), s.state, *s.meldungen, *s.link, s.anzeige);
  // Message 23 and, when reads differed, the warning go to standard error.
  const KabelLernen::Ergebnis e = lernen.mnuKabelLernen_Click(lesungen);
  if (!e.gelernt) return 1;
  s.arbeitslisteDrucken();
  for (const GleichesKabel& k : e.gleicheKabel) {
    if (k.Verzeichnis > 0)
      std::printf("= %s (%s)\n", qPrintable(k.Projektname), qPrintable(k.Kundenname));
    else
      std::printf("= %s\n", qPrintable(k.Projektname));
  }
  return 0;
}

}  // namespace

static R5dCommandRegistration learnBefehl(
    "learn",
    "learn [--data-dir DIR] [--database URL] [--reads N]  learn the plugged "
    "cable, print it and the projects equal to it",
    runLearn);
