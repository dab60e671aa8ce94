/*
 * Builds the data folder in order: refuses if the database file exists, creates the folder, writes
 * a new database with Datenbank::create, then creates the report folder.
 */
#include "store/DataFolder.h"

#include <QDir>
#include <QFileInfo>

#include "store/Datenbank.h"

QString databasePath(const QString& dataDir) { return QDir(dataDir).filePath(QString::fromLatin1(DatabaseFileName)); }

bool initDataFolder(const QString& dataDir, QString* error) {
  const QString db = databasePath(dataDir);
  if (QFileInfo::exists(db)) {
    if (error) *error = QStringLiteral("%1 already exists; not overwritten").arg(db);
    return false;
  }
  if (!QDir().mkpath(dataDir)) {
    if (error) *error = QStringLiteral("cannot create folder %1").arg(dataDir);
    return false;
  }
  // The returned database object is discarded at once, and its destructor closes it again.
  if (!Datenbank::create(db, error)) return false;
  if (!QDir(dataDir).mkpath(QString::fromLatin1(ReportFolderName))) {
    if (error) *error = QStringLiteral("cannot create folder %1/%2").arg(dataDir, ReportFolderName);
    return false;
  }
  return true;
}
