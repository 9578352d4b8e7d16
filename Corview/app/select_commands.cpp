/*
 * Ties the Select commands, their dialogs and the support-pick windows to the main frame.
 * BindSelectCommands puts handlers in the program's command table and enabling tests in the
 * caller's map, then registers one WindowPickDialogs object through SetPickDialogUi. The handlers
 * and tests look up the document each time they run, so none of them holds on to one.
 * UpdateSelectMarks, run again and again, sets check marks from the active document and lets the
 * pick windows follow the active view. Both share g_pickDialogs, which is emptied when its frame
 * is destroyed.
 */
#include "app/select_commands.h"

#include "app/main_frame.h"
#include "app/model_params_menu.h"
#include "app/toolbars.h"
#include "commands/command_table.h"
#include "dialogs/select_dlgs.h"
#include "document/selection_set.h"
#include "document/vzf_doc.h"
#include "views/selection_set_view.h"

#include <kxkernel/access.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>

#include <memory>

namespace {

// The support-pick windows of the documents, one at most a document.
class WindowPickDialogs : public PickDialogUi {
public:
    explicit WindowPickDialogs(CMainFrame *frame) : m_frame(frame) {}
    // A window already deleted elsewhere reads as null through its QPointer, so the delete then
    // does nothing.
    ~WindowPickDialogs() override {
        for (auto &entry : m_dialogs)
            delete entry.second.dialog.data();
    }
    void Create(CVzfDoc &doc, int kind, const QString &label) override {
        // Drops an earlier window first, which keeps the map at one entry a document; the old
        // window is hidden at once and deleted later.
        Destroy(doc);
        CSupPickDlg *dlg = kind == 2 ? static_cast<CSupPickDlg *>(new CSupListDlg(&doc, label, m_frame))
                                     : static_cast<CSupPickDlg *>(new CSupSnglDlg(&doc, label, m_frame));
        // The document's destroyed signal comes from the QObject destructor, when its CVzfDoc part
        // is gone. Destroy therefore may use the reference for its address only, as the map key.
        // With dlg as context, the connection ends with the window.
        m_dialogs[&doc] = {dlg, &doc, kind, false};
        // A document that goes takes its window with it.
        QObject::connect(&doc, &QObject::destroyed, dlg, [this, d = &doc] { Destroy(*d); });
    }
    void Destroy(CVzfDoc &doc) override {
        auto it = m_dialogs.find(&doc);
        if (it == m_dialogs.end()) return;
        if (QDialog *dlg = it->second.dialog) {
            // The window may be the sender of the click that ended the
            // request: it goes once the click has returned.
            dlg->hide();
            dlg->deleteLater();
        }
        // The entry goes at once although the window lives until the event loop deletes it: Kind
        // answers 0 straight away and Create can add a new window.
        m_dialogs.erase(it);
    }
    // 0 means no window; otherwise the kind given to Create, where 2 made the list window and any
    // other value the single one.
    int Kind(const CVzfDoc &doc) const override {
        auto it = m_dialogs.find(&doc);
        return it != m_dialogs.end() && it->second.dialog ? it->second.kind : 0;
    }
    void Fill(CVzfDoc &doc, const QStringList &lines, bool okEnabled) override {
        if (CSupPickDlg *dlg = Dialog(doc)) dlg->Fill(lines, okEnabled);
    }
    void Show(CVzfDoc &doc, bool show) override {
        auto it = m_dialogs.find(&doc);
        if (it == m_dialogs.end() || !it->second.dialog) return;
        CSupPickDlg *dlg = it->second.dialog;
        if (show) {
            dlg->show();
            dlg->raise();
            it->second.hiddenForView = false;
        } else {
            dlg->hide();
            // Hidden while the selection-set view is active (a pick started
            // there, or a window put back there after an inner pick): it
            // shows once another view is.
            it->second.hiddenForView = SelectionSetViewActive(doc);
        }
    }
    bool Visible(const CVzfDoc &doc) const override {
        auto it = m_dialogs.find(&doc);
        return it != m_dialogs.end() && it->second.dialog && it->second.dialog->isVisible();
    }
    bool SelectionSetViewActive(const CVzfDoc &doc) const override {
        // Qt keeps the current subwindow while the application is inactive, unlike the active one,
        // so switching to another program does not count as leaving the view.
        QMdiSubWindow *w = m_frame->MdiArea()->currentSubWindow();
        auto *view = w ? qobject_cast<CSelectionSetView *>(w->widget()) : nullptr;
        return view && view->GetDocument() == &doc;
    }
    CSupPickDlg *Dialog(const CVzfDoc &doc) const {
        auto it = m_dialogs.find(&doc);
        return it == m_dialogs.end() ? nullptr : it->second.dialog.data();
    }
    // Follows the frame's active view: the window hides while the
    // document's selection-set view is active (it has its own buttons) and
    // shows again when another view is.
    void FollowActiveView() {
        // FillPickDialogList runs inside this loop and so must not lead to Destroy for the same
        // document: erasing the entry would invalidate the iteration.
        for (auto &[doc, entry] : m_dialogs) {
            if (!entry.dialog) continue;
            FillPickDialogList(*entry.doc);
            const bool hide = SelectionSetViewActive(*doc);
            // Only a visible window is flagged. One hidden by Show(false) under another view has
            // the flag false; entering the selection-set view leaves it false, and leaving that
            // view does not bring the window back.
            if (hide && entry.dialog->isVisible()) {
                entry.dialog->hide();
                entry.hiddenForView = true;
            } else if (!hide && entry.hiddenForView) {
                entry.dialog->show();
                entry.hiddenForView = false;
            }
        }
    }

private:
    // An entry can outlast its window, so each use tests the dialog for null first.
    struct Entry {
        QPointer<CSupPickDlg> dialog;
        // The same document as the map key, kept without const because FollowActiveView passes it
        // on to be filled.
        CVzfDoc *doc = nullptr;
        int kind = 0;
        bool hiddenForView = false;
    };
    CMainFrame *m_frame;
    std::map<const CVzfDoc *, Entry> m_dialogs;
};

std::unique_ptr<WindowPickDialogs> g_pickDialogs;

// Every action of the menu bar and the main toolbar that runs a command.
QList<QAction *> ActionsOf(CMainFrame *frame, const QSet<int> &ids) {
    // Walks the menus with a work list instead of recursion, so submenus of any depth are reached.
    // A command found both in a menu and on the toolbar gives several actions, and each needs its
    // mark.
    QList<QAction *> found;
    std::vector<QMenu *> work;
    // Items that sit on the menu bar itself without a menu are not searched.
    for (QAction *a : frame->menuBar()->actions())
        if (a->menu()) work.push_back(a->menu());
    while (!work.empty()) {
        QMenu *m = work.back();
        work.pop_back();
        for (QAction *a : m->actions()) {
            if (a->menu())
                work.push_back(a->menu());
            else if (!a->isSeparator() && ids.contains(a->data().toInt()) &&
                     !a->property("parameterGroup").toBool())
                found << a;
        }
    }
    if (CVZFToolBar *bar = frame->MainToolBar())
        for (QAction *a : bar->actions())
            if (!a->isSeparator() && ids.contains(a->data().toInt())) found << a;
    return found;
}

} // namespace

