#pragma once

#include <QString>

class Datenbank;

// The benches sharing a server. Each data folder gets its own id once (16 hex
// digits, kept as `id=` in the [bench] section of its datenbank.ini); the
// server's table Plaetze holds every bench's id, name, and when it was first
// and last seen. A bench without a name of its own (--bench, `name=`) is
// named after its host plus digits of its id ("host-3F2A"), so that two
// benches on one host, or cloned machines, never share a name; a name
// already held by another id is refused.
namespace Plaetze {

// The folder's id, empty when it has none yet.
QString kennung(const QString& datenordner);
// The folder's id; one is made and written into its datenbank.ini (its other
// lines kept) when it has none. Empty with the reason in *fehler.
QString kennungHolen(const QString& datenordner, QString* fehler);
// A new id: 16 random hex digits.
QString neueKennung();
// The name the bench sets itself: `name=` of the folder's [bench], empty when not set.
QString eigenerName(const QString& datenordner);
// The name a bench without a name of its own takes: host, '-', the first
// `stellen` digits of its id in capitals.
QString vorschlag(const QString& host, const QString& kennung, int stellen = 4);

struct Anmeldung {
  QString name;             // the bench's name on the server (empty when refused)
  bool abgelehnt = false;   // the name is another bench's
  QString andereKennung;    // that bench's id
  QString fehler;           // why (English), also when the server failed
};

// Writes the bench into the server's table in one transaction: with a name
// of its own (`eigenerName` not empty) that name, refused when another id
// holds it; else the name the id holds already, or a new one from the host
// that no other bench has. On the local file (no server) the name is
// `eigenerName`, else the host's, and nothing is written.
Anmeldung anmelden(Datenbank& server, const QString& kennung, const QString& eigenerName, const QString& host);

}  // namespace Plaetze
