#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

// Where the shared data of a bench lives: the local SQLite file of the data
// folder (the default), or a PostgreSQL database named by a libpq URI, given
// on the command line (--database URL) or in the data folder's
// "datenbank.ini":
//
//   [server]
//   url=postgresql://HOST[:PORT]/DBNAME?user=USER
//
// A Unix socket is named by its folder: postgresql:///DBNAME?host=/run/postgresql
// or with the folder percent-encoded as the host. Passwords never stand in
// our files or on the command line: a URL with one is refused, and libpq's own
// ~/.pgpass, service file or PGPASSWORD supply it.
struct Serverziel {
  QString host;  // host name, IPv4 or IPv6 address (no brackets), or a socket folder ("/..."); empty: libpq's
                 // default
  int port = -1;      // -1: libpq's default
  QString datenbank;  // never empty
  QString benutzer;   // empty: libpq's default (the login name)
  // Further libpq connection parameters (sslmode, connect_timeout, ...), in
  // the order given.
  std::vector<std::pair<QString, QString>> optionen;

  bool istSocket() const { return host.startsWith(QLatin1Char('/')); }
  // The target for messages: "postgresql://host:port/db?user=u" (no secrets exist to hide).
  QString text() const;
};

class Datenbankziel {
 public:
  // The name of the file in the data folder.
  static constexpr const char* IniName = "datenbank.ini";

  // Parses a libpq URI (postgresql:// or postgres://); null with the reason
  // in *fehler for anything else.
  static std::optional<Serverziel> ausUrl(const QString& url, QString* fehler);

  // The store of a data folder: `url` (from --database) wins when not empty;
  // otherwise the folder's datenbank.ini; without that file, the local file as
  // always. Null with the reason in *fehler when the URL or the file is wrong.
  static std::optional<Datenbankziel> waehlen(const QString& datenordner, const QString& url,
                                              QString* fehler);

  // A bench name for "[bench] name=": not empty, one line without control
  // characters. False with the reason in *fehler.
  static bool platznameGueltig(const QString& name, QString* fehler);
  // A URL that datenbank.ini can hold: ausUrl() takes it, and it has no
  // blanks or control characters (no line of its own can sneak in).
  static bool iniUrlGueltig(const QString& url, QString* fehler);
  // Writes the folder's datenbank.ini so that the bench uses the server
  // `url` (checked with iniUrlGueltig(): a URL with a password, or any wrong one, is
  // refused)
  // and, when `platz` is not empty, is named `platz` ([bench] name=). Other
  // sections of an existing file are kept; its [server] (and, with a name,
  // its [bench]) are replaced. The file is replaced whole or not at all.
  // The bench's id (`id=` in [bench], see Plaetze) is `kennung` when given,
  // else the one the file had.
  static bool iniSchreiben(const QString& datenordner, const QString& url, const QString& platz,
                           QString* fehler, const QString& kennung = {});

  static Datenbankziel lokal() { return Datenbankziel(); }
  explicit Datenbankziel(Serverziel s) : server_(std::move(s)) {}

  bool istLokal() const { return !server_.has_value(); }
  // "local", or the server's URL without secrets.
  QString text() const { return server_ ? server_->text() : QStringLiteral("local"); }
  const std::optional<Serverziel>& server() const { return server_; }

  // Opens a connection to the server under `verbindungsname` with Qt's QPSQL
  // driver; `platz` (the bench) becomes the connection's application_name
  // unless the URL sets one. An invalid QSqlDatabase with the reason in
  // *fehler when the driver is missing or the server refuses; the connection
  // name is then free again.
  static QSqlDatabase oeffnen(const Serverziel& ziel, const QString& verbindungsname, const QString& platz,
                              QString* fehler);
  // The connectOptions string for Qt's QPSQL driver (values quoted for libpq).
  static QString verbindungsOptionen(const Serverziel& ziel, const QString& platz);

 private:
  Datenbankziel() = default;
  std::optional<Serverziel> server_;
};
