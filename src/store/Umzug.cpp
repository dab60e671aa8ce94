#include "store/Umzug.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <algorithm>

#include "store/Datenbank.h"
#include "store/PgCopy.h"

namespace {

bool umzugFehler(QString* fehler, const QString& text) {
  if (fehler) *fehler = text;
  return false;
}

bool anweisung(QSqlDatabase& db, const QString& sql, QString* fehler) {
  QSqlQuery q(db);
  if (q.exec(sql)) return true;
  return umzugFehler(fehler, QStringLiteral("%1\n(%2)").arg(q.lastError().text(), sql.left(200)));
}

std::optional<qlonglong> zahl(QSqlDatabase& db, const QString& sql, QString* fehler) {
  QSqlQuery q(db);
  if (!q.exec(sql) || !q.next()) {
    umzugFehler(fehler, QStringLiteral("%1\n(%2)").arg(q.lastError().text(), sql.left(200)));
    return std::nullopt;
  }
  return q.value(0).toLongLong();
}

// How a table goes over. Tables whose rows the server may already hold
// (the delivered texts) are merged by their key; all others must be empty on
// the server and are copied row for row in the order the local file keeps
// them (rowid), with their numbers.
struct Tabelle {
  const char* name;
  const char* schluessel;  // merge key (texts), or null: copied into an empty table
  const char* nummer;      // the column the server numbers (identity), or null
  const char* leer;        // what the refusal calls rows of it, or null when not checked
};

const Tabelle Tabellen[] = {
    {"Kunden", nullptr, "Laufnummer", "customers"},
    {"Pruefer", nullptr, "Laufnummer", nullptr},  // checked apart: the delivered Administrator is no data
    {"Projekte", nullptr, "Projektnummer", "projects"},
    {"Verbindungen", nullptr, "Laufnummer", "stored connections"},
    {"Messungen", nullptr, nullptr, "test records"},
    {"Pruefergebnisse", nullptr, "Nr", "history rows"},
    {"Pruefergebnisse_Tage", nullptr, nullptr, "day counts"},
    {"Pruefergebnisse_Fehlerstellen", nullptr, nullptr, "contact counts"},
    {"Messages", "MessageNumber", nullptr, nullptr},
    {"Titels", "TitelNumber", nullptr, nullptr},
};

// The rows the server holds that are its own data; empty when there are none.
std::optional<QStringList> eigeneDaten(QSqlDatabase& server, QString* fehler) {
  QStringList gefunden;
  for (const Tabelle& t : Tabellen) {
    if (!t.leer) continue;
    const auto n = zahl(server, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t.name)), fehler);
    if (!n) return std::nullopt;
    if (*n > 0) gefunden << QStringLiteral("%1 %2").arg(*n).arg(QLatin1String(t.leer));
  }
  const auto pruefer = zahl(server,
                            QStringLiteral("SELECT count(*) FROM Pruefer WHERE Pruefername IS NULL OR "
                                           "Pruefername <> 'Administrator'"),
                            fehler);
  if (!pruefer) return std::nullopt;
  if (*pruefer > 0) gefunden << QStringLiteral("%1 testers besides the Administrator").arg(*pruefer);
  return gefunden;
}

// Tells the caller how far the copy is: at most once per tick while a table
// runs (looked at every 1000 rows), and once at the end of each table.
class Melder {
 public:
  explicit Melder(const Umzug::Optionen& o) : o_(o) { uhr_.start(); }
  void beginnen(const QString& tabelle, std::int64_t gesamt) { stand_ = {tabelle, 0, gesamt, false}; }
  void zeile(std::int64_t n) {
    if (!o_.fortschritt || n % 1000 != 0 || uhr_.elapsed() < o_.takt.count()) return;
    stand_.zeilen = n;
    o_.fortschritt(stand_);
    uhr_.restart();
  }
  void fertig(std::int64_t n) {
    stand_.zeilen = n;
    stand_.fertig = true;
    if (o_.fortschritt) o_.fortschritt(stand_);
    uhr_.restart();
  }

