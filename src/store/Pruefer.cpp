/*
 * Reads and writes the rows of the tester table through the database's query, scalar, exec and
 * transaction calls. The administrator row is found by an exact name lookup on each call, and that
 * one answer drives the reserved-name check, the choice of a new number and the delete block.
 * anlegenNeu locks the table, checks the name, picks the next number and inserts, all inside one
 * transaction. loeschen likewise runs the delete check and the delete in one transaction. The
 * caller's record gets its number only once the insert is stored.
 */
#include "store/Pruefer.h"

#include "store/Datenbank.h"

const QString Pruefer::Administrator = QStringLiteral("Administrator");

std::vector<int> Pruefer::laufnummern() {
  std::vector<int> keys;
  // Rows numbered 0 or below are never returned.
  RecordSet rs = db_.query(QStringLiteral("SELECT Laufnummer FROM Pruefer WHERE Laufnummer>0 ORDER BY Laufnummer"));
  for (; !rs.eof(); rs.next()) keys.push_back(rs.value(0).toInt());
  return keys;
}

std::vector<std::pair<int, QString>> Pruefer::loginListe() {
  std::vector<std::pair<int, QString>> list;
  RecordSet rs =
      db_.query(QStringLiteral("SELECT Laufnummer, Pruefername FROM Pruefer WHERE Laufnummer>0 ORDER BY rowid"));
  for (; !rs.eof(); rs.next()) list.emplace_back(rs.value(0).toInt(), rs.value(1).toString());
  return list;
}

std::optional<Stammsatz> Pruefer::laden(int laufnummer) {
  RecordSet rs = db_.query(
      QStringLiteral("SELECT Laufnummer, Pruefername, Bemerkungen FROM Pruefer WHERE Laufnummer=?"), {laufnummer});
  // No matching row gives nullopt. Otherwise only the first row is read.
  if (rs.eof()) return std::nullopt;
  return Stammsatz{rs.value(0).toInt(), rs.value(1).toString(), rs.value(2).toString()};
}

QString Pruefer::passwortHash(int laufnummer) {
  return db_.scalar(QStringLiteral("SELECT Passwort FROM Pruefer WHERE Laufnummer=?"), {laufnummer}).toString();
}

std::optional<int> Pruefer::administrator() {
  // '=' without a collation compares exactly, letter case included.
  const QVariant nr =
      db_.scalar(QStringLiteral("SELECT Laufnummer FROM Pruefer WHERE Pruefername=? ORDER BY rowid LIMIT 1"),
                 {Administrator});
  // An invalid variant means no row carries the name, so there is no administrator.
  if (!nr.isValid()) return std::nullopt;
  return nr.toInt();
}

// An empty optional never equals a number, so with no administrator row every number gives false.
bool Pruefer::istAdministrator(int laufnummer) { return administrator() == laufnummer; }

bool Pruefer::nameVorbehalten(const QString& name, int laufnummer) {
  // The database compares the two texts, so NAME_NOCASE decides equality by the same rule as the
  // name lookups. It yields 1 when equal: "ADMINISTRATOR" against the constant gives 1.
  const bool gleich =
      db_.scalar(QStringLiteral("SELECT ? = ? COLLATE NAME_NOCASE"), {name, Administrator}).toInt() == 1;
  // The administrator's own row may keep the name, so saving the administrator itself passes.
  return gleich && !istAdministrator(laufnummer);
}

int Pruefer::neueLaufnummer() {
  const std::optional<int> admin = administrator();
  // The administrator is left out of the maximum so that its number cannot push new numbers up.
  // With rows 1, 2, 3 and the administrator at 1000, the maximum is 3 and the candidate is 4.
  const QVariant max =
      admin ? db_.scalar(QStringLiteral("SELECT MAX(Laufnummer) AS LaufnummerMax FROM Pruefer WHERE Laufnummer<>?"),
                         {*admin})
            : db_.scalar(QStringLiteral("SELECT MAX(Laufnummer) AS LaufnummerMax FROM Pruefer"));
  // An empty table gives 1 whether MAX comes back invalid or as NULL (toInt 0, plus 1). If only
  // rows at or below 0 exist, std::max still lifts the candidate to 1.
  int n = max.isValid() ? std::max(max.toInt() + 1, 1) : 1;
  // The administrator may stand at any number; never hand out a taken one.
  while (db_.scalar(QStringLiteral("SELECT COUNT(*) FROM Pruefer WHERE Laufnummer=?"), {n}).toInt() > 0) ++n;
  return n;
}

