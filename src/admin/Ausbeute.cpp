/*
 * Gathers the names and numbers behind the yield window from the stored customers and projects and
 * from the per-day result totals of Pruefergebnisse, and turns them into table texts and a CSV
 * file. kunden and projekte merge both sources into one list, unique regardless of letter case and
 * in collated order. bericht filters the day totals by customer, project and date range, adds them
 * up, and fetches the most frequent defects and the per-project days. The text helpers use German
 * for Sprache 1 and English otherwise; the CSV is a one-field heading line followed by the
 * StatistikCsv text.
 */
#include "admin/Ausbeute.h"

#include <QCollator>
#include <QLocale>
#include <QSaveFile>
#include <algorithm>

#include "common/Csv.h"
#include "store/Projekte.h"
#include "store/StatistikCsv.h"

namespace {

// Adds name unless it is empty or already there (letter case ignored).
void aufnehmen(QStringList& namen, const QString& name) {
  // Names of only whitespace are dropped as well. Of two spellings that differ in case, the first
  // one added is kept.
  if (name.trimmed().isEmpty()) return;
  for (const QString& n : namen)
    if (n.compare(name, Qt::CaseInsensitive) == 0) return;
  namen << name;
}

void sortieren(QStringList& namen) {
  // German collation with case ignored; stable_sort keeps names that compare equal in the order
  // they were added.
  QCollator c{QLocale(QLocale::German)};
  c.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(namen.begin(), namen.end(), [&c](const QString& a, const QString& b) { return c(a, b); });
}

Pruefergebnisse::Filter filterAus(const AusbeuteAuswahl& a) {
  Pruefergebnisse::Filter f;
  f.kunde = a.kunde;
  f.projekt = a.projekt;
  // An invalid date leaves that end of the filter as default-constructed.
  if (a.von.isValid()) f.von = a.von;
  if (a.bis.isValid()) f.bis = a.bis;
  return f;
}

}  // namespace

int AusbeuteZeile::ausbeuteZehntel() const {
  if (geprueft <= 0) return 0;
  // Integer arithmetic: 1 of 16 is 6.25 % and shows as 6.3, not as 6.2.
  const long long zaehler = 2000LL * ok + geprueft;
  return static_cast<int>(zaehler / (2LL * geprueft));
}

QStringList Ausbeute::kunden() {
  QStringList namen;
  // Stored customers go in first, so their spelling wins over a history entry that differs only in
  // case.
  for (const KundeEintrag& k : Projekte(db_).kunden()) aufnehmen(namen, k.Name);
  for (const Pruefergebnisse::Tag& t : ergebnisse_.tage({}, true)) aufnehmen(namen, t.kunde);
  sortieren(namen);
  return namen;
}

QStringList Ausbeute::projekte(const QString& kunde) {
  QStringList namen;
  Projekte projekte(db_);
  if (kunde.isEmpty()) {
    // All customers: every stored project.
    for (const KundeEintrag& k : projekte.kunden())
      for (const ProjektEintrag& p : projekte.liste(k.Laufnummer)) aufnehmen(namen, p.Projektname);
  } else if (const std::optional<int> nr = projekte.kundennummer(kunde)) {
    for (const ProjektEintrag& p : projekte.liste(*nr)) aufnehmen(namen, p.Projektname);
  }
  // This history filter sets only the customer, so projects from any date are included.
  Pruefergebnisse::Filter f;
  f.kunde = kunde;
  for (const Pruefergebnisse::Tag& t : ergebnisse_.tage(f, true)) aufnehmen(namen, t.projekt);
  sortieren(namen);
  return namen;
}

