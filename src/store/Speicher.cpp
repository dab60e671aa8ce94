#include "store/Speicher.h"

#include "store/DataFolder.h"
#include "store/Datenbankziel.h"
#include "store/Ergebnisablage.h"

Speicher::Speicher(std::unique_ptr<Datenbank> lokal, std::unique_ptr<Datenbank> server)
    : lokal_(std::move(lokal)), server_(std::move(server)) {}

std::unique_ptr<Speicher> Speicher::oeffnen(const QString& datenordner, const QString& url, QString* fehler,
                                            const QString& platz) {
  const std::optional<Datenbankziel> ziel = Datenbankziel::waehlen(datenordner, url, fehler);
  if (!ziel) return nullptr;
  std::unique_ptr<Datenbank> lokal = Datenbank::open(databasePath(datenordner), fehler);
  if (!lokal) return nullptr;
  std::unique_ptr<Datenbank> server;
  if (!ziel->istLokal()) {
    server = Datenbank::verbinden(*ziel, fehler, platz);
    if (!server) return nullptr;
  }
  auto speicher = std::make_unique<Speicher>(std::move(lokal), std::move(server));
  speicher->nachreichen();
  return speicher;
}

void Speicher::nachreichen() {
  if (!istServer()) return;
  // What the bench kept while the server was away goes over first; a
  // server still away or a refused batch leaves it queued for the next time.
  QString grund;
  nachgereicht_ = Ergebnisablage(*this).nachreichen(&grund);
  if (!grund.isEmpty()) qWarning("results kept on the bench not handed in yet: %s", qPrintable(grund));
}

void Speicher::setErrorSink(MessageSink* sink) {
  lokal_->setErrorSink(sink);
  if (server_) server_->setErrorSink(sink);
}
