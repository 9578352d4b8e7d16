// The kernel's guard against support cycles: an object whose computation is
// running is noted for the guard's lifetime, and asking for the same
// computation of it again (through its own supports) is a cycle that the
// caller reports instead of recursing without end.
#ifndef KXKERNEL_CYCLE_GUARD_H
#define KXKERNEL_CYCLE_GUARD_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "kxkernel/kxkernel_core.h"

namespace kxi {

// Objects cleared (invalidated) and object records freed, on any thread: a
// value computed from objects and kept together with this number is stale
// once the number has moved.
extern std::atomic<uint64_t> objectsCleared;
// Object records freed, on any thread (a record's address may serve a new
// object afterwards).
extern std::atomic<uint64_t> objectsFreed;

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

// Sets an object's computation aside for the pause's lifetime: its notes in
// every channel and its being-evaluated flag are taken off and put back
// afterwards, so that the object may be computed anew meanwhile. The
// automatic SolveSet path uses it: the evaluator of a free object solves
// the set first, and the solve evaluates that same object at trial values.
class EvaluationPause {
public:
    explicit EvaluationPause(kx_OBJ o);
    ~EvaluationPause();
    EvaluationPause(const EvaluationPause &) = delete;
    EvaluationPause &operator=(const EvaluationPause &) = delete;

private:
    kx_OBJ obj_;
    bool evaluating_;
    std::vector<std::pair<int, size_t>> slots_; // (channel, position) of each note taken off
};

} // namespace kxi

#endif
