#include "document/edit_transaction.h"

#include <kxkernel/evaluation.h>

#include <algorithm>

EditTransaction::EditTransaction(CVzfDoc &doc, QString history, int hint)
    : m_doc(doc), m_history(std::move(history)), m_hint(hint) {}

void EditTransaction::Touch(kx_OBJ object) {
    if (object && std::find(m_touched.begin(), m_touched.end(), object) == m_touched.end())
        m_touched.push_back(object);
}

void EditTransaction::Commit() {
    if (m_committed) return;
    m_committed = true;
    if (kx_MODEL model = m_doc.Model()) {
        if (m_all)
            kx_InvalidateAllObjects(model);
        else
            for (kx_OBJ o : m_touched)
                kx_InvalidateObjectAndDependencies(o);
    }
    if (m_hint != kNoRefresh) m_doc.RefreshAllViews(nullptr, m_hint, nullptr);
    // The undo image is what marks the model changed: a change kept without
    // one (RegisterChanges off) leaves the modified state as it was.
    if (m_undoable) m_doc.SaveUndoImage();
    if (!m_history.isEmpty()) m_doc.WriteHistory(m_history);
}
