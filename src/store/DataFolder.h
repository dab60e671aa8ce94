#pragma once

#include <QString>

// The data folder holds Doviruvi.mdb, the work file temp.mdb and the report
// folder Protokolle.
inline constexpr const char* DatabaseFileName = "Doviruvi.mdb";
inline constexpr const char* CompactFileName = "temp.mdb";
inline constexpr const char* ReportFolderName = "Protokolle";

QString databasePath(const QString& dataDir);

// Writes a delivered database and creates the report folder. Refuses to
// overwrite an existing database.
bool initDataFolder(const QString& dataDir, QString* error);
