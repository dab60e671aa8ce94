// Kills the program and the r5d commands (SIGKILL) at random moments of the
// operations that write the bench's database, and checks after every kill
// that Doviruvi.mdb passes PRAGMA integrity_check and holds the state from
// before the operation or the one a complete run leaves, never a mix.
//
//   kill_at_scale BUILD_DIR [--kills N] [--ops save,import,learn,test]
//                 [--seed S] [--cables N] [--reads N] [--work DIR] [--keep]
//
// Operations (each from a fresh copy of a prepared data folder):
//   save    bench/kill/kill_save: the real main window and cable editor,
//           offscreen; a project is opened, a list imported into the editor
//           and "Speichern" stores it (old: the project's stored list and the
//           nominal list from before; new: both the imported list).
//   import  r5d import, alternately replacing a project's list and creating
//           a new project (old/new: the projects and all stored lists).
//   learn   r5d learn --reads N against r5d-sim --pace on a pseudo-terminal
//           (old: the working list and its copy from before; new: both the
//           learnt cable; also allowed: both empty, the first step of
//           learning, which empties them before the first reading).
//   test    r5d test --cables N against r5d-sim --pace, the cables plugged
//           and pulled as an operator does, the second one defect (old: no
//           new cable; new: N cables and the written report; in between: k
//           whole cables, i.e. k history rows, k test records numbered 1..k,
//           day counts that match the history row for row, the defect's
//           contact counts only with its row, and a report only with all
//           records it holds taken out of the waiting ones).
// Every table an operation does not write must be as before; a table it
// writes outside the checked groups must be as before or as after.
//
// Moments: first a complete run of each operation is measured (duration,
// and when each of its transactions opened and closed, from inotify on
// the rollback journal). Then 70 % of the kills come after a delay drawn
// uniformly over that duration, 30 % a random time after the k-th journal
// appeared (k drawn over the transactions of the operation's own write, the
// delay over that transaction's measured life): those land inside
// transactions and commits.
// A kill counts as "during" when the process left a hot journal, "before"
// when the operation's own writes had not begun, "between" when it fell
// between two of them, "after" when they were all done; a run that ended
// before its kill counts as "ended".
//
// Exit status: 0 when every check held, 1 on any integrity failure, mixed
// state or a run that could not be set up, 2 on wrong arguments.

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using Uhr = std::chrono::steady_clock;
qint64 usSeit(Uhr::time_point t0) {
  return std::chrono::duration_cast<std::chrono::microseconds>(Uhr::now() - t0).count();
}

const QString Journal = QStringLiteral("Doviruvi.mdb-journal");

struct Pfade {
  QString r5d, sim, save;
};

// ---------------------------------------------------------------------------
// Watching the journal and killing.

struct Plan {
  enum class Art { Keiner, Gleich, Journal } art = Art::Keiner;
  qint64 verzoegerungUs = 0;  // Gleich: after the start
  int journalNr = 0;          // Journal: after the k-th journal appeared (1-based)
  qint64 nachJournalUs = 0;   //          plus this
};

struct Beobachtung {
  bool getoetet = false;
  qint64 killUs = -1;
  std::vector<qint64> auf, zu;  // journal created / deleted, µs after the start
  bool heiss = false;           // a journal was left behind
};

// Watches DIR for the journal from before the start; kills the process at the
// planned moment through a pidfd (never a reused process id).
class Killer {
 public:
  explicit Killer(const QString& dir) : dir_(dir) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) inotify_add_watch(fd_, QFile::encodeName(dir).constData(), IN_CREATE | IN_DELETE);
  }
  ~Killer() {
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
    if (pidfd_ >= 0) ::close(pidfd_);
  }
  bool ok() const { return fd_ >= 0; }

  void starten(qint64 pid, Plan plan, Uhr::time_point t0) {
    t0_ = t0;
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    thread_ = std::thread([this, plan] { laufen(plan); });
  }

  // After the process has ended (and was reaped): the rest of the events and
  // whether a journal stayed.
  Beobachtung beenden() {
    ende_ = true;
    if (thread_.joinable()) thread_.join();
    lesen();
    b_.heiss = QFile::exists(QDir(dir_).filePath(Journal));
    return b_;
  }

 private:
  void lesen() {
    alignas(inotify_event) char buf[8192];
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) return;
      const qint64 jetzt = usSeit(t0_);
      for (char* p = buf; p < buf + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        if (e->len && QFile::decodeName(e->name) == Journal) {
          if (e->mask & IN_CREATE) b_.auf.push_back(jetzt);
          if (e->mask & IN_DELETE) b_.zu.push_back(jetzt);
        }
        p += sizeof(inotify_event) + e->len;
      }
    }
  }

  void laufen(Plan plan) {
    if (pidfd_ < 0) return;
    for (;;) {
      qint64 frist = -1;
      if (plan.art == Plan::Art::Gleich) frist = plan.verzoegerungUs;
      if (plan.art == Plan::Art::Journal && int(b_.auf.size()) >= plan.journalNr)
        frist = b_.auf[plan.journalNr - 1] + plan.nachJournalUs;
      const qint64 jetzt = usSeit(t0_);
      if (frist >= 0 && jetzt >= frist) {
        if (::syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0) == 0) {
          b_.getoetet = true;
          b_.killUs = usSeit(t0_);
        }
        return;
      }
      qint64 warte = 20000;
      if (frist >= 0) warte = std::min(warte, frist - jetzt);
      timespec ts{0, long(warte * 1000)};
      pollfd f[2] = {{fd_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
      ::ppoll(f, 2, &ts, nullptr);
      if (f[0].revents & POLLIN) lesen();
      if ((f[1].revents & POLLIN) || ende_) return;  // ended by itself
    }
  }

  QString dir_;
  int fd_ = -1, pidfd_ = -1;
  Uhr::time_point t0_;
  std::thread thread_;
  std::atomic<bool> ende_{false};
  Beobachtung b_;
};

