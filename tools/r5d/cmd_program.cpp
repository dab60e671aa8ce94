#include <QCoreApplication>
#include <QMap>
#include <cstdio>

#include "TesterSitzung.h"
#include "cable/Kontaktgruppen.h"
#include "cable/Programmieren.h"
#include "common/ListFile.h"
#include "store/Kunden.h"
#include "store/Projekte.h"

namespace {

const char* const ProgramUsage =
    "r5d program [--data-dir DIR] [--database URL] (--project NAME [--customer NAME] | --list FILE)";

// The stored list of a project found by name (letter case and umlauts
// folded): under the given customer, or without one the only project of that
// name over all customers. Nothing (after saying why) when there is no such
// project or the name is not unique.
std::optional<std::vector<ConnectionRow>> projektliste(TesterSitzung& s, const QString& projekt,
                                                       const QString& kunde) {
  Projekte projekte(*s.gemeinsam, *s.db);
  int nr = 0;
  if (!kunde.isEmpty()) {
    const Kundenwahl wahl = Kunden(*s.gemeinsam).waehlen(kunde);
    // Every command refuses an ambiguous customer with the same English text.
    if (wahl.ergebnis == Kundenwahl::Ergebnis::Mehrdeutig) {
      s.fehler("program", wahl.fehler(kunde));
      return std::nullopt;
    }
    if (!wahl) {
      s.fehler("program", s.text("Kunde „%1“ nicht gefunden.", "customer '%1' not found").arg(kunde));
      return std::nullopt;
    }
    const std::optional<int> k = wahl.laufnummer;
    const auto n = projekte.finden(projekt, *k);
    if (!n) {
      s.fehler("program", s.text("Projekt „%1“ nicht gefunden.", "project '%1' not found").arg(projekt));
      return std::nullopt;
    }
    nr = *n;
  } else {
    const std::vector<ProjektEintrag> gefunden = projekte.findenUeberall(projekt);
    if (gefunden.empty()) {
      s.fehler("program", s.text("Projekt „%1“ nicht gefunden.", "project '%1' not found").arg(projekt));
      return std::nullopt;
    }
    if (gefunden.size() > 1) {
      QString t = s.text("%1 Projekte heißen „%2“; einen mit --customer wählen:",
                         "%1 projects are named '%2'; choose one with --customer:")
                      .arg(gefunden.size())
                      .arg(projekt);
      for (const ProjektEintrag& e : gefunden)
        t += QStringLiteral("\n  ") + projekte.kundenname(e.Verzeichnis);
      s.fehler("program", t);
      return std::nullopt;
    }
    nr = gefunden.front().Projektnummer;
  }
  // The partner table names the lowest point of each group: the order of
  // the rows does not change what is programmed.
  return projekte.verbindungen(nr);
}

// Programs the tester with the settings row and a project's list or a list
// file. The command itself is the confirmation: no question.
int runProgram(const QStringList& args) {
  QMap<QString, QString> o;
  if (const int rc = optionenLesen(args, {"--data-dir", "--database", "--project", "--customer", "--list"}, o,
                                   ProgramUsage);
      rc >= 0)
    return rc;
  if (o.contains("--project") == o.contains("--list") ||
      (o.contains("--customer") && !o.contains("--project"))) {
    std::fprintf(stderr, "usage: %s\n", ProgramUsage);
    return 2;
  }
  TesterSitzung s;
  if (!s.oeffnen(o.value("--data-dir", QCoreApplication::applicationDirPath()), "program",
                 o.value("--database")))
    return 1;

  std::optional<std::vector<ConnectionRow>> rows;
  if (o.contains("--list")) {
    QString error;
    rows = ListFile::read(o.value("--list"), &error);
    if (!rows) s.fehler("program", error);
  } else {
    rows = projektliste(s, o.value("--project"), o.value("--customer"));
  }
  if (!rows) return 1;

  TesterProgrammierung p(*s.db, s.state, *s.meldungen, *s.link, s.anzeige);
  Testereinstellungen gesendet;
  if (!p.Programmieren(TesterProgrammierung::KabelverbindungenBerechnen(*rows), &gesendet)) return 1;
  s.einstellungenDrucken(gesendet);
  std::printf("connections %d\n", static_cast<int>(Kontaktgruppen(*rows).sternform().size()));
  return 0;
}

}  // namespace

static R5dCommandRegistration programBefehl(
    "program",
    "program [--data-dir DIR] [--database URL] (--project NAME [--customer "
    "NAME] | --list FILE)  program the tester with the "
    "settings and a list",
    runProgram);
