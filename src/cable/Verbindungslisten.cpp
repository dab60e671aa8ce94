/*
 * Moves connection lists between the working, nominal, measured and project tables through
 * Verbindungstabellen, normalises the working list, and draws lists on a Schaltbild. Writes that
 * must agree run inside db_.transaction lambdas, and the lambda's false result becomes the
 * method's false result. Drawing happens only after such a transaction has returned.
 * normalisierenUndLesen is the shared core of Normalisieren, NormalisierteArbeitsliste and
 * DatenbankverbindungenZeichnen. IstAnzeigen and SollAnzeigen first fill the working list, then
 * clear the diagram's lines and pins, then redraw from the working list.
 */
#include "cable/Verbindungslisten.h"

#include <array>

#include "common/AppState.h"
#include "common/Farbe.h"
#include "diagram/Farben.h"
#include "diagram/Placement.h"
#include "diagram/Schaltbild.h"
#include "store/Datenbank.h"
#include "store/Projekte.h"
#include "store/Verbindungstabellen.h"

namespace {
// An unset (invalid) colour in the state falls back to the stored default value, decoded by
// farbeToColor.
QColor oder(const QColor& farbe, qint64 vorgabe) { return farbe.isValid() ? farbe : farbeToColor(vorgabe); }

// What the diagram shows, in list order 1-1, 1-2, 2-2.
Verbindungsliste gezeichnet(const Messverbindungen& listen) {
  std::vector<ConnectionRow> rows;
  rows.reserve(listen.Messverbindungen11.size() + listen.Messverbindungen12.size() +
               listen.Messverbindungen22.size());
  struct Liste {
    const std::vector<Messverbindung>* eintraege;
    int conn1, conn2;
  };
  const Liste reihenfolge[] = {{&listen.Messverbindungen11, 1, 1},
                               {&listen.Messverbindungen12, 1, 2},
                               {&listen.Messverbindungen22, 2, 2}};
  for (const Liste& l : reihenfolge)
    for (const Messverbindung& m : *l.eintraege)
      rows.push_back(ConnectionRow{0, l.conn1, m.PinA, l.conn2, m.PinB, false});
  return Verbindungsliste(std::move(rows));
}

// The rows of soll whose two contacts the measured rows do not join: the
// wires the cable lacks.
std::vector<ConnectionRow> fehlendeVerbindungen(const std::vector<ConnectionRow>& soll,
                                                const std::vector<ConnectionRow>& ist) {
  // Union-find over the test points; the root of a point is found by halving.
  std::array<int, 2 * PinsPerConnector + 1> wurzel{};
  // Each slot starts as its own root; slot 0 collects every contact outside the valid range.
  for (std::size_t i = 0; i < wurzel.size(); ++i) wurzel[i] = int(i);
  auto finden = [&wurzel](int t) {
    while (wurzel[t] != t) t = wurzel[t] = wurzel[wurzel[t]];
    return t;
  };
  auto punkt = [](int conn, int pin) {
    // An invalid contact maps to 0, which the checks below skip, so such a row neither joins
    // points nor counts as missing.
    return isValidContact(Contact{conn, pin}) ? testPoint(conn, pin) : 0;
  };
  for (const ConnectionRow& r : ist) {
    const int a = punkt(r.Conn1, r.Pin1), b = punkt(r.Conn2, r.Pin2);
    // Measured rows merge whole groups, so 1/1 to 1/2 plus 1/2 to 2/5 also joins 1/1 with 2/5.
    if (a && b) wurzel[finden(a)] = finden(b);
  }
  std::vector<ConnectionRow> fehlend;
  for (const ConnectionRow& r : soll) {
    const int a = punkt(r.Conn1, r.Pin1), b = punkt(r.Conn2, r.Pin2);
    // A nominal wire is missing only when no chain of measured rows links its two ends; a wire
    // reached by another route is not reported.
    if (a && b && finden(a) != finden(b)) fehlend.push_back(r);
  }
  return fehlend;
}
}  // namespace

