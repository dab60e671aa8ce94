/*
 * Registers `r5d stats` and `r5d history`, which share a set of filter options. Each command
 * parses its line, turns the options into a Pruefergebnisse::Filter through filterAus, and only
 * then opens the store, so a usage error never touches the database. stats prints per-day totals
 * as an aligned table or as CSV; history streams one tab-separated line per tested cable.
 */
#include <QDate>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>
#include <optional>

#include "Command.h"
#include "store/DataFolder.h"
#include "store/Datenbank.h"
#include "store/Kunden.h"
#include "store/Pruefergebnisse.h"
#include "store/StatistikCsv.h"

// `r5d stats` and `r5d history`: the kept test history, read-only. The
// database is opened read-only, so neither command can change the file.

namespace {

// A day as YYYY-MM-DD; anything else is a usage error.
bool tagOption(CommandLine& cl, const QString& name, std::optional<QDate>* out) {
  // An option not given leaves *out as it was, an empty optional in a fresh Filter.
  if (!cl.isSet(name)) return true;
  const QString v = cl.value(name);
  static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
  const QDate d = QDate::fromString(v, QStringLiteral("yyyy-MM-dd"));
  // Both checks must pass: the pattern demands exactly four, two and two digits, and isValid
  // rejects a well-formed string naming a day that does not exist.
  if (!form.match(v).hasMatch() || !d.isValid()) {
    cl.fail(QStringLiteral("%1 must be a date YYYY-MM-DD, not '%2'").arg(name, v));
    return false;
  }
  *out = d;
  return true;
}

// history passes false, so --customer is an unknown option there and a usage error.
void addFilterOptions(CommandLine& cl, bool mitKunde) {
  addDataDirOption(cl);
  addDatabaseOption(cl);
  cl.addOption(QStringLiteral("--project"), QStringLiteral("NAME"), QStringLiteral("only this project"));
  if (mitKunde)
    cl.addOption(QStringLiteral("--customer"), QStringLiteral("NAME"), QStringLiteral("only this customer"));
  cl.addOption(QStringLiteral("--from"), QStringLiteral("YYYY-MM-DD"),
               QStringLiteral("first day (inclusive)"));
  cl.addOption(QStringLiteral("--to"), QStringLiteral("YYYY-MM-DD"), QStringLiteral("last day (inclusive)"));
}

// The filter of the options; false after a usage error (already printed).
bool filterAus(CommandLine& cl, Pruefergebnisse::Filter* f) {
  f->projekt = cl.value(QStringLiteral("--project"));
  // For history --customer is never defined, so this stays empty.
  f->kunde = cl.value(QStringLiteral("--customer"));
  if (!tagOption(cl, QStringLiteral("--from"), &f->von) || !tagOption(cl, QStringLiteral("--to"), &f->bis))
    return false;
  // Equal days pass, as both bounds are inclusive.
  if (f->von && f->bis && *f->von > *f->bis) {
    cl.fail(QStringLiteral("--from is after --to"));
    return false;
  }
  return true;
}

// The local file is opened read-only; the history is shared data.
std::unique_ptr<Speicher> nurLesenOeffnen(const CommandLine& cl, const char* command, MessageSink& sink) {
  return openDataFolderStore(dataDirOption(cl), databaseOption(cl), command, sink,
                             Datenbank::Modus::NurLesen);
}

// The UTF-8 bytes are written with their exact length and a line end, so a name containing a
// percent sign is printed as it is.
void ausgeben(const QString& zeile) {
  const QByteArray b = zeile.toUtf8();
  std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
  std::fputc('\n', stdout);
}

int runStats(const QStringList& args) {
  CommandLine cl(
      QStringLiteral("r5d stats"), QString(),
      QStringLiteral("Tested cables per day and project from the kept history, with the first-pass\n"
                     "yield (OK / tested, in percent); reads the database without changing it."));
  addFilterOptions(cl, true);
  cl.addFlag(QStringLiteral("--csv"), QStringLiteral("UTF-8 CSV instead of the aligned table"));
  if (!cl.parse(args, 0, 0)) return cl.exitCode();
  Pruefergebnisse::Filter f;
  if (!filterAus(cl, &f)) return cl.exitCode();
  ConsoleMessageSink sink;
  auto speicher = nurLesenOeffnen(cl, "stats", sink);
  if (!speicher) return 1;
  if (!f.kunde.isEmpty()) {
    // A customer of the table is taken as every command takes it; a name no
    // customer has any more still finds its history, regardless of letter case.
    const Kundenwahl wahl = Kunden(speicher->gemeinsam()).waehlen(f.kunde);
    // Only an ambiguous name stops the command; a name no customer has leaves the filter as typed,
    // with kundeExakt unchanged.
    if (wahl.ergebnis == Kundenwahl::Ergebnis::Mehrdeutig) {
      std::fprintf(stderr, "r5d stats: %s\n", qPrintable(wahl.fehler(f.kunde)));
      return 1;
    }
    if (wahl) {
      // A found customer is filtered by its stored name, matched exactly; a record that cannot be
      // loaded gives the name of a default Stammsatz.
      f.kunde = Kunden(speicher->gemeinsam()).laden(wahl.laufnummer).value_or(Stammsatz{}).Pruefername;
      f.kundeExakt = true;
    }
  }
  const std::vector<Pruefergebnisse::Tag> tage = Pruefergebnisse(speicher->gemeinsam()).tage(f, true);

  if (cl.isSet(QStringLiteral("--csv"))) {
    // The same text as the yield window's export below its first line.
    const QByteArray b = StatistikCsv::text(tage).toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
    return 0;
  }
  const QStringList kopf = StatistikCsv::spalten();
  std::vector<QStringList> zeilen;
  for (const auto& t : tage) zeilen.push_back(StatistikCsv::felder(t));
  // Aligned: text columns to the left, numbers to the right.
  std::vector<qsizetype> breite(kopf.size());
  // Each column is as wide as its longest cell, header included: a header of 4 letters over cells
  // of 2 and 7 gives width 7.
  for (qsizetype i = 0; i < kopf.size(); ++i) breite[i] = kopf[i].size();
  for (const QStringList& z : zeilen)
    for (qsizetype i = 0; i < z.size(); ++i) breite[i] = std::max(breite[i], z[i].size());
  const auto zeile = [&](const QStringList& z) {
    QStringList teile;
    for (qsizetype i = 0; i < z.size(); ++i) {
      // One-line cells: a line break in a name would break the table.
      static const QRegularExpression umbruch(QStringLiteral("[\\r\\n\\t]"));
      QString w = z[i];
      // The first three columns are text: their line breaks and tabs become spaces and they are
      // padded on the right; the rest are numbers padded on the left.
      if (i < 3) w.replace(umbruch, QStringLiteral(" "));
      teile << (i < 3 ? w.leftJustified(breite[i]) : w.rightJustified(breite[i]));
    }
    // Columns are joined by two spaces; trimmed drops whitespace at both ends of the line.
    ausgeben(teile.join(QStringLiteral("  ")).trimmed());
  };
  zeile(kopf);
  for (const QStringList& z : zeilen) zeile(z);
  return 0;
}

QString urteilText(Pruefergebnisse::Urteil u) {
  switch (u) {
    case Pruefergebnisse::Urteil::OK:
      return QStringLiteral("OK");
    case Pruefergebnisse::Urteil::Defekt:
      return QStringLiteral("defect");
    case Pruefergebnisse::Urteil::Wackelkontakt:
      return QStringLiteral("loose contact");
  }
  // Reached only for a value outside the three named verdicts, which then prints as an empty
  // field.
  return {};
}

int runHistory(const QStringList& args) {
  CommandLine cl(
      QStringLiteral("r5d history"), QString(),
      QStringLiteral("The kept history, one tested cable a line, oldest first, tab-separated:\n"
                     "project number, project, customer, tester, bench, series, sequence number,\n"
                     "date and time, verdict, defect detail; reads the database without changing it."));
  addFilterOptions(cl, false);
  if (!cl.parse(args, 0, 0)) return cl.exitCode();
  Pruefergebnisse::Filter f;
  if (!filterAus(cl, &f)) return cl.exitCode();
  ConsoleMessageSink sink;
  auto speicher = nurLesenOeffnen(cl, "history", sink);
  if (!speicher) return 1;
  static const QRegularExpression trenner(QStringLiteral("[\\r\\n\\t]"));
  // CR, LF and tab in a text field become spaces, so each cable stays one line with exactly ten
  // tab-separated fields.
  const auto feld = [](QString w) { return w.replace(trenner, QStringLiteral(" ")); };
  // liste calls the lambda once per result and returns false when reading fails; lines already
  // printed stay on standard output.
  const bool ok = Pruefergebnisse(speicher->gemeinsam()).liste(f, [&](const Pruefergebnisse::Ergebnis& e) {
    ausgeben(QStringList{QString::number(e.projektNr), feld(e.projekt), feld(e.kunde), feld(e.pruefer),
                         feld(e.platz), feld(e.serie), QString::number(e.folge),
                         e.zeit.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), urteilText(e.urteil),
                         feld(e.detail)}
                 .join(QLatin1Char('\t')));
  });
  // A failed read ends with exit 1 even after some lines were printed.
  if (!ok) {
    std::fprintf(stderr, "r5d history: the history cannot be read\n");
    return 1;
  }
  return 0;
}

}  // namespace

// stats alone offers --customer and --csv, matching addFilterOptions(cl, true) and its flag.
static R5dCommandRegistration regStats("stats",
                                       "stats --data-dir DIR [--database URL] [--project NAME] [--customer "
                                       "NAME] [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--csv]  "
                                       "tested cables and first-pass yield per day and project",
                                       runStats);

static R5dCommandRegistration regHistory("history",
                                         "history --data-dir DIR [--database URL] [--project NAME] [--from "
                                         "YYYY-MM-DD] [--to YYYY-MM-DD]  the kept test history, "
                                         "one cable a line",
                                         runHistory);
