/*
 * Drives the tester over `link_` in two directions: it programs the tester with the stored
 * settings and a partner table, and it reads the tester's settings and stored table back into the
 * settings row and the working list. Every public entry first secures the link through `halten`,
 * then shows the hourglass and locks the menus around the work, and `abschliessen` undoes both and
 * switches off the link's Timer100 after success or failure alike. Programming sends IK, checks
 * the tester, sends the parameter command, waits, then sends "A" with the table and its checksum.
 * Reading sends IK, EG for the settings and DF for the table, and stores both in one transaction.
 */
#include "cable/Programmieren.h"

#include "cable/Kontaktgruppen.h"
#include "cable/TesterAnbindung.h"
#include "cable/TesterAnzeige.h"
#include "cable/Verbindungslisten.h"
#include "common/AppState.h"
#include "common/MessageSink.h"
#include "link/Frames.h"
#include "link/Hex.h"
#include "link/TesterLink.h"
#include "store/Datenbank.h"
#include "store/Einstellungen.h"
#include "store/Meldungen.h"
#include "store/Messzeilen.h"

namespace {
// One STX byte that starts every command sent to the tester here.
const QByteArray ProgStx(1, Ctl::STX);
}

QByteArray TesterProgrammierung::KabelverbindungenBerechnen(const std::vector<ConnectionRow>& rows) {
  // The lowest point of each group, not the first row's start: a chain or
  // a star rooted elsewhere still programs what the tester would measure.
  return partnertabelleHex(Kontaktgruppen(rows).partnertabelle());
}

// Reads the working list by its table name and hands its rows to the static overload.
QByteArray TesterProgrammierung::KabelverbindungenBerechnen() {
  return KabelverbindungenBerechnen(Verbindungslisten(db_).zeilen(QStringLiteral("Verbindungen_Temp")));
}

// Called after both programming and reading, whatever they returned, so the hourglass, the menus
// and the timer are never left in their busy state.
void TesterProgrammierung::abschliessen() {
  anzeige_.Sanduhr(false);
  anzeige_.Menues_Freigeben();
  link_.setTimer100Enabled(false);
}

// An empty `belegung` means the caller holds nothing, so one is taken now for `vorgang`. An empty
// result means the link was refused. The assertion checks that a passed-in belegung belongs to
// this link.
TesterBelegung TesterProgrammierung::halten(TesterBelegung belegung, TesterVorgang vorgang) {
  if (!belegung) belegung = link_.belegen(vorgang);
  Q_ASSERT(!belegung || belegung.link() == &link_);
  return belegung;
}

bool TesterProgrammierung::mnuR5DProgrammieren_Click(TesterBelegung belegung) {
  // Refused before the question: a busy tester is not offered for programming.
  const TesterBelegung gehalten = halten(std::move(belegung), TesterVorgang::Programmieren);
  if (!gehalten) return false;
  // With DefaultButton2 the default answer is No, and No returns false before any port is opened.
  if (meldungen_.Meldung_Abfragen(
          27, 40, MsgFlags::YesNo | MsgFlags::Question | MsgFlags::DefaultButton2) == MsgAnswer::No)
    return false;
  // `gehalten` stays in scope until this call returns, so the belegung is kept through the whole
  // programming run.
  return programmierenGehalten(std::nullopt, nullptr);
}

bool TesterProgrammierung::Programmieren(const std::optional<QByteArray>& tabelle,
                                         Testereinstellungen* gesendet) {
  const TesterBelegung gehalten = halten({}, TesterVorgang::Programmieren);
  if (!gehalten) return false;
  return programmierenGehalten(tabelle, gesendet);
}

bool TesterProgrammierung::programmierenGehalten(const std::optional<QByteArray>& tabelle,
                                                 Testereinstellungen* gesendet) {
  anzeige_.Sanduhr(true);
  anzeige_.Menues_Sperren();
  const bool ok = programmieren(tabelle, gesendet);
  abschliessen();
  return ok;
}

