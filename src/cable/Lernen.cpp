/*
 * Learns a cable from the tester. The public entry takes or reuses the link reservation, locks the
 * display and runs lernen. lernen sends the settings and start commands, clears the working tables
 * and reads the partner table the configured number of times, each read replacing the working
 * list. It then searches for stored cables with equal connections, and the user may take one over.
 * Cleanup and the redraw stay in the entry, so they happen whatever lernen returns.
 */
#include "cable/Lernen.h"

#include "cable/TesterAnbindung.h"
#include "cable/TesterAnzeige.h"
#include "common/AppState.h"
#include "common/MessageSink.h"
#include "link/Frames.h"
#include "link/Hex.h"
#include "link/Parameterbefehl.h"
#include "link/TesterLink.h"
#include "store/Datenbank.h"
#include "store/Einstellungen.h"
#include "store/Meldungen.h"
#include "store/Messzeilen.h"

namespace {
const QByteArray Stx(1, Ctl::STX);
}

// Only the low byte counts: 261 (0x105) gives 5 reads, and 256 gives 0 and so 1 read.
int KabelLernen::Leseanzahl(int pruefzyklen) {
  const int n = pruefzyklen & 0xFF;
  return n == 0 ? 1 : n;
}

QString KabelLernen::UnterschiedText(int sprache) {
  if (sprache == 1)
    return QStringLiteral(
        "Die Lesungen des Kabels waren nicht alle gleich; übernommen wurde die letzte. Vermutlich hat das Kabel "
        "einen Wackelkontakt. Bitte Kabel und Stecker prüfen und das Kabel erneut lernen.");
  return QStringLiteral(
      "The readings of the cable were not all the same; the last one was kept. The cable probably has a loose "
      "contact. Please check the cable and its connectors and learn it again.");
}

KabelLernen::Ergebnis KabelLernen::mnuKabelLernen_Click(std::optional<int> lesungen) {
  return mnuKabelLernen_Click(TesterBelegung(), lesungen);
}

KabelLernen::Ergebnis KabelLernen::mnuKabelLernen_Click(TesterBelegung belegung,
                                                        std::optional<int> lesungen) {
  // When the given reservation is empty it is taken here; if that fails too, the call returns at
  // once with abgelehnt set and nothing else changed.
  if (!belegung) belegung = link_.belegen(TesterVorgang::Lernen);
  if (!belegung) {
    Ergebnis abgelehnt;
    abgelehnt.abgelehnt = true;
    return abgelehnt;
  }
  Q_ASSERT(belegung.link() == &link_);
  anzeige_.Sanduhr(true);
  anzeige_.Menues_Sperren();
  const Ergebnis e = lernen(lesungen);
  // Final step, on every path.
  anzeige_.ZyklusCounterZeigen(false);
  anzeige_.Sanduhr(false);
  anzeige_.Menues_Freigeben();
  link_.setTimer100Enabled(false);
  belegung.freigeben();
  // Last of all: the display redraws from the list the run left.
  if (e.gelernt) {
    // A project taken from the finder stores exactly this list.
    if (!e.projektUebernommen) anzeige_.ArbeitslisteGeaendert();
    anzeige_.ListeNeuLaden();
  }
  return e;
}

KabelLernen::Ergebnis KabelLernen::lernen(std::optional<int> lesungen) {
  Ergebnis e;
  // Every early return leaves gelernt false and lesungen at the count reached; the caller still
  // restores the display and frees the link.
  if (!link_.Schnittstelle_Oeffnen()) return e;
  const std::optional<Einstellungen> einstellungen = Einstellungen::laden(db_);
  if (!einstellungen) return e;
  const int anzahl = lesungen ? *lesungen : Leseanzahl(einstellungen->Pruefzyklen);
  if (!link_.Befehl_Senden(Parameterbefehl(Testereinstellungen_Aus(*einstellungen)), 1)) return e;
  if (!link_.Befehl_Senden(Stx + "IK", 1)) return e;
  if (!link_.Tester_Pruefen()) {
    anzeige_.ZurueckButtonZeigen();
    return e;
  }
  if (!link_.Befehl_Senden(Stx + "CE", 1)) return e;

  // Both working tables are emptied in one transaction before the first read, so a run that fails
  // later leaves them empty or holding only its own reads.
  if (!db_.transaction([&] {
        return db_.exec(QStringLiteral("DELETE FROM Verbindungen_Temp")) &&
               db_.exec(QStringLiteral("DELETE FROM Verbindungen_Temp_Old"));
      }))
    return e;
  anzeige_.ZyklusCounterZeigen(true);
  anzeige_.ZyklusCounterSetzen(0);

  std::optional<PartnerTable> vorige;
  for (int i = 1; i <= anzahl; ++i) {
    if (!link_.Befehl_Senden(Stx + "GI", 390)) return e;
    const PartnerTable lesung = partnerTableFromFrame(link_.lastReply());
    // Each read replaces the working list and its copy together; no
    // transaction stays open across the next exchange.
    const bool ok = db_.transaction([&] {
      if (!Messzeilen(db_).ersetzen(Messzeilen::Tabelle::Arbeitsliste, connectionRows(lesung))) return false;
      return db_.exec(QStringLiteral("DELETE FROM Verbindungen_Temp_Old")) &&
             db_.exec(QStringLiteral("INSERT INTO Verbindungen_Temp_Old SELECT * FROM Verbindungen_Temp"));
    });
    if (!ok) return e;
    // Only neighbouring reads are compared; any change marks the run, and the last read stays in
    // the table.
    if (vorige && *vorige != lesung) e.unterschiedlich = true;
    vorige = lesung;
    e.lesungen = i;
    anzeige_.ZyklusCounterSetzen(i);
  }

  e.gleicheKabel = Kabelsuche(beide_).GleicheKabelSuchen();
  e.gelernt = true;
  // The hourglass goes off before the boxes and the choice dialog, which wait for the user.
  anzeige_.Sanduhr(false);
  Meldungen& meldungen = meldungen_;
  meldungen.Meldung_Anzeigen(23, 39, MsgFlags::Information);
  if (e.unterschiedlich)
    meldungen.Box(UnterschiedText(state_.Sprache), meldungen.request(23, 39, 0).title, MsgFlags::Exclamation);
  if (!e.gleicheKabel.empty()) {
    // ProjektGewaehlt is cleared before the choice of an equal cable is offered.
    state_.ProjektGewaehlt = false;
    const std::optional<GleichesKabel> wahl = anzeige_.GleicheKabelWaehlen(e.gleicheKabel);
    if (wahl && Kabelsuche(beide_).ProjektUebernehmen(wahl->Projektnummer, state_)) {
      e.projektUebernommen = true;
      anzeige_.FormnameAendern();
    }
  }
  return e;
}
