// Several benches on one server: a private PostgreSQL cluster (started as
// the store tests start theirs), one database set up as `r5d init --database
// URL` does, and N benches, each a data folder of its own with its own
// simulated tester (r5d-sim --pace on a pseudo-terminal) and its own
// `r5d test` series, all testing the same project against the one server.
// This program plays the worker at every bench: when a cable's verdict line
// appears it pulls the cable, waits for the series to see the fixture empty,
// and plugs the next one.
//
//   server_load [--benches N] [--cables N] [--gap MS] [--kill] [--stop-server] [--outage MS]
//
// Default: 8 benches of 200 cables each. Once every bench has tested its
// cables (and waits for the last one to be pulled) the server is checked
// while the records wait for their reports:
//   - history rows (Pruefergebnisse) per bench = cables, sequence numbers of
//     each series 1..N without gaps or doubles, one series per bench;
//   - test records (Messungen) per bench = cables, their numbers unique per
//     bench in the project (each bench's report numbers its cables 1..N);
//   - the per-day counts equal the sums of the history rows;
// then every series is ended as Ctrl+C ends it (report written) and the
// reports are checked: every bench's report holds its own records, no
// record is in two reports or in none, and none is left on the server.
// Prints cables per second overall and the slowest save, taken from the
// server's statement log (log_min_duration_statement = 0; the log's
// timestamps are those of the server): a save is one transaction from its
// BEGIN to its COMMIT that writes a history row; its duration includes
// waiting for the lock on the project's record numbers.
//
// --kill: bench 1's `r5d test` is killed (SIGKILL) in the middle of its
//   series, at a random moment of a cable's test; the server must hold
//   exactly the cables it judged (history row and test record together or
//   neither) and the other benches finish unaffected.
// --stop-server: the server is stopped (pg_ctl stop -m immediate) in the
//   middle of the series and started again --outage MS later (default
//   5000); the series go on through the outage (their results wait in each
//   bench's queue and are handed in once the server is back). Checked at the
//   end: every verdict a bench printed is on the server exactly once, and
//   every bench's queue is empty.

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "store/Datenbank.h"
#include "store/Datenbankziel.h"
#include "store/Serverschema.h"
#include "support/PgCluster.h"