// ---------------------------------------------------------------------------
// Reading a database.

struct Stand {
  bool da = false;
  QString integritaet;  // "ok" when PRAGMA integrity_check passed
  QString fehler;
  std::map<QString, QStringList> tabellen;  // rows as text, sorted
};

QString verbindungsName() {
  static int n = 0;
  return QStringLiteral("kill_at_scale_%1").arg(++n);
}

template <class F>
bool mitDatenbank(const QString& pfad, F f) {
  if (!QFile::exists(pfad)) return false;
  const QString name = verbindungsName();
  bool ok = false;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(pfad);
    if (db.open()) {
      f(db);
      ok = true;
      db.close();
    }
  }
  QSqlDatabase::removeDatabase(name);
  return ok;
}

Stand lesen(const QString& pfad) {
  Stand s;
  s.da = mitDatenbank(pfad, [&](QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA integrity_check"))) {
      s.integritaet = q.lastError().text();
      return;
    }
    QStringList zeilen;
    while (q.next()) zeilen << q.value(0).toString();
    s.integritaet = zeilen.join(QStringLiteral("; "));
    if (s.integritaet != QLatin1String("ok")) return;
    QStringList namen;
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                               "'sqlite_%' ORDER BY name"))) {
      s.fehler = q.lastError().text();
      return;
    }
    while (q.next()) namen << q.value(0).toString();
    for (const QString& t : namen) {
      QSqlQuery r(db);
      if (!r.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(t))) {
        s.fehler = r.lastError().text();
        return;
      }
      QStringList rows;
      while (r.next()) {
        QStringList w;
        for (int i = 0; i < r.record().count(); ++i)
          w << (r.value(i).isNull() ? QStringLiteral("<null>") : r.value(i).toString());
        rows << w.join(QChar(0x1f));
      }
      rows.sort();
      s.tabellen[t] = rows;
    }
  });
  if (!s.da) s.fehler = QStringLiteral("cannot open %1").arg(pfad);
  return s;
}

bool sql(const QString& pfad, const QStringList& anweisungen) {
  bool alle = true;
  const bool offen = mitDatenbank(pfad, [&](QSqlDatabase& db) {
    for (const QString& a : anweisungen) {
      QSqlQuery q(db);
      if (!q.exec(a)) {
        std::fprintf(stderr, "kill_at_scale: %s: %s\n", qPrintable(a), qPrintable(q.lastError().text()));
        alle = false;
      }
    }
  });
  return offen && alle;
}

// ---------------------------------------------------------------------------
// Files and processes.

bool schreiben(const QString& pfad, const QByteArray& inhalt) {
  QFile f(pfad);
  return f.open(QIODevice::WriteOnly) && f.write(inhalt) == inhalt.size();
}

bool kopieren(const QString& von, const QString& nach) {
  QDir(nach).removeRecursively();
  if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), von, nach}) != 0) return false;
  QDir(QDir(nach).filePath(QStringLiteral("ports"))).removeRecursively();
  return true;
}

QStringList berichte(const QString& dir) {
  QStringList out;
  QDirIterator it(QDir(dir).filePath(QStringLiteral("Protokolle")), {QStringLiteral("*.csv")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) out << it.next();
  out.sort();
  return out;
}

// A child that never outlives us.
struct Kind {
  QProcess p;
  ~Kind() {
    if (p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished(5000);
    }
  }
  QByteArray zeile(int ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (!p.canReadLine()) {
      const qint64 rest = ms - t.elapsed();
      if (rest <= 0 || p.state() == QProcess::NotRunning || !p.waitForReadyRead(int(rest))) {
        if (p.canReadLine()) break;
        return {};
      }
    }
    return p.readLine().trimmed();
  }
};

bool ausfuehren(const QString& programm, const QStringList& args, QByteArray* aus = nullptr) {
  QProcess p;
  p.start(programm, args);
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    std::fprintf(stderr, "kill_at_scale: %s %s failed: %s%s\n", qPrintable(programm),
                 qPrintable(args.join(' ')), p.readAllStandardOutput().constData(),
                 p.readAllStandardError().constData());
    return false;
  }
  if (aus) *aus = p.readAllStandardOutput();
  return true;
}

// The simulated tester on DIR's port 1.
bool simStarten(Kind& sim, const Pfade& pf, const QString& dir, const QString& kabel) {
  QStringList a{"--data-dir", dir, "--port", "1", "--pace"};
  if (!kabel.isEmpty()) a << "--cable" << kabel;
  sim.p.start(pf.sim, a);
  if (!sim.p.waitForStarted(5000)) return false;
  const QByteArray z = sim.zeile();
  if (!z.startsWith("r5d-sim: COM")) {
    std::fprintf(stderr, "kill_at_scale: r5d-sim: %s %s\n", z.constData(),
                 sim.p.readAllStandardError().constData());
    return false;
  }
  return true;
}

void simBeenden(Kind& sim) {
  if (sim.p.state() == QProcess::NotRunning) return;
  sim.p.write("quit\n");
  if (!sim.p.waitForFinished(3000)) {
    sim.p.kill();
    sim.p.waitForFinished(3000);
  }
}

// ---------------------------------------------------------------------------
// Lists.

