/*
 * Picks the folder a start works on and readies a new one. datenordnerFuerStart tries the
 * command-line folder, then the folder remembered in an INI settings file, then the program
 * folder, and takes the first that already holds a database. A remembered folder that has vanished
 * is put to the user through nichtErreichbar until it returns, another folder is wanted, or the
 * start ends. Otherwise fragen offers a folder and passes each answer through
 * datenordnerEinrichten, which checks, locks and initialises it and returns a refusal text, or
 * empty on success; the accepted folder is remembered unless the command line named it.
 */
#include "app/Datenordner.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "common/MessageSink.h"
#include "store/DataFolder.h"
#include "store/DataFolderLock.h"
#include "store/Datenbank.h"

namespace {

// The one key under which the settings file holds the folder; reading and remembering must use the
// same key.
const QString Schluessel = QStringLiteral("Datenordner");

// A broken symlink still counts: exists() follows the link and is false, but isSymLink() is true,
// so such a folder is never initialised over that name.
bool haeltDatenbank(const QString& ordner) {
  const QFileInfo db(databasePath(ordner));
  return db.exists() || db.isSymLink();
}

}  // namespace

QString standardEinstellungsdatei() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
      .filePath(QStringLiteral("R5D-XP/R5D-XP.conf"));
}

QString gemerkterDatenordner(const QString& einstellungsdatei) {
  // Only an existing regular file is read, so a missing path or a directory yields an empty result
  // rather than a new settings file.
  if (einstellungsdatei.isEmpty() || !QFileInfo(einstellungsdatei).isFile()) return {};
  const QSettings s(einstellungsdatei, QSettings::IniFormat);
  return s.value(Schluessel).toString();
}

// sync() writes at once, so status() reports a failed write now; the result is false for an empty
// path or that failure.
bool datenordnerMerken(const QString& einstellungsdatei, const QString& ordner) {
  if (einstellungsdatei.isEmpty()) return false;
  QSettings s(einstellungsdatei, QSettings::IniFormat);
  s.setValue(Schluessel, ordner);
  s.sync();
  return s.status() == QSettings::NoError;
}

// Example with home "/home/u": "~/daten/../x" loses "~/", becomes "/home/u/daten/../x", cleaned to
// "/home/u/x"; an absolute "/srv/x" stays as it is; "~user" is not expanded and becomes
// "/home/u/~user".
QString ordnerAusEingabe(const QString& eingabe, const QString& heimordner) {
  QString text = eingabe.trimmed();
  if (text.isEmpty()) return {};
  if (text == QLatin1String("~")) return QDir::cleanPath(heimordner);
  if (text.startsWith(QLatin1String("~/"))) text = text.mid(2);
  return QDir::cleanPath(QDir(heimordner).absoluteFilePath(text));
}

// The checks run in this order and the first failure returns its text: empty name, existing
// non-folder, mkpath, writability, an existing database, the lock, then initialisation.
QString datenordnerEinrichten(const QString& ordner, int sprache) {
  const bool de = sprache == 1;
  const QString name = QDir::toNativeSeparators(ordner);
  if (ordner.isEmpty())
    return de ? QStringLiteral("Bitte einen Ordner angeben.") : QStringLiteral("Please name a folder.");
  const QFileInfo info(ordner);
  if (info.exists() && !info.isDir())
    return (de ? QStringLiteral("%1 ist kein Ordner.") : QStringLiteral("%1 is not a folder.")).arg(name);
  // The folder is made before the writability test, since a path that does not exist yet never
  // tests as writable.
  if (!QDir().mkpath(ordner))
    return (de ? QStringLiteral("Der Ordner %1 kann nicht angelegt werden.")
               : QStringLiteral("The folder %1 cannot be created."))
        .arg(name);
  if (!QFileInfo(ordner).isWritable())
    return (de ? QStringLiteral("In den Ordner %1 kann nicht geschrieben werden.")
               : QStringLiteral("The folder %1 cannot be written to."))
        .arg(name);
  const QString db = databasePath(ordner);
  if (haeltDatenbank(ordner)) {
    // Ours is taken as it is; anything else under that name is never touched.
    QString fehler;
    // A read-only open only tests that the file is a database this program can open; nothing in
    // the folder is changed on success.
    if (Datenbank::open(db, &fehler, Datenbank::Modus::NurLesen)) return {};
    return (de ? QStringLiteral("Im Ordner %1 liegt schon eine andere Datenbank Doviruvi.mdb:\n%2\n"
                                "Bitte einen anderen Ordner wählen.")
               : QStringLiteral("The folder %1 already holds a different database Doviruvi.mdb:\n%2\n"
                                "Please choose another folder."))
        .arg(name, fehler);
  }
  // Nobody may open the folder while the database is being written.
  DataFolderLock::Result lock = DataFolderLock::acquire(ordner, DataFolderLock::Holder::Command);
  // An Error status carries its own text; any other non-Ok status is reported as the holder's
  // process id.
  if (lock.status != DataFolderLock::Result::Status::Ok) {
    const QString grund = lock.status == DataFolderLock::Result::Status::Error
                              ? lock.error
                              : (de ? QStringLiteral("ein anderer Prozess (%1) benutzt ihn")
                                    : QStringLiteral("another process (%1) uses it"))
                                    .arg(lock.pid);
    return (de ? QStringLiteral("Der Ordner %1 ist nicht benutzbar:\n%2")
               : QStringLiteral("The folder %1 cannot be used:\n%2"))
        .arg(name, grund);
  }
  QString fehler;
  // Runs while the lock is held, so no other process opens the folder half-written.
  if (!initDataFolder(ordner, &fehler))
    return (de ? QStringLiteral("Die Datenbank konnte nicht angelegt werden:\n%1")
               : QStringLiteral("The database could not be created:\n%1"))
        .arg(fehler);
  return {};
}

