/*
 * Registers `r5d export`, which finds one project by name, optionally within one customer, and
 * writes its stored connections in the list-file format to FILE or to standard output. Resolution
 * must end in exactly one project number: no match or several matches end with a message and exit
 * 1, while a missing --project is a usage error with exit 2.
 */
#include <cstdio>

#include "Command.h"
#include "common/ListFile.h"
#include "store/Datenbank.h"
#include "store/Kunden.h"
#include "store/Projekte.h"

static int runExport(const QStringList& argsIn) {
  CommandLine cl(QStringLiteral("r5d export"), QStringLiteral("[FILE]"),
                 QStringLiteral("Writes the stored connection list of a project, one connection a line\n"
                                "(standard output without FILE)."));
  addDataDirOption(cl);
  addDatabaseOption(cl);
  cl.addOption(QStringLiteral("--project"), QStringLiteral("NAME"), QStringLiteral("the project"));
  cl.addOption(QStringLiteral("--customer"), QStringLiteral("NAME"),
               QStringLiteral("its customer (needed when two customers use the name)"));
  if (!cl.parse(argsIn, 0, 1)) return cl.exitCode();
  // fail prints the reason and the usage and gives 2, as for any error of the command line.
  if (!cl.isSet(QStringLiteral("--project"))) return cl.fail(QStringLiteral("--project is required"));
  const QString dataDir = dataDirOption(cl);
  const QString projekt = cl.value(QStringLiteral("--project"));
  const QString kunde = cl.value(QStringLiteral("--customer"));
  const QStringList args = cl.positional();
  ConsoleMessageSink sink;
  // The plain open, not the one for writing that import uses: export only reads.
  auto speicher = openDataFolderStore(dataDir, databaseOption(cl), "export", sink);
  if (!speicher) return 1;
  Projekte projekte(speicher->gemeinsam(), speicher->lokal());

  int nummer = 0;
  if (!kunde.isEmpty()) {
    const Kundenwahl kundenwahl = Kunden(speicher->gemeinsam()).waehlen(kunde);
    if (!kundenwahl) {
      std::fprintf(stderr, "r5d export: %s\n", qPrintable(kundenwahl.fehler(kunde)));
      return 1;
    }
    // A successful choice is taken to carry the customer's number, which is dereferenced without a
    // check.
    const std::optional<int> kundennummer = kundenwahl.laufnummer;
    const auto n = projekte.finden(projekt, *kundennummer);
    if (!n) {
      std::fprintf(stderr, "r5d export: customer '%s' has no project named '%s'\n", qPrintable(kunde),
                   qPrintable(projekt));
      return 1;
    }
    nummer = *n;
  } else {
    // Without --customer the name is looked up across all customers; with several hits their
    // customer names are listed so the user can pick one.
    const auto gefunden = projekte.findenUeberall(projekt);
    if (gefunden.empty()) {
      std::fprintf(stderr, "r5d export: no project named '%s'\n", qPrintable(projekt));
      return 1;
    }
    if (gefunden.size() > 1) {
      std::fprintf(stderr, "r5d export: %d projects are named '%s'; choose one with --customer:\n",
                   int(gefunden.size()), qPrintable(projekt));
      for (const ProjektEintrag& e : gefunden)
        std::fprintf(stderr, "  %s\n", qPrintable(projekte.kundenname(e.Verzeichnis)));
      return 1;
    }
    nummer = gefunden.front().Projektnummer;
  }

  const std::vector<ConnectionRow> rows = projekte.verbindungen(nummer);
  if (args.isEmpty()) {
    std::fputs(ListFile::format(rows).toUtf8().constData(), stdout);
    // The exit status reflects a failed flush of standard output, such as a closed pipe.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  QString error;
  if (!ListFile::write(args[0], rows, &error)) {
    std::fprintf(stderr, "r5d export: %s\n", qPrintable(error));
    return 1;
  }
  return 0;
}

static R5dCommandRegistration exportBefehl(
    "export",
    "export --data-dir DIR [--database URL] --project NAME [--customer NAME] "
    "[FILE]  write a project's stored "
    "connection list (standard output without FILE)",
    runExport);
