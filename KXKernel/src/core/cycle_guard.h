// The kernel's guard against support cycles: an object whose computation is
// running is noted for the guard's lifetime, and asking for the same
// computation of it again (through its own supports) is a cycle that the
// caller reports instead of recursing without end.
#ifndef KXKERNEL_CYCLE_GUARD_H
#define KXKERNEL_CYCLE_GUARD_H

#include "kxkernel/kxkernel_core.h"

namespace kxi {

// The computations that are guarded apart: an object may take part in one
// while it runs another.
enum class CycleChannel {
    Compute,       // an object's own evaluation (points, beads, rings, frames, planes)
    ListSelection, // the list selection step of an LSObject
    RealValue,     // the value of a real object (Variable, Formula, LSLength, LSReal)
};

class CycleGuard {
public:
    explicit CycleGuard(kx_OBJ o, CycleChannel channel = CycleChannel::Compute);
    ~CycleGuard();
    CycleGuard(const CycleGuard &) = delete;
    CycleGuard &operator=(const CycleGuard &) = delete;
    // true when o was already being computed on the channel; the guard then
    // notes nothing and the caller must not compute.
    bool cycle() const { return cycle_; }

private:
    CycleChannel channel_;
    bool cycle_;
};

} // namespace kxi

#endif
