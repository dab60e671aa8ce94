// Fills the test history of a fresh data folder with N results (through the
// same call a test series makes, a transaction per 10,000 rows), then times
// the per-day counts and the most frequent defect contacts over everything
// and with filters, and `r5d stats` / `r5d stats --csv` as a process, each
// run several times (best and median are printed).
//
//   history_bench [RESULTS] [DAYS] [DIR]   defaults 1000000 results over 730 days;
//                                         DIR keeps the folder (filled only when empty)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "store/DataFolder.h"
#include "store/Datenbank.h"
#include "store/Pruefergebnisse.h"

namespace {

void messen(const char* was, int mal, const std::function<std::size_t()>& fn) {
  std::vector<double> ms;
  std::size_t n = 0;
  for (int i = 0; i < mal; ++i) {
    QElapsedTimer t;
    t.start();
    n = fn();
    ms.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-52s best %8.1f ms  median %8.1f ms  (%zu lines)\n", was, ms.front(), ms[ms.size() / 2], n);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList a = app.arguments();
  // The first two arguments go through toInt, so anything that is not a number gives 0 results or
  // 0 days.
  const int anzahl = a.size() > 1 ? a[1].toInt() : 1000000;
  const int tage = a.size() > 2 ? a[2].toInt() : 730;
  QTemporaryDir tmp;
  // When DIR is given, the temporary folder is still made but never used.
  const QString dir = a.size() > 3 ? a[3] : tmp.path();
  QDir().mkpath(dir);
  QString err;
  // A data folder is set up only when its database file does not exist yet, so a kept DIR is
  // reused as it stands.
  if (!QFileInfo::exists(databasePath(dir)) && !initDataFolder(dir, &err)) {
    std::fprintf(stderr, "%s\n", qPrintable(err));
    return 1;
  }
  auto db = Datenbank::open(databasePath(dir), &err);
  if (!db) {
    std::fprintf(stderr, "%s\n", qPrintable(err));
    return 1;
  }
  Pruefergebnisse p(*db);
  const int schon = db->scalar("SELECT COUNT(*) FROM Pruefergebnisse").toInt();
  // The fill runs only on an empty history; a kept folder's rows are neither added to nor
  // replaced.
  if (schon == 0) {
    // 4 customers, 20 projects; 85 % OK, 10 % defect, 5 % loose contact.
    QRandomGenerator rng(42);
    const QDateTime start(QDate(2025, 1, 1), QTime(6, 0));
    const QString details[] = {"fehlt 1/5-2/5", "zusätzlich 1/7-1/8", "fehlt 1/5-2/5 zusätzlich 2/90-2/91",
                               "missing 1/12-2/12"};
    QElapsedTimer t;
    t.start();
    const int block = 10000;
    // One transaction per block of 10,000 rows, the last block cut at anzahl: 25,000 results give
    // 0–9,999, 10,000–19,999 and 20,000–24,999.
    for (int i = 0; i < anzahl; i += block) {
      const bool ok = db->transaction([&] {
        for (int j = i; j < std::min(anzahl, i + block); ++j) {
          Pruefergebnisse::Ergebnis e;
          const int projekt = int(rng.bounded(20));
          e.projektNr = projekt + 1;
          e.projekt = QStringLiteral("Kabel%1").arg(projekt + 1);
          e.kunde = QStringLiteral("Kunde %1").arg(projekt % 4 + 1);
          e.pruefer = QStringLiteral("Administrator");
          e.platz = QStringLiteral("bank-1");
          // Series of 500 results each, numbered 1..500 within the series: j = 1234 gives serie-2,
          // Folge 235.
          e.serie = QStringLiteral("serie-%1").arg(j / 500);
          e.folge = j % 500 + 1;
          // Spread evenly over the days, in time order.
          e.zeit = start.addSecs(qint64(j) * tage * 86400 / anzahl % (qint64(tage) * 86400));
          // w runs 0..99: 0–84 is OK, 85–94 defect, 95–99 loose contact.
          const int w = int(rng.bounded(100));
          e.urteil = w < 85   ? Pruefergebnisse::Urteil::OK
                     : w < 95 ? Pruefergebnisse::Urteil::Defekt
                              : Pruefergebnisse::Urteil::Wackelkontakt;
          if (e.urteil == Pruefergebnisse::Urteil::Defekt) e.detail = details[rng.bounded(4)];
          if (e.urteil == Pruefergebnisse::Urteil::Wackelkontakt) e.detail = QStringLiteral("1/5 2/5");
          // A failed entry ends the block's callback with false, and the program then exits with
          // the database's last error.
          if (!p.eintragen(e)) return false;
        }
        return true;
      });
      if (!ok) {
        std::fprintf(stderr, "insert failed: %s\n", qPrintable(db->lastError()));
        return 1;
      }
    }
    const double s = double(t.elapsed()) / 1000.0;
    std::printf("filled %d results over %d days in %.1f s (%.0f rows/s)\n", anzahl, tage, s, anzahl / s);
  }
  // The per-day and per-day contact tables are printed next to the history count to show how much
  // they condense it.
  std::printf("history rows %d, per-day rows %d, per-day contact rows %d, file %.1f MB\n",
              db->scalar("SELECT COUNT(*) FROM Pruefergebnisse").toInt(),
              db->scalar("SELECT COUNT(*) FROM Pruefergebnisse_Tage").toInt(),
              db->scalar("SELECT COUNT(*) FROM Pruefergebnisse_Fehlerstellen").toInt(),
              double(QFileInfo(databasePath(dir)).size()) / 1e6);

  const int mal = 7;
  using F = Pruefergebnisse::Filter;
  const F alles{};
  // The fields read in the order customer, project, from, to. The customer is given in lower case
  // while the fill writes "Kunde 3".
  const F projekt{{}, "Kabel7", {}, {}};
  const F kunde{"kunde 3", {}, {}, {}};
  const F monat{{}, {}, QDate(2025, 6, 1), QDate(2025, 6, 30)};
  messen("tage, per day and project, everything", mal, [&] { return p.tage(alles, true).size(); });
  messen("tage, per day, everything", mal, [&] { return p.tage(alles, false).size(); });
  messen("tage, one project", mal, [&] { return p.tage(projekt, true).size(); });
  messen("tage, one customer (letter case aside)", mal, [&] { return p.tage(kunde, true).size(); });
  messen("tage, one month", mal, [&] { return p.tage(monat, true).size(); });
  messen("haeufigsteFehler 10, everything", mal, [&] { return p.haeufigsteFehler(alles, 10).size(); });
  messen("haeufigsteFehler 10, one project", mal, [&] { return p.haeufigsteFehler(projekt, 10).size(); });
  messen("haeufigsteFehler 10, one month", mal, [&] { return p.haeufigsteFehler(monat, 10).size(); });
  // Only three runs here, and the count comes from the callback, one call per row.
  messen("liste, one month (rows read one by one)", 3, [&] {
    std::size_t n = 0;
    p.liste(monat, [&](const Pruefergebnisse::Ergebnis&) { ++n; });
    return n;
  });
  // The database is closed before the r5d processes open the same file.
  db.reset();

  // Each call of the returned closure starts a fresh r5d, waits up to 60 s and returns the count
  // of output lines; args is copied into the closure so it outlives the temporary list.
  const auto prozess = [&](const QStringList& args) {
    return [args] {
      QProcess r;
      r.start(QStringLiteral(R5D_BINARY), args);
      r.waitForFinished(60000);
      if (r.exitCode() != 0) std::fprintf(stderr, "r5d failed: %s\n", r.readAllStandardError().constData());
      return std::size_t(r.readAllStandardOutput().count('\n'));
    };
  };
  // Process start alone is measured first, so it can be taken off the stats figures below.
  messen("r5d --version (process start alone)", mal, prozess({"--version"}));
  messen("r5d stats, everything", mal, prozess({"stats", "--data-dir", dir}));
  messen("r5d stats --csv, everything", mal, prozess({"stats", "--data-dir", dir, "--csv"}));
  messen("r5d stats --csv --project Kabel7", mal,
         prozess({"stats", "--data-dir", dir, "--csv", "--project", "Kabel7"}));
  messen("r5d stats --from/--to one month", mal,
         prozess({"stats", "--data-dir", dir, "--from", "2025-06-01", "--to", "2025-06-30"}));
  return 0;
}
