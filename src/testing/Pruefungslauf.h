#pragma once

#include <QString>
#include <functional>

#include "link/TesterBelegung.h"
#include "store/Datenbanken.h"
#include "testing/Pruefanzeige.h"
#include "testing/Pruefprotokoll.h"
#include "testing/Pruefschritte.h"
#include "testing/Pruefverlauf.h"

class Datenbank;
class Meldungen;
class TesterLink;
struct AppState;

// A test series: open the tester, send its settings, then test cable after
// cable until a step fails (the user ended the series, the tester stopped
// answering, the port went away), close the port and write the report.
// The main window, the editor and `r5d test` all run it.
class Pruefungslauf {
 public:
  // Started from the main window: the piece counter starts at 0 and the
  // status field shows each result. From the editor: the counter goes on
  // and results only reach ergebnisZeigen.
  enum class Herkunft { Hauptfenster, Editor };

  // Settings and working lists in db.lokal(); test records, history and
  // projects in db.gemeinsam().
  Pruefungslauf(Datenbanken db, TesterLink& link, Meldungen& meldungen, AppState& state,
                Pruefanzeige& anzeige, Herkunft herkunft = Herkunft::Hauptfenster);

  struct Bericht {
    bool gestartet = false;  // the start steps passed and cables were awaited
    int kabel = 0;           // cables judged
    Pruefprotokoll::Ergebnis protokoll = Pruefprotokoll::Ergebnis::KeinBericht;
    QString protokollPfad;
    // The series ended because the tester stopped answering (no reply, short
    // or damaged replies, the port went away), not by the user or the limit.
    bool testerVerloren = false;
    int port = 0;  // the port of the series (1 to 16), 0 when none was opened
    // Another operation held the tester: the series did not start and
    // changed nothing (no display, no flag, no report).
    bool abgelehnt = false;
    // The connection to the server was lost during the series; the series
    // went on with the bench's queue.
    bool serverVerloren = false;
    // Cables whose results went to the bench's queue during the series.
    int behalten = 0;
    // Results the bench handed to the server during the series (its own and
    // older ones), and those still waiting in its queue at the end.
    int nachgereicht = 0;
    int wartend = 0;
    // The last cable's result could be neither stored nor queued: its
    // verdict was shown as not kept and the series ended there.
    bool nichtGespeichert = false;
    QString nichtGespeichertGrund;
    // Times the nominal list was loaded again during the series because
    // another bench saved the project.
    int listeNeu = 0;
  };

  // Runs the series to its end. Nothing of it is left open afterwards. The
  // series holds the link throughout: `belegung` when the caller acquired it
  // already (a window refuses before it rearranges itself), else taken here;
  // while another operation holds it the series is refused with a box.
  Bericht Pruefung(TesterBelegung belegung = {});

  // Ends the series after this many cables (each after its removal); 0: no limit.
  int maxKabel = 0;

  Pruefschritte& schritte() { return schritte_; }
  Pruefprotokoll& protokoll() { return protokoll_; }
  Pruefverlauf& verlauf() { return verlauf_; }

 private:
  // The start steps; *port is the port once it opened.
  bool starten(int zyklen, int* port);
  // Between two cables: looks after the server link and shows how it stands,
  // and judges the next cable against the project's list as stored now.
  void serverPflegen(Bericht* bericht);
  void listePruefen(Bericht* bericht);

  Datenbanken db_;
  TesterLink& link_;
  AppState& state_;
  Pruefanzeige& anzeige_;
  Herkunft herkunft_;
  Pruefschritte schritte_;
  Pruefprotokoll protokoll_;
  Pruefverlauf verlauf_;
  Ergebnisablage ablage_;
};

// What the operator is told after a series whose results the bench kept
// for the server (empty when it kept none), in the language `sprache`.
QString behalteneErgebnisseText(const Pruefungslauf::Bericht& bericht, int sprache);
// The box after a series that ended because a result could not be kept
// (empty otherwise).
QString nichtGespeichertBoxText(const Pruefungslauf::Bericht& bericht, int sprache);
