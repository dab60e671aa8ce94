#pragma once

#include <QColor>
#include <QLine>
#include <vector>

// One placed connection of the diagram, in form twips. Drawn as the segments
// (X1,Y1)-(X2,Y2), (X2,Y2)-(X3,Y3), (X3,Y3)-(X4,Y4); a straight crossing line
// has only the first one.
struct Messverbindung {
  int PinA = 0;
  int PinB = 0;
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X3 = 0, Y3 = 0, X4 = 0, Y4 = 0;
  // Crossing lines only: placed with a bracket of the same start pin, or given its marks.
  bool Erledigt = false;
  bool Gerade = false;

  std::vector<QLine> segmente() const;
};

// The three lists of what is drawn: brackets on connector 1, lines from
// connector 1 to connector 2, brackets on connector 2. Not capped: manual
// editing may produce more connections than the tester ever reports.
struct Messverbindungen {
  std::vector<Messverbindung> Messverbindungen11;
  std::vector<Messverbindung> Messverbindungen12;
  std::vector<Messverbindung> Messverbindungen22;

  int Anzahl11() const { return int(Messverbindungen11.size()); }
  int Anzahl12() const { return int(Messverbindungen12.size()); }
  int Anzahl22() const { return int(Messverbindungen22.size()); }
  bool leer() const {
    return Messverbindungen11.empty() && Messverbindungen12.empty() && Messverbindungen22.empty();
  }
  void clear() {
    Messverbindungen11.clear();
    Messverbindungen12.clear();
    Messverbindungen22.clear();
  }
};

// A junction mark: an 85-twip filled square centred on a lane corner.
struct JunctionMark {
  static constexpr int Size = 85;
  int x = 0;
  int y = 0;
  bool sichtbar = false;
  QColor farbe;
};
