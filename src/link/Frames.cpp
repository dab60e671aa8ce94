#include "link/Frames.h"

#include "link/Hex.h"

PartnerTable identityPartnerTable() {
  PartnerTable t{};
  for (int p = 1; p <= TestPoints; ++p) t[p - 1] = p;
  return t;
}

PartnerTable partnerTableFromFrame(const QByteArray& frame) {
  PartnerTable t{};
  const QByteArray bytes = Hex_Dekodieren(frame);
  // Byte 193 comes from the checksum digits and is not part of the table.
  for (int p = 1; p <= TestPoints && p <= bytes.size(); ++p)
    t[p - 1] = static_cast<unsigned char>(bytes.at(p - 1));
  return t;
}

bool cycleReplyValid(const QByteArray& reply, int cycles) {
  if (cycles < 1 || reply.size() != cycleReplyLength(cycles) || reply.at(0) != Ctl::ACK) return false;
  for (qint64 k = 0; k < cycles; ++k)
    if (!replyFrameValid(reply.mid(1 + k * CycleFrameLength, CycleFrameLength))) return false;
  return true;
}

std::vector<QByteArray> splitCycleFrames(const QByteArray& frames, int cycles) {
  std::vector<QByteArray> out;
  for (qint64 k = 0; k < cycles; ++k) {
    const qint64 start = k * CycleFrameLength;
    if (start >= frames.size()) break;
    out.push_back(frames.mid(start, CycleFrameLength));
  }
  return out;
}

bool showsConnection(const PartnerTable& table) {
  for (int p = 1; p <= TestPoints; ++p)
    if (table[p - 1] != p) return true;
  return false;
}

ConnectionRow connectionRow(int p, int q) {
  if (!isValidTestPoint(p) || !isValidTestPoint(q)) return ConnectionRow{0, 0, 0, 0, 0, false};
  const Contact partner = contactOf(q);
  const Contact reporter = contactOf(p);
  // A connector-1 point naming a connector-2 partner: the row still runs
  // from connector 1 to connector 2 and is numbered by its second contact,
  // the partner, as a stored row between the same contacts is.
  if (reporter.conn == 1 && partner.conn == 2)
    return ConnectionRow{q, reporter.conn, reporter.pin, partner.conn, partner.pin, false};
  return ConnectionRow{p, partner.conn, partner.pin, reporter.conn, reporter.pin, false};
}

std::vector<ConnectionRow> connectionRows(const PartnerTable& table) {
  std::vector<ConnectionRow> rows;
  for (int p = 1; p <= TestPoints; ++p) {
    const int q = table[p - 1];
    if (q != p && isValidTestPoint(q)) rows.push_back(connectionRow(p, q));
  }
  return rows;
}
