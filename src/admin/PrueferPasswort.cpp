/*
 * Sets a tester's password by name. It looks up the case-insensitive name matches and prefers
 * exact ones, then hashes the password and stores the hash on the single chosen row. Each failure
 * is reported through the optional error string.
 */
#include "admin/PrueferPasswort.h"

#include "admin/Passwort.h"
#include "store/Datenbank.h"
#include "store/Pruefer.h"

bool PrueferPasswortSetzen(Datenbank& db, const QString& name, const QString& passwort, QString* error) {
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (passwort.size() > PasswortLaenge)
    return fail(QStringLiteral("the password is longer than %1 characters").arg(PasswortLaenge));
  Pruefer pruefer(db);
  const std::vector<Stammsatz> gleich = pruefer.namensgleiche(name);
  // An exact match wins over names that differ only in letter case.
  std::size_t treffer = 0;
  while (treffer < gleich.size() && gleich[treffer].Pruefername == name) ++treffer;
  // When the list does not start with an exact match, every match counts: 'anna' and 'ANNA' looked
  // up as 'Anna' give 2 and fail as ambiguous.
  if (treffer == 0) treffer = gleich.size();
  if (treffer == 0) return fail(QStringLiteral("no tester named '%1'").arg(name));
  if (treffer > 1) return fail(QStringLiteral("several testers are named '%1'").arg(name));
  const QString hash = Passwort_Hashen(passwort);
  if (hash.isEmpty()) return fail(QStringLiteral("the password could not be hashed"));
  // With treffer exactly 1, the front entry is either the sole leading exact match or the sole
  // match of any case.
  if (!pruefer.passwortSpeichern(gleich.front().Laufnummer, hash)) return fail(db.lastError());
  return true;
}