std::vector<Stammsatz> Pruefer::namensgleiche(const QString& name) {
  RecordSet rs = db_.query(QStringLiteral("SELECT Laufnummer, Pruefername, Bemerkungen FROM Pruefer WHERE "
                                          "Laufnummer>0 AND Pruefername = ? COLLATE NAME_NOCASE ORDER BY Laufnummer"),
                           {name});
  // The query matches regardless of letter case. Rows whose stored name equals `name` byte for
  // byte go to `exact`, the rest to `folded`, and each group keeps number order.
  std::vector<Stammsatz> exact, folded;
  for (; !rs.eof(); rs.next()) {
    Stammsatz s{rs.value(0).toInt(), rs.value(1).toString(), rs.value(2).toString()};
    (s.Pruefername == name ? exact : folded).push_back(std::move(s));
  }
  exact.insert(exact.end(), folded.begin(), folded.end());
  return exact;
}

Pruefer::Speichern Pruefer::anlegen(const Stammsatz& p, const QString& hash) {
  // Only the reserved name is checked here. The number and the uniqueness of the name are the
  // caller's concern.
  if (nameVorbehalten(p.Pruefername, p.Laufnummer)) return Speichern::NameVorbehalten;
  return db_.exec(QStringLiteral(
                      "INSERT INTO Pruefer (Laufnummer, Pruefername, Passwort, Bemerkungen) VALUES (?, ?, ?, ?)"),
                  {p.Laufnummer, p.Pruefername, hash, p.Bemerkungen})
             ? Speichern::Gespeichert
             : Speichern::Fehler;
}

Pruefer::Speichern Pruefer::anlegenNeu(Stammsatz& p, const QString& hash, bool nameEindeutig) {
  // The work is done on a copy, so `p` stays untouched when any step fails.
  Stammsatz neu = p;
  Speichern r = Speichern::Fehler;
  db_.transaction([&] {
    // With the table locked, the name checks and neueLaufnummer see no insert from another bench
    // until this transaction ends. A false return leaves `r` at whatever the failing step set.
    if (!db_.sperren("Pruefer")) return false;
    // Number 0 is passed because a new row is never the administrator's, so any spelling of the
    // reserved name is refused.
    if (nameVorbehalten(neu.Pruefername, 0)) {
      r = Speichern::NameVorbehalten;
      return false;
    }
    // Any existing row, including those at or below 0, counts as taking the name.
    if (nameEindeutig && !db_.query(QStringLiteral("SELECT 1 FROM Pruefer WHERE Pruefername = ? COLLATE NAME_NOCASE"),
                                    {neu.Pruefername})
                              .empty()) {
      r = Speichern::NameVergeben;
      return false;
    }
    neu.Laufnummer = neueLaufnummer();
    r = anlegen(neu, hash);
    return r == Speichern::Gespeichert;
  });
  if (r == Speichern::Gespeichert) p.Laufnummer = neu.Laufnummer;
  return r;
}

Pruefer::Speichern Pruefer::aendern(const Stammsatz& p, const std::optional<QString>& hash) {
  if (nameVorbehalten(p.Pruefername, p.Laufnummer)) return Speichern::NameVorbehalten;
  // Without a hash the stored Passwort column is left as it is.
  const bool ok =
      hash ? db_.exec(QStringLiteral("UPDATE Pruefer SET Pruefername=?, Bemerkungen=?, Passwort=? WHERE Laufnummer=?"),
                      {p.Pruefername, p.Bemerkungen, *hash, p.Laufnummer})
           : db_.exec(QStringLiteral("UPDATE Pruefer SET Pruefername=?, Bemerkungen=? WHERE Laufnummer=?"),
                      {p.Pruefername, p.Bemerkungen, p.Laufnummer});
  return ok ? Speichern::Gespeichert : Speichern::Fehler;
}

bool Pruefer::passwortSpeichern(int laufnummer, const QString& hash) {
  return db_.exec(QStringLiteral("UPDATE Pruefer SET Passwort=? WHERE Laufnummer=?"), {hash, laufnummer});
}

std::optional<Loeschsperre> Pruefer::loeschsperre(int laufnummer) {
  // The administrator gets a block built from the default values.
  if (istAdministrator(laufnummer)) return Loeschsperre{};
  // One project naming this tester is enough to block the delete.
  if (!db_.query(QStringLiteral("SELECT 1 FROM Projekte WHERE Pruefer=? LIMIT 1"), {laufnummer}).empty())
    return Loeschsperre{22, 38};
  return std::nullopt;
}

Loeschergebnis Pruefer::loeschen(int laufnummer, Loeschsperre* sperre) {
  std::optional<Loeschsperre> grund;
  const bool ok = db_.transaction([&] {
    // The check runs inside the same transaction as the delete.
    grund = loeschsperre(laufnummer);
    if (grund) return false;
    return db_.exec(QStringLiteral("DELETE FROM Pruefer WHERE Laufnummer=?"), {laufnummer});
  });
  // A block takes precedence over `ok`, because the transaction callback returned false for it,
  // not for a failure.
  if (grund) {
    if (sperre) *sperre = *grund;
    return Loeschergebnis::Gesperrt;
  }
  return ok ? Loeschergebnis::Geloescht : Loeschergebnis::Fehler;
}
