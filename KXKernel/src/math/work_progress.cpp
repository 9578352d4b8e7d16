/*
 * Keeps one process-wide record pointer; installing a record hands back the one before, so a
 * caller can restore it.
 */
#include "math/work_progress.h"

#include "kxkernel/evaluation.h"

namespace {
s_SolveControl *g_record = nullptr;
} // namespace

namespace kxi {
s_SolveControl *progressRecord() { return g_record; }
} // namespace kxi

extern "C" {

s_SolveControl *kx_SetEvaluationProgress(s_SolveControl *control) {
    s_SolveControl *before = g_record;
    g_record = control;
    return before;
}

} // extern "C"
