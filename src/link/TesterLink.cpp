#include "link/TesterLink.h"

#include "link/EventPump.h"
#include "link/Hex.h"
#include "link/SerialPort.h"

TesterLink::TesterLink(SerialPort& port, EventPump& pump, PortEinstellungen einstellungen)
    : einstellungen_(einstellungen), port_(port), pump_(pump) {
  pump_.setTickHandler([this] { Timer100_Timer(); });
}

TesterLink::~TesterLink() {
  pump_.setTickTimerEnabled(false);
  pump_.setTickHandler({});
}

std::int16_t TesterLink::nextTick(std::int16_t ticks) {
  const int next = ticks + 1;
  return static_cast<std::int16_t>(next > 30000 ? 0 : next);
}

void TesterLink::Timer100_Timer() { Tickzaehler = nextTick(Tickzaehler); }

void TesterLink::resetTicks() {
  pump_.catchUpTicks();
  Tickzaehler = 0;
}

void TesterLink::setTimer100Enabled(bool enabled) { pump_.setTickTimerEnabled(enabled); }
bool TesterLink::timer100Enabled() const { return pump_.tickTimerEnabled(); }

TesterLink::WaitEnd TesterLink::waitUntil(const std::function<bool()>& met, Deadline deadline,
                                          const std::function<bool()>& ended) {
  EventPump::WaitScope scope(pump_);
  struct ReplyHint {
    SerialPort& port;
    bool on;
    ~ReplyHint() {
      if (on) port.expectReply(0);
    }
  } hint{port_, deadline.replyBytes > 0};
  if (hint.on) port_.expectReply(deadline.replyBytes);
  // Only the tick that reaches the deadline can end the wait by time (and,
  // once it is reached, every tick is a look that counts).
  const auto ticksToWake = [&] { return deadline.ticks - Tickzaehler; };
  if (deadline.eventsFirst) pump_.waitForEvents(ticksToWake());
  int overdue = 0;  // looks that found the deadline's ticks reached
  for (;;) {
    if (pump_.quitPending() || (ended && ended())) return WaitEnd::Ended;
    if (met()) return WaitEnd::Met;
    if (Tickzaehler >= deadline.ticks && ++overdue >= deadline.polls) return WaitEnd::TimedOut;
    pump_.waitForEvents(ticksToWake());
  }
}

bool TesterLink::Warten(int n, const std::function<bool()>& ended) {
  setTimer100Enabled(true);
  resetTicks();
  return waitUntil([] { return false; }, {n}, ended) == WaitEnd::TimedOut;
}

bool TesterLink::Pruefsumme_OK() {
  Antwort.remove(0, 1);
  return checksumMatches(Antwort);
}

bool TesterLink::replyAccepted(qint64 laenge) {
  if (laenge == 1) return Antwort.size() == 1 && Antwort.at(0) == Ctl::ACK;
  if (laenge < 2 || Antwort.size() != laenge || Antwort.at(0) != Ctl::ACK) return false;
  // Drops the ACK, then wants STX, hex digits only, the checksum and ETX: a
  // frame with other digits carries no values, whatever its checksum says.
  return Pruefsumme_OK() && replyFrameValid(Antwort);
}

bool TesterLink::Befehl_Senden(const QByteArray& text, qint64 laenge) {
  QByteArray copy = text;
  return Befehl_Senden(copy, laenge);
}

bool TesterLink::Befehl_Senden(QByteArray& text, qint64 laenge) {
  Sendeversuche = 0;
  if (!port_.isOpen()) port_.open();
  setTimer100Enabled(true);
  text.append(Ctl::ETX);
  const auto accepted = [&] {
    if (port_.bytesWaiting() != laenge) return false;
    Antwort = port_.readAll();
    // Not an answer: it is consumed, and the wait goes on to its timeout.
    return replyAccepted(laenge);
  };
  for (;;) {
    Antwort = port_.readAll();
    port_.write(text);
    resetTicks();
    switch (waitUntil(accepted, {ReplyTicks})) {
      case WaitEnd::Met:
        return true;
      case WaitEnd::Ended:
        return false;  // the program is ending: no retry, no box
      case WaitEnd::TimedOut:
        break;
    }
    ++Sendeversuche;
    if (Sendeversuche >= Sends) break;
  }
  // What arrived after the last poll gets the same judgement as a polled
  // reply: framing, length and digits, not only the checksum.
  Antwort = port_.readAll();
  if (!Antwort.isEmpty() && replyAccepted(laenge)) return true;
  // The box runs its own event loop: work held for after the wait stays held
  // until the exchange has returned, as during its polls.
  EventPump::WaitScope box(pump_);
  melden(LinkMeldung::Kommunikationsfehler);
  return false;
}

