// Opening a project and the finder of equal cables on a PostgreSQL server
// that holds 10,000 projects of 40 connections each (100 customers of 100
// projects; 20 projects equal to the learnt cable, 20 with one connection
// different, the rest random). The server is a private cluster started in a
// temporary folder as the store tests start theirs (tests/support/PgCluster).
//
//   server_bench [RUNS] [--explain]
//
// Prints, in milliseconds, the median and the slowest of RUNS runs of
//   - opening a project as the program does it: the project dialog lists the
//     customers and the chosen customer's projects, OK finds the project by
//     name and loads its stored list into the bench's working list, the
//     editor reads the project row (its settings) and its colours;
//   - opening it as `r5d test --project NAME` does: the project by name
//     among all customers, its row, its stored list as the nominal list;
//   - the finder: the working list (40 rows) handed to the server session
//     and the search for projects with the same connections.
// With --explain (or when a figure is over the 50 ms goal) the server's
// EXPLAIN ANALYZE of each statement is printed.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "common/AppState.h"
#include "common/MessageSink.h"
#include "store/Datenbank.h"
#include "store/Datenbankziel.h"
#include "store/Kabelsuche.h"
#include "store/Projekte.h"
#include "store/Serverschema.h"
#include "store/Speicher.h"
#include "store/Verbindungstabellen.h"
#include "support/PgCluster.h"

