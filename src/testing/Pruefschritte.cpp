#include "testing/Pruefschritte.h"

#include <algorithm>
#include <cmath>

#include "cable/Verbindungslisten.h"
#include "common/AppState.h"
#include "link/EventPump.h"
#include "link/Hex.h"
#include "link/SerialPort.h"
#include "link/TesterLink.h"
#include "store/Datenbank.h"
#include "store/Messzeilen.h"

QByteArray Feedbackbefehl(int zyklen, int stueckzahl) {
  // The tester takes the counter as a signed 16-bit number.
  const int gesendet = std::clamp(stueckzahl, 0, 32767);
  QByteArray text = QByteArray(1, Ctl::STX) + "F" + Hex2(static_cast<std::int16_t>(zyklen & 0xFF)) +
                    Hex4(static_cast<std::int16_t>(gesendet));
  return text + Pruefsumme(text);
}

namespace {
// Compares the groups of joined contacts of the reading with those of
// Verbindungen_Soll; *fehler tells what differs.
bool wieSoll(Datenbank& db, const PartnerTable& partner, Fehlerbild* fehler) {
  const Gruppentabelle sollGruppen =
      gruppenAusZeilen(Verbindungslisten(db).zeilen(QStringLiteral("Verbindungen_Soll")));
  const Gruppentabelle istGruppen = gruppenAusPartnertabelle(partner);
  if (fehler) *fehler = verbindungsfehler(sollGruppen, istGruppen);
  return sollGruppen == istGruppen;
}
}  // namespace

Pruefschritte::Pruefschritte(Datenbank& db, TesterLink& link, Meldungen& meldungen, AppState& state,
                             Pruefanzeige& anzeige)
    : db_(db), link_(link), meldungen_(meldungen), state_(state), anzeige_(anzeige) {}

bool Pruefschritte::beendet() const {
  return state_.PruefungBeendet || link_.pump().quitPending() || (quitPending && quitPending());
}

void Pruefschritte::status(Kabelstatus s) {
  anzeige_.statusZeigen(s, kabelstatusText(s, state_.Sprache), kabelstatusFarbe(s));
}

bool Pruefschritte::Warten(int ticks) {
  return link_.Warten(ticks, [this] { return beendet(); });
}

bool Pruefschritte::antwortOhneAckPruefen() {
  antwort_.remove(0, 1);
  return checksumMatches(antwort_);
}

bool Pruefschritte::Feedback_OK(qint64 laenge) {
  SerialPort& port = link_.Communication();
  switch (link_.waitUntil([&] { return port.bytesWaiting() == laenge; }, {FeedbackTicks, FeedbackPolls},
                          [this] { return beendet(); })) {
    case TesterLink::WaitEnd::Ended:
      return false;
    case TesterLink::WaitEnd::Met:
      antwort_ = port.readAll();
      if (laenge == 1) return antwort_.size() == 1 && antwort_.at(0) == Ctl::ACK;
      return antwortOhneAckPruefen();
    case TesterLink::WaitEnd::TimedOut:
      break;
  }
  antwort_ = port.readAll();
  if (antwort_.isEmpty()) return false;
  return antwortOhneAckPruefen();
}

bool Pruefschritte::feedbackSenden(int zyklen) {
  link_.Befehl_Abschicken(Feedbackbefehl(zyklen, anzeige_.stueckzahl()));
  return Feedback_OK(1);
}

bool Pruefschritte::beschaedigtNochmal() { return ++beschaedigt_ < BeschaedigteFolge; }

bool Pruefschritte::eineLesung(QByteArray* lesung) {
  SerialPort& port = link_.Communication();
  const qint64 laenge = cycleReplyLength(1);
  for (;;) {
    link_.Befehl_Abschicken(QByteArray(1, Ctl::STX) + "GI");
    // Events run before every look, so the reply and clicks arrive between readings.
    if (link_.waitUntil([&] { return port.bytesWaiting() == laenge; }, {LeseTicks + 1, 1, true, laenge},
                        [this] { return beendet(); }) != TesterLink::WaitEnd::Met)
      return false;
    antwort_ = port.readAll();
    if (cycleReplyValid(antwort_, 1)) {
      beschaedigt_ = 0;
      *lesung = antwort_.mid(1);
      return true;
    }
    // A damaged frame tells nothing about the fixture: ask again.
    if (!beschaedigtNochmal()) return false;
  }
}

bool Pruefschritte::Aufnahme_Belegt() {
  for (int versuch = 1;; ++versuch) {
    if (feedbackSenden(1)) break;
    if (versuch >= FeedbackVersuche || !Warten(2)) return false;
  }
  status(Kabelstatus::KabelStecken);
  anzeige_.kabelErwartet();

  int stabil = 0;
  QByteArray vorige;
  for (;;) {
    QByteArray lesung;
    if (!eineLesung(&lesung)) return false;
    if (lesung == vorige && showsConnection(partnerTableFromFrame(lesung))) {
      if (++stabil >= GleicheLesungen) {
        antwort_ = lesung;
        return true;
      }
    } else {
      stabil = 0;
    }
    vorige = lesung;
  }
}

