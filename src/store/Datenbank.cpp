#include "store/Datenbank.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/vfs.h>

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <atomic>

#include "common/MessageSink.h"
#include "store/Datenbankziel.h"
#include "store/Ergebnisablage.h"
#include "store/Serverschema.h"
#include "store/Pruefergebnisse.h"

namespace {

std::atomic<int> connectionCounter{0};

int compareNames(void*, int lenA, const void* a, int lenB, const void* b) {
  const QString sa = QString::fromUtf8(static_cast<const char*>(a), lenA);
  const QString sb = QString::fromUtf8(static_cast<const char*>(b), lenB);
  // Unicode case folding: "Müller" equals "MÜLLER".
  return QString::compare(sa.toCaseFolded(), sb.toCaseFolded(), Qt::CaseSensitive);
}

const char* const RequiredTables[] = {"Verbindungen_Temp",
                                      "Verbindungen_Temp_Old",
                                      "Verbindungen_Soll",
                                      "Verbindungen_Aktuell",
                                      "Wackelkontakte",
                                      "Projekte",
                                      "SystemProperties",
                                      "Verbindungen",
                                      "Kunden",
                                      "Pruefer",
                                      "Messungen",
                                      "Messages",
                                      "Titels"};

// The tables a start checks when it need not read the whole file: every
// required table except the stored connections, which hold nearly all of a
// big file (the test history, also growing with use, is not required).
std::atomic<int> busyTimeoutMs{5000};

// SQLSTATEs of a connection that is gone: class 08 (connection exception) and
// the server shutting down or ending the backend.
bool verbindungsFehlerCode(const QString& code) {
  return code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") ||
         code == QLatin1String("57P02") || code == QLatin1String("57P03");
}

const char* const SmallTables[] = {"Verbindungen_Temp", "Verbindungen_Temp_Old", "Verbindungen_Soll",
                                   "Verbindungen_Aktuell", "Wackelkontakte", "Projekte", "SystemProperties",
                                   "Kunden", "Pruefer", "Messungen", "Messages", "Titels"};

// Columns added after databases were delivered: each is added when an older
// database is opened, its rows kept (the new column is null in them).
struct LaterColumn {
  const char* table;
  const char* column;
  const char* type;
};
const LaterColumn LaterColumns[] = {
    {"Messungen", "Projektnummer", "INTEGER"},  // the project a test record belongs to
    {"SystemProperties", "ComAdapter", "TEXT"},  // the USB serial adapter tried first
};

}  // namespace

QVariant RecordSet::value(const QString& column) const {
  if (eof()) return {};
  const QSqlRecord& r = rows_.at(pos_);
  const int i = r.indexOf(column);
  if (i < 0) return {};
  return r.isNull(i) ? QVariant() : r.value(i);
}

QVariant RecordSet::value(int index) const {
  if (eof()) return {};
  const QSqlRecord& r = rows_.at(pos_);
  if (index < 0 || index >= r.count() || r.isNull(index)) return {};
  return r.value(index);
}

static void initStoreResources() { Q_INIT_RESOURCE(store); }

