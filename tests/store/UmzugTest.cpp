#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <chrono>
#include <map>
#include <optional>

#include "store/Serverschema.h"
#include "store/Umzug.h"
#include "support/PgCluster.h"
#include "support/Serverausfall.h"
#include "support/TestSupport.h"

namespace {

// Every row of a statement as text ("∅" for null), in statement order.
std::vector<QString> zeilen(QSqlDatabase& db, const QString& sql) {
  std::vector<QString> out;
  QSqlQuery q(db);
  if (!q.exec(sql)) {
    ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return out;
  }
  while (q.next()) {
    QStringList z;
    for (int i = 0; i < q.record().count(); ++i)
      z << (q.isNull(i) ? QStringLiteral("∅") : q.value(i).toString());
    out.push_back(z.join(QLatin1Char('|')));
  }
  return out;
}

// The shared tables, each with the columns both engines hold and the order
// that makes their rows comparable.
struct Vergleich {
  const char* tabelle;
  const char* spalten;
  const char* ordnung;
};
const Vergleich Vergleiche[] = {
    {"Kunden", "Laufnummer, Pruefername, Bemerkungen", "Laufnummer"},
    {"Pruefer", "Laufnummer, Pruefername, Passwort, Bemerkungen", "Laufnummer"},
    // The server's own columns (the change stamp) are not the local file's.
    {"Projekte",
     "Projektnummer, Projektname, Verzeichnis, Steckertyp1, Steckertyp2, Adapter, Kabelbezeichnung, "
     "Kabelnummer, Kunde, Auftragsnummer, Pruefer, NormalFarbe, Kurzschlussfarbe, UnterbrechungFarbe, "
     "WackelkontaktFarbe, JunctionFarbe, Pruefzyklen, Lieferant, LangeKabel, Hupe, Protokoll",
     "Projektnummer"},
    {"Verbindungen", "Laufnummer, Projektnummer, Conn1, Pin1, Conn2, Pin2, Geloescht", "Laufnummer"},
    {"Messungen", "Nr, VerbindungsFehler, WackelkontaktFehler, Datum, Uhrzeit, Projektnummer",
     "Projektnummer, Nr"},
    {"Pruefergebnisse", "*", "Nr"},
    {"Pruefergebnisse_Tage", "*", "Datum, Kunde, Projektname"},
    {"Pruefergebnisse_Fehlerstellen", "*", "Datum, Kunde, Projektname, Kontakt"},
    {"Messages", "*", "MessageNumber"},
    {"Titels", "*", "TitelNumber"},
};

QString abfrage(const Vergleich& v) {
  return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
      .arg(QLatin1String(v.spalten), QLatin1String(v.tabelle), QLatin1String(v.ordnung));
}

// Everything the server holds in the shared tables (nothing when they are missing).
std::map<QString, std::vector<QString>> serverInhalt(QSqlDatabase& db) {
  std::map<QString, std::vector<QString>> inhalt;
  if (zeilen(db, QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()")) ==
      std::vector<QString>{QStringLiteral("0")})
    return inhalt;
  for (const Vergleich& v : Vergleiche) inhalt[QLatin1String(v.tabelle)] = zeilen(db, abfrage(v));
  return inhalt;
}

QByteArray dateiHash(const QString& pfad) {
  QFile f(pfad);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class UmzugTest : public PgTest {
 protected:
  // A local file with a little of everything: two customers (one with an
  // umlaut, one with an empty remark), three testers with hashes, three
  // projects with gaps in their numbers, their lists (one row marked deleted),
  // test records, history with its day counts, and a text changed locally.
  void SetUp() override {
    PgTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const char* const zeilen[] = {
        "INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (3, 'Müller GmbH', 'Halle 2\nTor "
        "4')",
        "INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (7, 'Acme', NULL)",
        "UPDATE Pruefer SET Passwort = '$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2g' "
        "WHERE Pruefername = 'Administrator'",
        "INSERT INTO Pruefer (Laufnummer, Pruefername, Passwort, Bemerkungen) VALUES "
        "(4, 'Jürgen', '$argon2id$v=19$m=65536,t=2,p=1$YWJj$ZGVm', 'Frühschicht')",
        "INSERT INTO Pruefer (Laufnummer, Pruefername, Passwort, Bemerkungen) VALUES (9, 'Ana', NULL, '')",
        "INSERT INTO Projekte VALUES (2, 'Kabel A', 3, 1, 1, 'AD-1', 'Bez A', 'K-1', 3, 'A-100', 4, 255, "
        "65280, "
        "16711680, 65535, 8421504, 5, 'Lief', 0, 1, 1)",
        "INSERT INTO Projekte VALUES (5, 'Kabel B', 3, 1, 1, '', '', '', 7, '', 9, 1, 2, 3, 4, 5, 99, '', 1, "
        "0, 0)",
        "INSERT INTO Projekte VALUES (11, 'kabel a', 7, 1, 1, NULL, NULL, NULL, 7, NULL, 32767, 0, 0, 0, 0, "
        "0, 12, "
        "NULL, 0, 0, 1)",
        "INSERT INTO Verbindungen (Laufnummer, Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (10, 2, 1, 1, "
        "2, 7)",
        "INSERT INTO Verbindungen (Laufnummer, Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (11, 2, 1, 1, "
        "1, 9)",
        "INSERT INTO Verbindungen (Laufnummer, Projektnummer, Conn1, Pin1, Conn2, Pin2, Geloescht) "
        "VALUES (12, 2, 1, 3, 2, 96, -1)",
        "INSERT INTO Verbindungen (Laufnummer, Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (40, 5, 2, 1, "
        "2, 2)",
        "INSERT INTO Verbindungen (Laufnummer, Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (41, 11, 1, "
        "96, 2, 1)",
        "INSERT INTO Messungen (Nr, VerbindungsFehler, WackelkontaktFehler, Datum, Uhrzeit, Projektnummer) "
        "VALUES (1, 0, 0, '2026-03-01', '08:00:01', 2)",
        "INSERT INTO Messungen (Nr, VerbindungsFehler, WackelkontaktFehler, Datum, Uhrzeit, Projektnummer) "
        "VALUES (2, -1, 0, '2026-03-01', '08:00:09', 2)",
        "INSERT INTO Messungen (Nr, VerbindungsFehler, WackelkontaktFehler, Datum, Uhrzeit, Projektnummer) "
        "VALUES (1, 0, -1, '2026-03-02', '09:10:00', 5)",
        "INSERT INTO Pruefergebnisse (Nr, Projektnummer, Projektname, Kunde, Pruefer, Platz, Serie, Folge, "
        "Zeit, "
        "Urteil, Detail) VALUES (6, 2, 'Kabel A', 'Müller GmbH', 'Jürgen', 'platz-1', 's1', 1, "
        "'2026-03-01T08:00:01', 0, '')",
        "INSERT INTO Pruefergebnisse (Nr, Projektnummer, Projektname, Kunde, Pruefer, Platz, Serie, Folge, "
        "Zeit, "
        "Urteil, Detail) VALUES (8, 2, 'Kabel A', 'Müller GmbH', 'Jürgen', 'platz-1', 's1', 2, "
        "'2026-03-01T08:00:09', 1, 'missing 1/1-2/7')",
        "INSERT INTO Pruefergebnisse_Tage VALUES ('2026-03-01', 'Müller GmbH', 'Kabel A', 2, 1, 1, 0)",
        "INSERT INTO Pruefergebnisse_Fehlerstellen VALUES ('2026-03-01', 'Müller GmbH', 'Kabel A', 103, 1)",
        "UPDATE Messages SET MessageE = 'Changed here' WHERE MessageNumber = 3",
    };
    for (const char* sql : zeilen) ASSERT_TRUE(lokal.db->exec(QString::fromUtf8(sql))) << sql;
  }

  // Another fresh database of the cluster in `db` (after TearDown()).
  void SetUpFrischeDatenbank() {
    datenbank = cluster->neueDatenbank();
    db = cluster->verbinden(datenbank);
    ASSERT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
  }

  std::optional<Umzug::Bericht> umziehen(QString* fehler, const QString& platz = QStringLiteral("platz-7")) {
    return Umzug::ausfuehren(*lokal.db, db, platz, fehler);
  }

  DbFixture lokal;
};

// Every shared row arrives as it was, numbers and all, in an empty database
// (set up in the same transaction) and in one `r5d init` set up before; the
// server numbers on after the largest copied number; the local file is not
// touched.
TEST_F(UmzugTest, CopiesEveryRowWithItsNumbers) {
  for (const bool vorherEingerichtet : {false, true}) {
    SCOPED_TRACE(vorherEingerichtet ? "set up before" : "empty database");
    if (vorherEingerichtet) {
      TearDown();
      SetUpFrischeDatenbank();
      QString f;
      ASSERT_EQ(Serverschema::einrichten(db, &f), Serverschema::Ergebnis::Angelegt) << f.toStdString();
    }
    const QByteArray vorher = dateiHash(lokal.db->path());
    QString fehler;
    const auto bericht = umziehen(&fehler);
    ASSERT_TRUE(bericht) << fehler.toStdString();
    EXPECT_EQ(bericht->schema,
              vorherEingerichtet ? Serverschema::Ergebnis::Beigetreten : Serverschema::Ergebnis::Angelegt);

    for (const Vergleich& v : Vergleiche) {
      SCOPED_TRACE(v.tabelle);
      const std::vector<QString> hier = zeilen(lokal.db->sql(), abfrage(v));
      EXPECT_FALSE(hier.empty());
      EXPECT_EQ(zeilen(db, abfrage(v)), hier);
      EXPECT_EQ(bericht->zeilen(QLatin1String(v.tabelle)), int(hier.size()));
    }
    // The copied test records are this bench's.
    EXPECT_EQ(zeilen(db, QStringLiteral("SELECT DISTINCT Platz FROM Messungen")),
              std::vector<QString>{QStringLiteral("platz-7")});
    // The delivered Administrator gave way: one row of that name, the local hash.
    EXPECT_EQ(zeilen(db, QStringLiteral("SELECT Passwort FROM Pruefer WHERE Pruefername = 'Administrator'")),
              zeilen(lokal.db->sql(), QStringLiteral("SELECT Passwort FROM Pruefer WHERE Pruefername = "
                                                     "'Administrator'")));

    // The next numbers the server hands out follow the copied ones.
    const struct {
      const char* insert;
      const char* nummer;
      int erwartet;
    } naechste[] = {
        {"INSERT INTO Projekte (Projektname) VALUES ('neu') RETURNING Projektnummer", nullptr, 12},
        {"INSERT INTO Verbindungen (Projektnummer) VALUES (12) RETURNING Laufnummer", nullptr, 42},
        {"INSERT INTO Kunden (Pruefername) VALUES ('neu') RETURNING Laufnummer", nullptr, 8},
        {"INSERT INTO Pruefer (Pruefername) VALUES ('neu') RETURNING Laufnummer", nullptr, 32768},
        {"INSERT INTO Pruefergebnisse (Zeit, Urteil) VALUES ('2026-04-01T00:00:00', 0) RETURNING Nr", nullptr,
         9},
    };
    for (const auto& n : naechste)
      EXPECT_EQ(zeilen(db, QString::fromLatin1(n.insert)), std::vector<QString>{QString::number(n.erwartet)})
          << n.insert;

    EXPECT_EQ(dateiHash(lokal.db->path()), vorher) << "the local file changed";
  }
}

// A server that holds data of its own is refused and left as it was: the
// copy never mixes two databases' numbers.
TEST_F(UmzugTest, RefusesAServerThatHoldsDataOfItsOwn) {
  const struct {
    const char* was;
    const char* sql;
    const char* grund;
  } faelle[] = {
      {"a project", "INSERT INTO Projekte (Projektname) VALUES ('dort')", "1 projects"},
      {"a customer", "INSERT INTO Kunden (Pruefername) VALUES ('dort')", "1 customers"},
      {"a tester", "INSERT INTO Pruefer (Pruefername) VALUES ('dort')",
       "1 testers besides the Administrator"},
      {"a test record", "INSERT INTO Messungen (Nr) VALUES (1)", "1 test records"},
      {"history", "INSERT INTO Pruefergebnisse (Zeit, Urteil) VALUES ('2026-01-01T00:00:00', 0)",
       "1 history rows"},
      {"a day count", "INSERT INTO Pruefergebnisse_Tage VALUES ('2026-01-01', 'K', 'P', 1, 1, 0, 0)",
       "1 day counts"},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.was);
    TearDown();
    SetUpFrischeDatenbank();
    QString fehler;
    ASSERT_EQ(Serverschema::einrichten(db, &fehler), Serverschema::Ergebnis::Angelegt)
        << fehler.toStdString();
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QString::fromLatin1(fall.sql))) << q.lastError().text().toStdString();
    const auto vorher = serverInhalt(db);
    EXPECT_FALSE(umziehen(&fehler));
    EXPECT_TRUE(fehler.contains(QLatin1String(fall.grund))) << fehler.toStdString();
    EXPECT_TRUE(fehler.contains(QLatin1String("already holds data"))) << fehler.toStdString();
    EXPECT_EQ(serverInhalt(db), vorher);
  }
  // A database that is not ours is refused as `r5d init` refuses it.
  TearDown();
  SetUpFrischeDatenbank();
  QSqlQuery fremd(db);
  ASSERT_TRUE(fremd.exec(QStringLiteral("CREATE TABLE orders (id integer)")));
  QString fehler;
  EXPECT_FALSE(umziehen(&fehler));
  EXPECT_TRUE(fehler.contains(QLatin1String("orders"))) << fehler.toStdString();
  EXPECT_EQ(zeilen(db, QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = current_schema()")),
            std::vector<QString>{QStringLiteral("orders")});
}

// A row the server cannot take, late in the copy (customers, testers,
// projects and lists are already in), rolls everything back: an empty
// database stays without even the tables, one set up before keeps only its
// delivered rows.
TEST_F(UmzugTest, AFailingRowLeavesTheServerAsItWas) {
  // The local file takes anything in an INTEGER column; the server does not.
  ASSERT_TRUE(lokal.db->exec(QStringLiteral(
      "INSERT INTO Messungen (Nr, VerbindungsFehler, WackelkontaktFehler, Datum, Uhrzeit, Projektnummer) "
      "VALUES ('kaputt', 0, 0, '2026-03-03', '10:00:00', 5)")));
  for (const bool vorherEingerichtet : {false, true}) {
    SCOPED_TRACE(vorherEingerichtet ? "set up before" : "empty database");
    TearDown();
    SetUpFrischeDatenbank();
    QString fehler;
    if (vorherEingerichtet) {
      ASSERT_EQ(Serverschema::einrichten(db, &fehler), Serverschema::Ergebnis::Angelegt)
          << fehler.toStdString();
    }
    const auto vorher = serverInhalt(db);
    EXPECT_EQ(vorher.empty(), !vorherEingerichtet);
    EXPECT_FALSE(umziehen(&fehler));
    EXPECT_TRUE(fehler.startsWith(QLatin1String("Messungen, local row"))) << fehler.toStdString();
    EXPECT_EQ(serverInhalt(db), vorher);
    if (vorherEingerichtet) {
      EXPECT_EQ(zeilen(db, QStringLiteral("SELECT count(*) FROM Projekte")), std::vector<QString>{"0"});
      // The numbering was not moved either.
      EXPECT_EQ(zeilen(db, QStringLiteral(
                               "INSERT INTO Projekte (Projektname) VALUES ('x') RETURNING Projektnummer")),
                std::vector<QString>{"1"});
    }
  }
}

}  // namespace

