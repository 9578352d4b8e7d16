// A progress record for tests of long computations: installed for the
// stopper's life, it counts the reports it is given and asks to stop at a
// chosen one (0: never).
#pragma once

#include "kxkernel/evaluation.h"
#include "kxkernel/minimise.h"

namespace kxtest {

class ProgressStopper {
public:
    ProgressStopper() : before_(kx_SetEvaluationProgress(&record_)) {}
    ~ProgressStopper() { kx_SetEvaluationProgress(before_); }
    ProgressStopper(const ProgressStopper &) = delete;
    ProgressStopper &operator=(const ProgressStopper &) = delete;

    // Counts from zero again; stops at report stopAt.
    void reset(int stopAt = 0) {
        reports = 0;
        stopAt_ = stopAt;
    }
    int reports = 0;

private:
    static int report(double, double, void *user, int, s_SolveControl *) {
        auto *s = static_cast<ProgressStopper *>(user);
        return ++s->reports == s->stopAt_ ? 1 : 0;
    }
    int stopAt_ = 0;
    s_SolveControl record_{&ProgressStopper::report, 0, this};
    s_SolveControl *before_;
};

} // namespace kxtest
