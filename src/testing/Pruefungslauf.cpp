/*
 * Runs one test series on the tester. Pruefung holds the tester, sends the start steps through
 * starten, then judges cable after cable; each verdict becomes a history row, plus a test record
 * when recording is on, and is stored through Ergebnisablage before the display sees it. Between
 * cables serverPflegen tries the server again, hands in queued results and lets listePruefen load
 * the nominal list again when another bench saved a newer stand. Bericht gathers flags and counts
 * across these calls, and the two free functions turn it into the operator's texts afterwards.
 */
#include "testing/Pruefungslauf.h"

#include "cable/TesterAnbindung.h"
#include "common/AppState.h"
#include "link/Hex.h"
#include "link/Parameterbefehl.h"
#include "link/SerialPort.h"
#include "link/TesterLink.h"
#include "store/Datenbank.h"
#include "store/Einstellungen.h"
#include "store/Projekte.h"
#include "store/Projektstand.h"
#include "store/Verbindungstabellen.h"

// Settings, steps and working lists live in db.lokal(); history and projects in db.gemeinsam();
// the queue spans both.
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

// The commands are chained with &&, so each is sent only after the one before succeeded. A series
// ended before it began sends nothing at all.
bool Pruefungslauf::starten(int zyklen, int* port) {
  const QByteArray stx(1, Ctl::STX);
  const std::optional<Einstellungen> e = Einstellungen::laden(db_.lokal());
  if (!e) return false;
  // A copy of the stored settings with the cycle count replaced, so the tester counts the same
  // cycles the evaluation expects.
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
  // A caller that passed no holding gets one taken here; if that is refused too, the series
  // returns without touching the display or the end flag.
  if (!belegung) belegung = link_.belegen(TesterVorgang::Pruefung);
  if (!belegung) {
    bericht.abgelehnt = true;
    return bericht;
  }
  Q_ASSERT(belegung.link() == &link_);
  // Cleared only after the tester is held, so a refused series leaves the flag as it was.
  state_.PruefungBeendet = false;
  if (herkunft_ == Herkunft::Hauptfenster) anzeige_.stueckzahlSetzen(0);
  anzeige_.laufBeginnt();

  const std::optional<Einstellungen> e = Einstellungen::laden(db_.lokal());
  // The tester and the "F" command see the same count.
  const int zyklen = gueltigePruefzyklen(e ? e->Pruefzyklen : 5);
  const bool hauptfenster = herkunft_ == Herkunft::Hauptfenster;
  // Only a series from the main window shows each result on its status field.
  const auto zeigen = [&](Kabelstatus s) {
    if (hauptfenster) anzeige_.statusZeigen(s, kabelstatusText(s, state_.Sprache), kabelstatusFarbe(s));
  };

  // When the start fails, gestartet stays false and the loop is skipped, but the port is still
  // closed and the report still attempted below.
  if (starten(zyklen, &bericht.port)) {
    bericht.gestartet = true;
    protokoll_.Liegengebliebenes_Nachholen();
    verlauf_.serieBeginnen();
    bool grenzeErreicht = false;
    serverPflegen(&bericht);
    for (;;) {
      if (!schritte_.Aufnahme_Belegt()) break;
      if (!schritte_.Ergebnis_OK(zyklen)) break;
      Kabelbefund befund;
      befund.ergebnis = schritte_.Zyklen_Auswerten(schritte_.antwort(), zyklen, &befund.fehler);
      // The history row and the test record go in together, before the
      // verdict is shown: a killed program never leaves one without the
      // other. Without the server they go to the bench's queue.
      Ergebnisablage::Satz satz;
      satz.schluessel = Ergebnisablage::neuerSchluessel();
      // The row is numbered bericht.kabel + 1 because the count rises only further down: the first
      // cable is row 1.
      satz.ergebnis = verlauf_.ergebnis(bericht.kabel + 1, befund.ergebnis, befund.fehler);
      // The test record is filled only with recording on; the history row is written in every
      // case.
      if (state_.ProtokollAktiv)
        protokoll_.Datensatz_Fuellen(befund.ergebnis == Kabelergebnis::OK, satz.ergebnis.zeit, &satz);
      const Ergebnisablage::Abgelegt abgelegt = ablage_.ablegen(satz);
      const Kabelstatus status = befund.ergebnis == Kabelergebnis::OK       ? Kabelstatus::OK
                                 : befund.ergebnis == Kabelergebnis::Defekt ? Kabelstatus::Defekt
                                                                            : Kabelstatus::Wackelkontakt;
      ++bericht.kabel;
      // bericht.kabel already counts this cable, so the box names it; the piece counter is left as
      // it was.
      if (abgelegt.ablage == Ergebnisablage::Ablage::Fehlgeschlagen) {
        // Nothing could keep it: the verdict is shown as not kept, counts
        // no piece, and the series ends here.
        bericht.nichtGespeichert = true;
        bericht.nichtGespeichertGrund = abgelegt.grund;
        if (hauptfenster)
          anzeige_.statusZeigen(status, nichtGespeichertText(status, state_.Sprache), kabelstatusFarbe(status));
        befund.nichtGespeichert = true;
        befund.nr = bericht.kabel;
        anzeige_.ergebnisZeigen(befund);
        break;
      }
      // The store's number is used only when the result was stored; a queued third cable shows 3,
      // its place in the series.
      const int nr = abgelegt.ablage == Ergebnisablage::Ablage::Gespeichert ? abgelegt.nr : 0;
      // serverVerloren stays set for the rest of the series once one result has gone to the queue.
      if (abgelegt.ablage == Ergebnisablage::Ablage::Warteschlange) {
        ++bericht.behalten;
        bericht.serverVerloren = true;
        anzeige_.serverZeigen(ablage_.lage());
      }
      if (befund.ergebnis == Kabelergebnis::OK) anzeige_.stueckzahlSetzen(anzeige_.stueckzahl() + 1);
      zeigen(status);
      befund.nr = nr > 0 ? nr : bericht.kabel;
      anzeige_.ergebnisZeigen(befund);
      // The limit is checked only after the cable was removed: with maxKabel 2 the loop ends once
      // the second cable is out.
      if (!schritte_.Aufnahme_Leer()) break;
      if (maxKabel > 0 && bericht.kabel >= maxKabel) {
        grenzeErreicht = true;
        break;
      }
      // Between two cables: a lost server is tried again and the queue
      // handed in once it is back.
      serverPflegen(&bericht);
    }
    // One more round after the loop, so wartend holds the queue as it stands at the end.
    serverPflegen(&bericht);
    // A step that fails while nobody ended the series: the tester stopped
    // answering (silent, short, wrong-size or damaged replies, port gone).
    // A result that could not be kept ended it too, the tester answering.
    bericht.testerVerloren = !grenzeErreicht && !schritte_.beendet() && !bericht.nichtGespeichert;
  }

  if (link_.Communication().isOpen()) link_.Communication().close();
  anzeige_.zyklenVerbergen();
  // Runs even when nothing started; the caller explains KeinBericht.
  bericht.protokoll = protokoll_.Pruefprotokoll_Generieren();
  bericht.protokollPfad = protokoll_.berichtPfad();
  anzeige_.laufEndet();
  return bericht;
}