QByteArray liste(const std::vector<std::pair<int, int>>& paare) {
  QByteArray out;
  for (auto [a, b] : paare) out += "1/" + QByteArray::number(a) + " 2/" + QByteArray::number(b) + "\n";
  return out;
}
std::vector<std::pair<int, int>> gerade(int n, int ohne = 0) {
  std::vector<std::pair<int, int>> v;
  for (int i = 1; i <= n; ++i)
    if (i != ohne) v.push_back({i, i});
  return v;
}
std::vector<std::pair<int, int>> gekreuzt(int n) {
  std::vector<std::pair<int, int>> v;
  for (int i = 1; i <= n; ++i) v.push_back({i, n + 1 - i});
  return v;
}

// ---------------------------------------------------------------------------
// Operations.

struct Lauf {
  Beobachtung b;
  qint64 dauerUs = 0;
  bool fertig = false;  // ended by itself with success
  QString fehler;       // a complete run that failed
};

struct Urteil {
  QString zustand;       // a name of the state found ("old", "new", ...)
  QStringList gemischt;  // what is neither old nor new
};

struct Operation {
  QString name;
  Pfade pf;
  QString arbeit;  // folder with the lists
  int varianten = 1;
  virtual ~Operation() = default;
  virtual bool basis(const QString& dir) = 0;
  virtual Lauf lauf(const QString& dir, int variante, const Plan& plan) = 0;
  virtual Urteil pruefen(const Stand& vorher, const Stand& nachher, const Stand& jetzt, const QString& dir,
                         const QString& basisDir) = 0;
  // Which of a complete run's journals (1-based, inclusive) are the
  // operation's own write.
  virtual std::pair<int, int> schreibJournale(int anzahl) const { return {1, anzahl}; }

  QString datei(const char* n) const { return QDir(arbeit).filePath(QString::fromLatin1(n)); }

  // A delivered database with a customer, port 1 and a project "Kabel"
  // holding 96 straight wires.
  bool grundlage(const QString& dir) {
    QDir().mkpath(dir);
    if (!ausfuehren(pf.r5d, {"init", dir})) return false;
    if (!sql(QDir(dir).filePath("Doviruvi.mdb"),
             {"UPDATE SystemProperties SET ComAutomatisch=0, Comport=1, Language=2",
              "INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (1, 'Kunde', '')"}))
      return false;
    return ausfuehren(pf.r5d, {"import", "--data-dir", dir, "--project", "Kabel", "--customer", "Kunde",
                               datei("gerade96.txt")});
  }

  // Runs `programm` as the killable process; `treiben` drives it (or does
  // nothing) until it ends.
  Lauf einfach(const QString& dir, const QString& programm, const QStringList& args, const Plan& plan,
               const std::function<void(Kind&)>& treiben = {}) {
    Lauf l;
    Killer killer(dir);
    if (!killer.ok()) {
      l.fehler = QStringLiteral("inotify");
      return l;
    }
    Kind k;
    const auto t0 = Uhr::now();
    k.p.start(programm, args);
    if (!k.p.waitForStarted(5000)) {
      l.fehler = QStringLiteral("could not start %1").arg(programm);
      return l;
    }
    killer.starten(k.p.processId(), plan, t0);
    if (treiben) treiben(k);
    // A run that hangs is ended (our own child) and counts as failed.
    const bool haengt = !k.p.waitForFinished(60000);
    if (haengt) {
      k.p.kill();
      k.p.waitForFinished(5000);
    }
    l.dauerUs = usSeit(t0);
    l.b = killer.beenden();
    if (haengt) {
      l.fehler = QStringLiteral("no end after 60 s");
      return l;
    }
    l.fertig = !l.b.getoetet && k.p.exitStatus() == QProcess::NormalExit && k.p.exitCode() == 0;
    if (!l.b.getoetet && !l.fertig)
      l.fehler = QStringLiteral("exit %1: %2%3")
                     .arg(k.p.exitCode())
                     .arg(QString::fromLocal8Bit(k.p.readAllStandardOutput()),
                          QString::fromLocal8Bit(k.p.readAllStandardError()));
    return l;
  }
};

// Tables outside `gruppe` and `frei` are each as before or as after; the
// tables of `gruppe` are together as before, as after or one of `auch`.
Urteil gruppePruefen(const Stand& vorher, const Stand& nachher, const Stand& jetzt, const QStringList& gruppe,
                     const QStringList& frei,
                     const std::map<QString, std::map<QString, QStringList>>& auch = {}) {
  Urteil u;
  QStringList alle;
  for (const auto& [t, _] : vorher.tabellen) alle << t;
  for (const auto& [t, _] : nachher.tabellen) alle << t;
  for (const auto& [t, _] : jetzt.tabellen) alle << t;
  alle.removeDuplicates();
  const auto zeilen = [](const Stand& s, const QString& t) {
    const auto it = s.tabellen.find(t);
    return it == s.tabellen.end() ? QStringList{QStringLiteral("<no table>")} : it->second;
  };
  for (const QString& t : alle) {
    if (gruppe.contains(t) || frei.contains(t)) continue;
    const QStringList j = zeilen(jetzt, t);
    if (j != zeilen(vorher, t) && j != zeilen(nachher, t))
      u.gemischt << QStringLiteral("table %1 is neither as before nor as after").arg(t);
  }
  const auto gleich = [&](const Stand& s) {
    for (const QString& t : gruppe)
      if (zeilen(jetzt, t) != zeilen(s, t)) return false;
    return true;
  };
  if (gleich(vorher)) {
    u.zustand = QStringLiteral("old");
  } else if (gleich(nachher)) {
    u.zustand = QStringLiteral("new");
  } else {
    for (const auto& [name, tabellen] : auch) {
      bool passt = true;
      for (const QString& t : gruppe)
        if (zeilen(jetzt, t) != tabellen.at(t)) passt = false;
      if (passt) u.zustand = name;
    }
    if (u.zustand.isEmpty()) {
      QStringList wie;
      for (const QString& t : gruppe)
        wie << QStringLiteral("%1 %2").arg(t).arg(zeilen(jetzt, t) == zeilen(vorher, t)    ? "old"
                                                  : zeilen(jetzt, t) == zeilen(nachher, t) ? "new"
                                                                                           : "other");
      u.gemischt << QStringLiteral("mixed: %1").arg(wie.join(", "));
    }
  }
  return u;
}

