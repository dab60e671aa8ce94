/*
 * Reads and writes the settings row of the SystemProperties table through Datenbank::query and
 * Datenbank::exec. laden fills an Einstellungen from one row and speichern writes most fields
 * back, while the small setters update only their own columns. Colors are stored as integers
 * through colorToFarbe and farbeToColor, with NULL standing for an invalid QColor. spracheDerDatei
 * reads the language of a file over its own short-lived read-only SQLite connection. farbwerte
 * returns the raw color numbers.
 */
#include "store/Einstellungen.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <atomic>

#include "common/Farbe.h"
#include "store/Datenbank.h"

namespace {
// A row that is absent (eof), a NULL, a non-numeric value, or a number outside 0..0xFFFFFF (24
// bits) gives nullopt, so a damaged value reads as absent rather than being converted.
std::optional<qint64> farbwert(const RecordSet& rs, int column) {
  if (rs.eof()) return std::nullopt;
  const QVariant v = rs.value(column);
  if (!v.isValid() || v.isNull()) return std::nullopt;
  bool ok = false;
  const qint64 n = v.toLongLong(&ok);
  if (!ok || n < 0 || n > 0xFFFFFF) return std::nullopt;
  return n;
}
// NULL or an invalid value becomes an invalid QColor, the same state that wert() turns back into
// NULL, so "no color" survives a load and save.
QColor farbe(const QVariant& v) { return v.isNull() || !v.isValid() ? QColor() : farbeToColor(v.toLongLong()); }
QVariant wert(const QColor& c) { return c.isValid() ? QVariant(colorToFarbe(c)) : QVariant(); }
}  // namespace

std::optional<Einstellungen> Einstellungen::laden(Datenbank& db) {
  RecordSet rs = db.query(QStringLiteral(
      "SELECT Language, ComAutomatisch, Comport, Pruefzyklen, LangeKabel, Hupe, Protokoll, Lieferant, Kunde, "
      "Pruefer, NormalFarbe, Kurzschlussfarbe, UnterbrechungFarbe, WackelkontaktFarbe, JunctionFarbe "
      "FROM SystemProperties LIMIT 1"));
  // An empty table yields nullopt rather than defaults.
  if (rs.eof()) return std::nullopt;
  Einstellungen e;
  e.Language = rs.value(0).toInt();
  // Flags are stored as integers: any non-zero value reads as true, and speichern writes 0 or 1.
  e.ComAutomatisch = rs.value(1).toInt() != 0;
  e.Comport = rs.value(2).toInt();
  e.Pruefzyklen = rs.value(3).toInt();
  e.LangeKabel = rs.value(4).toInt() != 0;
  e.Hupe = rs.value(5).toInt() != 0;
  e.Protokoll = rs.value(6).toInt() != 0;
  e.Lieferant = rs.value(7).toString();
  e.Kunde = rs.value(8).toInt();
  e.Pruefer = rs.value(9).toInt();
  e.NormalFarbe = farbe(rs.value(10));
  e.Kurzschlussfarbe = farbe(rs.value(11));
  e.UnterbrechungFarbe = farbe(rs.value(12));
  e.WackelkontaktFarbe = farbe(rs.value(13));
  e.JunctionFarbe = farbe(rs.value(14));
  // By name: a file that could not be upgraded (read-only) has no such column.
  e.ComAdapter = db.query(QStringLiteral("SELECT * FROM SystemProperties LIMIT 1"))
                     .value(QStringLiteral("ComAdapter"))
                     .toString();
  return e;
}

bool Einstellungen::speichern(Datenbank& db) const {
  // There is no WHERE, so every row of SystemProperties is updated, as in each setter below.
  // ComAdapter is not written here.
  return db.exec(QStringLiteral("UPDATE SystemProperties SET Language=?, ComAutomatisch=?, Comport=?, Pruefzyklen=?, "
                                "LangeKabel=?, Hupe=?, Protokoll=?, Lieferant=?, Kunde=?, Pruefer=?, NormalFarbe=?, "
                                "Kurzschlussfarbe=?, UnterbrechungFarbe=?, WackelkontaktFarbe=?, JunctionFarbe=?"),
                 {Language, int(ComAutomatisch), Comport, Pruefzyklen, int(LangeKabel), int(Hupe), int(Protokoll),
                  Lieferant, Kunde, Pruefer, wert(NormalFarbe), wert(Kurzschlussfarbe), wert(UnterbrechungFarbe),
                  wert(WackelkontaktFarbe), wert(JunctionFarbe)});
}

