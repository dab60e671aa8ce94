#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

#include "store/Datenbankziel.h"
#include "support/PgCluster.h"

namespace {

struct GuteUrl {
  const char* url;
  const char* host;
  int port;
  const char* datenbank;
  const char* benutzer;
  const char* optionen;  // "k=v;k=v" in order
};

std::string optionenText(const Serverziel& z) {
  QStringList t;
  for (const auto& [k, v] : z.optionen) t << k + QLatin1Char('=') + v;
  return t.join(QLatin1Char(';')).toStdString();
}

TEST(DatenbankzielTest, ReadsTheUrlFormsOfLibpq) {
  const GuteUrl faelle[] = {
      {"postgresql://db.example.com/r5d?user=pruefstand", "db.example.com", -1, "r5d", "pruefstand", ""},
      {"postgresql://db.example.com:6543/r5d?user=pruefstand", "db.example.com", 6543, "r5d", "pruefstand",
       ""},
      {"postgres://anna@server/daten", "server", -1, "daten", "anna", ""},
      {"POSTGRESQL://server/daten", "server", -1, "daten", "", ""},
      {"postgresql://192.168.1.5:5432/r5d", "192.168.1.5", 5432, "r5d", "", ""},
      {"postgresql://[::1]/r5d?user=u", "::1", -1, "r5d", "u", ""},
      {"postgresql://[2001:db8::7]:65535/r5d", "2001:db8::7", 65535, "r5d", "", ""},
      {"postgresql://server:1/r5d", "server", 1, "r5d", "", ""},
      // A Unix socket: its folder as host parameter or percent-encoded as host.
      {"postgresql:///r5d?host=/var/run/postgresql&user=u", "/var/run/postgresql", -1, "r5d", "u", ""},
      {"postgresql://%2Fvar%2Frun%2Fpostgresql/r5d", "/var/run/postgresql", -1, "r5d", "", ""},
      {"postgresql:///r5d?host=%2Ftmp%2Fmit%20Leer&port=5433", "/tmp/mit Leer", 5433, "r5d", "", ""},
      // Percent-decoding of names, UTF-8 included.
      {"postgresql://server/Pr%C3%BCfung%20A?user=M%C3%BCller", "server", -1, "Prüfung A", "Müller", ""},
      {"postgresql://server/?dbname=r5d&user=u", "server", -1, "r5d", "u", ""},
      {"postgresql:///r5d", "", -1, "r5d", "", ""},
      // Further libpq parameters pass through, in order.
      {"postgresql://server/r5d?sslmode=verify-full&application_name=Platz%207&connect_timeout=5", "server",
       -1, "r5d", "", "sslmode=verify-full;application_name=Platz 7;connect_timeout=5"},
  };
  for (const GuteUrl& f : faelle) {
    SCOPED_TRACE(f.url);
    QString fehler;
    const auto z = Datenbankziel::ausUrl(QString::fromUtf8(f.url), &fehler);
    ASSERT_TRUE(z.has_value()) << fehler.toStdString();
    EXPECT_EQ(z->host.toStdString(), f.host);
    EXPECT_EQ(z->port, f.port);
    EXPECT_EQ(z->datenbank.toStdString(), f.datenbank);
    EXPECT_EQ(z->benutzer.toStdString(), f.benutzer);
    EXPECT_EQ(optionenText(*z), f.optionen);
    // The text form names the same target.
    const auto wieder = Datenbankziel::ausUrl(z->text(), &fehler);
    ASSERT_TRUE(wieder.has_value()) << z->text().toStdString() << ": " << fehler.toStdString();
    EXPECT_EQ(wieder->host, z->host);
    EXPECT_EQ(wieder->port, z->port);
    EXPECT_EQ(wieder->datenbank, z->datenbank);
    EXPECT_EQ(wieder->benutzer, z->benutzer);
    EXPECT_EQ(optionenText(*wieder), optionenText(*z));
  }
}

TEST(DatenbankzielTest, RefusesBadUrlsWithTheReason) {
  const struct {
    const char* url;
    const char* grund;  // part of the error text
  } faelle[] = {
      {"postgresql://anna:geheim@server/r5d", "password"},
      {"postgresql://anna:@server/r5d", "password"},
      {"postgresql://server/r5d?user=anna&password=geheim", "password"},
      {"postgresql://server/r5d?sslpassword=geheim", "password"},
      {"mysql://server/r5d", "unknown database URL scheme 'mysql://'"},
      {"http://server/r5d", "unknown database URL scheme"},
      {"server/r5d", "is not a database URL"},
      {"", "is not a database URL"},
      {"postgresql://server", "names no database"},
      {"postgresql://server/", "names no database"},
      {"postgresql://server/?user=u", "names no database"},
      {"postgresql://server:0/r5d", "from 1 to 65535"},
      {"postgresql://server:65536/r5d", "from 1 to 65535"},
      {"postgresql://server:54x/r5d", "from 1 to 65535"},
      {"postgresql://server:/r5d", "from 1 to 65535"},
      {"postgresql://server/r5d?port=-1", "from 1 to 65535"},
      {"postgresql://::1/r5d", "must stand in brackets"},
      {"postgresql://[::1/r5d", "lacks its ']'"},
      {"postgresql://[::1]x/r5d", "after the IPv6 address"},
      {"postgresql://[server]/r5d", "not an IPv6 address"},
      {"postgresql://a,b/r5d", "several hosts"},
      {"postgresql://server/r5d%2", "percent-encoding"},
      {"postgresql://server/r5d%zz", "percent-encoding"},
      {"postgresql://server/r5d%00x", "%00"},
      {"postgresql://ser ver/r5d", "not a host name"},
      {"postgresql://server/r5d?tabelle=x", "unknown connection parameter 'tabelle'"},
      {"postgresql://server/r5d?user", "not NAME=VALUE"},
      {"postgresql://anna@server/r5d?user=bert", "gives user twice"},
      {"postgresql://server:5432/r5d?port=5433", "gives port twice"},
      {"postgresql://server/r5d?dbname=x", "gives dbname twice"},
      {"postgresql://server/r5d?application_name=a%3Bsslmode%3Ddisable", "must not contain ';'"},
      {"postgresql://server/r5d#teil", "'#'"},
      {"postgresql://@server/r5d", "empty user name"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.url);
    QString fehler;
    EXPECT_FALSE(Datenbankziel::ausUrl(QString::fromUtf8(f.url), &fehler).has_value());
    EXPECT_TRUE(fehler.contains(QString::fromUtf8(f.grund))) << fehler.toStdString();
  }
}

// A data folder with the given datenbank.ini (none for nullptr).
struct Ordner {
  explicit Ordner(const char* ini) {
    if (!ini) return;
    QFile f(QDir(dir.path()).filePath(QStringLiteral("datenbank.ini")));
    f.open(QIODevice::WriteOnly);
    f.write(ini);
  }
  QTemporaryDir dir;
};

TEST(DatenbankzielTest, ChoosesFromCommandLineThenFileElseLocal) {
  const struct {
    const char* ini;
    const char* kommandozeile;
    const char* erwartet;  // text() of the choice, or "!" + part of the error
  } faelle[] = {
      {nullptr, "", "local"},
      {"", "", "local"},
      {"; only comments\n[anderes]\nurl=x\n", "", "local"},
      {"[server]\nurl=postgresql://db/r5d?user=u\n", "", "postgresql://db/r5d?user=u"},
      {"\xEF\xBB\xBF# bench 3\r\n[Server]\r\n  URL = postgresql://db:5433/r5d \r\n", "",
       "postgresql://db:5433/r5d"},
      {"[server]\nurl=postgresql:///r5d?host=/run/pg\n", "", "postgresql:///r5d?host=%2Frun%2Fpg"},
      // The command line wins, even over a broken file.
      {"[server]\nurl=postgresql://db/r5d\n", "postgresql://anderer/x", "postgresql://anderer/x"},
      {"[server]\nurl=kaputt\n", "postgresql://anderer/x", "postgresql://anderer/x"},
      {nullptr, "postgresql://anderer/x", "postgresql://anderer/x"},
      {nullptr, "postgresql://a:pw@anderer/x", "!password"},
      {"[server]\nurl=postgresql://anna:pw@db/r5d\n", "", "!password"},
      {"[server]\nurl=postgresql://db/r5d\n", "", "postgresql://db/r5d"},
      {"[server]\n", "", "![server] has no url"},
      {"[server]\nurl=\n", "", "![server] has no url"},
      {"[server]\nurl=postgresql://db/r5d\nurl=postgresql://db/r6d\n", "", "!url given twice"},
      {"[server]\npasswort=x\nurl=postgresql://db/r5d\n", "", "!unknown key 'passwort'"},
      {"[server\nurl=postgresql://db/r5d\n", "", "!lacks its ']'"},
      {"[server]\nurl postgresql://db/r5d\n", "", "!not KEY=VALUE"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(std::string(f.ini ? f.ini : "(no file)") + " | " + f.kommandozeile);
    Ordner o(f.ini);
    QString fehler;
    const auto ziel = Datenbankziel::waehlen(o.dir.path(), QString::fromUtf8(f.kommandozeile), &fehler);
    const std::string erwartet = f.erwartet;
    if (erwartet[0] == '!') {
      EXPECT_FALSE(ziel.has_value());
      EXPECT_TRUE(fehler.contains(QString::fromStdString(erwartet.substr(1)))) << fehler.toStdString();
      if (f.ini && !std::string(f.kommandozeile).size()) {
        EXPECT_TRUE(fehler.contains(QStringLiteral("datenbank.ini")))
            << "the file is named: " << fehler.toStdString();
      }
    } else {
      ASSERT_TRUE(ziel.has_value()) << fehler.toStdString();
      EXPECT_EQ(ziel->text().toStdString(), erwartet);
      EXPECT_EQ(ziel->istLokal(), erwartet == "local");
    }
  }
}

// datenbank.ini as init and migrate write it: the server and the bench name
// replace what stood there, other sections stay, the store reads the URL
// back; what the file must never hold is refused and the old file stays.
TEST(DatenbankzielTest, WritesTheIniAndKeepsItsOtherSections) {
  QTemporaryDir dir;
  const QString ini = QDir(dir.path()).filePath(QString::fromLatin1(Datenbankziel::IniName));
  const auto lesen = [&] {
    QFile f(ini);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };
  const auto schreiben = [&](const QString& text) {
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
  };
  const QString url = QStringLiteral("postgresql://db.example/r5d?user=pruefer");
  QString fehler;

  ASSERT_TRUE(Datenbankziel::iniSchreiben(dir.path(), url, QString(), &fehler)) << fehler.toStdString();
  EXPECT_EQ(lesen(), QStringLiteral("[server]\nurl=%1\n").arg(url));
  const auto ziel = Datenbankziel::waehlen(dir.path(), QString(), &fehler);
  ASSERT_TRUE(ziel) << fehler.toStdString();
  EXPECT_EQ(ziel->text(), url);

  schreiben(QStringLiteral("; notes\n[server]\nurl=postgresql://alt/x\n[bench]\nname=alt\n[eigenes]\nx=1\n"));
  ASSERT_TRUE(Datenbankziel::iniSchreiben(dir.path(), url, QStringLiteral("Platz 2"), &fehler));
  EXPECT_EQ(
      lesen(),
      QStringLiteral("[server]\nurl=%1\n\n[bench]\nname=Platz 2\n\n; notes\n[eigenes]\nx=1\n").arg(url));
  // Without a name the bench keeps the one it has.
  ASSERT_TRUE(Datenbankziel::iniSchreiben(dir.path(), url, QString(), &fehler));
  EXPECT_EQ(
      lesen(),
      QStringLiteral("[server]\nurl=%1\n\n[bench]\nname=Platz 2\n\n; notes\n[eigenes]\nx=1\n").arg(url));

  const QString vorher = lesen();
  const struct {
    QString url, platz, grund;
  } abgelehnt[] = {
      {QStringLiteral("postgresql://u:geheim@db/r5d"), QString(), QStringLiteral("password")},
      {QStringLiteral("postgresql://db/r5d?password=geheim"), QString(), QStringLiteral("password")},
      {QStringLiteral("postgresql://db/r5d\n[server]\nurl=postgresql://anders/x"), QString(),
       QStringLiteral("control characters")},
      {QStringLiteral("postgresql://db/r 5d"), QString(), QStringLiteral("blanks")},
      {url, QStringLiteral("a\nname=b"), QStringLiteral("one line")},
      {url, QStringLiteral(" a"), QStringLiteral("blanks")},
  };
  for (const auto& a : abgelehnt) {
    fehler.clear();
    EXPECT_FALSE(Datenbankziel::iniSchreiben(dir.path(), a.url, a.platz, &fehler)) << a.url.toStdString();
    EXPECT_TRUE(fehler.contains(a.grund)) << fehler.toStdString();
    EXPECT_FALSE(fehler.contains(QLatin1String("geheim"))) << fehler.toStdString();
    EXPECT_EQ(lesen(), vorher);
  }
}

TEST(DatenbankzielTest, OptionsForTheDriverAreQuotedForLibpq) {
  QString fehler;
  const auto z = Datenbankziel::ausUrl(
      QStringLiteral("postgresql://db/r5d?sslmode=require&options=-c%20x%3D'1'"), &fehler);
  ASSERT_TRUE(z.has_value()) << fehler.toStdString();
  EXPECT_EQ(Datenbankziel::verbindungsOptionen(*z, QStringLiteral("Platz;3 \\ o'k")).toStdString(),
            "sslmode='require';options='-c x=\\'1\\'';application_name='Platz3 \\\\ o\\'k'");
  // A name in the URL wins over the bench's.
  const auto mitName =
      Datenbankziel::ausUrl(QStringLiteral("postgresql://db/r5d?application_name=Linie"), &fehler);
  ASSERT_TRUE(mitName.has_value());
  EXPECT_EQ(Datenbankziel::verbindungsOptionen(*mitName, QStringLiteral("Platz")).toStdString(),
            "application_name='Linie'");
}

// Against the private cluster: the URL of its socket opens it, with the
// bench's name as the connection's application_name.
class DatenbankzielServerTest : public PgTest {};

TEST_F(DatenbankzielServerTest, OpensTheServerItNames) {
  QString fehler;
  const QString url =
      QStringLiteral("postgresql:///%1?host=%2&user=%3")
          .arg(datenbank, QString::fromLatin1(QUrl::toPercentEncoding(cluster->socketOrdner())),
               PgCluster::benutzer());
  const auto ziel = Datenbankziel::ausUrl(url, &fehler);
  ASSERT_TRUE(ziel.has_value()) << fehler.toStdString();
  ASSERT_TRUE(ziel->istSocket());
  {
    QSqlDatabase db =
        Datenbankziel::oeffnen(*ziel, QStringLiteral("ziel-test"), QStringLiteral("Platz 'B' \\ 2"), &fehler);
    ASSERT_TRUE(db.isOpen()) << fehler.toStdString();
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(
        QStringLiteral("SELECT current_database(), current_user, current_setting('application_name')")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), datenbank);
    EXPECT_EQ(q.value(1).toString(), PgCluster::benutzer());
    EXPECT_EQ(q.value(2).toString().toStdString(), "Platz 'B' \\ 2");
  }
  QSqlDatabase::removeDatabase(QStringLiteral("ziel-test"));

  // A database that does not exist: refused with the server's reason, the
  // connection name free again.
  Serverziel falsch = *ziel;
  falsch.datenbank = QStringLiteral("gibt_es_nicht");
  QSqlDatabase nein = Datenbankziel::oeffnen(falsch, QStringLiteral("ziel-test"), QString(), &fehler);
  EXPECT_FALSE(nein.isValid());
  EXPECT_TRUE(fehler.contains(QStringLiteral("gibt_es_nicht"))) << fehler.toStdString();
  EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("ziel-test")));
}

}  // namespace
