#include "cable/PinBearbeitung.h"

#include <array>
#include <numeric>

#include "cable/Verbindungslisten.h"
#include "common/AppState.h"
#include "common/Farbe.h"
#include "diagram/Farben.h"
#include "diagram/Schaltbild.h"
#include "store/Datenbank.h"
#include "store/Verbindungstabellen.h"

namespace {
const QColor Rot(255, 0, 0);
const QColor Schwarz(0, 0, 0);

// Joined contacts: a union-find over the 192 test points.
class Gruppen {
 public:
  Gruppen() { std::iota(eltern_.begin(), eltern_.end(), 0); }
  int wurzel(int t) {
    while (eltern_[t] != t) t = eltern_[t] = eltern_[eltern_[t]];
    return t;
  }
  void verbinden(int a, int b) { eltern_[wurzel(a)] = wurzel(b); }

 private:
  std::array<int, 2 * PinsPerConnector + 1> eltern_{};
};

bool gueltig(int c, int p) { return isValidContact(Contact{c, p}); }
}  // namespace

PinBearbeitung::PinBearbeitung(Datenbank& db, AppState& state, Schaltbild& bild, Anbindung anbindung)
    : db_(db), state_(state), bild_(bild), a_(std::move(anbindung)) {}

bool PinBearbeitung::darfBearbeiten() const {
  if (!state_.AdministratorAngemeldet) return false;
  return !(a_.stueckzaehlerSichtbar && a_.stueckzaehlerSichtbar());
}

void PinBearbeitung::neuZeichnen() {
  if (a_.neuZeichnen) a_.neuZeichnen();
}

void PinBearbeitung::PinMouseDown(int c, int p, Qt::MouseButton button) {
  if (!darfBearbeiten() || !gueltig(c, p)) return;
  if (button == Qt::RightButton) {
    VerbindungenAnzeigen(c, p);
  } else {
    ExecuteMouseDownCommand(c, p, button);
    // A left click that edits first takes away what the right button showed:
    // a red pin then only ever means the selected first pin.
    if (button == Qt::LeftButton && !KlickSperre) markierungenAufheben();
    CheckPinClick(c, p);
  }
  neuZeichnen();
  if (a_.sperreGeaendert) a_.sperreGeaendert();
}

void PinBearbeitung::markierungenAufheben() {
  db_.transaction([&] {
    for (const Zeile& z : Verbindungstabellen(db_).markierteArbeitszeilen()) LinieZeichnen(Schwarz, z);
    return true;
  });
}

void PinBearbeitung::ExecuteMouseDownCommand(int c, int p, Qt::MouseButton button) {
  if (button == Qt::LeftButton) {
    if (!RotMarkiert) KlickSperre = false;
    return;
  }
  KlickSperre = true;
  // The first pin keeps its red colour.
  ErsterPinGewaehlt = false;
  if (!zeilenAmPin(c, p).empty()) ShowConnectionConn(c, p);
}

void PinBearbeitung::CheckPinClick(int c, int p) {
  if (!darfBearbeiten() || !gueltig(c, p) || KlickSperre) return;
  if (!ErsterPinGewaehlt) {
    bild_.setPinFarbe(c, p, Rot);
    ErsterPinGewaehlt = true;
    ErsterConn = c;
    ErsterPin = p;
    neuZeichnen();
    return;
  }
  ZweiterConn = c;
  if (p != ErsterPin || c != ErsterConn) {
    ZweiterPin = p;
    const int c1 = ErsterConn, p1 = ErsterPin, c2 = ZweiterConn, p2 = ZweiterPin;
    Verbindungslisten listen(db_);
    // The row is added or removed and the list normalised in one
    // transaction: a crash never leaves the click half done.
    std::optional<std::vector<ConnectionRow>> normalisiert;
    const bool geaendert = db_.transaction([&] {
      if (!Verbindungstabellen(db_).arbeitsverbindungUmschalten(c1, p1, c2, p2)) return false;
      normalisiert = listen.NormalisierteArbeitsliste();
      return normalisiert.has_value();
    });
    if (geaendert && a_.aenderungMelden) a_.aenderungMelden();
    bild_.MessverbindungenLoeschen();
    const QColor farbe =
        state_.FarbeNormal.isValid() ? state_.FarbeNormal : farbeToColor(Vorgabefarben::Normal);
    if (geaendert)
      bild_.LinienZeichnen(std::move(*normalisiert), farbe);
    else
      listen.DatenbankverbindungenZeichnen(bild_, farbe);  // the list as it stayed
  }
  ErsterPinGewaehlt = false;
  bild_.setPinFarbe(ErsterConn, ErsterPin, Schwarz);
  neuZeichnen();
}

void PinBearbeitung::ShowConnectionConn(int c, int p) {
  // The marks of one click change together.
  db_.transaction([&] {
    const std::vector<Zeile> rot = Verbindungstabellen(db_).markierteArbeitszeilen();
    if (!rot.empty()) {
      bool amPin = false;
      for (const Zeile& z : rot)
        amPin = amPin || (z.row.Conn1 == c && z.row.Pin1 == p) || (z.row.Conn2 == c && z.row.Pin2 == p);
      for (const Zeile& z : rot) LinieZeichnen(Schwarz, z);
      if (amPin) return true;
    }
    if (zeilenAmPin(c, p).empty()) return true;
    for (const Zeile& z : gruppe(c, p)) LinieZeichnen(Rot, z);
    return true;
  });
}

void PinBearbeitung::VerbindungenAnzeigen(int c, int p) {
  // The same on both connectors, and without locking the left clicks: the
  // marks stay while the cable maker looks (and scrolls to the far
  // connector), until the next click takes them away or shows another pin's.
  ShowConnectionConn(c, p);
}

void PinBearbeitung::LinieZeichnen(const QColor& farbe, const Zeile& zeile) {
  const bool rot = farbe == Rot;
  RotMarkiert = rot;
  Verbindungstabellen(db_).markieren(zeile.rowid, rot);
  const ConnectionRow& r = zeile.row;
  // Pins 49 to 96 have only the one stub; the panel paints what exists.
  bild_.setStubFarbe(r.Conn1, r.Pin1, farbe);
  bild_.setStubFarbe(r.Conn2, r.Pin2, farbe);
  bild_.setPinFarbe(r.Conn1, r.Pin1, farbe);
  bild_.setPinFarbe(r.Conn2, r.Pin2, farbe);
}

std::vector<PinBearbeitung::Zeile> PinBearbeitung::zeilenAmPin(int c, int p) {
  return Verbindungstabellen(db_).arbeitszeilenAmKontakt(c, p);
}

std::vector<PinBearbeitung::Zeile> PinBearbeitung::gruppe(int c, int p) {
  // The tables hold no group number: join the contacts of every row.
  const std::vector<Zeile> alle = Verbindungstabellen(db_).arbeitszeilen();
  Gruppen g;
  for (const Zeile& z : alle)
    if (gueltig(z.row.Conn1, z.row.Pin1) && gueltig(z.row.Conn2, z.row.Pin2))
      g.verbinden(testPoint(z.row.Conn1, z.row.Pin1), testPoint(z.row.Conn2, z.row.Pin2));
  const int wurzel = g.wurzel(testPoint(c, p));
  std::vector<Zeile> out;
  for (const Zeile& z : alle)
    if (gueltig(z.row.Conn1, z.row.Pin1) && g.wurzel(testPoint(z.row.Conn1, z.row.Pin1)) == wurzel)
      out.push_back(z);
  return out;
}