 private:
  const Umzug::Optionen& o_;
  QElapsedTimer uhr_;
  Umzug::Stand stand_;
};

sqlite3* sqliteVon(QSqlDatabase& db) {
  const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
  if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(h.data());
}

// The rows of a local table in bulk, through COPY, in the order the file
// keeps them (rowid); the number of rows, or null with the reason.
std::optional<int> kopierenInMenge(Datenbank& lokal, QSqlDatabase& server, const QString& name,
                                   const QStringList& spalten, bool mitPlatz, const QString& platz,
                                   Melder& melder, QString* fehler) {
  sqlite3* h = sqliteVon(lokal.sql());
  if (!h) {
    umzugFehler(fehler, QStringLiteral("cannot read %1 of the local file: it is not open").arg(name));
    return std::nullopt;
  }
  melder.beginnen(name, lokal.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(name)).toLongLong());
  const QByteArray select = QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                                .arg(spalten.join(QStringLiteral(", ")), name)
                                .toUtf8();
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(h, select.constData(), -1, &st, nullptr) != SQLITE_OK) {
    umzugFehler(fehler, QStringLiteral("cannot read %1 of the local file: %2")
                            .arg(name, QString::fromUtf8(sqlite3_errmsg(h))));
    sqlite3_finalize(st);
    return std::nullopt;
  }
  QStringList ziel = spalten;
  if (mitPlatz) ziel << QStringLiteral("Platz");
  const QByteArray platzText = platz.toUtf8();
  PgCopy copy(server);
  QString grund;
  if (!copy.beginnen(name, ziel, &grund)) {
    sqlite3_finalize(st);
    umzugFehler(fehler, QStringLiteral("%1: %2").arg(name, grund));
    return std::nullopt;
  }
  const int n = int(spalten.size());
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    for (int i = 1; i <= n; ++i) {
      switch (sqlite3_column_type(st, i)) {
        case SQLITE_NULL:
          copy.null();
          break;
        case SQLITE_INTEGER:
          copy.zahl(sqlite3_column_int64(st, i));
          break;
        default: {
          // Text as the file holds it (UTF-8); a number with a fraction as SQLite writes it.
          const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
          copy.text(p, std::size_t(sqlite3_column_bytes(st, i)));
        }
      }
    }
    if (mitPlatz) copy.text(platzText.constData(), std::size_t(platzText.size()));
    if (!copy.zeileFertig()) break;
    melder.zeile(copy.zeilen());
  }
  const bool gelesen = rc == SQLITE_ROW || rc == SQLITE_DONE;
  const QString leseFehler = QString::fromUtf8(sqlite3_errmsg(h));
  sqlite3_finalize(st);
  if (!gelesen) {
    copy.abbrechen(QStringLiteral("the local file could not be read"));
    umzugFehler(fehler, QStringLiteral("cannot read %1 of the local file: %2").arg(name, leseFehler));
    return std::nullopt;
  }
  if (!copy.beenden(&grund)) {
    if (copy.fehlerZeile() > 0) {
      // The server counts the rows of the copy; the local file knows them by rowid.
      const QVariant rowid =
          lokal.scalar(QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid LIMIT 1 OFFSET ?").arg(name),
                       {qlonglong(copy.fehlerZeile() - 1)});
      umzugFehler(fehler, QStringLiteral("%1, local row %2%3: %4")
                              .arg(name, rowid.toString(),
                                   copy.fehlerSpalte().isEmpty()
                                       ? QString()
                                       : QStringLiteral(", column %1").arg(copy.fehlerSpalte()),
                                   grund));
    } else {
      umzugFehler(fehler, QStringLiteral("%1: %2").arg(name, grund));
    }
    return std::nullopt;
  }
  melder.fertig(copy.zeilen());
  return int(copy.zeilen());
}