struct Speichern : Operation {
  Speichern() { name = QStringLiteral("save"); }
  bool basis(const QString& dir) override {
    // The editor has saved the project once: its stored and nominal lists
    // are what the editor leaves.
    return grundlage(dir) && ausfuehren(pf.save, {dir, "Kabel", datei("gerade96.txt")});
  }
  Lauf lauf(const QString& dir, int, const Plan& plan) override {
    return einfach(dir, pf.save, {dir, "Kabel", datei("gekreuzt96.txt")}, plan);
  }
  Urteil pruefen(const Stand& v, const Stand& n, const Stand& j, const QString&, const QString&) override {
    // Stored list and nominal list go together; the working lists are the
    // editor's scratch.
    return gruppePruefen(v, n, j, {"Verbindungen", "Verbindungen_Soll"},
                         {"Verbindungen_Temp", "Verbindungen_Temp_Old"});
  }
  std::pair<int, int> schreibJournale(int anzahl) const override { return {anzahl, anzahl}; }
};

struct Importieren : Operation {
  Importieren() {
    name = QStringLiteral("import");
    varianten = 2;
  }
  bool basis(const QString& dir) override { return grundlage(dir); }
  Lauf lauf(const QString& dir, int variante, const Plan& plan) override {
    return einfach(dir, pf.r5d,
                   {"import", "--data-dir", dir, "--project", variante == 0 ? "Kabel" : "Neu", "--customer",
                    "Kunde", datei("gekreuzt96.txt")},
                   plan);
  }
  Urteil pruefen(const Stand& v, const Stand& n, const Stand& j, const QString&, const QString&) override {
    return gruppePruefen(v, n, j, {"Projekte", "Verbindungen"}, {});
  }
  std::pair<int, int> schreibJournale(int anzahl) const override { return {anzahl, anzahl}; }
};

struct Lernen : Operation {
  int lesungen = 5;
  Lernen() { name = QStringLiteral("learn"); }
  Lauf lernen(const QString& dir, const QString& kabel, const Plan& plan) {
    Kind sim;
    Lauf l;
    if (!simStarten(sim, pf, dir, kabel)) {
      l.fehler = QStringLiteral("r5d-sim did not start");
      return l;
    }
    l = einfach(dir, pf.r5d, {"learn", "--data-dir", dir, "--reads", QString::number(lesungen)}, plan);
    simBeenden(sim);
    return l;
  }
  bool basis(const QString& dir) override {
    // The working list holds another cable, learnt before.
    if (!grundlage(dir)) return false;
    const Lauf l = lernen(dir, datei("gerade40.txt"), {});
    if (!l.fertig)
      std::fprintf(stderr, "kill_at_scale: learning the first cable: %s\n", qPrintable(l.fehler));
    return l.fertig;
  }
  Lauf lauf(const QString& dir, int, const Plan& plan) override {
    return lernen(dir, datei("gekreuzt96.txt"), plan);
  }
  Urteil pruefen(const Stand& v, const Stand& n, const Stand& j, const QString&, const QString&) override {
    std::map<QString, std::map<QString, QStringList>> auch;
    auch["emptied"] = {{"Verbindungen_Temp", {}}, {"Verbindungen_Temp_Old", {}}};
    return gruppePruefen(v, n, j, {"Verbindungen_Temp", "Verbindungen_Temp_Old"}, {}, auch);
  }
};

struct Serie : Operation {
  int kabel = 3;
  int basisNr = 0;                    // the last history row of the prepared folder
  static constexpr int LeerMs = 700;  // for the series to see the fixture empty

  Serie() { name = QStringLiteral("test"); }

  Lauf serie(const QString& dir, const Plan& plan, int anzahl) {
    Kind sim;
    Lauf l;
    if (!simStarten(sim, pf, dir, QString())) {
      l.fehler = QStringLiteral("r5d-sim did not start");
      return l;
    }
    const auto befehl = [&sim](const QByteArray& b) {
      sim.p.write(b + "\n");
      sim.zeile();
    };
    l = einfach(dir, pf.r5d,
                {"test", "--data-dir", dir, "--project", "Kabel", "--tester", "Administrator", "--cables",
                 QString::number(anzahl)},
                plan, [&](Kind& r5d) {
                  r5d.p.write("\n");  // the delivered administrator has no password
                  for (int i = 1; i <= anzahl; ++i) {
                    befehl("plug " + QFile::encodeName(datei(i == 2 ? "defekt96.txt" : "gerade96.txt")));
                    const QByteArray urteil = r5d.zeile();
                    befehl("unplug");
                    if (urteil.isEmpty()) return;  // killed (or stuck: the run's error says so)
                    QThread::msleep(LeerMs);
                  }
                });
    simBeenden(sim);
    return l;
  }
  bool basis(const QString& dir) override {
    if (!grundlage(dir)) return false;
    if (!sql(QDir(dir).filePath("Doviruvi.mdb"),
             {"UPDATE Projekte SET Protokoll=1 WHERE Projektname='Kabel'"}))
      return false;
    // One series of one cable before: history, day counts and a report exist.
    const Lauf l = serie(dir, {}, 1);
    if (!l.fertig) {
      std::fprintf(stderr, "kill_at_scale: the first series: %s\n", qPrintable(l.fehler));
      return false;
    }
    mitDatenbank(QDir(dir).filePath("Doviruvi.mdb"), [&](QSqlDatabase& db) {
      QSqlQuery q(db);
      if (q.exec("SELECT MAX(Nr) FROM Pruefergebnisse") && q.next()) basisNr = q.value(0).toInt();
    });
    return basisNr > 0;
  }
  Lauf lauf(const QString& dir, int, const Plan& plan) override { return serie(dir, plan, kabel); }

