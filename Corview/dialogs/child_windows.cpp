/*
 * Keeps one maker function for the whole program; setting it again replaces it, and child windows
 * come from it.
 */
#include "dialogs/child_windows.h"

#include <utility>

namespace {
ChildWindowMaker &Maker() {
    static ChildWindowMaker maker;
    return maker;
}
} // namespace

void SetChildWindowMaker(ChildWindowMaker maker) { Maker() = std::move(maker); }

QMdiSubWindow *MakeChildWindow(CVzfDoc *doc, QWidget *view, const QString &titlePrefix) {
    return Maker() ? Maker()(doc, view, titlePrefix) : nullptr;
}
