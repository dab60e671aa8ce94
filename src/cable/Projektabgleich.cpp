/*
 * Keeps the editor's open project consistent among benches sharing the database `gemeinsam_`.
 * `geoeffnet` registers the project through `belegung_` and remembers in `stand_` the stamp of the
 * stored list that was loaded, and `geschlossen` drops both. `speichern` writes the diagram's list
 * only while the stored stamp still matches the expected one. When another bench saved in between,
 * the user either saves over that change or takes the other bench's list through `neuLaden`. On a
 * database that is not a server, saves go straight to the local database without stamps.
 * `state_.SollStand` follows `stand_` after each load or save, and is -1 when no stamp is known.
 */
#include "cable/Projektabgleich.h"

#include <QSysInfo>

#include "cable/Verbindungslisten.h"
#include "common/AppState.h"
#include "common/MessageSink.h"
#include "store/Datenbank.h"
#include "store/Meldungen.h"
#include "store/Projekte.h"
#include "store/Projektstand.h"
#include "store/Verbindungstabellen.h"

namespace {
// What the diagram shows, in list order 1-1, 1-2, 2-2.
Verbindungsliste gezeichneteListe(const Messverbindungen& listen) {
  Verbindungsliste liste;
  const struct {
    const std::vector<Messverbindung>* eintraege;
    int conn1, conn2;
  } reihenfolge[] = {{&listen.Messverbindungen11, 1, 1},
                     {&listen.Messverbindungen12, 1, 2},
                     {&listen.Messverbindungen22, 2, 2}};
  for (const auto& l : reihenfolge)
    for (const Messverbindung& m : *l.eintraege)
      liste.hinzufuegen(ConnectionRow{0, l.conn1, m.PinA, l.conn2, m.PinB, false});
  return liste;
}
}  // namespace

// The bench name falls back to the host name, the same rule `platz()` applies later.
Projektabgleich::Projektabgleich(Datenbank& gemeinsam, Datenbank& lokal, Meldungen& meldungen,
                                 AppState& state)
    : gemeinsam_(gemeinsam),
      lokal_(lokal),
      meldungen_(meldungen),
      state_(state),
      belegung_(gemeinsam, state.Platz.isEmpty() ? QSysInfo::machineHostName() : state.Platz) {}

// An unnamed bench still gets an identity, its host name, for registering projects and for stamps.
QString Projektabgleich::platz() const {
  return state_.Platz.isEmpty() ? QSysInfo::machineHostName() : state_.Platz;
}

QString Projektabgleich::titel(bool englisch) {
  return englisch ? QStringLiteral("Project changed") : QStringLiteral("Projekt geändert");
}

QString Projektabgleich::meineBehalten(bool englisch) {
  return englisch ? QStringLiteral("Keep mine") : QStringLiteral("Meine behalten");
}

QString Projektabgleich::ihreUebernehmen(bool englisch) {
  return englisch ? QStringLiteral("Take theirs") : QStringLiteral("Ihre übernehmen");
}

QString Projektabgleich::text(bool englisch, const QString& platz, const QDateTime& zeit) {
  // The time is shown in local time, year first for English and day first for German.
  const QString wann = zeit.toLocalTime().toString(englisch ? QStringLiteral("yyyy-MM-dd hh:mm:ss")
                                                            : QStringLiteral("dd.MM.yyyy hh:mm:ss"));
  if (englisch)
    return (platz.isEmpty()
                ? QStringLiteral("The project was changed at another bench (%2) since it was opened "
                                 "here.")
                : QStringLiteral("The project was changed at bench %1 (%2) since it was opened here."))
               .arg(platz, wann) +
           QStringLiteral(
               "\n\n\"Keep mine\" saves the connections of this bench over that change.\n"
               "\"Take theirs\" loads the connections and settings saved there; the changes made "
               "here are discarded.");
  return (platz.isEmpty()
              ? QStringLiteral("Das Projekt wurde seit dem Öffnen an einem anderen Platz geändert (%2).")
              : QStringLiteral("Das Projekt wurde seit dem Öffnen am Platz %1 geändert (%2)."))
             .arg(platz, wann) +
         QStringLiteral(
             "\n\n„Meine behalten“ speichert die Verbindungen dieses Platzes über diese Änderung.\n"
             "„Ihre übernehmen“ lädt die dort gespeicherten Verbindungen und Einstellungen; die "
             "Änderungen an diesem Platz werden verworfen.");
}

