/*
 * Builds the statistics CSV: spalten() names the columns, felder() turns one Tag into unquoted
 * strings in the same order, zeile() quotes each field through csvFeld and joins them with commas,
 * and text() writes the header line and then one line per Tag.
 */
#include "store/StatistikCsv.h"

#include "common/Csv.h"

QStringList StatistikCsv::spalten() {
  return {QStringLiteral("date"),    QStringLiteral("customer"),
          QStringLiteral("project"), QStringLiteral("tested"),
          QStringLiteral("ok"),      QStringLiteral("defect"),
          QStringLiteral("loose"),   QStringLiteral("first_pass_yield")};
}

QStringList StatistikCsv::felder(const Pruefergebnisse::Tag& t) {
  // The date is written as yyyy-MM-dd, and ausbeute() with one decimal, so 80 becomes "80.0".
  return {t.datum.toString(QStringLiteral("yyyy-MM-dd")),
          t.kunde,
          t.projekt,
          QString::number(t.geprueft),
          QString::number(t.ok),
          QString::number(t.defekt),
          QString::number(t.wackelkontakt),
          QString::number(t.ausbeute(), 'f', 1)};
}

QString StatistikCsv::zeile(const QStringList& felder) {
  QStringList q;
  for (const QString& f : felder) q << csvFeld(f);
  return q.join(QLatin1Char(','));
}

QString StatistikCsv::text(const std::vector<Pruefergebnisse::Tag>& tage) {
  // With no days, the text is just the header line and its "\n".
  QString s = kopf() + QLatin1Char('\n');
  for (const Pruefergebnisse::Tag& t : tage) s += zeile(t) + QLatin1Char('\n');
  return s;
}
