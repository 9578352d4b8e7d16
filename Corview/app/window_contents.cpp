/*
 * Requests backing store from the X server over Qt's own connection; off X11 there is none, and
 * nothing is asked.
 */
#include "app/window_contents.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

namespace {

xcb_connection_t *Connection() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

bool DisplayKeepsWindowContents() {
    xcb_connection_t *c = Connection();
    if (!c) return false;
    const xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(c));
    return screen.rem > 0 && screen.data->backing_stores != XCB_BACKING_STORE_NOT_USEFUL;
}

void KeepWindowContents(QWidget *window) {
    // winId() below would create a missing native window, so a widget without one is left alone.
    if (!window || !window->isWindow() || !window->testAttribute(Qt::WA_WState_Created)) return;
    if (!DisplayKeepsWindowContents()) return;
    xcb_connection_t *c = Connection();
    const uint32_t keep = XCB_BACKING_STORE_WHEN_MAPPED;
    xcb_change_window_attributes(c, xcb_window_t(window->winId()), XCB_CW_BACKING_STORE, &keep);
    // xcb only queues the request; the flush sends it at once.
    xcb_flush(c);
}
