#include "store/Startpruefung.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace {

constexpr const char* Kopf = "r5d clean end 1";

// Makes a removal in `folder` durable.
bool ordnerSichern(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

QString Startpruefung::vermerkPfad(const QString& dbPath) {
  const QString real = QFileInfo(dbPath).canonicalFilePath();
  const QFileInfo target(real.isEmpty() ? dbPath : real);
  return QDir(target.absolutePath())
      .filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".sauber"));
}

std::optional<QByteArray> Startpruefung::fingerabdruck(const QString& dbPath) {
  const QByteArray name = QFile::encodeName(dbPath);
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  char header[100];
  const bool ok =
      ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::pread(fd, header, sizeof header, 0) == sizeof header;
  ::close(fd);
  if (!ok) return std::nullopt;
  // The header holds the change counter every committed transaction bumps,
  // the page and free-page counts and the schema cookie; the times and the
  // inode catch writers that do not go through SQLite and a file put in its place.
  return QByteArray::number(qulonglong(st.st_dev)) + ' ' + QByteArray::number(qulonglong(st.st_ino)) + ' ' +
         QByteArray::number(qlonglong(st.st_size)) + ' ' + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) +
         '.' + QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ' ' +
         QByteArray::number(qlonglong(st.st_ctim.tv_sec)) + '.' +
         QByteArray::number(qlonglong(st.st_ctim.tv_nsec)) + ' ' + QByteArray(header, sizeof header).toHex();
}

Startpruefung::Entscheidung Startpruefung::beimStart(const QString& dbPath, qint64 jetzt) {
  Entscheidung e;
  const QString pfad = vermerkPfad(dbPath);
  QFile f(pfad);
  if (!f.exists()) return e;
  QByteArray inhalt;
  if (f.open(QIODevice::ReadOnly)) inhalt = f.read(4096);
  f.close();
  // Gone before anything writes the database: a run that does not end
  // normally leaves no note for the next start.
  if (!QFile::remove(pfad) || !ordnerSichern(QFileInfo(pfad).absolutePath())) {
    e.grund = Grund::Unlesbar;
    return e;
  }
  const QList<QByteArray> zeilen = inhalt.split('\n');
  bool zeitOk = false, startsOk = false;
  if (zeilen.size() < 4 || zeilen[0] != Kopf) {
    e.grund = Grund::Unlesbar;
    return e;
  }
  e.letztePruefung = zeilen[1].toLongLong(&zeitOk);
  e.starts = zeilen[2].toInt(&startsOk);
  if (!zeitOk || !startsOk || e.starts < 0) {
    e = {};
    e.grund = Grund::Unlesbar;
    return e;
  }
  const std::optional<QByteArray> jetzigerAbdruck = fingerabdruck(dbPath);
  if (!jetzigerAbdruck || *jetzigerAbdruck != zeilen[3]) {
    e.grund = Grund::DateiVeraendert;
    return e;
  }
  for (const char* beiwerk : {"-journal", "-wal"}) {
    if (QFileInfo::exists(dbPath + QLatin1String(beiwerk))) {
      e.grund = Grund::Journal;
      return e;
    }
  }
  // A clock set back counts as due, as does one far ahead.
  if (e.starts + 1 >= MaxStarts || jetzt < e.letztePruefung || jetzt - e.letztePruefung >= MaxAgeSeconds) {
    e.grund = Grund::Faellig;
    return e;
  }
  e.grund = Grund::Sauber;
  return e;
}

bool Startpruefung::sauberesEnde(const QString& dbPath, qint64 letztePruefung, int starts) {
  for (const char* beiwerk : {"-journal", "-wal"})
    if (QFileInfo::exists(dbPath + QLatin1String(beiwerk))) return false;
  const std::optional<QByteArray> abdruck = fingerabdruck(dbPath);
  if (!abdruck) return false;
  QSaveFile f(vermerkPfad(dbPath));
  if (!f.open(QIODevice::WriteOnly)) return false;
  const QByteArray inhalt = QByteArray(Kopf) + '\n' + QByteArray::number(letztePruefung) + '\n' +
                            QByteArray::number(starts) + '\n' + *abdruck + '\n';
  if (f.write(inhalt) != inhalt.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}
