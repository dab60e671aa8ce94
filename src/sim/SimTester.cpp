/*
 * Simulates the tester on a byte stream. receive() gathers bytes between STX and ETX and hands
 * each frame body to handleFrame(), which answers through reply() or straight into the queue that
 * takeOutput() drains. GI replies read the plugged Cable through reading(), with loose points and
 * plug bounce applied per cycle. The Faults counters are used up one per affected reply or
 * command, so a test sets them before writing the command it wants spoiled.
 */
#include "sim/SimTester.h"

#include <QByteArrayList>

namespace sim {

namespace {

constexpr char STX = 2;
constexpr char ETX = 3;
constexpr char ACK = 6;
constexpr char LF = 10;

// Longest frame the host sends is "A" with 192 bytes; anything longer
// without an ETX is line noise.
constexpr qsizetype MaxFrame = 1 + 1 + 384 + 2 + 16;

// Upper-case hex only, so lower-case digits make decodeHex() reject the frame.
int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes of a string of upper-case hex digit pairs, or nullopt.
std::optional<QByteArray> decodeHex(const QByteArray& digits) {
  if (digits.size() % 2 != 0) return std::nullopt;
  QByteArray out;
  for (qsizetype i = 0; i < digits.size(); i += 2) {
    const int hi = digitValue(digits[i]);
    const int lo = digitValue(digits[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.append(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

QByteArray encodeHex(const QByteArray& bytes) { return bytes.toHex().toUpper(); }

}  // namespace

SimTester::SimTester() = default;

QByteArray SimTester::checksumDigits(const QByteArray& text) {
  unsigned sum = 0;
  for (char c : text) sum += static_cast<unsigned char>(c);
  // Example: STX and "A" sum to 2 + 65 = 67, giving "43"; a sum of 300 keeps 300 & 0xFF = 44,
  // giving "2C".
  return encodeHex(QByteArray(1, static_cast<char>(sum & 0xFF)));
}

QByteArray SimTester::frame(char marker, const QByteArray& payload) {
  QByteArray f;
  f.append(STX).append(marker).append(encodeHex(payload));
  f.append(checksumDigits(f)).append(ETX);
  return f;
}

void SimTester::plug(const Cable& cable, int bounceReadings) {
  cable_ = cable;
  // Each GI cycle frame uses up one bounce reading while bounceLeft_ is above zero. The step
  // restarts at 0, so the first frame drops the partners of odd points.
  bounceLeft_ = bounceReadings;
  bounceStep_ = 0;
}

void SimTester::unplug() {
  cable_.reset();
  bounceLeft_ = 0;
}

Partners SimTester::reading(int cycleInReply) const {
  if (!cable_) return identityPartners();
  // Odd cycles (1, 3, ...) report the loose points cut out of their nets; even cycles report the
  // whole cable.
  if (!loose_.empty() && cycleInReply % 2 == 1) return cable_->partners(loose_);
  return cable_->partners();
}

QByteArray SimTester::partnerPayload(const Partners& t) const {
  QByteArray b;
  for (int v : t) b.append(static_cast<char>(v));
  return b;
}

QByteArray SimTester::takeOutput(qint64 max) {
  if (max < 0 || max >= out_.size()) {
    QByteArray all = out_;
    out_.clear();
    return all;
  }
  QByteArray part = out_.left(max);
  out_.remove(0, max);
  return part;
}

void SimTester::receive(const QByteArray& bytes) {
  for (char c : bytes) {
    if (c == STX) {
      in_ = QByteArray(1, STX);  // a new frame starts; an unfinished one was noise
    } else if (in_.isEmpty()) {
      continue;  // bytes outside a frame
    } else if (c == ETX) {
      const QByteArray body = in_.mid(1);
      in_.clear();
      handleFrame(body);
    } else {
      in_.append(c);
      // More than MaxFrame bytes without an ETX drops the frame, and later bytes are skipped until
      // the next STX.
      if (in_.size() > MaxFrame) in_.clear();
    }
  }
}

void SimTester::reply(QByteArray bytes, bool hasChecksum) {
  if (hasChecksum && faults.badChecksum > 0) {
    --faults.badChecksum;
    // Flip the low checksum digit: still a hex digit, just the wrong one.
    char& d = bytes[bytes.size() - 2];
    d = d == '0' ? '1' : '0';
  }
  if (faults.shortReplies > 0) {
    --faults.shortReplies;
    // Removes the final byte: ETX for frame replies, or the ACK itself for a bare acknowledgement.
    bytes.chop(1);
  }
  out_.append(bytes);
}

void SimTester::handleFrame(const QByteArray& body) {
  if (faults.silent) return;
  // Two-letter commands: the second letter is the first plus 2.
  static const QByteArrayList known{"HJ", "IK", "CE", "EG", "DF", "GI"};
  if (known.contains(body)) {
    // Counted before the deaf check, so a deaf tester still uses up ignoreCommands on known
    // commands, the probe included.
    if (faults.ignoreCommands > 0) {
      --faults.ignoreCommands;
      return;
    }
    if (faults.deaf && body != "HJ") return;
    const QByteArray ack(1, ACK);
    if (body == "HJ") {
      // Written straight to the queue, so the probe is never touched by badChecksum or
      // shortReplies.
      out_.append(faults.lfOnProbe ? LF : ACK);
    } else if (body == "IK" || body == "CE") {
      reply(ack, false);
    } else if (body == "EG") {
      reply(ack + frame('E', QByteArray(reinterpret_cast<const char*>(settings.data()), 4)), true);
    } else if (body == "DF") {
      reply(ack + frame('D', partnerPayload(storedTable)), true);
    } else {  // GI
      QByteArray r = ack;
      for (int k = 0; k < cycles; ++k) {
        Partners t = reading(k);
        // A cable still being plugged bounces: its members come and go.
        if (bounceLeft_ > 0) {
          for (int p = 1; p <= Points; ++p)
            if (t[p - 1] != p && (p + bounceStep_) % 2 == 1) t[p - 1] = p;
          --bounceLeft_;
          ++bounceStep_;
        }
        r += frame('G', partnerPayload(t));
      }
      reply(r, true);
    }
    return;
  }

  // Parameter commands: letter, hex parameters, two checksum digits.
  if (body.size() < 3) return;
  const QByteArray withStx = QByteArray(1, STX) + body.left(body.size() - 2);
  // Recomputed over STX, the letter and the hex digits, the same way frame() builds it.
  if (checksumDigits(withStx) != body.right(2)) return;  // wrong checksum: ignored
  const char cmd = body[0];
  const std::optional<QByteArray> params = decodeHex(body.mid(1, body.size() - 3));
  if (!params) return;
  // Any other letter gets -1, which no decoded size matches, so unknown commands go unanswered.
  const qsizetype expected = cmd == 'B' ? 4 : cmd == 'F' ? 3 : cmd == 'A' ? Points : -1;
  if (params->size() != expected || faults.deaf) return;
  if (faults.ignoreCommands > 0) {
    --faults.ignoreCommands;
    return;
  }
  const auto byte = [&](int i) { return static_cast<unsigned char>(params->at(i)); };
  if (cmd == 'B') {
    for (int i = 0; i < 4; ++i) settings[i] = byte(i);
  } else if (cmd == 'F') {
    // Example: parameters 02 01 2C set two cycles and pieceCounter 1 * 256 + 44 = 300. A cycle
    // count of 0 counts as 1.
    cycles = byte(0) == 0 ? 1 : byte(0);
    pieceCounter = byte(1) * 256 + byte(2);
  } else {
    for (int p = 1; p <= Points; ++p) storedTable[p - 1] = byte(p - 1);
  }
  reply(QByteArray(1, ACK), false);
}

}  // namespace sim
