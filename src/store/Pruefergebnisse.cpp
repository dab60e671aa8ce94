/*
 * Stores one history row per tested cable and keeps two per-day count tables in step with it
 * inside the same transaction. The yield and defect reports then sum those counts instead of
 * scanning the rows. bedingung builds the one WHERE clause that the listing, the day counts and
 * the top defects all share, comparing either a date column or a time column. kontakteIn turns a
 * defect detail into test point numbers: they are written per cable and decoded back to
 * "connector/pin" text in haeufigsteFehler. The tables are created only when missing. Every reader
 * returns nothing when they are absent.
 */
#include "store/Pruefergebnisse.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <set>

#include "store/Datenbank.h"

namespace {

// Stored times: local time, ISO 8601 with seconds and no zone suffix, so
// that text order is time order and the first ten characters are the day.
constexpr const char* VerlaufZeitFormat = "yyyy-MM-ddTHH:mm:ss";
// This is the day key of both count tables and the form of the filter bounds.
constexpr const char* DatumFormat = "yyyy-MM-dd";

// The rows themselves, and two small tables of per-day counts kept in the
// same transaction as each row: the yield and the defect statistics read
// only those, however many rows the history holds.
const char* const Schema[] = {
    "CREATE TABLE IF NOT EXISTS Pruefergebnisse ("
    " Nr INTEGER PRIMARY KEY AUTOINCREMENT,"
    " Projektnummer INTEGER NOT NULL DEFAULT 0,"
    " Projektname TEXT NOT NULL DEFAULT '',"
    " Kunde TEXT NOT NULL DEFAULT '',"
    " Pruefer TEXT NOT NULL DEFAULT '',"
    " Platz TEXT NOT NULL DEFAULT '',"
    " Serie TEXT NOT NULL DEFAULT '',"
    " Folge INTEGER NOT NULL DEFAULT 0,"
    " Zeit TEXT NOT NULL,"
    " Urteil INTEGER NOT NULL,"
    " Detail TEXT NOT NULL DEFAULT '')",
    "CREATE INDEX IF NOT EXISTS Pruefergebnisse_Zeit ON Pruefergebnisse (Zeit)",
    "CREATE TABLE IF NOT EXISTS Pruefergebnisse_Tage ("
    " Datum TEXT NOT NULL,"
    " Kunde TEXT NOT NULL,"
    " Projektname TEXT NOT NULL,"
    " Geprueft INTEGER NOT NULL DEFAULT 0,"
    " Ok INTEGER NOT NULL DEFAULT 0,"
    " Defekt INTEGER NOT NULL DEFAULT 0,"
    " Wackelkontakt INTEGER NOT NULL DEFAULT 0,"
    " PRIMARY KEY (Datum, Kunde, Projektname))",
    "CREATE TABLE IF NOT EXISTS Pruefergebnisse_Fehlerstellen ("
    " Datum TEXT NOT NULL,"
    " Kunde TEXT NOT NULL,"
    " Projektname TEXT NOT NULL,"
    " Kontakt INTEGER NOT NULL,"
    " Anzahl INTEGER NOT NULL DEFAULT 0,"
    " PRIMARY KEY (Datum, Kunde, Projektname, Kontakt))",
};

const char* const VerlaufTabellen[] = {"Pruefergebnisse", "Pruefergebnisse_Tage",
                                       "Pruefergebnisse_Fehlerstellen"};

// A table is treated as missing only if no listed name matches in any letter case, since a server
// may report unquoted names in lower case.
bool tabellenVorhanden(Datenbank& db) {
  const QStringList t = db.sql().tables();
  for (const char* name : VerlaufTabellen)
    if (!t.contains(QString::fromLatin1(name), Qt::CaseInsensitive)) return false;
  return true;
}

// A null text would be bound as NULL; names and details are stored as "".
QString gespeicherterText(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// A stored time; the fixed form parses much faster than a format string.
QDateTime zeitAus(const QString& s) { return QDateTime::fromString(s, Qt::ISODate); }

// Both an invalid and a NULL value become a null QString, not "".
QString textOderLeer(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

// The WHERE clause of a filter over a table with the columns Kunde,
// Projektname and the day in `tagSpalte` (a date or a time that starts with
// its date); names compare regardless of letter case.
QString bedingung(const Pruefergebnisse::Filter& f, const QString& tagSpalte, bool zeitSpalte,
                  QVariantList* params) {
  QStringList teile;
  // With kundeExakt a plain '=' is used, so letter case counts.
  if (!f.kunde.isEmpty() && f.kundeExakt) {
    teile << QStringLiteral("Kunde = ?");
    *params << f.kunde;
  } else if (!f.kunde.isEmpty()) {
    teile << QStringLiteral("Kunde = ? COLLATE %1").arg(QLatin1String(Datenbank::NameCollation));
    *params << f.kunde;
  }
  if (!f.projekt.isEmpty()) {
    teile << QStringLiteral("Projektname = ? COLLATE %1").arg(QLatin1String(Datenbank::NameCollation));
    *params << f.projekt;
  }
  // The bound is compared as text. On the time column, a time starting with the bound's day sorts
  // after the bare day because it is longer, so that whole day is included.
  if (f.von) {
    teile << tagSpalte + QStringLiteral(" >= ?");
    *params << f.von->toString(DatumFormat);
  }
  if (f.bis) {
    // A time column: everything before the next day.
    if (zeitSpalte) {
      // Using "<= day" on the time column would drop every time on that day, because each is
      // longer than the bare day. Comparing below the next day keeps them all.
      teile << tagSpalte + QStringLiteral(" < ?");
      *params << f.bis->addDays(1).toString(DatumFormat);
    } else {
      teile << tagSpalte + QStringLiteral(" <= ?");
      *params << f.bis->toString(DatumFormat);
    }
  }
  // An empty filter gives an empty string and no WHERE at all. The parameters were appended in the
  // same order as the placeholders.
  return teile.isEmpty() ? QString() : QStringLiteral(" WHERE ") + teile.join(QStringLiteral(" AND "));
}

}  // namespace

std::vector<int> Pruefergebnisse::kontakteIn(const QString& detail) {
  // "1/5" as a whole token: not part of "11/5" or "1/50".
  static const QRegularExpression re(QStringLiteral("(?<![0-9/])([12])/([0-9]{1,2})(?![0-9/])"));
  std::set<int> punkte;
  for (auto it = re.globalMatch(detail); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const int conn = m.captured(1).toInt();
    const int pin = m.captured(2).toInt();
    // Pins 0 and 97 to 99 are dropped. Connector 2 is shifted by 96, so "2/5" becomes 101 and
    // "1/5" stays 5. The set sorts the points and keeps each once, which is why a cable counts a
    // contact only once.
    if (pin >= 1 && pin <= 96) punkte.insert(pin + (conn == 2 ? 96 : 0));
  }
  return {punkte.begin(), punkte.end()};
}

bool Pruefergebnisse::anlegen(Datenbank& db) {
  // Nothing runs once all three tables exist. A partial set reruns every statement, and IF NOT
  // EXISTS leaves the present tables as they are.
  if (tabellenVorhanden(db)) return true;
  return db.transaction([&] {
    for (const char* sql : Schema)
      if (!db.exec(QString::fromLatin1(sql))) return false;
    return true;
  });
}

bool Pruefergebnisse::eintragen(const Ergebnis& e) {
  // An invalid time is refused before anything is written.
  if (!e.zeit.isValid()) return false;
  const QString zeit = e.zeit.toString(VerlaufZeitFormat);
  const QString datum = e.zeit.date().toString(DatumFormat);
  // The verdict is stored as its number: 0, 1 or 2.
  const int urteil = static_cast<int>(e.urteil);
  // Customer and project are part of every count key, so they are normalised once. A null name
  // then lands in the same key as "".
  const QString projekt = gespeicherterText(e.projekt), kunde = gespeicherterText(e.kunde);
  return db_.transaction([&] {
    // A false return from any statement ends the callback before the counts, so the row and its
    // counts are written together or not at all.
    if (!db_.exec(
            QStringLiteral("INSERT INTO Pruefergebnisse (Projektnummer, Projektname, Kunde, Pruefer, Platz, "
                           "Serie, Folge, Zeit, Urteil, Detail) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {e.projektNr, projekt, kunde, gespeicherterText(e.pruefer), gespeicherterText(e.platz),
             gespeicherterText(e.serie), e.folge, zeit, urteil, gespeicherterText(e.detail)}))
      return false;
    // The old counts named with their table: a bare name would be ambiguous
    // on a server (the target row or the proposed one).
    if (!db_.exec(QStringLiteral("INSERT INTO Pruefergebnisse_Tage (Datum, Kunde, Projektname, Geprueft, Ok, "
                                 "Defekt, Wackelkontakt) VALUES (?, ?, ?, 1, ?, ?, ?) "
                                 "ON CONFLICT (Datum, Kunde, Projektname) DO UPDATE SET "
                                 "Geprueft = Pruefergebnisse_Tage.Geprueft + 1, "
                                 "Ok = Pruefergebnisse_Tage.Ok + excluded.Ok, "
                                 "Defekt = Pruefergebnisse_Tage.Defekt + excluded.Defekt, "
                                 "Wackelkontakt = Pruefergebnisse_Tage.Wackelkontakt + excluded.Wackelkontakt"),
                  {datum, kunde, projekt, int(e.urteil == Urteil::OK), int(e.urteil == Urteil::Defekt),
                   int(e.urteil == Urteil::Wackelkontakt)}))
      return false;
    // Each distinct contact adds 1 to its day's count, whatever the verdict of the cable.
    for (int kontakt : kontakteIn(e.detail))
      if (!db_.exec(QStringLiteral("INSERT INTO Pruefergebnisse_Fehlerstellen (Datum, Kunde, Projektname, "
                                   "Kontakt, Anzahl) VALUES (?, ?, ?, ?, 1) "
                                   "ON CONFLICT (Datum, Kunde, Projektname, Kontakt) DO UPDATE SET "
                                   "Anzahl = Pruefergebnisse_Fehlerstellen.Anzahl + 1"),
                    {datum, kunde, projekt, kontakt}))
        return false;
    return true;
  });
}

std::vector<Pruefergebnisse::Ergebnis> Pruefergebnisse::liste(const Filter& f) {
  std::vector<Ergebnis> out;
  // Every row is collected through the streaming overload.
  liste(f, [&](const Ergebnis& e) { out.push_back(e); });
  return out;
}

bool Pruefergebnisse::liste(const Filter& f, const std::function<void(const Ergebnis&)>& zeile) {
  // Missing tables mean no history yet. This is success with no rows.
  if (!tabellenVorhanden(db_)) return true;
  QVariantList params;
  // The bounds go to the time column. Ordering by Nr after Zeit keeps insertion order for rows
  // within the same second.
  const QString wo = bedingung(f, QStringLiteral("Zeit"), true, &params);
  // Row by row: the history may hold millions.
  return db_.eachRow(
      QStringLiteral("SELECT Projektnummer, Projektname, Kunde, Pruefer, Platz, Serie, Folge, Zeit, "
                     "Urteil, Detail FROM Pruefergebnisse") +
          wo + QStringLiteral(" ORDER BY Zeit, Nr"),
      params, [&](const QSqlQuery& q) {
        Ergebnis e;
        e.projektNr = q.value(0).toInt();
        e.projekt = textOderLeer(q.value(1));
        e.kunde = textOderLeer(q.value(2));
        e.pruefer = textOderLeer(q.value(3));
        e.platz = textOderLeer(q.value(4));
        e.serie = textOderLeer(q.value(5));
        e.folge = q.value(6).toInt();
        e.zeit = zeitAus(textOderLeer(q.value(7)));
        // The stored number is cast back to the verdict unchecked.
        e.urteil = static_cast<Urteil>(q.value(8).toInt());
        e.detail = textOderLeer(q.value(9));
        zeile(e);
      });
}

std::vector<Pruefergebnisse::Tag> Pruefergebnisse::tage(const Filter& f, bool proProjekt) {
  std::vector<Tag> out;
  if (!tabellenVorhanden(db_)) return out;
  QVariantList params;
  const QString wo = bedingung(f, QStringLiteral("Datum"), false, &params);
  // Without proProjekt the rows of every customer and project on a day are summed. Customer and
  // project then come back as "".
  const QString gruppe = proProjekt ? QStringLiteral(
                                          " GROUP BY Datum, Kunde, Projektname ORDER BY Datum, Kunde, "
                                          "Projektname")
                                    : QStringLiteral(" GROUP BY Datum ORDER BY Datum");
  const QString spalten = proProjekt ? QStringLiteral("Datum, Kunde, Projektname")
                                     : QStringLiteral("Datum, '' AS Kunde, '' AS Projektname");
  // Rows read before a failing query stay in `out`.
  db_.eachRow(QStringLiteral("SELECT ") + spalten +
                  QStringLiteral(", SUM(Geprueft), SUM(Ok), SUM(Defekt), SUM(Wackelkontakt) "
                                 "FROM Pruefergebnisse_Tage") +
                  wo + gruppe,
              params, [&](const QSqlQuery& r) {
                Tag t;
                // Only the date column is parsed. A malformed stored date gives an invalid QDate.
                t.datum = QDate::fromString(r.value(0).toString(), Qt::ISODate);
                t.kunde = textOderLeer(r.value(1));
                t.projekt = textOderLeer(r.value(2));
                t.geprueft = r.value(3).toInt();
                t.ok = r.value(4).toInt();
                t.defekt = r.value(5).toInt();
                t.wackelkontakt = r.value(6).toInt();
                out.push_back(t);
              });
  return out;
}

std::vector<Pruefergebnisse::Fehlerstelle> Pruefergebnisse::haeufigsteFehler(const Filter& f, int anzahl) {
  std::vector<Fehlerstelle> out;
  // A limit of zero or less returns empty without a query.
  if (anzahl <= 0 || !tabellenVorhanden(db_)) return out;
  QVariantList params;
  const QString wo = bedingung(f, QStringLiteral("Datum"), false, &params);
  // The limit is appended last, because its placeholder follows those of the WHERE clause.
  params << anzahl;
  // Ties in frequency are ordered by test point ascending.
  db_.eachRow(QStringLiteral("SELECT Kontakt, SUM(Anzahl) AS n FROM Pruefergebnisse_Fehlerstellen") + wo +
                  QStringLiteral(" GROUP BY Kontakt ORDER BY n DESC, Kontakt LIMIT ?"),
              params, [&](const QSqlQuery& r) {
                const int tp = r.value(0).toInt();
                Fehlerstelle s;
                // This reverses kontakteIn's numbering: 101 gives "2/5" and 5 gives "1/5".
                s.kontakt = QStringLiteral("%1/%2").arg(tp > 96 ? 2 : 1).arg(tp > 96 ? tp - 96 : tp);
                s.anzahl = r.value(1).toInt();
                out.push_back(s);
              });
  return out;
}
