/*
 * Implements the init command, which writes a delivered database file into a data folder and, with
 * --database, also ties that folder to a shared PostgreSQL server. runInit checks the arguments
 * and refuses any existing database file or link. It then works on the server before it touches
 * the folder: serverEinrichten creates, joins or upgrades the schema over a named Qt connection
 * that it removes again, and platzAnmelden enters the bench under the folder's id. Only after both
 * succeed is the folder created, locked and filled. datenbank.ini is written last, with the URL,
 * the bench name and the id.
 */
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSysInfo>
#include <cstdio>

#include "Command.h"
#include "store/DataFolder.h"
#include "store/Datenbank.h"
#include "store/Datenbankziel.h"
#include "store/Plaetze.h"
#include "store/Serverschema.h"

namespace {

// Sets up (or joins) the server database; false with the reason printed.
bool serverEinrichten(const Serverziel& ziel, const QString& platz) {
  QString fehler;
  const QString verbindung = QStringLiteral("r5d-init");
  Serverschema::Ergebnis ergebnis = Serverschema::Ergebnis::Abgelehnt;
  {
    // The handle lives only in this block because it must be gone before the named connection is
    // removed below; Qt warns when a connection still in use is removed.
    QSqlDatabase db = Datenbankziel::oeffnen(ziel, verbindung, platz, &fehler);
    if (!db.isValid()) {
      std::fprintf(stderr, "r5d init: %s. Nothing changed.\n", qPrintable(fehler));
      return false;
    }
    // Each of the three accepted outcomes returns true with its own line; Abgelehnt leaves the
    // switch and reaches the error print after it, with the reason in fehler.
    ergebnis = Serverschema::einrichten(db, &fehler);
    db.close();
  }
  QSqlDatabase::removeDatabase(verbindung);
  switch (ergebnis) {
    case Serverschema::Ergebnis::Angelegt:
      std::printf("server database %s created (schema version %d)\n", qPrintable(ziel.text()),
                  Serverschema::version());
      return true;
    case Serverschema::Ergebnis::Beigetreten:
      std::printf("server database %s joined (schema version %d)\n", qPrintable(ziel.text()),
                  Serverschema::version());
      return true;
    case Serverschema::Ergebnis::Aktualisiert:
      std::printf("server database %s upgraded to schema version %d\n", qPrintable(ziel.text()),
                  Serverschema::version());
      return true;
    case Serverschema::Ergebnis::Abgelehnt:
      break;
  }
  std::fprintf(stderr, "r5d init: %s: %s. Nothing changed.\n", qPrintable(ziel.text()), qPrintable(fehler));
  return false;
}

// Enters the bench into the server's table of benches under the folder's id;
// its name (the one given, else one no other bench has) in *name. False with
// the reason printed: a name another bench holds is refused.
bool platzAnmelden(const Serverziel& ziel, const QString& platz, const QString& kennung, QString* name) {
  QString fehler;
  // Null on failure, with the reason in fehler; nothing on the server has been entered yet.
  std::unique_ptr<Datenbank> server = Datenbank::verbinden(Datenbankziel(ziel), &fehler, platz);
  if (!server) {
    std::fprintf(stderr, "r5d init: %s\n", qPrintable(fehler));
    return false;
  }
  const Plaetze::Anmeldung a = Plaetze::anmelden(*server, kennung, platz, QSysInfo::machineHostName());
  // An empty name is how a refused registration shows; a.fehler holds the reason, and the folder
  // has not been created at this point.
  if (a.name.isEmpty()) {
    std::fprintf(stderr, "r5d init: %s: %s. The folder was not written.\n", qPrintable(ziel.text()),
                 qPrintable(a.fehler));
    return false;
  }
  *name = a.name;
  return true;
}

int runInit(const QStringList& args) {
  CommandLine cl(
      QStringLiteral("r5d init"), QStringLiteral("DIR"),
      QStringLiteral("Writes a delivered database DIR/Doviruvi.mdb and the folder DIR/Protokolle.\n"
                     "An existing database is never overwritten.\n"
                     "With --database the bench shares its data on that PostgreSQL server:\n"
                     "an empty server database is set up, one set up before is joined, and\n"
                     "DIR/datenbank.ini names the server (the password goes into ~/.pgpass\n"
                     "or PGPASSWORD, never into the URL)."));
  // The folder as every other command takes it, or as the one argument.
  cl.addOption(QStringLiteral("--data-dir"), QStringLiteral("DIR"),
               QStringLiteral("the folder, instead of DIR"));
  cl.addOption(QStringLiteral("--database"), QStringLiteral("URL"),
               QStringLiteral("the shared server database, postgresql://HOST/DBNAME?user=USER"));
  cl.addOption(QStringLiteral("--bench"), QStringLiteral("NAME"),
               QStringLiteral("the bench's name on the server (with --database)"));
  cl.setSynopsis(QStringLiteral("(DIR | --data-dir DIR) [--database URL [--bench NAME]]"));
  // Zero or one positional argument; the checks below require exactly one of DIR and --data-dir.
  if (!cl.parse(args, 0, 1)) return cl.exitCode();
  const bool alsOption = cl.isSet(QStringLiteral("--data-dir"));
  if (alsOption && !cl.positional().isEmpty())
    return cl.fail(QStringLiteral("the folder is given twice; give DIR or --data-dir DIR"));
  if (!alsOption && cl.positional().isEmpty()) return cl.fail(QStringLiteral("missing argument"));
  const QString dir = alsOption ? cl.value(QStringLiteral("--data-dir")) : cl.positional(0);
  const bool mitServer = cl.isSet(QStringLiteral("--database"));
  const QString url = cl.value(QStringLiteral("--database"));
  const QString platz = cl.value(QStringLiteral("--bench"));
  std::optional<Serverziel> ziel;
  if (mitServer) {
    QString fehler;
    ziel = Datenbankziel::ausUrl(url, &fehler);
    // The URL must both parse into a server target and be fit for the ini file, so a bad URL is
    // refused before anything is touched.
    if (!ziel || !Datenbankziel::iniUrlGueltig(url, &fehler)) return cl.fail(fehler);
  }
  // A bench name is only accepted together with --database, and it must pass the name rules.
  if (cl.isSet(QStringLiteral("--bench"))) {
    if (!mitServer)
      return cl.fail(QStringLiteral("--bench names the bench on a server: give --database URL"));
    QString fehler;
    if (!Datenbankziel::platznameGueltig(platz, &fehler)) return cl.fail(fehler);
  }

  const QString db = databasePath(dir);
  // QFileInfo::exists follows links, so a dangling link reports false; isSymLink catches that case
  // too, so no existing entry is overwritten.
  if (QFileInfo::exists(db) || QFileInfo(db).isSymLink()) {
    if (mitServer)
      std::fprintf(stderr,
                   "r5d init: %s already exists; not overwritten (r5d migrate moves its shared data to the "
                   "server). Nothing changed.\n",
                   qPrintable(db));
    else
      std::fprintf(stderr, "r5d init: %s already exists; not overwritten\n", qPrintable(db));
    return 1;
  }
  // The server first: a refusal there leaves the folder as it was.
  if (ziel && !serverEinrichten(*ziel, platz)) return 1;
  // The folder's own id: kept when its datenbank.ini has one from an earlier join.
  QString kennung = Plaetze::kennung(dir);
  // Used only when the folder has no id yet; the id is passed to iniSchreiben below, so a later
  // init finds it again.
  if (kennung.isEmpty()) kennung = Plaetze::neueKennung();
  QString name;
  // Registration comes before mkpath, so a name that another bench holds leaves no folder behind.
  if (ziel && !platzAnmelden(*ziel, platz, kennung, &name)) return 1;
  // mkpath also succeeds when the folder already exists.
  if (!QDir().mkpath(dir)) {
    std::fprintf(stderr, "r5d init: cannot create folder %s\n", qPrintable(dir));
    return 1;
  }
  // Nobody may open the folder while the database is being written.
  const auto lock = lockDataFolder(dir, "init");
  // A null lock ends the command here; otherwise the lock is held until runInit returns.
  if (!lock) return 1;
  QString error;
  if (!initDataFolder(dir, &error)) {
    std::fprintf(stderr, "r5d init: %s\n", qPrintable(error));
    return 1;
  }
  std::printf("delivered database written to %s\n", qPrintable(db));
  if (ziel) {
    // The kennung is written into the ini, and Plaetze::kennung reads it back on a later run.
    if (!Datenbankziel::iniSchreiben(dir, url, platz, &error, kennung)) {
      std::fprintf(stderr, "r5d init: %s\n", qPrintable(error));
      return 1;
    }
    const QString ini = QDir(dir).filePath(QString::fromLatin1(Datenbankziel::IniName));
    if (platz.isEmpty())
      std::printf("%s names the server: the bench keeps its shared data there\n", qPrintable(ini));
    else
      std::printf("%s names the server and the bench '%s': the bench keeps its shared data there\n",
                  qPrintable(ini), qPrintable(platz));
    // When no --bench was given, name is the one that platzAnmelden received from the
    // registration.
    std::printf("bench name: %s (id %s)\n", qPrintable(name), qPrintable(kennung));
  }
  return 0;
}

}  // namespace

// A static object that registers the name, usage line and runner of the command while the program
// starts.
static R5dCommandRegistration initBefehl(
    "init",
    "init (DIR | --data-dir DIR) [--database URL [--bench NAME]]  write a delivered "
    "database DIR/Doviruvi.mdb and the folder DIR/Protokolle; with --database share "
    "the data on that server",
    runInit);