bool TesterProgrammierung::programmieren(const std::optional<QByteArray>& tabelle,
                                         Testereinstellungen* gesendet) {
  // Each step returns false at its first failure, and later steps are skipped. The caller still
  // runs `abschliessen`.
  if (!link_.Schnittstelle_Oeffnen()) return false;
  if (!link_.Befehl_Senden(ProgStx + "IK", 1)) return false;
  if (!link_.Tester_Pruefen()) return false;
  const std::optional<Einstellungen> e = Einstellungen::laden(db_);
  if (!e) return false;
  const Testereinstellungen t = Testereinstellungen_Aus(*e);
  if (!link_.Befehl_Senden(Parameterbefehl(t), 1)) return false;
  link_.Warten(2);
  // The frame is STX, "A" and the table, which is the given one or else one computed from the
  // working list. `Pruefsumme` is then taken over that whole text and appended.
  QByteArray text = ProgStx + "A" + (tabelle ? *tabelle : KabelverbindungenBerechnen());
  text += Pruefsumme(text);
  if (!link_.Befehl_Senden(text, 1)) return false;
  // The caller gets the settings as sent, except that Pruefzyklen is passed through
  // `gueltigePruefzyklen`.
  if (gesendet) {
    *gesendet = t;
    gesendet->Pruefzyklen = gueltigePruefzyklen(t.Pruefzyklen);
  }
  // Turned off before the information box; `abschliessen` turns it off again afterwards.
  anzeige_.Sanduhr(false);
  meldungen_.Meldung_Anzeigen(24, 40, MsgFlags::Information);
  return true;
}

bool TesterProgrammierung::mnuKabeltesterauslesen_Click(Testereinstellungen* gelesen) {
  return mnuKabeltesterauslesen_Click(TesterBelegung(), gelesen);
}

bool TesterProgrammierung::mnuKabeltesterauslesen_Click(TesterBelegung belegung,
                                                        Testereinstellungen* gelesen) {
  TesterBelegung gehalten = halten(std::move(belegung), TesterVorgang::Auslesen);
  if (!gehalten) return false;
  anzeige_.Sanduhr(true);
  anzeige_.Menues_Sperren();
  const bool ok = auslesen(gelesen);
  abschliessen();
  // The link is released before the editor reloads, so the reload does not run with the link still
  // held.
  gehalten.freigeben();
  // Last of all: the display redraws from the list the run left.
  if (ok) {
    anzeige_.ArbeitslisteGeaendert();
    anzeige_.ListeNeuLaden();
  }
  return ok;
}

bool TesterProgrammierung::auslesen(Testereinstellungen* gelesen) {
  if (!link_.Schnittstelle_Oeffnen()) return false;
  if (!link_.Befehl_Senden(ProgStx + "IK", 1)) return false;
  if (!link_.Befehl_Senden(ProgStx + "EG", 14)) return false;
  // Short replies are tolerated: any byte beyond the decoded length reads as 0.
  const QByteArray bytes = Hex_Dekodieren(link_.lastReply());
  const auto byte = [&](int i) {
    return i < bytes.size() ? static_cast<std::uint8_t>(bytes.at(i)) : std::uint8_t(0);
  };
  const Testereinstellungen t = Einstellungen_Dekodieren(byte(0), byte(1));
  if (!link_.Befehl_Senden(ProgStx + "DF", 390)) return false;
  // The DF reply is parsed into a partner table, and `connectionRows` turns it into the rows
  // stored below.
  const PartnerTable tabelle = partnerTableFromFrame(link_.lastReply());

  // The list and the settings are replaced together or not at all.
  const bool ok = db_.transaction([&] {
    // Partner bytes outside 1..192 give no row.
    return Messzeilen(db_).ersetzen(Messzeilen::Tabelle::Arbeitsliste, connectionRows(tabelle)) &&
           Einstellungen::testerwerteSpeichern(db_, t.Language, t.Pruefzyklen, t.Hupe, t.LangeKabel);
  });
  // On failure the transaction returned false, so `gelesen` is left untouched and no box is shown.
  if (!ok) return false;
  if (gelesen) *gelesen = t;
  anzeige_.Sanduhr(false);
  meldungen_.Meldung_Anzeigen(25, 41, MsgFlags::Information);
  return true;
}