  // After a stop that left a report half put in place: the next series of
  // one cable finishes it. Its report must then hold the waiting records that
  // no report holds yet (none when `gehabt` has them) and its own cable, each
  // once, and nothing may be left waiting. An empty text when that held.
  QString naechsteSerie(const QString& dir, const QStringList& gehabt) {
    std::vector<int> warten;
    mitDatenbank(QDir(dir).filePath("Doviruvi.mdb"), [&](QSqlDatabase& db) {
      QSqlQuery q(db);
      q.exec("SELECT Nr FROM Messungen ORDER BY rowid");
      while (q.next()) warten.push_back(q.value(0).toInt());
    });
    const QStringList vorher = berichte(dir);
    const Lauf l = serie(dir, {}, 1);
    if (!l.fertig) return QStringLiteral("the next series failed: %1").arg(l.fehler);
    QStringList neu;
    for (const QString& b : berichte(dir))
      if (!vorher.contains(b)) neu << b;
    if (neu.size() != 1) return QStringLiteral("the next series wrote %1 reports").arg(neu.size());
    QStringList nummern;
    QFile f(neu[0]);
    if (f.open(QIODevice::ReadOnly))
      while (!f.atEnd()) {
        const QByteArray z = f.readLine();
        if (z.startsWith(",0")) nummern << QString::fromLatin1(z.mid(1, 5));
      }
    QStringList erwartet;
    if (gehabt.isEmpty())
      for (int nr : warten) erwartet << QStringLiteral("%1").arg(nr, 5, 10, QLatin1Char('0'));
    erwartet << QStringLiteral("%1").arg(gehabt.isEmpty() ? int(warten.size()) + 1 : 1, 5, 10,
                                         QLatin1Char('0'));
    int rest = -1, notizen = -1;
    mitDatenbank(QDir(dir).filePath("Doviruvi.mdb"), [&](QSqlDatabase& db) {
      QSqlQuery q(db);
      if (q.exec("SELECT COUNT(*) FROM Messungen") && q.next()) rest = q.value(0).toInt();
      if (q.exec("SELECT COUNT(*) FROM Berichtsvormerkungen") && q.next()) notizen = q.value(0).toInt();
    });
    if (nummern != erwartet || rest != 0 || notizen != 0)
      return QStringLiteral("the next series reported %1 (expected %2), left %3 records and %4 notes")
          .arg(nummern.join(' '), erwartet.join(' '))
          .arg(rest)
          .arg(notizen);
    return {};
  }