QString nichtErreichbarText(const QString& ordner, int sprache) {
  return (sprache == 1 ? QStringLiteral("Der Datenordner %1 ist nicht erreichbar.")
                       : QStringLiteral("The data folder %1 cannot be reached."))
      .arg(QDir::toNativeSeparators(ordner));
}

// Resolution order: command line, remembered folder, program folder; the first that holds a
// database is returned at once.
std::optional<QString> datenordnerFuerStart(const DatenordnerOptionen& o, DatenbankAnlegenFrage& frage,
                                            MessageSink& sink) {
  // The program's default language: no database can be read yet.
  const int sprache = 1;
  QString ordner = o.befehlszeile;
  QString gemerkt;
  // gemerkt is filled only when no command-line folder was given, so only a remembered folder ever
  // reaches the unreachable loop below.
  if (ordner.isEmpty()) ordner = gemerkt = gemerkterDatenordner(o.einstellungsdatei);
  // The program folder is taken only when it already holds a database; it is never offered for
  // creation.
  if (ordner.isEmpty() && haeltDatenbank(o.programmordner)) ordner = o.programmordner;
  if (!ordner.isEmpty()) {
    // A relative command-line folder is made absolute against the current directory.
    ordner = QDir(ordner).absolutePath();
    if (haeltDatenbank(ordner)) return ordner;
  }
  // The folder an earlier start set up has gone (a share not mounted, an
  // empty mount point): it is waited for, never made anew.
  if (!gemerkt.isEmpty()) {
    bool anderer = false;
    while (!anderer) {
      switch (frage.nichtErreichbar(ordner, sprache)) {
        case Unerreichbar::Wiederholen:
          // Each Wiederholen rechecks the folder; still without a database, the same question is
          // asked again.
          if (haeltDatenbank(ordner)) return ordner;
          break;
        case Unerreichbar::AndererOrdner:
          anderer = true;
          break;
        case Unerreichbar::Beenden:
          return std::nullopt;
      }
    }
  }
  // Non-empty only when the remembered folder was missing and the user chose another folder.
  const QString verschwunden = gemerkt.isEmpty() ? QString() : ordner;

  // No database yet: offer to create the delivered one.
  const QString vorschlag =
      ordner.isEmpty() || !verschwunden.isEmpty() ? QDir(o.heimordner).filePath(QStringLiteral("R5D")) : ordner;
  // Each OK of the question runs this check; a refusal text keeps the question open.
  const std::optional<QString> gewaehlt = frage.fragen(vorschlag, sprache, [&](const QString& f) {
    // The unreachable folder is not made anew under its own name.
    if (!verschwunden.isEmpty() && !f.isEmpty() && QDir::cleanPath(f) == QDir::cleanPath(verschwunden) &&
        !haeltDatenbank(verschwunden))
      return nichtErreichbarText(verschwunden, sprache);
    return datenordnerEinrichten(f, sprache);
  });
  // Cancel ends the start after a critical message box.
  if (!gewaehlt) {
    MessageBoxRequest r;
    r.text = QStringLiteral("Datenbank nicht gefunden!");
    r.title = QStringLiteral("Datenfehler");
    r.flags = MsgFlags::Critical;
    sink.show(r);
    return std::nullopt;
  }
  // The write result is ignored: a failure only means the next start asks again.
  if (o.befehlszeile.isEmpty()) datenordnerMerken(o.einstellungsdatei, *gewaehlt);
  return *gewaehlt;
}