// Replaces the local Soll table with the list stored for the project in the shared database.
bool Projektabgleich::sollAusGespeichertem(int projektnummer) {
  // Numbered by the test point of the second contact, in stored order.
  return Verbindungstabellen(lokal_).ersetzen(
      Verbindungstabellen::Tabelle::Soll, Verbindungsliste(Projekte(gemeinsam_).verbindungen(projektnummer)));
}

bool Projektabgleich::ladenMitStand(int projektnummer) {
  Projekte projekte(gemeinsam_, lokal_);
  // The stamp is read together with loading the working list through the callback, so the two
  // belong to the same stored state.
  const std::optional<Stand> gelesen = Projektstand(gemeinsam_, platz()).mitStandLesen(
      projektnummer, [&] { return projekte.arbeitslisteLaden(projektnummer); });
  if (!gelesen) {
    // After a failed load no stamp is known, so `fremdGespeichert` reports nothing, and
    // `speichern` starts with an expected stamp of -1.
    stand_.reset();
    return false;
  }
  stand_ = gelesen->nummer;
  return true;
}

std::optional<Stand> Projektabgleich::fremdGespeichert() {
  // There is nothing to compare on a local database, without a known stamp, or without an open
  // project.
  if (!gemeinsam_.istServer() || !stand_ || projekt() <= 0) return std::nullopt;
  // The stamp is read with Stumm set, and the previous Stumm setting is restored before the result
  // is checked.
  const bool vorher = gemeinsam_.setStumm(true);
  std::optional<Stand> jetzt = Projektstand(gemeinsam_, platz()).lesen(projekt());
  gemeinsam_.setStumm(vorher);
  // A stamp equal to the one held means no other bench has saved since.
  if (!jetzt || jetzt->nummer == *stand_) return std::nullopt;
  return jetzt;
}

bool Projektabgleich::neuLaden(int projektnummer) {
  // The working list and its stamp come first, then the nominal list. SollStand changes only when
  // both succeed.
  if (!ladenMitStand(projektnummer) || !sollAusGespeichertem(projektnummer)) return false;
  state_.SollStand = *stand_;
  return true;
}

QString Projektabgleich::neuGeladenText(bool englisch, const QString& platz, const QDateTime& zeit) {
  const QString wann = zeit.toLocalTime().toString(englisch ? QStringLiteral("yyyy-MM-dd hh:mm:ss")
                                                            : QStringLiteral("dd.MM.yyyy hh:mm:ss"));
  return englisch ? QStringLiteral("The project was changed at bench %1 (%2). The list saved there is loaded "
                                   "now and tests judge against it.")
                        .arg(platz, wann)
                  : QStringLiteral("Das Projekt wurde am Platz %1 geändert (%2). Die dort gespeicherte Liste "
                                   "ist jetzt geladen; geprüft wird gegen sie.")
                        .arg(platz, wann);
}

QString Projektabgleich::neuLadenFrage(bool englisch, const QString& platz, const QDateTime& zeit) {
  const QString wann = zeit.toLocalTime().toString(englisch ? QStringLiteral("yyyy-MM-dd hh:mm:ss")
                                                            : QStringLiteral("dd.MM.yyyy hh:mm:ss"));
  return englisch ? QStringLiteral("The project was changed at bench %1 (%2) since it was opened here, and "
                                   "this bench has unsaved changes.\n\n\"Take theirs\" loads the list saved "
                                   "there and discards the changes made here.\n\"Keep mine\" keeps them; "
                                   "saving asks again.")
                        .arg(platz, wann)
                  : QStringLiteral("Das Projekt wurde seit dem Öffnen am Platz %1 geändert (%2), und an diesem "
                                   "Platz gibt es ungespeicherte Änderungen.\n\n„Ihre übernehmen“ lädt die dort "
                                   "gespeicherte Liste und verwirft die Änderungen an diesem Platz.\n„Meine "
                                   "behalten“ behält sie; beim Speichern wird noch einmal gefragt.")
                        .arg(platz, wann);
}