  Urteil pruefen(const Stand& v, const Stand& n, const Stand& j, const QString& dir,
                 const QString& basisDir) override {
    Urteil u;
    const QStringList regeln{"Pruefergebnisse", "Pruefergebnisse_Tage", "Pruefergebnisse_Fehlerstellen",
                             "Messungen", "Berichtsvormerkungen"};
    // The tables of the records are checked by the rules below; the reading
    // of the last cable is scratch; every other table is as before or after.
    u.gemischt =
        gruppePruefen(v, n, j, {}, regeln + QStringList{"Verbindungen_Aktuell", "Wackelkontakte"}).gemischt;

    struct Zeile {
      int folge, urteil;
      QString zeit, projekt, serie;
    };
    std::vector<Zeile> neu;
    std::vector<std::pair<int, int>> messungen;       // Nr, VerbindungsFehler
    std::vector<std::pair<QString, qint64>> notizen;  // a report being put in place: file, last record
    qint64 letzteZeile = 0;
    QStringList tageFehler;
    mitDatenbank(QDir(dir).filePath("Doviruvi.mdb"), [&](QSqlDatabase& db) {
      QSqlQuery q(db);
      q.exec(
          QStringLiteral("SELECT Folge, Urteil, Zeit, Projektname, Serie FROM Pruefergebnisse WHERE Nr > %1 "
                         "ORDER BY Nr")
              .arg(basisNr));
      while (q.next())
        neu.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toString(),
                       q.value(4).toString()});
      if (q.exec("SELECT Datei, Bis FROM Berichtsvormerkungen"))
        while (q.next()) notizen.push_back({q.value(0).toString(), q.value(1).toLongLong()});
      if (q.exec("SELECT MAX(rowid) FROM Messungen") && q.next()) letzteZeile = q.value(0).toLongLong();
      q.exec("SELECT Nr, VerbindungsFehler FROM Messungen ORDER BY rowid");
      while (q.next()) messungen.push_back({q.value(0).toInt(), q.value(1).toInt()});
      // Every day count is its history rows, counted again.
      q.exec(
          "SELECT T.Datum, T.Geprueft, T.Ok, T.Defekt, T.Wackelkontakt, "
          "(SELECT COUNT(*) FROM Pruefergebnisse P WHERE substr(P.Zeit,1,10)=T.Datum AND "
          "P.Projektname=T.Projektname AND P.Kunde=T.Kunde), "
          "(SELECT COUNT(*) FROM Pruefergebnisse P WHERE substr(P.Zeit,1,10)=T.Datum AND "
          "P.Projektname=T.Projektname AND P.Kunde=T.Kunde AND P.Urteil=0), "
          "(SELECT COUNT(*) FROM Pruefergebnisse P WHERE substr(P.Zeit,1,10)=T.Datum AND "
          "P.Projektname=T.Projektname AND P.Kunde=T.Kunde AND P.Urteil=1) "
          "FROM Pruefergebnisse_Tage T");
      while (q.next()) {
        const int g = q.value(1).toInt(), ok = q.value(2).toInt(), d = q.value(3).toInt(),
                  w = q.value(4).toInt();
        if (g != ok + d + w || g != q.value(5).toInt() || ok != q.value(6).toInt() || d != q.value(7).toInt())
          tageFehler << QStringLiteral("day %1: counts %2/%3/%4/%5, history %6/%7/%8")
                            .arg(q.value(0).toString())
                            .arg(g)
                            .arg(ok)
                            .arg(d)
                            .arg(w)
                            .arg(q.value(5).toInt())
                            .arg(q.value(6).toInt())
                            .arg(q.value(7).toInt());
      }
    });
    u.gemischt << tageFehler;
    const int k = int(neu.size());
    if (k > kabel) u.gemischt << QStringLiteral("%1 new history rows from a series of %2").arg(k).arg(kabel);
    bool defekt = false;
    for (int i = 0; i < k; ++i) {
      const Zeile& z = neu[i];
      if (z.folge != i + 1 || z.zeit.isEmpty() || z.projekt != QLatin1String("Kabel") ||
          z.serie != neu[0].serie)
        u.gemischt << QStringLiteral("history row %1 is not whole or not in order").arg(i + 1);
      if (z.urteil != (i + 1 == 2 ? 1 : 0))
        u.gemischt << QStringLiteral("history row %1 has verdict %2").arg(i + 1).arg(z.urteil);
      defekt = defekt || z.urteil == 1;
    }
    // The defect's contacts are counted with its row, never without.
    const auto fs = [](const Stand& s) {
      const auto it = s.tabellen.find("Pruefergebnisse_Fehlerstellen");
      return it == s.tabellen.end() ? QStringList{} : it->second;
    };
    if (fs(j) != (defekt ? fs(n) : fs(v)))
      u.gemischt << QStringLiteral("the defect's contact counts do not match its history row");

    QStringList vorherBerichte = berichte(basisDir);
    for (QString& b : vorherBerichte) b = b.mid(basisDir.size());
    QStringList neueBerichte;
    for (const QString& b : berichte(dir))
      if (!vorherBerichte.contains(b.mid(dir.size()))) neueBerichte << b;
    if (neueBerichte.size() > 1) u.gemischt << QStringLiteral("%1 new reports").arg(neueBerichte.size());
    if (!neueBerichte.isEmpty()) {
      // A report: the whole series is in it, and its records are no longer waiting.
      QFile f(neueBerichte[0]);
      int saetze = 0;
      if (f.open(QIODevice::ReadOnly))
        while (!f.atEnd())
          if (f.readLine().startsWith(",0")) ++saetze;
      if (saetze != k || k != kabel)
        u.gemischt
            << QStringLiteral("a report of %1 records after %2 of %3 cables").arg(saetze).arg(k).arg(kabel);
      if (!messungen.empty()) {
        // Stopped after the report appeared: only with the note that has the
        // next series take them out; and it must.
        const bool notiert = notizen.size() == 1 && notizen[0].first == neueBerichte[0] &&
                             notizen[0].second >= letzteZeile && int(messungen.size()) == k;
        if (!notiert)
          u.gemischt << QStringLiteral("the report is written and its %1 records still wait for the next one")
                            .arg(messungen.size());
        else if (const QString f = naechsteSerie(dir, neueBerichte); !f.isEmpty())
          u.gemischt << f;
        u.zustand = QStringLiteral("report in place, its records noted to go");
      } else if (!notizen.empty()) {
        u.gemischt << QStringLiteral("a note of a finished report is left");
      }
      if (u.zustand.isEmpty()) u.zustand = QStringLiteral("new");
    } else {
      // A note without its report: stopped before the report appeared; the
      // records stay for the next one, which the next series must show.
      if (!notizen.empty()) {
        if (notizen.size() != 1 || QFile::exists(notizen[0].first))
          u.gemischt << QStringLiteral("a note naming no missing report");
        else if (const QString f = naechsteSerie(dir, {}); !f.isEmpty())
          u.gemischt << f;
      }
      // No report: one waiting record per history row, numbered 1..k.
      bool passt = int(messungen.size()) == k;
      for (int i = 0; passt && i < k; ++i)
        passt = messungen[i].first == i + 1 && messungen[i].second == (neu[i].urteil == 1 ? 1 : 0);
      if (!passt)
        u.gemischt << QStringLiteral("%1 test records for %2 history rows").arg(messungen.size()).arg(k);
      u.zustand = k == 0 ? QStringLiteral("old") : QStringLiteral("%1 of %2 cables").arg(k).arg(kabel);
      if (!notizen.empty()) u.zustand += QStringLiteral(", report noted, not in place");
    }
    if (u.zustand.isEmpty()) u.zustand = QStringLiteral("new");
    return u;
  }
};

// ---------------------------------------------------------------------------

struct Zaehler {
  int laeufe = 0, vorher = 0, waehrend = 0, zwischen = 0, nachher = 0, beendet = 0;
  int integritaet = 0, gemischt = 0, fehlgeschlagen = 0, wiederholt = 0;
  std::map<QString, int> zustaende;
};

struct Referenz {
  Stand nachher;
  Lauf lauf;
};

