#pragma once

#include <QString>
#include <memory>

// One writer per database: the program and every `r5d` command that writes
// the database hold this lock while they run. It is keyed by the database's
// resolved path (symbolic links followed), so two data folders that reach the
// same file share one lock. The lock is an advisory lock on a hidden file
// next to the resolved database; it ends with its process, so only a live
// holder ever blocks.
class DataFolderLock {
 public:
  enum class Holder { Program, Command };

  struct Result {
    enum class Status {
      Ok,             // the lock is ours while `lock` lives
      HeldByProgram,  // the program runs on this database
      HeldByCommand,  // an r5d command writes this database
      Error           // the folder cannot be used; `error` says why
    } status = Status::Error;
    std::unique_ptr<DataFolderLock> lock;
    QString error;    // for Error: the reason, naming the folder
    qint64 pid = 0;   // for HeldBy*: the holder's process id, 0 when unknown
    explicit operator bool() const { return status == Status::Ok; }
  };

  // Takes the lock of dataDir's database for `who`. The folder must exist and
  // be writable; the database itself need not exist yet.
  static Result acquire(const QString& dataDir, Holder who);

  // The lock file of dataDir's database ("" when the folder does not exist).
  static QString lockFilePath(const QString& dataDir);

  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

 private:
  DataFolderLock(int fd, QString path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  QString path_;
};
