#pragma once

#include <QPaintDevice>
#include <QtMath>

// Positions are kept in twips (1440 per inch) and converted once, when painting
// or placing widgets: px = twips * logical DPI / 1440.
inline constexpr int TwipsPerInch = 1440;

inline int twipsToPx(double twips, double dpi) { return qRound(twips * dpi / TwipsPerInch); }
inline int twipsToPx(double twips, const QPaintDevice& dev) { return twipsToPx(twips, dev.logicalDpiX()); }
inline int twipsToPxY(double twips, const QPaintDevice& dev) { return twipsToPx(twips, dev.logicalDpiY()); }
inline double pxToTwips(double px, double dpi) { return px * TwipsPerInch / dpi; }
