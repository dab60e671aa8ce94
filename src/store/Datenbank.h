#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

class Datenbankziel;
class MessageSink;
struct sqlite3;

// Rows of a statement, fixed when it ran. Field values by column name
// (letter case of the name does not matter); a null column reads as an
// invalid QVariant.
class RecordSet {
 public:
  RecordSet() = default;
  explicit RecordSet(std::vector<QSqlRecord> rows) : rows_(std::move(rows)) {}

  bool eof() const { return pos_ >= rows_.size(); }
  bool empty() const { return rows_.empty(); }
  std::size_t size() const { return rows_.size(); }
  void next() { ++pos_; }
  void moveFirst() { pos_ = 0; }
  QVariant value(const QString& column) const;
  QVariant value(int index) const;
  const QSqlRecord& record() const { return rows_.at(pos_); }
  const std::vector<QSqlRecord>& rows() const { return rows_; }

 private:
  std::vector<QSqlRecord> rows_;
  std::size_t pos_ = 0;
};

// An open database: the bench's local file (SQLite) or the shared data on a
// PostgreSQL server. Every failing statement is reported through the error
// sink (a box with the engine's message) and returns false or an empty record
// set; nothing throws, nothing is swallowed. exec/query/eachRow/scalar and
// transaction work alike on both; the file's own tools (execScript,
// compactInto) refuse on a server.
class Datenbank {
 public:
  enum class Modus { LesenSchreiben, NurLesen };
  // How much of the file an open for writing checks: Ganz reads every page
  // (quick_check); Klein checks every table except the stored connections
  // and the test history, which grow with use (for a start that knows the
  // file is as a normal end of the program left it).
  enum class Pruefung { Ganz, Klein };
  // Opens an existing database file. Never creates one: a missing file, a
  // file that is not a database, or one without our tables fails and is left
  // byte-for-byte as it was. Opened for writing, the file is checked
  // (`pruefung`), tables added since it was made (the test history) are
  // created when missing and an older database gets the columns added since
  // (its rows kept, the new columns null in them); opened read-only, the file
  // is never changed and the check is left out (the whole-file one reads
  // every page). Deleted rows are overwritten with zeros in the file
  // (secure_delete), so their content is gone without a compaction.
  // Opened for writing, the file is written through a write-ahead log
  // (`-wal`, `-shm` beside it) with every commit synced, except on a network
  // file system; close() folds the log back and leaves the file in the
  // rollback-journal mode, so that a file at rest has nothing beside it.
  // Log::Aus leaves a file in the journal mode it rests in (a compaction's
  // source and copy: they are read, not written).
  enum class Log { Ein, Aus };
  // How long a statement on the local file waits for a write lock another
  // connection holds before it fails (for connections opened after the call;
  // tests shorten it).
  static void setSperrWartezeitMs(int ms);
  static int sperrWartezeitMs();

  static std::unique_ptr<Datenbank> open(const QString& path, QString* error = nullptr,
                                         Modus modus = Modus::LesenSchreiben, Pruefung pruefung = Pruefung::Ganz,
                                         Log log = Log::Ein);
  // Creates a delivered database (schema and seed rows). Refuses an existing file.
  static std::unique_ptr<Datenbank> create(const QString& path, QString* error = nullptr);

  // Opens the shared data on the server `ziel` names. Joins only: the
  // database must have been set up by `r5d init --database URL` at this
  // program's schema version; anything else is refused with the reason in
  // *error and nothing on the server changes. A local `ziel` is refused (the
  // local file is opened with open()). `platz` (the bench) names the
  // connection on the server.
  static std::unique_ptr<Datenbank> verbinden(const Datenbankziel& ziel, QString* error = nullptr,
                                              const QString& platz = {});

  ~Datenbank();
  Datenbank(const Datenbank&) = delete;
  Datenbank& operator=(const Datenbank&) = delete;

