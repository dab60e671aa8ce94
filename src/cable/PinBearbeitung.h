#pragma once

#include <QColor>
#include <Qt>
#include <functional>
#include <optional>
#include <vector>

#include "common/Contact.h"
#include "store/Verbindungstabellen.h"

class Datenbank;
class Schaltbild;
struct AppState;

// Editing the working list Verbindungen_Temp by clicking pins of the diagram,
// and marking the connections of a pin. A left click selects a first pin (it
// turns red); a left click on a second pin adds the connection between the
// two, or removes it when it exists, and redraws the normalised list; a
// click on the same pin again cancels. A middle click highlights the pin's
// group of joined contacts (red pins and stubs, ColorRed) or removes the
// highlights, and blocks editing clicks until a left click arrives while no
// highlight was drawn last. The right button shows a pin's group the same
// way without blocking; the next left click takes it away. Only the administrator changes anything, and
// nothing happens while the piece counter of a test run is shown.
class PinBearbeitung {
 public:
  struct Anbindung {
    // True while the main window's piece counter is shown (a test run).
    std::function<bool()> stueckzaehlerSichtbar;
    // The list was changed by a click: "Speichern" becomes available.
    std::function<void()> aenderungMelden;
    // Both connector panels are to be painted again.
    std::function<void()> neuZeichnen;
    // A mouse press was handled: KlickSperre or RotMarkiert may have changed.
    std::function<void()> sperreGeaendert;
  };

  PinBearbeitung(Datenbank& db, AppState& state, Schaltbild& bild, Anbindung anbindung = {});

  // Pin1_MouseDown / Pin2_MouseDown: a mouse button pressed on pin p of connector c.
  void PinMouseDown(int c, int p, Qt::MouseButton button);

  void ExecuteMouseDownCommand(int c, int p, Qt::MouseButton button);
  void CheckPinClick(int c, int p);
  // Highlights the connections of the pin's group, or removes all highlights.
  void ShowConnectionConn(int c, int p);
  // Right button, on either connector: shows the pin's group of joined
  // contacts in red (pins, stubs, ColorRed) until the next click; a right
  // click on a pin of the shown group takes the marks away, on another pin
  // shows that pin's group instead. Left clicks stay free.
  void VerbindungenAnzeigen(int c, int p);

  // Selection state.
  bool ErsterPinGewaehlt = false;
  int ErsterConn = 0, ErsterPin = 0;
  int ZweiterConn = 0, ZweiterPin = 0;
  bool KlickSperre = false;
  bool RotMarkiert = false;

  // A working-list row with its row identity.
  using Zeile = Verbindungstabellen::Arbeitszeile;

 private:
  bool darfBearbeiten() const;
  // Unmarks every marked row with its pins and stubs.
  void markierungenAufheben();
  // Marks (red) or unmarks (black) one connection: its ColorRed, end pins and stubs.
  void LinieZeichnen(const QColor& farbe, const Zeile& zeile);
  std::vector<Zeile> zeilenAmPin(int c, int p);
  // The rows whose contacts are joined with contact (c, p), derived from the working list.
  std::vector<Zeile> gruppe(int c, int p);
  void neuZeichnen();

  Datenbank& db_;
  AppState& state_;
  Schaltbild& bild_;
  Anbindung a_;
};
