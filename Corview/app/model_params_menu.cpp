/*
 * Finds the object lists in a model that hold slider variables, offers a menu item for each and
 * opens the slider panel on the chosen one. An item carries an identifier, kFirstParameterGroup
 * plus the group's position, and OnModelParameters lists the groups again to turn it back into a
 * group. Both sides therefore rely on GetParameterGroups walking the model in the same order. A
 * document with an open panel gets no second one.
 */
#include "app/model_params_menu.h"

#include "app/main_frame.h"
#include "dialogs/slider_panel.h"

#include <kxkernel/access.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

bool IsParameterGroup(kx_OBJ object) {
    if (!object || kx_IsSystemObject(object) || kx_GetObjectType(object) != KX_TYPE_OBJECTLIST) return false;
    const int n = kx_NSupports(object);
    for (int i = 0; i < n; ++i) {
        kx_OBJ s = nullptr;
        if (kx_GetObjectSup(object, i, &s) != 0 || !IsSliderVariable(s)) return false;
    }
    return true;
}

int GetParameterGroups(CVzfDoc &doc, HandleList &groups) {
    if (doc.Model())
        for (kx_OBJ o = kx_GetModelFirstObj(doc.Model()); o; o = kx_GetObjectNextObj(o))
            if (IsParameterGroup(o)) groups.push_back(o);
    // Groups are appended, so this size includes whatever the caller already had in the list.
    return int(groups.size());
}

QMenu *ModelParametersMenu(QMenuBar *bar) {
    if (!bar) return nullptr;
    // Depth first through the menus: the submenu whose items hold 38001.
    std::vector<QMenu *> work;
    for (QAction *a : bar->actions())
        if (a->menu()) work.push_back(a->menu());
    while (!work.empty()) {
        QMenu *m = work.back();
        work.pop_back();
        for (QAction *a : m->actions()) {
            if (a->data().toInt() == kParamsSelectionSet && !a->menu()) return m;
            if (a->menu()) work.push_back(a->menu());
        }
    }
    return nullptr;
}

void RebuildModelParametersMenu(QMenuBar *bar, CVzfDoc *doc) {
    QMenu *menu = ModelParametersMenu(bar);
    if (!menu) return;
    // Everything after "Selection Set" goes.
    bool after = false;
    // actions() returns a copy of the list, so removing items inside the loop does not disturb it.
    for (QAction *a : menu->actions()) {
        if (after) {
            menu->removeAction(a);
            // Deletion waits for the event loop, so an action still delivering its signal is not
            // destroyed under it.
            a->deleteLater();
        } else if (a->data().toInt() == kParamsSelectionSet) {
            after = true;
        }
    }
    if (!doc) return;
    HandleList groups;
    GetParameterGroups(*doc, groups);
    QWidget *parent = bar->window();
    for (size_t i = 0; i < groups.size(); ++i) {
        const int id = kFirstParameterGroup + int(i);
        // Identifiers 38002 to 39000 leave room for 999 groups; further ones get no item.
        if (id > kLastParameterGroup) break;
        const char *name = kx_GetObjectName(groups[i]);
        QAction *a = menu->addAction(QString::fromLatin1(name ? name : ""));
        a->setData(id);
        a->setProperty("parameterGroup", true);
        // An item works while the document has no open panel.
        a->setEnabled(CParamDlg::PanelOf(doc) == nullptr);
        // The item can outlive the document; the guarded pointer then turns null and the click
        // does nothing.
        QPointer<CVzfDoc> target(doc);
        QObject::connect(a, &QAction::triggered, menu, [target, id, parent] {
            if (target) OnModelParameters(*target, id, parent);
        });
    }
}

QWidget *OnModelParameters(CVzfDoc &doc, int id, QWidget *parent) {
    if (CParamDlg::PanelOf(&doc)) return nullptr;
    HandleList objects;
    if (id == kParamsSelectionSet) {
        doc.GetSelectionArray(objects, 0, 0);
    } else {
        HandleList groups;
        GetParameterGroups(doc, groups);
        // Identifier 38004 gives i = 2, the third group. The range check refuses a position the
        // current list no longer has.
        const int i = id - kFirstParameterGroup;
        if (i < 0 || i >= int(groups.size())) return nullptr;
        const int n = kx_NSupports(groups[size_t(i)]);
        for (int k = 0; k < n; ++k) {
            kx_OBJ s = nullptr;
            if (kx_GetObjectSup(groups[size_t(i)], k, &s) == 0 && s) objects.push_back(s);
        }
    }
    auto *panel = new CParamDlg(&doc, objects, parent);
    panel->Create();
    return panel;
}

bool ParametersSelectionSetEnabled(CVzfDoc &doc) {
    // Without the size test an empty selection would pass the loop below and enable the item.
    if (CParamDlg::PanelOf(&doc) || doc.GetCurrentSelectionSetSize() == 0) return false;
    for (kx_OBJ o : *doc.GetCurrentSelectionSet())
        if (!IsSliderVariable(o)) return false;
    return true;
}

void BindModelParametersMenu(CMainFrame *frame, std::map<int, std::function<bool()>> &enablers) {
    // The active document is looked up at each call, so the answer follows window changes.
    enablers[kParamsSelectionSet] = [frame] {
        CVzfDoc *doc = frame->ActiveDocument();
        return doc && ParametersSelectionSetEnabled(*doc);
    };
}