  void setErrorSink(MessageSink* sink) { errorSink_ = sink; }

  // Runs a statement without result rows.
  bool exec(const QString& sql, const QVariantList& params = {});
  // Runs a statement and returns its rows.
  RecordSet query(const QString& sql, const QVariantList& params = {});
  // Runs a statement and hands its rows to fn one at a time, without
  // keeping them (for large results); false when the statement failed.
  bool eachRow(const QString& sql, const QVariantList& params,
               const std::function<void(const QSqlQuery&)>& fn);
  // A statement prepared once and run again with new values, for the many
  // rows of one list. Lives no longer than the transaction it is used in;
  // a failure is reported like exec().
  class Anweisung {
   public:
    bool exec(const QVariantList& params);

   private:
    friend class Datenbank;
    Anweisung(Datenbank& db, QString sql);
    Datenbank* db_;
    QString sql_;
    QSqlQuery q_;
    bool vorbereitet_ = false;
  };
  Anweisung vorbereiten(const QString& sql) { return Anweisung(*this, sql); }

  // First column of the first row, or an invalid QVariant.
  QVariant scalar(const QString& sql, const QVariantList& params = {});
  // Runs a whole script of statements, each ending with ';' (schema
  // scripts); SQLite parses it, so a ';' inside a quoted string is text.
  // Stops at the first failing statement and reports it.
  bool execScript(const QString& script);

  // Runs fn inside one transaction: committed when fn returns true, rolled
  // back otherwise (also when fn throws; the exception goes on). Nested
  // calls join the outer transaction. fn must not wait for the tester: a
  // wait re-enters the event loop (see EventPump::setTransactionProbe).
  // Sperre::Sofort takes the local file's write lock at BEGIN (waiting for
  // another connection that holds it): for a transaction that reads before
  // it writes, which could not take the lock later once another writer
  // committed in between. Reads alone keep the default and never wait.
  enum class Sperre { Spaeter, Sofort };
  bool transaction(const std::function<bool()>& fn, Sperre sperre = Sperre::Spaeter);
  // Inside a transaction(): keeps other writers of `tabelle` waiting until it
  // ends, so that "largest number + 1, then insert" hands out each number
  // once. On a server a table lock (readers go on); on the local file
  // nothing is needed (the file has one writer at a time). `tabelle` is one
  // of our table names, never outside input.
  bool sperren(const char* tabelle);
  // A transaction() is running.
  bool inTransaction() const { return transactionDepth_ > 0; }

  // True for a connection to the server, false for the local file.
  bool istServer() const { return server_; }

  // The connection to the server is lost: a statement failed and the
  // connection itself is gone (the server stopped, the backend was ended,
  // the network broke), not just the statement. Every later statement fails
  // at once. The first failure of a lost connection is told through the
  // error sink, later ones are not (one box, not one per statement); while
  // setVerlustSelbstMelden(true) the caller tells it in its own words and no
  // box is shown for it. Always false for the local file.
  bool verbindungVerloren() const { return verloren_; }
  // Returns the previous setting.
  bool setVerlustSelbstMelden(bool ja) {
    const bool vorher = verlustSelbstMelden_;
    verlustSelbstMelden_ = ja;
    return vorher;
  }
  // While set, no failure goes to the error sink (each is logged): the
  // caller says in its own words what it means. Returns the previous setting.
  bool setStumm(bool ja) {
    const bool vorher = stumm_;
    stumm_ = ja;
    return vorher;
  }
  // Asks the server whether the connection still carries statements (outside
  // a transaction, without a box); a connection that does not is marked lost.
  // True at once for the local file; false at once for a lost connection.
  bool erreichbar();
  // Where the lost connection goes and why, for the operator: the server's
  // address (without secrets) and the engine's last words.
  QString verlustGrund() const { return verlustGrund_; }
  // The language of the box that names a lost server (1 German, else
  // English), asked when the box is shown.
  void setSprache(std::function<int()> sprache) { sprache_ = std::move(sprache); }
  // The box that names a lost server: title and text, in `sprache`.
  static QString verlustTitel(int sprache);
  static QString verlustText(int sprache, const QString& ort, const QString& grund);