// Copies one table; the number of rows, or null with the reason.
std::optional<int> kopieren(Datenbank& lokal, QSqlDatabase& server, const Tabelle& t, const QString& platz,
                            Melder& melder, QString* fehler) {
  const QString name = QString::fromLatin1(t.name);
  // A local file from before the history was kept has no such table: nothing to copy.
  if (!lokal.sql().tables().contains(name, Qt::CaseInsensitive)) {
    melder.beginnen(name, 0);
    melder.fertig(0);
    return 0;
  }
  const QSqlRecord hier = lokal.sql().record(name);
  const QSqlRecord dort = server.record(name.toLower());
  if (dort.isEmpty()) {
    umzugFehler(fehler, QStringLiteral("the server has no table %1").arg(name));
    return std::nullopt;
  }
  // The local columns the server has too, in the local order; the server
  // fills the rest with its defaults (a local file without a later column).
  QStringList spalten;
  for (int i = 0; i < hier.count(); ++i) {
    const QString s = hier.fieldName(i);
    if (s.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0) continue;
    if (dort.indexOf(s.toLower()) >= 0) spalten << s;
  }
  const bool mitPlatz = dort.indexOf(QStringLiteral("platz")) >= 0 &&
                        !spalten.contains(QStringLiteral("Platz"), Qt::CaseInsensitive);
  if (!t.schluessel) return kopierenInMenge(lokal, server, name, spalten, mitPlatz, platz, melder, fehler);

  // The texts are merged with what the server holds, row by row (a few hundred).
  QStringList ziel = spalten;
  if (mitPlatz) ziel << QStringLiteral("Platz");
  QStringList fragen;
  for (int i = 0; i < ziel.size(); ++i) fragen << QStringLiteral("?");
  QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(name, ziel.join(QStringLiteral(", ")), fragen.join(QStringLiteral(", ")));
  QStringList setzen;
  for (const QString& s : spalten)
    if (s.compare(QLatin1String(t.schluessel), Qt::CaseInsensitive) != 0)
      setzen << QStringLiteral("%1 = EXCLUDED.%1").arg(s);
  insert += QStringLiteral(" ON CONFLICT (%1) DO UPDATE SET %2")
                .arg(QLatin1String(t.schluessel), setzen.join(QStringLiteral(", ")));
  QSqlQuery schreiben(server);
  if (!schreiben.prepare(insert)) {
    umzugFehler(fehler, QStringLiteral("%1\n(%2)").arg(schreiben.lastError().text(), insert));
    return std::nullopt;
  }
  melder.beginnen(name, lokal.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(name)).toLongLong());
  int zeilen = 0;
  bool ok = true;
  const QString select =
      QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid").arg(spalten.join(QStringLiteral(", ")), name);
  const bool gelesen = lokal.eachRow(select, {}, [&](const QSqlQuery& q) {
    if (!ok) return;
    for (int i = 0; i < spalten.size(); ++i) schreiben.bindValue(i, q.value(i + 1));
    if (mitPlatz) schreiben.bindValue(int(spalten.size()), platz);
    if (!schreiben.exec()) {
      ok = false;
      umzugFehler(fehler, QStringLiteral("%1, local row %2: %3")
                              .arg(name, q.value(0).toString(), schreiben.lastError().text()));
      return;
    }
    ++zeilen;
    melder.zeile(zeilen);
  });
  if (!gelesen) {
    umzugFehler(fehler, QStringLiteral("cannot read %1 of the local file: %2").arg(name, lokal.lastError()));
    return std::nullopt;
  }
  if (!ok) return std::nullopt;
  melder.fertig(zeilen);
  return zeilen;
}

}  // namespace

const std::vector<const char*>& Umzug::tabellen() {
  static const std::vector<const char*> namen = [] {
    std::vector<const char*> n;
    for (const Tabelle& t : Tabellen) n.push_back(t.name);
    return n;
  }();
  return namen;
}