namespace {

constexpr int Kunden = 100;
constexpr int ProKunde = 100;
constexpr int Projekte_ = Kunden * ProKunde;
constexpr int ProVerbindungen = 40;
constexpr int Gleiche = 20;
constexpr int Fast = 20;
constexpr double Ziel = 50.0;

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

QString projektname(int nr) { return QStringLiteral("Projekt %1").arg(nr, 5, 10, QLatin1Char('0')); }
int kundeVon(int nr) { return (nr - 1) % Kunden + 1; }

struct Zeiten {
  const char* was;
  std::vector<double> ms;
  double median() const {
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    return s[s.size() / 2];
  }
  double max() const { return *std::max_element(ms.begin(), ms.end()); }
};

// EXPLAIN ANALYZE of one statement on the server connection, printed.
void erklaeren(QSqlDatabase& db, const QString& titel, const QString& sql) {
  QSqlQuery q(db);
  std::printf("\n-- %s\n", qPrintable(titel));
  if (!q.exec(QStringLiteral("EXPLAIN (ANALYZE, BUFFERS) ") + sql)) {
    std::printf("   (EXPLAIN failed: %s)\n", qPrintable(q.lastError().text()));
    return;
  }
  while (q.next()) std::printf("   %s\n", qPrintable(q.value(0).toString()));
}

// The working list of the bench into the server session, where the finder's
// statement joins it with the stored lists: a temporary table of the same
// name, seen only by this connection, filled from the local working list.
bool arbeitslisteAufServer(Datenbank& server, Datenbank& lokal) {
  const std::optional<std::vector<ConnectionRow>> zeilen =
      Verbindungstabellen(lokal).nachKontakten(Verbindungstabellen::Tabelle::Arbeitsliste);
  if (!zeilen) return false;
  // A statement of the schema cannot be prepared: run it as it is, once a session.
  static bool angelegt = false;
  QSqlQuery ddl(server.sql());
  if (!angelegt && !(angelegt = ddl.exec(QStringLiteral(
                         "CREATE TEMP TABLE Verbindungen_Temp (Laufnummer integer, "
                         "Conn1 integer, Pin1 integer, Conn2 integer, Pin2 integer, ColorRed integer)")))) {
    std::fprintf(stderr, "server_bench: %s\n", qPrintable(ddl.lastError().text()));
    return false;
  }
  return server.transaction([&] {
    if (!server.exec(QStringLiteral("DELETE FROM Verbindungen_Temp"))) return false;
    Datenbank::Anweisung ins = server.vorbereiten(
        QStringLiteral("INSERT INTO Verbindungen_Temp (Laufnummer, Conn1, Pin1, Conn2, Pin2, ColorRed) "
                       "VALUES (?, ?, ?, ?, ?, 0)"));
    for (const ConnectionRow& r : *zeilen)
      if (!ins.exec({r.Laufnummer, r.Conn1, r.Pin1, r.Conn2, r.Pin2})) return false;
    return true;
  });
}

// The finder's statement as the local file runs it, with the working list
// joined as an inner join: the server has no CROSS JOIN ... ON and picks the
// loop order itself.
const char* const FinderSql =
    "SELECT P.Projektnummer, P.Projektname, P.Verzeichnis, K.Pruefername FROM ("
    " SELECT V.Projektnummer AS Nr FROM Verbindungen_Temp T"
    " INNER JOIN Verbindungen V ON T.Pin2 = V.Pin2 AND T.Conn2 = V.Conn2"
    " AND T.Pin1 = V.Pin1 AND T.Conn1 = V.Conn1"
    " GROUP BY V.Projektnummer HAVING COUNT(T.Laufnummer) = %1) M"
    " INNER JOIN Projekte P ON P.Projektnummer = M.Nr"
    " LEFT JOIN Kunden K ON P.Verzeichnis > 0 AND K.Laufnummer = P.Verzeichnis"
    " WHERE (SELECT COUNT(W.Laufnummer) FROM Verbindungen W WHERE W.Projektnummer = M.Nr) = %1"
    " ORDER BY P.Projektnummer";

std::size_t sucheAufServer(Datenbank& server) {
  const int n = server.scalar(QStringLiteral("SELECT COUNT(Laufnummer) FROM Verbindungen_Temp")).toInt();
  return server.query(QString::fromLatin1(FinderSql).arg(n)).size();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int runs = 20;
  bool explain = false;
  for (int i = 1; i < argc; ++i) {
    if (QString(argv[i]) == QLatin1String("--explain"))
      explain = true;
    else
      runs = std::max(1, QString(argv[i]).toInt());
  }

  QString grund;
  PgCluster* cluster = PgCluster::instanz(&grund);
  if (!cluster) {
    std::fprintf(stderr, "server_bench: no private cluster: %s\n", qPrintable(grund));
    return 1;
  }
  std::printf("private cluster started in %.1f s (%s)\n", cluster->startSekunden(),
              qPrintable(cluster->socketOrdner()));
  const QString dbname = cluster->neueDatenbank();
  QSqlDatabase admin = cluster->verbinden(dbname);
  QString fehler;
  if (Serverschema::einrichten(admin, &fehler) != Serverschema::Ergebnis::Angelegt) {
    std::fprintf(stderr, "server_bench: schema: %s\n", qPrintable(fehler));
    return 1;
  }

  QTemporaryDir dir;
  PrintSink sink;
  std::unique_ptr<Datenbank> lokal = Datenbank::create(QDir(dir.path()).filePath("Doviruvi.mdb"), &fehler);
  Serverziel ziel;
  ziel.host = cluster->socketOrdner();
  ziel.datenbank = dbname;
  ziel.benutzer = PgCluster::benutzer();
  std::unique_ptr<Datenbank> server =
      lokal ? Datenbank::verbinden(Datenbankziel(ziel), &fehler, "B1") : nullptr;
  if (!lokal || !server) {
    std::fprintf(stderr, "server_bench: %s\n", qPrintable(fehler));
    return 1;
  }
  lokal->setErrorSink(&sink);
  server->setErrorSink(&sink);
  Speicher speicher(std::move(lokal), std::move(server));
  Datenbank& db = speicher.gemeinsam();
  Datenbank& ort = speicher.lokal();

  // The shared data: customers, projects, stored lists.
  std::mt19937 rng(4711);
  const std::vector<Zeile> gelernt = zufallskabel(rng);
  QElapsedTimer fill;
  fill.start();
  const bool gefuellt = db.transaction([&] {
    for (int k = 1; k <= Kunden; ++k)
      if (!db.exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (?, ?, '')",
                   {k, QStringLiteral("Kunde %1").arg(k)}))
        return false;
    constexpr int ProAnweisung = 50;
    for (int von = 1; von <= Projekte_; von += ProAnweisung) {
      QString p =
          "INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis, Steckertyp1, Steckertyp2, "
          "Kunde, Pruefer, NormalFarbe, Pruefzyklen, LangeKabel, Hupe, Protokoll) VALUES ";
      QString v = "INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES ";
      for (int nr = von; nr < von + ProAnweisung; ++nr) {
        std::vector<Zeile> kabel = nr <= Gleiche + Fast ? gelernt : zufallskabel(rng);
        if (nr > Gleiche && nr <= Gleiche + Fast)
          kabel[nr % ProVerbindungen].p2 = kabel[nr % ProVerbindungen].p2 % 96 + 1;
        p += QStringLiteral("(%1, '%2', %3, 1, 1, %3, 0, 255, 5, 0, 0, 1),")
                 .arg(nr)
                 .arg(projektname(nr))
                 .arg(kundeVon(nr));
        for (const Zeile& z : kabel)
          v += QStringLiteral("(%1, %2, %3, %4, %5),").arg(nr).arg(z.c1).arg(z.p1).arg(z.c2).arg(z.p2);
      }
      p.chop(1);
      v.chop(1);
      if (!db.exec(p) || !db.exec(v)) return false;
    }
    return true;
  });
  if (!gefuellt) return 1;
  QSqlQuery(db.sql()).exec(QStringLiteral("ANALYZE"));  // statistics for the planner, as autovacuum would
  std::printf("filled %d customers, %d projects x %d connections in %.0f ms\n", Kunden, Projekte_,
              ProVerbindungen, ms(fill));