  // Connects to the same server again with the same settings and checks its
  // schema as verbinden() does; false with the reason in *fehler while the
  // server is out of reach (the connection then stays lost). Never inside a
  // transaction. True at once for the local file.
  bool wiederverbinden(QString* fehler = nullptr);

  // Writes what the write-ahead log holds into the file itself and empties
  // the log (a checkpoint), so that the file alone, copied on its own, holds
  // every commit so far. Called at the natural ends (a series ended, the
  // editor closed); true at once for a rollback journal and on a server.
  // Never inside a transaction; false when readers of other processes kept
  // the log from being emptied (it is then emptied later).
  bool sichern();
  // The local file is written through a write-ahead log (the file's folder
  // is not on a network file system and the log could be set up).
  bool mitLog() const { return mitLog_; }
  // Whether the file system with statfs type `fType` can carry a
  // write-ahead log: not on network file systems, whose locks do not reach
  // the shared memory the log needs.
  static bool logMoeglich(long fType);

  // Compacts into a new file (VACUUM INTO). The target must not exist; the
  // local file only.
  bool compactInto(const QString& target);
  // Pages of the file that hold nothing (freed by deletes) and a compaction
  // would give back; -1 when it cannot be told or on a server.
  int freieSeiten();

  // The file's path, or the server's URL (without secrets) for a server.
  QString path() const { return path_; }
  QString lastError() const { return lastError_; }
  QSqlDatabase& sql() { return db_; }
  // Closes the connection. A local file written through the log gets a last
  // checkpoint and is switched back to the rollback journal first; when
  // another connection still holds it, the switch is left to SQLite's own
  // close (the last connection removes the log).
  void close();

  // Name of the collation that compares names regardless of letter case,
  // umlauts included: "WHERE Pruefername = ? COLLATE NAME_NOCASE" (the
  // server has a collation of that name too).
  static constexpr const char* NameCollation = "NAME_NOCASE";

 private:
  Datenbank(QSqlDatabase db, QString path, bool server = false);
  // Reports and refuses a call that needs the local file.
  bool nurLokal(const char* was);
  static std::unique_ptr<Datenbank> connect(const QString& path, QString* error, bool nurLesen = false);
  // Prepares, binds and runs; reports a failure.
  bool run(QSqlQuery& q, const QString& sql, const QVariantList& params);
  void reportError(const QString& sql, const QString& message, const QString& code = {});
  static bool installCollation(QSqlDatabase& db);
  // The connection's sqlite3 handle, or null when it is not open.
  static sqlite3* rawHandle(QSqlDatabase& db);
  // Adds the columns that older databases lack.
  void addLaterColumns();
  // A server connection that libpq no longer holds open.
  bool verbindungAbgerissen();
  // Switches a local file opened for writing to the write-ahead log with a
  // synced commit (one sync a commit, each commit durable), unless its
  // folder is on a network file system.
  void logEinschalten();

  QSqlDatabase db_;
  QString connectionName_;
  QString path_;
  QString lastError_;
  MessageSink* errorSink_ = nullptr;
  bool server_ = false;
  int transactionDepth_ = 0;
  bool transactionFailed_ = false;
  bool verloren_ = false;
  bool verlustGemeldet_ = false;
  bool verlustSelbstMelden_ = false;
  bool stumm_ = false;
  bool nurLesen_ = false;
  QString verlustGrund_;
  std::function<int()> sprache_;
  bool mitLog_ = false;
  // Opened for writing on a file that was already in the log mode.
  bool imLogGeoeffnet_ = false;
};

// Reads the rows of a resource or file script.
QString readTextResource(const QString& path);
