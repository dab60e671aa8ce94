/*
 * Sorts rows into three lists by connector pair, then gives each connection lane coordinates and
 * collects the segments to draw. MessverbindungenVerteilen clears the lists and refills them with
 * pins only; MessverbindungenPlatzieren then writes coordinates, Gerade and Erledigt into those
 * entries, which MessJunctionPlatzieren reads afterwards. MessverbindungenLoeschSegmente returns
 * the segments of the stored coordinates without placing anything again.
 */
#include "diagram/Placement.h"

#include <algorithm>
#include <array>
#include <tuple>

std::vector<QLine> Messverbindung::segmente() const {
  if (Gerade) return {QLine(X1, Y1, X2, Y2)};
  return {QLine(X1, Y1, X2, Y2), QLine(X2, Y2, X3, Y3), QLine(X3, Y3, X4, Y4)};
}

namespace {
// Rows with an invalid contact are skipped without a message.
bool drawable(const ConnectionRow& r) {
  return isValidContact(Contact{r.Conn1, r.Pin1}) && isValidContact(Contact{r.Conn2, r.Pin2});
}

void append(std::vector<QLine>& out, const Messverbindung& m) {
  const auto s = m.segmente();
  out.insert(out.end(), s.begin(), s.end());
}

// Lanes are opened per run of one start pin within a step.
struct Lane {
  // Several Lane objects can share one counter, so their numbers continue from step to step. take
  // opens a new lane only when the start pin changes: start pins 3, 3, 5, 3 get lanes 1, 1, 2, 3.
  int& counter;
  int previousPin = 0;
  void take(int pinA) {
    if (pinA != previousPin) {
      ++counter;
      previousPin = pinA;
    }
  }
};
}  // namespace

void MessverbindungenVerteilen(const std::vector<ConnectionRow>& rows, Messverbindungen& m) {
  m.clear();
  for (const ConnectionRow& r : rows) {
    if (!drawable(r)) continue;
    Messverbindung e;
    e.PinA = r.Pin1;
    e.PinB = r.Pin2;
    // A row starting on connector 1 goes to list 11 or 12 by its end connector; every other row
    // goes to list 22.
    if (r.Conn1 == 1 && r.Conn2 == 1)
      m.Messverbindungen11.push_back(e);
    else if (r.Conn1 == 1)
      m.Messverbindungen12.push_back(e);
    else
      m.Messverbindungen22.push_back(e);
  }
}

void nachKontaktenSortieren(std::vector<ConnectionRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const ConnectionRow& a, const ConnectionRow& b) {
    return std::tie(a.Conn1, a.Pin1, a.Conn2, a.Pin2) < std::tie(b.Conn1, b.Pin1, b.Conn2, b.Pin2);
  });
}

std::vector<QLine> MessverbindungenPlatzieren(Messverbindungen& m, const DiagramLayout& lay) {
  std::vector<QLine> out;
  // Each connection gives at most three segments.
  out.reserve(3 * (m.Messverbindungen11.size() + m.Messverbindungen12.size() + m.Messverbindungen22.size()));
  const int XL = lay.XL(), XR = lay.XR();

  // Indexed by pin number; slot 0 is unused.
  std::array<bool, PinsPerConnector + 1> hasCrossing{};
  for (const auto& c : m.Messverbindungen12)
    if (c.PinA >= 1 && c.PinA <= PinsPerConnector) hasCrossing[c.PinA] = true;

  auto crosses = [&](int pin) { return pin >= 1 && pin <= PinsPerConnector && hasCrossing[pin]; };
  auto bracket1 = [&](Messverbindung& e, int L) {
    e.X1 = XL;
    e.Y1 = lay.H1(e.PinA);
    // Lanes count from 1, so lane 1 lies 120 twips right of connector 1's edge and lane 3 lies 360
    // twips right of it.
    e.X2 = XL + L * DiagramLayout::LaneWidth;
    e.Y2 = e.Y1;
    e.X3 = e.X2;
    e.Y3 = lay.H1(e.PinB);
    e.X4 = XL;
    e.Y4 = e.Y3;
    e.Gerade = false;
    append(out, e);
  };
  auto crossing = [&](Messverbindung& c, int L) {
    c.X1 = XL;
    c.Y1 = lay.H1(c.PinA);
    // When the heights are equal, the remaining points are zeroed and segmente returns only the
    // first line.
    if (c.Y1 == lay.H2(c.PinB)) {
      // Same height on both connectors: one straight line, the lane stays empty.
      c.X2 = XR;
      c.Y2 = c.Y1;
      c.X3 = c.Y3 = c.X4 = c.Y4 = 0;
      c.Gerade = true;
    } else {
      c.X2 = XL + L * DiagramLayout::LaneWidth;
      c.Y2 = c.Y1;
      c.X3 = c.X2;
      c.Y3 = lay.H2(c.PinB);
      c.X4 = XR;
      c.Y4 = c.Y3;
      c.Gerade = false;
    }
    append(out, c);
  };

  // L is shared by steps 1 to 3, so their lanes never overlap; step 5 starts its own count from
  // connector 2's edge.
  int L = 0;
  // Step 1: brackets whose start pin has no crossing line.
  Lane lane1{L};
  for (auto& e : m.Messverbindungen11) {
    if (crosses(e.PinA)) continue;
    lane1.take(e.PinA);
    bracket1(e, L);
  }
  // Step 2: brackets whose start pin also crosses; those crossing lines share the lane.
  for (auto& c : m.Messverbindungen12) c.Erledigt = false;
  Lane lane2{L};
  for (auto& e : m.Messverbindungen11) {
    if (!crosses(e.PinA)) continue;
    lane2.take(e.PinA);
    bracket1(e, L);
    // Each crossing line with this bracket's start pin takes the bracket's lane, so bracket and
    // crossing line share one vertical trunk.
    for (auto& c : m.Messverbindungen12) {
      if (c.PinA != e.PinA) continue;
      c.Erledigt = true;
      crossing(c, L);
    }
  }
  // Step 3: the remaining crossing lines.
  Lane lane3{L};
  for (auto& c : m.Messverbindungen12) {
    if (c.Erledigt) continue;
    lane3.take(c.PinA);
    crossing(c, L);
  }
  // Step 5: brackets of connector 2, lanes to the left of its edge.
  int M = 0;
  Lane lane5{M};
  for (auto& e : m.Messverbindungen22) {
    lane5.take(e.PinA);
    e.X1 = XR;
    e.Y1 = lay.H2(e.PinA);
    // Lanes of connector 2 grow leftwards: lane 1 lies 120 twips left of XR.
    e.X2 = XR - M * DiagramLayout::LaneWidth;
    e.Y2 = e.Y1;
    e.X3 = e.X2;
    e.Y3 = lay.H2(e.PinB);
    e.X4 = XR;
    e.Y4 = e.Y3;
    e.Gerade = false;
    append(out, e);
  }
  return out;
}

std::vector<QLine> MessverbindungenLoeschSegmente(const Messverbindungen& m) {
  std::vector<QLine> out;
  // Lists 11 and 22 come before list 12 here, unlike the order in which they were placed.
  for (const auto* list : {&m.Messverbindungen11, &m.Messverbindungen22, &m.Messverbindungen12})
    for (const auto& e : *list) append(out, e);
  return out;
}