  AppState state;
  Projekte projekte(db, ort);
  std::uniform_int_distribution<int> wahl(Gleiche + Fast + 1, Projekte_);
  Zeiten dialog{"open: dialog lists customers and the customer's projects", {}};
  Zeiten ok{"open: OK finds the project, stored list into the working list", {}};
  Zeiten editor{"open: editor reads the project row and its colours", {}};
  Zeiten oeffnen{"open: the whole of the three above", {}};
  Zeiten r5dtest{"open: r5d test --project NAME (by name, row, nominal list)", {}};
  Zeiten uebergabe{"finder: working list into the server session", {}};
  Zeiten suche{"finder: search over 10,000 projects", {}};
  Zeiten finder{"finder: the whole of the two above", {}};
  // The working list bound as arrays, one statement on the server.
  Zeiten programm{"finder: the program's search (Kabelsuche)", {}};
  Zeiten lokalSchreiben{"for reference: 40 rows into a working table of the local file", {}};

  std::size_t treffer = 0;
  bool richtig = true;
  for (int i = 0; i < runs; ++i) {
    const int nr = wahl(rng);
    const QString name = projektname(nr);
    const int kunde = kundeVon(nr);
    QElapsedTimer t;
    t.start();
    const bool da = projekte.vorhanden();
    const std::size_t kundenZahl = projekte.kunden().size();
    const std::vector<ProjektEintrag> liste = projekte.liste(kunde);
    dialog.ms.push_back(ms(t));
    QElapsedTimer t2;
    t2.start();
    const std::optional<int> gefunden = projekte.finden(name, kunde);
    const bool geladen = gefunden && projekte.arbeitslisteLaden(*gefunden);
    ok.ms.push_back(ms(t2));
    t2.restart();
    const std::optional<Projekt> p = projekte.laden(nr);
    const Farbwerte f = projekte.farbwerte(name, kunde);
    editor.ms.push_back(ms(t2));
    oeffnen.ms.push_back(ms(t));
    richtig = richtig && da && kundenZahl == std::size_t(Kunden) && liste.size() == ProKunde &&
              gefunden == nr && geladen && p && p->Projektname == name && f[0] == 255;

    t.restart();
    const std::vector<ProjektEintrag> ueberall = projekte.findenUeberall(name);
    const std::optional<Projekt> q =
        ueberall.size() == 1 ? projekte.laden(ueberall.front().Projektnummer) : std::nullopt;
    // The nominal list of the bench, from the stored list on the server.
    const std::vector<ConnectionRow> soll = projekte.verbindungen(nr);
    const bool sollOk =
        Verbindungstabellen(ort).ersetzen(Verbindungstabellen::Tabelle::Soll, Verbindungsliste(soll));
    r5dtest.ms.push_back(ms(t));
    richtig = richtig && q && q->Projektnummer == nr && soll.size() == ProVerbindungen && sollOk;

    // The learnt cable as the working list, then the finder.
    ort.transaction([&] {
      ort.exec("DELETE FROM Verbindungen_Temp");
      for (const Zeile& z : gelernt)
        ort.exec("INSERT INTO Verbindungen_Temp VALUES (?, ?, ?, ?, ?, 0)",
                 {z.c2 == 2 ? z.p2 + 96 : z.p2, z.c1, z.p1, z.c2, z.p2});
      return true;
    });
    t.restart();
    const bool uebergeben = arbeitslisteAufServer(db, ort);
    uebergabe.ms.push_back(ms(t));
    t2.restart();
    treffer = sucheAufServer(db);
    suche.ms.push_back(ms(t2));
    finder.ms.push_back(ms(t));
    richtig = richtig && uebergeben && treffer == std::size_t(Gleiche);
    t.restart();
    const std::size_t trefferProgramm = Kabelsuche(speicher.beide()).GleicheKabelSuchen().size();
    programm.ms.push_back(ms(t));
    richtig = richtig && trefferProgramm == std::size_t(Gleiche);

    t.restart();
    richtig =
        Verbindungstabellen(ort).ersetzen(Verbindungstabellen::Tabelle::Aktuell, Verbindungsliste(soll)) &&
        richtig;
    lokalSchreiben.ms.push_back(ms(t));
  }

