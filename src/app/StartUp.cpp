#include "app/StartUp.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <atomic>

#include "common/AppState.h"
#include "common/MessageSink.h"
#include "store/DataFolder.h"
#include "store/Datenbank.h"
#include "store/Datenbankziel.h"
#include "store/Einstellungen.h"
#include "store/Kabelsuche.h"
#include "store/Projekte.h"
#include "store/Startpruefung.h"

QString programTempFolder(const QString& tempRoot) { return QDir(tempRoot).filePath(QStringLiteral("q47-xp")); }

void Tempordner_Leeren(const QString& tempRoot) {
  // The temp root is shared with every other user: the folder is opened
  // without following a link and checked before anything in it is deleted,
  // and entries are deleted relative to that open folder, so a link swapped
  // in meanwhile cannot redirect the deletion.
  const QByteArray folder = QFile::encodeName(programTempFolder(tempRoot));
  struct stat st {};
  if (::lstat(folder.constData(), &st) != 0) return;
  if (S_ISLNK(st.st_mode)) {
    ::unlink(folder.constData());  // the link only; fails harmlessly when another user owns it
    return;
  }
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    return;
  }
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  // Files only (links removed as links); subfolders stay, as "*.*" leaves them.
  while (const dirent* e = ::readdir(dir)) {
    struct stat entry {};
    if (::fstatat(fd, e->d_name, &entry, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(entry.st_mode)) continue;
    ::unlinkat(fd, e->d_name, 0);
  }
  ::closedir(dir);
  ::rmdir(folder.constData());  // fails on a link put in its place: nothing behind it is touched
}

namespace {

// Copies src over dst through a sibling file that is flushed and renamed.
bool replaceAtomically(const QString& src, const QString& dst) {
  QFile in(src);
  if (!in.open(QIODevice::ReadOnly)) return false;
  QSaveFile out(dst);
  if (!out.open(QIODevice::WriteOnly)) return false;
  QByteArray buf;
  while (!(buf = in.read(1 << 20)).isEmpty()) {
    if (out.write(buf) != buf.size()) {
      out.cancelWriting();
      return false;
    }
  }
  if (in.error() != QFile::NoError) {
    out.cancelWriting();
    return false;
  }
  return out.commit();
}

// A write-ahead log, its shared memory or a rollback journal lies beside the file.
bool logOderJournalDaneben(const QString& db) {
  for (const char* beiwerk : {"-wal", "-shm", "-journal"})
    if (QFileInfo::exists(db + QLatin1String(beiwerk)) || QFileInfo(db + QLatin1String(beiwerk)).isSymLink())
      return true;
  return false;
}

void showBox(MessageSink& sink, const QString& text, const QString& title, int flags) {
  MessageBoxRequest r;
  r.text = text;
  r.title = title;
  r.flags = flags;
  sink.show(r);
}

}  // namespace

int gespeicherteSprache(const QString& dataDir) { return Einstellungen::spracheDerDatei(databasePath(dataDir)); }

bool Datenbank_Komprimieren(AppState& state) {
  state.Datenbankpfad = databasePath(state.Datenverzeichnis);
  const QString work = QDir(state.Datenverzeichnis).filePath(QString::fromLatin1(CompactFileName));
  // A work file left from an earlier start must never reach the database.
  QFile::remove(work);
  if (QFileInfo::exists(work) || QFileInfo(work).isSymLink()) return false;
  if (!QFileInfo::exists(state.Datenbankpfad)) return false;
  bool compacted = false;
  {
    auto source = Datenbank::open(state.Datenbankpfad, nullptr, Datenbank::Modus::LesenSchreiben,
                                  Datenbank::Pruefung::Ganz, Datenbank::Log::Aus);
    compacted = source && source->compactInto(work);
    // Closing folds the write-ahead log back into the file and switches it
    // to the rollback journal; another process still holding the file keeps
    // its log, and the file is then not replaced (below).
  }
  if (compacted) {
    // The compacted copy must itself be a sound database before it replaces anything.
    auto check = Datenbank::open(work, nullptr, Datenbank::Modus::LesenSchreiben, Datenbank::Pruefung::Ganz,
                                 Datenbank::Log::Aus);
    compacted = check != nullptr;
  }
  // A log or journal still beside the database (another process has it
  // open, or a close that could not fold the log back) would be applied to
  // the copy put in its place and damage it: the file is then left as it is.
  const bool nichtsDaneben = !logOderJournalDaneben(state.Datenbankpfad) && !logOderJournalDaneben(work);
  const bool replaced = compacted && nichtsDaneben && replaceAtomically(work, state.Datenbankpfad);
  // Neither a second full copy nor a partial one (a full disk) stays behind.
  QFile::remove(work);
  for (const char* beiwerk : {"-wal", "-shm", "-journal"}) QFile::remove(work + QLatin1String(beiwerk));
  return replaced;
}

