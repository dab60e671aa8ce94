#pragma once

#include <QString>

#include "common/MessageSink.h"

class Datenbank;
struct AppState;

// Localised message boxes: text and title come from the tables Messages and
// Titels in the language of Sprache.
class Meldungen {
 public:
  Meldungen(Datenbank& db, const AppState& state, MessageSink& sink) : db_(db), state_(state), sink_(sink) {}

  void Meldung_Anzeigen(int messageNumber, int titleNumber, int flags);
  int Meldung_Abfragen(int messageNumber, int titleNumber, int flags);

  // A box whose text and title are literals of the program.
  int Box(const QString& text, const QString& title, int flags);
  // The same as a Yes/No box whose buttons say `ja` and `nein`; it answers
  // MsgAnswer::Yes or MsgAnswer::No and cannot be closed otherwise.
  int Frage(const QString& text, const QString& title, int flags, const QString& ja, const QString& nein);

  // The request the two functions above show (exposed for the command line).
  MessageBoxRequest request(int messageNumber, int titleNumber, int flags) const;

  MessageSink& sink() { return sink_; }
  // Where the texts are read while `db` is a server out of reach: the
  // bench's own file, which keeps a copy of them.
  void setErsatz(Datenbank* lokal) { ersatz_ = lokal; }
  // The language the boxes speak (Sprache).
  int sprache() const;

 private:
  Datenbank& db_;
  const AppState& state_;
  MessageSink& sink_;
  Datenbank* ersatz_ = nullptr;
};