std::vector<ConnectionRow> Verbindungslisten::zeilen(const QString& tabelle) {
  // Only the known tables are read.
  const std::optional<Verbindungstabellen::Tabelle> t = Verbindungstabellen::ausName(tabelle);
  if (!t) return {};
  std::optional<std::vector<ConnectionRow>> rows = tabellen_.nachKontakten(*t);
  // A failed read also gives no rows, the same result as an empty table.
  return rows ? std::move(*rows) : std::vector<ConnectionRow>{};
}

std::optional<Verbindungsliste> Verbindungslisten::normalisierenUndLesen() {
  std::optional<Verbindungsliste> ergebnis;
  // Read, normalised in memory and written back in one transaction.
  const bool ok = db_.transaction([&] {
    const std::optional<Verbindungstabellen::Arbeitsstand> stand = tabellen_.arbeitslisteLesen();
    // Returning false here leaves ok false; ergebnis is set only after the write-back succeeded.
    if (!stand) return false;
    Verbindungsliste::Normalisierung neu = stand->liste.normalisiertMitHerkunft();
    if (!tabellen_.arbeitslisteZurueckschreiben(*stand, neu)) return false;
    ergebnis = std::move(neu.liste);
    return true;
  });
  // A false transaction result discards ergebnis even when the lambda had set it.
  if (!ok) return std::nullopt;
  return ergebnis;
}

bool Verbindungslisten::Normalisieren() { return normalisierenUndLesen().has_value(); }

std::optional<std::vector<ConnectionRow>> Verbindungslisten::NormalisierteArbeitsliste() {
  // Normalised in one transaction, in contact order.
  const std::optional<Verbindungsliste> liste = normalisierenUndLesen();
  if (!liste) return std::nullopt;
  return liste->nachKontakten();
}

bool Verbindungslisten::DatenbankverbindungenZeichnen(Schaltbild& bild, const QColor& farbe) {
  // Normalised in one transaction; drawn after it ended.
  std::optional<std::vector<ConnectionRow>> rows = NormalisierteArbeitsliste();
  if (!rows) return false;
  // The drawing runs outside the transaction, on rows already read.
  bild.LinienZeichnen(std::move(*rows), farbe);
  return true;
}

bool Verbindungslisten::SollverbindungenZeichnen(Schaltbild& bild, const QColor& farbe) {
  std::optional<std::vector<ConnectionRow>> rows =
      tabellen_.nachKontakten(Verbindungstabellen::Tabelle::Arbeitsliste);
  if (!rows) return false;
  // LinienZeichnen starts the three lists afresh.
  bild.LinienZeichnen(std::move(*rows), farbe);
  return true;
}

bool Verbindungslisten::IstverbindungenZeichnen(Schaltbild& bild, const QColor& farbe) {
  // The measured view relies on IstAnzeigen having first copied the measured table into the
  // working list; this call draws the working list like the nominal one.
  return SollverbindungenZeichnen(bild, farbe);
}

bool Verbindungslisten::SollverbindungenAktualisieren() {
  return tabellen_.kopieren(Verbindungstabellen::Tabelle::Arbeitsliste, Verbindungstabellen::Tabelle::Soll);
}

bool Verbindungslisten::SollverbindungenLaden(int projektnummer) {
  return tabellen_.sollAusProjekt(projektnummer);
}

bool Verbindungslisten::SpeichernAlsSoll(int projektnummer, const Messverbindungen& listen) {
  // When the project store is another database, db_'s transaction cannot cover it. The two steps
  // then run one after the other, and a failed second step leaves the stored list in place.
  if (&gemeinsam_ != &db_)
    return Verbindungen_Speichern(projektnummer, listen) && SollverbindungenLaden(projektnummer);
  return db_.transaction(
      [&] { return Verbindungen_Speichern(projektnummer, listen) && SollverbindungenLaden(projektnummer); });
}

