#pragma once

#include <QColor>
#include <QLine>
#include <vector>

#include "common/Contact.h"
#include "diagram/Layout.h"
#include "diagram/Messverbindung.h"

// Fills the three lists from connection rows, in the rows' order: connector
// 1 to 1, connector 1 to 2, and rows starting on connector 2. Rows naming a
// connector other than 1 or 2 or a pin outside 1..96 cannot be drawn and are left out.
void MessverbindungenVerteilen(const std::vector<ConnectionRow>& rows, Messverbindungen& m);

// Sorts rows by Conn1, Pin1, Conn2, Pin2, the order placement expects.
void nachKontaktenSortieren(std::vector<ConnectionRow>& rows);

// Computes all corner points and returns the segments in drawing order.
// Lanes right of connector 1 go first to brackets whose start pin has no
// crossing line, then to start pins with both kinds (crossing lines share the
// bracket's lane), then to start pins with crossing lines only; connector 2's
// brackets get lanes to its left.
std::vector<QLine> MessverbindungenPlatzieren(Messverbindungen& m, const DiagramLayout& layout);

// The segments erasing paints over, in its order: brackets of connector 1,
// brackets of connector 2, crossing lines.
std::vector<QLine> MessverbindungenLoeschSegmente(const Messverbindungen& m);

// Marks the T corners of shared lanes. Every run of one start pin is a group
// whose points are its first lane corner and each line's far corner; all but
// the topmost and bottommost are shown. A straight crossing line of a group
// runs through the group's first corner, which is then a T as well.
std::vector<JunctionMark> MessJunctionPlatzieren(Messverbindungen& m, const DiagramLayout& layout,
                                                 const QColor& farbe);
