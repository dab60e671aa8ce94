#pragma once

#include <QtGlobal>

// How long a port keeps its read notifier off while a reply of known length
// comes in, so that the event loop wakes once for the whole reply rather than
// once for every piece the line delivers.
//
// The reply cannot be complete before its line time (bytes x 10 bits at
// 115200 baud after the command went out); a tester also takes a moment to
// answer, and a driver hands the last bytes over late. The hold learns that
// lateness a millisecond at a time: a hold that ended before the reply was
// whole makes the next one a millisecond longer (never longer than that
// reply took), four holds in a row that ended on the whole reply make the
// next one a millisecond shorter. So the hold settles where about one reply
// in five comes after it (and costs a second wake-up), and a reply that
// came late once (a busy machine) does not delay every later one. The
// lateness learned is capped: on a busy machine, where replies come later
// and more unevenly, the hold must not delay the readings.
//
// Plain arithmetic on milliseconds since the command went out: no clock.
class ReplyHold {
 public:
  static constexpr int BitsPerByte = 10;  // 8N1: start, eight data bits, stop
  static constexpr qint64 Baud = 115200;
  // Lateness is learned up to this; a later reply costs a second wake-up
  // (the simulator's, at line speed, is ~6 ms).
  static constexpr qint64 MaxLateMs = 12;
  // Holds in a row that ended on the whole reply before the next is shortened.
  static constexpr int ShortenAfter = 4;

  // Whole milliseconds, rounded up: the last bit is in by then.
  static qint64 lineMs(qint64 bytes) { return (bytes * BitsPerByte * 1000 + Baud - 1) / Baud; }

  // Milliseconds after the command when the hold for a reply of `bytes`
  // bytes ends.
  qint64 holdMs(qint64 bytes) const { return lineMs(bytes) + lateMs_; }

  // The hold ended by its timer; `whole` when the reply was complete by then.
  // Otherwise the port wakes for the rest, and completedAfter() tells when
  // it was whole.
  void ended(bool whole);
  // The reply of `bytes` bytes whose hold ended early was found complete
  // `ms` after the command: the next hold is a millisecond longer, up to that.
  void completedAfter(qint64 bytes, qint64 ms);

  qint64 lateMs() const { return lateMs_; }
  // Waiting for completedAfter(): the last hold ended before the reply was whole.
  bool watching() const { return watching_; }
  // The wait ended (reply read, hint withdrawn): nothing more to learn from it.
  void forget() { watching_ = false; }

 private:
  qint64 lateMs_ = 0;
  int wholeInARow_ = 0;
  bool watching_ = false;
};