bool Verbindungslisten::IstAnzeigen(Schaltbild& bild, const AppState& state) {
  using T = Verbindungstabellen::Tabelle;
  const bool wackel = state.WackelkontaktGefunden;
  const bool ok = db_.transaction([&] {
    // After a loose contact was found, the loose-contact table is copied and normalised; otherwise
    // the current measurement is copied as it is.
    if (wackel) return tabellen_.kopieren(T::Wackelkontakte, T::Arbeitsliste) && Normalisieren();
    return tabellen_.kopieren(T::Aktuell, T::Arbeitsliste);
  });
  // The diagram is cleared and its pins shown again whether or not the copy succeeded.
  bild.MessverbindungenLoeschen();
  bild.PinsAnzeigen1();
  bild.PinsAnzeigen2();
  if (!ok) return false;
  if (wackel)
    return SollverbindungenZeichnen(bild, oder(state.FarbeWackelkontakt, Vorgabefarben::Wackelkontakt));
  const QColor fehlerfarbe = oder(state.FarbeKurzschluss, Vorgabefarben::Kurzschluss);
  // Measured lines are drawn in the short-circuit colour, so that colour marks both extra and
  // missing wires.
  if (!IstverbindungenZeichnen(bild, fehlerfarbe)) return false;
  // A wire the cable lacks has no line of its own among the measured ones:
  // its two pins and their stubs show it in the fault colour.
  const auto soll = tabellen_.nachKontakten(T::Soll);
  const auto ist = tabellen_.nachKontakten(T::Aktuell);
  // If either table cannot be read, missing wires are not marked, but the call still returns true.
  if (soll && ist)
    for (const ConnectionRow& r : fehlendeVerbindungen(*soll, *ist))
      for (const auto& [conn, pin] : {std::pair{r.Conn1, r.Pin1}, std::pair{r.Conn2, r.Pin2}}) {
        bild.setPinFarbe(conn, pin, fehlerfarbe);
        bild.setStubFarbe(conn, pin, fehlerfarbe);
      }
  return true;
}

bool Verbindungslisten::SollAnzeigen(Schaltbild& bild, const AppState& state) {
  const bool ok =
      tabellen_.kopieren(Verbindungstabellen::Tabelle::Soll, Verbindungstabellen::Tabelle::Arbeitsliste);
  bild.MessverbindungenLoeschen();
  bild.PinsAnzeigen1();
  bild.PinsAnzeigen2();
  if (!ok) return false;
  // The nominal view draws the copied nominal list in the normal colour.
  return SollverbindungenZeichnen(bild, oder(state.FarbeNormal, Vorgabefarben::Normal));
}

bool Verbindungslisten::Verbindungen_Speichern(int projektnummer, const Messverbindungen& listen) {
  return tabellen_.projektlisteSpeichern(projektnummer, gezeichnet(listen));
}

bool Verbindungslisten::ProjektLaden(int projektnummer) {
  // Projekte gets both databases, because the stored list comes from the shared one and the
  // working list lives in the local one.
  return Projekte(gemeinsam_, db_).arbeitslisteLaden(projektnummer);
}

bool Verbindungslisten::ArbeitslisteErsetzen(const std::vector<ConnectionRow>& rows) {
  return tabellen_.ersetzen(Verbindungstabellen::Tabelle::Arbeitsliste, Verbindungsliste(rows));
}

std::optional<std::vector<ConnectionRow>> Verbindungslisten::normalisiert(
    const std::vector<ConnectionRow>& rows) {
  // Worked out in memory only; no table is read or changed.
  return Verbindungsliste(rows).normalisiert().nachKontakten();
}

Messverbindungen Verbindungslisten::gezeichneteListen(const std::vector<ConnectionRow>& normalisierteZeilen) {
  std::vector<ConnectionRow> rows = normalisierteZeilen;
  // The rows are sorted first, so MessverbindungenVerteilen gets them in contact order whatever
  // order the caller passed.
  nachKontaktenSortieren(rows);
  Messverbindungen m;
  MessverbindungenVerteilen(rows, m);
  return m;
}
