#include "store/Datenbankziel.h"

#include "store/Plaetze.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QStringList>
#include <QUrl>
#include <set>

namespace {

// Always returns false, so a caller can report and fail in one statement (return
// setzeFehler(...)). A null fehler just drops the text.
bool setzeFehler(QString* fehler, const QString& text) {
  if (fehler) *fehler = text;
  return false;
}

// Percent-decoding as libpq does it: "%" must be followed by two hex digits,
// and a decoded NUL is refused. The bytes are UTF-8.
std::optional<QString> dekodieren(const QString& teil, const QString& was, QString* fehler) {
  // Works on UTF-8 bytes, so a character written as several escapes is rebuilt whole: "caf%C3%A9"
  // decodes to "café".
  const QByteArray roh = teil.toUtf8();
  QByteArray aus;
  for (qsizetype i = 0; i < roh.size(); ++i) {
    if (roh[i] != '%') {
      aus += roh[i];
      continue;
    }
    bool ok = false;
    // When fewer than two characters follow '%', ok stays false and the isxdigit checks are never
    // reached, so a trailing "%4" is refused. Both following characters must be hex digits, so
    // "%2G" is refused too.
    const int wert = i + 2 < roh.size() ? roh.mid(i + 1, 2).toInt(&ok, 16) : 0;
    if (!ok || !isxdigit(static_cast<unsigned char>(roh[i + 1])) ||
        !isxdigit(static_cast<unsigned char>(roh[i + 2]))) {
      setzeFehler(fehler, QStringLiteral("bad percent-encoding in the %1 of the database URL").arg(was));
      return std::nullopt;
    }
    // "%00" is valid hex but is refused after parsing.
    if (wert == 0) {
      setzeFehler(fehler, QStringLiteral("the ") + was + QStringLiteral(" of the database URL contains %00"));
      return std::nullopt;
    }
    // i += 2 steps over the two hex digits and the loop's ++i moves past them, so "a%41b" yields
    // "aAb".
    aus += char(wert);
    i += 2;
  }
  return QString::fromUtf8(aus);
}

// Accepts letters and digits of any script (as QChar classifies them), '.', '-' and '_'. The empty
// string is refused.
bool gueltigerHostname(const QString& h) {
  for (const QChar c : h)
    if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_')))
      return false;
  return !h.isEmpty();
}

bool gueltigeIpv6(const QString& h) {
  if (h.count(QLatin1Char(':')) < 2) return false;
  for (const QChar c : h)
    if (!(isxdigit(c.toLatin1()) || c == QLatin1Char(':') || c == QLatin1Char('.'))) return false;
  return true;
}

std::optional<int> portAus(const QString& s, QString* fehler) {
  // Only 1 to 5 ASCII digits are parsed, so "+80", " 80" and "123456" fail before toInt. A string
  // that is not parsed counts as 0, and the range check then refuses it along with "0" and
  // "70000".
  bool ok = !s.isEmpty() && s.size() <= 5;
  for (const QChar c : s) ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
  const int p = ok ? s.toInt() : 0;
  if (p < 1 || p > 65535) {
    setzeFehler(
        fehler,
        QStringLiteral("the port of the database URL must be a number from 1 to 65535, not '%1'").arg(s));
    return std::nullopt;
  }
  return p;
}

// libpq parameters a URL may carry beyond host, port, dbname and user.
const std::set<QString>& weitereParameter() {
  // Built once, on first use. A query parameter outside this set and outside host, port, dbname
  // and user makes ausUrl fail.
  static const std::set<QString> p{"application_name",
                                   "fallback_application_name",
                                   "connect_timeout",
                                   "options",
                                   "sslmode",
                                   "sslcert",
                                   "sslkey",
                                   "sslrootcert",
                                   "sslcrl",
                                   "sslcrldir",
                                   "sslsni",
                                   "sslcompression",
                                   "ssl_min_protocol_version",
                                   "ssl_max_protocol_version",
                                   "requirepeer",
                                   "channel_binding",
                                   "gssencmode",
                                   "krbsrvname",
                                   "gsslib",
                                   "service",
                                   "passfile",
                                   "target_session_attrs",
                                   "keepalives",
                                   "keepalives_idle",
                                   "keepalives_interval",
                                   "keepalives_count",
                                   "tcp_user_timeout"};
  return p;
}

const QString PasswortFehler = QStringLiteral(
    "the database URL contains a password; passwords are not kept in our files or on the command line: "
    "put it into ~/.pgpass, a service file or PGPASSWORD");

// A value for libpq's conninfo: single-quoted, \ and ' escaped.
QString conninfoWert(const QString& v) {
  // Backslashes are doubled before quotes are escaped; in the other order, the backslash added for
  // a quote would be doubled as well. "it's" becomes 'it\'s'.
  QString q = v;
  q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  q.replace(QLatin1Char('\''), QStringLiteral("\\'"));
  return QLatin1Char('\'') + q + QLatin1Char('\'');
}

}  // namespace

