#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "store/Pruefergebnisse.h"

// The tested cables per day and project as CSV, the form `r5d stats --csv`
// prints and the yield window exports: the column names first, then one line
// per day and project, fields separated by ",", the yield in percent with one
// decimal after a point. Lines end with "\n".
class StatistikCsv {
 public:
  // date, customer, project, tested, ok, defect, loose, first_pass_yield
  static QStringList spalten();
  // The fields of one day and project, unquoted.
  static QStringList felder(const Pruefergebnisse::Tag& t);

  // One line without its end: the fields quoted where CSV needs it.
  static QString zeile(const QStringList& felder);
  static QString kopf() { return zeile(spalten()); }
  static QString zeile(const Pruefergebnisse::Tag& t) { return zeile(felder(t)); }

  // The column names and every day, each line ended by "\n".
  static QString text(const std::vector<Pruefergebnisse::Tag>& tage);
};
