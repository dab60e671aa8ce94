/*
 * Builds message-box requests whose text and title are read from tables Messages and Titels in the
 * language state_.Sprache selects (1 German columns, 2 English), then hands them to sink_. When
 * db_ has lost its connection, the texts come from the optional ersatz_ database instead. Literal
 * boxes and Yes/No questions skip the lookup.
 */
#include "store/Meldungen.h"

#include "common/AppState.h"
#include "store/Datenbank.h"

MessageBoxRequest Meldungen::request(int messageNumber, int titleNumber, int flags) const {
  MessageBoxRequest r;
  r.messageNumber = messageNumber;
  r.titleNumber = titleNumber;
  r.flags = flags;
  // Any other language value returns a request that carries the numbers and flags but has empty
  // text and title.
  if (state_.Sprache != 1 && state_.Sprache != 2) return r;  // unknown language: empty box
  const bool de = state_.Sprache == 1;
  // Returns false when the connection was already lost before the reads, or is found lost after
  // them.
  const auto lesen = [&](Datenbank& db, RecordSet* m, RecordSet* t) {
    if (db.verbindungVerloren()) return false;
    // A failed read shows the number below, not a database box of its own.
    const bool vorher = db.setStumm(true);
    *m = db.query(QStringLiteral("SELECT * FROM Messages WHERE MessageNumber=") + QString::number(messageNumber));
    *t = db.query(QStringLiteral("SELECT * FROM Titels WHERE TitelNumber=") + QString::number(titleNumber));
    db.setStumm(vorher);
    return !db.verbindungVerloren();
  };
  RecordSet m;
  RecordSet t;
  if (!lesen(db_, &m, &t) && ersatz_ && ersatz_ != &db_) {
    // The server is out of reach: the bench's copy of the texts.
    m = RecordSet();
    t = RecordSet();
    lesen(*ersatz_, &m, &t);
  }
  if (!m.eof()) {
    r.text = m.value(de ? "MessageD" : "MessageE").toString();
  } else {
    // A number missing from the table still tells the user which message it was.
    r.text = de ? QStringLiteral("Meldung Nr. %1 (Text fehlt in der Datenbank)").arg(messageNumber)
                : QStringLiteral("Message no. %1 (text missing from the database)").arg(messageNumber);
  }
  if (!t.eof()) {
    r.title = t.value(de ? "TitelD" : "TitelE").toString();
  } else {
    r.title = QStringLiteral("R5D-XP (%1)").arg(titleNumber);
  }
  return r;
}

int Meldungen::sprache() const { return state_.Sprache; }

void Meldungen::Meldung_Anzeigen(int messageNumber, int titleNumber, int flags) {
  sink_.show(request(messageNumber, titleNumber, flags));
}

int Meldungen::Meldung_Abfragen(int messageNumber, int titleNumber, int flags) {
  return sink_.show(request(messageNumber, titleNumber, flags));
}

int Meldungen::Frage(const QString& text, const QString& title, int flags, const QString& ja,
                     const QString& nein) {
  MessageBoxRequest r;
  r.text = text;
  r.title = title;
  // The caller's button bits are replaced by YesNo, and every other flag bit is kept.
  r.flags = (flags & ~MsgFlags::ButtonMask) | MsgFlags::YesNo;
  r.jaText = ja;
  r.neinText = nein;
  return sink_.show(r);
}

int Meldungen::Box(const QString& text, const QString& title, int flags) {
  MessageBoxRequest r;
  r.text = text;
  r.title = title;
  r.flags = flags;
  return sink_.show(r);
}
