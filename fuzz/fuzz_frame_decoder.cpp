// Decoding reply frames: the readings of a test (partner tables, the rows
// they give and the groups of joined points), the list read out of the
// tester, and its settings bytes. Any bytes must decode without a crash, and
// what comes out must keep the rules the rest of the program relies on.
//
// Input: the text of one reply frame without its ACK, or of several cycle
// frames one after the other.

#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "link/Frames.h"
#include "link/Hex.h"
#include "link/Parameterbefehl.h"
#include "testing/Verbindungsvergleich.h"

namespace {

QByteArray tableBytes(const PartnerTable& t) {
  QByteArray b;
  for (const int v : t) b += static_cast<char>(v);
  return b;
}

// The rows of a reading: valid contacts, running from the lower connector,
// numbered by their second contact, one for each point that names a valid
// partner other than itself, and joining exactly that point and its partner.
void checkRows(const PartnerTable& t) {
  const std::vector<ConnectionRow> rows = connectionRows(t);
  std::size_t expected = 0;
  for (int p = 1; p <= TestPoints; ++p) expected += t[p - 1] != p && isValidTestPoint(t[p - 1]);
  FUZZ_CHECK(rows.size() == expected);
  std::size_t i = 0;
  for (int p = 1; p <= TestPoints; ++p) {
    const int q = t[p - 1];
    if (q == p || !isValidTestPoint(q)) continue;
    const ConnectionRow& r = rows[i++];
    FUZZ_CHECK(r == connectionRow(p, q));
    FUZZ_CHECK(isValidContact({r.Conn1, r.Pin1}) && isValidContact({r.Conn2, r.Pin2}));
    FUZZ_CHECK(r.Conn1 <= r.Conn2 && !r.ColorRed);
    FUZZ_CHECK(r.Laufnummer == testPoint(r.Conn2, r.Pin2));
    const int a = testPoint(r.Conn1, r.Pin1), b = testPoint(r.Conn2, r.Pin2);
    FUZZ_CHECK((a == p && b == q) || (a == q && b == p));
  }
  if (!rows.empty()) FUZZ_CHECK(showsConnection(t));
  // The rows describe the same cable as the table they came from.
  FUZZ_CHECK(gruppenAusZeilen(rows) == gruppenAusPartnertabelle(t));
}

// Every point names the lowest point of its group, which names itself; a
// point and its valid partner share a group.
void checkGroups(const PartnerTable& t, const Gruppentabelle& g) {
  for (int p = 1; p <= TestPoints; ++p) {
    const int root = g[p - 1];
    FUZZ_CHECK(root >= 1 && root <= p && g[root - 1] == root);
    if (isValidTestPoint(t[p - 1])) FUZZ_CHECK(g[t[p - 1] - 1] == root);
  }
}

// The settings as a read-out takes them from the first two bytes of the
// "EG" frame (missing bytes read as 0).
void checkSettings(const QByteArray& frame) {
  const QByteArray bytes = Hex_Dekodieren(frame);
  const auto byte = [&](int i) {
    return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : std::uint8_t(0);
  };
  const std::uint8_t b1 = byte(0), b2 = byte(1);
  const Testereinstellungen e = Einstellungen_Dekodieren(b1, b2);
  FUZZ_CHECK(e.Pruefzyklen >= 5 && e.Pruefzyklen <= 99 && (e.Language == 1 || e.Language == 2));
  // Settings read out and sent back are the same settings; the bytes the
  // tester reported come back as they were where they carry a setting.
  const std::uint8_t s1 = Einstellungsbyte1(e), s2 = Einstellungsbyte2(e);
  const Testereinstellungen again = Einstellungen_Dekodieren(s1, s2);
  FUZZ_CHECK(again.Pruefzyklen == e.Pruefzyklen && again.Hupe == e.Hupe && again.Language == e.Language &&
             again.LangeKabel == e.LangeKabel);
  if ((b1 & 0x7F) >= 5 && (b1 & 0x7F) <= 99) FUZZ_CHECK(s1 == b1);
  FUZZ_CHECK(s2 == (b2 & 0xC0));
  // The settings command is a sound frame once ETX is appended.
  const QByteArray command = Parameterbefehl(e) + fuzz::ETX;
  FUZZ_CHECK(fuzz::frameSound(command));
  FUZZ_CHECK(command == fuzz::frameOf('B', QByteArray() + char(s1) + char(s2) + '\0' + '\0'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));

  // Every digit pair from the third character on, up to the checksum digits,
  // decodes to one byte.
  const QByteArray bytes = Hex_Dekodieren(text);
  FUZZ_CHECK(bytes.size() == (text.size() >= 5 ? (text.size() - 3) / 2 : 0));

  checkSettings(text);

  const int cycles = int(text.size() / fuzz::CycleFrame) + 1;
  const std::vector<QByteArray> frames = splitCycleFrames(text, cycles);
  FUZZ_CHECK(frames.size() ==
             std::size_t(text.isEmpty() ? 0 : (text.size() + fuzz::CycleFrame - 1) / fuzz::CycleFrame));
  for (const QByteArray& f : frames) {
    const PartnerTable t = partnerTableFromFrame(f);
    checkRows(t);
    checkGroups(t, gruppenAusPartnertabelle(t));
    // The table is what a frame of its bytes says, and says it again.
    FUZZ_CHECK(partnerTableFromFrame(fuzz::frameOf('G', tableBytes(t))) == t);
  }

  // Any two numbers make a row; numbers outside the connectors give the
  // row numbered 0.
  for (qsizetype i = 0; i + 1 < text.size() && i < 64; i += 2) {
    const int p = static_cast<signed char>(text[i]), q = static_cast<std::uint8_t>(text[i + 1]);
    const ConnectionRow r = connectionRow(p, q);
    if (!isValidTestPoint(p) || !isValidTestPoint(q))
      FUZZ_CHECK(r.Laufnummer == 0);
    else
      FUZZ_CHECK(r.Laufnummer == testPoint(r.Conn2, r.Pin2));
  }
  return 0;
}
