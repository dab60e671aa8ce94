/*
 * Takes an exclusive flock on a hidden lock file beside the resolved database, writes the holder's
 * kind and pid into it, and removes it in the destructor. acquire() checks the folder, finds the
 * lock path with lockFilePath(), and retries when the locked file is no longer the one at that
 * name. A lock already held is reported with the holder read back from the file.
 */
#include "store/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "store/DataFolder.h"

namespace {

QString reason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// "Program" or "Command" and the pid, as the holder wrote them.
void readHolder(int fd, DataFolderLock::Result* r) {
  char buf[64] = {};
  // Reads at most 63 bytes from the start. A holder that has not written yet leaves the file
  // empty, which reads as the program with pid 0.
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  const QByteArray text = n > 0 ? QByteArray(buf, int(n)) : QByteArray();
  const QList<QByteArray> parts = text.trimmed().split(' ');
  r->status = parts.value(0) == "command" ? DataFolderLock::Result::Status::HeldByCommand
                                          : DataFolderLock::Result::Status::HeldByProgram;
  r->pid = parts.value(1).toLongLong();
}

}  // namespace

QString DataFolderLock::lockFilePath(const QString& dataDir) {
  const QFileInfo folder(dataDir);
  if (!folder.isDir()) return {};
  const QString db = QDir(folder.canonicalFilePath()).filePath(QString::fromLatin1(DatabaseFileName));
  // A database reached through a link is locked where the file really lives.
  const QString real = QFileInfo(db).canonicalFilePath();
  const QFileInfo target(real.isEmpty() ? db : real);
  return QDir(target.absolutePath()).filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".lock"));
}

DataFolderLock::Result DataFolderLock::acquire(const QString& dataDir, Holder who) {
  Result r;
  const QString shown = QDir::toNativeSeparators(QFileInfo(dataDir).absoluteFilePath());
  const QFileInfo folder(dataDir);
  if (!folder.exists()) {
    r.error = QStringLiteral("%1: the folder does not exist").arg(shown);
    return r;
  }
  if (!folder.isDir()) {
    r.error = QStringLiteral("%1: not a folder").arg(shown);
    return r;
  }
  const QString path = lockFilePath(dataDir);
  const QByteArray folderBytes = QFile::encodeName(QFileInfo(path).absolutePath());
  // The lock file lives in the resolved database's folder, which may differ from dataDir, so that
  // folder is the one checked.
  if (::access(folderBytes.constData(), W_OK | X_OK) != 0) {
    r.error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()), reason(errno));
    return r;
  }
  const QByteArray file = QFile::encodeName(path);
  // The holder removes the file when it ends; a lock taken on a file that was
  // removed or replaced meanwhile does not count, so try again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // O_NOFOLLOW makes open fail when a symbolic link sits at the lock file's name.
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      r.error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason(errno));
      return r;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      // EWOULDBLOCK means a live holder has the lock; r.status then names its kind and r.error
      // stays empty.
      if (err == EWOULDBLOCK) {
        readHolder(fd, &r);
      } else {
        r.error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason(err));
      }
      ::close(fd);
      return r;
    }
    struct stat opened {}, named {};
    // Between open and flock the holder may have unlinked the file and another process made a new
    // one. Matching device and inode show the lock is on the file the name now refers to.
    if (::fstat(fd, &opened) != 0 || ::lstat(file.constData(), &named) != 0 || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino) {
      ::close(fd);
      continue;
    }
    const QByteArray text =
        (who == Holder::Program ? QByteArray("program ") : QByteArray("command ")) + QByteArray::number(getpid()) + '\n';
    // Truncating first leaves no tail of a longer earlier text, such as a longer pid.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.constData(), size_t(text.size()), 0) != text.size()) {
      r.error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason(errno));
      ::unlink(file.constData());
      ::close(fd);
      return r;
    }
    r.status = Result::Status::Ok;
    r.lock.reset(new DataFolderLock(fd, path));
    return r;
  }
  r.error = QStringLiteral("%1: the lock file keeps changing").arg(QDir::toNativeSeparators(path));
  return r;
}

DataFolderLock::~DataFolderLock() {
  // Removed while still held, so nobody locks a file that is about to vanish.
  ::unlink(QFile::encodeName(path_).constData());
  ::close(fd_);
}
