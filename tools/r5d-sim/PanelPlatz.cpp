/*
 * Places the simulator's panel at the right edge of a screen and reserves the column it covers.
 * Under X11, reservieren sets strut properties on the panel window so a window manager keeps other
 * windows out of that column. If no EWMH window manager answers, it writes _NET_WORKAREA on the
 * root window itself and sets a flag, so that freigeben deletes that property later. Without xcb
 * support both functions do nothing, and reservieren returns false.
 */
#include "PanelPlatz.h"

#include <QGuiApplication>
#include <QWidget>

#if defined(R5D_HAVE_XCB) && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace panelplatz {

QPoint ort(const QRect& bildschirm, const QSize& rahmen) {
  // QRect::right() is inclusive, hence the +1. On a screen at x 0 that is 1920 wide (right 1919),
  // a frame 300 wide lands at x 1620, 140 px below the top.
  return QPoint(bildschirm.right() + 1 - rahmen.width(), bildschirm.top() + 140);
}

// Cuts spalte pixels off the right side. For example, 1920 wide minus 300 leaves 1620.
QRect arbeitsflaeche(const QRect& bildschirm, int spalte) { return bildschirm.adjusted(0, 0, -spalte, 0); }

#if defined(R5D_HAVE_XCB) && QT_CONFIG(xcb)
namespace {
// Set only when this process wrote _NET_WORKAREA itself, so freigeben removes nothing that another
// program set.
bool g_geschrieben = false;

template <typename T>
using Antwort = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  Antwort<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr), &std::free);
  // A failed request gives a null reply and yields XCB_ATOM_NONE.
  return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_connection_t* verbindung() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_window_t wurzel(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

bool fenstermanagerDa(xcb_connection_t* c, xcb_window_t root) {
  Antwort<xcb_get_property_reply_t> r(
      xcb_get_property_reply(
          c, xcb_get_property(c, 0, root, atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
          nullptr),
      &std::free);
  // An EWMH window manager stores a window id in this property on the root. At least 4 bytes means
  // one 32-bit window id is present.
  return r && r->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(r.get()) >= 4;
}
}  // namespace

bool reservieren(QWidget& panel, const QRect& bildschirm, int spalte) {
  xcb_connection_t* c = verbindung();
  if (!c) return false;
  const xcb_window_t root = wurzel(c);
  const auto fenster = static_cast<xcb_window_t>(panel.winId());
  // left, right, top, bottom, then the start and end of each edge's strut.
  const uint32_t strut[12] = {
      0, uint32_t(spalte), 0, 0, 0, 0, uint32_t(bildschirm.top()), uint32_t(bildschirm.bottom()), 0, 0, 0, 0};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, fenster, atom(c, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL,
                      32, 12, strut);
  // The older property takes only the first four values of the same array.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, fenster, atom(c, "_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4,
                      strut);
  // With no window manager, nothing turns the struts into a work area, so the work area is written
  // directly.
  if (!fenstermanagerDa(c, root)) {
    const QRect a = arbeitsflaeche(bildschirm, spalte);
    const uint32_t flaeche[4] = {uint32_t(a.x()), uint32_t(a.y()), uint32_t(a.width()), uint32_t(a.height())};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom(c, "_NET_WORKAREA"), XCB_ATOM_CARDINAL, 32, 4,
                        flaeche);
    g_geschrieben = true;
  }
  xcb_flush(c);
  // The flag can also still be set from an earlier call, so true means this process has written
  // the work area at some point.
  return g_geschrieben;
}

void freigeben() {
  // The flag is cleared even when no connection is left, so a second call does nothing.
  if (!g_geschrieben) return;
  g_geschrieben = false;
  if (xcb_connection_t* c = verbindung()) {
    xcb_delete_property(c, wurzel(c), atom(c, "_NET_WORKAREA"));
    xcb_flush(c);
  }
}
#else
bool reservieren(QWidget&, const QRect&, int) { return false; }
void freigeben() {}
#endif

}  // namespace panelplatz