namespace {

// A file from before the history was kept and before test records named
// their project: what it has goes over, the rest is the server's default.
TEST_F(UmzugTest, CopiesAnOlderLocalFile) {
  for (const char* sql :
       {"DROP TABLE Pruefergebnisse", "DROP TABLE Pruefergebnisse_Tage",
        "DROP TABLE Pruefergebnisse_Fehlerstellen", "ALTER TABLE Messungen DROP COLUMN Projektnummer"})
    ASSERT_TRUE(lokal.db->exec(QString::fromLatin1(sql))) << sql;
  QString fehler;
  const auto bericht = umziehen(&fehler);
  ASSERT_TRUE(bericht) << fehler.toStdString();
  EXPECT_EQ(bericht->zeilen(QStringLiteral("Messungen")), 3);
  EXPECT_EQ(bericht->zeilen(QStringLiteral("Pruefergebnisse")), 0);
  EXPECT_EQ(
      zeilen(db, QStringLiteral("SELECT Nr, VerbindungsFehler, Datum, Projektnummer FROM Messungen ORDER BY "
                                "Datum, Uhrzeit")),
      (std::vector<QString>{"1|0|2026-03-01|∅", "2|-1|2026-03-01|∅", "1|0|2026-03-02|∅"}));
  EXPECT_EQ(zeilen(db, QStringLiteral("SELECT count(*) FROM Pruefergebnisse")), std::vector<QString>{"0"});
  EXPECT_EQ(zeilen(db, QStringLiteral("SELECT count(*) FROM Projekte")), std::vector<QString>{"3"});
}

}  // namespace

