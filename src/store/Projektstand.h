#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "common/Verbindungsliste.h"

class Datenbank;

// The change stamp of a project's stored list: every save gives the project a
// new stamp, with the bench that saved and when.
struct Stand {
  // 0 on the local file, which has one writer (the folder lock) and keeps no
  // stamp: there is nothing to compare.
  qint64 nummer = 0;
  QString platz;   // the bench that saved last
  QDateTime zeit;  // when, server time
};

// Saving a project's stored list against the stamp the editor opened it at:
// a bench never overwrites silently what another bench saved meanwhile.
// On a server the stamp lives in the project row (Stand, StandPlatz,
// StandZeit) and is checked and raised in the transaction that writes the
// list; on the local file every save goes through.
class Projektstand {
 public:
  enum class Ergebnis {
    Gespeichert,  // the list is stored; stand() is its new stamp
    Geaendert,    // another bench saved since: nothing stored; stand() is theirs
    Fehlt,        // the project is gone: nothing stored
    Fehler        // a statement failed (the database reported why)
  };

  // `platz`: this bench's name, written with every save.
  Projektstand(Datenbank& gemeinsam, QString platz)
      : db_(gemeinsam), platz_(platz.isNull() ? QStringLiteral("") : std::move(platz)) {}  // never NULL

  // The project's stamp now; nullopt when it is not there or the read failed.
  std::optional<Stand> lesen(int projektnummer);
  // Runs `listeLesen` (which reads the project's stored list) between two
  // reads of the stamp, again until both reads agree, so that an old list is
  // never paired with a new stamp by another bench's save in between. The
  // stamp the list was read at; nullopt when a read failed or they never agreed.
  std::optional<Stand> mitStandLesen(int projektnummer, const std::function<bool()>& listeLesen);

  // Stores `liste` as the project's connections (list order) if its stamp is
  // still `erwartet`, and gives it a new stamp, all in one transaction.
  // "Keep mine" after Geaendert saves again with the stamp just reported.
  Ergebnis speichern(int projektnummer, const Verbindungsliste& liste, qint64 erwartet);
  // The same with the list written by `listeSchreiben` (on the shared
  // database, inside this transaction).
  Ergebnis speichern(int projektnummer, const std::function<bool()>& listeSchreiben, qint64 erwartet);

  // The stamp after the last speichern(): the new one, or the other bench's.
  const Stand& stand() const { return stand_; }

 private:
  Datenbank& db_;
  QString platz_;
  Stand stand_;
};
