/*
 * Keeps a change stamp on each project row so that benches sharing a server do not overwrite each
 * other's connection lists. A save raises the stamp only if it still equals the one the caller
 * read, and writes the list in the same transaction. A read wraps the list between two stamp
 * reads. On the local file there is no stamp: lesen only checks that the project exists, and
 * speichern writes directly.
 */
#include "store/Projektstand.h"

#include <QSqlQuery>

#include "store/Datenbank.h"
#include "store/Verbindungstabellen.h"

namespace {
Stand ausZeile(const QSqlQuery& q) {
  return Stand{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toDateTime()};
}
}  // namespace

std::optional<Stand> Projektstand::mitStandLesen(int projektnummer, const std::function<bool()>& listeLesen) {
  // If the stamp changed while the list was read, another bench saved in between, so the list is
  // read again; after five changed stamps the result is nullopt.
  for (int versuch = 0; versuch < 5; ++versuch) {
    const std::optional<Stand> vorher = lesen(projektnummer);
    if (!vorher || !listeLesen()) return std::nullopt;
    const std::optional<Stand> nachher = lesen(projektnummer);
    if (!nachher) return std::nullopt;
    if (nachher->nummer == vorher->nummer) return nachher;
  }
  return std::nullopt;
}

std::optional<Stand> Projektstand::lesen(int projektnummer) {
  std::optional<Stand> s;
  if (!db_.istServer()) {
    // The local file has no stamp columns: a present project gives an empty Stand, while a missing
    // project or a failed query gives nullopt.
    if (!db_.eachRow(QStringLiteral("SELECT Projektnummer FROM Projekte WHERE Projektnummer = ?"),
                     {projektnummer}, [&](const QSqlQuery&) { s = Stand{}; }))
      return std::nullopt;
    return s;
  }
  if (!db_.eachRow(
          QStringLiteral("SELECT Stand, StandPlatz, StandZeit FROM Projekte WHERE Projektnummer = ?"),
          {projektnummer}, [&](const QSqlQuery& q) { s = ausZeile(q); }))
    return std::nullopt;
  return s;
}

Projektstand::Ergebnis Projektstand::speichern(int projektnummer, const Verbindungsliste& liste,
                                               qint64 erwartet) {
  return speichern(
      projektnummer, [&] { return Verbindungstabellen(db_).projektlisteSpeichern(projektnummer, liste); },
      erwartet);
}

Projektstand::Ergebnis Projektstand::speichern(int projektnummer, const std::function<bool()>& listeSchreiben,
                                               qint64 erwartet) {
  if (!db_.istServer()) {
    // One writer: the list goes in as it always did.
    stand_ = Stand{};
    return listeSchreiben() ? Ergebnis::Gespeichert : Ergebnis::Fehler;
  }
  Ergebnis ergebnis = Ergebnis::Fehler;
  const bool ok = db_.transaction([&] {
    // Compare and raise in one statement: a bench saving at the same moment
    // waits for this row and then finds the stamp changed.
    std::optional<Stand> neu;
    // Compare and raise happen in one statement. The sequence supplies the new stamp, so an
    // erwartet of 7 may become 12 rather than 8. No row returned means the stamp differed or the
    // project is gone.
    if (!db_.eachRow(QStringLiteral("UPDATE Projekte SET Stand = nextval('projektstand'), StandPlatz = ?, "
                                    "StandZeit = now() WHERE Projektnummer = ? AND Stand = ? "
                                    "RETURNING Stand, StandPlatz, StandZeit"),
                     {platz_, projektnummer, erwartet}, [&](const QSqlQuery& q) { neu = ausZeile(q); }))
      return false;
    if (!neu) {
      const std::optional<Stand> jetzt = lesen(projektnummer);
      if (jetzt) {
        stand_ = *jetzt;
        ergebnis = Ergebnis::Geaendert;
      } else {
        ergebnis = Ergebnis::Fehlt;
      }
      return false;
    }
    // The list is written only after the stamp is raised, so a failed write makes the transaction
    // fail with the stamp unchanged.
    if (!listeSchreiben()) return false;
    stand_ = *neu;
    ergebnis = Ergebnis::Gespeichert;
    return true;
  });
  if (!ok && ergebnis == Ergebnis::Gespeichert) ergebnis = Ergebnis::Fehler;  // the commit failed
  return ergebnis;
}
