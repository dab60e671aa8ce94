/*
 * Makes the server go away for one database of the shared cluster. trennen ends that database's
 * backends from a separate admin connection and polls until none remain; zulassen switches
 * ALLOW_CONNECTIONS through verwalten. With connections refused first, the ended sessions cannot
 * come back until zulassen allows them again.
 */
#include "support/Serverausfall.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include "support/PgCluster.h"

namespace serverausfall {

namespace {
// Returns false, so a failure path can return setze(...) in one step.
bool setze(QString* fehler, const QString& text) {
  if (fehler) *fehler = text;
  return false;
}
}  // namespace

bool trennen(const QString& datenbank, QString* fehler) {
  QString grund;
  PgCluster* c = PgCluster::instanz(&grund);
  if (!c) return setze(fehler, grund);
  bool ok = false;
  // The admin connection goes to the database postgres, so its own backend is neither ended nor
  // counted.
  QSqlDatabase admin = c->verbinden(QStringLiteral("postgres"));
  const QString verbindung = admin.connectionName();
  {
    QSqlQuery q(admin);
    q.prepare(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ?"));
    q.addBindValue(datenbank);
    if (!q.exec()) {
      setze(fehler, q.lastError().text());
    } else {
      QElapsedTimer uhr;
      uhr.start();
      // pg_terminate_backend only signals the backends, so the count is polled every 10 ms until
      // it reaches zero or 10 seconds pass.
      for (;;) {
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = ?"));
        q.addBindValue(datenbank);
        if (!q.exec() || !q.next()) {
          setze(fehler, q.lastError().text());
          break;
        }
        if (q.value(0).toInt() == 0) {
          ok = true;
          break;
        }
        if (uhr.elapsed() > 10000) {
          setze(fehler, QStringLiteral("the connections to %1 did not end").arg(datenbank));
          break;
        }
        QThread::msleep(10);
      }
    }
  }
  // The handle is closed and dropped before removeDatabase, with the name kept from before.
  admin.close();
  admin = QSqlDatabase();
  QSqlDatabase::removeDatabase(verbindung);
  return ok;
}

bool zulassen(const QString& datenbank, bool ja, QString* fehler) {
  QString grund;
  PgCluster* c = PgCluster::instanz(&grund);
  if (!c) return setze(fehler, grund);
  // The name is one of the cluster's own test databases, never outside input.
  return c->verwalten(
      QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2").arg(datenbank, ja ? "true" : "false"), fehler);
}

}  // namespace serverausfall
