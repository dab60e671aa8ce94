#include "testing/Pruefsteuerung.h"

#include "store/Datenbank.h"

#include <QDir>

#include "cable/Pruefzugang.h"
#include "common/AppState.h"
#include "common/MessageSink.h"
#include "link/EventPump.h"
#include "link/TesterLink.h"
#include "store/Meldungen.h"

namespace {

// The line after a series: the report's file, or why there is none.
QString berichtText(int sprache, const Pruefungslauf::Bericht& b, bool protokollAktiv) {
  const bool de = sprache == 1;
  switch (b.protokoll) {
    case Pruefprotokoll::Ergebnis::Geschrieben:
      return (de ? QStringLiteral("Prüfprotokoll geschrieben: %1")
                 : QStringLiteral("Test report written: %1"))
          .arg(QDir::toNativeSeparators(b.protokollPfad));
    case Pruefprotokoll::Ergebnis::GeschriebenRestWartet:
      return (de ? QStringLiteral(
                       "Prüfprotokoll geschrieben: %1; weitere Messungen warten auf den Server und kommen in "
                       "das nächste Prüfprotokoll.")
                 : QStringLiteral(
                       "Test report written: %1; more test records wait for the server and go into the next "
                       "test report."))
          .arg(QDir::toNativeSeparators(b.protokollPfad));
    case Pruefprotokoll::Ergebnis::WartetAufServer:
      return de ? QStringLiteral(
                      "Kein Prüfprotokoll geschrieben: die Messungen warten auf den Server; das Prüfprotokoll "
                      "wird geschrieben, sobald der Server sie hat.")
                : QStringLiteral(
                      "No test report written: the test records wait for the server; the test report will be "
                      "written once the server has them.");
    case Pruefprotokoll::Ergebnis::Fehlgeschlagen:
      return de ? QStringLiteral("Kein Prüfprotokoll geschrieben; die Messungen bleiben gespeichert.")
                : QStringLiteral("No test report written; the test records are kept.");
    case Pruefprotokoll::Ergebnis::KeinBericht:
      break;
  }
  if (!protokollAktiv)
    return de ? QStringLiteral("Kein Prüfprotokoll geschrieben: das Protokoll ist für dieses Projekt aus.")
              : QStringLiteral("No test report written: recording is off for this project.");
  return de ? QStringLiteral("Kein Prüfprotokoll geschrieben: keine Messungen.")
            : QStringLiteral("No test report written: no test records.");
}

// The box after a series that ended because the tester stopped answering.
void testerVerlorenMelden(Meldungen& meldungen, int sprache, int port) {
  const QString name = QStringLiteral("COM%1").arg(port);
  if (sprache == 1)
    meldungen.Box(QStringLiteral("Der Tester an %1 antwortet nicht mehr.").arg(name),
                  QStringLiteral("Verbindung zum Tester"), MsgFlags::Critical);
  else
    meldungen.Box(QStringLiteral("The tester on %1 stopped answering.").arg(name),
                  QStringLiteral("Tester connection"), MsgFlags::Critical);
}

}  // namespace

Pruefsteuerung::Pruefsteuerung(Datenbanken db, AppState& state, Meldungen& meldungen, EventPump& pump,
                               std::function<Pruefzugang*()> zugang, QObject* parent)
    : QObject(parent),
      db_(db),
      state_(state),
      meldungen_(meldungen),
      pump_(pump),
      zugang_(std::move(zugang)) {}

Pruefsteuerung::~Pruefsteuerung() = default;

