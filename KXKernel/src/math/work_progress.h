// The progress record of long computations: the host installs one record
// (kx_SetEvaluationProgress); the kernel's long loops (triangulations,
// contours over many levels, mesh reading and tabulation, STL writing,
// model reading, developables' rulings, curve and surface fits, SolveSet
// solving, clearance listings, offsets) count their work with a ProgressMeter, which asks the
// record every so many units whether to go on. A nonzero answer stops the
// loop: it ends as a failure with KX_ERR_EVALUATION_STOPPED (or its own
// failure code), leaving what it had built freed.
#pragma once

#include <cstddef>

#include "kxkernel/minimise.h"

namespace kxi {

// The record installed by the host, or null.
s_SolveControl *progressRecord();

class ProgressMeter {
public:
    // stride: the units of work between two reports.
    explicit ProgressMeter(size_t stride = 4096, s_SolveControl *record = progressRecord())
        : c_(record && record->progress ? record : nullptr), stride_(stride ? stride : 1), next_(stride_) {}
    // Adds units of work; true once the computation is to stop.
    bool add(size_t units = 1) {
        done_ += units;
        if (!c_ || stopped_ || done_ < next_) return stopped_;
        next_ = done_ + stride_;
        if (c_->progress(double(told_), double(done_), c_->user, 1, c_) != 0) stopped_ = true;
        told_ = done_;
        return stopped_;
    }
    bool stopped() const { return stopped_; }
    size_t done() const { return done_; }

private:
    s_SolveControl *c_;
    size_t stride_;
    size_t done_ = 0, told_ = 0, next_;
    bool stopped_ = false;
};

} // namespace kxi
