#pragma once

class TesterLink;

// What a test series needs of the editor window: its tester link (port,
// tick and replies), its diagram and its menus. The series borrows them
// while it runs; the main window keeps the editor alive meanwhile.
class Pruefzugang {
 public:
  virtual ~Pruefzugang() = default;

  virtual TesterLink& pruefLink() = 0;

  // The measured connections of the last cable leave the diagram.
  virtual void pruefMessverbindungenLoeschen() = 0;
  // Verbindungen_Aktuell (or Wackelkontakte after a loose contact) drawn in
  // the diagram / Verbindungen_Soll drawn in the diagram.
  virtual void pruefIstAnzeigen() = 0;
  virtual void pruefSollAnzeigen() = 0;

  // A series from the main window: port, extras, back, save as and open are
  // disabled; "Prüfung Ende" enables all of them but save as again, and the
  // end of every series all of them with save as (always within the rights
  // of the tester logged in), so the operator can choose another port.
  virtual void pruefMenuesSperren() = 0;
  virtual void pruefMenuesFreigeben(bool mitSpeichernUnter) = 0;

  // A series from the editor's own menu: its menus leave the menu bar while
  // it runs and come back at its end.
  virtual void pruefEditorMenuesVerbergen() = 0;
  virtual void pruefEditorMenuesZeigen() = 0;

  // Start and end of every series, from either window. While it runs the
  // list cannot be stored, replaced, programmed or edited at the pins; at
  // its end the working list is the nominal list again (or the unsaved
  // edits it held at the start) and the diagram shows it: a measured cable
  // never stays behind as the cable's definition.
  virtual void pruefLaufBeginnt() = 0;
  virtual void pruefLaufEndet() = 0;
};
