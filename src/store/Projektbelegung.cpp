#include "store/Projektbelegung.h"

#include <QSqlQuery>

#include "store/Datenbank.h"
#include "store/Projekte.h"

namespace {
// The project locks of this database held by session `pid` (a column or
// pg_backend_pid()) on project `nr` (a column or ?). Advisory locks of the
// two-number form have objsubid 2; other databases of the cluster have their own.
QString sperreVon(const QString& pid, const QString& nr) {
  return QStringLiteral(
             "SELECT 1 FROM pg_locks l WHERE l.locktype = 'advisory' AND l.granted "
             "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
             "AND l.classid::bigint = %1 AND l.objsubid = 2 AND l.objid::bigint = %2 AND l.pid = %3")
      .arg(Projektbelegung::Belegungssperre)
      .arg(nr, pid);
}
}  // namespace

Projektbelegung::~Projektbelegung() { freigeben(); }

bool Projektbelegung::belegen(int projektnummer) {
  if (belegt_ == projektnummer && projektnummer != 0) return true;
  freigeben();
  if (!db_.istServer()) {
    if (db_.query(QStringLiteral("SELECT 1 FROM Projekte WHERE Projektnummer = ?"), {projektnummer}).empty())
      return false;
    belegt_ = projektnummer;
    return true;
  }
  // Waits while a delete of the project runs; the project may be gone then.
  if (!db_.exec(QStringLiteral("SELECT pg_advisory_lock_shared(%1, ?)").arg(Belegungssperre),
                {projektnummer}))
    return false;
  belegt_ = projektnummer;
  const bool ok = db_.transaction([&] {
    if (db_.query(QStringLiteral("SELECT 1 FROM Projekte WHERE Projektnummer = ?"), {projektnummer}).empty())
      return false;
    // Rows of sessions that hold no lock on their project any more.
    return db_.exec(QStringLiteral("DELETE FROM Projektbelegung b WHERE NOT EXISTS (%1)")
                        .arg(sperreVon(QStringLiteral("b.Pid"), QStringLiteral("b.Projektnummer")))) &&
           db_.exec(QStringLiteral("INSERT INTO Projektbelegung (Projektnummer, Platz, Pid) "
                                   "VALUES (?, ?, pg_backend_pid()) ON CONFLICT (Projektnummer, Pid) "
                                   "DO UPDATE SET Platz = excluded.Platz, Seit = now()"),
                    {projektnummer, platz_});
  });
  if (!ok) freigeben();
  return ok;
}

void Projektbelegung::freigeben() {
  if (belegt_ == 0) return;
  const int nr = std::exchange(belegt_, 0);
  if (!db_.istServer() || !db_.sql().isOpen()) return;
  db_.exec(QStringLiteral("SELECT pg_advisory_unlock_shared(%1, ?)").arg(Belegungssperre), {nr});
  // The name goes with the last lock this session holds on the project.
  db_.exec(QStringLiteral("DELETE FROM Projektbelegung WHERE Projektnummer = ? AND Pid = pg_backend_pid() "
                          "AND NOT EXISTS (%1)")
               .arg(sperreVon(QStringLiteral("pg_backend_pid()"), QStringLiteral("?"))),
           {nr, nr});
}

std::optional<QString> Projektbelegung::belegtVon(int projektnummer) {
  if (!db_.istServer()) return std::nullopt;
  std::optional<QString> platz;
  db_.eachRow(
      QStringLiteral("SELECT COALESCE(b.Platz, a.application_name, '') FROM pg_locks l "
                     "LEFT JOIN Projektbelegung b ON b.Projektnummer = ? AND b.Pid = l.pid "
                     "LEFT JOIN pg_stat_activity a ON a.pid = l.pid "
                     "WHERE l.locktype = 'advisory' AND l.granted AND l.mode = 'ShareLock' "
                     "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
                     "AND l.classid::bigint = %1 AND l.objsubid = 2 AND l.objid::bigint = ? "
                     "AND l.pid <> pg_backend_pid() ORDER BY b.Seit NULLS LAST, l.pid LIMIT 1")
          .arg(Belegungssperre),
      {projektnummer, projektnummer}, [&](const QSqlQuery& q) { platz = q.value(0).toString(); });
  return platz;
}

Projektbelegung::Loeschergebnis Projektbelegung::loeschen(int projektnummer, QString* platz) {
  if (!db_.istServer())
    return Projekte(db_).loeschen(projektnummer) ? Loeschergebnis::Geloescht : Loeschergebnis::Fehler;
  Loeschergebnis ergebnis = Loeschergebnis::Fehler;
  const bool ok = db_.transaction([&] {
    // Not while another session holds the project; this bench's own hold
    // does not stand in its way.
    const QVariant frei = db_.scalar(
        QStringLiteral("SELECT pg_try_advisory_xact_lock(%1, ?)").arg(Belegungssperre), {projektnummer});
    if (!frei.isValid()) return false;
    if (!frei.toBool()) {
      const std::optional<QString> wer = belegtVon(projektnummer);
      if (platz) *platz = wer.value_or(QString());
      ergebnis = Loeschergebnis::Belegt;
      return false;
    }
    return Projekte(db_).loeschen(projektnummer) &&
           db_.exec(QStringLiteral("DELETE FROM Projektbelegung WHERE Projektnummer = ?"), {projektnummer});
  });
  if (ok) return Loeschergebnis::Geloescht;
  return ergebnis;
}
