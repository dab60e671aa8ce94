#include "store/PgCopy.h"

#include <libpq-fe.h>

#include <QRegularExpression>
#include <QSqlDriver>
#include <QVariant>
#include <cstring>

namespace {

// Sent to the server in pieces of about this size: large enough that the
// calls cost nothing, small enough that the server works while we read on.
constexpr int CopyStueck = 128 * 1024;

PGconn* copyVerbindung(QSqlDatabase& db) {
  if (!db.isOpen() || !db.driver()) return nullptr;
  const QVariant h = db.driver()->handle();
  // Qt 6 names the type as the compiler spells it (the struct behind the typedef).
  if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
    return nullptr;
  return *static_cast<PGconn* const*>(h.data());
}

QString copyText(const char* s) { return QString::fromUtf8(s ? s : "").trimmed(); }

}  // namespace

PgCopy::PgCopy(QSqlDatabase& db) : conn_(copyVerbindung(db)) { puffer_.reserve(CopyStueck + 4096); }

PgCopy::~PgCopy() {
  if (laeuft_) abbrechen(QStringLiteral("copy not ended"));
}

bool PgCopy::beginnen(const QString& tabelle, const QStringList& spalten, QString* fehler) {
  if (!conn_) {
    if (fehler) *fehler = QStringLiteral("not an open connection to a PostgreSQL server");
    return false;
  }
  const QByteArray sql =
      QStringLiteral("COPY %1 (%2) FROM STDIN").arg(tabelle, spalten.join(QStringLiteral(", "))).toUtf8();
  PGresult* r = PQexec(conn_, sql.constData());
  const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  const QString text = copyText(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_));
  PQclear(r);
  if (status != PGRES_COPY_IN) {
    // A COPY that did not start leaves nothing pending but its result.
    while (PGresult* rest = PQgetResult(conn_)) PQclear(rest);
    if (fehler) *fehler = text.isEmpty() ? QStringLiteral("COPY did not start") : text;
    return false;
  }
  laeuft_ = true;
  ersterWert_ = true;
  zeilen_ = 0;
  puffer_.resize(0);  // keeps the capacity
  return true;
}

void PgCopy::null() {
  if (!ersterWert_) puffer_.append('\t');
  ersterWert_ = false;
  puffer_.append("\\N", 2);
}

void PgCopy::text(const char* utf8, std::size_t bytes) {
  if (!ersterWert_) puffer_.append('\t');
  ersterWert_ = false;
  escape(puffer_, utf8, bytes);
}

void PgCopy::text(const QString& s) {
  const QByteArray b = s.toUtf8();
  text(b.constData(), std::size_t(b.size()));
}

void PgCopy::zahl(std::int64_t n) {
  if (!ersterWert_) puffer_.append('\t');
  ersterWert_ = false;
  char ziffern[24];
  char* ende = ziffern + sizeof ziffern;
  char* p = ende;
  // Digits of the magnitude as unsigned, so the smallest value has one too.
  std::uint64_t u = n < 0 ? 0 - std::uint64_t(n) : std::uint64_t(n);
  do {
    *--p = char('0' + u % 10);
    u /= 10;
  } while (u);
  if (n < 0) *--p = '-';
  puffer_.append(p, int(ende - p));
}

bool PgCopy::zeileFertig() {
  puffer_.append('\n');
  ersterWert_ = true;
  ++zeilen_;
  if (puffer_.size() < CopyStueck) return fehler_.isEmpty();
  return senden();
}

bool PgCopy::senden() {
  if (!fehler_.isEmpty()) {
    puffer_.resize(0);  // keeps the capacity
    return false;
  }
  if (!puffer_.isEmpty() && PQputCopyData(conn_, puffer_.constData(), int(puffer_.size())) != 1)
    fehler_ = copyText(PQerrorMessage(conn_));
  puffer_.resize(0);  // keeps the capacity
  return fehler_.isEmpty();
}

void PgCopy::escape(QByteArray& out, const char* s, std::size_t n) {
  const char* ende = s + n;
  const char* lauf = s;  // start of the run not yet appended
  for (const char* p = s; p < ende; ++p) {
    char ersatz;
    switch (*p) {
      case '\\':
        ersatz = '\\';
        break;
      case '\t':
        ersatz = 't';
        break;
      case '\n':
        ersatz = 'n';
        break;
      case '\r':
        ersatz = 'r';
        break;
      default:
        continue;
    }
    out.append(lauf, int(p - lauf));
    out.append('\\');
    out.append(ersatz);
    lauf = p + 1;
  }
  out.append(lauf, int(ende - lauf));
}

bool PgCopy::ergebnis(QString* fehler) {
  bool ok = true;
  QString grund;
  while (PGresult* r = PQgetResult(conn_)) {
    const ExecStatusType status = PQresultStatus(r);
    if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
      // Still in COPY mode: the end never reached the server. Asking again
      // would answer the same for ever.
      PQclear(r);
      if (ok) grund = fehler_.isEmpty() ? QStringLiteral("the copy did not end") : fehler_;
      ok = false;
      break;
    }
    if (status != PGRES_COMMAND_OK) {
      if (ok) {
        ok = false;
        grund = copyText(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
        if (grund.isEmpty()) grund = copyText(PQresultErrorMessage(r));
        // "COPY kunden, line 3, column bemerkungen: ..."
        static const QRegularExpression wo(QStringLiteral("^COPY \\S+, line (\\d+)(?:, column (\\w+))?"));
        const QRegularExpressionMatch m = wo.match(copyText(PQresultErrorField(r, PG_DIAG_CONTEXT)));
        if (m.hasMatch()) {
          fehlerZeile_ = m.captured(1).toLongLong();
          fehlerSpalte_ = m.captured(2);
        }
      }
    }
    PQclear(r);
    // A connection that broke during the copy may leave libpq in COPY mode.
    if (PQstatus(conn_) != CONNECTION_OK) break;
  }
  if (PQstatus(conn_) != CONNECTION_OK) {
    // The connection ended: no row of ours was at fault, whatever line the server had reached.
    fehlerZeile_ = 0;
    fehlerSpalte_.clear();
    if (ok) grund = copyText(PQerrorMessage(conn_));
    ok = false;
  }
  if (!ok) {
    if (grund.isEmpty()) grund = fehler_;
    fehler_ = grund.isEmpty() ? QStringLiteral("the copy failed") : grund;
    if (fehler) *fehler = fehler_;
  }
  return ok;
}

bool PgCopy::beenden(QString* fehler) {
  if (!laeuft_) {
    if (fehler) *fehler = fehler_.isEmpty() ? QStringLiteral("no copy running") : fehler_;
    return false;
  }
  laeuft_ = false;
  const bool gesendet = senden();
  const QByteArray grund = fehler_.toUtf8();
  // After a failed send the server gets no more rows: the copy ends as failed.
  if (PQputCopyEnd(conn_, gesendet ? nullptr : grund.constData()) != 1 && fehler_.isEmpty())
    fehler_ = copyText(PQerrorMessage(conn_));
  if (!ergebnis(fehler)) return false;
  if (!gesendet && fehler) *fehler = fehler_;
  return gesendet;
}

void PgCopy::abbrechen(const QString& grund) {
  if (!laeuft_) return;
  laeuft_ = false;
  puffer_.resize(0);  // keeps the capacity
  const QByteArray g = grund.toUtf8();
  PQputCopyEnd(conn_, g.constData());
  const QString vorher = fehler_;
  ergebnis(nullptr);
  fehler_ = vorher.isEmpty() ? grund : vorher;
}
