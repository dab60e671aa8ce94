#include "cable/Kabelmodell.h"

#include "cable/Verbindungslisten.h"
#include "store/Datenbank.h"

Kabelmodell::Kabelmodell(Datenbank& db, QObject* parent) : QObject(parent), db_(db) {}

bool Kabelmodell::neuLesen() {
  std::optional<std::vector<ConnectionRow>> rows = Verbindungslisten(db_).NormalisierteArbeitsliste();
  gelesen_ = rows.has_value();
  zeilen_ = gelesen_ ? std::move(*rows) : std::vector<ConnectionRow>{};
  emit changed();
  return gelesen_;
}

void Kabelmodell::leeren() {
  zeilen_.clear();
  gelesen_ = false;
  emit changed();
}