// Does nothing without a server. nachgereicht adds up over the series, while wartend is
// overwritten with the latest count.
void Pruefungslauf::serverPflegen(Bericht* bericht) {
  if (!db_.gemeinsam().istServer()) return;
  const Ergebnisablage::Lage lage = ablage_.pflegen();
  bericht->nachgereicht += lage.nachgereicht;
  bericht->wartend = lage.wartend;
  anzeige_.serverZeigen(lage);
  // The list is compared only while the server is reachable.
  if (!lage.getrennt) listePruefen(bericht);
}

void Pruefungslauf::listePruefen(Bericht* bericht) {
  Datenbank& gemeinsam = db_.gemeinsam();
  const int projekt = state_.AktuelleProjektnummer;
  // Skipped without an open project or while no stand is known yet.
  if (!gemeinsam.istServer() || state_.SollStand < 0 || projekt <= 0) return;
  const QString platz = verlauf_.platz;
  Projektstand stand(gemeinsam, platz);
  // The shared database is muted for these reads and set back to its previous setting afterwards.
  const bool vorher = gemeinsam.setStumm(true);
  std::optional<Stand> jetzt = stand.lesen(projekt);
  bool geladen = false;
  // The list is loaded again only when the stored stand differs from the one being tested against;
  // the callback reports a lost connection as failure.
  if (jetzt && jetzt->nummer != state_.SollStand) {
    Verbindungsliste liste;
    jetzt = stand.mitStandLesen(projekt, [&] {
      liste = Verbindungsliste(Projekte(gemeinsam).verbindungen(projekt));
      return !gemeinsam.verbindungVerloren();
    });
    geladen = jetzt && Verbindungstabellen(db_.lokal()).ersetzen(Verbindungstabellen::Tabelle::Soll, liste);
  }
  gemeinsam.setStumm(vorher);
  // SollStand moves only after a successful replacement, so a failed load is tried again at the
  // next round.
  if (!geladen) return;
  state_.SollStand = jetzt->nummer;
  ++bericht->listeNeu;
  const bool de = state_.Sprache == 1;
  const QString wann = jetzt->zeit.toLocalTime().toString(de ? QStringLiteral("dd.MM.yyyy hh:mm:ss")
                                                             : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  anzeige_.listeNeuGeladen(
      de ? QStringLiteral("Die Liste von %1 wurde am Platz %2 geändert (%3); geprüft wird ab jetzt gegen die "
                          "geänderte Liste.")
               .arg(state_.AktuellerProjektname, jetzt->platz, wann)
         : QStringLiteral("The list of %1 was changed at bench %2 (%3); cables are judged against the changed "
                          "list from now on.")
               .arg(state_.AktuellerProjektname, jetzt->platz, wann));
}

// Empty when nothing was queued and nothing waits. Results still waiting win: behalten 3 with
// wartend 1 gives the out-of-reach text for 1 cable.
QString behalteneErgebnisseText(const Pruefungslauf::Bericht& b, int sprache) {
  if (b.behalten <= 0 && b.wartend <= 0) return {};
  const bool de = sprache == 1;
  if (b.wartend <= 0)
    return de ? QStringLiteral("Die Verbindung zum Server war unterbrochen. Die Ergebnisse von %1 %2 wurden "
                               "auf diesem Prüfplatz gehalten und sind jetzt an den Server übergeben.")
                    .arg(b.behalten)
                    .arg(b.behalten == 1 ? QStringLiteral("Kabel") : QStringLiteral("Kabeln"))
              : QStringLiteral("The connection to the server was lost. The results of %1 %2 were kept on "
                               "this bench and have now been handed to the server.")
                    .arg(b.behalten)
                    .arg(b.behalten == 1 ? QStringLiteral("cable") : QStringLiteral("cables"));
  return de ? QStringLiteral("Der Server ist nicht erreichbar.\nDie Ergebnisse von %1 %2 bleiben auf diesem "
                             "Prüfplatz gespeichert und werden übergeben, sobald der Server wieder "
                             "erreichbar ist.")
                  .arg(b.wartend)
                  .arg(b.wartend == 1 ? QStringLiteral("Kabel") : QStringLiteral("Kabeln"))
            : QStringLiteral("The server is out of reach.\nThe results of %1 %2 are kept on this bench and "
                             "handed to the server as soon as it can be reached again.")
                  .arg(b.wartend)
                  .arg(b.wartend == 1 ? QStringLiteral("cable") : QStringLiteral("cables"));
}

QString nichtGespeichertBoxText(const Pruefungslauf::Bericht& b, int sprache) {
  if (!b.nichtGespeichert) return {};
  // A blank reason is shown as "-"; b.kabel is the position of the cable that could not be kept.
  const QString grund = b.nichtGespeichertGrund.trimmed().isEmpty() ? QStringLiteral("-")
                                                                     : b.nichtGespeichertGrund.trimmed();
  return sprache == 1
             ? QStringLiteral("Das Ergebnis von Kabel %1 konnte nicht gespeichert werden:\n%2\n\n"
                              "Die Prüfung wurde beendet. Bitte prüfen Sie dieses Kabel noch einmal, "
                              "sobald der Fehler behoben ist.")
                   .arg(b.kabel)
                   .arg(grund)
             : QStringLiteral("The result of cable %1 could not be saved:\n%2\n\n"
                              "The test series has ended. Test this cable again once the fault is mended.")
                   .arg(b.kabel)
                   .arg(grund);
}
