#include "store/Messungen.h"

#include "store/Datenbank.h"

#include <QSqlQuery>

namespace {
// The records a project's report takes: its own, and those from before
// records carried their project.
constexpr const char* EigeneSaetze = "(Projektnummer=? OR Projektnummer IS NULL)";
QString text(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }
constexpr const char* EigenerPlatz = " AND (Platz=? OR Platz='')";
}  // namespace

bool Messungen::nachPlatz() const { return db_.istServer() && !platz_.isEmpty(); }

int Messungen::anlegen(int projektnummer, bool verbindungsFehler, bool wackelkontaktFehler,
                       const QString& datum, const QString& uhrzeit) {
  int nr = 0;
  const bool ok = db_.transaction([&] {
    // Benches writing records of the same project at once take turns.
    if (!db_.sperren("Messungen")) return false;
    QVariantList werte{projektnummer};
    if (nachPlatz()) {
      // Numbered per bench: a bench's report reads 1, 2, 3 whatever the
      // other benches test meanwhile. Records without a bench are numbered
      // with this bench's, so they go into this bench's report.
      if (!db_.exec(QStringLiteral("UPDATE Messungen SET Platz=? WHERE ") + QLatin1String(EigeneSaetze) +
                        QStringLiteral(" AND Platz=''"),
                    {platz_, projektnummer}))
        return false;
      werte << platz_;
    }
    nr = db_.scalar(QStringLiteral("SELECT COALESCE(MAX(Nr), 0) + 1 FROM Messungen WHERE ") +
                        QLatin1String(EigeneSaetze) + QLatin1String(nachPlatz() ? EigenerPlatz : ""),
                    werte)
             .toInt();
    if (nr <= 0) return false;
    if (db_.istServer())
      return db_.exec(QStringLiteral("INSERT INTO Messungen (Nr, VerbindungsFehler, WackelkontaktFehler, "
                                     "Datum, Uhrzeit, Projektnummer, Platz) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {nr, int(verbindungsFehler), int(wackelkontaktFehler), datum, uhrzeit, projektnummer,
                       // Never null: the column holds '' for a record without a bench.
                       platz_.isEmpty() ? QString(QLatin1String("")) : platz_});
    return db_.exec(QStringLiteral("INSERT INTO Messungen (Nr, VerbindungsFehler, WackelkontaktFehler, "
                                   "Datum, Uhrzeit, Projektnummer) VALUES (?, ?, ?, ?, ?, ?)"),
                    {nr, int(verbindungsFehler), int(wackelkontaktFehler), datum, uhrzeit, projektnummer});
  });
  return ok ? nr : 0;
}

std::vector<Messung> Messungen::eigene(int projektnummer, bool* ok) {
  std::vector<Messung> out;
  QVariantList werte{projektnummer};
  if (nachPlatz()) werte << platz_;
  const bool gelesen = db_.eachRow(
      QStringLiteral(
          "SELECT Nr, VerbindungsFehler, WackelkontaktFehler, Datum, Uhrzeit, rowid FROM Messungen WHERE ") +
          QLatin1String(EigeneSaetze) + QLatin1String(nachPlatz() ? EigenerPlatz : "") +
          QStringLiteral(" ORDER BY rowid"),
      werte, [&](const QSqlQuery& q) {
        out.push_back(Messung{q.value(0).toInt(), q.value(1).toInt() != 0, q.value(2).toInt() != 0,
                              text(q.value(3)), text(q.value(4)), q.value(5).toLongLong()});
      });
  if (ok) *ok = gelesen;
  if (!gelesen) out.clear();
  return out;
}

int Messungen::inWarteschlange(Datenbank& lokal, int projektnummer) {
  // The queue is made when a bench joins a server; a file that never did has none.
  if (lokal.istServer() ||
      !lokal.sql().tables().contains(QStringLiteral("Ergebniswarteschlange"), Qt::CaseInsensitive))
    return 0;
  const QVariant n = lokal.scalar(
      QStringLiteral("SELECT COUNT(*) FROM Ergebniswarteschlange WHERE MitMessung<>0 AND Projektnummer=?"),
      {projektnummer});
  return n.isValid() ? n.toInt() : -1;
}

bool Messungen::loeschenBis(int projektnummer, qint64 bis) {
  QVariantList werte{projektnummer};
  if (nachPlatz()) werte << platz_;
  werte << bis;
  return db_.exec(QStringLiteral("DELETE FROM Messungen WHERE ") + QLatin1String(EigeneSaetze) +
                      QLatin1String(nachPlatz() ? EigenerPlatz : "") + QStringLiteral(" AND rowid<=?"),
                  werte);
}
