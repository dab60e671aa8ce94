// Who holds the tester link: one operation at a time, from its first
// exchange to its last.
#include "link/TesterBelegung.h"

#include "common/MessageSink.h"
#include "link/TesterLink.h"

QString vorgangName(TesterVorgang vorgang, int sprache) {
  const bool de = sprache == 1;
  switch (vorgang) {
    case TesterVorgang::Probe:
      return de ? QStringLiteral("Tester-Suche") : QStringLiteral("the tester check");
    case TesterVorgang::Lernen:
      return de ? QStringLiteral("Kabel lernen") : QStringLiteral("learning a cable");
    case TesterVorgang::Auslesen:
      return de ? QStringLiteral("R5D-Einstellungen auslesen") : QStringLiteral("reading out the tester");
    case TesterVorgang::Programmieren:
      return de ? QStringLiteral("R5D programmieren") : QStringLiteral("programming the tester");
    case TesterVorgang::Pruefung:
      return de ? QStringLiteral("Prüfung") : QStringLiteral("a test series");
  }
  // Reached only for a value outside the enum's five cases.
  return {};
}

// Repointing halter lets the link's Belegt destructor empty this holder, not the moved-from one.
TesterBelegung::TesterBelegung(TesterBelegung&& other) noexcept : link_(other.link_) {
  other.link_ = nullptr;
  if (link_) link_->belegt_.halter = this;
}

TesterBelegung& TesterBelegung::operator=(TesterBelegung&& other) noexcept {
  // Without this guard, freigeben() would release the very link about to be kept.
  if (this == &other) return *this;
  // Releases any link held before, so two holds never overlap in one holder.
  freigeben();
  link_ = other.link_;
  other.link_ = nullptr;
  if (link_) link_->belegt_.halter = this;
  return *this;
}

void TesterBelegung::freigeben() {
  if (!link_) return;
  // Clearing vorgang makes busy() false, so the next tryAcquire succeeds.
  link_->belegt_.vorgang.reset();
  link_->belegt_.halter = nullptr;
  link_ = nullptr;
}

TesterLink::Belegt::~Belegt() {
  // The link dies first, so its holder turns empty and its own destructor leaves the freed link
  // alone.
  if (halter) halter->link_ = nullptr;
}

TesterBelegung TesterLink::tryAcquire(Vorgang vorgang) {
  // The refused caller gets an empty holder, and vorgang keeps the running operation.
  if (busy()) return {};
  belegt_.vorgang = vorgang;
  TesterBelegung b(*this);
  belegt_.halter = &b;  // the returned holder is this one or a move of it
  return b;
}

TesterBelegung TesterLink::belegen(Vorgang vorgang) {
  TesterBelegung b = tryAcquire(vorgang);
  // An empty holder here means busy(), so vorgang is set and dereferencing it is valid.
  if (!b && onBelegt) onBelegt(*belegt_.vorgang);
  return b;
}

QString TesterLink::belegtText(Vorgang laufend, int sprache) {
  if (sprache == 1) return QStringLiteral("Der Tester ist belegt: %1 läuft.").arg(vorgangName(laufend, 1));
  return QStringLiteral("The tester is busy: %1 is running.").arg(vorgangName(laufend, 2));
}