void usage() {
  std::fprintf(stderr,
               "usage: kill_at_scale BUILD_DIR [--kills N] [--ops save,import,learn,test] [--seed S] "
               "[--cables N] [--reads N] [--work DIR] [--keep]\n");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (args.isEmpty() || args[0].startsWith("-")) {
    usage();
    return 2;
  }
  const QString build = QDir(args.takeFirst()).absolutePath();
  int kills = 100, cables = 3, reads = 5;
  quint64 seed = quint64(std::chrono::system_clock::now().time_since_epoch().count());
  QStringList ops{"save", "import", "learn", "test"};
  QString work;
  bool keep = false;
  while (!args.isEmpty()) {
    const QString a = args.takeFirst();
    if (a == "--keep") {
      keep = true;
      continue;
    }
    if (args.isEmpty()) {
      usage();
      return 2;
    }
    const QString v = args.takeFirst();
    bool ok = true;
    if (a == "--kills")
      kills = v.toInt(&ok);
    else if (a == "--cables")
      cables = v.toInt(&ok);
    else if (a == "--reads")
      reads = v.toInt(&ok);
    else if (a == "--seed")
      seed = v.toULongLong(&ok);
    else if (a == "--ops")
      ops = v.split(',', Qt::SkipEmptyParts);
    else if (a == "--work")
      work = v;
    else
      ok = false;
    if (!ok || kills < 0 || cables < 2 || reads < 1) {
      usage();
      return 2;
    }
  }
  const Pfade pf{build + "/tools/r5d/r5d", build + "/tools/r5d-sim/r5d-sim", build + "/bench/kill/kill_save"};
  for (const QString& p : {pf.r5d, pf.sim, pf.save})
    if (!QFileInfo(p).isExecutable()) {
      std::fprintf(stderr, "kill_at_scale: %s is not built\n", qPrintable(p));
      return 2;
    }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    const QString rt = QDir::temp().filePath(QStringLiteral("kill_at_scale-runtime-%1").arg(::getuid()));
    QDir().mkpath(rt);
    QFile::setPermissions(rt, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(rt));
  }

  QTemporaryDir tmp;
  if (work.isEmpty()) {
    if (!tmp.isValid()) return 1;
    work = tmp.path();
  }
  work = QDir(work).absolutePath();
  QDir().mkpath(work);
  const auto liste_ = [&](const char* n, const QByteArray& inhalt) {
    return schreiben(QDir(work).filePath(QString::fromLatin1(n)), inhalt);
  };
  if (!liste_("gerade96.txt", liste(gerade(96))) || !liste_("gekreuzt96.txt", liste(gekreuzt(96))) ||
      !liste_("gerade40.txt", liste(gerade(40))) || !liste_("defekt96.txt", liste(gerade(96, 5)))) {
    std::fprintf(stderr, "kill_at_scale: cannot write to %s\n", qPrintable(work));
    return 1;
  }
  std::printf("kill_at_scale: %d kills per operation, seed %llu, work folder %s\n", kills,
              static_cast<unsigned long long>(seed), qPrintable(work));
  std::fflush(stdout);
  std::mt19937_64 rng(seed);
  const auto gleich = [&rng](double a, double b) {
    return std::uniform_real_distribution<double>(a, b)(rng);
  };

  bool fehler = false;
  QStringList zusammenfassung;
  for (const QString& opName : ops) {
    std::unique_ptr<Operation> op;
    if (opName == "save")
      op = std::make_unique<Speichern>();
    else if (opName == "import")
      op = std::make_unique<Importieren>();
    else if (opName == "learn") {
      auto l = std::make_unique<Lernen>();
      l->lesungen = reads;
      op = std::move(l);
    } else if (opName == "test") {
      auto t = std::make_unique<Serie>();
      t->kabel = cables;
      op = std::move(t);
    } else {
      usage();
      return 2;
    }
    op->pf = pf;
    op->arbeit = work;
    const QString opDir = QDir(work).filePath(opName);
    QDir(opDir).removeRecursively();
    const QString basisDir = QDir(opDir).filePath("basis");
    if (!op->basis(basisDir)) {
      std::printf("%s: the data folder could not be prepared\n", qPrintable(opName));
      fehler = true;
      continue;
    }
    const Stand vorher = lesen(QDir(basisDir).filePath("Doviruvi.mdb"));
    if (vorher.integritaet != "ok" || !vorher.fehler.isEmpty()) {
      std::printf("%s: the prepared database does not check out: %s %s\n", qPrintable(opName),
                  qPrintable(vorher.integritaet), qPrintable(vorher.fehler));
      fehler = true;
      continue;
    }

    // Complete runs: the state they leave, their length and transactions.
    std::vector<Referenz> ref;
    bool refOk = true;
    for (int v = 0; v < op->varianten && refOk; ++v) {
      const QString dir = QDir(opDir).filePath(QStringLiteral("complete-%1").arg(v));
      Referenz r;
      if (!kopieren(basisDir, dir)) return 1;
      r.lauf = op->lauf(dir, v, {});
      r.nachher = lesen(QDir(dir).filePath("Doviruvi.mdb"));
      const Urteil u = op->pruefen(vorher, r.nachher, r.nachher, dir, basisDir);
      if (!r.lauf.fertig || r.lauf.b.auf.empty() || r.lauf.b.auf.size() != r.lauf.b.zu.size() ||
          u.zustand != "new" || !u.gemischt.isEmpty()) {
        std::printf("%s: the complete run does not end as expected: %s (%zu journals, state %s) %s\n",
                    qPrintable(opName), qPrintable(r.lauf.fehler), r.lauf.b.auf.size(), qPrintable(u.zustand),
                    qPrintable(u.gemischt.join("; ")));
        refOk = false;
      }
      QStringList geschrieben;
      for (const auto& [t, rows] : r.nachher.tabellen) {
        const auto it = vorher.tabellen.find(t);
        if (it == vorher.tabellen.end() || it->second != rows) geschrieben << t;
      }
      std::printf("%s: complete run%s: %.0f ms, %zu transactions, changes %s\n", qPrintable(opName),
                  op->varianten > 1 ? qPrintable(QStringLiteral(" (variant %1)").arg(v)) : "",
                  r.lauf.dauerUs / 1000.0, r.lauf.b.auf.size(), qPrintable(geschrieben.join(", ")));
      std::fflush(stdout);
      ref.push_back(std::move(r));
    }
    if (!refOk) {
      fehler = true;
      continue;
    }

    Zaehler z;
    const QString dir = QDir(opDir).filePath("run");
    for (int i = 0; i < kills; ++i) {
      const int v = i % op->varianten;
      const Referenz& r = ref[v];
      const Beobachtung& rb = r.lauf.b;
      const int journale = int(rb.auf.size());
      Plan plan;
      if (gleich(0, 1) < 0.7) {
        plan.art = Plan::Art::Gleich;
        plan.verzoegerungUs = qint64(gleich(0, double(r.lauf.dauerUs)));
      } else {
        plan.art = Plan::Art::Journal;
        // Among the transactions of the operation's own write.
        const auto [erst, letzt] = op->schreibJournale(journale);
        plan.journalNr = std::uniform_int_distribution<int>(erst, letzt)(rng);
        const qint64 leben = rb.zu[plan.journalNr - 1] - rb.auf[plan.journalNr - 1];
        plan.nachJournalUs = qint64(gleich(0, double(std::max<qint64>(leben, 1))));
      }
      // A run that fails on its own before its kill (a tester not answering
      // in time on a loaded machine) is repeated, up to twice.
      Lauf l;
      for (int versuch = 0; versuch < 3; ++versuch) {
        if (versuch) ++z.wiederholt;
        if (!kopieren(basisDir, dir)) return 1;
        l = op->lauf(dir, v, plan);
        if (l.b.getoetet || l.fertig) break;
      }
      ++z.laeufe;
      const Beobachtung& b = l.b;
      QString phase;
      if (!b.getoetet) {
        ++z.beendet;
        phase = QStringLiteral("ended");
        if (!l.fertig) {
          ++z.fehlgeschlagen;
          std::printf("%s run %d: not killed, and it failed: %s\n", qPrintable(opName), i + 1,
                      qPrintable(l.fehler));
        }
      } else {
        const auto [erst, letzt] = op->schreibJournale(journale);
        const int auf = int(b.auf.size()), zu = int(b.zu.size());
        if (b.heiss) {
          if (auf < erst)
            ++z.vorher, phase = "before";
          else if (auf > letzt)
            ++z.nachher, phase = "after";
          else
            ++z.waehrend, phase = "during";
        } else {
          if (zu < erst)
            ++z.vorher, phase = "before";
          else if (zu >= letzt)
            ++z.nachher, phase = "after";
          else
            ++z.zwischen, phase = "between";
        }
      }
      const Stand jetzt = lesen(QDir(dir).filePath("Doviruvi.mdb"));
      bool kaputt = false;
      if (jetzt.integritaet != "ok" || !jetzt.fehler.isEmpty()) {
        ++z.integritaet;
        kaputt = true;
        std::printf("%s run %d (%s, killed at %.1f ms): integrity: %s %s\n", qPrintable(opName), i + 1,
                    qPrintable(phase), b.killUs / 1000.0, qPrintable(jetzt.integritaet),
                    qPrintable(jetzt.fehler));
      } else {
        const Urteil u = op->pruefen(vorher, r.nachher, jetzt, dir, basisDir);
        ++z.zustaende[u.zustand.isEmpty() ? QStringLiteral("mixed") : u.zustand];
        if (!u.gemischt.isEmpty()) {
          ++z.gemischt;
          kaputt = true;
          std::printf("%s run %d (%s, killed at %.1f ms): %s\n", qPrintable(opName), i + 1, qPrintable(phase),
                      b.killUs / 1000.0, qPrintable(u.gemischt.join("; ")));
        }
      }
      if (kaputt || keep) {
        const QString behalten = QDir(opDir).filePath(QStringLiteral("run-%1").arg(i + 1));
        QDir(behalten).removeRecursively();
        QDir().rename(dir, behalten);
        tmp.setAutoRemove(false);
      }
      std::fflush(stdout);
    }
    QStringList zs;
    for (const auto& [name, n] : z.zustaende) zs << QStringLiteral("%1 %2").arg(name).arg(n);
    const QString zeile =
        QStringLiteral(
            "%1: %2 runs; kills before the write %3, during %4, between its transactions %5, after %6, "
            "run ended first %7; integrity failures %8, mixed states %9, failed runs %10 (repeated %12); "
            "states: %11")
            .arg(opName)
            .arg(z.laeufe)
            .arg(z.vorher)
            .arg(z.waehrend)
            .arg(z.zwischen)
            .arg(z.nachher)
            .arg(z.beendet)
            .arg(z.integritaet)
            .arg(z.gemischt)
            .arg(z.fehlgeschlagen)
            .arg(zs.join(", "))
            .arg(z.wiederholt);
    std::printf("%s\n", qPrintable(zeile));
    std::fflush(stdout);
    zusammenfassung << zeile;
    if (z.integritaet || z.gemischt || z.fehlgeschlagen) fehler = true;
  }
  std::printf("\nsummary (seed %llu):\n%s\n", static_cast<unsigned long long>(seed),
              qPrintable(zusammenfassung.join("\n")));
  if (fehler) {
    tmp.setAutoRemove(false);
    std::printf("FAILED; the folders are kept in %s\n", qPrintable(work));
  }
  return fehler ? 1 : 0;
}
