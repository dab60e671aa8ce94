#include "admin/PrueferPasswort.h"

#include "admin/Passwort.h"
#include "store/Datenbank.h"

bool PrueferPasswortSetzen(Datenbank& db, const QString& name, const QString& passwort, QString* error) {
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (passwort.size() > PasswortLaenge)
    return fail(QStringLiteral("the password is longer than %1 characters").arg(PasswortLaenge));
  RecordSet rs = db.query(QStringLiteral("SELECT Laufnummer, Pruefername FROM Pruefer WHERE Laufnummer>0 AND "
                                         "Pruefername = ? COLLATE NAME_NOCASE ORDER BY Laufnummer"),
                          {name});
  std::vector<int> exact, folded;
  for (; !rs.eof(); rs.next())
    (rs.value(1).toString() == name ? exact : folded).push_back(rs.value(0).toInt());
  const std::vector<int>& found = exact.empty() ? folded : exact;
  if (found.empty()) return fail(QStringLiteral("no tester named '%1'").arg(name));
  if (found.size() > 1) return fail(QStringLiteral("several testers are named '%1'").arg(name));
  const QString hash = Passwort_Hashen(passwort);
  if (hash.isEmpty()) return fail(QStringLiteral("the password could not be hashed"));
  if (!db.exec(QStringLiteral("UPDATE Pruefer SET Passwort=? WHERE Laufnummer=?"), {hash, found.front()}))
    return fail(db.lastError());
  return true;
}