QString readTextResource(const QString& path) {
  static const bool once = (initStoreResources(), true);
  Q_UNUSED(once);
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

Datenbank::Datenbank(QSqlDatabase db, QString path, bool server)
    : db_(std::move(db)), path_(std::move(path)), server_(server) {
  connectionName_ = db_.connectionName();
}

Datenbank::~Datenbank() { close(); }

void Datenbank::close() {
  if (connectionName_.isEmpty()) return;
  if ((mitLog_ || imLogGeoeffnet_) && db_.isOpen()) {
    if (sqlite3* h = rawHandle(db_)) {
      // Another connection still reading is not waited for: the last one to
      // close removes the log then.
      sqlite3_busy_timeout(h, 0);
      sqlite3_exec(h, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
      sqlite3_exec(h, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    }
    mitLog_ = false;
    imLogGeoeffnet_ = false;
  }
  if (db_.isOpen()) db_.close();
  db_ = QSqlDatabase();
  QSqlDatabase::removeDatabase(connectionName_);
  connectionName_.clear();
}

sqlite3* Datenbank::rawHandle(QSqlDatabase& db) {
  if (!db.isOpen()) return nullptr;
  const QVariant handle = db.driver()->handle();
  if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(handle.data());
}

bool Datenbank::installCollation(QSqlDatabase& db) {
  sqlite3* h = rawHandle(db);
  if (!h) return false;
  return sqlite3_create_collation(h, NameCollation, SQLITE_UTF8, nullptr, &compareNames) == SQLITE_OK;
}

void Datenbank::setSperrWartezeitMs(int ms) { busyTimeoutMs.store(ms); }
int Datenbank::sperrWartezeitMs() { return busyTimeoutMs.load(); }

std::unique_ptr<Datenbank> Datenbank::connect(const QString& path, QString* error, bool nurLesen) {
  const QString name = QStringLiteral("r5d-%1").arg(connectionCounter.fetch_add(1));
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    // A write lock another process holds is waited for this long before a
    // statement gives up (a result is then reported as not kept, not lost).
    const int warten = busyTimeoutMs.load();
    db.setConnectOptions(nurLesen ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(warten)
                                  : QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(warten));
    if (db.open()) {
      // Deleted rows and freed pages are overwritten with zeros: what was
      // deleted is gone from the file without waiting for a compaction.
      QSqlQuery q(db);
      if (q.exec(QStringLiteral("PRAGMA secure_delete = ON")) && q.next() && q.value(0).toInt() == 1) {
        std::unique_ptr<Datenbank> d(new Datenbank(db, path));
        d->nurLesen_ = nurLesen;
        return d;
      }
      if (error) *error = QStringLiteral("cannot switch on secure_delete: %1").arg(q.lastError().text());
      db.close();
    } else if (error) {
      *error = db.lastError().text();
    }
  }
  QSqlDatabase::removeDatabase(name);
  return nullptr;
}

std::unique_ptr<Datenbank> Datenbank::open(const QString& path, QString* error, Modus modus, Pruefung pruefung,
                                           Log log) {
  const QFileInfo fi(path);
  if (!fi.exists() || !fi.isFile()) {
    if (error) *error = QStringLiteral("file not found: %1").arg(path);
    return nullptr;
  }
  if (!fi.isReadable()) {
    if (error) *error = QStringLiteral("file not readable: %1").arg(path);
    return nullptr;
  }
  // A file that is not SQLite at all is refused before the engine touches it.
  {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.read(16) != QByteArray("SQLite format 3\0", 16)) {
      if (error) *error = QStringLiteral("not a database file: %1").arg(path);
      return nullptr;
    }
  }
  QString err;
  std::unique_ptr<Datenbank> d = connect(path, error, modus == Modus::NurLesen);
  if (!d) return nullptr;
  QSqlQuery q(d->db_);
  bool ok = true;
  if (modus == Modus::LesenSchreiben) {
    QStringList checks;
    if (pruefung == Pruefung::Ganz) {
      checks << QStringLiteral("PRAGMA quick_check");
    } else {
      for (const char* t : SmallTables) checks << QStringLiteral("PRAGMA quick_check(%1)").arg(QLatin1String(t));
    }
    for (const QString& check : checks) {
      ok = q.exec(check) && q.next() && q.value(0).toString() == "ok";
      if (!ok) break;
    }
  }
  if (!ok) err = q.lastError().isValid() ? q.lastError().text() : QStringLiteral("database is damaged");
  if (ok) {
    const QStringList tables = d->db_.tables();
    for (const char* t : RequiredTables) {
      if (!tables.contains(QString::fromLatin1(t), Qt::CaseInsensitive)) {
        ok = false;
        err = QStringLiteral("table %1 missing").arg(QLatin1String(t));
        break;
      }
    }
  }
  if (ok && !installCollation(d->db_)) {
    ok = false;
    err = QStringLiteral("cannot install the name collation");
  }
  if (ok && modus == Modus::LesenSchreiben &&
      (!Pruefergebnisse::anlegen(*d) || !Ergebnisablage::anlegen(*d))) {
    ok = false;
    err = d->lastError();
  }
  if (!ok) {
    if (error) *error = err;
    return nullptr;
  }
  q.finish();  // the checks' read ends: the switch to the log needs none open
  if (modus == Modus::LesenSchreiben) {
    // A file a crash left in the log mode is folded back at close as well.
    QSqlQuery modusAbfrage(d->db_);
    d->imLogGeoeffnet_ = modusAbfrage.exec(QStringLiteral("PRAGMA journal_mode")) && modusAbfrage.next() &&
                         modusAbfrage.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
    modusAbfrage.finish();
    d->addLaterColumns();
    if (log == Log::Ein) d->logEinschalten();
  }
  return d;
}

bool Datenbank::logMoeglich(long fType) {
  // statfs magic numbers of the network file systems (linux/magic.h and the
  // file systems' own headers): NFS, SMB, SMB2, CIFS, Coda, AFS, kAFS, NCP,
  // 9P, Ceph, GFS2, OCFS2, Lustre, and FUSE (sshfs and its kind; a FUSE
  // file system is not known to share memory maps between hosts).
  switch (static_cast<unsigned long>(fType) & 0xFFFFFFFFul) {
    case 0x6969ul:      // NFS
    case 0x517Bul:      // SMB
    case 0xFE534D42ul:  // SMB2
    case 0xFF534D42ul:  // CIFS
    case 0x73757245ul:  // Coda
    case 0x5346414Ful:  // AFS
    case 0x6B414653ul:  // kAFS
    case 0x564Cul:      // NCP
    case 0x01021997ul:  // 9P
    case 0x00C36400ul:  // Ceph
    case 0x01161970ul:  // GFS2
    case 0x7461636Ful:  // OCFS2
    case 0x0BD00BD0ul:  // Lustre
    case 0x65735546ul:  // FUSE
      return false;
    default:
      return true;
  }
}

void Datenbank::logEinschalten() {
  if (server_ || mitLog_) return;
  struct statfs fs {};
  const QString ordner = QFileInfo(path_).absolutePath();
  if (::statfs(QFile::encodeName(ordner).constData(), &fs) != 0 || !logMoeglich(long(fs.f_type))) return;
  sqlite3* h = rawHandle(db_);
  if (!h) return;
  // FULL: the log is synced at every commit, so a result the operator saw
  // survives a power cut (NORMAL would sync only at checkpoints).
  if (sqlite3_exec(h, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK) return;
  QSqlQuery q(db_);
  // Refused while another process holds the file (the switch needs it
  // alone): the rollback journal stays, as durable and only slower.
  mitLog_ = q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && q.next() &&
            q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
}

bool Datenbank::sichern() {
  if (!mitLog_ || !db_.isOpen()) return true;
  if (transactionDepth_ > 0) return false;
  sqlite3* h = rawHandle(db_);
  if (!h) return false;
  int imLog = -1, zurueck = -1;
  const int rc = sqlite3_wal_checkpoint_v2(h, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &imLog, &zurueck);
  if (rc != SQLITE_OK) {
    qWarning("checkpoint of %s not done: %s", qPrintable(path_), sqlite3_errmsg(h));
    return false;
  }
  return true;
}

std::unique_ptr<Datenbank> Datenbank::verbinden(const Datenbankziel& ziel, QString* error, const QString& platz) {
  if (ziel.istLokal() || !ziel.server()) {
    if (error) *error = QStringLiteral("no server given: the local file is opened as a file");
    return nullptr;
  }
  const QString name = QStringLiteral("r5d-%1").arg(connectionCounter.fetch_add(1));
  QSqlDatabase db = Datenbankziel::oeffnen(*ziel.server(), name, platz, error);
  if (!db.isValid() || !db.isOpen()) return nullptr;
  // From here on the Datenbank owns the connection name and frees it.
  std::unique_ptr<Datenbank> d(new Datenbank(db, ziel.text(), true));
  db = QSqlDatabase();
  QString grund;
  if (!Serverschema::pruefen(d->db_, &grund)) {
    if (error) *error = QStringLiteral("%1: %2").arg(ziel.text(), grund);
    return nullptr;
  }
  return d;
}

bool Datenbank::sperren(const char* tabelle) {
  if (transactionDepth_ == 0) {
    reportError(QStringLiteral("LOCK TABLE %1").arg(QLatin1String(tabelle)),
                QStringLiteral("a table lock is taken inside a transaction only"));
    return false;
  }
  if (!server_) return true;
  for (const char* c = tabelle; *c; ++c)
    if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || *c == '_')) {
      reportError(QString::fromLatin1(tabelle), QStringLiteral("not a table name"));
      return false;
    }
  // EXCLUSIVE: conflicts with every writer and with itself, not with readers.
  // LOCK cannot be prepared: run as plain text (the name was checked above).
  const QString sql = QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(QLatin1String(tabelle));
  QSqlQuery q(db_);
  if (!q.exec(sql)) {
    reportError(sql, q.lastError().text());
    return false;
  }
  return true;
}

