/*
 * Runs a cable test series from the console, registered as the "test" command. runTest parses
 * options, then makes SIGINT and SIGTERM write one byte into a pipe. It reads the password, opens
 * a session, finds the project and the tester, and checks the password. A QSocketNotifier on the
 * pipe then turns an interrupt into state.PruefungBeendet, which lets Pruefungslauf end through
 * its normal path. ConsoleAnzeige prints each cable's verdict to standard output and server
 * changes to standard error. The report that comes back decides the exit status.
 */
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

#include "Command.h"
#include "SecretInput.h"
#include "TesterSitzung.h"
#include "admin/Passwort.h"
#include "common/AppState.h"
#include "link/QtEventPump.h"
#include "link/QtSerialPort.h"
#include "link/TesterLink.h"
#include "store/Datenbank.h"
#include "store/Einstellungen.h"
#include "store/Meldungen.h"
#include "store/Pruefer.h"
#include "testing/Pruefprojekt.h"
#include "testing/Pruefungslauf.h"

namespace {

// Created by ::pipe in runTest: onSignal writes to index 1 and the notifier reads index 0; both
// stay -1 until then.
int g_signalPipe[2] = {-1, -1};

// Runs inside the signal handler, so it only does a single write(), which may be called there; the
// event loop does the rest once the notifier sees the byte.
void onSignal(int) {
  const char c = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// The tester's row as the login finds it: the exact name first, else the one
// name equal regardless of letter case.
std::optional<Stammsatz> findTester(Pruefer& pruefer, const QString& name, QString* error) {
  // If namensgleiche returns rows "Meier" and "MEIER" for the name "Meier", the exact one is kept;
  // for "meier", neither is exact, both stay and the login fails as ambiguous.
  std::vector<Stammsatz> found = pruefer.namensgleiche(name);
  std::vector<Stammsatz> exact;
  for (const Stammsatz& s : found)
    if (s.Pruefername == name) exact.push_back(s);
  if (!exact.empty()) found = exact;
  // No candidate or more than one both fill *error and return nullopt, so the caller can print it.
  if (found.size() != 1) {
    *error = found.empty() ? QStringLiteral("no tester named '%1'").arg(name)
                           : QStringLiteral("several testers are named '%1'").arg(name);
    return std::nullopt;
  }
  return found.front();
}

// Prints one line per cable: its record number and what it came to.
class ConsoleAnzeige : public Pruefanzeige {
 public:
  // Keeps a reference; in runTest the state lives in the session, which is declared before this
  // display and so outlives it.
  explicit ConsoleAnzeige(const AppState& state) : state_(state) {}
  void statusZeigen(Kabelstatus, const QString&, const QColor&) override {}
  void zyklenZeigen(int) override {}
  void zyklenVerbergen() override {}
  // The piece count is only stored, so the series reads back what it set.
  int stueckzahl() const override { return stueck_; }
  void stueckzahlSetzen(int n) override { stueck_ = n; }
  void kabelErwartet() override {}
  // How the bench stands with its server, on standard error when it changes.
  void serverZeigen(const Ergebnisablage::Lage& lage) override {
    // Sprache 1 picks text variant 1; every other value picks 2.
    QString zeile = serverlageText(lage, state_.Sprache == 1 ? 1 : 2);
    // Prints nothing while the disconnected state is unchanged, nothing was delivered late and
    // there was no reconnect; getrennt_ tracks the last state seen.
    if (lage.getrennt == getrennt_ && lage.nachgereicht == 0 && !lage.wiederverbunden) return;
    getrennt_ = lage.getrennt;
    if (zeile.isEmpty()) return;
    std::fprintf(stderr, "r5d test: %s\n", zeile.toUtf8().constData());
  }
  void listeNeuGeladen(const QString& text) override {
    std::fprintf(stderr, "r5d test: %s\n", text.toUtf8().constData());
  }
  // Writes to standard output, flushed per cable, so a program reading the pipe sees each verdict
  // at once.
  void ergebnisZeigen(const Kabelbefund& b) override {
    const bool en = state_.Sprache == 2;
    // A verdict that nothing could keep is never printed as one.
    if (b.nichtGespeichert) return;
    QString wort;
    switch (b.ergebnis) {
      case Kabelergebnis::OK:
        wort = QStringLiteral("OK");
        break;
      case Kabelergebnis::Defekt:
        wort = en ? QStringLiteral("DEFECT") : QStringLiteral("DEFEKT");
        break;
      case Kabelergebnis::Wackelkontakt:
        wort = en ? QStringLiteral("LOOSE CONTACT") : QStringLiteral("WACKELKONTAKT");
        break;
    }
    // The record number is padded to five digits: nr 42 with OK prints "00042 OK".
    QString line = QStringLiteral("%1 %2").arg(b.nr, 5, 10, QLatin1Char('0')).arg(wort);
    // Only Sprache 2 selects text variant 2 here; every other value selects 1.
    const QString detail = b.fehler.text(en ? 2 : 1);
    if (!detail.isEmpty()) line += QLatin1Char(' ') + detail;
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
  }

 private:
  const AppState& state_;
  int stueck_ = 0;
  bool getrennt_ = false;
};

// Returns the process exit status described in the help text below.
int runTest(const QStringList& argsIn) {
  CommandLine cl(QStringLiteral("r5d test"), QString(),
                 QStringLiteral("Tests cables one after the other without windows, as the main window does;\n"
                                "the tester's password is read from standard input.\n"
                                "Exit status: 0 when the series ended (Ctrl+C, --cables reached), 1 when it\n"
                                "could not start or a result could not be stored, 3 when the tester stopped\n"
                                "answering."));
  addDataDirOption(cl);
  addDatabaseOption(cl);
  cl.addOption(QStringLiteral("--project"), QStringLiteral("NAME"),
               QStringLiteral("the project to test against"));
  cl.addOption(QStringLiteral("--customer"), QStringLiteral("NAME"),
               QStringLiteral("its customer (needed when two customers use the name)"));
  cl.addOption(QStringLiteral("--tester"), QStringLiteral("NAME"), QStringLiteral("the tester who logs in"));
  cl.addOption(QStringLiteral("--cables"), QStringLiteral("N"),
               QStringLiteral("end after N cables (0: no limit)"));
  if (!cl.parse(argsIn, 0, 0)) return cl.exitCode();
  if (!cl.isSet(QStringLiteral("--project")) || !cl.isSet(QStringLiteral("--tester")))
    return cl.fail(QStringLiteral("--project and --tester are required"));
  int maxKabel = 0;
  // --cables accepts 0 to 1000000 and defaults to 0, meaning no limit; a value outside that range
  // ends with the parser's exit code.
  if (!cl.intValue(QStringLiteral("--cables"), 0, 1000000, 0, &maxKabel)) return cl.exitCode();
  const QString dataDir = dataDirOption(cl);
  const QString projekt = cl.value(QStringLiteral("--project"));
  const QString kunde = cl.value(QStringLiteral("--customer"));
  const QString tester = cl.value(QStringLiteral("--tester"));

  // From here on an interrupt never kills the process half-way: before the
  // series it ends the password entry, during it the series.
  if (::pipe(g_signalPipe) != 0) return 1;
  // Installed only after the pipe exists, so the handler always has a valid write end; the
  // defaults come back after the series.
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  // The password is read before the lock is taken: a slow or stuck entry must
  // not keep the program from starting. The copy is wiped on every way out.
  QString passwort;
  // The destructor overwrites the password with spaces on every return below. It is declared after
  // passwort, so it runs before passwort is destroyed.
  struct Wischen {
    QString& s;
    ~Wischen() { s.fill(QLatin1Char(' ')); }
  } wischen{passwort};
  const SecretLine gelesen = readSecretLine("Password: ", &passwort);
  // Only these two results end here. Any other result that is not Read still continues and fails
  // below as a wrong password.
  if (gelesen == SecretLine::TooLong) {
    std::fprintf(stderr, "r5d test: a password line longer than %d bytes\n", MaxSecretLineBytes);
    return 1;
  }
  if (gelesen == SecretLine::NotUtf8) {
    std::fprintf(stderr, "r5d test: the password is not valid UTF-8 text\n");
    return 1;
  }

  // The series writes records and may store a found port: the session holds
  // the writer's lock.
  TesterSitzung s;
  // The session takes the writer's lock; if opening fails, the process exits with 1.
  if (!s.oeffnen(dataDir, "test", databaseOption(cl))) return 1;
  Datenbank* db = s.gemeinsam;  // projects, testers, records
  AppState& state = s.state;
  Meldungen& meldungen = *s.meldungen;

  QString fehler;
  // --customer is passed through so that finden can choose between projects that share a name; on
  // failure it fills fehler.
  const std::optional<Pruefprojekt> p = Pruefprojekt::finden(*db, projekt, kunde, &fehler);
  if (!p) {
    std::fprintf(stderr, "r5d test: %s\n", qPrintable(fehler));
    return 1;
  }
  Pruefer pruefer(*db);
  const std::optional<Stammsatz> angemeldet = findTester(pruefer, tester, &fehler);
  if (!angemeldet) {
    std::fprintf(stderr, "r5d test: %s\n", qPrintable(fehler));
    return 1;
  }
  const QString name = angemeldet->Pruefername;
  const QString hash = pruefer.passwortHash(angemeldet->Laufnummer);
  // Short-circuit order: the hash is only checked when a full line was read and its length is
  // within PasswortLaenge.
  const bool ok =
      gelesen == SecretLine::Read && passwort.size() <= PasswortLaenge && Passwort_Pruefen(hash, passwort);
  passwort.fill(QLatin1Char(' '));
  if (!ok) {
    std::fprintf(stderr, "r5d test: wrong password\n");
    return 1;
  }
  // Sets the same login state the window login would, before the project is opened with it.
  state.LoginOK = true;
  state.AngemeldeterPruefer = name;
  state.AdministratorAngemeldet = pruefer.istAdministrator(angemeldet->Laufnummer);
  if (!p->oeffnen(s.beide(), state)) return 1;

  // Ctrl+C ends the series through its normal end: port closed, report
  // written. The signal is noted in a pipe that the series' waits watch.
  QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
  // Drains one byte per activation and marks the series as ended; the lambda captures state by
  // reference, and both state and notifier live until runTest returns.
  QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
    char c;
    [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &c, 1);
    state.PruefungBeendet = true;
  });

