// The trace of an offset chain in one pass: a ProcCurve whose moving point
// is a tangent point turned about an axis line, both hanging from the one
// driving bead (the chain the IGES reader makes for an offset curve).
#ifndef KXKERNEL_DERIVED_OFFSET_CHAIN_H
#define KXKERNEL_DERIVED_OFFSET_CHAIN_H

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/class_records.h"
#include "kxkernel/sda.h"

namespace kxi::dv {

// The objects of an offset chain and the reals they keep while a trace
// runs: an AbsBead on its curve, a TanPoint at distance `along` from the
// bead, a RelPoint at `rel` from the bead, the axis Line from the bead to
// the RelPoint, and the moving RotatPoint that turns the TanPoint by
// `angle` degrees about the axis.
struct OffsetChain {
    kx_OBJ bead = nullptr, curve = nullptr, tan = nullptr, rel = nullptr, axis = nullptr, moving = nullptr;
    double along = 0, relative[3] = {0, 0, 0}, angle = 0;
};

// Points of one offset chain worked out before, by the bead's parameter:
// the bead's point, the tangent point, the relative point and the moving
// point. A chain whose base is another offset chain reads each point of
// its base twice and the forward difference one step on, so that without
// them every level would work out the levels below three times over; with
// them each level works out each parameter once. The ProcCurve's driver
// record keeps them; they are given up when its table is made again, when
// the chain's objects or reals differ from those they were worked out
// with, or when any object has been cleared or freed since.
class ChainMemo {
public:
    using Points = std::array<double, 12>;
    // The points at parameter `at`, or null.
    const Points *find(const OffsetChain &chain, double at);
    void keep(const OffsetChain &chain, double at, const Points &points);
    void clear();
    // For a trace of the chain that may keep up to `points` points: the
    // memo made the chain's (as find and keep make it), with room for them
    // (up to the most it keeps). findBound and keepBound then answer as find
    // and keep answer for that chain, without comparing it again.
    void bind(const OffsetChain &chain, size_t points);
    const Points *findBound(double at);
    void keepBound(double at, const Points &points);

private:
    bool holds(const OffsetChain &chain) const;
    // Cleared, as find and keep clear it, once any object has been freed
    // since the points were worked out.
    void checkFreed();
    // Room for n entries in the index (at most half full).
    void growIndex(size_t n);
    // keepBound's way for a point that is not the one findBound just
    // missed, or where the memo is full, freed objects clear it or the
    // index must grow.
    __attribute__((noinline)) void keepSlow(double at, const Points &points);
    // The entry of a parameter's bits, or -1; the slot where it is or goes.
    long lookup(uint64_t bits, size_t &slot) const;
    // The bits findBound last missed and the empty slot where they go, for
    // the keepBound that follows (dropped by any change to the index).
    uint64_t missBits_ = 0;
    size_t missSlot_ = 0;
    bool missKnown_ = false;
    OffsetChain chain_;
    uint64_t freed_ = 0;
    // The points in the order kept, found through an open-addressed index
    // (entry + 1, 0 for an empty slot) at most half full: no allocation a
    // point once the storage has grown to a table's worth.
    std::vector<std::pair<uint64_t, Points>> points_;
    std::vector<uint32_t> index_;
};

// Whether a ProcCurve's drivers form an offset chain that the one-pass
// trace answers with the stepwise trace's bits: one driving AbsBead whose
// parameter is a number in its record and that no solve set moves, no
// graph slots, the moving point a RotatPoint of a TanPoint on the bead
// about a plain Line from the bead to a RelPoint of the bead, nothing else
// between the bead and the moving point, the five objects evaluated and
// unchanged since, in one model without a tree of boxes. Reads the chain's
// reals into *chain. Touches no object.
bool offsetChainOf(kx_OBJ moving, const std::vector<kx_OBJ> &beads, bool graphs, const SDAH &between,
                   OffsetChain *chain);

// The moving point of the chain with the bead at each parameter of the
// list (the bead at saved + t - saved, as the stepwise trace places it):
// values in row 0 of out and, when nd >= 1, the forward difference at
// t + step in row 1, rows above 1 zero. The chain's objects are neither
// moved nor cleared; the model's box grows by the points the steps would
// evaluate, as it does when they are evaluated. False, with out partly
// written (and the box grown by the steps before), where a step would
// fail or its answer could differ from the stepwise trace's (a curve that
// cannot be evaluated, a tangent or an axis of zero length, a coordinate
// that is not finite): the caller then runs the stepwise trace. Points
// found in memo are read back (the box grows by them as it did), and
// those worked out are kept there; memo may be null.
bool traceOffsetChain(const OffsetChain &chain, double saved, const s_Array *params, int nd, double step,
                      s_Array *out, ChainMemo *memo = nullptr);

} // namespace kxi::dv

#endif
