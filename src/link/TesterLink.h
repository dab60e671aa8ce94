#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>

class Datenbank;
class Meldungen;
class SerialPort;
class EventPump;

// The command exchange with the tester over one serial port, and the 100 ms
// tick all waits of the program count in. Lives as long as the editor
// window: it owns neither the port nor the pump.
class TesterLink {
 public:
  TesterLink(Datenbank& db, Meldungen& meldungen, SerialPort& port, EventPump& pump);
  ~TesterLink();
  TesterLink(const TesterLink&) = delete;
  TesterLink& operator=(const TesterLink&) = delete;

  // The last reply read from the port: after a successful Befehl_Senden the
  // ACK (laenge 1) or the frame without its ACK.
  const QByteArray& lastReply() const { return Antwort; }
  // Ticks since the last command went out (or the last Warten began).
  std::int16_t tickCount() const { return Tickzaehler; }
  // Sends of the last Befehl_Senden that timed out.
  int resends() const { return Sendeversuche; }

  // Sends text (STX, command, parameters, checksum) with ETX appended to the
  // caller's text, and waits for a reply of exactly laenge bytes; up to five
  // sends, ten ticks each. On success lastReply() holds the ACK (laenge 1) or
  // the frame without its ACK.
  bool Befehl_Senden(QByteArray& text, qint64 laenge);
  bool Befehl_Senden(const QByteArray& text, qint64 laenge);
  // Sends and returns at once; the caller waits for the reply itself
  // (waitUntil() counts its ticks from here).
  void Befehl_Abschicken(QByteArray& text);
  void Befehl_Abschicken(const QByteArray& text);
  // Waits n ticks; false when the program is quitting or `ended` says so
  // meanwhile (looked at before every wait and once the n ticks are over).
  bool Warten(int n, const std::function<bool()>& ended = {});

  // How long waitUntil() may last, counted in ticks since the last command
  // went out (the counter is not reset by the wait).
  struct Deadline {
    // The wait ends at the look that finds the counter at `ticks` or more...
    int ticks;
    // ...or, with polls > 1, at the polls-th such look.
    int polls = 1;
    // Window events run once before the first look.
    bool eventsFirst = false;
    // Length of the reply awaited to the command just sent, when known: the
    // port need not wake the wait for pieces of it (see SerialPort::expectReply).
    qint64 replyBytes = 0;
  };
  enum class WaitEnd { Met, TimedOut, Ended };
  // The one polling loop of the program: holds a WaitScope and looks, in this
  // order, whether the program is quitting or `ended` is true (Ended),
  // whether `met` is true (Met: `met` may read the port), whether the deadline
  // is over (TimedOut); otherwise runs window events, sleeping until the next
  // one (bytes on the port, a click, the tick), and looks again.
  WaitEnd waitUntil(const std::function<bool()>& met, Deadline deadline,
                    const std::function<bool()>& ended = {});
  // Finds and opens the tester's port (stored port first, then the search
  // when enabled).
  bool Schnittstelle_Oeffnen();
  // Asks the tester for its settings frame.
  bool Tester_Pruefen();
  // Tick handler of Timer100.
  void Timer100_Timer();
  // The counter after one more tick: wraps to 0 above 30000.
  static std::int16_t nextTick(std::int16_t ticks);
  void setTimer100Enabled(bool enabled);
  bool timer100Enabled() const;

  // Port menu: automatic search, or the fixed port n (1..16).
  bool ComAutomatisch_Waehlen();
  bool Comport_Waehlen(int n);

  SerialPort& Communication() { return port_; }
  Meldungen& meldungen() { return meldungen_; }
  Datenbank& datenbank() { return db_; }
  EventPump& pump() { return pump_; }

  // Called when no tester was found, after message 26: the editor enables
  // its way back to the main window (mnuende, ZurueckButton).
  std::function<void()> onNoTesterFound;

  // Timeouts in ticks.
  static constexpr int ReplyTicks = 10;
  static constexpr int Sends = 5;
  static constexpr int ProbeTicks = 3;  // the probe waits while Tickzaehler <= 3
  static constexpr int SearchPorts = 16;

 private:
  // Writes STX "HJ" ETX to the open port and waits up to four ticks for any
  // reply; returns what arrived (empty when nothing did).
  QByteArray probe();
  // Checks the checksum of the reply in Antwort and drops its first
  // character (the ACK).
  bool Pruefsumme_OK();
  // Judges the reply just read into Antwort for an exchange that expects
  // laenge bytes: the single ACK, or ACK and a well-formed frame of exactly
  // that length with a matching checksum (Antwort then loses its ACK).
  bool replyAccepted(qint64 laenge);
  void readSettings(int& comport, bool& automatisch);

  Datenbank& db_;
  Meldungen& meldungen_;
  SerialPort& port_;
  EventPump& pump_;

  // The last reply read from the port.
  QByteArray Antwort;
  // Ticks since the last command went out; wraps to 0 above 30000.
  std::int16_t Tickzaehler = 0;
  // Timeouts of the current Befehl_Senden.
  std::int16_t Sendeversuche = 0;
};
