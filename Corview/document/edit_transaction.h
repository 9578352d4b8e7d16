// One change of a model: the scope through which every command, dialog,
// drag and automation member changes a model. The caller makes its kernel
// calls inside the scope and names what it touched; Commit then, once:
// invalidates what depends on the touched objects (or every object),
// refreshes the views with one hint, saves one undo image and writes one
// history line. A scope left without Commit registers nothing (callers
// check their input before the first kernel call, so nothing half done is
// left to undo).
#pragma once

#include "document/vzf_doc.h"

#include <kxkernel/kxbase.h>

#include <QString>
#include <vector>

// The hint of a change that redraws nothing.
inline constexpr int kNoRefresh = -1;

class EditTransaction {
public:
    // history: the history line written on commit (none when empty); hint:
    // the view hint of the refresh.
    EditTransaction(CVzfDoc &doc, QString history, int hint = HINT_MODEL_CHANGED);
    ~EditTransaction() = default;
    EditTransaction(const EditTransaction &) = delete;
    EditTransaction &operator=(const EditTransaction &) = delete;

    kx_MODEL Model() const { return m_doc.Model(); }
    // The object and its dependents are invalidated on commit.
    void Touch(kx_OBJ object);
    // Every object of the model is invalidated on commit.
    void TouchAll() { m_all = true; }
    // The change is kept without an undo image (automation with
    // RegisterChanges off).
    void SetUndoable(bool on) { m_undoable = on; }
    void SetHint(int hint) { m_hint = hint; }
    void SetHistory(const QString &line) { m_history = line; }

    void Commit();
    bool Committed() const { return m_committed; }

private:
    CVzfDoc &m_doc;
    QString m_history;
    int m_hint;
    bool m_all = false;
    bool m_undoable = true;
    bool m_committed = false;
    std::vector<kx_OBJ> m_touched;
};