int Umzug::Bericht::zeilen(const QString& tabelle) const {
  for (const Anzahl& a : kopiert)
    if (a.tabelle.compare(tabelle, Qt::CaseInsensitive) == 0) return a.zeilen;
  return 0;
}

QString Umzug::fortschrittZeile(const Stand& s) {
  const std::int64_t prozent = s.gesamt > 0 ? std::min<std::int64_t>(100, s.zeilen * 100 / s.gesamt) : 100;
  return QStringLiteral("migrate: %1 %2/%3 rows (%4%)")
      .arg(s.tabelle)
      .arg(s.zeilen)
      .arg(s.gesamt)
      .arg(prozent);
}

std::optional<Umzug::Bericht> Umzug::ausfuehren(Datenbank& lokal, QSqlDatabase& server, const QString& platz,
                                                QString* fehler) {
  return ausfuehren(lokal, server, platz, fehler, Optionen());
}

std::optional<Umzug::Bericht> Umzug::ausfuehren(Datenbank& lokal, QSqlDatabase& server, const QString& platz,
                                                QString* fehler, const Optionen& optionen) {
  if (lokal.istServer()) {
    umzugFehler(fehler, QStringLiteral("the source must be a local database file"));
    return std::nullopt;
  }
  if (!server.isOpen() || server.driverName() != QLatin1String("QPSQL")) {
    umzugFehler(fehler, QStringLiteral("not an open connection to a PostgreSQL server"));
    return std::nullopt;
  }
  if (!server.transaction()) {
    umzugFehler(fehler, QStringLiteral("cannot begin a transaction: %1").arg(server.lastError().text()));
    return std::nullopt;
  }
  const auto abbrechen = [&]() -> std::optional<Bericht> {
    server.rollback();
    return std::nullopt;
  };

  Bericht bericht;
  bericht.schema = Serverschema::einrichtenInTransaktion(server, fehler);
  if (bericht.schema == Serverschema::Ergebnis::Abgelehnt) return abbrechen();

  // Benches already joined wait until the copy has landed (or not).
  QStringList alle;
  for (const Tabelle& t : Tabellen) alle << QString::fromLatin1(t.name);
  if (!anweisung(server,
                 QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(alle.join(QStringLiteral(", "))),
                 fehler))
    return abbrechen();

  const auto eigene = eigeneDaten(server, fehler);
  if (!eigene) return abbrechen();
  if (!eigene->isEmpty()) {
    umzugFehler(fehler, QStringLiteral("the server database already holds data (%1); a local database is "
                                       "copied into a server database without projects, customers, testers "
                                       "besides the Administrator, test records or history only")
                            .arg(eigene->join(QStringLiteral(", "))));
    return abbrechen();
  }
  // The delivered Administrator gives way to the local testers.
  if (!anweisung(server, QStringLiteral("DELETE FROM Pruefer"), fehler)) return abbrechen();

  Melder melder(optionen);
  for (const Tabelle& t : Tabellen) {
    const auto n = kopieren(lokal, server, t, platz, melder, fehler);
    if (!n) return abbrechen();
    bericht.kopiert.push_back({QString::fromLatin1(t.name), *n});
  }

  // The server's numbering goes on after the largest copied number.
  for (const Tabelle& t : Tabellen) {
    if (!t.nummer) continue;
    const QString sql =
        QStringLiteral(
            "SELECT setval(pg_get_serial_sequence('%1', '%2'), "
            "GREATEST(COALESCE(MAX(%2), 0), 0) + 1, false) FROM %1")
            .arg(QString::fromLatin1(t.name).toLower(), QString::fromLatin1(t.nummer).toLower());
    if (!anweisung(server, sql, fehler)) return abbrechen();
  }

  if (!server.commit()) {
    umzugFehler(fehler, QStringLiteral("cannot commit: %1").arg(server.lastError().text()));
    return abbrechen();
  }
  return bericht;
}
