#include "app/StartUp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "common/AppState.h"
#include "common/MessageSink.h"
#include "store/DataFolder.h"
#include "store/Datenbank.h"
#include "store/Kabelsuche.h"

QString programTempFolder(const QString& tempRoot) { return QDir(tempRoot).filePath(QStringLiteral("q47-xp")); }

void Tempordner_Leeren(const QString& tempRoot) {
  QDir dir(programTempFolder(tempRoot));
  if (!dir.exists()) return;
  // Files only, links removed as links: nothing outside the folder is touched.
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
    dir.remove(name);
  QDir(tempRoot).rmdir(QStringLiteral("q47-xp"));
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

void showBox(MessageSink& sink, const QString& text, const QString& title, int flags) {
  MessageBoxRequest r;
  r.text = text;
  r.title = title;
  r.flags = flags;
  sink.show(r);
}

}  // namespace

bool Datenbank_Komprimieren(AppState& state) {
  state.Datenbankpfad = databasePath(state.Datenverzeichnis);
  const QString work = QDir(state.Datenverzeichnis).filePath(QString::fromLatin1(CompactFileName));
  // A work file left from an earlier start must never reach the database.
  QFile::remove(work);
  if (QFileInfo::exists(work)) return false;
  if (!QFileInfo::exists(state.Datenbankpfad)) return false;
  {
    auto source = Datenbank::open(state.Datenbankpfad);
    if (!source) return false;
    if (!source->compactInto(work)) {
      source.reset();
      QFile::remove(work);
      return false;
    }
  }
  {
    // The compacted copy must itself be a sound database before it replaces anything.
    auto check = Datenbank::open(work);
    if (!check) return false;
  }
  return replaceAtomically(work, state.Datenbankpfad);
}

SingleInstance::SingleInstance(const QString& dataDir)
    : lock_(std::make_unique<QLockFile>(QDir(dataDir).filePath(QStringLiteral(".r5d-xp.lock")))) {
  lock_->setStaleLockTime(0);  // a lock is stale only when its process is gone
  acquired_ = lock_->tryLock(0);
}

StartUpResult runStartUp(AppState& state, const StartUpOptions& options, MessageSink& sink) {
  StartUpResult result;
  state.Datenverzeichnis = options.dataDir;

  result.instance = std::make_unique<SingleInstance>(options.dataDir);
  if (!result.instance->acquired()) {
    showBox(sink, QStringLiteral("Programm wurde schon mal\n\rgestartet!"), QStringLiteral("Info"),
            MsgFlags::Information);
    result.status = StartUpResult::Status::SecondInstance;
    result.instance.reset();
    return result;
  }

  Tempordner_Leeren(options.tempRoot);
  Datenbank_Komprimieren(state);

  result.db = Datenbank::open(state.Datenbankpfad, &result.error);
  if (!result.db) {
    showBox(sink, QStringLiteral("Datenbank nicht gefunden!"), QStringLiteral("Datenfehler"), MsgFlags::Critical);
    result.status = StartUpResult::Status::DatabaseMissing;
    return result;
  }
  result.db->setErrorSink(&sink);
  // A database made before the finder's index existed gets it once, here.
  Kabelsuche::IndexAnlegen(*result.db);
  return result;
}

void Geloeschte_Verbindungen_Entfernen(Datenbank& db) {
  db.exec(QStringLiteral("DELETE FROM Verbindungen WHERE Geloescht"));
}
