#include "store/Speicher.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include "store/DataFolder.h"
#include "store/Datenbankziel.h"
#include "store/Ergebnisablage.h"
#include "store/Plaetze.h"

Speicher::Speicher(std::unique_ptr<Datenbank> lokal, std::unique_ptr<Datenbank> server, QString platz)
    : lokal_(std::move(lokal)), server_(std::move(server)), platz_(std::move(platz)) {
  if (platz_.isEmpty()) platz_ = QSysInfo::machineHostName();
}

Datenbanken::Datenbanken(Speicher& speicher) : gemeinsam_(&speicher.gemeinsam()), lokal_(&speicher.lokal()) {}

bool Datenbanken::inTransaction() const { return gemeinsam_->inTransaction() || lokal_->inTransaction(); }

QString Speicher::platzAusOrdner(const QString& datenordner) {
  QFile f(QDir(datenordner).filePath(QString::fromLatin1(Datenbankziel::IniName)));
  QString name;
  if (f.open(QIODevice::ReadOnly)) {
    bool imPlatz = false;
    for (QString zeile : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
      zeile = zeile.trimmed();
      if (zeile.startsWith(QChar(0xFEFF))) zeile = zeile.mid(1).trimmed();
      if (zeile.startsWith(QLatin1Char('['))) {
        imPlatz =
            zeile.endsWith(QLatin1Char(']')) &&
            zeile.mid(1, zeile.size() - 2).trimmed().compare(QLatin1String("bench"), Qt::CaseInsensitive) ==
                0;
        continue;
      }
      const qsizetype gleich = zeile.indexOf(QLatin1Char('='));
      if (!imPlatz || gleich < 0) continue;
      if (zeile.left(gleich).trimmed().compare(QLatin1String("name"), Qt::CaseInsensitive) == 0)
        name = zeile.mid(gleich + 1).trimmed();
    }
  }
  return name.isEmpty() ? QSysInfo::machineHostName() : name;
}

void Speicher::schliessen() {
  if (server_) server_->close();
  lokal_->close();
}

std::unique_ptr<Speicher> Speicher::oeffnen(const QString& datenordner, const QString& url, QString* fehler,
                                            const QString& platz, Fehlerart* art, Datenbank::Modus modus,
                                            Datenbank::Pruefung pruefung, QString* andererPlatz) {
  const auto fehlschlag = [art](Fehlerart a) {
    if (art) *art = a;
    return nullptr;
  };
  const std::optional<Datenbankziel> ziel = Datenbankziel::waehlen(datenordner, url, fehler);
  if (!ziel) return fehlschlag(Fehlerart::Ziel);
  std::unique_ptr<Datenbank> lokal = Datenbank::open(databasePath(datenordner), fehler, modus, pruefung);
  if (!lokal) return fehlschlag(Fehlerart::Datei);
  QString name = platz.isEmpty() ? platzAusOrdner(datenordner) : platz;
  std::unique_ptr<Datenbank> server;
  if (!ziel->istLokal()) {
    // On a server the bench is known by its folder's own id; without a name
    // of its own it is named after the host and that id.
    const QString host = QSysInfo::machineHostName();
    const QString eigener = platz.isEmpty() ? Plaetze::eigenerName(datenordner) : platz;
    const QString kennung = Plaetze::kennungHolen(datenordner, fehler);
    if (kennung.isEmpty()) return fehlschlag(Fehlerart::Datei);
    name = eigener.isEmpty() ? Plaetze::vorschlag(host, kennung) : eigener;
    server = Datenbank::verbinden(*ziel, fehler, name);
    if (!server) return fehlschlag(Fehlerart::Server);
    const Plaetze::Anmeldung a = Plaetze::anmelden(*server, kennung, eigener, host);
    if (a.name.isEmpty()) {
      if (fehler) *fehler = a.fehler;
      if (a.abgelehnt && andererPlatz) *andererPlatz = a.andereKennung;
      return fehlschlag(a.abgelehnt ? Fehlerart::Platzname : Fehlerart::Server);
    }
    if (a.name != name) {
      // The name the server gave differs from the one guessed: the
      // connection carries the bench's name, so it is made again under it.
      name = a.name;
      server.reset();
      server = Datenbank::verbinden(*ziel, fehler, name);
      if (!server) return fehlschlag(Fehlerart::Server);
    }
  }
  auto speicher = std::make_unique<Speicher>(std::move(lokal), std::move(server), name);
  // A read-only bench file cannot let the results go, nor keep the texts.
  if (modus == Datenbank::Modus::LesenSchreiben) {
    if (speicher->istServer()) Ergebnisablage(*speicher).meldungstexteSpiegeln();
    speicher->nachreichen();
  }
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

void Speicher::setSprache(std::function<int()> sprache) {
  lokal_->setSprache(sprache);
  if (server_) server_->setSprache(std::move(sprache));
}