AusbeuteBericht Ausbeute::bericht(const AusbeuteAuswahl& auswahl, int fehlerAnzahl) {
  AusbeuteBericht b;
  const Pruefergebnisse::Filter f = filterAus(auswahl);
  for (const Pruefergebnisse::Tag& t : ergebnisse_.tage(f, false)) {
    // Days with nothing tested get no row and add nothing to the total.
    if (t.geprueft <= 0) continue;
    AusbeuteZeile z;
    z.datum = t.datum;
    z.geprueft = t.geprueft;
    z.ok = t.ok;
    z.defekt = t.defekt;
    z.wackelkontakt = t.wackelkontakt;
    b.summe.geprueft += z.geprueft;
    b.summe.ok += z.ok;
    b.summe.defekt += z.defekt;
    b.summe.wackelkontakt += z.wackelkontakt;
    b.tage.push_back(z);
  }
  // Sorting here makes the table and chart run oldest first, whatever order tage returns.
  std::sort(b.tage.begin(), b.tage.end(),
            [](const AusbeuteZeile& x, const AusbeuteZeile& y) { return x.datum < y.datum; });
  // With a count of 0 or less, no defect list is fetched and fehler stays empty.
  if (fehlerAnzahl > 0) b.fehler = ergebnisse_.haeufigsteFehler(f, fehlerAnzahl);
  b.proProjekt = ergebnisse_.tage(f, true);
  return b;
}

QString ausbeuteProzent(const AusbeuteZeile& z, int sprache) {
  const int zehntel = z.ausbeuteZehntel();
  const QChar komma = sprache == 1 ? QLatin1Char(',') : QLatin1Char('.');
  // Tenths are split into whole and fraction: 875 gives 87, the separator, then 5.
  return QString::number(zehntel / 10) + komma + QString::number(zehntel % 10);
}

QString ausbeuteDatum(const QDate& d, int sprache) {
  return d.toString(sprache == 1 ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("yyyy-MM-dd"));
}

QStringList ausbeuteSpalten(int sprache) {
  if (sprache == 1)
    return {QStringLiteral("Datum"),  QStringLiteral("Geprüft"),       QStringLiteral("OK"),
            QStringLiteral("Defekt"), QStringLiteral("Wackelkontakt"), QStringLiteral("Ausbeute %")};
  return {QStringLiteral("Date"),   QStringLiteral("Tested"),        QStringLiteral("OK"),
          QStringLiteral("Defect"), QStringLiteral("Loose contact"), QStringLiteral("Yield %")};
}

QString ausbeuteSummeText(int sprache) {
  return sprache == 1 ? QStringLiteral("Summe") : QStringLiteral("Total");
}

QString ausbeuteAlleKunden(int sprache) {
  return sprache == 1 ? QStringLiteral("(alle Kunden)") : QStringLiteral("(all customers)");
}

QString ausbeuteAlleProjekte(int sprache) {
  return sprache == 1 ? QStringLiteral("(alle Projekte)") : QStringLiteral("(all projects)");
}

QByteArray ausbeuteCsv(const AusbeuteAuswahl& auswahl, const AusbeuteBericht& bericht, int sprache) {
  const bool de = sprache == 1;
  const QString tag = QStringLiteral("yyyy-MM-dd");
  const QString kunde = auswahl.kunde.isEmpty() ? ausbeuteAlleKunden(sprache) : auswahl.kunde;
  const QString projekt = auswahl.projekt.isEmpty() ? ausbeuteAlleProjekte(sprache) : auswahl.projekt;
  const QString erste = (de ? QStringLiteral("# Kunde: %1; Projekt: %2; Zeitraum: %3 bis %4")
                            : QStringLiteral("# Customer: %1; Project: %2; Period: %3 to %4"))
                            .arg(kunde, projekt, auswahl.von.toString(tag), auswahl.bis.toString(tag));
  const QString text = csvFeld(erste) + QLatin1Char('\n') + StatistikCsv::text(bericht.proProjekt);
  return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool ausbeuteCsvSchreiben(const QString& path, const AusbeuteAuswahl& auswahl, const AusbeuteBericht& bericht,
                          int sprache, QString* fehler) {
  QSaveFile file(path);
  const QByteArray daten = ausbeuteCsv(auswahl, bericht, sprache);
  // A short write also counts as a failure. Without commit the file at path is left as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(daten) != daten.size() || !file.commit()) {
    if (fehler) *fehler = file.errorString();
    return false;
  }
  return true;
}
