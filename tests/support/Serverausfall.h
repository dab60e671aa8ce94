#pragma once

#include <QString>

// The server going away for the benches of one database of the private
// cluster (PgCluster), and coming back.
namespace serverausfall {

// Ends every connection to `datenbank`, as a stopped server or a broken
// network does, and waits until they are gone; false with the reason in
// *fehler.
bool trennen(const QString& datenbank, QString* fehler = nullptr);

// New connections to `datenbank` refused (the server is still away) or
// allowed again.
bool zulassen(const QString& datenbank, bool ja, QString* fehler = nullptr);

}  // namespace serverausfall
