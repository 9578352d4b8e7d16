// Undo journal hooks. The kernel calls them at each change of a model or an
// object, but they write no record yet: each hook checks whether the journal
// is on (enabled and not suspended) and returns, on or off, so that there is
// nothing to undo or redo. The suspension flag is kept for the records to
// come.
#include "core/kx_internal.h"

namespace kxi {

namespace {
bool journalOn(kx_MODEL m) { return m && m->undo.enabled && !m->undo.suspended; }
} // namespace

void undoLogModelChange(kx_MODEL m, int) {
    if (!journalOn(m)) return;
}

void undoLogObjectChange(kx_OBJ o, int) {
    if (!o || !journalOn(o->model) || (o->flags & KXOF_TRANSIENT)) return;
}

void undoLogCreation(kx_OBJ o) {
    if (!o || !journalOn(o->model)) return;
}

void undoLogDestruction(kx_OBJ o) {
    if (!o || !journalOn(o->model)) return;
}

bool undoSuspend(kx_MODEL m) {
    if (!m) return false;
    const bool was = m->undo.suspended != 0;
    m->undo.suspended = 1;
    return was;
}

void undoRestore(kx_MODEL m, bool wasSuspended) {
    if (m) m->undo.suspended = wasSuspended ? 1 : 0;
}

} // namespace kxi
