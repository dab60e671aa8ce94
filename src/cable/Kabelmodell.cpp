/*
 * Holds the editor's working list. neuLesen reads the normalised working table through
 * Verbindungslisten and leeren empties it; both record whether a read succeeded and emit
 * changed().
 */
#include "cable/Kabelmodell.h"

#include "cable/Verbindungslisten.h"
#include "store/Datenbank.h"

Kabelmodell::Kabelmodell(Datenbank& db, QObject* parent) : QObject(parent), db_(db) {}

bool Kabelmodell::neuLesen() {
  std::optional<std::vector<ConnectionRow>> rows = Verbindungslisten(db_).NormalisierteArbeitsliste();
  gelesen_ = rows.has_value();
  liste_ = gelesen_ ? Verbindungsliste(std::move(*rows)) : Verbindungsliste();
  emit changed();
  return gelesen_;
}

void Kabelmodell::leeren() {
  liste_.leeren();
  gelesen_ = false;
  emit changed();
}
