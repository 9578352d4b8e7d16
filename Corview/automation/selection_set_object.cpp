// SelectionSet: the current selection of one model, read and changed
// through the document's selection.
#include "automation/kx_objects.h"

#include "automation/auto_objects.h"
#include "document/vzf_doc.h"

#include <kxkernel/access.h>
#include <kxkernel/object.h>

#include <QDBusObjectPath>
#include <algorithm>

namespace corview::automation {

namespace {

enum SelectionMember {
    SS_SELECTEDOBJECTS = 1,
    SS_APPLICATION,
    SS_ISSUPPORTSET,
    SS_CLEAR,
    SS_APPEND,
    SS_REMOVE,
    SS_SELECTDEPENDENTS,
    SS_SELECTSUPPORTS
};

bool IsPath(const QVariant &v) { return v.metaType() == QMetaType::fromType<QDBusObjectPath>(); }

// Supports (or dependents) of the selected objects: the first generation,
// or every generation. System objects are never added; nor are objects
// already selected or already collected.
HandleList Relatives(const HandleList &selected, bool dependents, bool allGenerations) {
    HandleList found;
    HandleList frontier = selected;
    auto known = [&](kx_OBJ o) {
        return std::find(selected.begin(), selected.end(), o) != selected.end() ||
               std::find(found.begin(), found.end(), o) != found.end();
    };
    while (!frontier.empty()) {
        HandleList next;
        for (kx_OBJ o : frontier) {
            const int n = dependents ? kx_NDependents(o) : kx_NUnrealSupports(o);
            for (int i = 0; i < n; ++i) {
                kx_OBJ r = nullptr;
                if (dependents)
                    kx_GetObjectDep(o, i, &r);
                else
                    kx_GetObjectUnrealSup(o, i, &r);
                if (!r || kx_IsSystemObject(r) || known(r)) continue;
                found.push_back(r);
                next.push_back(r);
            }
        }
        if (!allGenerations) break;
        frontier.swap(next);
    }
    return found;
}

} // namespace

CSelectionSetAuto::CSelectionSetAuto(AutomationHost &host, CModelAuto &model)
    : AutoObject(host, {{"SelectedObjects", kGet | kPut},
                        {"Application", kGet},
                        {"IsSupportSet", kMethod},
                        {"Clear", kMethod},
                        {"Append", kMethod},
                        {"Remove", kMethod},
                        {"SelectDependents", kMethod},
                        {"SelectSupports", kMethod}}),
      m_model(model) {}

void CSelectionSetAuto::CheckAlive() { m_model.Doc(); }

void CSelectionSetAuto::Append(const QVariant &v) {
    CVzfDoc *doc = m_model.Doc();
    CKXObjectsAuto &objects = m_model.Objects();
    AutoArray a;
    // A value that is not an array, or an array of anything but objects or
    // names, appends nothing.
    if (!ReadAutoArray(v, a) || a.Dims() != 1 || a.values.isEmpty()) return;
    if (std::all_of(a.values.begin(), a.values.end(), IsPath)) {
        // Every element must be an object of this model before any is
        // appended.
        HandleList add;
        for (const QVariant &e : a.values) {
            kx_OBJ o = objects.ObjectOfPath(e);
            if (!o) RaiseObject(11500);
            add.push_back(o);
        }
        doc->AddArrayToSelection(add);
    } else if (std::all_of(a.values.begin(), a.values.end(), IsString)) {
        for (const QVariant &e : a.values) {
            kx_OBJ o = kx_GetObjectFromName(doc->Model(), e.toString().toLatin1().constData());
            // The names before an unknown one stay appended.
            if (!o) RaiseObject(12500, e.toString());
            doc->AppendToSelection(o);
        }
    } else {
        return;
    }
    doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
}

QVariant CSelectionSetAuto::Call(int number, bool put, const QVariantList &args) {
    CVzfDoc *doc = m_model.Doc();
    CKXObjectsAuto &objects = m_model.Objects();
    switch (number) {
    case SS_SELECTEDOBJECTS: {
        if (put) {
            doc->ClearSelection();
            Append(args.last());
            doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
            return {};
        }
        // Objects in error are left out, except those whose only fault is
        // a name already in use; an object selected twice is listed twice.
        HandleList selected;
        doc->GetSelectionArray(selected, 1, 1);
        QVariantList paths;
        for (kx_OBJ o : selected)
            paths << objects.PathOf(o);
        return MakeAutoArray("DISPATCH", {1}, {static_cast<int>(paths.size())}, paths);
    }
    case SS_APPLICATION:
        return Host().NewApplication();
    case SS_ISSUPPORTSET:
        // True while an edit waits for supports picked in the views.
        return doc->SupportsSetIsCurrent();
    case SS_CLEAR:
        doc->ClearSelection();
        doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
        return {};
    case SS_APPEND:
        ArgCount(args, 1);
        Append(args[0]);
        return {};
    case SS_REMOVE: {
        ArgCount(args, 1);
        kx_OBJ o = nullptr;
        if (IsPath(args[0])) {
            o = objects.ObjectOfPath(args[0]);
        } else if (IsString(args[0])) {
            o = kx_GetObjectFromName(doc->Model(), args[0].toString().toLatin1().constData());
            if (!o) RaiseObject(12500, args[0].toString());
        }
        if (o) doc->RemoveFromSelection(o);
        doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
        return {};
    }
    case SS_SELECTDEPENDENTS:
    case SS_SELECTSUPPORTS: {
        ArgCount(args, 1);
        const bool all = ToI2(args[0]) != 0;
        HandleList selection;
        doc->GetSelectionArray(selection, 0, 1);
        const HandleList add = Relatives(selection, number == SS_SELECTDEPENDENTS, all);
        // The caller asked for the additions: they are made without a box,
        // and the box's text comes back to the caller as the result.
        QStringList names;
        for (kx_OBJ o : add)
            names << CVzfDoc::ObjectTypeAndName(o);
        const int n = static_cast<int>(add.size());
        QString text = QStringLiteral("%1 object%2 will be added to Selection Set:")
                           .arg(n)
                           .arg(n == 1 ? QString() : QStringLiteral("s"));
        if (!names.isEmpty()) text += QLatin1Char('\n') + names.join(QLatin1Char('\n'));
        doc->AddArrayToSelection(add);
        doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
        return text;
    }
    default:
        Raise(pa::kErrNoSuchMember);
    }
}

} // namespace corview::automation
