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
    Direct,        // an evaluator called for an object's values (curves, snakes, surfaces, graphs)
};

// The guard of a direct evaluation: an evaluator called for an object's
// values (not its table) asks for the values of its supports the same way,
// so an object that stands on itself would be asked again inside its own
// evaluation without end. Entered again inside its own direct evaluation,
// an object that is its own ancestor is a cycle: the caller fails instead
// of recursing. (An evaluator that asks for its own values again, without
// a cycle, goes on.)
class DirectEvaluationGuard {
public:
    explicit DirectEvaluationGuard(kx_OBJ o);
    ~DirectEvaluationGuard();
    DirectEvaluationGuard(const DirectEvaluationGuard &) = delete;
    DirectEvaluationGuard &operator=(const DirectEvaluationGuard &) = delete;
    bool cycle() const { return cycle_; }

private:
    bool noted_ = false;
    bool cycle_ = false;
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

// The refusal of a support that would close a cycle: 0 when `support` may
// stand among the supports of `o`, KX_ERR_CYCLIC_DEPENDENCY (the code the
// model reader gives every object of a cycle) when it is o itself or stands
// on o through its own supports. System objects and a null support close
// none. Every road that puts a support into an object asks it first.
int supportCycleRefusal(kx_OBJ o, kx_OBJ support);

// Notes a support stored without its dependent link (the roads whose
// callers move the links themselves): from then on supportCycleRefusal no
// longer takes an object without dependents for one nothing stands on.
void noteSupportStoredUnlinked(kx_OBJ o, kx_OBJ support);

// While one lives on its thread, supportCycleRefusal looks for no cycle: for
// the kernel's own moves of copies onto copies made together, which mirror
// the supports of their originals (a walk a move would cost a deep chain of
// copies the square of its length).
class MirroredSupportMoves {
public:
    MirroredSupportMoves();
    ~MirroredSupportMoves();
    MirroredSupportMoves(const MirroredSupportMoves &) = delete;
    MirroredSupportMoves &operator=(const MirroredSupportMoves &) = delete;

private:
    bool was_;
};

// The refusal of an SDARS item at a place of o's pattern (letter 0: a
// place past the pattern): 0 when the model text can hold it there and it
// closes no cycle; KX_ERR_CANNOT_SERVE for an item the place does not take
// (a number's place takes a literal or a Real object, an object's place a
// support its letter serves), KX_ERR_CYCLIC_DEPENDENCY for a cycle.
int supportItemRefusal(kx_OBJ o, char letter, const s_RealSupItem &item);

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
