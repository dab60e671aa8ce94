#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "link/TesterBelegung.h"

class SerialPort;
class EventPump;

// Where the link looks for the tester: the stored port, and whether the
// search over ports 1..16 and then the USB serial adapters follows when it
// does not answer.
struct PortEinstellungen {
  PortEinstellungen() = default;
  PortEinstellungen(int comport_, bool automatisch_, QString adapter_ = {})
      : comport(comport_), automatisch(automatisch_), adapter(std::move(adapter_)) {}
  int comport = 1;  // 1..16
  bool automatisch = true;
  // The stored adapter (SerialAdapter::path); when set it is tried first,
  // instead of comport.
  QString adapter;
  bool operator==(const PortEinstellungen&) const = default;
};

// One port that Schnittstelle_Oeffnen tried, and what came of it.
struct Portversuch {
  enum class Ausgang {
    NichtGeoeffnet,  // the open failed: grund says why
    KeineAntwort,    // opened, nothing came back to the probe
    AndereAntwort,   // something came back that is not the tester's ACK
    Tester,          // the tester answered: the port stays open
    NichtBereit,     // the tester answered LF
  };
  int nummer = 0;   // 1..16, 0 for an adapter
  QString adapter;  // the adapter's path; empty for a numbered port
  Ausgang ausgang = Ausgang::KeineAntwort;
  QString grund;       // why the open failed, in the system's words
  QByteArray antwort;  // what the probe got back
  bool operator==(const Portversuch&) const = default;
};

// What the link has to tell the user; the owner shows it in its own words.
enum class LinkMeldung {
  Kommunikationsfehler,  // no valid reply after five sends
  TesterNichtBereit,     // the probe was answered with LF: the search stops
  KeinTesterGefunden,    // neither the stored port nor the search found one
};

// The command exchange with the tester over one serial port, and the 100 ms
// tick all waits of the program count in. Lives as long as the editor
// window: it owns neither the port nor the pump.
class TesterLink {
 public:
  TesterLink(SerialPort& port, EventPump& pump, PortEinstellungen einstellungen = {});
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
  // when enabled: ports 1..16, then the adapters the port lists).
  bool Schnittstelle_Oeffnen();
  // The ports the last Schnittstelle_Oeffnen tried, in order.
  const std::vector<Portversuch>& portversuche() const { return versuche_; }
  // Asks the tester for its settings frame.
  bool Tester_Pruefen();
  // Tick handler of Timer100.
  void Timer100_Timer();
  // The counter after one more tick: wraps to 0 above 30000.
  static std::int16_t nextTick(std::int16_t ticks);
  void setTimer100Enabled(bool enabled);
  bool timer100Enabled() const;

  // The ports Schnittstelle_Oeffnen tries. A port the search finds
  // replaces comport here and is reported through onPortFound.
  const PortEinstellungen& portEinstellungen() const { return einstellungen_; }
  void setPortEinstellungen(const PortEinstellungen& e) { einstellungen_ = e; }

  SerialPort& Communication() { return port_; }
  EventPump& pump() { return pump_; }

  // Called when no tester was found, after KeinTesterGefunden: the editor
  // enables its way back to the main window (mnuende, ZurueckButton).
  std::function<void()> onNoTesterFound;
  // When set, asked for the ports at the start of every
  // Schnittstelle_Oeffnen (the owner's stored choice may have changed).
  std::function<PortEinstellungen()> portEinstellungenHolen;
  // Called with the port the search found the tester on, for the owner to
  // store it.
  std::function<void(int)> onPortFound;
  // Called with the path of the adapter the search found the tester on, for
  // the owner to store it.
  std::function<void(const QString&)> onAdapterFound;
  // Called with what the user is to be told; nothing is shown without it.
  std::function<void(LinkMeldung)> onMeldung;
  // Called by belegen() with the operation that holds the link when another
  // one is refused.
  std::function<void(TesterVorgang)> onBelegt;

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
  // As tryAcquire; a refusal is reported through onBelegt, for the owner to
  // show the box naming the running operation.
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
  // Opens the port selected and probes it, noting the try in versuche_.
  // An opened port stays open. `gesucht`: a port of the search, where only
  // the single ACK is a tester (the stored port takes a reply starting with
  // ACK) and the LF ends the search.
  Portversuch::Ausgang versuchen(bool gesucht);
  // Checks the checksum of the reply in Antwort and drops its first
  // character (the ACK).
  bool Pruefsumme_OK();
  // Judges the reply just read into Antwort for an exchange that expects
  // laenge bytes: the single ACK, or ACK and a well-formed frame of exactly
  // that length with a matching checksum (Antwort then loses its ACK).
  bool replyAccepted(qint64 laenge);
  // Starts counting ticks from now; ticks due before are counted first.
  void resetTicks();
  void melden(LinkMeldung m);

  PortEinstellungen einstellungen_;
  std::vector<Portversuch> versuche_;
  SerialPort& port_;
  EventPump& pump_;

  // The last reply read from the port.
  QByteArray Antwort;
  // Ticks since the last command went out; wraps to 0 above 30000.
  std::int16_t Tickzaehler = 0;
  // Timeouts of the current Befehl_Senden.
  std::int16_t Sendeversuche = 0;
  // Who holds the link. A holder that outlives the link finds itself empty.
  friend class TesterBelegung;
  struct Belegt {
    std::optional<Vorgang> vorgang;
    Belegung* halter = nullptr;
    ~Belegt();
  } belegt_;
};
