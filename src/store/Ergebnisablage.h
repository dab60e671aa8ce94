#pragma once

#include <QString>

#include "store/Pruefergebnisse.h"

class Datenbank;
class Speicher;

// Where the result of a judged cable goes: its test record (Messungen, when
// the project records tests) and its history row with the day counts
// (Pruefergebnisse), together in one transaction of the shared data.
//
// On a server the bench keeps what it cannot hand over: when the connection
// to the server is lost, the result goes into a queue in the bench's local
// file (table Ergebniswarteschlange) and is handed to the server later by
// nachreichen(). Every result carries a key made when its cable was judged;
// the server keeps the keys it holds (table Ergebnisschluessel, written in
// the same transaction as the result), so a result is stored there once,
// however often a bench hands it in: also when the connection broke after
// the server committed but before the bench heard of it, or when the bench
// stopped between the server's commit and the removal from its queue.
//
// On the local file (no server) results are written as they always were and
// the queue is never used.
class Ergebnisablage {
 public:
  // The result of one cable.
  struct Satz {
    QString schluessel;  // made when the cable is judged (neuerSchluessel()); empty: one is made here
    // The test record: written when the project records tests.
    bool mitMessung = false;
    bool verbindungsFehler = false;
    bool wackelkontaktFehler = false;
    QString datum;    // "yyyy-MM-dd"
    QString uhrzeit;  // "HH:mm:ss"
    // The history row; its projektNr is the test record's project too.
    Pruefergebnisse::Ergebnis ergebnis;
  };

  enum class Ablage {
    Gespeichert,    // in the shared data (on the server or the local file)
    Warteschlange,  // the server is out of reach: kept in the bench's queue
    Fehlgeschlagen  // a statement failed (the database told why); nothing stored
  };
  struct Abgelegt {
    Ablage ablage = Ablage::Fehlgeschlagen;
    int nr = 0;  // the test record's number when it was written now, else 0
    // This call found the connection to the server lost (it was not known
    // lost before): the caller tells the operator, no database box did.
    bool verbindungVerloren = false;
    // Why nothing could keep it (Fehlgeschlagen), or why the server did not
    // take it (Warteschlange): the engine's words.
    QString grund;
  };

  // The state of the server link as the bench sees it after pflegen().
  struct Lage {
    bool server = false;          // the bench works with a server at all
    bool getrennt = false;        // the server is out of reach now
    bool wiederverbunden = false; // this call connected again
    int nachgereicht = 0;         // results this call handed in
    int wartend = 0;              // results still in the bench's queue
    QString ort;                  // the server (without secrets)
    QString grund;                // why it is out of reach, or why the hand-in stopped
  };

  // `gemeinsam`: the shared data (the server or the local file); `lokal`: the
  // bench's own file (the same database without a server).
  Ergebnisablage(Datenbank& gemeinsam, Datenbank& lokal) : gemeinsam_(gemeinsam), lokal_(lokal) {}
  explicit Ergebnisablage(Speicher& speicher);

  // Creates the queue table of the local file when missing (called at open).
  static bool anlegen(Datenbank& lokal);

  // A fresh key for a judged cable.
  static QString neuerSchluessel();

  // Stores one result; on a lost server connection it goes into the queue.
  Abgelegt ablegen(const Satz& satz);

  // Hands the queue to the server, oldest first, in batches: each batch in
  // one server transaction, and removed from the queue only after the server
  // committed it. A lost connection is opened again first. Returns how many
  // results the server got now; those it held already leave the queue
  // without being counted. On a failure the rest stays queued and *fehler
  // says why. On the local file nothing happens (0).
  int nachreichen(QString* fehler = nullptr);

  // Results waiting in the queue.
  int wartend();

  // Looks after the server link between two cables and while the bench is
  // idle: a connection that no longer answers is marked lost, a lost one is
  // opened again, and once the server is there the queue is handed in. The
  // message texts of the bench's file are refreshed after a new connection.
  // Never inside a transaction. On the local file nothing happens.
  Lage pflegen();
  // The same without trying anything: what the bench knows now.
  Lage lage();

  // Copies the server's message and title texts into the bench's file, so
  // that the boxes read right while the server is away. False when nothing
  // was copied (no server, a failed read, a server without texts).
  bool meldungstexteSpiegeln();

  // Results per server transaction of nachreichen().
  int stapelgroesse = 200;

 private:
  enum class Lieferung { Neu, SchonDa, Fehler };
  // Writes one result into the shared data, inside the caller's transaction;
  // on a server its key first, and nothing more when the key is there already.
  Lieferung schreiben(const Satz& s, int* nr);
  bool einreihen(const Satz& s);
  // A queued result without its customer gets its project's, when handed in.
  void kundeNachtragen(Pruefergebnisse::Ergebnis& e);

  Datenbank& gemeinsam_;
  Datenbank& lokal_;
};
