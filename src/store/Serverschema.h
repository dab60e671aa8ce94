#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <vector>

// The shared data's tables on a PostgreSQL server (serverschema.sql plus the
// delivered rows of seed.sql that belong to shared data) and their version.
// einrichten() on an open QPSQL connection:
//   - an empty database gets the tables and the delivered rows, in one transaction;
//   - a database that holds our tables at this program's version is joined as it is;
//   - an older version is upgraded step by step, all steps in one transaction;
//   - a database with tables that are not ours, or with a newer version, is
//     refused and left as it was.
// Benches starting at once take turns (an advisory lock held by the transaction).
class Serverschema {
 public:
  // One upgrade: the statements that bring version `nach` - 1 to `nach`.
  struct Schritt {
    int nach = 0;
    QStringList statements;
  };

  enum class Ergebnis { Angelegt, Beigetreten, Aktualisiert, Abgelehnt };

  // The version this program writes.
  static int version();

  static Ergebnis einrichten(QSqlDatabase& db, QString* fehler);
  // The same with a given list of upgrades (the version is 1 + their count);
  // steps must be numbered 2, 3, ... in order.
  static Ergebnis einrichten(QSqlDatabase& db, const std::vector<Schritt>& schritte, QString* fehler);
  // The same inside the caller's open transaction, which the caller commits
  // (or rolls back, always after Abgelehnt): for work that must land together
  // with the setting up (copying a local database to a new server database).
  static Ergebnis einrichtenInTransaktion(QSqlDatabase& db, QString* fehler);
  static Ergebnis einrichtenInTransaktion(QSqlDatabase& db, const std::vector<Schritt>& schritte,
                                          QString* fehler);

  // True when the connection's database has been set up by einrichten() at
  // this program's version; otherwise false with the reason in *fehler (what
  // to run to set it up or upgrade it). Reads only.
  static bool pruefen(QSqlDatabase& db, QString* fehler);

  // Tables of the shared data, in lower case as the server names them.
  static QStringList tabellen();
  // Tables of the local file that never go to the server.
  static QStringList lokaleTabellen();

  // The statements of a script, split at ';' outside quotes and comments.
  static QStringList statements(const QString& script);
};