QString Serverziel::text() const {
  // Percent-encodes everything but unreserved characters, so a database "a b" comes out as "a%20b"
  // and a socket folder's slashes as %2F.
  const auto enc = [](const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
  QString t = QStringLiteral("postgresql://");
  QStringList query;
  if (istSocket()) {
    query << QStringLiteral("host=") + enc(host);
  } else if (host.contains(QLatin1Char(':'))) {
    t += QLatin1Char('[') + host + QLatin1Char(']');
  } else {
    t += host;
  }
  // Port -1, libpq's default, is left out.
  if (port > 0) t += QLatin1Char(':') + QString::number(port);
  t += QLatin1Char('/') + enc(datenbank);
  if (!benutzer.isEmpty()) query << QStringLiteral("user=") + enc(benutzer);
  // Options follow user= in the order they were parsed.
  for (const auto& [k, v] : optionen) query << k + QLatin1Char('=') + enc(v);
  if (!query.isEmpty()) t += QLatin1Char('?') + query.join(QLatin1Char('&'));
  return t;
}

std::optional<Serverziel> Datenbankziel::ausUrl(const QString& url, QString* fehler) {
  // The scheme is everything before the first "://", so a URL without it, such as a bare file
  // path, is refused here.
  const qsizetype trenner = url.indexOf(QStringLiteral("://"));
  if (trenner < 0) {
    setzeFehler(fehler,
                QStringLiteral("'%1' is not a database URL (postgresql://HOST/DBNAME?user=USER)").arg(url));
    return std::nullopt;
  }
  const QString schema = url.left(trenner).toLower();
  if (schema != QLatin1String("postgresql") && schema != QLatin1String("postgres")) {
    setzeFehler(fehler, QStringLiteral("unknown database URL scheme '%1://' (only postgresql:// is known)")
                            .arg(url.left(trenner)));
    return std::nullopt;
  }
  QString rest = url.mid(trenner + 3);
  // A raw '#' is refused anywhere after the scheme; inside a value it must be written as %23.
  if (rest.contains(QLatin1Char('#'))) {
    setzeFehler(fehler, QStringLiteral("the database URL must not contain '#'"));
    return std::nullopt;
  }
  QString abfrage;
  // The query is cut off at the first '?' before the path is looked for, so a '/' inside the
  // query, as in host=/run/postgresql, never splits the path.
  if (const qsizetype q = rest.indexOf(QLatin1Char('?')); q >= 0) {
    abfrage = rest.mid(q + 1);
    rest = rest.left(q);
  }
  QString pfad;
  bool hatPfad = false;
  // Everything after the first '/' is the still-encoded database name, so "h/a%2Fb" names the
  // database "a/b".
  if (const qsizetype s = rest.indexOf(QLatin1Char('/')); s >= 0) {
    pfad = rest.mid(s + 1);
    rest = rest.left(s);
    hatPfad = true;
  }

  Serverziel z;
  // Which of host, port, dbname and user were given, to refuse doubles.
  std::set<QString> gegeben;

  // [user@]host[:port]
  QString hostport = rest;
  // The last '@' splits user from host, so in "a@b@h" the user is "a@b".
  if (const qsizetype at = rest.lastIndexOf(QLatin1Char('@')); at >= 0) {
    const QString benutzerTeil = rest.left(at);
    hostport = rest.mid(at + 1);
    // A "user:password" form is refused before decoding. A ':' written as %3A decodes into the
    // user name instead.
    if (benutzerTeil.contains(QLatin1Char(':'))) {
      setzeFehler(fehler, PasswortFehler);
      return std::nullopt;
    }
    const auto b = dekodieren(benutzerTeil, QStringLiteral("user name"), fehler);
    if (!b) return std::nullopt;
    if (b->isEmpty()) {
      setzeFehler(fehler, QStringLiteral("the database URL has an empty user name before '@'"));
      return std::nullopt;
    }
    z.benutzer = *b;
    gegeben.insert(QStringLiteral("user"));
  }
  // A comma would mean a host list, which the single host of a Serverziel cannot hold.
  if (hostport.contains(QLatin1Char(','))) {
    setzeFehler(fehler, QStringLiteral("the database URL names several hosts; give one"));
    return std::nullopt;
  }
  QString hostRoh;
  QString portRoh;
  bool hatPort = false;
  // For "[::1]:5433", hostRoh is "::1" and portRoh is "5433". A bracketed address is not
  // percent-decoded.
  if (hostport.startsWith(QLatin1Char('['))) {
    const qsizetype zu = hostport.indexOf(QLatin1Char(']'));
    if (zu < 0) {
      setzeFehler(fehler, QStringLiteral("the IPv6 address of the database URL lacks its ']'"));
      return std::nullopt;
    }
    hostRoh = hostport.mid(1, zu - 1);
    const QString danach = hostport.mid(zu + 1);
    if (!danach.isEmpty()) {
      if (!danach.startsWith(QLatin1Char(':'))) {
        setzeFehler(fehler,
                    QStringLiteral("unexpected '%1' after the IPv6 address of the database URL").arg(danach));
        return std::nullopt;
      }
      portRoh = danach.mid(1);
      hatPort = true;
    }
    if (!gueltigeIpv6(hostRoh)) {
      setzeFehler(fehler, QStringLiteral("'%1' is not an IPv6 address").arg(hostRoh));
      return std::nullopt;
    }
    z.host = hostRoh;
  } else {
    const qsizetype doppelpunkt = hostport.indexOf(QLatin1Char(':'));
    if (doppelpunkt >= 0) {
      // Without brackets, a second ':' can only come from an unbracketed IPv6 address such as
      // "::1", which cannot be told apart from a port.
      if (hostport.indexOf(QLatin1Char(':'), doppelpunkt + 1) >= 0) {
        setzeFehler(fehler,
                    QStringLiteral("an IPv6 address in the database URL must stand in brackets: [::1]"));
        return std::nullopt;
      }
      hostRoh = hostport.left(doppelpunkt);
      portRoh = hostport.mid(doppelpunkt + 1);
      hatPort = true;
    } else {
      hostRoh = hostport;
    }
    const auto h = dekodieren(hostRoh, QStringLiteral("host"), fehler);
    if (!h) return std::nullopt;
    // A decoded host starting with '/' is a socket folder (for example "%2Frun%2Fpostgresql") and
    // skips the name check. An empty host is allowed and leaves libpq's default.
    if (!h->isEmpty() && !h->startsWith(QLatin1Char('/')) && !gueltigerHostname(*h)) {
      setzeFehler(fehler, QStringLiteral("'%1' is not a host name").arg(*h));
      return std::nullopt;
    }
    z.host = *h;
  }
  if (!z.host.isEmpty()) gegeben.insert(QStringLiteral("host"));
  if (hatPort) {
    const auto p = portAus(portRoh, fehler);
    if (!p) return std::nullopt;
    z.port = *p;
    gegeben.insert(QStringLiteral("port"));
  }
  // An empty path ("h/") sets no dbname, leaving it to the query. A non-empty path plus dbname=
  // fails as a duplicate.
  if (hatPfad && !pfad.isEmpty()) {
    const auto d = dekodieren(pfad, QStringLiteral("database name"), fehler);
    if (!d) return std::nullopt;
    z.datenbank = *d;
    gegeben.insert(QStringLiteral("dbname"));
  }

  if (!abfrage.isEmpty()) {
    for (const QString& paar : abfrage.split(QLatin1Char('&'))) {
      const qsizetype gleich = paar.indexOf(QLatin1Char('='));
      // gleich <= 0 refuses a pair without '=' as well as one with an empty name such as "=x". It
      // also refuses the empty pair from "a=1&&b=2" or a trailing '&'. An empty value such as
      // "sslmode=" passes.
      if (gleich <= 0) {
        setzeFehler(fehler, QStringLiteral("'%1' in the database URL is not NAME=VALUE").arg(paar));
        return std::nullopt;
      }
      const auto name = dekodieren(paar.left(gleich), QStringLiteral("parameter name"), fehler);
      if (!name) return std::nullopt;
      const auto wert = dekodieren(paar.mid(gleich + 1), QStringLiteral("parameter %1").arg(*name), fehler);
      if (!wert) return std::nullopt;
      // Checked on the decoded name, so an encoded spelling of either name is refused as well.
      if (*name == QLatin1String("password") || *name == QLatin1String("sslpassword")) {
        setzeFehler(fehler, PasswortFehler);
        return std::nullopt;
      }
      if (!gegeben.insert(*name).second) {
        setzeFehler(fehler, QStringLiteral("the database URL gives %1 twice").arg(*name));
        return std::nullopt;
      }
      // Unlike the authority, the query may give an unbracketed IPv6 address here, but not an
      // empty host.
      if (*name == QLatin1String("host")) {
        if (wert->isEmpty() ||
            (!wert->startsWith(QLatin1Char('/')) && !gueltigerHostname(*wert) && !gueltigeIpv6(*wert))) {
          setzeFehler(
              fehler,
              QStringLiteral("'%1' is neither a host name, an address nor a socket folder").arg(*wert));
          return std::nullopt;
        }
        z.host = *wert;
      } else if (*name == QLatin1String("port")) {
        const auto p = portAus(*wert, fehler);
        if (!p) return std::nullopt;
        z.port = *p;
      } else if (*name == QLatin1String("dbname")) {
        z.datenbank = *wert;
      } else if (*name == QLatin1String("user")) {
        z.benutzer = *wert;
      } else if (weitereParameter().count(*name)) {
        // Qt's driver splits its options at ';'.
        if (wert->contains(QLatin1Char(';'))) {
          setzeFehler(fehler,
                      QStringLiteral("the value of %1 in the database URL must not contain ';'").arg(*name));
          return std::nullopt;
        }
        // Values are kept decoded; verbindungsOptionen quotes them for libpq.
        z.optionen.emplace_back(*name, *wert);
      } else {
        setzeFehler(fehler,
                    QStringLiteral("unknown connection parameter '%1' in the database URL").arg(*name));
        return std::nullopt;
      }
    }
  }
  if (z.datenbank.isEmpty()) {
    setzeFehler(fehler, QStringLiteral("the database URL names no database: postgresql://HOST/DBNAME"));
    return std::nullopt;
  }
  return z;
}

std::optional<Datenbankziel> Datenbankziel::waehlen(const QString& datenordner, const QString& url,
                                                    QString* fehler) {
  // A non-empty URL decides alone; the ini file is then neither read nor checked.
  if (!url.isEmpty()) {
    const auto z = ausUrl(url, fehler);
    if (!z) return std::nullopt;
    return Datenbankziel(*z);
  }
  const QString pfad = QDir(datenordner).filePath(QString::fromLatin1(IniName));
  // A missing datenbank.ini means the local store. A file that exists but cannot be read is an
  // error.
  if (!QFileInfo::exists(pfad)) return lokal();
  QFile f(pfad);
  if (!f.open(QIODevice::ReadOnly)) {
    setzeFehler(fehler, QStringLiteral("%1: %2").arg(pfad, f.errorString()));
    return std::nullopt;
  }
  const QString inhalt = QString::fromUtf8(f.readAll());
  bool imServer = false;
  bool hatServer = false;
  std::optional<QString> serverUrl;
  int nr = 0;
  // nr counts '\n'-separated lines from 1, so messages name the line as an editor shows it. A '\r'
  // from Windows line ends is removed by trimmed().
  for (QString zeile : inhalt.split(QLatin1Char('\n'))) {
    ++nr;
    zeile = zeile.trimmed();
    // A UTF-8 byte-order mark survives fromUtf8 as U+FEFF at the start of the first line and would
    // hide a "[server]" header.
    if (zeile.startsWith(QChar(0xFEFF))) zeile = zeile.mid(1).trimmed();
    // Only whole lines starting with ';' or '#' are comments. Text after a value stays part of
    // that value.
    if (zeile.isEmpty() || zeile.startsWith(QLatin1Char(';')) || zeile.startsWith(QLatin1Char('#'))) continue;
    if (zeile.startsWith(QLatin1Char('['))) {
      if (!zeile.endsWith(QLatin1Char(']'))) {
        setzeFehler(fehler, QStringLiteral("%1, line %2: a section name lacks its ']'").arg(pfad).arg(nr));
        return std::nullopt;
      }
      // Section names are compared trimmed and case-insensitively, so "[ Server ]" counts. Any
      // other section switches imServer off, and its lines are skipped without checks.
      imServer =
          zeile.mid(1, zeile.size() - 2).trimmed().compare(QLatin1String("server"), Qt::CaseInsensitive) == 0;
      hatServer = hatServer || imServer;
      continue;
    }
    if (!imServer) continue;
    const qsizetype gleich = zeile.indexOf(QLatin1Char('='));
    if (gleich < 0) {
      setzeFehler(fehler, QStringLiteral("%1, line %2: not KEY=VALUE").arg(pfad).arg(nr));
      return std::nullopt;
    }
    const QString schluessel = zeile.left(gleich).trimmed();
    if (schluessel.compare(QLatin1String("url"), Qt::CaseInsensitive) != 0) {
      setzeFehler(
          fehler,
          QStringLiteral("%1, line %2: unknown key '%3' in [server]").arg(pfad).arg(nr).arg(schluessel));
      return std::nullopt;
    }
    // Two url lines are refused even when they stand in two separate [server] sections.
    if (serverUrl) {
      setzeFehler(fehler, QStringLiteral("%1, line %2: url given twice in [server]").arg(pfad).arg(nr));
      return std::nullopt;
    }
    serverUrl = zeile.mid(gleich + 1).trimmed();
  }
  // A file without a [server] section, for example one holding only [bench], still means the local
  // store.
  if (!hatServer) return lokal();
  if (!serverUrl || serverUrl->isEmpty()) {
    setzeFehler(fehler, QStringLiteral("%1: [server] has no url").arg(pfad));
    return std::nullopt;
  }
  QString grund;
  // ausUrl's reason goes to a local string first, so the message can be prefixed with the file's
  // path.
  const auto z = ausUrl(*serverUrl, &grund);
  if (!z) {
    setzeFehler(fehler, QStringLiteral("%1: %2").arg(pfad, grund));
    return std::nullopt;
  }
  return Datenbankziel(*z);
}

QString Datenbankziel::verbindungsOptionen(const Serverziel& ziel, const QString& platz) {
  QStringList teile;
  bool hatName = false;
  // Each option becomes key='value', and the parts are joined with ';', where Qt's QPSQL driver
  // splits its options; that is why ausUrl refuses ';' inside values.
  for (const auto& [k, v] : ziel.optionen) {
    teile << k + QLatin1Char('=') + conninfoWert(v);
    hatName = hatName || k == QLatin1String("application_name");
  }
  QString name = platz;
  // The bench name never passes through ausUrl, so ';' is dropped from it rather than refused.
  // Option sslmode=require and bench "Bench 1" give "sslmode='require';application_name='Bench
  // 1'". An application_name from the URL wins over the bench name.
  name.remove(QLatin1Char(';'));
  if (!hatName && !name.isEmpty()) teile << QStringLiteral("application_name=") + conninfoWert(name);
  return teile.join(QLatin1Char(';'));
}

QSqlDatabase Datenbankziel::oeffnen(const Serverziel& ziel, const QString& verbindungsname,
                                    const QString& platz, QString* fehler) {
  if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
    setzeFehler(fehler, QStringLiteral("Qt's PostgreSQL driver (QPSQL) is not installed"));
    return {};
  }
  {
    // The block ends db's lifetime before removeDatabase, so the connection is no longer in use
    // when it is removed.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), verbindungsname);
    if (!ziel.host.isEmpty()) db.setHostName(ziel.host);
    if (ziel.port > 0) db.setPort(ziel.port);
    db.setDatabaseName(ziel.datenbank);
    if (!ziel.benutzer.isEmpty()) db.setUserName(ziel.benutzer);
    db.setConnectOptions(verbindungsOptionen(ziel, platz));
    // On success the connection stays registered under verbindungsname; removing it later is left
    // to the caller.
    if (db.open()) return db;
    setzeFehler(fehler, QStringLiteral("cannot open %1: %2").arg(ziel.text(), db.lastError().text()));
  }
  // Frees the name after a failed open, so a later call can add the same verbindungsname again.
  QSqlDatabase::removeDatabase(verbindungsname);
  return {};
}