  std::printf("\n%d runs, milliseconds (goal: under %.0f ms each)\n", runs, Ziel);
  bool ueberZiel = false;
  for (const Zeiten* z :
       {&dialog, &ok, &editor, &oeffnen, &r5dtest, &uebergabe, &suche, &finder, &programm, &lokalSchreiben}) {
    std::printf("  %-66s median %7.2f  max %7.2f\n", z->was, z->median(), z->max());
    if (z == &oeffnen || z == &r5dtest || z == &finder || z == &programm)
      ueberZiel = ueberZiel || z->median() >= Ziel;
  }
  std::printf("finder matches: %zu (expected %d); results %s\n", treffer, Gleiche,
              richtig ? "right" : "WRONG");

  if (explain || ueberZiel) {
    QSqlDatabase& s = db.sql();
    const int nr = wahl(rng);
    const QString name = QStringLiteral("'%1'").arg(projektname(nr));
    const QString kunde = QString::number(kundeVon(nr));
    erklaeren(s, "the customer's projects",
              "SELECT Projektnummer, Projektname, Verzeichnis FROM Projekte WHERE Verzeichnis = " + kunde +
                  " ORDER BY Projektname");
    erklaeren(s, "the project by name and customer",
              "SELECT Projektnummer FROM Projekte WHERE Projektname = " + name +
                  " COLLATE NAME_NOCASE AND Verzeichnis = " + kunde + " ORDER BY Projektnummer");
    erklaeren(s, "the project by name among all customers",
              "SELECT Projektnummer, Projektname, Verzeichnis FROM Projekte WHERE Projektname = " + name +
                  " COLLATE NAME_NOCASE ORDER BY Verzeichnis");
    erklaeren(s, "the project's colours",
              "SELECT NormalFarbe, Kurzschlussfarbe, WackelkontaktFarbe, JunctionFarbe FROM Projekte WHERE "
              "Projektname = " +
                  name + " COLLATE NAME_NOCASE ORDER BY (Verzeichnis = " + kunde + ") DESC LIMIT 1");
    erklaeren(
        s, "the stored list",
        "SELECT CASE WHEN Conn2 = 2 THEN Pin2 + 96 ELSE Pin2 END, Conn1, Pin1, Conn2, Pin2 FROM Verbindungen "
        "WHERE Projektnummer = " +
            QString::number(nr) + " ORDER BY Laufnummer");
    erklaeren(s, "the finder", QString::fromLatin1(FinderSql).arg(ProVerbindungen));
  }
  return richtig ? 0 : 1;
}
