#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "store/Stammdaten.h"

class Datenbank;

// The testers (table Pruefer): the one place that reads and writes their rows.
// Passwords arrive here already hashed; this class never sees one in the clear.
//
// The administrator is the delivered row named exactly "Administrator" (the
// first such row, should an older database hold several). No other row may
// carry that name in any letter case: it would take over the administrator's
// login.
class Pruefer {
 public:
  static const QString Administrator;

  explicit Pruefer(Datenbank& db) : db_(db) {}

  // Numbers of the rows shown in the tester dialog (above 0), ascending.
  std::vector<int> laufnummern();
  // (number, name) of the rows offered by the login (above 0), in table order.
  std::vector<std::pair<int, QString>> loginListe();
  std::optional<Stammsatz> laden(int laufnummer);
  // The stored password hash; empty when the row or its password is missing.
  QString passwortHash(int laufnummer);

  // Number of the administrator's row, if there is one.
  std::optional<int> administrator();
  bool istAdministrator(int laufnummer);
  // True when `name` equals "Administrator" regardless of letter case and
  // umlauts, and the row `laufnummer` is not the administrator's.
  bool nameVorbehalten(const QString& name, int laufnummer);

  // One above the highest tester other than the administrator, at least 1,
  // skipping a number that is taken.
  int neueLaufnummer();
  // Rows above 0 named `name` regardless of letter case, exact matches first.
  std::vector<Stammsatz> namensgleiche(const QString& name);

  enum class Speichern { Gespeichert, NameVorbehalten, NameVergeben, Fehler };
  // A new row with that password hash.
  Speichern anlegen(const Stammsatz& pruefer, const QString& passwortHash);
  // A new row under the next number (neueLaufnummer()), chosen and written in
  // one transaction so that two benches never get the same one;
  // pruefer.Laufnummer receives it when saved.
  // With nameEindeutig a name that a tester already has, regardless of letter
  // case and umlauts, is refused (NameVergeben), checked under the same lock.
  Speichern anlegenNeu(Stammsatz& pruefer, const QString& passwortHash, bool nameEindeutig = false);
  // Name and remarks; the password only when a new hash is given.
  Speichern aendern(const Stammsatz& pruefer, const std::optional<QString>& passwortHash);
  bool passwortSpeichern(int laufnummer, const QString& passwortHash);

  // Set when the tester may not be deleted: the administrator (no message), or
  // a tester named in a project's report data (message 22, title 38).
  std::optional<Loeschsperre> loeschsperre(int laufnummer);
  // Checks and deletes in one transaction; `sperre` receives the reason of a refusal.
  Loeschergebnis loeschen(int laufnummer, Loeschsperre* sperre = nullptr);

 private:
  Datenbank& db_;
};
