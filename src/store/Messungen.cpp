#include "store/Messungen.h"

#include "store/Datenbank.h"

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
    nr = db_.scalar(QStringLiteral("SELECT COALESCE(MAX(Nr), 0) + 1 FROM Messungen WHERE ") +
                        QLatin1String(EigeneSaetze),
                    {projektnummer})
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

std::vector<Messung> Messungen::eigene(int projektnummer) {
  std::vector<Messung> out;
  QVariantList werte{projektnummer};
  if (nachPlatz()) werte << platz_;
  RecordSet rs = db_.query(
      QStringLiteral(
          "SELECT Nr, VerbindungsFehler, WackelkontaktFehler, Datum, Uhrzeit, rowid FROM Messungen WHERE ") +
          QLatin1String(EigeneSaetze) + QLatin1String(nachPlatz() ? EigenerPlatz : "") +
          QStringLiteral(" ORDER BY rowid"),
      werte);
  for (; !rs.eof(); rs.next())
    out.push_back(Messung{rs.value(0).toInt(), rs.value(1).toInt() != 0, rs.value(2).toInt() != 0,
                          text(rs.value(3)), text(rs.value(4)), rs.value(5).toLongLong()});
  return out;
}

bool Messungen::loeschenBis(int projektnummer, qint64 bis) {
  QVariantList werte{projektnummer};
  if (nachPlatz()) werte << platz_;
  werte << bis;
  return db_.exec(QStringLiteral("DELETE FROM Messungen WHERE ") + QLatin1String(EigeneSaetze) +
                      QLatin1String(nachPlatz() ? EigenerPlatz : "") + QStringLiteral(" AND rowid<=?"),
                  werte);
}