bool Datenbank::nurLokal(const char* was) {
  if (!server_) return true;
  reportError(QString::fromLatin1(was), QStringLiteral("%1 works on the local database file only, not on the "
                                                       "server %2")
                                            .arg(QLatin1String(was), path_));
  return false;
}

void Datenbank::addLaterColumns() {
  for (const LaterColumn& c : LaterColumns) {
    const QString table = QString::fromLatin1(c.table);
    if (db_.record(table).indexOf(QString::fromLatin1(c.column)) >= 0) continue;
    // A database that cannot be written (read-only file) stays as it is; a
    // writer then meets the missing column in its statements.
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                    .arg(table, QString::fromLatin1(c.column), QString::fromLatin1(c.type))))
      qWarning("cannot add %s.%s: %s", c.table, c.column, qPrintable(q.lastError().text()));
  }
}

std::unique_ptr<Datenbank> Datenbank::create(const QString& path, QString* error) {
  if (QFileInfo::exists(path)) {
    if (error) *error = QStringLiteral("database already exists: %1").arg(path);
    return nullptr;
  }
  QString err;
  std::unique_ptr<Datenbank> d = connect(path, error);
  if (!d) return nullptr;
  installCollation(d->db_);
  const QString schema = readTextResource(QStringLiteral(":/store/schema.sql"));
  const QString seed = readTextResource(QStringLiteral(":/store/seed.sql"));
  const bool ok = !schema.isEmpty() && !seed.isEmpty() && d->transaction([&] {
    return d->execScript(schema) && d->execScript(seed) && Pruefergebnisse::anlegen(*d) &&
           Ergebnisablage::anlegen(*d);
  });
  if (!ok) {
    if (error) *error = d->lastError();
    d.reset();
    QFile::remove(path);
    return nullptr;
  }
  return d;
}

