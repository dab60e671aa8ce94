#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class Datenbank;

// The kept history of tested cables (table Pruefergebnisse): one row per
// cable, whatever the project's recording switch says. Rows keep the names
// of project, customer and tester, so they outlive a deleted project.
class Pruefergebnisse {
 public:
  enum class Urteil { OK = 0, Defekt = 1, Wackelkontakt = 2 };

  struct Ergebnis {
    int projektNr = 0;
    QString projekt;
    QString kunde;
    QString pruefer;
    QString platz;       // the bench (host name)
    QString serie;       // id of the test series
    int folge = 0;       // sequence number of the cable in its series, from 1
    QDateTime zeit;      // stored as ISO 8601 with seconds
    Urteil urteil = Urteil::OK;
    QString detail;      // defect detail in words: missing, extra, flickering contacts
  };

  struct Filter {
    QString kunde;       // empty: every customer
    QString projekt;     // empty: every project
    std::optional<QDate> von;  // first day, inclusive
    std::optional<QDate> bis;  // last day, inclusive
    bool kundeExakt = false;   // kunde compares byte for byte, not regardless of letter case
  };

  // One day (and, with proProjekt, one project) of the history.
  struct Tag {
    QDate datum;
    QString kunde;       // empty when rows of several customers are summed
    QString projekt;     // empty when rows of several projects are summed
    int geprueft = 0;
    int ok = 0;
    int defekt = 0;
    int wackelkontakt = 0;
    // First-pass yield in percent: ok / tested * 100 (0 when nothing was tested).
    double ausbeute() const { return geprueft > 0 ? 100.0 * ok / geprueft : 0.0; }
  };

  // A contact (as "1/5") and how often it was missing, extra or flickering.
  struct Fehlerstelle {
    QString kontakt;
    int anzahl = 0;
  };

  explicit Pruefergebnisse(Datenbank& db) : db_(db) {}

  // Creates the table and its indexes when missing (called at open).
  static bool anlegen(Datenbank& db);

  // Adds one row. Runs inside the caller's transaction when there is one.
  bool eintragen(const Ergebnis& e);

  // Kept rows matching the filter, oldest first.
  std::vector<Ergebnis> liste(const Filter& f);
  // The same rows one at a time, without holding them all; false when the
  // query failed.
  bool liste(const Filter& f, const std::function<void(const Ergebnis&)>& zeile);

  // Counts per day, oldest first; with proProjekt one entry per day and
  // project (customer and project filled), otherwise one per day.
  std::vector<Tag> tage(const Filter& f, bool proProjekt);

  // The contacts most often named in the defect details of the range, most
  // frequent first, at most `anzahl`.
  // A contact counts once per cable however often its detail names it.
  std::vector<Fehlerstelle> haeufigsteFehler(const Filter& f, int anzahl);

  // The contacts ("1/5", "2/96") a defect detail names, as test points
  // (connector 2 from 97), ascending, each once.
  static std::vector<int> kontakteIn(const QString& detail);

 private:
  Datenbank& db_;
};
