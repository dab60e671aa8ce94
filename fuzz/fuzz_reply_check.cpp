// The check of a tester reply: bytes from the serial line are outside input.
// Any reply must be judged without a crash, exactly as the frame layout says
// (a plain reading of it lives in FuzzCheck.h), and an exchange must take a
// reply exactly when it is the single ACK or the ACK and a sound frame of
// the length asked for.
//
// Input: byte 0 chooses the length the exchange asks for (low bits 0: the
// single ACK, otherwise the length of the reply), the rest is the reply.

#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "link/EventPump.h"
#include "link/Frames.h"
#include "link/Hex.h"
#include "link/SerialPort.h"
#include "link/TesterLink.h"

namespace {

// Every wait is one tick: a timeout costs a few loop rounds.
class TickPump : public EventPump {
 public:
  void setTickHandler(std::function<void()> h) override { tick_ = std::move(h); }
  void setTickTimerEnabled(bool on) override { on_ = on; }
  bool tickTimerEnabled() const override { return on_; }

 protected:
  void processEvents() override {
    if (on_ && tick_) tick_();
  }
  void postIdleWork() override {}

 private:
  std::function<void()> tick_;
  bool on_ = false;
};

// A port whose device answers every command with the same bytes, at once.
class AnsweringPort : public SerialPort {
 public:
  explicit AnsweringPort(QByteArray reply) : reply_(std::move(reply)) {}
  void setPortNumber(int n) override { n_ = n; }
  int portNumber() const override { return n_; }
  bool open() override { return open_ = true; }
  void close() override { open_ = false; }
  bool isOpen() const override { return open_; }
  qint64 bytesWaiting() override { return rx_.size(); }
  QByteArray readAll() override { return std::exchange(rx_, {}); }
  bool write(const QByteArray&) override {
    ++writes;
    rx_ += reply_;
    return true;
  }
  int writes = 0;

 private:
  QByteArray reply_;
  QByteArray rx_;
  int n_ = 1;
  bool open_ = false;
};

bool replyTaken(const QByteArray& reply, qint64 laenge) {
  if (laenge == 1) return reply.size() == 1 && reply[0] == fuzz::ACK;
  return reply.size() == laenge && laenge >= 2 && reply[0] == fuzz::ACK && fuzz::frameSound(reply.mid(1));
}

bool cycleReplySound(const QByteArray& reply, int cycles) {
  if (cycles < 1 || reply.size() != qsizetype(cycles) * fuzz::CycleFrame + 1 || reply[0] != fuzz::ACK)
    return false;
  for (int k = 0; k < cycles; ++k)
    if (!fuzz::frameSound(reply.mid(1 + k * fuzz::CycleFrame, fuzz::CycleFrame))) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const QByteArray reply(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

  // The frame checks on the bytes as they are, and on the bytes after an ACK.
  for (const QByteArray& t : {reply, reply.mid(1)}) {
    FUZZ_CHECK(checksumMatches(t) == fuzz::sumFits(t));
    FUZZ_CHECK(replyFrameValid(t) == fuzz::frameSound(t));
    if (replyFrameValid(t)) {
      // A sound frame is exactly what a tester sends for the bytes it decodes
      // to: the last decoded byte comes from the checksum digits.
      const QByteArray bytes = Hex_Dekodieren(t);
      FUZZ_CHECK(bytes.size() == (t.size() - 3) / 2);
      FUZZ_CHECK(fuzz::frameOf(t[1], bytes.left(bytes.size() - 1)) == t);
    }
  }

  // The reading of a test series: the ACK and whole sound cycle frames.
  const int whole = int((reply.size() - 1) / fuzz::CycleFrame);
  for (const int cycles : {-1, 0, 1, 2, whole, whole + 1, 99}) {
    const bool valid = cycleReplyValid(reply, cycles);
    FUZZ_CHECK(valid == cycleReplySound(reply, cycles));
    if (valid) {
      const std::vector<QByteArray> frames = splitCycleFrames(reply.mid(1), cycles);
      FUZZ_CHECK(frames.size() == std::size_t(cycles));
      for (const QByteArray& f : frames) FUZZ_CHECK(f.size() == fuzz::CycleFrame && fuzz::frameSound(f));
    }
  }

  // One exchange over a port whose device always answers with the reply.
  const qint64 laenge = (data[0] & 3) == 0 ? 1 : reply.size();
  AnsweringPort port(reply);
  TickPump pump;
  TesterLink link(port, pump);
  int boxes = 0;
  link.onMeldung = [&](LinkMeldung m) {
    FUZZ_CHECK(m == LinkMeldung::Kommunikationsfehler);
    ++boxes;
  };
  const bool taken = link.Befehl_Senden(QByteArray(1, fuzz::STX) + "GI", laenge);
  FUZZ_CHECK(taken == replyTaken(reply, laenge));
  if (taken) {
    // The reply was there at the first look.
    FUZZ_CHECK(port.writes == 1 && boxes == 0 && link.resends() == 0);
    FUZZ_CHECK(link.lastReply() == (laenge == 1 ? reply : reply.mid(1)));
  } else {
    FUZZ_CHECK(port.writes == TesterLink::Sends && boxes == 1);
  }
  return 0;
}
