#pragma once

#include <QString>
#include <memory>

#include "store/Datenbank.h"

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
  static std::unique_ptr<Speicher> oeffnen(const QString& datenordner, const QString& url, QString* fehler,
                                           const QString& platz = {});

  // Takes a local file and, optionally, a server connection.
  explicit Speicher(std::unique_ptr<Datenbank> lokal, std::unique_ptr<Datenbank> server = nullptr);

  Datenbank& lokal() { return *lokal_; }
  Datenbank& gemeinsam() { return server_ ? *server_ : *lokal_; }
  bool istServer() const { return server_ != nullptr; }

  // Reports of both go to `sink`.
  void setErrorSink(MessageSink* sink);

  // Results the bench kept while the server was away, handed in when the
  // server was opened (see Ergebnisablage); 0 without a server.
  int nachgereicht() const { return nachgereicht_; }

 private:
  std::unique_ptr<Datenbank> lokal_;
  std::unique_ptr<Datenbank> server_;
  int nachgereicht_ = 0;

  void nachreichen();
};
