#pragma once

#include <QObject>

#include "common/Verbindungsliste.h"

class Datenbank;

// The editor's working list (the table Verbindungen_Temp) as its window
// shows it. Every change of the working list that the window must show goes
// through here and ends in changed(); the window redraws its diagram from
// liste() in place, so the same window shows the new list.
class Kabelmodell : public QObject {
  Q_OBJECT
 public:
  explicit Kabelmodell(Datenbank& db, QObject* parent = nullptr);

  // The list as last read: the normalised working table (the star form).
  const Verbindungsliste& liste() const { return liste_; }
  // False when the last read failed: the window then shows no lines.
  bool gelesen() const { return gelesen_; }

  // Normalises the working table and reads it back (one transaction); then
  // changed(). False, with an empty list, when a statement failed.
  bool neuLesen();
  // Shows no list (a load failed); changed().
  void leeren();

 signals:
  void changed();

 private:
  Datenbank& db_;
  Verbindungsliste liste_;
  bool gelesen_ = false;
};
