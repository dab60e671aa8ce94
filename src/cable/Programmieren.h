#pragma once

#include <QByteArray>
#include <optional>
#include <vector>

#include "common/Contact.h"
#include "link/Parameterbefehl.h"
#include "link/TesterBelegung.h"

class Datenbank;
class Meldungen;
class TesterLink;
class TesterAnzeige;
struct AppState;

// Reading the settings and the stored list out of the tester, and
// programming it with the settings row and a connection list. The menu
// entries' work without the window.
class TesterProgrammierung {
 public:
  TesterProgrammierung(Datenbank& db, AppState& state, Meldungen& meldungen, TesterLink& link,
                       TesterAnzeige& anzeige)
      : db_(db), state_(state), meldungen_(meldungen), link_(link), anzeige_(anzeige) {}

  // Partner table of a list as 384 hex digits: every test point names the
  // lowest point of its group of joined contacts, that point itself.
  static QByteArray KabelverbindungenBerechnen(const std::vector<ConnectionRow>& rows);
  // ... of the working list Verbindungen_Temp.
  QByteArray KabelverbindungenBerechnen();

  // Each operation below holds the link from its start to its end: the
  // `belegung` its caller acquired already, else one taken here. While
  // another operation holds the link it is refused with a box, asks
  // nothing and touches nothing, and returns false.

  // Menu entry: asks first (No opens no port), then programs the settings
  // row and the working list.
  bool mnuR5DProgrammieren_Click(TesterBelegung belegung = {});

  // Programs the settings row and `tabelle` (384 hex digits; the working
  // list's when not given) without asking. `gesendet` receives the settings
  // sent in "B".
  bool Programmieren(const std::optional<QByteArray>& tabelle = std::nullopt,
                     Testereinstellungen* gesendet = nullptr);

  // Menu entry: reads the tester's settings and stored list into the
  // settings row and the working list, then has the editor reloaded (the
  // last step). `gelesen` receives the settings as stored.
  bool mnuKabeltesterauslesen_Click(Testereinstellungen* gelesen = nullptr);
  bool mnuKabeltesterauslesen_Click(TesterBelegung belegung, Testereinstellungen* gelesen = nullptr);

 private:
  // The held belegung, or one taken now (empty after a refusal).
  TesterBelegung halten(TesterBelegung belegung, TesterVorgang vorgang);
  bool programmierenGehalten(const std::optional<QByteArray>& tabelle, Testereinstellungen* gesendet);
  bool programmieren(const std::optional<QByteArray>& tabelle, Testereinstellungen* gesendet);
  bool auslesen(Testereinstellungen* gelesen);
  void abschliessen();

  Datenbank& db_;
  AppState& state_;
  Meldungen& meldungen_;
  TesterLink& link_;
  TesterAnzeige& anzeige_;
};
