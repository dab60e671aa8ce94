#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>
#include <set>

#include "sim/Cable.h"

namespace sim {

// Ways the simulated tester can misbehave.
struct Faults {
  bool silent = false;     // answers nothing at all
  bool lfOnProbe = false;  // answers the presence probe "HJ" with LF
  bool deaf = false;       // answers the presence probe, nothing else
  int badChecksum = 0;     // the next k frame replies carry a wrong checksum
  int shortReplies = 0;    // the next k replies lose their last byte
  int ignoreCommands = 0;  // the next k commands get no reply
};

// The R5D tester as the serial line sees it: bytes written by the host go
// into receive(), replies queue up for takeOutput(). Frames are parsed here
// with this device's own checksum code, so a host that builds a frame wrong
// gets no answer, as from the real device.
class SimTester {
 public:
  SimTester();

  void receive(const QByteArray& bytes);
  qint64 pendingOutput() const { return out_.size(); }
  // Takes up to max queued reply bytes (all when max < 0).
  QByteArray takeOutput(qint64 max = -1);
  void clearOutput() { out_.clear(); }

  // The fixture.
  void plug(const Cable& cable, int bounceReadings = 0);
  void unplug();
  bool plugged() const { return cable_.has_value(); }
  // Points cut out of their nets in every second cycle of a multi-cycle reply.
  void setLoosePoints(std::set<int> points) { loose_ = std::move(points); }

  Faults faults;

  // Device state, as the host last set it.
  std::array<std::uint8_t, 4> settings{5, 0, 0, 0};
  Partners storedTable = identityPartners();
  int cycles = 1;        // frames per "GI", from the last "F"
  int pieceCounter = 0;  // from the last "F"

  // What one cycle would report now (cycle index 0-based within a reply).
  Partners reading(int cycleInReply) const;

  // Checksum digits of a text: code sum modulo 256 as two upper-case hex digits.
  static QByteArray checksumDigits(const QByteArray& text);
  // An acknowledged frame: STX, marker, the bytes as hex, checksum, ETX.
  static QByteArray frame(char marker, const QByteArray& payload);

 private:
  void handleFrame(const QByteArray& body);
  void reply(QByteArray bytes, bool hasChecksum);
  QByteArray partnerPayload(const Partners& t) const;

  QByteArray in_;
  QByteArray out_;
  std::optional<Cable> cable_;
  std::set<int> loose_;
  int bounceLeft_ = 0;
  int bounceStep_ = 0;
};

}  // namespace sim
