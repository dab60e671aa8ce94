// `r5d migrate` of a data folder with a big test history, against
// PostgreSQL's own COPY of the same rows, on a private cluster started in a
// temporary folder as the store tests start theirs (tests/support/PgCluster).
//
//   migrate_bench [ROWS] [--runs N] [--keep DIR]
//
// Makes a data folder whose history holds ROWS results (default 1,000,000,
// about a year of a busy bench: 40 projects of 4 customers, 85 % OK, 10 %
// defect with the missing or extra connections, 5 % loose contact, a result
// every 31 s), with its per-day counts. Then, N times (default 1) in turn:
//   (a) COPY: the same rows, written once into a file in COPY's text format,
//       loaded by the server itself (`COPY Pruefergebnisse FROM 'file'`) into
//       the history table of a freshly set-up database (primary key and the
//       index on Zeit, as the migration finds them);
//   (b) migrate: `r5d migrate --data-dir DIR --database URL` as a process into
//       another empty database (set up by it), from launch to exit;
// and prints both side by side with their ratio, and how often the
// migration's progress lines came on stderr (the longest gap between two).
// With --keep DIR the data folder is kept in DIR (made only when empty).

#include <sqlite3.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "store/DataFolder.h"
#include "store/Datenbank.h"
#include "store/PgCopy.h"
#include "store/Serverschema.h"
#include "support/PgCluster.h"

namespace {

const char* const Spalten =
    "Nr, Projektnummer, Projektname, Kunde, Pruefer, Platz, Serie, Folge, Zeit, Urteil, Detail";

bool fuellen(const QString& dir, int zeilen, QString* fehler) {
  if (!initDataFolder(dir, fehler)) return false;
  auto db = Datenbank::open(databasePath(dir), fehler);
  if (!db) return false;
  return db->transaction([&] {
    return db->exec(
               QStringLiteral(
                   "WITH RECURSIVE z(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM z WHERE i + 1 < %1), "
                   "w(i, p, u) AS (SELECT i, 1 + (i * 7) % 40, (i * 7919) % 100 FROM z) "
                   "INSERT INTO Pruefergebnisse (Nr, Projektnummer, Projektname, Kunde, Pruefer, Platz, "
                   "Serie, "
                   "Folge, Zeit, Urteil, Detail) SELECT i + 1, p, printf('Kabelbaum %03d', p), "
                   "CASE p % 4 WHEN 0 THEN 'Müller GmbH' WHEN 1 THEN 'Schäfer & Söhne KG' "
                   "WHEN 2 THEN 'Acme Cable Ltd.' ELSE 'Weiß Elektrotechnik' END, "
                   "CASE i % 3 WHEN 0 THEN 'Jürgen' WHEN 1 THEN 'Administrator' ELSE 'Ana' END, 'platz-1', "
                   "printf('serie-%05d', i / 500), i % 500 + 1, "
                   "strftime('%Y-%m-%dT%H:%M:%S', '2025-01-01 06:00:00', '+' || (i * 31) || ' seconds'), "
                   "CASE WHEN u < 85 THEN 0 WHEN u < 95 THEN 1 ELSE 2 END, "
                   "CASE WHEN u < 85 THEN '' WHEN u < 90 THEN 'fehlt 1/5-2/5' "
                   "WHEN u < 93 THEN 'zusätzlich 1/7-1/8 fehlt 2/90-2/91' WHEN u < 95 THEN 'missing "
                   "1/12-2/12' "
                   "ELSE '1/5 2/5' END FROM w")
                   .arg(zeilen)) &&
           db->exec(QStringLiteral(
               "INSERT INTO Pruefergebnisse_Tage (Datum, Kunde, Projektname, Geprueft, Ok, Defekt, "
               "Wackelkontakt) SELECT substr(Zeit, 1, 10), Kunde, Projektname, count(*), sum(Urteil = 0), "
               "sum(Urteil = 1), sum(Urteil = 2) FROM Pruefergebnisse GROUP BY 1, 2, 3"));
  });
}

// The history of the file in COPY's text format, into `ziel`.
bool copyDatei(const QString& mdb, const QString& ziel, QString* fehler) {
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(mdb.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    *fehler = QString::fromUtf8(sqlite3_errmsg(h));
    sqlite3_close(h);
    return false;
  }
  QFile f(ziel);
  if (!f.open(QIODevice::WriteOnly)) {
    *fehler = f.errorString();
    sqlite3_close(h);
    return false;
  }
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h,
                     QStringLiteral("SELECT %1 FROM Pruefergebnisse ORDER BY rowid")
                         .arg(QLatin1String(Spalten))
                         .toUtf8()
                         .constData(),
                     -1, &st, nullptr);
  QByteArray puffer;
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      if (i) puffer.append('\t');
      if (sqlite3_column_type(st, i) == SQLITE_NULL)
        puffer.append("\\N");
      else
        PgCopy::escape(puffer, reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                       std::size_t(sqlite3_column_bytes(st, i)));
    }
    puffer.append('\n');
    if (puffer.size() > (1 << 20)) {
      f.write(puffer);
      puffer.clear();
    }
  }
  f.write(puffer);
  sqlite3_finalize(st);
  sqlite3_close(h);
  f.close();
  // The server may run as another user (nobody, when we are root).
  f.setPermissions(f.permissions() | QFileDevice::ReadOther | QFileDevice::ReadGroup);
  return true;
}

