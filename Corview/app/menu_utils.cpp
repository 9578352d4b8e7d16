/*
 * Three independent helpers for menus and views: one runs a submenu at the cursor, one tests the
 * exact class of a window, and one decides whether a kernel variable has usable slider limits.
 */
#include "app/menu_utils.h"

#include "views/curvature_view.h"
#include "views/offsets_view.h"
#include "views/render_view.h"
#include "views/two_dd_view.h"
#include "views/wire_view.h"

#include <platform/message_box.h>

#include <kxkernel/object.h>

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QWidget>

#include <cfloat>
#include <typeinfo>

QAction *TrackSubMenuAtCursor(QMenu *menu, int position) {
    const QList<QAction *> items = menu ? menu->actions() : QList<QAction *>();
    // A null menu has an empty list here, so it ends in the same message as a bad position or an
    // item without a submenu.
    QMenu *sub = position >= 0 && position < items.size() ? items[position]->menu() : nullptr;
    if (!sub) {
        platform::MessageBox(QStringLiteral("Problem loading a menu or submenu."));
        return nullptr;
    }
    return sub->exec(QCursor::pos());
}

bool IsGraphicsView(const QWidget *window) {
    // Dereferencing a null pointer inside typeid would throw.
    if (!window) return false;
    // The class itself, not one derived from it (which may not declare
    // its own meta-object, so the dynamic type is compared).
    const std::type_info &type = typeid(*window);
    return type == typeid(CWireView) || type == typeid(CRenderView) || type == typeid(CShipLinesView) ||
           type == typeid(COffsetsView) || type == typeid(CSurfaceCurvature);
}

bool IsRealWithFiniteLimits(kx_OBJ variable) {
    // v[1] is the low limit and v[2] the high one; v[0] is read just to require a literal value.
    double v[3];
    for (int i = 0; i < 3; ++i) {
        int32_t dims = 0;
        int literal = 0;
        if (kx_GetObjectUnitedReal(variable, i, &v[i], &dims, &literal) != 0 || !literal) return false;
    }
    // NaN limits fail every comparison.
    return v[1] != -DBL_MAX && v[2] != DBL_MAX && v[1] <= v[2];
}