void TesterLink::Befehl_Abschicken(const QByteArray& text) {
  QByteArray copy = text;
  Befehl_Abschicken(copy);
}

void TesterLink::Befehl_Abschicken(QByteArray& text) {
  if (!port_.isOpen()) port_.open();
  setTimer100Enabled(true);
  text.append(Ctl::ETX);
  Antwort = port_.readAll();
  port_.write(text);
  resetTicks();
}

QByteArray TesterLink::probe() {
  port_.readAll();
  port_.write(QByteArray() + Ctl::STX + "HJ" + Ctl::ETX);
  resetTicks();
  waitUntil([this] { return port_.bytesWaiting() >= 1; }, {ProbeTicks + 1});
  if (port_.bytesWaiting() > 0) return port_.readAll();
  return {};
}

void TesterLink::melden(LinkMeldung m) {
  if (onMeldung) onMeldung(m);
}

Portversuch::Ausgang TesterLink::versuchen(bool gesucht) {
  using A = Portversuch::Ausgang;
  Portversuch v;
  v.adapter = port_.adapter();
  v.nummer = v.adapter.isEmpty() ? port_.portNumber() : 0;
  if (!port_.open()) {
    v.ausgang = A::NichtGeoeffnet;
    v.grund = port_.lastOpenReason();
  } else {
    v.antwort = probe();
    if (v.antwort.isEmpty())
      v.ausgang = A::KeineAntwort;
    else if (gesucht ? v.antwort == QByteArray(1, Ctl::ACK) : v.antwort.at(0) == Ctl::ACK)
      v.ausgang = A::Tester;
    else if (gesucht && v.antwort == QByteArray(1, Ctl::LF))
      v.ausgang = A::NichtBereit;
    else
      v.ausgang = A::AndereAntwort;
  }
  versuche_.push_back(v);
  return v.ausgang;
}

bool TesterLink::Schnittstelle_Oeffnen() {
  using A = Portversuch::Ausgang;
  versuche_.clear();
  setTimer100Enabled(true);
  if (port_.isOpen()) port_.close();
  if (portEinstellungenHolen) einstellungen_ = portEinstellungenHolen();
  port_.setPortNumber(einstellungen_.comport);
  if (!einstellungen_.adapter.isEmpty()) port_.setAdapter(einstellungen_.adapter);

  if (versuchen(false) == A::Tester) return true;

  if (einstellungen_.automatisch) {
    // A port of the search: the tester found on it is stored; an LF ends
    // the search; anything else closes it and the search goes on.
    const auto gefunden = [&]() -> std::optional<bool> {
      switch (versuchen(true)) {
        case A::Tester:
          return true;
        case A::NichtBereit:
          melden(LinkMeldung::TesterNichtBereit);
          return false;
        default:
          port_.close();
          return std::nullopt;
      }
    };
    for (int n = 1; n <= SearchPorts; ++n) {
      if (port_.isOpen()) port_.close();
      port_.setPortNumber(n);
      if (const auto g = gefunden()) {
        if (!*g) return false;
        einstellungen_.comport = n;
        einstellungen_.adapter.clear();
        if (onPortFound) onPortFound(n);
        return true;
      }
    }
    // After the numbered ports: the USB serial adapters present now.
    for (const SerialAdapter& a : port_.adapters()) {
      if (port_.isOpen()) port_.close();
      port_.setAdapter(a.path);
      if (const auto g = gefunden()) {
        if (!*g) return false;
        einstellungen_.adapter = a.path;
        if (onAdapterFound) onAdapterFound(a.path);
        return true;
      }
    }
  }

  melden(LinkMeldung::KeinTesterGefunden);
  setTimer100Enabled(false);
  if (onNoTesterFound) onNoTesterFound();
  return false;
}

bool TesterLink::Tester_Pruefen() { return Befehl_Senden(QByteArray() + Ctl::STX + "EG", 14); }
