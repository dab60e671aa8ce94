#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

struct pg_conn;

// Rows into one table of a PostgreSQL server in bulk: `COPY table (columns)
// FROM STDIN` in COPY's text format, on the connection of an open QPSQL
// QSqlDatabase, inside whatever transaction that connection has running.
// The caller adds the fields of a row in column order, ends the row, and at
// last ends the copy, which says whether the server took every row. A
// refused row fails the whole COPY (and the transaction around it).
//
// No other statement may run on the connection between beginnen() and
// beenden()/abbrechen(); no forward-only query of Qt's may be pending on it.
class PgCopy {
 public:
  explicit PgCopy(QSqlDatabase& db);
  ~PgCopy();
  PgCopy(const PgCopy&) = delete;
  PgCopy& operator=(const PgCopy&) = delete;

  // Starts the copy; `tabelle` and `spalten` are our own names, never
  // outside input. False with the reason in *fehler.
  bool beginnen(const QString& tabelle, const QStringList& spalten, QString* fehler);

  // The fields of the current row, in column order.
  void null();
  void text(const char* utf8, std::size_t bytes);
  void text(const QString& s);
  void zahl(std::int64_t n);
  // Ends the row; sends what has gathered when enough has. False once
  // sending failed (the connection is gone); the reason is in fehler().
  bool zeileFertig();

  // Sends the rest and ends the copy: true when the server took every row.
  // Otherwise false with the reason in *fehler; the server's line of the
  // copy (1 for the first row) and column when it named them.
  bool beenden(QString* fehler);
  // Gives up: the server drops what this copy sent (and fails the
  // transaction around it).
  void abbrechen(const QString& grund);

  std::int64_t zeilen() const { return zeilen_; }
  QString fehler() const { return fehler_; }
  // Where the server refused: line of the copy (1-based) and column, or 0
  // and empty when it did not say.
  std::int64_t fehlerZeile() const { return fehlerZeile_; }
  QString fehlerSpalte() const { return fehlerSpalte_; }

  // Appends `bytes` of text as one field of COPY's text format: backslash,
  // tab, newline and carriage return escaped, everything else as it is.
  static void escape(QByteArray& out, const char* utf8, std::size_t bytes);

 private:
  bool senden();
  bool ergebnis(QString* fehler);

  pg_conn* conn_ = nullptr;
  QByteArray puffer_;
  bool laeuft_ = false;
  bool ersterWert_ = true;
  std::int64_t zeilen_ = 0;
  QString fehler_;
  std::int64_t fehlerZeile_ = 0;
  QString fehlerSpalte_;
};
