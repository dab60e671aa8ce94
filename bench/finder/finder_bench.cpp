// Measures the search for stored projects with the same connections as the
// working list, on 10,000 projects of 40 connections each: 20 of them equal
// to the learnt cable, 20 with one connection different, the rest random.
//
//   finder_bench [RUNS]   prints the first search on a database without the
//                         contact index (the index is built then), each
//                         further run and the median, in milliseconds, and
//                         for comparison one run of a join per candidate.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "common/MessageSink.h"
#include "store/Datenbank.h"
#include "store/Kabelsuche.h"

namespace {

constexpr int Projekte = 10000;
constexpr int ProVerbindungen = 40;
constexpr int Gleiche = 20;
constexpr int Fast = 20;

struct PrintSink : MessageSink {
  int show(const MessageBoxRequest& r) override {
    std::fprintf(stderr, "box: %s\n", qPrintable(r.text));
    return MsgAnswer::Ok;
  }
};

struct Zeile {
  int c1, p1, c2, p2;
};

// 40 pairs of distinct test points, each from the lower to the higher point.
std::vector<Zeile> zufallskabel(std::mt19937& rng) {
  std::vector<int> punkte(192);
  for (int i = 0; i < 192; ++i) punkte[i] = i + 1;
  std::shuffle(punkte.begin(), punkte.end(), rng);
  std::vector<Zeile> out;
  for (int i = 0; i < ProVerbindungen; ++i) {
    int a = punkte[2 * i], b = punkte[2 * i + 1];
    if (a > b) std::swap(a, b);
    const auto c = [](int tp) { return tp > 96 ? 2 : 1; };
    const auto p = [](int tp) { return tp > 96 ? tp - 96 : tp; };
    out.push_back({c(a), p(a), c(b), p(b)});
  }
  return out;
}

double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// The search as one join per candidate project, for comparison.
int jeKandidat(Datenbank& db) {
  const int n = db.scalar("SELECT COUNT(Laufnummer) FROM Verbindungen_Temp").toInt();
  RecordSet k = db.query("SELECT Projektnummer FROM Verbindungen GROUP BY Projektnummer HAVING COUNT(Laufnummer)=" +
                         QString::number(n));
  int treffer = 0;
  for (; !k.eof(); k.next()) {
    const int m = db.scalar(
                        "SELECT COUNT(Verbindungen_Temp.Laufnummer) FROM Verbindungen_Temp INNER JOIN Verbindungen ON "
                        "Verbindungen_Temp.Pin2 = Verbindungen.Pin2 AND Verbindungen_Temp.Conn2 = Verbindungen.Conn2 "
                        "AND Verbindungen_Temp.Pin1 = Verbindungen.Pin1 AND Verbindungen_Temp.Conn1 = "
                        "Verbindungen.Conn1 WHERE Verbindungen.Projektnummer= " +
                        k.value(0).toString())
                      .toInt();
    if (m == n) ++treffer;
  }
  return treffer;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, QString(argv[1]).toInt()) : 20;
  QTemporaryDir dir;
  PrintSink sink;
  QString error;
  auto db = Datenbank::create(QDir(dir.path()).filePath("Doviruvi.mdb"), &error);
  if (!db) {
    std::fprintf(stderr, "finder_bench: %s\n", qPrintable(error));
    return 1;
  }
  db->setErrorSink(&sink);

  // A database from before the contact index.
  db->exec("DROP INDEX IF EXISTS Verbindungen_Kontakte");
  std::mt19937 rng(4711);
  const std::vector<Zeile> gelernt = zufallskabel(rng);
  QElapsedTimer fill;
  fill.start();
  db->transaction([&] {
    for (int nr = 1; nr <= Projekte; ++nr) {
      std::vector<Zeile> kabel = nr <= Gleiche + Fast ? gelernt : zufallskabel(rng);
      if (nr > Gleiche && nr <= Gleiche + Fast) kabel[nr % ProVerbindungen].p2 = kabel[nr % ProVerbindungen].p2 % 96 + 1;
      db->exec("INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis) VALUES (?, ?, 0)",
               {nr, QStringLiteral("Projekt %1").arg(nr)});
      QString sql = "INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES ";
      for (const Zeile& z : kabel)
        sql += QStringLiteral("(%1, %2, %3, %4, %5),").arg(nr).arg(z.c1).arg(z.p1).arg(z.c2).arg(z.p2);
      sql.chop(1);
      db->exec(sql);
    }
    for (const Zeile& z : gelernt)
      db->exec("INSERT INTO Verbindungen_Temp VALUES (?, ?, ?, ?, ?, 0)",
               {z.c2 == 2 ? z.p2 + 96 : z.p2, z.c1, z.p1, z.c2, z.p2});
    return true;
  });
  std::printf("filled %d projects x %d connections in %.0f ms\n", Projekte, ProVerbindungen, ms(fill));

  QElapsedTimer t;
  t.start();
  std::size_t treffer = Kabelsuche(*db).GleicheKabelSuchen().size();
  std::printf("search without the index: %.1f ms, %zu matches\n", ms(t), treffer);
  // What opening an older database does once.
  t.restart();
  Kabelsuche::IndexAnlegen(*db);
  std::printf("building the index at open: %.1f ms\n", ms(t));

  Kabelsuche suche(*db);

  std::vector<double> zeiten;
  for (int i = 0; i < runs; ++i) {
    t.restart();
    treffer = suche.GleicheKabelSuchen().size();
    zeiten.push_back(ms(t));
    std::printf("run %2d: %.2f ms, %zu matches\n", i + 1, zeiten.back(), treffer);
  }
  std::sort(zeiten.begin(), zeiten.end());
  std::printf("median %.2f ms, max %.2f ms (target under 50 ms)\n", zeiten[zeiten.size() / 2], zeiten.back());

  t.restart();
  const int alt = jeKandidat(*db);
  std::printf("one join per candidate, for comparison: %.0f ms, %d matches\n", ms(t), alt);
  return treffer == static_cast<std::size_t>(Gleiche) && alt == Gleiche ? 0 : 1;
}