// Reads the first row the query returns; with no row, nullopt.
std::optional<int> Einstellungen::sprache(Datenbank& db) {
  RecordSet rs = db.query(QStringLiteral("SELECT Language FROM SystemProperties"));
  if (rs.eof()) return std::nullopt;
  return rs.value(0).toInt();
}

bool Einstellungen::spracheSpeichern(Datenbank& db, int language) {
  return db.exec(QStringLiteral("UPDATE SystemProperties SET Language=?"), {language});
}

bool Einstellungen::portSpeichern(Datenbank& db, bool automatisch, int comport) {
  // Sets ComAdapter to NULL, so afterwards only the port number is stored; comportSpeichern does
  // the same.
  return db.exec(QStringLiteral("UPDATE SystemProperties SET ComAutomatisch=?, Comport=?, ComAdapter=NULL"),
                 {int(automatisch), comport});
}

bool Einstellungen::adapterSpeichern(Datenbank& db, bool automatisch, const QString& adapter) {
  // Comport is left as it was; only the flag and the adapter are stored.
  return db.exec(QStringLiteral("UPDATE SystemProperties SET ComAutomatisch=?, ComAdapter=?"),
                 {int(automatisch), adapter});
}

bool Einstellungen::portsucheSpeichern(Datenbank& db) {
  // Only the automatic flag is set; Comport and ComAdapter keep their values.
  return db.exec(QStringLiteral("UPDATE SystemProperties SET ComAutomatisch=1"));
}

bool Einstellungen::comportSpeichern(Datenbank& db, int comport) {
  return db.exec(QStringLiteral("UPDATE SystemProperties SET Comport=?, ComAdapter=NULL"), {comport});
}

// Leaves ComAutomatisch and Comport untouched.
bool Einstellungen::gefundenenAdapterSpeichern(Datenbank& db, const QString& adapter) {
  return db.exec(QStringLiteral("UPDATE SystemProperties SET ComAdapter=?"), {adapter});
}

bool Einstellungen::testerwerteSpeichern(Datenbank& db, int language, int pruefzyklen, bool hupe, bool langeKabel) {
  return db.exec(QStringLiteral("UPDATE SystemProperties SET Language=?, Pruefzyklen=?, Hupe=?, LangeKabel=?"),
                 {language, pruefzyklen, hupe ? 1 : 0, langeKabel ? 1 : 0});
}

int Einstellungen::spracheDerDatei(const QString& pfad) {
  // The counter gives each call its own connection name, so concurrent calls do not clash in Qt's
  // connection registry.
  static std::atomic<int> counter{0};
  // Any failure gives 1: no such file, no open, no table or no row. Only a stored Language of
  // exactly 2 gives 2.
  if (!QFileInfo(pfad).isFile()) return 1;
  int sprache = 1;
  const QString name = QStringLiteral("r5d-sprache-%1").arg(counter.fetch_add(1));
  {
    // The inner block ends db and q before removeDatabase, so the connection is no longer in use
    // when it is removed.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(pfad);
    // Read-only: no journal, no lock beyond a reader's; a writer's commit in
    // progress is waited for a moment.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=1000"));
    if (db.open()) {
      QSqlQuery q(db);
      if (q.exec(QStringLiteral("SELECT Language FROM SystemProperties")) && q.next() && q.value(0).toInt() == 2)
        sprache = 2;
    }
  }
  QSqlDatabase::removeDatabase(name);
  return sprache;
}

Farbwerte farbwerteAus(const RecordSet& rs) {
  Farbwerte out;
  // Column i of the row goes to slot i; an empty result leaves every slot nullopt.
  for (int i = 0; i < int(out.size()); ++i) out[std::size_t(i)] = farbwert(rs, i);
  return out;
}

Farbwerte Einstellungen::farbwerte(Datenbank& db) {
  // The column order fixes the slot order: NormalFarbe, Kurzschlussfarbe, WackelkontaktFarbe,
  // JunctionFarbe. UnterbrechungFarbe is not read.
  return farbwerteAus(db.query(
      QStringLiteral("SELECT NormalFarbe, Kurzschlussfarbe, WackelkontaktFarbe, JunctionFarbe FROM SystemProperties LIMIT 1")));
}