namespace {

// Every field of a statement's rows, null apart from every text.
using Felder = std::vector<std::vector<std::optional<QString>>>;
Felder felder(QSqlDatabase& db, const QString& sql) {
  Felder out;
  QSqlQuery q(db);
  if (!q.exec(sql)) {
    ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return out;
  }
  while (q.next()) {
    std::vector<std::optional<QString>> z;
    for (int i = 0; i < q.record().count(); ++i)
      z.push_back(q.isNull(i) ? std::nullopt : std::optional<QString>(q.value(i).toString()));
    out.push_back(std::move(z));
  }
  return out;
}

// `n` history rows after the fixture's, numbered from 101 on, a second apart.
void verlaufFuellen(Datenbank& db, int n) {
  ASSERT_TRUE(db.exec(
      QStringLiteral(
          "WITH RECURSIVE z(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM z WHERE i < %1) "
          "INSERT INTO Pruefergebnisse (Nr, Projektnummer, Projektname, Kunde, Pruefer, Platz, Serie, Folge, "
          "Zeit, "
          "Urteil, Detail) SELECT 100 + i, 2, 'Kabel A', 'Müller GmbH', 'Jürgen', 'platz-1', 's2', i, "
          "strftime('%Y-%m-%dT%H:%M:%S', '2026-03-02 00:00:00', '+' || i || ' seconds'), i % 3, "
          "CASE WHEN i % 3 = 1 THEN 'fehlt 1/5-2/5' ELSE '' END FROM z")
          .arg(n)));
}

// Text in every shape COPY's text format must escape or keep apart: the
// escapes themselves, the null marker and the end marker as text, umlauts,
// characters outside the basic plane, empty text next to null. Every
// migrated field equals the local one.
TEST_F(UmzugTest, EveryFieldArrivesExactlyWithSpecialCharacters) {
  const QString texte[] = {
      QString(),
      QStringLiteral(""),
      QStringLiteral("\\"),
      QStringLiteral("\\N"),
      QStringLiteral("N"),
      QStringLiteral("\\."),
      QStringLiteral("."),
      QStringLiteral("a\tb"),
      QStringLiteral("\t"),
      QStringLiteral("Zeile 1\nZeile 2\n"),
      QStringLiteral("cr\rcrlf\r\n"),
      QStringLiteral("\\\\server\\share\\t\\n"),
      QStringLiteral("Ölmühle Grüße, Straße 3 — 5 € 😀"),
      QStringLiteral("  Leerzeichen  "),
      QStringLiteral("'Hochkomma' \"Anführung\" %_*?|"),
      QStringLiteral("\x01\x1f\x7f"),
  };
  int nr = 100;
  for (const QString& t : texte) {
    ++nr;
    const QVariant v = t.isNull() ? QVariant() : QVariant(t);
    // The history takes no null: empty text stands in for it there.
    const QVariant nieNull = t.isNull() ? QVariant(QStringLiteral("")) : QVariant(t);
    ASSERT_TRUE(lokal.db->exec(
        QStringLiteral("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (?, ?, ?)"),
        {nr, v, v}));
    ASSERT_TRUE(lokal.db->exec(QStringLiteral("INSERT INTO Pruefer (Laufnummer, Pruefername, Passwort, "
                                              "Bemerkungen) VALUES (?, ?, ?, ?)"),
                               {nr, v, v, v}));
    ASSERT_TRUE(lokal.db->exec(QStringLiteral("INSERT INTO Projekte (Projektnummer, Projektname, Adapter, "
                                              "Kabelbezeichnung, Kabelnummer, Auftragsnummer, Lieferant, "
                                              "Pruefzyklen) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                               {nr, v, v, v, v, v, v, -nr}));
    ASSERT_TRUE(lokal.db->exec(QStringLiteral("INSERT INTO Messungen (Nr, Datum, Uhrzeit, Projektnummer) "
                                              "VALUES (?, ?, ?, ?)"),
                               {nr, v, v, nr}));
    ASSERT_TRUE(lokal.db->exec(QStringLiteral("INSERT INTO Pruefergebnisse (Nr, Projektnummer, Projektname, "
                                              "Kunde, Pruefer, Platz, Serie, Folge, Zeit, Urteil, Detail) "
                                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                               {qint64(5000000000) + nr, nr, nieNull, nieNull, nieNull, nieNull, nieNull,
                                -2147483647 - 1, nieNull, nr, nieNull}));
    ASSERT_TRUE(lokal.db->exec(
        QStringLiteral("INSERT INTO Messages (MessageNumber, MessageD, MessageE) VALUES (?, ?, ?)"),
        {9000 + nr, v, v}));
  }
  ASSERT_TRUE(lokal.db->exec(QStringLiteral("INSERT INTO Verbindungen (Laufnummer, Projektnummer, Conn1, "
                                            "Pin1, Conn2, Pin2, Geloescht) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                             {2147483000, -1, QVariant(), 0, -7, 96, -1}));

  QString fehler;
  const auto bericht = umziehen(&fehler);
  ASSERT_TRUE(bericht) << fehler.toStdString();
  for (const Vergleich& v : Vergleiche) {
    SCOPED_TRACE(v.tabelle);
    const Felder hier = felder(lokal.db->sql(), abfrage(v));
    ASSERT_FALSE(hier.empty());
    const Felder dort = felder(db, abfrage(v));
    ASSERT_EQ(dort.size(), hier.size());
    for (std::size_t z = 0; z < hier.size(); ++z)
      for (std::size_t s = 0; s < hier[z].size(); ++s) {
        const auto text = [](const std::optional<QString>& f) {
          return f ? ("'" + f->toStdString() + "'") : std::string("null");
        };
        EXPECT_EQ(dort[z][s], hier[z][s]) << "row " << z << ", field " << s << ": " << text(dort[z][s])
                                          << " instead of " << text(hier[z][s]);
      }
  }
  // The texts and the null really went over as such (not only equally changed).
  EXPECT_EQ(
      felder(db, QStringLiteral("SELECT Bemerkungen FROM Kunden WHERE Laufnummer IN (101, 102, 104, 110) "
                                "ORDER BY Laufnummer")),
      (Felder{{std::nullopt},
              {QStringLiteral("")},
              {QStringLiteral("\\N")},
              {QStringLiteral("Zeile 1\nZeile 2\n")}}));
}

// Progress: while a table is copied the caller hears how far it is, at most
// once per tick; each table ends with one last report of all its rows.
TEST_F(UmzugTest, TellsHowFarTheCopyIs) {
  verlaufFuellen(*lokal.db, 25000);
  const int verlauf = lokal.db->scalar(QStringLiteral("SELECT count(*) FROM Pruefergebnisse")).toInt();
  for (const bool jedesMal : {true, false}) {
    SCOPED_TRACE(jedesMal ? "tick of zero" : "tick of an hour");
    TearDown();
    SetUpFrischeDatenbank();
    std::vector<Umzug::Stand> staende;
    Umzug::Optionen o;
    o.takt = jedesMal ? std::chrono::milliseconds(0) : std::chrono::milliseconds(3600 * 1000);
    o.fortschritt = [&](const Umzug::Stand& s) { staende.push_back(s); };
    QString fehler;
    ASSERT_TRUE(Umzug::ausfuehren(*lokal.db, db, QStringLiteral("platz-7"), &fehler, o))
        << fehler.toStdString();

    // One last report per table, in the order copied, with all its rows.
    std::vector<QString> fertig;
    for (const Umzug::Stand& s : staende)
      if (s.fertig) {
        fertig.push_back(s.tabelle);
        EXPECT_EQ(s.zeilen, s.gesamt) << s.tabelle.toStdString();
      }
    std::vector<QString> alle;
    for (const char* t : Umzug::tabellen()) alle.push_back(QString::fromLatin1(t));
    EXPECT_EQ(fertig, alle);
    EXPECT_EQ(staende.back().gesamt, staende.back().zeilen);

    // The history in between: every 1000 rows with a tick of zero, never within the hour.
    std::vector<std::int64_t> zwischen;
    for (const Umzug::Stand& s : staende)
      if (s.tabelle == QLatin1String("Pruefergebnisse")) {
        EXPECT_EQ(s.gesamt, verlauf);
        if (!s.fertig) zwischen.push_back(s.zeilen);
      }
    std::vector<std::int64_t> erwartet;
    if (jedesMal)
      for (int n = 1000; n <= verlauf; n += 1000) erwartet.push_back(n);
    EXPECT_EQ(zwischen, erwartet);
  }

  const struct {
    std::int64_t zeilen, gesamt;
    const char* zeile;
  } zeilen[] = {
      {412000, 1000000, "migrate: Pruefergebnisse 412000/1000000 rows (41%)"},
      {999999, 1000000, "migrate: Pruefergebnisse 999999/1000000 rows (99%)"},
      {1000000, 1000000, "migrate: Pruefergebnisse 1000000/1000000 rows (100%)"},
      {0, 0, "migrate: Pruefergebnisse 0/0 rows (100%)"},
  };
  for (const auto& z : zeilen)
    EXPECT_EQ(Umzug::fortschrittZeile({QStringLiteral("Pruefergebnisse"), z.zeilen, z.gesamt, false}),
              QLatin1String(z.zeile));
}

// A failure in the middle of the big copy, by a row the server refuses or by
// the connection ending while rows stream in, leaves the server as it was
// and the local file unchanged.
TEST_F(UmzugTest, AFailureInTheMiddleOfTheHistoryLeavesNothing) {
  verlaufFuellen(*lokal.db, 30000);
  // The local file takes text in an INTEGER column; the server does not.
  ASSERT_TRUE(
      lokal.db->exec(QStringLiteral("UPDATE Pruefergebnisse SET Urteil = 'schlecht' WHERE Nr = 15100")));
  const QByteArray vorher = dateiHash(lokal.db->path());
  {
    QString fehler;
    EXPECT_FALSE(umziehen(&fehler));
    EXPECT_TRUE(fehler.startsWith(QLatin1String("Pruefergebnisse, local row 15100, column urteil: ")))
        << fehler.toStdString();
    EXPECT_EQ(serverInhalt(db), (std::map<QString, std::vector<QString>>{}));
    EXPECT_EQ(dateiHash(lokal.db->path()), vorher);
  }
  ASSERT_TRUE(lokal.db->exec(QStringLiteral("UPDATE Pruefergebnisse SET Urteil = 1 WHERE Nr = 15100")));
  const QByteArray heil = dateiHash(lokal.db->path());
  for (const bool vorherEingerichtet : {false, true}) {
    SCOPED_TRACE(vorherEingerichtet ? "set up before" : "empty database");
    TearDown();
    SetUpFrischeDatenbank();
    QString fehler;
    if (vorherEingerichtet) {
      ASSERT_EQ(Serverschema::einrichten(db, &fehler), Serverschema::Ergebnis::Angelegt)
          << fehler.toStdString();
    }
    const auto vorherDort = serverInhalt(db);
    Umzug::Optionen o;
    o.takt = std::chrono::milliseconds(0);
    bool getrennt = false;
    o.fortschritt = [&](const Umzug::Stand& s) {
      if (getrennt || s.tabelle != QLatin1String("Pruefergebnisse") || s.zeilen < 10000) return;
      getrennt = true;
      QString grund;
      EXPECT_TRUE(serverausfall::trennen(datenbank, &grund)) << grund.toStdString();
    };
    EXPECT_FALSE(Umzug::ausfuehren(*lokal.db, db, QStringLiteral("platz-7"), &fehler, o));
    EXPECT_TRUE(getrennt);
    EXPECT_TRUE(fehler.startsWith(QLatin1String("Pruefergebnisse: "))) << fehler.toStdString();
    // The migration's connection is gone: look through a new one.
    TearDown();
    db = cluster->verbinden(datenbank);
    ASSERT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
    EXPECT_EQ(serverInhalt(db), vorherDort);
    EXPECT_EQ(dateiHash(lokal.db->path()), heil);
  }
}

}  // namespace
