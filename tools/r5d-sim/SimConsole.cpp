/*
 * Runs one console command against the tester and cuts standard input into command lines.
 * runSimCommand splits the line on spaces, chooses by its first word and returns the text to
 * print, changing the tester through plug, unplug, setLoosePoints and its faults fields.
 * SimZeilenleser keeps an unfinished line and a dropping flag between calls, so input may arrive
 * in any chunks and each complete line is handed over once.
 */
#include "SimConsole.h"

#include <QStringList>

#include "sim/Cable.h"
#include "sim/SimTester.h"

namespace {

// No second word counts as "on"; only "on" or "off" pass, so "silent maybe" sets *ok false.
bool onOff(const QStringList& w, bool* ok) {
  *ok = true;
  if (w.size() < 2 || w[1] == "on") return true;
  if (w[1] == "off") return false;
  *ok = false;
  return false;
}

// Settings print as two hex digits (10 gives "0a"); with silent and deaf both set, silent is
// shown.
QString describe(const sim::SimTester& t) {
  return QStringLiteral("cable %1, cycles %2, pieces %3, settings %4 %5, silent %6, lf %7, badsum %8")
      .arg(t.plugged() ? "plugged" : "none")
      .arg(t.cycles)
      .arg(t.pieceCounter)
      .arg(t.settings[0], 2, 16, QLatin1Char('0'))
      .arg(t.settings[1], 2, 16, QLatin1Char('0'))
      .arg(t.faults.silent ? "on"
           : t.faults.deaf ? "deaf"
                           : "off")
      .arg(t.faults.lfOnProbe ? "on" : "off")
      .arg(t.faults.badChecksum);
}

}  // namespace

QString runSimCommand(sim::SimTester& tester, const QString& line, bool* quit) {
  const QStringList w = line.trimmed().split(' ', Qt::SkipEmptyParts);
  if (w.isEmpty()) return {};
  const QString& cmd = w[0];
  bool ok = true;
  if (cmd == "quit" || cmd == "exit") {
    *quit = true;
    return QStringLiteral("bye");
  }
  if (cmd == "plug") {
    // Two words, or four with "bounce" third; a bounce count that is not a number becomes 0.
    if (w.size() != 2 && !(w.size() == 4 && w[2] == "bounce"))
      return QStringLiteral("usage: plug FILE [bounce N]");
    QString error;
    const auto cable = sim::loadCableFile(w[1], &error);
    if (!cable) return QStringLiteral("error: ") + error;
    const int bounce = w.size() == 4 ? w[3].toInt() : 0;
    tester.plug(*cable, bounce);
    return QStringLiteral("plugged %1").arg(w[1]);
  }
  if (cmd == "unplug") {
    tester.unplug();
    return QStringLiteral("unplugged");
  }
  if (cmd == "loose") {
    std::set<int> points;
    for (int i = 1; i < w.size(); ++i) {
      if (w[i] == "none") continue;
      int p = sim::parseContact(w[i]);
      // A zero from parseContact makes the word be tried as a plain test point from 1 to
      // sim::Points.
      if (p == 0) {
        const int n = w[i].toInt(&ok);
        p = ok && n >= 1 && n <= sim::Points ? n : 0;
      }
      // One bad word rejects the whole command before setLoosePoints, so the old set stays; "loose
      // none" or a bare "loose" clears it.
      if (p == 0) return QStringLiteral("error: not a contact: %1").arg(w[i]);
      points.insert(p);
    }
    tester.setLoosePoints(points);
    return QStringLiteral("loose points: %1").arg(points.size());
  }
  if (cmd == "silent" || cmd == "lf" || cmd == "deaf") {
    const bool v = onOff(w, &ok);
    if (!ok) return QStringLiteral("usage: %1 [on|off]").arg(cmd);
    (cmd == "silent" ? tester.faults.silent : cmd == "lf" ? tester.faults.lfOnProbe : tester.faults.deaf) = v;
    return QStringLiteral("%1 %2").arg(cmd, v ? "on" : "off");
  }
  if (cmd == "badsum" || cmd == "short") {
    // Exactly one whole number of zero or more; "badsum 0" ends a pending run.
    const int k = w.size() == 2 ? w[1].toInt(&ok) : 0;
    if (w.size() != 2 || !ok || k < 0) return QStringLiteral("usage: %1 K").arg(cmd);
    (cmd == "badsum" ? tester.faults.badChecksum : tester.faults.shortReplies) = k;
    return QStringLiteral("%1 %2").arg(cmd).arg(k);
  }
  if (cmd == "status") return describe(tester);
  return QStringLiteral(
             "unknown command '%1' (plug FILE, unplug, loose POINTS, silent, deaf, lf, badsum K, status, "
             "quit)")
      .arg(cmd);
}

void SimZeilenleser::einlesen(QByteArrayView daten, const std::function<void(const QByteArray&)>& zeile,
                              const std::function<void()>& zuLang) {
  // Feeding "ab" and then "c\nd": the first call keeps "ab" and returns, the second hands over
  // "abc" and keeps "d".
  while (!daten.isEmpty()) {
    const qsizetype nl = daten.indexOf('\n');
    const QByteArrayView stueck = nl < 0 ? daten : daten.first(nl);
    if (verwerfen_) {
      // The rest of a dropped line: nothing kept.
    } else if (puffer_.size() + stueck.size() > MaxZeile) {
      puffer_.clear();
      // Frees the memory, not only the contents.
      puffer_.squeeze();
      verwerfen_ = true;
      zuLang();
    } else {
      puffer_.append(stueck);
    }
    if (nl < 0) return;
    if (!verwerfen_) zeile(puffer_);
    puffer_.clear();
    // A line end always ends dropping, so the next line is read as usual.
    verwerfen_ = false;
    daten = daten.sliced(nl + 1);
  }
}