bool OnSelectByName(CVzfDoc &doc, QWidget *parent) {
    CSelectByNameDlg dlg(&doc, parent);
    const QStringList &recent = doc.RecentSelectNames();
    dlg.m_names = recent.isEmpty() ? QString() : recent.front();
    dlg.m_option = 0;
    const bool supports = doc.SupportsSetIsCurrent();
    // With the supports set current the box starts cleared and disabled, whatever the document has
    // stored; otherwise the stored choice is offered.
    dlg.m_ignoreFilters = supports ? false : doc.SelectNameIgnoreFilters();
    dlg.m_ignoreLayers = doc.SelectNameIgnoreLayers();
    dlg.m_ignoreFiltersEnabled = !supports;
    if (dlg.exec() != QDialog::Accepted) return false;
    doc.ApplySelectByName(dlg.m_names, dlg.m_option, dlg.m_ignoreFilters, dlg.m_ignoreLayers);
    return true;
}

bool OnSelectByLayer(CVzfDoc &doc, QWidget *parent) {
    CSelectByLayerDlg dlg(&doc, parent);
    dlg.m_layers = doc.LayerSelectText();
    dlg.m_option = 0;
    const bool supports = doc.SupportsSetIsCurrent();
    dlg.m_ignoreFilters = supports ? false : doc.SelectLayerIgnoreFilters();
    dlg.m_ignoreFiltersEnabled = !supports;
    if (dlg.exec() != QDialog::Accepted) return false;
    doc.ApplySelectByLayer(dlg.m_layers, dlg.m_option, dlg.m_ignoreFilters);
    return true;
}

bool OnClassFilters(CVzfDoc &doc, QWidget *parent) {
    CClassFiltersDlg dlg(parent);
    dlg.m_bits = doc.CurrentFilterWord();
    const bool ok = dlg.exec() == QDialog::Accepted;
    // Called after a cancel too, with ok false, unlike the two dialogs above, which return before
    // applying anything.
    ApplyClassFilters(doc, ok, dlg.m_bits);
    return ok;
}