bool Datenbankziel::platznameGueltig(const QString& name, QString* fehler) {
  // Whitespace-only names count as empty. The next check refuses blanks at either end, such as "
  // Bench".
  if (name.trimmed().isEmpty()) return setzeFehler(fehler, QStringLiteral("the bench name is empty"));
  if (name.trimmed() != name)
    return setzeFehler(fehler, QStringLiteral("the bench name must not begin or end with blanks"));
  // A control character or a line or paragraph separator would break the single name= line in
  // datenbank.ini.
  for (const QChar c : name)
    if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
      return setzeFehler(fehler,
                         QStringLiteral("the bench name must be one line without control characters"));
  return true;
}

bool Datenbankziel::iniUrlGueltig(const QString& url, QString* fehler) {
  if (!ausUrl(url, fehler)) return false;
  // The URL is written verbatim after url=. A raw newline would start a line of its own, and an
  // outer blank would be lost when waehlen trims the value. Percent-encoded forms pass ausUrl and
  // are written unchanged.
  for (const QChar c : url)
    if (c.category() == QChar::Other_Control || c.isSpace())
      return setzeFehler(fehler,
                         QStringLiteral("the database URL must not contain blanks or control characters "
                                        "(write them as %20 and the like)"));
  return true;
}

bool Datenbankziel::iniSchreiben(const QString& datenordner, const QString& url, const QString& platz,
                                 QString* fehler, const QString& kennung) {
  // Both checks run before the file is touched, so a refused URL or name leaves datenbank.ini as
  // it was.
  if (!iniUrlGueltig(url, fehler)) return false;
  if (!platz.isEmpty() && !platznameGueltig(platz, fehler)) return false;
  const QString pfad = QDir(datenordner).filePath(QString::fromLatin1(IniName));
  // The bench's id stays with the folder whatever happens to its name.
  const QString id = kennung.isEmpty() ? Plaetze::kennung(datenordner) : kennung;

  // The sections of an existing file that stay, as they were.
  QStringList bleiben;
  // Lines before the first section header, and every section that is not being replaced, are kept
  // verbatim, comments and spacing included.
  if (QFileInfo::exists(pfad)) {
    QFile alt(pfad);
    if (!alt.open(QIODevice::ReadOnly))
      return setzeFehler(fehler, QStringLiteral("%1: %2").arg(pfad, alt.errorString()));
    bool ersetzt = false;
    for (const QString& zeile : QString::fromUtf8(alt.readAll()).split(QLatin1Char('\n'))) {
      QString z = zeile.trimmed();
      if (z.startsWith(QChar(0xFEFF))) z = z.mid(1).trimmed();
      if (z.startsWith(QLatin1Char('[')) && z.endsWith(QLatin1Char(']'))) {
        const QString abschnitt = z.mid(1, z.size() - 2).trimmed();
        // [server] is always dropped. [bench] is dropped only when a new one will be written, that
        // is, when a name or an id is at hand; otherwise an existing [bench] stays. ersetzt holds
        // until the next header, so it covers the section's key lines.
        ersetzt = abschnitt.compare(QLatin1String("server"), Qt::CaseInsensitive) == 0 ||
                  ((!platz.isEmpty() || !id.isEmpty()) &&
                   abschnitt.compare(QLatin1String("bench"), Qt::CaseInsensitive) == 0);
      }
      // Lines are kept untrimmed; the trimmed copy z serves only to detect headers.
      if (!ersetzt) bleiben << zeile;
    }
    while (!bleiben.isEmpty() && bleiben.last().trimmed().isEmpty()) bleiben.removeLast();
  }
  QString text = QStringLiteral("[server]\nurl=%1\n").arg(url);
  // A [bench] that is replaced keeps the name it had when no new one is given.
  const QString name = platz.isEmpty() ? Plaetze::eigenerName(datenordner) : platz;
  if (!platz.isEmpty() || !id.isEmpty()) {
    text += QStringLiteral("\n[bench]\n");
    if (!name.isEmpty()) text += QStringLiteral("name=%1\n").arg(name);
    if (!id.isEmpty()) text += QStringLiteral("id=%1\n").arg(id);
  }
  // Trailing blank lines of the kept part were stripped above, so the file ends with exactly one
  // newline.
  if (!bleiben.isEmpty()) text += QLatin1Char('\n') + bleiben.join(QLatin1Char('\n')) + QLatin1Char('\n');

  // QSaveFile writes to a temporary file and replaces datenbank.ini only on commit, so a failed
  // write leaves the old file intact.
  QSaveFile f(pfad);
  if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit())
    return setzeFehler(fehler, QStringLiteral("cannot write %1: %2").arg(pfad, f.errorString()));
  return true;
}