Pruefschritte::Messung Pruefschritte::einmalMessen(int zyklen) {
  if (!feedbackSenden(zyklen)) return Messung::Fehlgeschlagen;
  if (!Warten(2)) return Messung::Fehlgeschlagen;
  status(Kabelstatus::Pruefung);
  anzeige_.zyklenZeigen(0);

  SerialPort& port = link_.Communication();
  link_.Befehl_Abschicken(QByteArray(1, Ctl::STX) + "GI");
  const qint64 laenge = cycleReplyLength(zyklen);
  int gezeigt = 0;
  const auto alleDa = [&] {
    const qint64 wartend = port.bytesWaiting();
    if (wartend == laenge) return true;
    const int fertig = static_cast<int>(std::lround(double(wartend) / double(CycleFrameLength)));
    if (fertig != gezeigt) anzeige_.zyklenZeigen(gezeigt = fertig);
    return false;
  };
  // Warten() just found the series running, and nothing ran since: the first
  // look at "ended" finds the same. The port is told the reply's length, so
  // that the wait wakes when all frames can be in rather than for every piece
  // of them (the counter then shows the frames found at each look).
  if (link_.waitUntil(alleDa, {TicksProZyklus * zyklen + 1, 1, false, laenge},
                      [this] { return beendet(); }) != TesterLink::WaitEnd::Met)
    return Messung::Fehlgeschlagen;
  const QByteArray antwort = port.readAll();
  if (!cycleReplyValid(antwort, zyklen)) return Messung::Beschaedigt;
  antwort_ = antwort.right(laenge - 1);
  anzeige_.zyklenZeigen(zyklen);
  return Messung::Gelesen;
}

bool Pruefschritte::Ergebnis_OK(int zyklen) {
  for (;;) {
    switch (einmalMessen(zyklen)) {
      case Messung::Gelesen:
        beschaedigt_ = 0;
        return true;
      case Messung::Fehlgeschlagen:
        return false;
      case Messung::Beschaedigt:
        // No cable is judged from a damaged frame: the cable is measured again.
        if (!beschaedigtNochmal()) return false;
        break;
    }
  }
}

Kabelergebnis Pruefschritte::Zyklen_Auswerten(const QByteArray& frames, int zyklen, Fehlerbild* fehler) {
  const std::vector<QByteArray> teile = splitCycleFrames(frames, zyklen);
  std::vector<PartnerTable> tabellen;
  for (const QByteArray& f : teile) tabellen.push_back(partnerTableFromFrame(f));
  if (tabellen.empty()) tabellen.push_back(identityPartnerTable());

  // The first cycle that reads differently from cycle 1; the marker and the
  // checksum digits carry nothing about the cable.
  std::size_t d = tabellen.size() - 1;
  bool wackelt = false;
  for (std::size_t k = 1; k < tabellen.size(); ++k)
    if (tabellen[k] != tabellen[0]) {
      d = k;
      wackelt = true;
      break;
    }

  state_.WackelkontaktGefunden = wackelt;
  if (fehler) *fehler = {};
  Kabelergebnis ergebnis = Kabelergebnis::Wackelkontakt;
  // The reading replaces the previous cable's rows in one transaction: a
  // failed statement leaves those whole (and was reported); the verdict
  // comes from the frames either way.
  // The nominal list is read before anything is written, so that a failed
  // write cannot hide it from the verdict.
  if (!wackelt) ergebnis = wieSoll(db_, tabellen[d], fehler) ? Kabelergebnis::OK : Kabelergebnis::Defekt;
  db_.transaction([&] {
    Messzeilen zeilen(db_);
    zeilen.leeren(Messzeilen::Tabelle::Aktuell);
    zeilen.leeren(Messzeilen::Tabelle::Wackelkontakte);
    if (!wackelt) {
      zeilen.anhaengen(Messzeilen::Tabelle::Aktuell, connectionRows(tabellen[d]));
      return true;
    }
    // Points that read differently, with their partner of cycle 1 (a point
    // connected only in the other cycle is stored with itself).
    const PartnerTable& erster = tabellen[0];
    const PartnerTable& anderer = tabellen[d];
    std::vector<ConnectionRow> wackelnd;
    for (int p = 1; p <= TestPoints; ++p)
      if (anderer[p - 1] != erster[p - 1] && isValidTestPoint(erster[p - 1]))
        wackelnd.push_back(connectionRow(p, erster[p - 1]));
    zeilen.anhaengen(Messzeilen::Tabelle::Wackelkontakte, wackelnd);
    if (fehler) fehler->wackelnd = wackelstellen(erster, anderer);
    return true;
  });
  return ergebnis;
}

bool Pruefschritte::KabelOK(const PartnerTable& partner, Fehlerbild* fehler) {
  const bool gleich = wieSoll(db_, partner, fehler);
  Messzeilen(db_).anhaengen(Messzeilen::Tabelle::Aktuell, connectionRows(partner));
  return gleich;
}

bool Pruefschritte::Aufnahme_Leer() {
  if (!feedbackSenden(1)) return false;
  if (!Warten(2)) return false;
  int leer = 0;
  for (;;) {
    QByteArray lesung;
    if (!eineLesung(&lesung)) return false;
    if (!showsConnection(partnerTableFromFrame(lesung.right(CycleFrameLength)))) {
      if (++leer >= LeereLesungen) {
        state_.WackelkontaktGefunden = false;
        return true;
      }
    } else {
      leer = 0;
    }
  }
}