void BindSelectCommands(CMainFrame *frame, std::map<int, std::function<bool()>> &enablers) {
    CommandTable &t = CommandTable::Program();
    // A document named by the call wins over the active one; the enabling tests below know only
    // the active one.
    auto docOf = [frame](CommandCall &call) { return call.doc ? call.doc : frame->ActiveDocument(); };
    for (const SelectCommand &c : SelectCommands()) {
        // Copied out of the table entry so that the stored handler does not refer to the loop
        // variable after the loop.
        auto run = c.run;
        t.Bind(QLatin1String(c.name), [docOf, run](CommandCall &call) {
            CVzfDoc *doc = docOf(call);
            if (!doc) return call.Fail(kCommandNeedsModel);
            run(*doc);
        });
        auto enabled = c.enabled;
        enablers[c.id] = [frame, enabled] {
            CVzfDoc *doc = frame->ActiveDocument();
            return doc && enabled(*doc);
        };
    }
    t.Bind(QStringLiteral("Select/By Name"), [docOf, frame](CommandCall &call) {
        CVzfDoc *doc = docOf(call);
        if (!doc) return call.Fail(kCommandNeedsModel);
        // A cancelled dialog gives the result false; Fail is kept for the case of no document.
        call.result = OnSelectByName(*doc, frame);
    });
    t.Bind(QStringLiteral("Select/By Layer"), [docOf, frame](CommandCall &call) {
        CVzfDoc *doc = docOf(call);
        if (!doc) return call.Fail(kCommandNeedsModel);
        call.result = OnSelectByLayer(*doc, frame);
    });
    t.Bind(QStringLiteral("Select/Class Filters"), [docOf, frame](CommandCall &call) {
        CVzfDoc *doc = docOf(call);
        if (!doc) return call.Fail(kCommandNeedsModel);
        call.result = OnClassFilters(*doc, frame);
    });
    // Edit/Accept Supports Set needs a set the pending request can take;
    // Edit/Cancel Supports Set a pending request.
    enablers[32797] = [frame] {
        CVzfDoc *doc = frame->ActiveDocument();
        return doc && doc->CanAcceptSupports();
    };
    enablers[32936] = [frame] {
        CVzfDoc *doc = frame->ActiveDocument();
        return doc && doc->IsSupportPickPending();
    };
    // View/Dependency shows one object that is not a system object.
    enablers[32931] = [frame] {
        CVzfDoc *doc = frame->ActiveDocument();
        // The size test comes first, so that index 0 is asked for only when exactly one object is
        // selected.
        if (!doc || doc->GetCurrentSelectionSetSize() != 1) return false;
        kx_OBJ o = doc->GetSelectedObject(0);
        return o && !kx_IsSystemObject(o);
    };
    BindModelParametersMenu(frame, enablers);
    // The support-pick windows of the documents belong to this frame.
    g_pickDialogs = std::make_unique<WindowPickDialogs>(frame);
    SetPickDialogUi(g_pickDialogs.get());
    // The captured pointer tells whose windows these are: if another frame has bound since, the
    // end of this one leaves the newer windows alone. The registration is cleared before the
    // reset, so it never points at a deleted object.
    QObject::connect(frame, &QObject::destroyed, [ui = g_pickDialogs.get()] {
        if (g_pickDialogs.get() != ui) return;
        SetPickDialogUi(nullptr);
        g_pickDialogs.reset();
    });
}

void UpdateSelectMarks(CMainFrame *frame) {
    // Ids of the commands that have a check test, gathered on the first call and kept. Commands
    // without one stay out, so their actions are not made checkable here.
    static QSet<int> marked;
    if (marked.isEmpty())
        for (const SelectCommand &c : SelectCommands())
            if (c.checked) marked.insert(c.id);
    CVzfDoc *doc = frame->ActiveDocument();
    for (QAction *a : ActionsOf(frame, marked)) {
        const int id = a->data().toInt();
        for (const SelectCommand &c : SelectCommands())
            if (c.id == id) {
                a->setCheckable(true);
                // Without a document the mark is cleared. Qt flips a checkable action by itself on
                // a click; this sets it back to the document's real state. setChecked does not
                // emit triggered.
                a->setChecked(doc && c.checked(*doc));
            }
    }
    // The Model Parameters submenu lists the groups of the active model each
    // time it opens.
    if (QMenu *params = ModelParametersMenu(frame->menuBar());
        params && !params->property("groupsHooked").toBool()) {
        // This function runs many times, so the property on the menu makes sure the connection is
        // made once; otherwise one opening would rebuild the submenu once for every earlier
        // update.
        params->setProperty("groupsHooked", true);
        QObject::connect(params, &QMenu::aboutToShow, frame,
                         [frame] { RebuildModelParametersMenu(frame->menuBar(), frame->ActiveDocument()); });
    }
    // The pick windows follow the supports sets and the active view.
    if (g_pickDialogs) g_pickDialogs->FollowActiveView();
}
