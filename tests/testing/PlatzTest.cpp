// A test series on a bench whose shared data may live on a server: records,
// history and projects there, settings and working tables in the local file.
// Each bench leaves its name on what it writes, and its report takes only
// its own records.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "TestingSupport.h"
#include "cable/TesterAnbindung.h"
#include "store/DataFolder.h"
#include "store/Datenbank.h"
#include "store/Datenbankziel.h"
#include "store/Ergebnisablage.h"
#include "store/Kunden.h"
#include "store/Projekte.h"
#include "support/Serverausfall.h"
#include "support/SpeicherFixture.h"
#include "testing/Pruefprojekt.h"
#include "testing/Pruefungslauf.h"

namespace {

// A bench: its store, the in-process simulated tester on port 1 and a link.
struct Bank {
  Bank(Engine e, const QString& platz) : f(e) { einrichten(platz); }
  // A second bench on the first one's server: its own folder and local file.
  Bank(const Bank& erste, const QString& platz) : f(Engine::Datei) {
    QString err;
    QFile ini(QDir(f.dataDir()).filePath(QString::fromLatin1(Datenbankziel::IniName)));
    if (!ini.open(QIODevice::WriteOnly)) qFatal("cannot write datenbank.ini");
    ini.write(QStringLiteral("[server]\nurl=%1\n").arg(erste.f.url).toUtf8());
    ini.close();
    f.speicher = Speicher::oeffnen(f.dataDir(), QString(), &err);
    if (!f.speicher || !f.speicher->istServer()) qFatal("second bench not joined: %s", qPrintable(err));
    f.speicher->setErrorSink(&f.sink);
    f.db = &f.speicher->gemeinsam();
    f.lokal = &f.speicher->lokal();
    f.meldungen = std::make_unique<Meldungen>(*f.db, f.state, f.sink);
    einrichten(platz);
  }
  void einrichten(const QString& platz) {
    f.state.Platz = platz;
    f.state.AngemeldeterPruefer = "Prüfer";
    anbinden(link, *f.lokal, *f.meldungen);
    port.attach(1, &tester);
    f.lokal->exec("UPDATE SystemProperties SET ComAutomatisch=0, Comport=1, Pruefzyklen=5");
  }

  // Customer 3 and project 7 with the nominal list, records on (shared data).
  void projektAnlegen() {
    ASSERT_TRUE(Kunden(*f.db).anlegen({3, "Kunde", ""}));
    ASSERT_TRUE(Projekte(*f.db, *f.lokal).anlegen(7, "Kabel1", 3, f.state));
    ASSERT_TRUE(f.db->exec("UPDATE Projekte SET Protokoll=1 WHERE Projektnummer=7"));
    for (const ConnectionRow& r : zeilen(soll))
      ASSERT_TRUE(f.db->exec(
          "INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (7, ?, ?, ?, ?)",
          {r.Conn1, r.Pin1, r.Conn2, r.Pin2}));
  }
  void projektOeffnen() {
    QString fehler;
    const auto p = Pruefprojekt::finden(*f.db, "Kabel1", "Kunde", &fehler);
    ASSERT_TRUE(p) << fehler.toStdString();
    ASSERT_TRUE(p->oeffnen(*f.speicher, f.state));
  }

  // Runs a series over the cables, each plugged when awaited and pulled once judged.
  // `auchBeimWarten` runs at every wait as well.
  Pruefungslauf::Bericht serie(const std::vector<QString>& kabelfolge,
                               const std::function<void()>& auchBeimWarten = {}) {
    pump.onWait.clear();
    if (auchBeimWarten) pump.onWait.push_back(auchBeimWarten);
    pump.onWait.push_back([this, kabelfolge] {
      const int beurteilt = int(anzeige.befunde.size());
      if (tester.plugged() && beurteilt == anzeige.erwartet) {
        tester.unplug();
      } else if (!tester.plugged() && anzeige.erwartet == beurteilt + 1 &&
                 anzeige.erwartet <= int(kabelfolge.size())) {
        tester.plug(kabel(kabelfolge[anzeige.erwartet - 1]));
      }
    });
    Pruefungslauf lauf(*f.speicher, link, *f.meldungen, f.state, anzeige);
    lauf.maxKabel = int(kabelfolge.size());
    return lauf.Pruefung();
  }