struct Lauf {
  double copy = 0, migrate = 0;
  int zeilen = 0;             // progress lines
  double laengsteLuecke = 0;  // seconds between two, or from launch to the first
  double cpu = 0;             // the migration's own CPU seconds (user and system)
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int zeilen = 1000000, runs = 1;
  QString behalten;
  const QStringList a = app.arguments();
  for (int i = 1; i < a.size(); ++i) {
    if (a[i] == QLatin1String("--runs") && i + 1 < a.size())
      runs = std::max(1, a[++i].toInt());
    else if (a[i] == QLatin1String("--keep") && i + 1 < a.size())
      behalten = a[++i];
    else
      zeilen = std::max(1, a[i].toInt());
  }

  QString fehler;
  PgCluster* cluster = PgCluster::instanz(&fehler);
  if (!cluster) {
    std::fprintf(stderr, "migrate_bench: no private cluster: %s\n", qPrintable(fehler));
    return 1;
  }
  std::printf("private cluster started in %.1f s (%s)\n", cluster->startSekunden(),
              qPrintable(cluster->socketOrdner()));

  QTemporaryDir tmp;
  // Readable by the server's user: it reads the COPY file itself.
  QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadOther | QFileDevice::ExeOther |
                                        QFileDevice::ReadGroup | QFileDevice::ExeGroup);
  const QString dir = behalten.isEmpty() ? QDir(tmp.path()).filePath(QStringLiteral("platz")) : behalten;
  QDir().mkpath(dir);
  if (!QFileInfo::exists(databasePath(dir))) {
    QElapsedTimer t;
    t.start();
    if (!fuellen(dir, zeilen, &fehler)) {
      std::fprintf(stderr, "migrate_bench: filling the history: %s\n", qPrintable(fehler));
      return 1;
    }
    std::printf("filled %d history rows in %.1f s\n", zeilen, t.elapsed() / 1000.0);
  }
  const QString copyPfad = QDir(tmp.path()).filePath(QStringLiteral("pruefergebnisse.copy"));
  if (!copyDatei(databasePath(dir), copyPfad, &fehler)) {
    std::fprintf(stderr, "migrate_bench: COPY file: %s\n", qPrintable(fehler));
    return 1;
  }
  {
    auto db = Datenbank::open(databasePath(dir), &fehler, Datenbank::Modus::NurLesen);
    if (!db) {
      std::fprintf(stderr, "migrate_bench: %s\n", qPrintable(fehler));
      return 1;
    }
    zeilen = db->scalar(QStringLiteral("SELECT count(*) FROM Pruefergebnisse")).toInt();
    std::printf("data folder %s: %d history rows, %d day counts, Doviruvi.mdb %.1f MB; COPY file %.1f MB\n",
                qPrintable(dir), zeilen,
                db->scalar(QStringLiteral("SELECT count(*) FROM Pruefergebnisse_Tage")).toInt(),
                QFileInfo(databasePath(dir)).size() / 1e6, QFileInfo(copyPfad).size() / 1e6);
  }

  std::vector<Lauf> laeufe;
  for (int run = 0; run < runs; ++run) {
    Lauf l;
    // (a) the server's own COPY into the set-up history table.
    {
      const QString name = cluster->neueDatenbank();
      QSqlDatabase db = cluster->verbinden(name);
      const QString verbindung = db.connectionName();
      if (Serverschema::einrichten(db, &fehler) != Serverschema::Ergebnis::Angelegt) {
        std::fprintf(stderr, "migrate_bench: schema: %s\n", qPrintable(fehler));
        return 1;
      }
      QSqlQuery q(db);
      QElapsedTimer t;
      t.start();
      if (!q.exec(
              QStringLiteral("COPY Pruefergebnisse (%1) FROM '%2'").arg(QLatin1String(Spalten), copyPfad))) {
        std::fprintf(stderr, "migrate_bench: COPY: %s\n", qPrintable(q.lastError().text()));
        return 1;
      }
      l.copy = t.nsecsElapsed() / 1e9;
      q.clear();
      db.close();
      db = QSqlDatabase();
      QSqlDatabase::removeDatabase(verbindung);
    }
    // (b) r5d migrate into an empty database.
    {
      const QString name = cluster->neueDatenbank();
      const QString url =
          QStringLiteral("postgresql:///%1?host=%2&user=%3")
              .arg(name, QString::fromLatin1(QUrl::toPercentEncoding(cluster->socketOrdner())),
                   PgCluster::benutzer());
      // The migration writes datenbank.ini into the folder; the next run needs it gone.
      QFile::remove(QDir(dir).filePath(QStringLiteral("datenbank.ini")));
      QProcess p;
      p.setReadChannel(QProcess::StandardError);
      const auto kinderCpu = [] {
        rusage r{};
        getrusage(RUSAGE_CHILDREN, &r);
        return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
      };
      const double cpuVorher = kinderCpu();
      QElapsedTimer t;
      t.start();
      p.start(QStringLiteral(R5D_BINARY),
              {"migrate", "--data-dir", dir, "--database", url, "--bench", "platz-1"});
      double letzte = 0;
      QByteArray rest, letzteZeile;
      const auto lesen = [&] {
        rest += p.readAllStandardError();
        int nl;
        while ((nl = rest.indexOf('\n')) >= 0) {
          const double jetzt = t.nsecsElapsed() / 1e9;
          l.laengsteLuecke = std::max(l.laengsteLuecke, jetzt - letzte);
          letzte = jetzt;
          letzteZeile = rest.left(nl);
          rest.remove(0, nl + 1);
          ++l.zeilen;
        }
      };
      while (!p.waitForFinished(20)) lesen();
      lesen();
      l.migrate = t.nsecsElapsed() / 1e9;
      l.cpu = kinderCpu() - cpuVorher;
      if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "migrate_bench: r5d migrate failed:\n%s%s\n", letzteZeile.constData(),
                     rest.constData());
        return 1;
      }
      QFile::remove(QDir(dir).filePath(QStringLiteral("datenbank.ini")));
    }
    std::printf(
        "run %d: COPY %.2f s   migrate %.2f s   ratio %.2f   (migrate's own CPU %.2f s; %d progress lines, "
        "longest gap %.2f s)\n",
        run + 1, l.copy, l.migrate, l.migrate / l.copy, l.cpu, l.zeilen, l.laengsteLuecke);
    std::fflush(stdout);
    laeufe.push_back(l);
  }
  if (runs > 1) {
    const auto median = [&](double Lauf::*f) {
      std::vector<double> v;
      for (const Lauf& l : laeufe) v.push_back(l.*f);
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    std::printf("median of %d: COPY %.2f s   migrate %.2f s   ratio %.2f\n", runs, median(&Lauf::copy),
                median(&Lauf::migrate), median(&Lauf::migrate) / median(&Lauf::copy));
  }
  return 0;
}