StartUpResult runStartUp(AppState& state, const StartUpOptions& options, MessageSink& sink) {
  StartUpResult result;
  state.Datenverzeichnis = options.dataDir;

  DataFolderLock::Result lock = DataFolderLock::acquire(options.dataDir, DataFolderLock::Holder::Program);
  // Without the lock the database is another process's: its language is
  // read, never written.
  const bool de = lock.status == DataFolderLock::Result::Status::Ok || gespeicherteSprache(options.dataDir) != 2;
  switch (lock.status) {
    case DataFolderLock::Result::Status::Ok:
      break;
    case DataFolderLock::Result::Status::HeldByProgram:
      showBox(sink,
              de ? QStringLiteral("Programm wurde schon mal\n\rgestartet!")
                 : QStringLiteral("Program has already\n\rbeen started!"),
              QStringLiteral("Info"), MsgFlags::Information);
      result.status = StartUpResult::Status::SecondInstance;
      return result;
    case DataFolderLock::Result::Status::HeldByCommand:
      showBox(sink,
              (de ? QStringLiteral("Ein r5d-Befehl (Prozess %1) arbeitet gerade mit der Datenbank.\n"
                                   "Bitte nach seinem Ende erneut starten.")
                  : QStringLiteral("An r5d command (process %1) is working with the database.\n"
                                   "Please start again once it has ended."))
                  .arg(lock.pid),
              QStringLiteral("Info"), MsgFlags::Information);
      result.status = StartUpResult::Status::HeldByCommand;
      return result;
    case DataFolderLock::Result::Status::Error:
      showBox(sink,
              (de ? QStringLiteral("Datenordner nicht benutzbar:\n%1") : QStringLiteral("Data folder not usable:\n%1"))
                  .arg(lock.error),
              de ? QStringLiteral("Datenfehler") : QStringLiteral("Data error"), MsgFlags::Critical);
      result.error = lock.error;
      result.status = StartUpResult::Status::FolderUnusable;
      return result;
  }
  result.instance = std::move(lock.lock);

  Tempordner_Leeren(options.tempRoot);

  // The note of the last clean end is taken away before anything can write
  // the file; without it (or when the file changed since) the start checks
  // and compacts the whole file.
  const QString pfad = databasePath(options.dataDir);
  const qint64 jetzt = QDateTime::currentSecsSinceEpoch();
  const Startpruefung::Entscheidung vermerk = Startpruefung::beimStart(pfad, jetzt);
  bool kompaktieren = vermerk.ganzPruefen();
  if (!kompaktieren) {
    // Freed pages are given back through the checked copy; their content is
    // already zeros (secure_delete).
    auto lesen = Datenbank::open(pfad, nullptr, Datenbank::Modus::NurLesen);
    kompaktieren = !lesen || lesen->freieSeiten() != 0;
  }
  state.Datenbankpfad = pfad;
  if (kompaktieren) result.komprimiert = Datenbank_Komprimieren(state);
  // A compacted file is the copy that was checked whole before it replaced
  // the database. A compaction that did not come about (damage, a full disk)
  // leaves the whole file to be checked here, even after a normal end.
  const Datenbank::Pruefung pruefung = kompaktieren && !result.komprimiert ? Datenbank::Pruefung::Ganz
                                                                           : Datenbank::Pruefung::Klein;
  result.ganzGeprueft = result.komprimiert || pruefung == Datenbank::Pruefung::Ganz;
  result.letzteGanzpruefung = result.ganzGeprueft ? jetzt : vermerk.letztePruefung;
  result.startsSeitGanzpruefung = result.ganzGeprueft ? 0 : vermerk.starts + 1;

  Speicher::Fehlerart art = Speicher::Fehlerart::Datei;
  QString andererPlatz;
  result.speicher = Speicher::oeffnen(options.dataDir, options.url, &result.error, {}, &art,
                                      Datenbank::Modus::LesenSchreiben, pruefung, &andererPlatz);
  if (!result.speicher) {
    const bool deutsch = gespeicherteSprache(options.dataDir) != 2;
    switch (art) {
      case Speicher::Fehlerart::Datei:
        showBox(sink, QStringLiteral("Datenbank nicht gefunden!"), QStringLiteral("Datenfehler"),
                MsgFlags::Critical);
        result.status = StartUpResult::Status::DatabaseMissing;
        break;
      case Speicher::Fehlerart::Ziel:
        showBox(
            sink,
            (deutsch ? QStringLiteral("Datenbankserver falsch angegeben:\n%1\n\nDas Programm wird beendet.")
                     : QStringLiteral("Database server wrongly given:\n%1\n\nThe program ends."))
                .arg(result.error),
            deutsch ? QStringLiteral("Datenfehler") : QStringLiteral("Data error"), MsgFlags::Critical);
        result.status = StartUpResult::Status::TargetInvalid;
        break;
      case Speicher::Fehlerart::Platzname: {
        const QString name = Speicher::platzAusOrdner(options.dataDir);
        showBox(sink,
                (deutsch ? QStringLiteral("Der Prüfplatzname \"%1\" gehört schon einem anderen Prüfplatz "
                                          "(Kennung %2) an diesem Datenbankserver.\nBitte diesem Prüfplatz einen "
                                          "anderen Namen geben (datenbank.ini, [bench] name=).\n\n"
                                          "Das Programm wird beendet.")
                         : QStringLiteral("The bench name \"%1\" already belongs to another bench (id %2) on this "
                                          "database server.\nPlease give this bench another name (datenbank.ini, "
                                          "[bench] name=).\n\nThe program ends."))
                    .arg(name, andererPlatz),
                deutsch ? QStringLiteral("Prüfplatz") : QStringLiteral("Bench"), MsgFlags::Critical);
        result.status = StartUpResult::Status::BenchNameTaken;
        break;
      }
      case Speicher::Fehlerart::Server: {
        const std::optional<Datenbankziel> ziel =
            Datenbankziel::waehlen(options.dataDir, options.url, nullptr);
        QString host;
        if (ziel && ziel->server()) {
          // Without a host libpq takes its default socket: the whole target is named then.
          host = ziel->server()->host.isEmpty() ? ziel->text() : ziel->server()->host;
          if (!ziel->server()->host.isEmpty() && ziel->server()->port > 0)
            host += QLatin1Char(':') + QString::number(ziel->server()->port);
        }
        showBox(
            sink,
            (deutsch ? QStringLiteral(
                           "Keine Verbindung zum Datenbankserver %1.\n%2\n\nDas Programm wird beendet.")
                     : QStringLiteral("No connection to the database server %1.\n%2\n\nThe program ends."))
                .arg(host, result.error),
            deutsch ? QStringLiteral("Datenfehler") : QStringLiteral("Data error"), MsgFlags::Critical);
        result.status = StartUpResult::Status::ServerUnreachable;
        break;
      }
    }
    return result;
  }
  result.speicher->setErrorSink(&sink);
  result.db = &result.speicher->lokal();
  state.Platz = result.speicher->platz();
  // A database made before the finder's index existed gets it once, here.
  Kabelsuche::IndexAnlegen(*result.db);
  // The purge of deleted connections finds them without reading every row.
  Projekte::GeloeschteIndexAnlegen(*result.db);
  return result;
}

SauberesEnde::~SauberesEnde() {
  if (!sauber_ || !result_.speicher || !result_.instance) return;
  const QString pfad = result_.speicher->lokal().path();
  result_.speicher->schliessen();
  Startpruefung::sauberesEnde(pfad, result_.letzteGanzpruefung, result_.startsSeitGanzpruefung);
}

void Geloeschte_Verbindungen_Entfernen(Datenbank& db) {
  Projekte(db).geloeschteVerbindungenEntfernen();
}
