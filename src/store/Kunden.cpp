/*
 * Reads and writes rows of table Kunden through the shared Datenbank connection db_, one SQL
 * statement per method. To create a customer, anlegenNeu() locks the table with sperren, picks the
 * next Laufnummer with neueLaufnummer() and inserts it with anlegen(), all in one transaction.
 * anlegenNeuEindeutig() adds a name check with mitNamen() under that same lock. Deletion runs
 * loeschsperre() and the DELETE in one transaction. Name lookups go through the NAME_NOCASE
 * collation, and waehlen() then prefers exact matches over folded ones.
 */
#include "store/Kunden.h"

#include "store/Datenbank.h"

std::vector<int> Kunden::laufnummern() {
  std::vector<int> keys;
  RecordSet rs = db_.query(QStringLiteral("SELECT Laufnummer FROM Kunden WHERE Laufnummer>0 ORDER BY Laufnummer"));
  for (; !rs.eof(); rs.next()) keys.push_back(rs.value(0).toInt());
  return keys;
}

std::optional<Stammsatz> Kunden::laden(int laufnummer) {
  RecordSet rs = db_.query(QStringLiteral("SELECT Laufnummer, Pruefername, Bemerkungen FROM Kunden WHERE Laufnummer=?"),
                           {laufnummer});
  // No row with that number gives nullopt rather than a default record.
  if (rs.eof()) return std::nullopt;
  return Stammsatz{rs.value(0).toInt(), rs.value(1).toString(), rs.value(2).toString()};
}

int Kunden::neueLaufnummer() {
  const QVariant max = db_.scalar(QStringLiteral("SELECT MAX(Laufnummer) AS LaufnummerMax FROM Kunden"));
  // Example: a highest number of 7 gives 8, and a highest of -3 still gives 1 through the max. An
  // invalid result also gives 1.
  return max.isValid() ? std::max(max.toInt() + 1, 1) : 1;
}

bool Kunden::anlegen(const Stammsatz& k) {
  return db_.exec(QStringLiteral("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (?, ?, ?)"),
                  {k.Laufnummer, k.Pruefername, k.Bemerkungen});
}

bool Kunden::anlegenNeu(Stammsatz& k) {
  // Works on a copy, so the caller's record only gets its number once the transaction reports
  // success.
  Stammsatz neu = k;
  const bool ok = db_.transaction([&] {
    if (!db_.sperren("Kunden")) return false;
    neu.Laufnummer = neueLaufnummer();
    return anlegen(neu);
  });
  if (ok) k.Laufnummer = neu.Laufnummer;
  return ok;
}

Kunden::Neu Kunden::anlegenNeuEindeutig(Stammsatz& k) {
  Stammsatz neu = k;
  bool vergeben = false;
  const bool ok = db_.transaction([&] {
    if (!db_.sperren("Kunden")) return false;
    vergeben = !mitNamen(neu.Pruefername).empty();
    if (vergeben) return false;
    neu.Laufnummer = neueLaufnummer();
    return anlegen(neu);
  });
  // Tested before ok, because a taken name also makes the transaction return false and must not be
  // reported as Fehler.
  if (vergeben) return Neu::NameVergeben;
  if (!ok) return Neu::Fehler;
  k.Laufnummer = neu.Laufnummer;
  return Neu::Angelegt;
}

bool Kunden::aendern(const Stammsatz& k) {
  return db_.exec(QStringLiteral("UPDATE Kunden SET Pruefername=?, Bemerkungen=? WHERE Laufnummer=?"),
                  {k.Pruefername, k.Bemerkungen, k.Laufnummer});
}

std::optional<Loeschsperre> Kunden::loeschsperre(int laufnummer) {
  // Any project row that names the number as Kunde or as Verzeichnis blocks deletion, and LIMIT 1
  // stops at the first one found.
  if (!db_.query(QStringLiteral("SELECT 1 FROM Projekte WHERE Kunde=? OR Verzeichnis=? LIMIT 1"),
                 {laufnummer, laufnummer})
           .empty())
    return Loeschsperre{21, 37};
  return std::nullopt;
}

Loeschergebnis Kunden::loeschen(int laufnummer, Loeschsperre* sperre) {
  std::optional<Loeschsperre> grund;
  const bool ok = db_.transaction([&] {
    grund = loeschsperre(laufnummer);
    if (grund) return false;
    return db_.exec(QStringLiteral("DELETE FROM Kunden WHERE Laufnummer=?"), {laufnummer});
  });
  // A refusal also makes the transaction return false, so the reason is checked first and reported
  // as Gesperrt, not Fehler.
  if (grund) {
    if (sperre) *sperre = *grund;
    return Loeschergebnis::Gesperrt;
  }
  return ok ? Loeschergebnis::Geloescht : Loeschergebnis::Fehler;
}

bool Kunden::vorhanden() { return !db_.query(QStringLiteral("SELECT Laufnummer FROM Kunden LIMIT 1")).empty(); }

std::vector<int> Kunden::mitNamen(const QString& name) {
  std::vector<int> out;
  for (RecordSet rs = db_.query(
           QStringLiteral("SELECT Laufnummer FROM Kunden WHERE Pruefername = ? COLLATE NAME_NOCASE ORDER BY Laufnummer"),
           {name});
       !rs.eof(); rs.next())
    out.push_back(rs.value(0).toInt());
  return out;
}

Kundenwahl Kunden::waehlen(const QString& name) {
  Kundenwahl w;
  std::vector<Stammsatz> exakt, gefaltet;
  for (RecordSet rs = db_.query(QStringLiteral("SELECT Laufnummer, Pruefername, Bemerkungen FROM Kunden WHERE "
                                               "Pruefername = ? COLLATE NAME_NOCASE ORDER BY Laufnummer"),
                                {name});
       !rs.eof(); rs.next()) {
    // Rows equal byte for byte go to exakt, and rows matched only by the collation go to gefaltet.
    // For 'mueller', rows 'Mueller' (3) and 'mueller' (5) give exakt = {5}.
    Stammsatz s{rs.value(0).toInt(), rs.value(1).toString(), rs.value(2).toString()};
    (s.Pruefername == name ? exakt : gefaltet).push_back(std::move(s));
  }
  // Exact matches win when there are any; otherwise the folded ones count. For 'mueller', rows
  // 'Mueller' (3) and 'MUELLER' (9) give two folded candidates and so Mehrdeutig. No rows at all
  // leave the default Keiner.
  const std::vector<Stammsatz>& beste = exakt.empty() ? gefaltet : exakt;
  if (beste.size() == 1) {
    w.ergebnis = Kundenwahl::Ergebnis::Gefunden;
    w.laufnummer = beste.front().Laufnummer;
  } else if (beste.size() > 1) {
    w.ergebnis = Kundenwahl::Ergebnis::Mehrdeutig;
    w.kandidaten = beste;
  }
  return w;
}

QString Kundenwahl::fehler(const QString& name) const {
  switch (ergebnis) {
    case Ergebnis::Gefunden:
      return {};
    case Ergebnis::Keiner:
      return QStringLiteral("no customer named '%1'").arg(name);
    case Ergebnis::Mehrdeutig:
      // Only the ambiguous case falls through to the code below, which lists every candidate with
      // its number.
      break;
  }
  QStringList namen;
  for (const Stammsatz& k : kandidaten) namen << QStringLiteral("'%1' (number %2)").arg(k.Pruefername).arg(k.Laufnummer);
  return QStringLiteral("the customer name '%1' is ambiguous: %2; give the name exactly")
      .arg(name, namen.join(QStringLiteral(", ")));
}
