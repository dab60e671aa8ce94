/*
 * Connects a TesterLink to the settings database and the message boxes, and turns a settings row
 * into the port and tester settings that the link uses. anbinden installs lambdas that capture db
 * and meldungen by reference, so both must outlive the link's callbacks.
 */
#include "cable/TesterAnbindung.h"

#include "store/Datenbank.h"
#include "store/Einstellungen.h"
#include "store/Meldungen.h"

PortEinstellungen portEinstellungen(Datenbank& db) {
  const std::optional<Einstellungen> e = Einstellungen::laden(db);
  // When the settings row cannot be read, the defaults of PortEinstellungen come back instead of
  // an error.
  if (!e) return {};
  return PortEinstellungen{e->Comport, e->ComAutomatisch, e->ComAdapter};
}

void linkMeldungZeigen(Meldungen& meldungen, LinkMeldung m) {
  switch (m) {
    case LinkMeldung::Kommunikationsfehler:
      meldungen.Box(QStringLiteral("Communication-Error"), QStringLiteral("Communication-Error"),
                    MsgFlags::Critical);
      return;
    case LinkMeldung::TesterNichtBereit:
      meldungen.Meldung_Anzeigen(28, 42, MsgFlags::Critical);
      return;
    case LinkMeldung::KeinTesterGefunden:
      meldungen.Meldung_Anzeigen(26, 42, MsgFlags::Critical);
      return;
  }
}

void anbinden(TesterLink& link, Datenbank& db, Meldungen& meldungen) {
  // Each call reads the settings row again, so a port stored meanwhile is what the link gets on
  // its next request.
  link.portEinstellungenHolen = [&db] { return portEinstellungen(db); };
  link.onMeldung = [&meldungen](LinkMeldung m) { linkMeldungZeigen(meldungen, m); };
  link.onPortFound = [&db](int n) { Einstellungen::comportSpeichern(db, n); };
  link.onAdapterFound = [&db](const QString& a) { Einstellungen::gefundenenAdapterSpeichern(db, a); };
  link.onBelegt = [&meldungen](TesterVorgang laufend) { belegtZeigen(meldungen, laufend); };
}

void belegtZeigen(Meldungen& meldungen, TesterVorgang laufend) {
  const int sprache = meldungen.sprache();
  meldungen.Box(TesterLink::belegtText(laufend, sprache),
                sprache == 1 ? QStringLiteral("Tester belegt") : QStringLiteral("Tester busy"),
                MsgFlags::Exclamation);
}

Testereinstellungen Testereinstellungen_Aus(const Einstellungen& e) {
  return Testereinstellungen{e.Pruefzyklen, e.Hupe, e.Language, e.LangeKabel};
}