bool Datenbank::verbindungAbgerissen() {
  if (!server_) return false;
  // Qt's driver closes its side itself once libpq reports the connection bad.
  if (!db_.isOpen()) return true;
  const QVariant handle = db_.driver()->handle();
  // Qt names the handle's type after the struct behind libpq's typedef.
  if (!handle.isValid() ||
      (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
    return false;
  PGconn* conn = *static_cast<PGconn* const*>(handle.data());
  return conn && PQstatus(conn) != CONNECTION_OK;
}

bool Datenbank::wiederverbinden(QString* fehler) {
  if (!server_) return true;
  if (transactionDepth_ > 0) {
    if (fehler) *fehler = QStringLiteral("cannot connect again inside a transaction");
    return false;
  }
  db_.close();
  QString grund;
  if (!db_.open())
    grund = db_.lastError().text();
  else if (!Serverschema::pruefen(db_, &grund))
    db_.close();
  if (!grund.isEmpty()) {
    verloren_ = true;
    if (fehler) *fehler = QStringLiteral("%1: %2").arg(path_, grund);
    return false;
  }
  verloren_ = false;
  verlustGemeldet_ = false;
  verlustGrund_.clear();
  return true;
}

bool Datenbank::erreichbar() {
  if (!server_) return true;
  if (verloren_) return false;
  if (transactionDepth_ > 0) return true;  // asked again after the transaction
  if (!verbindungAbgerissen()) {
    QSqlQuery q(db_);
    if (q.exec(QStringLiteral("SELECT 1")) && q.next()) return true;
    verlustGrund_ = q.lastError().text().trimmed();
  }
  // A connection that cannot run SELECT 1 carries nothing: lost, whatever
  // libpq still says of it.
  verloren_ = true;
  if (verlustGrund_.isEmpty()) verlustGrund_ = QStringLiteral("the connection was closed");
  return false;
}

QString Datenbank::verlustTitel(int sprache) {
  return sprache == 1 ? QStringLiteral("Verbindung zum Server") : QStringLiteral("Server connection");
}

QString Datenbank::verlustText(int sprache, const QString& ort, const QString& grund) {
  const QString g = grund.isEmpty() ? QStringLiteral("-") : grund;
  if (sprache == 1)
    return QStringLiteral("Die Verbindung zum Datenbankserver %1 ist unterbrochen.\n%2\n\n"
                          "Ergebnisse bleiben auf diesem Prüfplatz gespeichert, bis der Server "
                          "wieder erreichbar ist; das Programm verbindet sich von selbst neu.")
        .arg(ort, g);
  return QStringLiteral("The connection to the database server %1 is lost.\n%2\n\n"
                        "Results are kept on this bench until the server can be reached again; "
                        "the program connects again by itself.")
      .arg(ort, g);
}

void Datenbank::reportError(const QString& sql, const QString& message, const QString& code) {
  lastError_ = message;
  if (transactionDepth_ > 0) transactionFailed_ = true;
  if (server_ && !verloren_) {
    if (verbindungAbgerissen() || verbindungsFehlerCode(code)) {
      verloren_ = true;
      verlustGrund_ = message.trimmed();
    } else if (transactionDepth_ == 0 && !erreichbar()) {
      // A statement outside a transaction failed and the server does not
      // answer SELECT 1 either (the first statement after the server went
      // away may fail while libpq still holds the connection for good).
      if (!message.trimmed().isEmpty()) verlustGrund_ = message.trimmed();
    }
  }
  if (verloren_) {
    if (verlustGrund_.isEmpty() && !message.isEmpty()) verlustGrund_ = message.trimmed();
    // One box for a lost connection, not one for every statement after it;
    // it names the server and the reason, never the statement.
    const bool zeigen = !verlustGemeldet_ && !verlustSelbstMelden_ && !stumm_;
    verlustGemeldet_ = true;
    qWarning("connection to the server lost: %s (%s)", qPrintable(message), qPrintable(sql.left(200)));
    if (zeigen && errorSink_) {
      const int sprache = sprache_ ? sprache_() : 1;
      MessageBoxRequest r;
      r.text = verlustText(sprache, path_, verlustGrund_);
      r.title = verlustTitel(sprache);
      r.flags = MsgFlags::Exclamation;
      errorSink_->show(r);
    }
    return;
  }
  if (stumm_) {
    qWarning("database error: %s (%s)", qPrintable(message), qPrintable(sql.left(200)));
    return;
  }
  if (errorSink_) {
    MessageBoxRequest r;
    r.text = QStringLiteral("%1\n\n%2").arg(message, sql.left(500));
    r.title = QStringLiteral("Datenfehler");
    r.flags = MsgFlags::Critical;
    errorSink_->show(r);
  } else {
    qWarning("database error: %s (%s)", qPrintable(message), qPrintable(sql.left(200)));
  }
}

bool Datenbank::run(QSqlQuery& q, const QString& sql, const QVariantList& params) {
  if (!db_.isOpen()) {
    reportError(sql, QStringLiteral("database is not open"));
    return false;
  }
  if (verloren_) {
    reportError(sql, QStringLiteral("the connection to the server is lost"));
    return false;
  }
  q.setForwardOnly(true);
  if (!q.prepare(sql)) {
    reportError(sql, q.lastError().text(), q.lastError().nativeErrorCode());
    return false;
  }
  for (int i = 0; i < params.size(); ++i) q.bindValue(i, params.at(i));
  if (!q.exec()) {
    reportError(sql, q.lastError().text(), q.lastError().nativeErrorCode());
    return false;
  }
  return true;
}

bool Datenbank::exec(const QString& sql, const QVariantList& params) {
  QSqlQuery q(db_);
  return run(q, sql, params);
}

Datenbank::Anweisung::Anweisung(Datenbank& db, QString sql) : db_(&db), sql_(std::move(sql)), q_(db.db_) {
  if (!db.db_.isOpen()) {
    db.reportError(sql_, QStringLiteral("database is not open"));
    return;
  }
  q_.setForwardOnly(true);
  vorbereitet_ = q_.prepare(sql_);
  if (!vorbereitet_) db.reportError(sql_, q_.lastError().text());
}

bool Datenbank::Anweisung::exec(const QVariantList& params) {
  if (db_->verloren_) {
    db_->reportError(sql_, QStringLiteral("the connection to the server is lost"));
    return false;
  }
  if (!vorbereitet_) {
    // Reported again: every failed call counts against its transaction.
    db_->reportError(sql_, QStringLiteral("statement not prepared"));
    return false;
  }
  for (int i = 0; i < params.size(); ++i) q_.bindValue(i, params.at(i));
  if (!q_.exec()) {
    db_->reportError(sql_, q_.lastError().text(), q_.lastError().nativeErrorCode());
    return false;
  }
  return true;
}

RecordSet Datenbank::query(const QString& sql, const QVariantList& params) {
  QSqlQuery q(db_);
  if (!run(q, sql, params)) return {};
  std::vector<QSqlRecord> rows;
  while (q.next()) rows.push_back(q.record());
  return RecordSet(std::move(rows));
}

bool Datenbank::eachRow(const QString& sql, const QVariantList& params,
                        const std::function<void(const QSqlQuery&)>& fn) {
  QSqlQuery q(db_);
  if (!run(q, sql, params)) return false;
  while (q.next()) fn(q);
  return true;
}

QVariant Datenbank::scalar(const QString& sql, const QVariantList& params) {
  RecordSet rs = query(sql, params);
  return rs.eof() ? QVariant() : rs.value(0);
}

bool Datenbank::execScript(const QString& script) {
  if (!nurLokal("execScript")) return false;
  // SQLite itself finds where each statement ends (string literals and
  // comments included); each one runs in turn, a failure names its statement.
  sqlite3* h = rawHandle(db_);
  if (!h) {
    reportError(script, QStringLiteral("database is not open"));
    return false;
  }
  const QByteArray text = script.toUtf8();
  const char* next = text.constData();
  while (next && *next) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(h, next, -1, &stmt, &tail);
    const QString statement = QString::fromUtf8(next, tail && tail > next ? int(tail - next) : -1).trimmed();
    if (rc == SQLITE_OK && stmt) {
      while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      }
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) {
      const QString message = QString::fromUtf8(sqlite3_errmsg(h));
      sqlite3_finalize(stmt);
      reportError(statement, message);
      return false;
    }
    sqlite3_finalize(stmt);  // a null statement (only blanks or comments) is fine
    next = tail;
  }
  return true;
}