void Projektabgleich::geoeffnet(int projektnummer) {
  // The project is registered on either kind of database.
  belegung_.belegen(projektnummer);
  if (!gemeinsam_.istServer()) {
    stand_ = 0;  // one bench: nothing to compare
    state_.SollStand = -1;
    return;
  }
  // If this load fails, `stand_` is empty and SollStand becomes -1.
  ladenMitStand(projektnummer);
  // The nominal list is made from this working list next.
  state_.SollStand = stand_.value_or(-1);
}

void Projektabgleich::geschlossen() {
  belegung_.freigeben();
  stand_.reset();
  state_.SollStand = -1;
}

// On a server, each attempt passes the expected stamp to `Projektstand::speichern`. A mismatch
// reports Geaendert together with the other bench's stamp, which drives the question below.
Projektabgleich::Ergebnis Projektabgleich::speichern(int projektnummer, const Messverbindungen& listen) {
  if (!gemeinsam_.istServer()) {
    // One bench: stored and made the nominal list in one transaction, as always.
    if (projekt() != projektnummer) belegung_.belegen(projektnummer);
    return Verbindungslisten(lokal_).SpeichernAlsSoll(projektnummer, listen) ? Ergebnis::Gespeichert
                                                                             : Ergebnis::NichtGespeichert;
  }
  if (projekt() != projektnummer) {
    // Not opened through geoeffnet(): registered now, but with no stamp to
    // compare with a change of another bench is assumed and asked about.
    stand_.reset();
    belegung_.belegen(projektnummer);
  }
  // -1 stands for no known stamp.
  qint64 erwartet = stand_.value_or(-1);
  const Verbindungsliste liste = gezeichneteListe(listen);
  Projektstand stand(gemeinsam_, platz());
  const bool englisch = state_.englisch();
  // Each pass is one save attempt. The loop ends on success, on a missing project, on any other
  // failure, or when the user takes the other bench's list.
  for (;;) {
    const Projektstand::Ergebnis r = stand.speichern(projektnummer, liste, erwartet);
    if (r == Projektstand::Ergebnis::Gespeichert) {
      // The stamp of the save just made becomes the one the editor holds.
      stand_ = stand.stand().nummer;
      // The next test judges against the list stored now.
      if (!sollAusGespeichertem(projektnummer)) return Ergebnis::NichtGespeichert;
      state_.SollStand = *stand_;
      return Ergebnis::Gespeichert;
    }
    if (r == Projektstand::Ergebnis::Fehlt) {
      meldungen_.Box(englisch
                         ? QStringLiteral("The project is no longer stored. Please save it under a name.")
                         : QStringLiteral("Das Projekt ist nicht mehr gespeichert. Bitte unter einem Namen "
                                          "speichern."),
                     titel(englisch), MsgFlags::Critical);
      return Ergebnis::NichtGespeichert;
    }
    // Any result other than Gespeichert, Fehlt or Geaendert ends the save without a box.
    if (r != Projektstand::Ergebnis::Geaendert) return Ergebnis::NichtGespeichert;
    const Stand anderer = stand.stand();
    const int antwort = meldungen_.Frage(text(englisch, anderer.platz, anderer.zeit), titel(englisch),
                                         MsgFlags::YesNo | MsgFlags::Exclamation, meineBehalten(englisch),
                                         ihreUebernehmen(englisch));
    // Yes is the first custom button, "Keep mine".
    if (antwort == MsgAnswer::Yes) {
      // Over the change just shown; a still newer one asks again.
      erwartet = anderer.nummer;
      continue;
    }
    // Nothing of this bench's list is stored: the other bench's becomes the
    // working and the nominal list.
    if (!neuLaden(projektnummer)) return Ergebnis::NichtGespeichert;
    return Ergebnis::Uebernommen;
  }
}
