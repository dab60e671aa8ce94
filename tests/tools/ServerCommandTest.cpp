#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUrl>

#include "R5dLauf.h"
#include "app/StartUp.h"
#include "store/DataFolder.h"
#include "store/Datenbank.h"
#include "store/Datenbankziel.h"
#include "store/Plaetze.h"
#include "store/Projekte.h"
#include "store/Serverschema.h"
#include "store/Speicher.h"
#include "store/Umzug.h"
#include "support/PgCluster.h"
#include "support/TestSupport.h"

// `r5d init --database` and `r5d migrate` against the private cluster, as a
// user runs them.

namespace {

using ServerLauf = R5dLauf;

ServerLauf r5d(const QStringList& args, const QString& workDir) {
  return r5dLaufen(args, {}, workDir);
}

QString lesen(const QString& pfad) {
  QFile f(pfad);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QByteArray dateiHash(const QString& pfad) {
  QFile f(pfad);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QStringList eintraege(const QString& ordner) {
  return QDir(ordner).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class ServerCommandTest : public PgTest {
 protected:
  void SetUp() override {
    PgTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    url = urlFuer(datenbank);
  }
  QString urlFuer(const QString& name) const {
    return QStringLiteral("postgresql:///%1?host=%2&user=%3")
        .arg(name, QString::fromLatin1(QUrl::toPercentEncoding(cluster->socketOrdner())),
             PgCluster::benutzer());
  }
  // The server's tables and the rows of the shared ones that matter here.
  QStringList serverStand() {
    QStringList s;
    QSqlQuery q(db);
    EXPECT_TRUE(
        q.exec(QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = current_schema() "
                              "ORDER BY 1")));
    while (q.next()) s << q.value(0).toString();
    for (const char* sql :
         {"SELECT Version FROM Schemaversion", "SELECT count(*) FROM Projekte",
          "SELECT string_agg(Pruefername || ':' || coalesce(Passwort, ''), ',') FROM Pruefer",
          "SELECT count(*) FROM Kunden"}) {
      if (!s.contains(QStringLiteral("schemaversion"))) break;
      QSqlQuery w(db);
      if (w.exec(QString::fromLatin1(sql)) && w.next()) s << w.value(0).toString();
    }
    return s;
  }
  QString url;
  QTemporaryDir work;
};

// The first bench sets the server database up, a second joins it; both
// folders hold the delivered local file and a datenbank.ini naming the
// server, and what one bench stores the other sees.
TEST_F(ServerCommandTest, InitCreatesThenJoinsAndBothBenchesShareTheData) {
  const QString a = QDir(work.path()).filePath(QStringLiteral("eins"));
  const QString b = QDir(work.path()).filePath(QStringLiteral("zwei"));
  const ServerLauf erster =
      r5d({"init", "--data-dir", a, "--database", url, "--bench", "Platz 1"}, work.path());
  ASSERT_EQ(erster.exitCode, 0) << erster.err.toStdString();
  EXPECT_EQ(erster.err, QString());
  EXPECT_EQ(
      erster.out.toStdString(),
      (QStringLiteral("server database %1 created (schema version %2)\n")
           .arg(url, QString::number(Serverschema::version())) +
       QStringLiteral("delivered database written to %1/Doviruvi.mdb\n").arg(a) +
       QStringLiteral("%1/datenbank.ini names the server and the bench 'Platz 1': the bench keeps its shared "
                      "data there\n")
           .arg(a) +
       QStringLiteral("bench name: Platz 1 (id %1)\n").arg(Plaetze::kennung(a)))
          .toStdString());
  EXPECT_EQ(Plaetze::kennung(a).size(), 16);
  EXPECT_EQ(lesen(a + QStringLiteral("/datenbank.ini")),
            QStringLiteral("[server]\nurl=%1\n\n[bench]\nname=Platz 1\nid=%2\n").arg(url, Plaetze::kennung(a)));
  EXPECT_TRUE(QFileInfo(a + QStringLiteral("/Protokolle")).isDir());
  QString fehler;
  EXPECT_TRUE(Serverschema::pruefen(db, &fehler)) << fehler.toStdString();

  // The positional form, without a name.
  const ServerLauf zweiter = r5d({"init", b, "--database", url}, work.path());
  ASSERT_EQ(zweiter.exitCode, 0) << zweiter.err.toStdString();
  EXPECT_EQ(zweiter.out.section(QLatin1Char('\n'), 0, 0).toStdString(),
            QStringLiteral("server database %1 joined (schema version %2)")
                .arg(url, QString::number(Serverschema::version()))
                .toStdString());
  EXPECT_EQ(lesen(b + QStringLiteral("/datenbank.ini")),
            QStringLiteral("[server]\nurl=%1\n\n[bench]\nid=%2\n").arg(url, Plaetze::kennung(b)));

  // Both benches open the server through their folder; a customer one of
  // them stores is the other's too, while each keeps its own settings row.
  auto speicherA = Speicher::oeffnen(a, QString(), &fehler);
  ASSERT_TRUE(speicherA) << fehler.toStdString();
  auto speicherB = Speicher::oeffnen(b, QString(), &fehler);
  ASSERT_TRUE(speicherB) << fehler.toStdString();
  ASSERT_TRUE(speicherA->istServer() && speicherB->istServer());
  ASSERT_TRUE(speicherA->gemeinsam().exec(
      QStringLiteral("INSERT INTO Kunden (Laufnummer, Pruefername) VALUES (1, 'Müller')")));
  EXPECT_EQ(Projekte(speicherB->gemeinsam(), speicherB->lokal()).kundennummer(QStringLiteral("MÜLLER")), 1);
  ASSERT_TRUE(speicherA->lokal().exec(QStringLiteral("UPDATE SystemProperties SET Comport = 9")));
  EXPECT_EQ(speicherB->lokal().scalar(QStringLiteral("SELECT Comport FROM SystemProperties")).toInt(), 1);

  // A folder that has its database keeps it, as without a server; the
  // server is not touched.
  const QStringList vorher = serverStand();
  const ServerLauf nochmal = r5d({"init", "--data-dir", a, "--database", url}, work.path());
  EXPECT_EQ(nochmal.exitCode, 1);
  EXPECT_EQ(nochmal.err,
            QStringLiteral("r5d init: %1/Doviruvi.mdb already exists; not overwritten (r5d migrate "
                           "moves its shared data to the server). Nothing changed.\n")
                .arg(a));
  EXPECT_EQ(serverStand(), vorher);
}

// Benches without a name of their own get names no other bench of the
// server has, from the host and their folder's id; a folder joining again
// keeps its name; a name another bench holds is refused, by init and at the
// program's start alike.
TEST_F(ServerCommandTest, BenchesGetNamesOfTheirOwnAndANameTakenIsRefused) {
  const QDir w(work.path());
  const QString host = QSysInfo::machineHostName();
  const auto nameAusAusgabe = [](const QString& out) {
    const qsizetype i = out.indexOf(QStringLiteral("bench name: "));
    return i < 0 ? QString() : out.mid(i + 12).section(QLatin1Char(' '), 0, 0);
  };
  const auto plaetze = [this] {
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT Name || '=' || Kennung FROM Plaetze ORDER BY Name")));
    QStringList z;
    while (q.next()) z << q.value(0).toString();
    return z;
  };

  // Two folders on one host, neither named.
  const ServerLauf eins = r5d({"init", w.filePath("eins"), "--database", url}, work.path());
  const ServerLauf zwei = r5d({"init", w.filePath("zwei"), "--database", url}, work.path());
  ASSERT_EQ(eins.exitCode, 0) << eins.err.toStdString();
  ASSERT_EQ(zwei.exitCode, 0) << zwei.err.toStdString();
  const QString k1 = Plaetze::kennung(w.filePath("eins")), k2 = Plaetze::kennung(w.filePath("zwei"));
  ASSERT_FALSE(k1.isEmpty());
  ASSERT_NE(k1, k2);
  const QString n1 = nameAusAusgabe(eins.out), n2 = nameAusAusgabe(zwei.out);
  EXPECT_EQ(n1, host + QLatin1Char('-') + k1.left(4).toUpper()) << eins.out.toStdString();
  EXPECT_TRUE(n2.startsWith(host + QLatin1Char('-'))) << zwei.out.toStdString();
  EXPECT_NE(n1, n2);

  // The bench opened as the program and the commands open it carries that
  // name (its records and the server connection's application name).
  QString fehler;
  {
    auto s1 = Speicher::oeffnen(w.filePath("eins"), QString(), &fehler);
    ASSERT_TRUE(s1) << fehler.toStdString();
    EXPECT_EQ(s1->platz(), n1);
    EXPECT_EQ(s1->gemeinsam().scalar(QStringLiteral("SELECT current_setting('application_name')")).toString(), n1);
  }

  // A third bench whose id begins as the first's: the short name is taken,
  // so it gets a longer one.
  const QString drei = w.filePath("drei");
  ASSERT_TRUE(QDir().mkpath(drei));
  {
    QFile ini(QDir(drei).filePath(QStringLiteral("datenbank.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[bench]\nid=%1ffffffffffff\n").arg(k1.left(4)).toUtf8());
  }
  const ServerLauf dreiLauf = r5d({"init", drei, "--database", url}, work.path());
  ASSERT_EQ(dreiLauf.exitCode, 0) << dreiLauf.err.toStdString();
  EXPECT_EQ(nameAusAusgabe(dreiLauf.out), host + QLatin1Char('-') + (k1.left(4) + "ffff").toUpper());

  // A folder joining again (its database made anew, its datenbank.ini kept) keeps its name.
  ASSERT_TRUE(QFile::remove(databasePath(w.filePath("zwei"))));
  const ServerLauf wieder = r5d({"init", w.filePath("zwei"), "--database", url}, work.path());
  ASSERT_EQ(wieder.exitCode, 0) << wieder.err.toStdString();
  EXPECT_EQ(nameAusAusgabe(wieder.out), n2);
  EXPECT_EQ(Plaetze::kennung(w.filePath("zwei")), k2);
  const QStringList vorher = plaetze();
  EXPECT_EQ(vorher.size(), 3);
  EXPECT_TRUE(vorher.contains(n1 + QLatin1Char('=') + k1));

  // Two folders with the same name of their own: the second is refused, its folder not written.
  const ServerLauf a = r5d({"init", w.filePath("a"), "--database", url, "--bench", "Linie 4"}, work.path());
  ASSERT_EQ(a.exitCode, 0) << a.err.toStdString();
  const ServerLauf b = r5d({"init", w.filePath("b"), "--database", url, "--bench", "Linie 4"}, work.path());
  EXPECT_EQ(b.exitCode, 1);
  EXPECT_TRUE(b.err.contains(QStringLiteral("the bench name 'Linie 4' is already another bench's (id %1)")
                                 .arg(Plaetze::kennung(w.filePath("a")))))
      << b.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(databasePath(w.filePath("b"))));
  // A name another bench got from its host is refused as well.
  const ServerLauf c = r5d({"init", w.filePath("c"), "--database", url, "--bench", n1}, work.path());
  EXPECT_EQ(c.exitCode, 1) << c.out.toStdString();

  // At a start: a folder whose datenbank.ini names it as another bench is named is refused.
  const QString d = w.filePath("d");
  ASSERT_TRUE(initDataFolder(d, &fehler)) << fehler.toStdString();
  ASSERT_TRUE(Datenbankziel::iniSchreiben(d, url, QStringLiteral("Linie 4"), &fehler)) << fehler.toStdString();
  Speicher::Fehlerart art = Speicher::Fehlerart::Datei;
  QString anderer;
  EXPECT_FALSE(Speicher::oeffnen(d, QString(), &fehler, {}, &art, Datenbank::Modus::LesenSchreiben,
                                 Datenbank::Pruefung::Ganz, &anderer));
  EXPECT_EQ(art, Speicher::Fehlerart::Platzname);
  EXPECT_EQ(anderer, Plaetze::kennung(w.filePath("a")));
  {
    // The program names the name and the other bench in a box and ends.
    AppState state;
    RecordingMessageSink sink;
    QTemporaryDir temp;
    const StartUpResult r = runStartUp(state, {d, temp.path(), QString()}, sink);
    EXPECT_EQ(r.status, StartUpResult::Status::BenchNameTaken);
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_TRUE(sink.shown[0].text.startsWith(
        QStringLiteral("Der Prüfplatzname \"Linie 4\" gehört schon einem anderen Prüfplatz (Kennung %1)")
            .arg(Plaetze::kennung(w.filePath("a")))))
        << sink.shown[0].text.toStdString();
  }
  EXPECT_EQ(plaetze().size(), 4);
  // The bench with the name keeps opening.
  EXPECT_TRUE(Speicher::oeffnen(w.filePath("a"), QString(), &fehler)) << fehler.toStdString();
}

// What init refuses leaves the server and the folder as they were: a
// database that is not ours, a newer schema, a URL with a password, a bench
// name without a server.
TEST_F(ServerCommandTest, InitRefusesAndChangesNothing) {
  const QString sock = QString::fromLatin1(QUrl::toPercentEncoding(cluster->socketOrdner()));
  const struct {
    const char* was;
    const char* vorbereitung;  // on the server, after setting up when "+" leads
    QStringList args;          // DIR and URL are filled in
    int exitCode;
    QString grund;
  } faelle[] = {
      {"foreign tables",
       "CREATE TABLE orders (id integer)",
       {"--database", "URL"},
       1,
       "holds tables that are not R5D-XP's (orders)"},
      {"a newer schema",
       "+UPDATE Schemaversion SET Version = 99",
       {"--database", "URL"},
       1,
       "schema version 99, newer than this program's"},
      {"a password in the URL",
       "",
       {"--database", "postgresql://r5d:geheim@/DB?host=SOCK"},
       2,
       "contains a password"},
      {"a password parameter",
       "",
       {"--database", "postgresql:///DB?host=SOCK&password=geheim"},
       2,
       "contains a password"},
      {"a bench without a server", "", {"--bench", "eins"}, 2, "give --database URL"},
      {"an empty bench name", "", {"--database", "URL", "--bench", " "}, 2, "the bench name is empty"},
      {"a bench name of two lines", "", {"--database", "URL", "--bench", "a\nb"}, 2, "one line"},
      {"no such database",
       "",
       {"--database", "postgresql:///gibtsnicht?host=SOCK&user=r5d"},
       1,
       "cannot open"},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.was);
    TearDown();
    datenbank = cluster->neueDatenbank();
    db = cluster->verbinden(datenbank);
    ASSERT_TRUE(db.isOpen());
    QString vorbereitung = QString::fromLatin1(fall.vorbereitung);
    if (vorbereitung.startsWith(QLatin1Char('+'))) {
      QString f;
      ASSERT_EQ(Serverschema::einrichten(db, &f), Serverschema::Ergebnis::Angelegt) << f.toStdString();
      vorbereitung = vorbereitung.mid(1);
    }
    if (!vorbereitung.isEmpty()) {
      QSqlQuery q(db);
      ASSERT_TRUE(q.exec(vorbereitung)) << q.lastError().text().toStdString();
    }
    const QStringList vorher = serverStand();
    QTemporaryDir ort;
    const QString dir = QDir(ort.path()).filePath(QStringLiteral("platz"));
    QStringList args{QStringLiteral("init"), QStringLiteral("--data-dir"), dir};
    for (QString a : fall.args) {
      a.replace(QStringLiteral("SOCK"), sock)
          .replace(QStringLiteral("/DB?"), QLatin1Char('/') + datenbank + '?');
      args << (a == QLatin1String("URL") ? urlFuer(datenbank) : a);
    }
    const ServerLauf r = r5d(args, ort.path());
    EXPECT_EQ(r.exitCode, fall.exitCode) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(fall.grund)) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QLatin1String("geheim")))
        << "the password is repeated: " << r.err.toStdString();
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(eintraege(ort.path()), QStringList()) << "the folder was made";
    EXPECT_EQ(serverStand(), vorher);
  }
}

