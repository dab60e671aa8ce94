// Runs a test series of N cables against r5d-sim on a pseudo-terminal, paced
// at the real line speed (115200 baud), with the cable plugged as soon as it
// is awaited and pulled as soon as it is judged. Prints, per cable: the wall
// time, the time the bytes need on the line, and the program's own time (the
// CPU time of this process, which sleeps while it waits), and the own time as
// a share of the wall time.
//
//   series_bench [CABLES] [CYCLES]      defaults 20 cables, 5 cycles

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "cable/TesterAnbindung.h"
#include "common/AppState.h"
#include "common/MessageSink.h"
#include "link/QtEventPump.h"
#include "link/QtSerialPort.h"
#include "link/TesterLink.h"
#include "store/DataFolder.h"
#include "store/Datenbank.h"
#include "store/Meldungen.h"
#include "testing/Pruefprojekt.h"
#include "testing/Pruefungslauf.h"

namespace {

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct PrintSink : MessageSink {
  int show(const MessageBoxRequest& r) override {
    std::fprintf(stderr, "box: %s\n", qPrintable(r.text));
    return MsgAnswer::Ok;
  }
};

// Counts the bytes that cross the line.
class CountingPort : public SerialPort {
 public:
  explicit CountingPort(SerialPort& inner) : inner_(inner) {}
  void setPortNumber(int n) override { inner_.setPortNumber(n); }
  int portNumber() const override { return inner_.portNumber(); }
  bool open() override { return inner_.open(); }
  void close() override { inner_.close(); }
  bool isOpen() const override { return inner_.isOpen(); }
  qint64 bytesWaiting() override { return inner_.bytesWaiting(); }
  QByteArray readAll() override {
    QByteArray b = inner_.readAll();
    bytes += b.size();
    return b;
  }
  bool write(const QByteArray& b) override {
    bytes += b.size();
    ++commands;
    return inner_.write(b);
  }
  // The hint reaches the real port, or the bench would time a port that
  // wakes for every piece of a reply.
  void expectReply(qint64 n) override { inner_.expectReply(n); }
  QString lastOpenError() const override { return inner_.lastOpenError(); }
  qint64 bytes = 0;
  qint64 commands = 0;

 private:
  SerialPort& inner_;
};

// Where the rounds of the event loop go: waiting for a cable (its readings),
// measuring and judging it, and waiting for its removal (with the next "F").
enum Phase { Stecken, Messen, Ziehen, Phasen };

class BenchAnzeige : public Pruefanzeige {
 public:
  BenchAnzeige(QProcess& sim, QString kabel, const QtEventPump& pump)
      : sim_(sim), kabel_(std::move(kabel)), pump_(pump) {}
  void statusZeigen(Kabelstatus s, const QString&, const QColor&) override {
    if (s == Kabelstatus::Pruefung) phase(Messen);
  }
  void zyklenZeigen(int) override {}
  void zyklenVerbergen() override {}
  int stueckzahl() const override { return stueck_; }
  void stueckzahlSetzen(int n) override { stueck_ = n; }
  void kabelErwartet() override {
    phase(Stecken);
    sim_.write("plug " + kabel_.toUtf8() + "\n");
    sim_.waitForBytesWritten(1000);
  }
  void ergebnisZeigen(const Kabelbefund& b) override {
    if (b.ergebnis != Kabelergebnis::OK) std::fprintf(stderr, "cable %d not OK\n", b.nr);
    phase(Ziehen);
    sim_.write("unplug\n");
    sim_.waitForBytesWritten(1000);
  }

  // Ends the phase that ran; the rounds since go to `next`.
  void phase(Phase next) {
    if (current_ != Phasen) rounds[current_] += pump_.rounds() - since_;
    current_ = next;
    since_ = pump_.rounds();
  }
  qint64 rounds[Phasen] = {};

 private:
  QProcess& sim_;
  QString kabel_;
  const QtEventPump& pump_;
  int stueck_ = 0;
  Phase current_ = Phasen;
  qint64 since_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int cables = argc > 1 ? std::atoi(argv[1]) : 20;
  const int cycles = argc > 2 ? std::atoi(argv[2]) : 5;
  QTemporaryDir dir;
  QString error;
  if (!initDataFolder(dir.path(), &error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  PrintSink sink;
  auto db = Datenbank::open(databasePath(dir.path()), &error);
  db->setErrorSink(&sink);
  AppState state;
  state.Datenverzeichnis = dir.path();
  Meldungen meldungen(*db, state, sink);

  // The sample harness: 16 ways, stars and bridges.
  const QString kabel = QDir(dir.path()).filePath("kabel.txt");
  QFile f(kabel);
  f.open(QIODevice::WriteOnly);
  QByteArray text;
  db->exec("UPDATE SystemProperties SET ComAutomatisch=0, Comport=1, Pruefzyklen=?", {cycles});
  db->exec("INSERT INTO Kunden VALUES (1, 'Bench', '')");
  db->exec(
      "INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis, Protokoll) VALUES (1, 'Bench', 1, 1)");
  for (int p = 1; p <= 40; ++p) {
    text += QByteArray("1/") + QByteArray::number(p) + " 2/" + QByteArray::number(p) + "\n";
    db->exec("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (1, 1, ?, 2, ?)",
             {p, p});
  }
  f.write(text);
  f.close();
  QString why;
  const auto projekt = Pruefprojekt::finden(*db, "Bench", "", &why);
  if (!projekt || !projekt->oeffnen(*db, state)) return 1;

  QProcess sim;
  sim.start(R5D_SIM_BINARY, {"--data-dir", dir.path(), "--port", "1", "--pace"});
  if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) return 1;
  sim.readAll();

  QtSerialPort qport(dir.path());
  CountingPort port(qport);
  QtEventPump pump;
  TesterLink link(port, pump);
  anbinden(link, *db, meldungen);
  BenchAnzeige anzeige(sim, kabel, pump);
  Pruefungslauf lauf(*db, link, meldungen, state, anzeige);
  lauf.maxKabel = cables;

  QElapsedTimer wall;
  wall.start();
  const double cpu0 = cpuSeconds();
  const qint64 rounds0 = pump.rounds();
  const auto bericht = lauf.Pruefung();
  const double cpu = cpuSeconds() - cpu0;
  const qint64 rounds = pump.rounds() - rounds0;
  anzeige.phase(Phasen);
  const double seconds = double(wall.nsecsElapsed()) / 1e9;
  sim.write("quit\n");
  sim.waitForFinished(3000);

  const double line = double(port.bytes) * 10.0 / 115200.0;
  std::printf("cables %d (judged %d), cycles %d, report %s\n", cables, bericht.kabel, cycles,
              bericht.protokollPfad.isEmpty() ? "none" : "written");
  std::printf("per cable: wall %.1f ms, line %.1f ms, own CPU %.2f ms (%.2f %% of wall)\n",
              1000 * seconds / cables, 1000 * line / cables, 1000 * cpu / cables, 100 * cpu / seconds);
  std::printf(
      "per cable: %.1f commands, %.1f event-loop rounds (waiting for the cable %.1f, measuring %.1f, "
      "waiting for its removal %.1f)\n",
      double(port.commands) / cables, double(rounds) / cables, double(anzeige.rounds[Stecken]) / cables,
      double(anzeige.rounds[Messen]) / cables, double(anzeige.rounds[Ziehen]) / cables);
  std::printf("waiting besides the line: %.1f ms per cable (the mandated 2-tick waits, polls, simulator)\n",
              1000 * (seconds - line - cpu) / cables);
  return bericht.kabel == cables ? 0 : 1;
}
