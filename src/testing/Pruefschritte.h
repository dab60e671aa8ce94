#pragma once

#include <QByteArray>
#include <functional>

#include "link/Frames.h"
#include "testing/Pruefanzeige.h"

class Datenbank;
class Meldungen;
class TesterLink;
struct AppState;

// The "F" command: STX, "F", the cycles of the next "GI", the piece counter
// as 16 bits (capped at 32767), checksum digits. Without ETX.
QByteArray Feedbackbefehl(int zyklen, int stueckzahl);

// The steps of one cable's test: wait for a plugged cable, measure it over n
// cycles, judge the frames, wait for its removal. Every wait polls the
// tester and lets window events run; each ends with false at its next poll
// once the series is ended (PruefungBeendet) or the program is quitting.
class Pruefschritte {
 public:
  Pruefschritte(Datenbank& db, TesterLink& link, Meldungen& meldungen, AppState& state,
                Pruefanzeige& anzeige);

  // Waits for the acknowledgement of a command sent with Befehl_Abschicken:
  // ten ticks, then five more polls.
  bool Feedback_OK(qint64 laenge);
  // True once four readings in a row are equal and show a connection;
  // antwort() then holds the reading.
  bool Aufnahme_Belegt();
  // Measures n cycles; on success antwort() holds the n frames (n * 389
  // characters), every one of them sound: a reply with a damaged frame is
  // measured again.
  bool Ergebnis_OK(int zyklen);
  // Judges the frames in frames: loose contact when two cycles differ
  // (Wackelkontakte filled from frame 1 and the first differing frame),
  // otherwise KabelOK on the last frame. *fehler tells what is wrong.
  Kabelergebnis Zyklen_Auswerten(const QByteArray& frames, int zyklen, Fehlerbild* fehler = nullptr);
  // Fills Verbindungen_Aktuell with the measured table and compares the
  // groups of joined contacts with those of Verbindungen_Soll.
  bool KabelOK(const PartnerTable& partner, Fehlerbild* fehler = nullptr);
  // True after three empty readings in a row.
  bool Aufnahme_Leer();

  // Waits n ticks; false when the series ended meanwhile.
  bool Warten(int ticks);

  // The last reply a step took: the acknowledgement after Feedback_OK, the
  // stable reading after Aufnahme_Belegt, the frames after Ergebnis_OK.
  const QByteArray& antwort() const { return antwort_; }

  // True when the series is to end: PruefungBeendet, or the program quits.
  bool beendet() const;
  // Asked on every poll besides PruefungBeendet (the program's quit request).
  std::function<bool()> quitPending;

  // Ticks and polls of the waits.
  static constexpr int FeedbackTicks = 10;
  static constexpr int FeedbackPolls = 5;
  static constexpr int LeseTicks = 5;       // a reading while waiting for a cable or its removal
  static constexpr int TicksProZyklus = 4;  // a cycle while measuring
  static constexpr int FeedbackVersuche = 5;
  static constexpr int GleicheLesungen = 3;  // equal readings after the first
  static constexpr int LeereLesungen = 3;
  // Replies to "GI" with a damaged frame (checksum, framing, digits) are no
  // reading and are asked for again; this many in a row end the step as a
  // silent tester does.
  static constexpr int BeschaedigteFolge = 3;

 private:
  // Sends "GI" and waits for one frame (390 bytes); returns the frame
  // without its ACK, or nothing after the timeout, after too many damaged
  // replies or when the series ended.
  bool eineLesung(QByteArray* lesung);
  // Measures once: "F" for n cycles, then "GI" and the wait for all frames.
  enum class Messung { Gelesen, Beschaedigt, Fehlgeschlagen };
  Messung einmalMessen(int zyklen);
  // Counts a damaged reply; true while another request is allowed.
  bool beschaedigtNochmal();
  bool feedbackSenden(int zyklen);
  // Drops the ACK from antwort_ and checks the checksum of the rest.
  bool antwortOhneAckPruefen();
  void status(Kabelstatus s);

  Datenbank& db_;
  TesterLink& link_;
  Meldungen& meldungen_;
  AppState& state_;
  Pruefanzeige& anzeige_;
  int beschaedigt_ = 0;  // damaged replies in a row
  QByteArray antwort_;
};
