#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "common/Contact.h"
#include "link/Frames.h"

// Groups of joined contacts, as a partner table in which every test point
// names the lowest point of its group (an unconnected point names itself).
// Two lists describe the same cable exactly when these tables are equal,
// whichever partner a point happens to report and however the list is drawn.
using Gruppentabelle = PartnerTable;

// Groups of a measured partner table: p and its partner are joined; partners
// outside 1..192 join nothing.
Gruppentabelle gruppenAusPartnertabelle(const PartnerTable& partner);
// Groups of connection rows (both contacts of a row are joined); rows with a
// contact outside the connectors are skipped.
Gruppentabelle gruppenAusZeilen(const std::vector<ConnectionRow>& rows);

// A pair of test points, lower first.
using Punktpaar = std::pair<int, int>;

// What is wrong with a cable, for the operator: connections of the nominal
// list that the cable lacks, connections it has beyond the nominal list, and
// the contacts that flickered between cycles.
struct Fehlerbild {
  std::vector<Punktpaar> fehlend;
  std::vector<Punktpaar> zusaetzlich;
  std::vector<int> wackelnd;

  bool leer() const { return fehlend.empty() && zusaetzlich.empty() && wackelnd.empty(); }
  // "fehlt 1/5-2/5 zusätzlich 1/7-1/8" (German) or "missing 1/5-2/5 extra
  // 1/7-1/8"; loose contacts as "1/5 2/5". strich joins the two contacts.
  QString text(int sprache, QChar strich = QLatin1Char('-')) const;
  // The same faults one by one, in the same words: "fehlt 1/5-2/5",
  // "zusätzlich 1/7-1/8" (English "missing", "extra"), and a flickering
  // contact as "Wackelkontakt 1/5" ("loose contact 1/5").
  QStringList zeilen(int sprache, QChar strich = QLatin1Char('-')) const;
};

// "1/5", "2/7".
QString kontaktText(int testPoint);

// Missing and extra connections between the nominal and the measured groups:
// a nominal group that the cable splits yields one missing connection per
// extra piece (lowest point of the first piece to the lowest of the other),
// and a measured group that joins nominal groups yields one extra connection
// per joined group in the same way. Both empty exactly when the groups agree.
Fehlerbild verbindungsfehler(const Gruppentabelle& soll, const Gruppentabelle& ist);

// The contacts whose connections differ between two readings of one cable:
// the ends of the connections present in one reading and not in the other,
// or, when the groups agree, the points whose reported partner changed.
std::vector<int> wackelstellen(const PartnerTable& erster, const PartnerTable& anderer);
