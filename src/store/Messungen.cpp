#include "store/Messungen.h"

#include "store/Datenbank.h"

namespace {
// The records a project's report takes: its own, and those from before
// records carried their project.
constexpr const char* EigeneSaetze = "(Projektnummer=? OR Projektnummer IS NULL)";
QString text(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }
}  // namespace

int Messungen::anlegen(int projektnummer, bool verbindungsFehler, bool wackelkontaktFehler,
                       const QString& datum, const QString& uhrzeit) {
  int nr = 0;
  const bool ok = db_.transaction([&] {
    nr = db_.scalar(QStringLiteral("SELECT COALESCE(MAX(Nr), 0) + 1 FROM Messungen WHERE ") +
                        QLatin1String(EigeneSaetze),
                    {projektnummer})
             .toInt();
    return nr > 0 &&
           db_.exec(QStringLiteral("INSERT INTO Messungen (Nr, VerbindungsFehler, WackelkontaktFehler, "
                                   "Datum, Uhrzeit, Projektnummer) VALUES (?, ?, ?, ?, ?, ?)"),
                    {nr, int(verbindungsFehler), int(wackelkontaktFehler), datum, uhrzeit, projektnummer});
  });
  return ok ? nr : 0;
}

std::vector<Messung> Messungen::eigene(int projektnummer) {
  std::vector<Messung> out;
  RecordSet rs = db_.query(
      QStringLiteral(
          "SELECT Nr, VerbindungsFehler, WackelkontaktFehler, Datum, Uhrzeit, rowid FROM Messungen WHERE ") +
          QLatin1String(EigeneSaetze) + QStringLiteral(" ORDER BY rowid"),
      {projektnummer});
  for (; !rs.eof(); rs.next())
    out.push_back(Messung{rs.value(0).toInt(), rs.value(1).toInt() != 0, rs.value(2).toInt() != 0,
                          text(rs.value(3)), text(rs.value(4)), rs.value(5).toLongLong()});
  return out;
}

bool Messungen::loeschenBis(int projektnummer, qint64 bis) {
  return db_.exec(QStringLiteral("DELETE FROM Messungen WHERE ") + QLatin1String(EigeneSaetze) +
                      QStringLiteral(" AND rowid<=?"),
                  {projektnummer, bis});
}
