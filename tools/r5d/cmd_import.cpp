#include <cstdio>

#include "Command.h"
#include "cable/Verbindungslisten.h"
#include "common/AppState.h"
#include "common/ListFile.h"
#include "store/Datenbank.h"
#include "store/Kunden.h"
#include "store/Projekte.h"

static int runImport(const QStringList& argsIn) {
  CommandLine cl(QStringLiteral("r5d import"), QStringLiteral("FILE"),
                 QStringLiteral("Stores the normalised list of FILE as the project's connections (a new\n"
                                "project is made as \"Speichern als...\" makes it)."));
  addDataDirOption(cl);
  addDatabaseOption(cl);
  cl.addOption(QStringLiteral("--project"), QStringLiteral("NAME"), QStringLiteral("the project"));
  cl.addOption(QStringLiteral("--customer"), QStringLiteral("NAME"), QStringLiteral("its customer"));
  if (!cl.parse(argsIn, 1, 1)) return cl.exitCode();
  if (!cl.isSet(QStringLiteral("--project")) || !cl.isSet(QStringLiteral("--customer")))
    return cl.fail(QStringLiteral("--project and --customer are required"));
  const QString dataDir = dataDirOption(cl);
  const QString projekt = cl.value(QStringLiteral("--project"));
  const QString kunde = cl.value(QStringLiteral("--customer"));
  if (projekt.trimmed().isEmpty()) return cl.fail(QStringLiteral("the project name is empty"));
  const QStringList args = cl.positional();
  QString error;
  const auto rows = ListFile::read(args[0], &error);
  if (!rows) {
    std::fprintf(stderr, "r5d import: %s\n", qPrintable(error));
    return 1;
  }
  // An empty or comments-only file is a wrong file, not a cable without wires:
  // it never replaces a stored list.
  if (rows->empty()) {
    std::fprintf(stderr, "r5d import: no connections in %s\n", qPrintable(args[0]));
    return 1;
  }
  ConsoleMessageSink sink;
  auto speicher = openDataFolderStoreForWriting(dataDir, databaseOption(cl), "import", sink);
  if (!speicher) return 1;
  Datenbank& db = speicher->gemeinsam();
  Projekte projekte(db, speicher->lokal());
  const Kundenwahl kundenwahl = Kunden(db).waehlen(kunde);
  if (!kundenwahl) {
    std::fprintf(stderr, "r5d import: %s; nothing stored\n", qPrintable(kundenwahl.fehler(kunde)));
    return 1;
  }
  const std::optional<int> kundennummer = kundenwahl.laufnummer;

  // Normalised as the editor would show it, stored as saving stores the
  // drawn lists. A new project gets its row as "save as" makes it before the
  // settings dialog was confirmed: empty report data from this process.
  Verbindungslisten listen(*speicher);
  const AppState state;
  int nummer = 0;
  bool neu = false;
  int anzahl = 0;
  // Project row and stored list are shared data: one transaction there.
  const bool ok = db.transaction([&] {
    const auto normalisiert = listen.normalisiert(*rows);
    if (!normalisiert) return false;
    const Messverbindungen gezeichnet = Verbindungslisten::gezeichneteListen(*normalisiert);
    anzahl = gezeichnet.Anzahl11() + gezeichnet.Anzahl12() + gezeichnet.Anzahl22();
    if (const auto n = projekte.finden(projekt, *kundennummer)) {
      nummer = *n;
    } else {
      const auto n2 = projekte.naechsteNummer();
      if (!n2 || !projekte.anlegen(*n2, projekt, *kundennummer, state)) return false;
      nummer = *n2;
      neu = true;
    }
    return listen.Verbindungen_Speichern(nummer, gezeichnet);
  });
  if (!ok) {
    std::fprintf(stderr, "r5d import: the database refused the list; nothing stored\n");
    return 1;
  }
  std::printf("%s project '%s' (number %d) of customer '%s': %d connections\n",
              neu ? "created" : "replaced the list of", qPrintable(projekt), nummer, qPrintable(kunde),
              anzahl);
  return 0;
}

static R5dCommandRegistration importBefehl(
    "import",
    "import --data-dir DIR [--database URL] --project NAME --customer NAME FILE  store a connection list "
    "(normalised) as a project's list",
    runImport);