namespace {

const QString R5d = QStringLiteral(R5D_BINARY_DIR "/tools/r5d/r5d");
const QString R5dSim = QStringLiteral(R5D_BINARY_DIR "/tools/r5d-sim/r5d-sim");
constexpr const char* Projekt = "Kabel1";

int g_fehler = 0;
void pruefe(bool ok, const QString& was) {
  std::printf("  [%s] %s\n", ok ? "ok" : "FAIL", qPrintable(was));
  if (!ok) ++g_fehler;
}

QString pgBin() {
  const QString env = qEnvironmentVariable("R5D_PG_BIN");
  return env.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin") : env;
}

// pg_ctl on the private cluster, as its server user.
bool pgCtl(const QString& ordner, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.setStandardInputFile(QProcess::nullDevice());
  QStringList a{"-D", QDir(ordner).filePath("data")};
  a += args;
  if (geteuid() == 0)
    p.start("runuser", QStringList{"-u", "nobody", "--", pgBin() + "/pg_ctl"} + a);
  else
    p.start(pgBin() + "/pg_ctl", a);
  const bool ok = p.waitForFinished(60000) && p.exitCode() == 0;
  if (!ok) std::printf("pg_ctl %s: %s\n", qPrintable(args.join(' ')), p.readAll().constData());
  return ok;
}

struct Bank {
  int nr = 0;
  QString name;  // B1, B2, ...
  QString ordner;
  QString kabelDatei;
  std::unique_ptr<QProcess> sim;
  std::unique_ptr<QProcess> r5d;
  QTimer stecken;   // plugs the next cable after the gap
  QTimer waechter;  // a cable that got no verdict is pulled and plugged again
  int urteile = 0;  // verdict lines seen
  int wiederholt = 0;
  bool fertig = false;  // all its cables tested, the last one still plugged
  bool beendet = false;
  int exitCode = -1;
  QProcess::ExitStatus exitStatus = QProcess::NormalExit;
  QStringList zeilen;  // r5d's standard output
  QByteArray stderrText;
  QString bericht;  // the report's path, its last line
  qint64 letztesUrteilMs = 0;
};

void simBefehl(Bank& b, const QByteArray& cmd) {
  if (b.sim && b.sim->state() == QProcess::Running) b.sim->write(cmd + "\n");
}

// The rows of one statement as text lists.
std::vector<QStringList> zeilen(QSqlDatabase& db, const QString& sql) {
  std::vector<QStringList> out;
  QSqlQuery q(db);
  if (!q.exec(sql)) {
    pruefe(false, QStringLiteral("%1: %2").arg(sql, q.lastError().text()));
    return out;
  }
  while (q.next()) {
    QStringList z;
    for (int i = 0; i < q.record().count(); ++i) z << q.value(i).toString();
    out.push_back(z);
  }
  return out;
}
QString wert(QSqlDatabase& db, const QString& sql) {
  const auto z = zeilen(db, sql);
  return z.empty() || z[0].isEmpty() ? QString() : z[0][0];
}

// Saves (BEGIN .. COMMIT with a history row) in the server's statement log:
// count and durations in ms per application name (the bench).
struct Speicherzeiten {
  std::map<QString, std::vector<double>> proBank;
};
Speicherzeiten speicherzeitenLesen(const QString& logPfad) {
  Speicherzeiten out;
  QFile f(logPfad);
  if (!f.open(QIODevice::ReadOnly)) return out;
  // "2026-12-13 13:50:01.123 UTC [1234] B1 LOG:  duration: 0.123 ms  statement: BEGIN"
  static const QRegularExpression re(
      QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}) \\S+ \\[(\\d+)\\] (\\S*) LOG:  "
                     "duration: ([0-9.]+) ms  "
                     "(?:statement|execute [^:]*): (.*)$"));
  struct Offen {
    double beginn = 0;
    bool speichert = false;
    bool offen = false;
  };
  std::map<QString, Offen> proPid;
  while (!f.atEnd()) {
    const QString zeile = QString::fromUtf8(f.readLine()).trimmed();
    const QRegularExpressionMatch m = re.match(zeile);
    if (!m.hasMatch()) continue;
    const QDateTime t = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    const double ende = t.toMSecsSinceEpoch();
    const double dauer = m.captured(4).toDouble();
    const QString sql = m.captured(5).trimmed();
    Offen& o = proPid[m.captured(2)];
    if (sql.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0) {
      o = Offen{ende - dauer, false, true};
    } else if (sql.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0) {
      if (o.offen && o.speichert) out.proBank[m.captured(3)].push_back(ende - o.beginn);
      o = Offen{};
    } else if (sql.compare(QLatin1String("ROLLBACK"), Qt::CaseInsensitive) == 0) {
      o = Offen{};
    } else if (o.offen && sql.contains(QLatin1String("INSERT INTO Pruefergebnisse "), Qt::CaseInsensitive)) {
      o.speichert = true;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int bankZahl = 8, kabel = 200, luecke = 500, ausfallMs = 5000;
  bool toeten = false, serverStoppen = false;
  const QStringList args = app.arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == "--benches" && i + 1 < args.size())
      bankZahl = std::max(1, args[++i].toInt());
    else if (a == "--cables" && i + 1 < args.size())
      kabel = std::max(1, args[++i].toInt());
    else if (a == "--gap" && i + 1 < args.size())
      luecke = std::max(50, args[++i].toInt());
    else if (a == "--kill")
      toeten = true;
    else if (a == "--stop-server")
      serverStoppen = true;
    else if (a == "--outage" && i + 1 < args.size())
      ausfallMs = std::max(0, args[++i].toInt());
    else {
      std::fprintf(stderr,
                   "usage: server_load [--benches N] [--cables N] [--gap MS] [--kill] [--stop-server] "
                   "[--outage MS]\n");
      return 2;
    }
  }
  if (toeten && bankZahl < 2) bankZahl = 2;

  QString grund;
  PgCluster* cluster = PgCluster::instanz(&grund);
  if (!cluster) {
    std::fprintf(stderr, "server_load: no private cluster: %s\n", qPrintable(grund));
    return 1;
  }
  const QString socket = cluster->socketOrdner();
  // Every statement into the log with its duration, the bench as application name.
  // A commit the server acknowledged survives its stop as on a real server
  // (the test cluster runs with synchronous_commit off for speed).
  for (const char* s : {"ALTER SYSTEM SET synchronous_commit = on", "ALTER SYSTEM SET log_min_duration_statement = 0",
                        "ALTER SYSTEM SET log_line_prefix = '%m [%p] %a '", "SELECT pg_reload_conf()"})
    if (!cluster->verwalten(QString::fromLatin1(s), &grund)) {
      std::fprintf(stderr, "server_load: %s: %s\n", s, qPrintable(grund));
      return 1;
    }
  const QString dbname = cluster->neueDatenbank();
  Serverziel ziel;
  ziel.host = socket;
  ziel.datenbank = dbname;
  ziel.benutzer = PgCluster::benutzer();
  const QString url = ziel.text();
  std::printf("server: %s\n", qPrintable(url));

  QTemporaryDir arbeit;
  arbeit.setAutoRemove(qEnvironmentVariable("R5D_LOAD_KEEP") != QLatin1String("1"));
  if (!arbeit.autoRemove()) std::printf("work folder kept: %s\n", qPrintable(arbeit.path()));

  // Does this r5d set up the server itself?
  QProcess hilfe;
  hilfe.start(R5d, {"init", "--help"});
  hilfe.waitForFinished(10000);
  const bool initKannServer = hilfe.readAll().contains("--database");

  std::vector<std::unique_ptr<Bank>> banken;
  for (int i = 1; i <= bankZahl; ++i) {
    auto b = std::make_unique<Bank>();
    b->nr = i;
    b->name = QStringLiteral("B%1").arg(i);
    b->ordner = QDir(arbeit.path()).filePath(QStringLiteral("D%1").arg(i));
    QProcess init;
    init.setProcessChannelMode(QProcess::MergedChannels);
    if (initKannServer)
      init.start(R5d, {"init", "--data-dir", b->ordner, "--database", url, "--bench", b->name});
    else
      init.start(R5d, {"init", "--data-dir", b->ordner});
    init.waitForFinished(60000);
    if (init.exitCode() != 0) {
      std::fprintf(stderr, "server_load: r5d init for %s: %s\n", qPrintable(b->name),
                   init.readAll().constData());
      return 1;
    }
    if (!initKannServer) {
      // The server's tables as `r5d init --database URL` sets them up, and the
      // folder's datenbank.ini naming the server and the bench.
      if (i == 1) {
        QSqlDatabase s = cluster->verbinden(dbname);
        const Serverschema::Ergebnis e = Serverschema::einrichten(s, &grund);
        s.close();
        if (e != Serverschema::Ergebnis::Angelegt) {
          std::fprintf(stderr, "server_load: schema: %s\n", qPrintable(grund));
          return 1;
        }
      }
      QFile ini(QDir(b->ordner).filePath(Datenbankziel::IniName));
      if (!ini.open(QIODevice::WriteOnly | QIODevice::Text)) return 1;
      QTextStream(&ini) << "[server]\nurl=" << url << "\n\n[bench]\nname=" << b->name << "\n";
    }
    // The tester on port 1 of the bench's own folder, English lines.
    {
      std::unique_ptr<Datenbank> lokal = Datenbank::open(QDir(b->ordner).filePath("Doviruvi.mdb"), &grund);
      if (!lokal || !lokal->exec("UPDATE SystemProperties SET ComAutomatisch=0, Comport=1, Language=2")) {
        std::fprintf(stderr, "server_load: %s: %s\n", qPrintable(b->ordner), qPrintable(grund));
        return 1;
      }
    }
    b->kabelDatei = QDir(b->ordner).filePath("kabel.txt");
    QFile k(b->kabelDatei);
    if (!k.open(QIODevice::WriteOnly)) return 1;
    for (int p = 1; p <= 10; ++p) k.write(QStringLiteral("1/%1 2/%1\n").arg(p).toUtf8());
    banken.push_back(std::move(b));
  }
  std::printf("%d benches set up (%s)\n", bankZahl,
              initKannServer ? "r5d init --database URL --bench NAME"
                             : "Serverschema directly, datenbank.ini written");

  // The project every bench tests: on the server.
  QSqlDatabase pruef = cluster->verbinden(dbname);
  {
    QSqlQuery q(pruef);
    bool ok = q.exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (3, 'Kunde', '')") &&
              q.exec(
                  "INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis, Steckertyp1, Steckertyp2, "
                  "Kunde, Pruefer, Protokoll, Pruefzyklen) VALUES (7, 'Kabel1', 3, 1, 1, 3, 0, 1, 5)");
    for (int p = 1; ok && p <= 10; ++p)
      ok = q.exec(
          QStringLiteral("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (7, 1, "
                         "%1, 2, %1)")
              .arg(p));
    if (!ok) {
      std::fprintf(stderr, "server_load: project: %s\n", qPrintable(q.lastError().text()));
      return 1;
    }
  }

  QElapsedTimer uhr;
  uhr.start();
  std::mt19937 rng(std::random_device{}());
  int fertige = 0, beendete = 0;
  bool getoetet = false, gestoppt = false, allesFertig = false, neuGestartet = false;
  int getoetetNach = 0;  // verdict lines bench 1 printed before its kill
  qint64 erstesStartMs = 0, letztesUrteilMs = 0;
  const int toetenNach = std::max(1, kabel / 3);
  const int stoppenNach = std::max(1, kabel / 3);

  const auto alleBeendet = [&] { return beendete == bankZahl; };

  for (auto& bp : banken) {
    Bank* const pb = bp.get();
    Bank& b = *pb;
    b.sim = std::make_unique<QProcess>();
    b.sim->setProcessChannelMode(QProcess::MergedChannels);
    b.sim->start(R5dSim, {"--data-dir", b.ordner, "--port", "1", "--pace", "--cable", b.kabelDatei});
    if (!b.sim->waitForStarted(5000) || !b.sim->waitForReadyRead(5000)) {
      std::fprintf(stderr, "server_load: r5d-sim of %s did not start\n", qPrintable(b.name));
      return 1;
    }
    QObject::connect(b.sim.get(), &QProcess::readyRead, [pb] { pb->sim->readAll(); });

    b.stecken.setSingleShot(true);
    b.stecken.setInterval(luecke);
    QObject::connect(&b.stecken, &QTimer::timeout, [pb] {
      simBefehl(*pb, "plug " + pb->kabelDatei.toUtf8());
      pb->waechter.start();
    });
    b.waechter.setSingleShot(true);
    b.waechter.setInterval(15000);
    QObject::connect(&b.waechter, &QTimer::timeout, [pb, luecke] {
      // No verdict: the series may have missed the empty fixture.
      ++pb->wiederholt;
      simBefehl(*pb, "unplug");
      pb->stecken.start(2 * luecke);
    });

    b.r5d = std::make_unique<QProcess>();
    QProcess* r = b.r5d.get();
    QObject::connect(r, &QProcess::readyReadStandardError,
                     [pb] { pb->stderrText += pb->r5d->readAllStandardError(); });
    QObject::connect(r, &QProcess::readyReadStandardOutput, [&, r, pb] {
      Bank& b = *pb;
      while (r->canReadLine()) {
        const QString z = QString::fromUtf8(r->readLine()).trimmed();
        b.zeilen << z;
        static const QRegularExpression urteil(QStringLiteral("^\\d{5} (OK|DEFECT|LOOSE CONTACT)"));
        if (!urteil.match(z).hasMatch()) {
          b.bericht = z;
          continue;
        }
        ++b.urteile;
        b.waechter.stop();
        b.letztesUrteilMs = uhr.elapsed();
        letztesUrteilMs = std::max(letztesUrteilMs, b.letztesUrteilMs);
        if (b.urteile >= kabel) {
          // Its cables are tested: the last one stays plugged, so the series
          // waits until every bench is done and the server is checked.
          b.fertig = true;
          if (++fertige == bankZahl - (getoetet ? 1 : 0)) allesFertig = true;
          continue;
        }
        simBefehl(b, "unplug");
        b.stecken.start(luecke);
        if (toeten && b.nr == 1 && b.urteile == toetenNach && !getoetet) {
          // Somewhere in the next cable's test: plugging, measuring or saving.
          const int nach = luecke + std::uniform_int_distribution<int>(0, 900)(rng);
          QTimer::singleShot(nach, [&, r, pb, nach] {
            Bank& b = *pb;
            getoetetNach = b.urteile;
            ::kill(static_cast<pid_t>(r->processId()), SIGKILL);
            getoetet = true;
            std::printf("bench %s killed (SIGKILL) %d ms after its verdict %d\n", qPrintable(b.name), nach,
                        getoetetNach);
            std::fflush(stdout);
          });
        }
        if (serverStoppen && b.nr == 1 && b.urteile == stoppenNach && !gestoppt) {
          gestoppt = true;
          const int nach = luecke + std::uniform_int_distribution<int>(0, 900)(rng);
          QTimer::singleShot(nach, [&, nach] {
            std::printf("server stopped (pg_ctl stop -m immediate) %d ms after bench B1's verdict %d\n", nach,
                        stoppenNach);
            std::fflush(stdout);
            pgCtl(socket, {"stop", "-m", "immediate"});
            QTimer::singleShot(ausfallMs, [&] {
              const bool ok = pgCtl(socket, {"start", "-w", "-l", QDir(socket).filePath("server.log")});
              std::printf("server started again (%s) %d ms after the stop\n", ok ? "ok" : "FAILED", ausfallMs);
              std::fflush(stdout);
              neuGestartet = ok;
            });
          });
        }
      }
    });
    QObject::connect(r, &QProcess::finished, [&, pb](int code, QProcess::ExitStatus st) {
      Bank& b = *pb;
      b.beendet = true;
      b.exitCode = code;
      b.exitStatus = st;
      b.stecken.stop();
      b.waechter.stop();
      ++beendete;
      if (b.nr == 1 && getoetet && !b.fertig && fertige == bankZahl - 1) allesFertig = true;
    });
    r->start(R5d, {"test", "--data-dir", b.ordner, "--project", Projekt, "--tester", "Administrator"});
    r->write("\n");  // the delivered administrator has no password
    b.waechter.start();
  }
  erstesStartMs = uhr.elapsed();
  std::printf("%d series started; each bench tests %d cables (gap after pulling a cable: %d ms)\n", bankZahl,
              kabel, luecke);
  std::fflush(stdout);

  // Runs until every bench is done (the series ride out a server stop).
  QElapsedTimer seitStopp;
  const qint64 grenze = 120000 + qint64(kabel) * 4000;
  while (!allesFertig && !alleBeendet() && uhr.elapsed() < grenze) {
    app.processEvents(QEventLoop::WaitForMoreEvents, 200);
    if (gestoppt && !seitStopp.isValid()) seitStopp.start();
  }
  const double sekunden = (letztesUrteilMs - erstesStartMs) / 1000.0;
  int urteile = 0;
  for (auto& b : banken) urteile += b->urteile;

  std::printf("\nverdicts: %d in %.1f s from the start of the series: %.2f cables per second overall\n",
              urteile, sekunden, sekunden > 0 ? urteile / sekunden : 0.0);
  for (auto& b : banken) {
    std::printf("  %s: %d verdicts, %d cables plugged again, %s\n", qPrintable(b->name), b->urteile,
                b->wiederholt,
                b->beendet ? qPrintable(QStringLiteral("ended, exit %1").arg(b->exitCode)) : "running");
    if (!b->stderrText.isEmpty())
      std::printf("    stderr: %s\n", qPrintable(QString::fromUtf8(b->stderrText).simplified().left(400)));
  }

  if (serverStoppen) {
    std::printf("\nafter the server stop (%.1f s later):\n",
                seitStopp.isValid() ? seitStopp.elapsed() / 1000.0 : 0);
    pruefe(gestoppt && neuGestartet, QStringLiteral("the server was stopped and started again"));
    for (auto& b : banken)
      if (!(toeten && b->nr == 1))
        pruefe(!b->beendet, QStringLiteral("bench %1's series went on through the outage").arg(b->name));
    for (auto& b : banken) {
      std::printf("  %s: %s; last lines: %s | stderr: %s\n", qPrintable(b->name),
                  b->beendet ? qPrintable(QStringLiteral("series ended, exit %1%2")
                                              .arg(b->exitCode)
                                              .arg(b->exitStatus == QProcess::CrashExit ? " (crashed)" : ""))
                             : "still running",
                  qPrintable(b->zeilen.mid(std::max<qsizetype>(0, b->zeilen.size() - 2)).join(" / ")),
                  qPrintable(QString::fromUtf8(b->stderrText).simplified().left(300)));
    }
    pruef.close();
    pruef.open();
  }

  // End every running series as Ctrl+C does: what waits in a bench's queue
  // is handed in, then the report is written.
  for (auto& b : banken)
    if (!b->beendet && b->r5d->state() == QProcess::Running)
      ::kill(static_cast<pid_t>(b->r5d->processId()), SIGINT);
  {
    QElapsedTimer ende;
    ende.start();
    while (!alleBeendet() && ende.elapsed() < 60000) app.processEvents(QEventLoop::WaitForMoreEvents, 200);
    for (auto& b : banken)
      if (b->r5d->state() != QProcess::NotRunning) b->r5d->waitForFinished(1000);
  }
  for (auto& b : banken)
    if (!b->stderrText.isEmpty())
      std::printf("%s's standard error:\n%s\n", qPrintable(b->name), b->stderrText.constData());
  std::printf("\nqueues of the benches:\n");
  std::map<QString, int> wartendProBank;
  for (auto& b : banken) {
    QString fehler;
    std::unique_ptr<Datenbank> lokal =
        Datenbank::open(QDir(b->ordner).filePath("Doviruvi.mdb"), &fehler, Datenbank::Modus::NurLesen);
    const int wartend =
        lokal ? lokal->scalar(QStringLiteral("SELECT COUNT(*) FROM Ergebniswarteschlange")).toInt() : -1;
    wartendProBank[b->name] = wartend;
    // A killed bench keeps what it could not hand in for its next start.
    if (toeten && b->nr == 1)
      std::printf("  bench %s (killed): %d results wait in its queue for its next start\n", qPrintable(b->name),
                  wartend);
    else
      pruefe(wartend == 0, QStringLiteral("bench %1: %2 results left in its queue").arg(b->name).arg(wartend));
  }

  // The server while the records wait for their reports.
  std::printf("\non the server:\n");
  const QString projekt = QStringLiteral("Projektnummer = 7");
  const auto serien = zeilen(pruef, QStringLiteral("SELECT Platz, Serie, count(*), min(Folge), max(Folge), "
                                                   "count(DISTINCT Folge) FROM Pruefergebnisse WHERE %1 "
                                                   "GROUP BY Platz, Serie ORDER BY Platz, min(Nr)")
                                        .arg(projekt));
  std::map<QString, int> historieProBank;
  for (const QStringList& s : serien) {
    const int n = s[2].toInt();
    historieProBank[s[0]] += n;
    if (!(s[3] == "1" && s[4].toInt() == n && s[5].toInt() == n))
      std::printf("  sequence numbers of %s: %s\n", qPrintable(s[0]),
                  qPrintable(wert(pruef, QStringLiteral("SELECT string_agg(Folge::text, ',' ORDER BY Folge) FROM "
                                                        "Pruefergebnisse WHERE Serie = '%1'")
                                             .arg(s[1]))));
    pruefe(s[3] == "1" && s[4].toInt() == n && s[5].toInt() == n,
           QStringLiteral("series %1 of bench '%2': %3 history rows, sequence %4..%5, %6 distinct")
               .arg(s[1].left(8), s[0], s[2], s[3], s[4], s[5]));
  }
  pruefe(int(serien.size()) == bankZahl,
         QStringLiteral("%1 series on the server, one per bench").arg(serien.size()));
  const auto messungen = zeilen(
      pruef,
      QStringLiteral("SELECT Platz, count(*), count(DISTINCT Nr) FROM Messungen WHERE %1 GROUP BY Platz "
                     "ORDER BY Platz")
          .arg(projekt));
  std::map<QString, int> messungenProBank;
  for (const QStringList& m : messungen) messungenProBank[m[0]] = m[1].toInt();
  const QString nrDoppelt = wert(
      pruef, QStringLiteral("SELECT count(*) - count(DISTINCT (Platz, Nr)) FROM Messungen WHERE %1").arg(projekt));
  pruefe(nrDoppelt == "0",
         QStringLiteral("test record numbers unique per bench in the project (%1 doubled)").arg(nrDoppelt));
  for (auto& bp : banken) {
    Bank& b = *bp;
    const int h = historieProBank.count(b.name) ? historieProBank[b.name] : 0;
    const int m = messungenProBank.count(b.name) ? messungenProBank[b.name] : 0;
    if (toeten && b.nr == 1) {
      // Committed before the kill: what it printed, or one more when the
      // kill came between the commit and the line.
      const int q = std::max(0, wartendProBank[b.name]);
      pruefe(
          (h + q == getoetetNach || h + q == getoetetNach + 1) && m == h,
          QStringLiteral("killed bench %1: %2 history rows and %3 queued on the bench, %4 test records, %5 "
                         "verdict lines printed before the kill")
              .arg(b.name)
              .arg(h)
              .arg(q)
              .arg(m)
              .arg(getoetetNach));
      continue;
    }
    // Every verdict printed is on the server once (the sequence check
    // above rules out doubles), the outage or not; the test records went
    // into the bench's report (checked below).
    pruefe(h == b.urteile && h == kabel,
           QStringLiteral("bench %1: %2 verdicts printed, %3 history rows on the server (expected %4)")
               .arg(b.name)
               .arg(b.urteile)
               .arg(h)
               .arg(kabel));
    (void)m;
  }
  const auto tage = zeilen(
      pruef,
      QStringLiteral(
          "SELECT T.Datum, T.Geprueft, T.Ok, T.Defekt, T.Wackelkontakt, S.n, S.ok, S.defekt, S.wackel FROM "
          "Pruefergebnisse_Tage T FULL JOIN (SELECT substr(Zeit, 1, 10) AS Datum, Kunde, Projektname, "
          "count(*) AS n, count(*) FILTER (WHERE Urteil = 0) AS ok, count(*) FILTER (WHERE Urteil = 1) AS "
          "defekt, count(*) FILTER (WHERE Urteil = 2) AS wackel FROM Pruefergebnisse GROUP BY 1, 2, 3) S "
          "ON S.Datum = T.Datum AND S.Kunde = T.Kunde AND S.Projektname = T.Projektname"));
  for (const QStringList& t : tage)
    pruefe(t.size() == 9 && t[1] == t[5] && t[2] == t[6] && t[3] == t[7] && t[4] == t[8],
           QStringLiteral("day %1: counted %2 tested / %3 ok / %4 defect / %5 loose; rows %6 / %7 / %8 / %9")
               .arg(t.value(0), t.value(1), t.value(2), t.value(3), t.value(4), t.value(5), t.value(6),
                    t.value(7), t.value(8)));
  pruefe(!tage.empty(), QStringLiteral("per-day counts present"));

  // The slowest save, from the server's log.
  const Speicherzeiten sz = speicherzeitenLesen(QDir(socket).filePath("server.log"));
  double slowest = 0;
  QString slowestBank;
  std::vector<double> alle;
  for (const auto& [bank, zeiten] : sz.proBank)
    for (double z : zeiten) {
      alle.push_back(z);
      if (z > slowest) slowest = z, slowestBank = bank;
    }
  std::sort(alle.begin(), alle.end());
  if (!alle.empty())
    std::printf(
        "\nsaves in the server log: %zu; median %.1f ms, 99th percentile %.1f ms, slowest %.1f ms (bench "
        "%s)\n",
        alle.size(), alle[alle.size() / 2], alle[std::min(alle.size() - 1, alle.size() * 99 / 100)], slowest,
        qPrintable(slowestBank));
  else
    std::printf("\nno saves found in the server log\n");

  {
    std::printf("\nreports:\n");
    int doppelt = 0;
    for (auto& bp : banken) {
      Bank& b = *bp;
      if (toeten && b.nr == 1) continue;
      pruefe(b.beendet && b.exitCode == 0,
             QStringLiteral("bench %1 ended with exit %2").arg(b.name).arg(b.exitCode));
      QFile f(b.bericht);
      int saetze = 0;
      std::set<QString> nrIn;  // record numbers of this bench's report
      if (f.open(QIODevice::ReadOnly)) {
        static const QRegularExpression satz(QStringLiteral("^,(\\d{5}),"));
        while (!f.atEnd()) {
          const QRegularExpressionMatch m = satz.match(QString::fromLatin1(f.readLine()));
          if (!m.hasMatch()) continue;
          ++saetze;
          if (!nrIn.insert(m.captured(1)).second) ++doppelt;
        }
      }
      pruefe(saetze == kabel, QStringLiteral("bench %1: report %2 holds %3 records (expected %4)")
                                  .arg(b.name, QFileInfo(b.bericht).fileName())
                                  .arg(saetze)
                                  .arg(kabel));
    }
    pruefe(doppelt == 0, QStringLiteral("no record number twice in a report (%1 found twice)").arg(doppelt));
    const QString uebrig =
        wert(pruef, QStringLiteral("SELECT count(*) FROM Messungen WHERE %1").arg(projekt));
    const int erwartetUebrig = toeten ? historieProBank[banken[0]->name] : 0;
    pruefe(uebrig.toInt() == erwartetUebrig,
           QStringLiteral("test records left on the server after the reports: %1 (expected %2: the killed "
                          "bench's wait for its next report)")
               .arg(uebrig)
               .arg(erwartetUebrig));
  }

  for (auto& b : banken) {
    simBefehl(*b, "quit");
    if (b->sim->state() != QProcess::NotRunning && !b->sim->waitForFinished(3000)) b->sim->kill();
    if (b->r5d->state() != QProcess::NotRunning) b->r5d->kill(), b->r5d->waitForFinished(3000);
  }
  std::printf("\n%s: %d check(s) failed\n", g_fehler ? "FAILED" : "PASSED", g_fehler);
  return g_fehler ? 1 : 0;
}
