#include "testing/Pruefungslauf.h"

#include "cable/TesterAnbindung.h"
#include "common/AppState.h"
#include "link/Hex.h"
#include "link/Parameterbefehl.h"
#include "link/SerialPort.h"
#include "link/TesterLink.h"
#include "store/Datenbank.h"
#include "store/Einstellungen.h"

Pruefungslauf::Pruefungslauf(Datenbanken db, TesterLink& link, Meldungen& meldungen, AppState& state,
                             Pruefanzeige& anzeige, Herkunft herkunft)
    : db_(db),
      link_(link),
      state_(state),
      anzeige_(anzeige),
      herkunft_(herkunft),
      schritte_(db.lokal(), link, meldungen, state, anzeige),
      protokoll_(db, meldungen, state),
      verlauf_(db.gemeinsam(), state),
      ablage_(db.gemeinsam(), db.lokal()) {
  // Record and history row carry the same time.
  verlauf_.jetzt = [this] { return protokoll_.jetzt(); };
}

bool Pruefungslauf::starten(int zyklen, int* port) {
  const QByteArray stx(1, Ctl::STX);
  const std::optional<Einstellungen> e = Einstellungen::laden(db_.lokal());
  if (!e) return false;
  Einstellungen gesendet = *e;
  gesendet.Pruefzyklen = zyklen;
  if (!link_.Schnittstelle_Oeffnen()) return false;
  *port = link_.Communication().portNumber();
  return !schritte_.beendet() && link_.Befehl_Senden(stx + "IK", 1) && link_.Tester_Pruefen() &&
         link_.Befehl_Senden(Parameterbefehl(Testereinstellungen_Aus(gesendet)), 1) && schritte_.Warten(2) &&
         link_.Befehl_Senden(stx + "CE", 1);
}

Pruefungslauf::Bericht Pruefungslauf::Pruefung(TesterBelegung belegung) {
  Bericht bericht;
  if (!belegung) belegung = link_.belegen(TesterVorgang::Pruefung);
  if (!belegung) {
    bericht.abgelehnt = true;
    return bericht;
  }
  Q_ASSERT(belegung.link() == &link_);
  state_.PruefungBeendet = false;
  if (herkunft_ == Herkunft::Hauptfenster) anzeige_.stueckzahlSetzen(0);
  anzeige_.laufBeginnt();

  const std::optional<Einstellungen> e = Einstellungen::laden(db_.lokal());
  // The tester and the "F" command see the same count.
  const int zyklen = gueltigePruefzyklen(e ? e->Pruefzyklen : 5);
  const bool hauptfenster = herkunft_ == Herkunft::Hauptfenster;
  const auto zeigen = [&](Kabelstatus s) {
    if (hauptfenster) anzeige_.statusZeigen(s, kabelstatusText(s, state_.Sprache), kabelstatusFarbe(s));
  };

  if (starten(zyklen, &bericht.port)) {
    bericht.gestartet = true;
    protokoll_.Liegengebliebenes_Nachholen();
    verlauf_.serieBeginnen();
    bool grenzeErreicht = false;
    for (;;) {
      if (!schritte_.Aufnahme_Belegt()) break;
      if (!schritte_.Ergebnis_OK(zyklen)) break;
      Kabelbefund befund;
      befund.ergebnis = schritte_.Zyklen_Auswerten(schritte_.antwort(), zyklen, &befund.fehler);
      // The history row and the test record go in together, before the
      // verdict is shown: a killed program never leaves one without the other.
      // Without the server they stay on the bench, and the series ends.
      Ergebnisablage::Satz satz;
      satz.schluessel = Ergebnisablage::neuerSchluessel();
      satz.ergebnis = verlauf_.ergebnis(bericht.kabel + 1, befund.ergebnis, befund.fehler);
      if (state_.ProtokollAktiv)
        protokoll_.Datensatz_Fuellen(befund.ergebnis == Kabelergebnis::OK, satz.ergebnis.zeit, &satz);
      const Ergebnisablage::Abgelegt abgelegt = ablage_.ablegen(satz);
      const int nr = abgelegt.ablage == Ergebnisablage::Ablage::Gespeichert ? abgelegt.nr : 0;
      if (abgelegt.ablage == Ergebnisablage::Ablage::Warteschlange) ++bericht.behalten;
      if (abgelegt.verbindungVerloren) {
        bericht.serverVerloren = true;
        state_.PruefungBeendet = true;
      }
      switch (befund.ergebnis) {
        case Kabelergebnis::Wackelkontakt:
          zeigen(Kabelstatus::Wackelkontakt);
          break;
        case Kabelergebnis::OK:
          anzeige_.stueckzahlSetzen(anzeige_.stueckzahl() + 1);
          zeigen(Kabelstatus::OK);
          break;
        case Kabelergebnis::Defekt:
          zeigen(Kabelstatus::Defekt);
          break;
      }
      ++bericht.kabel;
      befund.nr = nr > 0 ? nr : bericht.kabel;
      anzeige_.ergebnisZeigen(befund);
      if (!schritte_.Aufnahme_Leer()) break;
      if (maxKabel > 0 && bericht.kabel >= maxKabel) {
        grenzeErreicht = true;
        break;
      }
    }
    // A step that fails while nobody ended the series: the tester stopped
    // answering (silent, short, wrong-size or damaged replies, port gone).
    bericht.testerVerloren = !grenzeErreicht && !schritte_.beendet();
  }

  if (link_.Communication().isOpen()) link_.Communication().close();
  anzeige_.zyklenVerbergen();
  bericht.protokoll = protokoll_.Pruefprotokoll_Generieren();
  bericht.protokollPfad = protokoll_.berichtPfad();
  anzeige_.laufEndet();
  return bericht;
}

QString behalteneErgebnisseText(const Pruefungslauf::Bericht& b, int sprache) {
  if (b.behalten <= 0) return {};
  if (sprache == 1)
    return QStringLiteral(
               "%1Die Ergebnisse von %2 %3 bleiben auf diesem Prüfplatz gespeichert und werden beim "
               "nächsten Start an den Server übergeben.")
        .arg(b.serverVerloren
                 ? QStringLiteral("Die Verbindung zum Server ist unterbrochen; die Prüfung wurde "
                                  "beendet.\n")
                 : QStringLiteral("Der Server ist nicht erreichbar.\n"))
        .arg(b.behalten)
        .arg(b.behalten == 1 ? QStringLiteral("Kabel") : QStringLiteral("Kabeln"));
  return QStringLiteral(
             "%1The results of %2 %3 are kept on this bench and handed to the server at the next "
             "start.")
      .arg(b.serverVerloren
               ? QStringLiteral("The connection to the server is lost; the test series has ended.\n")
               : QStringLiteral("The server is out of reach.\n"))
      .arg(b.behalten)
      .arg(b.behalten == 1 ? QStringLiteral("cable") : QStringLiteral("cables"));
}