  ConsoleAnzeige anzeige(state);
  Pruefungslauf lauf(s.beide(), *s.link, meldungen, state, anzeige);
  lauf.maxKabel = maxKabel;
  // Returns only when the series has ended, by interrupt, by the --cables limit or by losing the
  // tester.
  const Pruefungslauf::Bericht bericht = lauf.Pruefung();
  if (!bericht.protokollPfad.isEmpty())
    std::printf("%s\n", qPrintable(QDir::toNativeSeparators(bericht.protokollPfad)));

  // From here on a further Ctrl+C ends the process at once, as nothing remains to close.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  // The reason went to standard error with the message; the records stay
  // for the project's next report.
  const bool berichtFehlt = bericht.protokoll == Pruefprotokoll::Ergebnis::Fehlgeschlagen;
  if (berichtFehlt)
    std::fprintf(stderr, "r5d test: the test report could not be written; the test records are kept\n");
  if (bericht.protokoll == Pruefprotokoll::Ergebnis::WartetAufServer)
    std::fprintf(stderr,
                 "r5d test: no test report written: the test records wait for the server; the test report "
                 "will be written once the server has them\n");
  else if (bericht.protokoll == Pruefprotokoll::Ergebnis::GeschriebenRestWartet)
    std::fprintf(stderr,
                 "r5d test: more test records wait for the server and go into the next test report\n");
  QString behalten = behalteneErgebnisseText(bericht, state.Sprache);
  if (!behalten.isEmpty())
    std::fprintf(stderr, "r5d test: %s\n", qPrintable(behalten.replace(QLatin1Char('\n'), QLatin1Char(' '))));
  const QString nichtGespeichert = nichtGespeichertBoxText(bericht, state.Sprache);
  // Results that were not stored take precedence: exit 1 even when the tester was also lost.
  if (!nichtGespeichert.isEmpty()) {
    std::fprintf(stderr, "r5d test: %s\n",
                 QString(nichtGespeichert).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8().constData());
    return 1;
  }
  // Checked before the report failure, so a lost tester gives 3 even if the report also failed.
  if (bericht.testerVerloren) {
    std::fprintf(stderr, "r5d test: the tester on port %d stopped answering; the series has ended\n",
                 bericht.port);
    return 3;
  }
  if (berichtFehlt) return 1;
  // A series that never started gives 1; otherwise a normal end gives 0.
  return bericht.gestartet ? 0 : 1;
}

}  // namespace

// Constructed during static initialisation, so "test" is in the command map before main looks it
// up.
static R5dCommandRegistration testBefehl(
    "test",
    "test --data-dir DIR [--database URL] --project NAME [--customer NAME] "
    "--tester NAME [--cables N]  run a test series "
    "(password from standard input)",
    runTest);
