#include "link/Frames.h"

#include "link/Hex.h"
#include "store/Datenbank.h"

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

bool isPartnerRowTable(const QString& table) {
  return table == QLatin1String("Verbindungen_Aktuell") || table == QLatin1String("Wackelkontakte") ||
         table == QLatin1String("Verbindungen_Temp");
}

QString partnerInsertStatement(const QString& table, int p, int q) {
  if (!isPartnerRowTable(table) || !isValidTestPoint(p) || !isValidTestPoint(q)) return {};
  const QString head = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" values(");
  const QString sp = QString::number(p);
  const QString sq = QString::number(q);
  // The subtraction of 96 is left to the database.
  if (p <= PinsPerConnector) {
    // The tester reports connector-1 points with connector-1 partners; should
    // one name a connector-2 partner, the row runs from p to q and takes q's
    // number, like every row whose second contact is on connector 2.
    if (q > PinsPerConnector) return head + sq + ",1," + sp + ",2," + sq + "-96,0)";
    return head + sp + ",1," + sq + ",1," + sp + ",0)";
  }
  if (q > PinsPerConnector) return head + sp + ",2," + sq + "-96,2," + sp + "-96,0)";
  return head + sp + ",1," + sq + ",2," + sp + "-96,0)";
}

QStringList partnerInsertStatements(const QString& table, const PartnerTable& partners) {
  QStringList out;
  if (!isPartnerRowTable(table)) return out;
  for (int p = 1; p <= TestPoints; ++p) {
    const int q = partners[p - 1];
    if (q == p || !isValidTestPoint(q)) continue;
    out << partnerInsertStatement(table, p, q);
  }
  return out;
}

bool insertPartnerTable(Datenbank& db, const QString& table, const PartnerTable& partners) {
  if (!isPartnerRowTable(table)) return false;
  const QStringList statements = partnerInsertStatements(table, partners);
  return db.transaction([&] {
    for (const QString& sql : statements)
      if (!db.exec(sql)) return false;
    return true;
  });
}
