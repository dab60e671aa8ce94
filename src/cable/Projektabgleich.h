#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "store/Projektbelegung.h"
#include "store/Projektstand.h"

class Datenbank;
class Meldungen;
struct AppState;
struct Messverbindungen;

// The editor's open project among several benches that share one database:
// while the editor has it open it is registered as open at this bench (no
// other bench deletes it), and saving it never silently replaces what
// another bench saved since it was opened here: the user is asked whether to
// keep this bench's list ("Meine behalten") or take the other bench's
// ("Ihre übernehmen"). On the local file (one bench) every save goes through
// as it always did.
class Projektabgleich {
 public:
  enum class Ergebnis {
    Gespeichert,  // this bench's list is stored and is the nominal list
    Uebernommen,  // the other bench's stored list is the working and nominal list now
    NichtGespeichert
  };

  // `gemeinsam`: the projects and their stored lists; `lokal`: the working
  // lists. `state` gives the language and the bench's name.
  Projektabgleich(Datenbank& gemeinsam, Datenbank& lokal, Meldungen& meldungen, AppState& state);

  // The editor has opened the project (the project dialog loaded its stored
  // list into the working list): registered as open here, and its stamp
  // taken together with the stored list the working list now holds.
  void geoeffnet(int projektnummer);
  // The editor no longer has it open.
  void geschlossen();
  int projekt() const { return belegung_.belegt(); }

  // Saves what the diagram shows as the project's list and makes the stored
  // list the nominal one; asks when another bench saved the project since.
  Ergebnis speichern(int projektnummer, const Messverbindungen& listen);

  // Another bench saved the project since the editor loaded it: the newer
  // stamp (who saved it and when); nullopt when the editor holds the newest
  // list, on the local file, or when the stamp cannot be read.
  std::optional<Stand> fremdGespeichert();
  // Loads the stored list as the working and the nominal list, with its stamp.
  bool neuLaden(int projektnummer);
  // The box when the editor regains focus after another bench saved the
  // project: loaded (no unsaved changes here), or the question.
  static QString neuGeladenText(bool englisch, const QString& platz, const QDateTime& zeit);
  static QString neuLadenFrage(bool englisch, const QString& platz, const QDateTime& zeit);

  // Texts of the box (exact, for the tests).
  static QString titel(bool englisch);
  static QString text(bool englisch, const QString& platz, const QDateTime& zeit);
  static QString meineBehalten(bool englisch);
  static QString ihreUebernehmen(bool englisch);

 private:
  QString platz() const;
  // Loads the stored list into the working list with the stamp it was read at.
  bool ladenMitStand(int projektnummer);
  // The stored list becomes the nominal list Verbindungen_Soll.
  bool sollAusGespeichertem(int projektnummer);

  Datenbank& gemeinsam_;
  Datenbank& lokal_;
  Meldungen& meldungen_;
  AppState& state_;
  Projektbelegung belegung_;
  std::optional<qint64> stand_;  // the stamp of what the editor holds
};
