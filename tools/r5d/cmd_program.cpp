#include <QCoreApplication>
#include <QMap>
#include <cstdio>

#include "TesterSitzung.h"
#include "cable/Kontaktgruppen.h"
#include "cable/Programmieren.h"
#include "common/ListFile.h"

namespace {

const char* const Usage = "r5d program [--data-dir DIR] (--project NAME [--customer NAME] | --list FILE)";

// The stored list of a project found by name and customer (letter case and
// umlauts folded); nothing when there is no such project.
std::optional<std::vector<ConnectionRow>> projektliste(TesterSitzung& s, const QString& projekt,
                                                       const QString& kunde) {
  int verzeichnis = 0;
  if (!kunde.isEmpty()) {
    const QVariant k = s.db->scalar(
        QStringLiteral("SELECT Laufnummer FROM Kunden WHERE Pruefername = ? COLLATE NAME_NOCASE"), {kunde});
    if (!k.isValid()) {
      s.fehler("program", s.text("Kunde „%1“ nicht gefunden.", "customer '%1' not found").arg(kunde));
      return std::nullopt;
    }
    verzeichnis = k.toInt();
  }
  const QVariant nr = s.db->scalar(
      QStringLiteral("SELECT Projektnummer FROM Projekte WHERE Projektname = ? COLLATE NAME_NOCASE AND Verzeichnis = ?"),
      {projekt, verzeichnis});
  if (!nr.isValid()) {
    s.fehler("program", s.text("Projekt „%1“ nicht gefunden.", "project '%1' not found").arg(projekt));
    return std::nullopt;
  }
  std::vector<ConnectionRow> rows;
  RecordSet rs = s.db->query(
      QStringLiteral("SELECT Conn1, Pin1, Conn2, Pin2 FROM Verbindungen WHERE Projektnummer = ? ORDER BY Laufnummer"),
      {nr});
  for (; !rs.eof(); rs.next()) {
    const int c2 = rs.value(2).toInt(), p2 = rs.value(3).toInt();
    rows.push_back(ConnectionRow{testPoint(c2, p2), rs.value(0).toInt(), rs.value(1).toInt(), c2, p2, false});
  }
  return rows;
}

// Programs the tester with the settings row and a project's list or a list
// file. The command itself is the confirmation: no question.
int runProgram(const QStringList& args) {
  QMap<QString, QString> o;
  if (!optionenLesen(args, {"--data-dir", "--project", "--customer", "--list"}, o, Usage)) return 1;
  if (o.contains("--project") == o.contains("--list") || (o.contains("--customer") && !o.contains("--project"))) {
    std::fprintf(stderr, "usage: %s\n", Usage);
    return 1;
  }
  TesterSitzung s;
  if (!s.oeffnen(o.value("--data-dir", QCoreApplication::applicationDirPath()), "program")) return 1;

  std::optional<std::vector<ConnectionRow>> rows;
  if (o.contains("--list")) {
    QString error;
    rows = ListFile::read(o.value("--list"), &error);
    if (!rows) s.fehler("program", error);
  } else {
    rows = projektliste(s, o.value("--project"), o.value("--customer"));
  }
  if (!rows) return 1;

  TesterProgrammierung p(*s.db, s.state, *s.link, s.anzeige);
  Testereinstellungen gesendet;
  if (!p.Programmieren(TesterProgrammierung::KabelverbindungenBerechnen(*rows), &gesendet)) return 1;
  s.einstellungenDrucken(gesendet);
  std::printf("connections %d\n", static_cast<int>(Kontaktgruppen(*rows).sternform().size()));
  return 0;
}

}  // namespace

static R5dCommandRegistration reg(
    "program",
    "program [--data-dir DIR] (--project NAME [--customer NAME] | --list FILE)  program the tester with the "
    "settings and a list",
    runProgram);
