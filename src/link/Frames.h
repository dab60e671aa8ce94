#pragma once

#include <QByteArray>
#include <array>
#include <vector>

#include "common/Contact.h"

// One cycle frame without the reply's ACK: STX, marker, 384 hex digits,
// two checksum digits, ETX.
inline constexpr qint64 CycleFrameLength = 389;

// Reply length of "GI" after "F" with n cycles: the ACK and n frames. Wide
// enough for 99 cycles.
constexpr qint64 cycleReplyLength(qint64 cycles) { return cycles * CycleFrameLength + 1; }

// Byte p - 1 is the test point that test point p reports as its partner, or
// p itself. Values outside 1..192 may arrive from the tester and are kept,
// but never become rows.
using PartnerTable = std::array<int, TestPoints>;

// The table of an empty fixture: every point names itself.
PartnerTable identityPartnerTable();

// Partner table of one cycle frame (without ACK). Bytes missing from a short
// frame read as 0.
PartnerTable partnerTableFromFrame(const QByteArray& frame);

// True when a reply to "GI" is the ACK and `cycles` whole cycle frames, each
// with STX, hex digits, a matching checksum and ETX. A damaged frame carries
// no reading: its digits may say anything about the cable.
bool cycleReplyValid(const QByteArray& reply, int cycles);

// Splits the text of n cycle frames (the reply without its ACK). Frame k is
// characters (k-1)*389+1 .. k*389; frames cut off by a short text are
// returned as far as they arrived.
std::vector<QByteArray> splitCycleFrames(const QByteArray& frames, int cycles);

// False when every point names itself (an empty fixture). Checks connector 1
// first, then connector 2, and stops at the first difference.
bool showsConnection(const PartnerTable& table);

// The row test point p reports with partner q: from q to p, numbered p;
// when p is on connector 1 and q on connector 2, from p to q, numbered q.
// Laufnummer is always the test point of the second contact. A row with
// Laufnummer 0 when p or q lies outside 1..192.
ConnectionRow connectionRow(int p, int q);

// The rows of a partner table, test points 1..192 in increasing order,
// skipping points that name themselves or an invalid partner.
std::vector<ConnectionRow> connectionRows(const PartnerTable& table);
