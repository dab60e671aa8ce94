#pragma once

#include <QString>
#include <functional>
#include <optional>

class MessageSink;

// The data folder of a start: --data-dir when given, else the folder
// remembered at the first start (a settings file in the user's configuration
// folder), else the program's folder when it holds a database (a program
// folder copied with its data, the build tree). When the folder chosen so
// holds no database, the user is offered to create the delivered one in a
// folder of their choice.
struct DatenordnerOptionen {
  QString befehlszeile;       // --data-dir, empty when not given
  QString programmordner;     // the folder of the program
  QString einstellungsdatei;  // where the first start's folder is remembered
  QString heimordner;         // the user's home: the offered folder is HOME/R5D
};

// ~/.config/R5D-XP/R5D-XP.conf (XDG_CONFIG_HOME honoured).
QString standardEinstellungsdatei();

// The folder remembered at a first start, empty when none.
QString gemerkterDatenordner(const QString& einstellungsdatei);
bool datenordnerMerken(const QString& einstellungsdatei, const QString& ordner);

// Checks the folder a user named and readies it as a data folder: a folder
// that holds a database of this program is taken as it is; a folder without
// one gets the delivered database and Protokolle, written as `r5d init` does.
// Returns the refusal in the language (1 German, else English), empty on
// success. `ordner` is absolute.
QString datenordnerEinrichten(const QString& ordner, int sprache);

// A user's text for a folder: "~/x" and relative names are taken in the home folder.
QString ordnerAusEingabe(const QString& eingabe, const QString& heimordner);

// The question where the delivered database goes. Shows the offered folder; each
// OK goes through `annehmen` (empty text: accepted, else the refusal, shown
// while the question stays open). The accepted folder, or nothing on Cancel.
// The answers when the remembered data folder cannot be reached.
enum class Unerreichbar { Wiederholen, AndererOrdner, Beenden };

class DatenbankAnlegenFrage {
 public:
  virtual ~DatenbankAnlegenFrage() = default;
  virtual std::optional<QString> fragen(const QString& vorschlag, int sprache,
                                        const std::function<QString(const QString&)>& annehmen) = 0;
  // The folder remembered from an earlier start is gone or holds no database
  // (a network share not mounted): retry, choose another folder, or end.
  virtual Unerreichbar nichtErreichbar(const QString& ordner, int sprache) = 0;
};

// "Der Datenordner %1 ist nicht erreichbar." in the language (1 German, else English).
QString nichtErreichbarText(const QString& ordner, int sprache);

// The folder to start on, or nothing when there is none: the question was
// cancelled and "Datenbank nicht gefunden!" was shown, or the user ended the
// start when the remembered folder could not be reached. A remembered folder
// is never offered for creation: it is named as unreachable until it is back
// or another folder is chosen. A folder chosen in the question is remembered
// unless --data-dir named the folder of this start.
std::optional<QString> datenordnerFuerStart(const DatenordnerOptionen& o, DatenbankAnlegenFrage& frage,
                                            MessageSink& sink);
