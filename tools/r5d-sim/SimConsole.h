#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace sim {
class SimTester;
}

// The commands r5d-sim takes on standard input, one a line:
//   plug FILE        plug the cable described in FILE (optionally: plug FILE bounce N)
//   unplug           empty the fixture
//   loose POINTS     contacts (1/5 or test point numbers) that flicker between cycles; none clears
//   silent [on|off]  stop or resume answering
//   deaf [on|off]    answer only the presence probe
//   lf [on|off]      answer the presence probe with LF
//   badsum K         wrong checksum on the next K frame replies
//   short K          the next K replies lose their last byte
//   status           print the tester's state
//   quit             end the simulator
// Returns the line to print (empty for none); sets *quit on "quit".
QString runSimCommand(sim::SimTester& tester, const QString& line, bool* quit);

// Splits standard input into command lines. A line holds at most MaxZeile
// bytes before its line end; a longer one is dropped up to its end (reported
// once through `zuLang`), so input without a line end never makes the buffer
// grow, and the lines after it are taken as usual.
class SimZeilenleser {
 public:
  static constexpr qsizetype MaxZeile = 1024;

  // Takes the next bytes; calls `zeile` for each complete line (without its
  // line end) and `zuLang` once for each line that was too long.
  void einlesen(QByteArrayView daten, const std::function<void(const QByteArray&)>& zeile,
                const std::function<void()>& zuLang);
  // Bytes of an unfinished line held now.
  qsizetype gepuffert() const { return puffer_.size(); }

 private:
  QByteArray puffer_;
  bool verwerfen_ = false;  // inside a line that was too long, until its end
};
