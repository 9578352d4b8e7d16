// Counts of work done by loops whose cost must stay linear (see
// work_counts.h).
#include "core/work_counts.h"

namespace kxi {
constinit thread_local uint64_t workCounts[KXW_NCOUNTS] = {};
} // namespace kxi

extern "C" {

uint64_t kxw_GetWorkCount(int which) {
    return which >= 0 && which < KXW_NCOUNTS ? kxi::workCounts[which] : 0;
}

void kxw_ResetWorkCounts(void) {
    for (uint64_t &c : kxi::workCounts)
        c = 0;
}

} // extern "C"
