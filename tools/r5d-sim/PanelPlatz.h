#pragma once

#include <QRect>

class QWidget;

// Where the simulator's panel stands: at the right edge of the whole screen,
// in a column that the program's maximised window leaves free, so the two
// stand side by side instead of one hiding the other.
namespace panelplatz {

// Top-left of a panel frame of this size at the right edge of the screen.
QPoint ort(const QRect& bildschirm, const QSize& rahmen);
// The screen without the panel's column at its right edge.
QRect arbeitsflaeche(const QRect& bildschirm, int spalte);

// Reserves the column right of the screen's work area for the panel on an X
// display: a window manager reads the panel's strut; on a display without
// one (a bare X server such as xvfb) the root window's work area is written
// as a window manager would. Does nothing on other platforms. Returns true
// when it wrote the root's work area.
bool reservieren(QWidget& panel, const QRect& bildschirm, int spalte);
// Removes a work area that reservieren wrote.
void freigeben();

}  // namespace panelplatz
