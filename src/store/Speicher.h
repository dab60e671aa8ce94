#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "store/Datenbank.h"
#include "store/Datenbanken.h"

class MessageSink;

// The two databases of a bench: its local file (working lists, settings
// row, reports) and the shared data (customers, testers, projects and their
// stored lists, test records, history, messages). Without a server both are
// the same local file, exactly as before. Store classes of shared data are
// built on gemeinsam(), those of the bench's own state on lokal().
class Speicher {
 public:
  // The local file of `datenordner` and, when `url` (from --database) or the
  // folder's datenbank.ini names a server, the shared data there (joined
  // only, see Datenbank::verbinden). Null with the reason in *fehler.
  // `platz` names the bench; empty: platzAusOrdner(datenordner).
  // *art (when given) says what failed.
  // On a server the bench is entered into its table of benches (see
  // Plaetze): without a name of its own it gets one no other bench has;
  // a name of its own that another bench holds is refused (Platzname, that
  // bench's id in *andererPlatz).
  enum class Fehlerart { Ziel, Datei, Server, Platzname };
  static std::unique_ptr<Speicher> oeffnen(const QString& datenordner, const QString& url, QString* fehler,
                                           const QString& platz = {}, Fehlerart* art = nullptr,
                                           Datenbank::Modus modus = Datenbank::Modus::LesenSchreiben,
                                           Datenbank::Pruefung pruefung = Datenbank::Pruefung::Ganz,
                                           QString* andererPlatz = nullptr);

  // The name of a bench without a server: `name=` of the [bench] section of
  // the folder's datenbank.ini when it is set, else the machine's host name.
  static QString platzAusOrdner(const QString& datenordner);

  // Takes a local file and, optionally, a server connection.
  explicit Speicher(std::unique_ptr<Datenbank> lokal, std::unique_ptr<Datenbank> server = nullptr,
                    QString platz = {});

  Datenbank& lokal() { return *lokal_; }
  Datenbank& gemeinsam() { return server_ ? *server_ : *lokal_; }
  bool istServer() const { return server_ != nullptr; }
  // Both, for the classes that work on shared data and the bench's own.
  Datenbanken beide() { return Datenbanken(gemeinsam(), lokal()); }
  // The bench's name: the server connection's application_name, written into
  // the test records and history rows of its series.
  QString platz() const { return platz_; }
  // A transaction is running on either database.
  bool inTransaction() const { return lokal_->inTransaction() || (server_ && server_->inTransaction()); }
  // Closes both (the program's end).
  void schliessen();

  // Reports of both go to `sink`.
  void setErrorSink(MessageSink* sink);
  // The language of the box that names a lost server.
  void setSprache(std::function<int()> sprache);

  // Results the bench kept while the server was away, handed in when the
  // server was opened (see Ergebnisablage); 0 without a server.
  int nachgereicht() const { return nachgereicht_; }

 private:
  std::unique_ptr<Datenbank> lokal_;
  std::unique_ptr<Datenbank> server_;
  QString platz_;
  int nachgereicht_ = 0;

  void nachreichen();
};
