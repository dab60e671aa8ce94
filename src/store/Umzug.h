#pragma once

#include <QSqlDatabase>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "store/Serverschema.h"

class Datenbank;

// Moves the shared data of a bench's local file to a server database, so
// that an existing bench can go on with its projects on the server: the
// customers, the testers with their password hashes, the projects with their
// numbers, names, settings and stored lists, the test records, the kept
// history with its day counts, and the message and title texts.
//
// All of it in one transaction on the server, together with setting the
// database up when it is empty (Serverschema): a refusal or a failing row
// leaves the server as it was. Numbers are kept (project numbers, the
// Laufnummer of customers, testers and stored connections, the history's Nr),
// and the server's numbering then goes on after the largest copied number.
// The local file is only read.
//
// Refused when the server already holds data of its own: projects, stored
// connections, customers, test records, history, or a tester other than the
// delivered Administrator (whose row the local one replaces, password and
// all). Message and title texts of the local file replace the server's of
// the same number; numbers only the server knows stay.
//
// The rows go over in bulk (COPY), except the texts, which are merged row by
// row; the caller hears how far the copy is while it runs.
class Umzug {
 public:
  struct Anzahl {
    QString tabelle;  // as the local file names it
    int zeilen = 0;
  };
  struct Bericht {
    Serverschema::Ergebnis schema = Serverschema::Ergebnis::Beigetreten;
    std::vector<Anzahl> kopiert;  // in the order copied
    int zeilen(const QString& tabelle) const;
  };

  // How far the copy of one table is: rows sent of the rows the local file
  // holds; `fertig` once the table is done.
  struct Stand {
    QString tabelle;  // as the local file names it
    std::int64_t zeilen = 0;
    std::int64_t gesamt = 0;
    bool fertig = false;
  };
  struct Optionen {
    // Called while a table is copied, at most once per `takt` (and at once
    // when `takt` is zero, every 1000 rows), and once when each table is done.
    std::function<void(const Stand&)> fortschritt;
    // Half a second: with the rows between two looks a line still comes at
    // least once a second.
    std::chrono::milliseconds takt{500};
  };

  // `lokal` is the local file (read-only is enough), `server` an open QPSQL
  // connection without a running transaction. `platz` names the bench in the
  // copied test records (the server's Messungen.Platz). Null with the reason
  // in *fehler; the server is then unchanged.
  static std::optional<Bericht> ausfuehren(Datenbank& lokal, QSqlDatabase& server, const QString& platz,
                                           QString* fehler, const Optionen& optionen);
  static std::optional<Bericht> ausfuehren(Datenbank& lokal, QSqlDatabase& server, const QString& platz,
                                           QString* fehler);

  // "migrate: Pruefergebnisse 412000/1000000 rows (41%)"
  static QString fortschrittZeile(const Stand& s);

  // The tables copied, in order (local names).
  static const std::vector<const char*>& tabellen();
};
