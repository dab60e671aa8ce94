#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <optional>

#include "link/TesterBelegung.h"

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

  // The last reply read from the port.
  QByteArray Antwort;
  // Ticks since the last command went out; wraps to 0 above 30000.
  std::int16_t Tickzaehler = 0;
  // Timeouts of the current Befehl_Senden.
  std::int16_t Sendeversuche = 0;

  // Sends text (STX, command, parameters, checksum) with ETX appended to the
  // caller's text, and waits for a reply of exactly laenge bytes; up to five
  // sends, ten ticks each. On success Antwort holds the ACK (laenge 1) or the
  // frame without its ACK.
  bool Befehl_Senden(QByteArray& text, qint64 laenge);
  bool Befehl_Senden(const QByteArray& text, qint64 laenge);
  // Sends and returns at once; the caller waits for the reply itself.
  void Befehl_Abschicken(QByteArray& text);
  void Befehl_Abschicken(const QByteArray& text);
  // Waits n ticks.
  void Warten(int n);
  // Finds and opens the tester's port (stored port first, then the search
  // when enabled).
  bool Schnittstelle_Oeffnen();
  // Asks the tester for its settings frame.
  bool Tester_Pruefen();
  // Checks the checksum of the reply in Antwort and drops its first
  // character (the ACK).
  bool Pruefsumme_OK();

  // Tick handler of Timer100.
  void Timer100_Timer();
  void setTimer100Enabled(bool enabled);
  bool timer100Enabled() const;

  // Port menu: automatic search, or the fixed port n (1..16).
  bool ComAutomatisch_Waehlen();
  bool Comport_Waehlen(int n);

  // Lets window events run once, sleeping until the next one: the step of
  // every polling loop.
  void DoEvents();

  SerialPort& Communication() { return port_; }
  Meldungen& meldungen() { return meldungen_; }
  Datenbank& datenbank() { return db_; }
  EventPump& pump() { return pump_; }

  // Called when no tester was found, after message 26: the editor enables
  // its way back to the main window (mnuende, ZurueckButton).
  std::function<void()> onNoTesterFound;

  // ---- one operation at a time ----------------------------------------------
  // Learning, reading out, programming, the probe and a test series each hold
  // the link for their whole length; a second one asked for meanwhile is
  // refused and changes nothing.
  using Vorgang = TesterVorgang;
  using Belegung = TesterBelegung;
  bool busy() const { return belegt_.vorgang.has_value(); }
  // The operation holding the link, none when free.
  std::optional<Vorgang> laufenderVorgang() const { return belegt_.vorgang; }
  // The link for `vorgang`; empty when busy, and then nothing else happens.
  [[nodiscard]] Belegung tryAcquire(Vorgang vorgang);
  // As tryAcquire; a refusal is told in a box naming the running operation.
  [[nodiscard]] Belegung belegen(Vorgang vorgang);
  // The text of that box.
  static QString belegtText(Vorgang laufend, int sprache);

  // Timeouts in ticks.
  static constexpr int ReplyTicks = 10;
  static constexpr int Sends = 5;
  static constexpr int ProbeTicks = 3;  // the probe waits while Tickzaehler <= 3
  static constexpr int SearchPorts = 16;

 private:
  // Writes STX "HJ" ETX to the open port and waits up to four ticks for any
  // reply; returns what arrived (empty when nothing did).
  QByteArray probe();
  // Judges the reply just read into Antwort for an exchange that expects
  // laenge bytes: the single ACK, or ACK and a well-formed frame of exactly
  // that length with a matching checksum (Antwort then loses its ACK).
  bool replyAccepted(qint64 laenge);
  void readSettings(int& comport, bool& automatisch);

  Datenbank& db_;
  Meldungen& meldungen_;
  SerialPort& port_;
  EventPump& pump_;

  // Who holds the link. A holder that outlives the link finds itself empty.
  friend class TesterBelegung;
  struct Belegt {
    std::optional<Vorgang> vorgang;
    Belegung* halter = nullptr;
    ~Belegt();
  } belegt_;
};
