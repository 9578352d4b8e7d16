#include "app/menu_utils.h"

#include <platform/message_box.h>

#include <kxkernel/object.h>

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QWidget>

#include <cfloat>
#include <cstring>

QAction *TrackSubMenuAtCursor(QMenu *menu, int position) {
    const QList<QAction *> items = menu ? menu->actions() : QList<QAction *>();
    QMenu *sub = position >= 0 && position < items.size() ? items[position]->menu() : nullptr;
    if (!sub) {
        platform::MessageBox(QStringLiteral("Problem loading a menu or submenu."));
        return nullptr;
    }
    return sub->exec(QCursor::pos());
}

bool IsGraphicsView(const QWidget *window) {
    if (!window) return false;
    // The class itself, not one derived from it.
    static const char *const kViews[] = {"CWireView", "CRenderView", "CShipLinesView", "COffsetsView",
                                         "CSurfaceCurvature"};
    const char *name = window->metaObject()->className();
    for (const char *v : kViews)
        if (std::strcmp(name, v) == 0) return true;
    return false;
}

bool IsRealWithFiniteLimits(kx_OBJ variable) {
    double v[3];
    for (int i = 0; i < 3; ++i) {
        int32_t dims = 0;
        int literal = 0;
        if (kx_GetObjectUnitedReal(variable, i, &v[i], &dims, &literal) != 0 || !literal) return false;
    }
    // NaN limits fail every comparison.
    return v[1] != -DBL_MAX && v[2] != DBL_MAX && v[1] <= v[2];
}