bool Datenbank::transaction(const std::function<bool()>& fn, Sperre sperre) {
  // The depth is restored however fn leaves, an exception included.
  struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
  };
  if (transactionDepth_ > 0) {
    bool ok = false;
    try {
      DepthGuard guard(transactionDepth_);
      ok = fn();
    } catch (...) {
      transactionFailed_ = true;
      throw;
    }
    if (!ok) transactionFailed_ = true;
    return ok && !transactionFailed_;
  }
  if (sperre == Sperre::Sofort && !server_ && !nurLesen_) {
    QSqlQuery begin(db_);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
      reportError(QStringLiteral("BEGIN IMMEDIATE"), begin.lastError().text());
      return false;
    }
  } else if (!db_.transaction()) {
    reportError(QStringLiteral("BEGIN"), db_.lastError().text(), db_.lastError().nativeErrorCode());
    return false;
  }
  transactionFailed_ = false;
  bool ok = false;
  try {
    DepthGuard guard(transactionDepth_);
    ok = fn();
  } catch (...) {
    db_.rollback();
    throw;
  }
  ok = ok && !transactionFailed_;
  if (ok) {
    if (!db_.commit()) {
      reportError(QStringLiteral("COMMIT"), db_.lastError().text(), db_.lastError().nativeErrorCode());
      db_.rollback();
      return false;
    }
    return true;
  }
  db_.rollback();
  return false;
}

bool Datenbank::compactInto(const QString& target) {
  if (!nurLokal("compactInto")) return false;
  if (QFileInfo::exists(target)) return false;
  QSqlQuery q(db_);
  if (!q.prepare(QStringLiteral("VACUUM INTO ?"))) return false;
  q.bindValue(0, target);
  if (!q.exec()) {
    lastError_ = q.lastError().text();
    return false;
  }
  return true;
}

int Datenbank::freieSeiten() {
  if (server_ || !db_.isOpen()) return -1;
  QSqlQuery q(db_);
  if (!q.exec(QStringLiteral("PRAGMA freelist_count")) || !q.next()) return -1;
  bool ok = false;
  const int n = q.value(0).toInt(&ok);
  return ok ? n : -1;
}