// An existing bench moves its shared data to the server: afterwards it opens
// the server through its folder and finds its projects under their numbers;
// its local file is unchanged. A second bench with projects of its own
// cannot copy into that server.
TEST_F(ServerCommandTest, MigrateMovesALocalBenchToTheServer) {
  const QString dir = QDir(work.path()).filePath(QStringLiteral("alt"));
  QString fehler;
  ASSERT_TRUE(QDir().mkpath(dir));
  ASSERT_TRUE(initDataFolder(dir, &fehler)) << fehler.toStdString();
  {
    auto lokal = Datenbank::open(databasePath(dir), &fehler);
    ASSERT_TRUE(lokal) << fehler.toStdString();
    for (const char* sql :
         {"INSERT INTO Kunden (Laufnummer, Pruefername) VALUES (4, 'Kunde K')",
          "INSERT INTO Projekte VALUES (17, 'Kabel Z', 4, 1, 1, '', '', '', 4, '', 32767, 0, 0, 0, 0, 0, 5, "
          "'', 0, 0, 0)",
          "INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (17, 1, 2, 2, 3)",
          "INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (17, 1, 2, 1, 4)"})
      ASSERT_TRUE(lokal->exec(QString::fromLatin1(sql))) << sql;
  }
  const QByteArray vorher = dateiHash(databasePath(dir));
  // On stderr a last line per table with all its rows, in the order copied.
  QString fortschritt;
  {
    auto lokal = Datenbank::open(databasePath(dir), &fehler, Datenbank::Modus::NurLesen);
    ASSERT_TRUE(lokal) << fehler.toStdString();
    for (const char* t : Umzug::tabellen()) {
      const qlonglong n =
          lokal->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t))).toLongLong();
      fortschritt += QStringLiteral("migrate: %1 %2/%2 rows (100%)\n").arg(QLatin1String(t)).arg(n);
    }
  }

  const ServerLauf r = r5d({"migrate", "--data-dir", dir, "--database", url, "--bench", "alt"}, work.path());
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.err, fortschritt);
  EXPECT_TRUE(r.err.contains(QLatin1String("migrate: Verbindungen 2/2 rows (100%)\n")))
      << r.err.toStdString();
  const QStringList zeilen = r.out.split(QLatin1Char('\n'));
  ASSERT_EQ(zeilen.size(), 5) << r.out.toStdString();
  EXPECT_EQ(zeilen[0], QStringLiteral("server database %1 created").arg(url));
  EXPECT_TRUE(
      zeilen[1].startsWith(QLatin1String("copied: 1 projects with 2 stored connections, 1 customers, 1 "
                                         "testers, 0 test records, 0 history rows")))
      << zeilen[1].toStdString();
  EXPECT_EQ(zeilen[2],
            QStringLiteral("%1/datenbank.ini names the server: the bench keeps its shared data there "
                           "from now on")
                .arg(dir));
  EXPECT_EQ(zeilen[3],
            QStringLiteral("%1/Doviruvi.mdb is unchanged: its copy of the shared data stays there, "
                           "unused by this bench")
                .arg(dir));
  EXPECT_EQ(lesen(dir + QStringLiteral("/datenbank.ini")),
            QStringLiteral("[server]\nurl=%1\n\n[bench]\nname=alt\n").arg(url));
  EXPECT_EQ(dateiHash(databasePath(dir)), vorher) << "the local file changed";
  {
    auto speicher = Speicher::oeffnen(dir, QString(), &fehler);
    ASSERT_TRUE(speicher) << fehler.toStdString();
    ASSERT_TRUE(speicher->istServer());
    Projekte projekte(speicher->gemeinsam(), speicher->lokal());
    EXPECT_EQ(projekte.finden(QStringLiteral("Kabel Z"), 4), 17);
    EXPECT_EQ(projekte.naechsteNummer(), 18);
  }

  // Once more: the folder already uses the server.
  const QStringList stand = serverStand();
  const ServerLauf nochmal = r5d({"migrate", "--data-dir", dir, "--database", url}, work.path());
  EXPECT_EQ(nochmal.exitCode, 1);
  EXPECT_TRUE(nochmal.err.contains(QLatin1String("already keeps its shared data on")))
      << nochmal.err.toStdString();

  // Another bench with a project of its own is refused; its folder keeps
  // using its local file.
  const QString andere = QDir(work.path()).filePath(QStringLiteral("andere"));
  ASSERT_TRUE(QDir().mkpath(andere));
  ASSERT_TRUE(initDataFolder(andere, &fehler));
  {
    auto lokal = Datenbank::open(databasePath(andere), &fehler);
    ASSERT_TRUE(
        lokal->exec(QStringLiteral("INSERT INTO Projekte (Projektnummer, Projektname) VALUES (1, 'X')")));
  }
  const ServerLauf abgelehnt = r5d({"migrate", "--data-dir", andere, "--database", url}, work.path());
  EXPECT_EQ(abgelehnt.exitCode, 1);
  EXPECT_TRUE(
      abgelehnt.err.contains(QLatin1String("already holds data (1 customers, 1 projects, 2 stored "
                                           "connections)")))
      << abgelehnt.err.toStdString();
  EXPECT_TRUE(abgelehnt.err.endsWith(QLatin1String("Nothing changed.\n"))) << abgelehnt.err.toStdString();
  EXPECT_EQ(abgelehnt.out, QString());
  EXPECT_FALSE(QFileInfo::exists(andere + QStringLiteral("/datenbank.ini")));
  EXPECT_EQ(serverStand(), stand);

  // A folder without a database has nothing to copy.
  const ServerLauf leer =
      r5d({"migrate", "--data-dir", QDir(work.path()).filePath("nichts"), "--database", url}, work.path());
  EXPECT_EQ(leer.exitCode, 1);
  EXPECT_TRUE(leer.err.contains(QLatin1String("no database"))) << leer.err.toStdString();
  EXPECT_EQ(serverStand(), stand);
}

// The bench's store does not move under a running program: migrate is
// refused before it touches the server.
TEST_F(ServerCommandTest, MigrateIsRefusedWhileTheProgramRuns) {
  QTemporaryDir temp;
  QString fehler;
  ASSERT_TRUE(initDataFolder(work.path(), &fehler)) << fehler.toStdString();
  AppState state;
  RecordingMessageSink sink;
  StartUpResult programm = runStartUp(state, {work.path(), temp.path()}, sink);
  ASSERT_EQ(programm.status, StartUpResult::Status::Ok);
  const ServerLauf r = r5d({"migrate", "--data-dir", work.path(), "--database", url}, work.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains(QLatin1String("the program is running"))) << r.err.toStdString();
  EXPECT_EQ(serverStand(), QStringList()) << "the server was set up";
  EXPECT_FALSE(QFileInfo::exists(QDir(work.path()).filePath(QStringLiteral("datenbank.ini"))));
}

}  // namespace