  SpeicherFixture f;
  FakeEventPump pump;
  SimulatedPort port{pump};
  sim::SimTester tester;
  TesterLink link{port, pump};
  RecordingAnzeige anzeige;
};

using SerieMitSpeicher = SpeicherTest;

// A whole series: the verdicts come from the local nominal list, record and
// history row go to the shared data with the bench's name, the report is
// written and takes the records.
TEST_P(SerieMitSpeicher, GoodAndDefectiveCable) {
  Bank b(GetParam(), "Platz-A");
  b.projektAnlegen();
  b.projektOeffnen();
  const Pruefungslauf::Bericht bericht = b.serie({soll, defekt});
  EXPECT_TRUE(bericht.gestartet);
  ASSERT_EQ(b.anzeige.befunde.size(), 2u);
  EXPECT_EQ(b.anzeige.befunde[0].ergebnis, Kabelergebnis::OK);
  EXPECT_EQ(b.anzeige.befunde[1].ergebnis, Kabelergebnis::Defekt);
  EXPECT_EQ(b.anzeige.befunde[1].fehler.text(1), "fehlt 1/5-2/5 zusätzlich 1/7-1/8");
  EXPECT_EQ(b.anzeige.befunde[1].nr, 2);

  const RecordSet verlauf =
      b.f.db->query("SELECT Platz, Projektname, Kunde, Pruefer, Urteil FROM Pruefergebnisse ORDER BY Nr");
  ASSERT_EQ(verlauf.size(), 2u);
  for (const QSqlRecord& r : verlauf.rows()) {
    EXPECT_EQ(r.value(0).toString(), "Platz-A");
    EXPECT_EQ(r.value(1).toString(), "Kabel1");
    EXPECT_EQ(r.value(2).toString(), "Kunde");
    EXPECT_EQ(r.value(3).toString(), "Prüfer");
  }
  EXPECT_EQ(b.f.db->scalar("SELECT SUM(Geprueft) FROM Pruefergebnisse_Tage").toInt(), 2);
  EXPECT_EQ(bericht.protokoll, Pruefprotokoll::Ergebnis::Geschrieben);
  QFile csv(bericht.protokollPfad);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QByteArray text = csv.readAll();
  EXPECT_TRUE(text.contains(",00001,,,"));
  EXPECT_TRUE(text.contains(",00002,FEHLER,,"));
  EXPECT_EQ(b.f.db->scalar("SELECT COUNT(*) FROM Messungen").toInt(), 0);
  if (b.f.speicher->istServer()) {
    // Nothing of the shared data landed in the local file.
    for (const char* t : {"Pruefergebnisse", "Messungen", "Verbindungen"})
      EXPECT_EQ(b.f.lokal->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toInt(), 0) << t;
  }
  EXPECT_EQ(b.f.lokal->scalar("SELECT COUNT(*) FROM Verbindungen_Soll").toInt(), 3);
  EXPECT_TRUE(b.f.sink.shown.empty());
}

R5D_AUF_BEIDEN(SerieMitSpeicher);

using ZweiPlaetze = SpeicherTest;

// The report of a bench (the first in its customer folder).
QByteArray bericht(Bank& bank) {
  QDir d(QDir(bank.f.dataDir()).filePath("Protokolle/Kunde"));
  QFile f(d.filePath(d.entryList(QDir::Files, QDir::Name).value(0)));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// The record numbers a report prints, in its order.
QList<QByteArray> nummern(const QByteArray& bericht) {
  QList<QByteArray> out;
  const QList<QByteArray> zeilen = bericht.split('\n');
  for (qsizetype i = 16; i < zeilen.size(); ++i)
    if (!zeilen[i].isEmpty()) out << zeilen[i].split(',').value(1);
  return out;
}

// Two benches with different names on one server: each leaves its name on
// its records and history rows; a bench's report takes its own records (and
// those without a bench) and leaves the other bench's for its report.
TEST_P(ZweiPlaetze, EachBenchLeavesItsNameAndReportsItsOwnRecords) {
  Bank a(Engine::Server, "Platz-A");
  Bank b(a, "Platz-B");
  a.projektAnlegen();
  a.projektOeffnen();
  b.projektOeffnen();

  // A record without a bench (moved over from a local file) goes with the
  // bench that numbers its records after it; one of bench B waits for B's report.
  ASSERT_TRUE(a.f.db->exec(
      "INSERT INTO Messungen (Nr, Datum, Uhrzeit, Projektnummer) VALUES (1, '2009-10-17', '14:05:00', 7)"));
  ASSERT_EQ(Pruefprotokoll(*b.f.db, *b.f.meldungen, b.f.state).Datensatz_Anlegen(true), 2);

  EXPECT_TRUE(a.serie({soll, defekt}).gestartet);
  EXPECT_TRUE(b.serie({defekt}).gestartet);

  const RecordSet verlauf = a.f.db->query("SELECT Platz, Urteil FROM Pruefergebnisse ORDER BY Nr");
  ASSERT_EQ(verlauf.size(), 3u);
  EXPECT_EQ(verlauf.rows()[0].value(0).toString(), "Platz-A");
  EXPECT_EQ(verlauf.rows()[1].value(0).toString(), "Platz-A");
  EXPECT_EQ(verlauf.rows()[2].value(0).toString(), "Platz-B");

  // Numbered per bench: A's report holds its two, 1 and 2; B numbered its
  // record after the one without a bench, which went with B's report: 1 to 3.
  const QByteArray berichtA = bericht(a), berichtB = bericht(b);
  EXPECT_EQ(nummern(berichtA), (QList<QByteArray>{"00001", "00002"})) << berichtA.constData();
  EXPECT_TRUE(berichtA.contains(",00002,FEHLER,,"));
  EXPECT_EQ(nummern(berichtB), (QList<QByteArray>{"00001", "00002", "00003"})) << berichtB.constData();
  EXPECT_TRUE(berichtB.contains(",00001,,,17.10.2009,14:05\r\n"));
  EXPECT_TRUE(berichtB.contains(",00003,FEHLER,,"));
  EXPECT_EQ(a.f.db->scalar("SELECT COUNT(*) FROM Messungen").toInt(), 0);

  // While records wait, each carries its bench.
  ASSERT_NE(Pruefprotokoll(*a.f.db, *a.f.meldungen, a.f.state).Datensatz_Anlegen(true), 0);
  ASSERT_NE(Pruefprotokoll(*b.f.db, *b.f.meldungen, b.f.state).Datensatz_Anlegen(false), 0);
  const RecordSet saetze = a.f.db->query("SELECT Nr, Platz FROM Messungen ORDER BY rowid");
  ASSERT_EQ(saetze.size(), 2u);
  EXPECT_EQ(saetze.rows()[0].value(1).toString(), "Platz-A");
  EXPECT_EQ(saetze.rows()[1].value(1).toString(), "Platz-B");
  EXPECT_TRUE(a.f.sink.shown.empty());
  EXPECT_TRUE(b.f.sink.shown.empty());
}

// Two benches test the same project at once, their cables interleaved: each
// bench's numbers run 1, 2, 3 on its screen and in its report, without the
// numbers the other bench used.
TEST_P(ZweiPlaetze, InterleavedBenchesNumberTheirOwnCablesWithoutGaps) {
  Bank a(Engine::Server, "Platz-A");
  Bank b(a, "Platz-B");
  a.projektAnlegen();
  a.projektOeffnen();
  b.projektOeffnen();
  Pruefprotokoll pa(*a.f.speicher, *a.f.meldungen, a.f.state), pb(*b.f.speicher, *b.f.meldungen, b.f.state);
  std::vector<int> nrA, nrB;
  for (const char* platz : {"A", "B", "A", "B", "A", "B", "B"})
    (platz[0] == 'A' ? nrA : nrB).push_back((platz[0] == 'A' ? pa : pb).Datensatz_Anlegen(true));
  EXPECT_EQ(nrA, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(nrB, (std::vector<int>{1, 2, 3, 4}));

  // A series of B while A's records wait: the screen shows the numbers the report prints.
  const Pruefungslauf::Bericht serieB = b.serie({soll, defekt});
  ASSERT_EQ(serieB.protokoll, Pruefprotokoll::Ergebnis::Geschrieben);
  ASSERT_EQ(b.anzeige.befunde.size(), 2u);
  EXPECT_EQ(b.anzeige.befunde[0].nr, 5);
  EXPECT_EQ(b.anzeige.befunde[1].nr, 6);
  EXPECT_EQ(nummern(bericht(b)), (QList<QByteArray>{"00001", "00002", "00003", "00004", "00005", "00006"}));
  ASSERT_EQ(pa.Pruefprotokoll_Generieren(), Pruefprotokoll::Ergebnis::Geschrieben);
  EXPECT_EQ(nummern(bericht(a)), (QList<QByteArray>{"00001", "00002", "00003"}));
  // After its report a bench starts again at 1, the other bench's records or not.
  EXPECT_EQ(pa.Datensatz_Anlegen(true), 1);
  EXPECT_EQ(pb.Datensatz_Anlegen(true), 1);
  EXPECT_TRUE(a.f.sink.shown.empty());
  EXPECT_TRUE(b.f.sink.shown.empty());
}

// The server goes away during a series: the later cables wait in the bench's
// queue. The report never says there were no records: it waits for the
// server, then holds what the server has, and the queued cables follow in
// the next report once handed in, numbered from 1 again.
TEST_P(ZweiPlaetze, AReportAfterAServerOutageTellsWhereTheRecordsAre) {
  Bank a(Engine::Server, "Platz-A");
  a.projektAnlegen();
  a.projektOeffnen();
  const QString name = a.f.db->scalar("SELECT current_database()").toString();
  ASSERT_FALSE(name.isEmpty());
  QString fehler;
  bool gekappt = false;
  const auto kappen = [&] {
    // After the first cable was judged and pulled: the server goes away and stays away.
    if (gekappt || a.anzeige.befunde.size() != 1 || a.tester.plugged()) return;
    gekappt = true;
    ASSERT_TRUE(serverausfall::zulassen(name, false, &fehler)) << fehler.toStdString();
    ASSERT_TRUE(serverausfall::trennen(name, &fehler)) << fehler.toStdString();
  };
  const Pruefungslauf::Bericht serie = a.serie({soll, defekt, soll}, kappen);
  ASSERT_TRUE(gekappt);
  ASSERT_GE(serie.behalten, 1);
  EXPECT_EQ(serie.protokoll, Pruefprotokoll::Ergebnis::WartetAufServer);
  EXPECT_TRUE(serie.protokollPfad.isEmpty());
  EXPECT_FALSE(QDir(QDir(a.f.dataDir()).filePath("Protokolle/Kunde")).exists());
  Pruefprotokoll p(*a.f.speicher, *a.f.meldungen, a.f.state);
  p.jetzt = [] { return QDateTime(QDate(2009, 10, 17), QTime(14, 5)); };
  EXPECT_EQ(p.Pruefprotokoll_Generieren(), Pruefprotokoll::Ergebnis::WartetAufServer);

  // The server is back, the queue not handed in yet: the report holds the
  // cable the server has and says that more wait.
  ASSERT_TRUE(serverausfall::zulassen(name, true, &fehler)) << fehler.toStdString();
  ASSERT_TRUE(a.f.db->wiederverbinden(&fehler)) << fehler.toStdString();
  const int behalten = Ergebnisablage(*a.f.speicher).wartend();
  ASSERT_GE(behalten, 1);
  ASSERT_EQ(p.Pruefprotokoll_Generieren(), Pruefprotokoll::Ergebnis::GeschriebenRestWartet);
  EXPECT_EQ(nummern(bericht(a)), (QList<QByteArray>{"00001"}));
  // Now the server has none of them, the queue the rest.
  EXPECT_EQ(p.Pruefprotokoll_Generieren(), Pruefprotokoll::Ergebnis::WartetAufServer);

  // Handed in: the next report holds them, numbered from 1.
  EXPECT_EQ(Ergebnisablage(*a.f.speicher).nachreichen(&fehler), behalten) << fehler.toStdString();
  ASSERT_EQ(p.Pruefprotokoll_Generieren(), Pruefprotokoll::Ergebnis::Geschrieben);
  QFile zweiter(p.berichtPfad());
  ASSERT_TRUE(zweiter.open(QIODevice::ReadOnly));
  QList<QByteArray> erwartet;
  for (int i = 1; i <= behalten; ++i) erwartet << QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')).toLatin1();
  EXPECT_EQ(nummern(zweiter.readAll()), erwartet);
  EXPECT_EQ(a.f.db->scalar("SELECT COUNT(*) FROM Messungen").toInt(), 0);
  EXPECT_EQ(p.Pruefprotokoll_Generieren(), Pruefprotokoll::Ergebnis::KeinBericht);
}

// Two benches share a server; on the local file there is one bench.
INSTANTIATE_TEST_SUITE_P(Engines, ZweiPlaetze, ::testing::Values(Engine::Server), engineName);

}  // namespace