Pruefungslauf::Bericht Pruefsteuerung::laufen(Herkunft herkunft) {
  Pruefzugang* z = zugang_ ? zugang_() : nullptr;
  if (!z || laeuft_) return {};
  // Refused while another operation holds the tester, before anything here changes.
  TesterBelegung belegung = z->pruefLink().belegen(TesterVorgang::Pruefung);
  if (!belegung) {
    Pruefungslauf::Bericht abgelehnt;
    abgelehnt.abgelehnt = true;
    return abgelehnt;
  }
  // The series borrows the editor's port, link and diagram: whatever would
  // unload the editor or end the program is held until the series has
  // ended, including message boxes shown between two waits.
  EventPump::WaitScope halten(pump_);
  laeuft_ = true;
  nichtGespeichert_ = false;
  listeHinweis_.clear();
  herkunft_ = herkunft;
  if (ausEditor())
    z->pruefEditorMenuesVerbergen();  // the main window's menus take the bar
  else
    z->pruefMenuesSperren();
  z->pruefLaufBeginnt();
  statuszeileSetzen(QString());
  emit laufBegonnen(herkunft);

  Pruefungslauf lauf(db_, z->pruefLink(), meldungen_, state_, *this, herkunft);
  const Pruefungslauf::Bericht bericht = lauf.Pruefung(std::move(belegung));
  nichtGespeichert_ = bericht.nichtGespeichert;
  // The series has ended: the file alone (a copy taken for a backup) holds
  // its results from here on, not only the write-ahead log beside it.
  db_.lokal().sichern();

  // The measured cable leaves the diagram and the working list; the switch
  // between measured and nominal goes with it.
  z->pruefLaufEndet();
  ansichtSetzen(Ansicht::Soll, false);
  // The report's line; a list loaded again during the series is told with it.
  statuszeileSetzen(listeHinweis_.isEmpty()
                        ? berichtText(state_.Sprache, bericht, state_.ProtokollAktiv)
                        : berichtText(state_.Sprache, bericht, state_.ProtokollAktiv) + QStringLiteral("  ") +
                              listeHinweis_);
  z->pruefEditorMenuesZeigen();
  // However the series ended, the editor's menus are usable again: after a
  // lost tester the operator may want another port.
  z->pruefMenuesFreigeben(true);
  emit laufBeendet(herkunft);
  if (bericht.testerVerloren) {
    emit testerVerloren(bericht.port);
    testerVerlorenMelden(meldungen_, state_.Sprache, bericht.port);
  }
  // A result nothing could keep ended the series: said in a box, after the
  // verdict marked so.
  const QString verloren = nichtGespeichertBoxText(bericht, state_.Sprache);
  if (!verloren.isEmpty())
    meldungen_.Box(verloren,
                   state_.Sprache == 1 ? QStringLiteral("Ergebnis nicht gespeichert")
                                       : QStringLiteral("Result not saved"),
                   MsgFlags::Critical);
  // Results still waiting for the server: one box, however many statements
  // failed. Those handed in during the series are told on the status line.
  if (bericht.wartend > 0) {
    meldungen_.Box(
        behalteneErgebnisseText(bericht, state_.Sprache),
        state_.Sprache == 1 ? QStringLiteral("Verbindung zum Server") : QStringLiteral("Server connection"),
        MsgFlags::Exclamation);
  } else if (bericht.behalten > 0) {
    statuszeileSetzen(statuszeile_ + QStringLiteral("  ") + behalteneErgebnisseText(bericht, state_.Sprache));
  }
  laeuft_ = false;
  return bericht;
}

void Pruefsteuerung::beenden() {
  state_.PruefungBeendet = true;
  ansichtSetzen(ansicht_, false);
  if (Pruefzugang* z = zugang_ ? zugang_() : nullptr) z->pruefMenuesFreigeben(false);
}

void Pruefsteuerung::plus() { stueckzahlSetzen(stueckzahl_ + 1); }

void Pruefsteuerung::minus() {
  if (stueckzahl_ == 0) return;
  stueckzahlSetzen(stueckzahl_ - 1);
}

void Pruefsteuerung::zuruecksetzen() {
  if (meldungen_.Meldung_Abfragen(29, 43, 276) != MsgAnswer::No) stueckzahlSetzen(0);
}

void Pruefsteuerung::ansichtUmschalten() {
  if (!umschaltbar_) return;
  const Ansicht neu = ansicht_ == Ansicht::Ist ? Ansicht::Soll : Ansicht::Ist;
  ansichtSetzen(neu, true);
  Pruefzugang* z = zugang_ ? zugang_() : nullptr;
  if (!z) return;
  if (neu == Ansicht::Ist)
    z->pruefIstAnzeigen();
  else
    z->pruefSollAnzeigen();
}

void Pruefsteuerung::statusZeigen(Kabelstatus zustand, const QString& text, const QColor& farbe) {
  status_ = zustand;
  emit statusGeaendert(zustand, text, farbe);
}

void Pruefsteuerung::listeNeuGeladen(const QString& text) {
  listeHinweis_ = text;
  statuszeileSetzen(text);
}

void Pruefsteuerung::serverZeigen(const Ergebnisablage::Lage& lage) { emit serverlageGeaendert(lage); }

void Pruefsteuerung::zyklenZeigen(int zyklen) { emit zyklenGeaendert(zyklen); }

void Pruefsteuerung::zyklenVerbergen() { emit zyklenVerborgen(); }

void Pruefsteuerung::stueckzahlSetzen(int n) {
  stueckzahl_ = n;
  emit stueckzahlGeaendert(n);
}

void Pruefsteuerung::kabelErwartet() {
  // From the editor the switch is never offered.
  ansichtSetzen(Ansicht::Soll, false);
  if (Pruefzugang* z = zugang_ ? zugang_() : nullptr) z->pruefMessverbindungenLoeschen();
}

void Pruefsteuerung::ergebnisZeigen(const Kabelbefund& befund) {
  const bool schlecht = befund.ergebnis != Kabelergebnis::OK;
  // After a defect in a series from the strip the measured connections may
  // be swapped for the nominal ones; after a loose contact they may not.
  if (schlecht) ansichtSetzen(Ansicht::Ist, !ausEditor() && befund.ergebnis == Kabelergebnis::Defekt);
  emit befundGemeldet(befund);
  if (!schlecht) return;
  if (Pruefzugang* z = zugang_ ? zugang_() : nullptr) z->pruefIstAnzeigen();
}

void Pruefsteuerung::ansichtSetzen(Ansicht ansicht, bool umschaltbar) {
  if (ansicht == ansicht_ && umschaltbar == umschaltbar_) return;
  ansicht_ = ansicht;
  umschaltbar_ = umschaltbar;
  emit ansichtGeaendert(ansicht, umschaltbar);
}

void Pruefsteuerung::statuszeileSetzen(const QString& text) {
  statuszeile_ = text;
  emit statuszeileGeaendert(text);
}
