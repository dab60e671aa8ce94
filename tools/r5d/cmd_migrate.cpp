/*
 * Implements migrate, which copies the shared data of a folder's local database file to a
 * PostgreSQL server and then points the folder's datenbank.ini at that server. The arguments are
 * checked first. The folder must then hold a database file and must not already name a server.
 * Only after that is the folder locked, the local file opened read-only and Umzug::ausfuehren run
 * over a named Qt connection, which is closed and removed afterwards. The ini is written last,
 * after the local handle is released, so a failure there leaves the data on the server while the
 * bench still uses its local file.
 */
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <cstdio>

#include "Command.h"
#include "store/DataFolder.h"
#include "store/Datenbank.h"
#include "store/Datenbankziel.h"
#include "store/Umzug.h"

namespace {

// Maps the schema outcome to the word printed after the server's name; the default branch covers
// Beigetreten and any value not listed.
QString schemaText(Serverschema::Ergebnis e) {
  switch (e) {
    case Serverschema::Ergebnis::Angelegt:
      return QStringLiteral("created");
    case Serverschema::Ergebnis::Aktualisiert:
      return QStringLiteral("upgraded");
    default:
      return QStringLiteral("joined");
  }
}

int runMigrate(const QStringList& args) {
  CommandLine cl(QStringLiteral("r5d migrate"), QString(),
                 QStringLiteral("Copies the shared data of the local database DIR/Doviruvi.mdb (customers,\n"
                                "testers, projects with their lists and settings, test records, history,\n"
                                "texts) to a PostgreSQL server database in one transaction, keeping every\n"
                                "number, and makes DIR/datenbank.ini name the server. The server database\n"
                                "must hold no projects, customers, testers or records yet (an empty one is\n"
                                "set up). The local file is only read: its copy of the shared data stays."));
  cl.addOption(QStringLiteral("--data-dir"), QStringLiteral("DIR"), QStringLiteral("folder of Doviruvi.mdb"));
  cl.addOption(QStringLiteral("--database"), QStringLiteral("URL"),
               QStringLiteral("the shared server database, postgresql://HOST/DBNAME?user=USER"));
  cl.addOption(QStringLiteral("--bench"), QStringLiteral("NAME"),
               QStringLiteral("the bench's name on the server"));
  cl.setSynopsis(QStringLiteral("--data-dir DIR --database URL [--bench NAME]"));
  // No positional arguments; both options below are named as options but are required.
  if (!cl.parse(args, 0, 0)) return cl.exitCode();
  if (!cl.isSet(QStringLiteral("--data-dir"))) return cl.fail(QStringLiteral("--data-dir is required"));
  if (!cl.isSet(QStringLiteral("--database"))) return cl.fail(QStringLiteral("--database is required"));
  const QString dir = cl.value(QStringLiteral("--data-dir"));
  const QString url = cl.value(QStringLiteral("--database"));
  const QString platz = cl.value(QStringLiteral("--bench"));
  QString fehler;
  const std::optional<Serverziel> ziel = Datenbankziel::ausUrl(url, &fehler);
  // These are the same URL checks as in init: the URL must parse and be fit for the ini file.
  if (!ziel || !Datenbankziel::iniUrlGueltig(url, &fehler)) return cl.fail(fehler);
  if (cl.isSet(QStringLiteral("--bench")) && !Datenbankziel::platznameGueltig(platz, &fehler))
    return cl.fail(fehler);

  const QString pfad = databasePath(dir);
  // A missing file and a directory in its place are both refused.
  if (!QFileInfo(pfad).isFile()) {
    std::fprintf(stderr, "r5d migrate: no database %s to copy. Nothing changed.\n", qPrintable(pfad));
    return 1;
  }
  // A bench that already keeps its shared data on a server has nothing here to move.
  const std::optional<Datenbankziel> bisher = Datenbankziel::waehlen(dir, QString(), &fehler);
  // With no URL given, only the target that the folder itself names is checked; a null result
  // carries the reason in fehler.
  if (!bisher) {
    std::fprintf(stderr, "r5d migrate: %s. Nothing changed.\n", qPrintable(fehler));
    return 1;
  }
  if (!bisher->istLokal()) {
    std::fprintf(stderr,
                 "r5d migrate: %s already keeps its shared data on %s (datenbank.ini). Nothing changed.\n",
                 qPrintable(dir), qPrintable(bisher->text()));
    return 1;
  }
  // The program must not run on the folder while its store moves.
  const auto lock = lockDataFolder(dir, "migrate");
  // A null lock ends the command before anything is opened.
  if (!lock) return 1;
  ConsoleMessageSink sink;
  // Opened read-only, which is why the local file keeps its copy of the shared data.
  std::unique_ptr<Datenbank> lokal = Datenbank::open(pfad, &fehler, Datenbank::Modus::NurLesen);
  if (!lokal) {
    std::fprintf(stderr, "r5d migrate: %s: %s. Nothing changed.\n", qPrintable(pfad), qPrintable(fehler));
    return 1;
  }
  // The sink is declared before lokal, so it outlives the store that reports into it.
  lokal->setErrorSink(&sink);

  // This connection name differs from the one init uses; it is removed again after the block.
  const QString verbindung = QStringLiteral("r5d-migrate");
  std::optional<Umzug::Bericht> bericht;
  {
    // The same scoping as in init: the handle must be destroyed before removeDatabase runs.
    QSqlDatabase server = Datenbankziel::oeffnen(*ziel, verbindung, platz, &fehler);
    if (!server.isValid()) {
      std::fprintf(stderr, "r5d migrate: %s. Nothing changed.\n", qPrintable(fehler));
      return 1;
    }
    // How far it is, on stderr, at least once a second and at the end of each table.
    Umzug::Optionen optionen;
    // Each progress line is flushed so that it appears at once.
    optionen.fortschritt = [](const Umzug::Stand& s) {
      std::fprintf(stderr, "%s\n", qPrintable(Umzug::fortschrittZeile(s)));
      std::fflush(stderr);
    };
    // An empty report means the copy failed, with the reason in fehler.
    bericht = Umzug::ausfuehren(*lokal, server, platz, &fehler, optionen);
    server.close();
  }
  QSqlDatabase::removeDatabase(verbindung);
  if (!bericht) {
    std::fprintf(stderr, "r5d migrate: %s: %s. Nothing changed.\n", qPrintable(ziel->text()),
                 qPrintable(fehler));
    return 1;
  }
  // Looks up the copied row count of one table by its name, for example n("Projekte") for the
  // projects.
  const auto n = [&](const char* t) { return bericht->zeilen(QString::fromLatin1(t)); };
  std::printf("server database %s %s\n", qPrintable(ziel->text()), qPrintable(schemaText(bericht->schema)));
  std::printf(
      "copied: %d projects with %d stored connections, %d customers, %d testers, %d test records, "
      "%d history rows, %d day counts, %d contact counts, %d messages, %d titles\n",
      n("Projekte"), n("Verbindungen"), n("Kunden"), n("Pruefer"), n("Messungen"), n("Pruefergebnisse"),
      n("Pruefergebnisse_Tage"), n("Pruefergebnisse_Fehlerstellen"), n("Messages"), n("Titels"));
  // Releases the local file before the ini changes which store the folder uses.
  lokal.reset();
  // Unlike init, no kennung is passed here.
  if (!Datenbankziel::iniSchreiben(dir, url, platz, &fehler)) {
    std::fprintf(stderr,
                 "r5d migrate: the data is on the server, but %s; the bench still uses its local file until "
                 "datenbank.ini names the server ([server] url=%s)\n",
                 qPrintable(fehler), qPrintable(url));
    return 1;
  }
  const QString ini = QDir(dir).filePath(QString::fromLatin1(Datenbankziel::IniName));
  std::printf("%s names the server: the bench keeps its shared data there from now on\n", qPrintable(ini));
  std::printf("%s is unchanged: its copy of the shared data stays there, unused by this bench\n",
              qPrintable(pfad));
  return 0;
}

}  // namespace

// Registers the command under "migrate" while the program starts.
static R5dCommandRegistration migrateBefehl(
    "migrate",
    "migrate --data-dir DIR --database URL [--bench NAME]  copy a local database's "
    "shared data to an empty server database and use the server",
    runMigrate);
