// The trace of an offset chain in one pass. The IGES reader makes an offset
// curve as a ProcCurve over five objects: a bead on the base curve, a
// tangent point at the offset distance, a point at the offset vector from
// the bead, the axis line through the two, and the moving point that turns
// the tangent point a quarter about the axis. The stepwise trace moves the
// bead, clears the four others and evaluates them again at every parameter;
// here the same sums are made straight from the base curve's point and
// tangent, with the same readers and vector routines in the same order, so
// that every coordinate has the stepwise trace's bits. Nothing is moved or
// cleared, so nothing has to be put back; what the steps leave behind in
// the model (its box grown by every point they evaluate) is left the same.
#include "derived/offset_chain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/cycle_guard.h"
#include "core/evaluators.h"
#include "core/kx_internal.h"
#include "core/work_counts.h"
#include "eval/arc_points.h"
#include "eval/eval_toolkit.h"
#include "eval/point_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/minimise.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/undo.h"
#include "kxkernel/vecmath.h"

namespace kxi::dv {

namespace {

// The point evaluators' bound on a squared tangent length and on an axis
// length.
constexpr double kTiny = 1e-12;

// The most points one chain keeps (a few tables' worth).
constexpr size_t kMemoPoints = 4096;

// Support n as written in the record (a pick from a list is not followed:
// what it picks is left to the stepwise trace).
kx_OBJ rawSupport(kx_OBJ o, int n) {
    kx_OBJ s = nullptr;
    if (kx_GetObjectUnrealSup(o, n, &s) != 0) return nullptr;
    return s;
}

bool plain(kx_OBJ o, int type) {
    return o && !kx_IsSystemObject(o) && kx_GetObjectType(o) == type && !kx_HasSyntaxError(o);
}

bool noRelabel(kx_OBJ o) {
    kx_OBJ relabel = nullptr;
    kx_GetObjectRelabel(o, &relabel);
    return !relabel || relabel == kx_DEFAULTOBJECT || kx_IsSystemObject(relabel);
}

// The base curve's point and tangent at the bead's parameter, as the bead
// and the tangent point read them. A valid arc without relabel is read
// from its arc record by the arc's own formula, as the point reader reads
// such an arc during a trace (one evaluation serves the bead and the
// tangent point); any other curve through the point reader, twice (a
// curve's point may differ in its last bits with and without the
// derivative).
class BaseCurve {
public:
    explicit BaseCurve(kx_OBJ curve) : curve_(curve) {
        if (kx_IsSystemObject(curve) || (curve->type != KX_TYPE_ARC && curve->type != KX_TYPE_RADIUSARC) ||
            (curve->flags & (KXOF_VALID | KXOF_EVALUATING)) != KXOF_VALID || !noRelabel(curve))
            return;
        const CurveExt *cx = curveExt(curve);
        if (cx && cx->arcFlag && cx->arcData) {
            arc_ = static_cast<const kx_ArcData *>(cx->arcData);
            keepTable(cx->table);
        }
    }
    // Whether reading a point evaluates nothing (an arc read by its formula).
    bool evaluatesNothing() const { return arc_ != nullptr; }
    bool at(double t, double B[3], double C[3], double V[3]) const {
        if (!arc_) return curvePointAt(curve_, t, B, nullptr) && curvePointAt(curve_, t, C, V);
        if (const double *row = tableRow(t)) {
            std::memcpy(B, row, 3 * sizeof(double));
            std::memcpy(C, row, 3 * sizeof(double));
            std::memcpy(V, row + 3, 3 * sizeof(double));
            return true;
        }
        double q[2][3];
        arcPointAt(arc_, t, 1, [&](int d, int c, double v) { q[d][c] = v; });
        std::memcpy(B, q[0], sizeof q[0]);
        std::memcpy(C, q[0], sizeof q[0]);
        std::memcpy(V, q[1], sizeof q[1]);
        return true;
    }

private:
    // The arc's table, made at its evaluation with the same data and
    // formula at the parameters of its divisions: point and derivative at
    // each (rows 0 and 1 of [-1..n+1][0..1][1..3]). A parameter of the
    // table, to the bit, is read from it; any other is worked out.
    void keepTable(const s_Array &T) {
        if (T.nDim != 3 || !kx::IsReal(&T) || !T.data || T.lower[0] != -1 || T.upper[0] < 2 || T.lower[1] != 0 ||
            T.upper[1] < 1 || T.lower[2] != 1 || T.upper[2] != 3)
            return;
        const int n = T.upper[0] - 1;
        kx::ScopedArray params(kx_ARRAY_REAL);
        if (kx_Redim(&params, 1, -1, n + 1) != 0) return;
        fillParamList(1, 0.0, 1.0, &params);
        const double *d = static_cast<const double *>(params.get()->data);
        params_.assign(d, d + n + 3);
        table_ = &T;
        n_ = n;
    }
    const double *tableRow(double t) const {
        if (!table_ || !(std::fabs(t) <= 2.0)) return nullptr;
        // The nearest index (the parameter's bits decide whether it is one).
        const double x = t * n_;
        const long k = long(x + (x < 0 ? -0.5 : 0.5));
        if (k < -1 || k > n_ + 1 || bitsOf(params_[size_t(k + 1)]) != bitsOf(t)) return nullptr;
        return &kx::A3(const_cast<s_Array *>(table_), int(k), 0, 1);
    }
    static uint64_t bitsOf(double x) {
        uint64_t b = 0;
        std::memcpy(&b, &x, sizeof b);
        return b;
    }
    kx_OBJ curve_;
    const kx_ArcData *arc_ = nullptr;
    const s_Array *table_ = nullptr;
    int n_ = 0;
    std::vector<double> params_;
};

// The turn about the axis: made again only when the axis direction
// changes in any bit (the same direction and angle give the same matrix).
class Turn {
public:
    explicit Turn(double degrees) : radians_(degrees * kx_DEG2RAD) {}
    __attribute__((always_inline)) const double *matrix(const double dir[3]) {
        if (!ready_ || std::memcmp(dir, dir_, sizeof dir_) != 0) {
            ready_ = kx_RotMx(dir, radians_, M_) != nullptr;
            std::memcpy(dir_, dir, sizeof dir_);
        }
        return ready_ ? M_ : nullptr;
    }

private:
    double radians_, dir_[3] = {0, 0, 0}, M_[9] = {};
    bool ready_ = false;
};

// The model's size (kx_GetModelSize) as the points of a trace see it: worked
// out again only when the model's box or symmetry has changed in any bit
// since (a model with a tree of boxes is asked every time). Where nothing
// but the trace's own box growth can change the box (no evaluation runs
// between its points), that growth tells it, and the box is not compared.
class ModelSize {
public:
    ModelSize(kx_MODEL m, bool toldOfChanges) : m_(m), told_(toldOfChanges) {}
    double get() {
        if (m_->rtree) return kx_GetModelSize(m_);
        if (told_ && have_) return size_;
        if (!have_ || std::memcmp(&box_, &m_->extents, sizeof box_) != 0 ||
            std::memcmp(sym_, m_->symmetry, sizeof sym_) != 0) {
            std::memcpy(&box_, &m_->extents, sizeof box_);
            std::memcpy(sym_, m_->symmetry, sizeof sym_);
            size_ = kx_GetModelSize(m_);
            have_ = true;
        }
        return size_;
    }
    void boxChanged() { have_ = false; }

private:
    kx_MODEL m_;
    bool told_;
    BBox box_{};
    int32_t sym_[6] = {};
    double size_ = 0;
    bool have_ = false;
};

// The model's box grows with every point that a step of the stepwise trace
// evaluates (the bead, the tangent point, the relative point and the moving
// point, in that order), and names the object that last pushed each side
// out. A point outside the box goes through the evaluation's own growth
// with the point as its object's box for the moment; a point inside
// changes nothing.
class ModelBoxGrowth {
public:
    ModelBoxGrowth(const OffsetChain &c, ModelSize &size)
        : m_(c.moving->model), e_(m_->extents), objs_{c.bead, c.tan, c.rel, c.moving}, size_(size) {}
    void grow(int which, const double p[3]) {
        const bool out = (p[0] < e_.min[0]) | (p[1] < e_.min[1]) | (p[2] < e_.min[2]) | (p[0] > e_.max[0]) |
                         (p[1] > e_.max[1]) | (p[2] > e_.max[2]);
        if (e_.valid && !out) return;
        kx_OBJ o = objs_[which];
        const BBox kept = o->box;
        o->box = BBox{{p[0], p[1], p[2]}, {p[0], p[1], p[2]}, 1};
        enterEvaluated(o);
        o->box = kept;
        e_ = m_->extents;
        size_.boxChanged();
    }

    // The four points of a step (bead, tangent point, relative point,
    // moving point, three coordinates each) in their order; where all lie
    // inside the box, as they mostly do, nothing changes and none is taken
    // one by one.
    void growAll(const double *q) {
        if (e_.valid) {
            bool out = false;
            for (int w = 0; w < 4; ++w)
                for (int k = 0; k < 3; ++k)
                    out |= (q[3 * w + k] < e_.min[k]) | (q[3 * w + k] > e_.max[k]);
            if (!out) return;
        }
        for (int w = 0; w < 4; ++w)
            grow(w, q + 3 * w);
    }

private:
    kx_MODEL m_;
    BBox e_; // the model's box as it stands
    kx_OBJ objs_[4];
    ModelSize &size_;
};

// The vector routines the evaluators use (math/vectors.cpp), written here
// with the same operations in the same order, so with the same bits,
// without a call across the library for each: the difference b - a, the
// squared distance, the unit vector (a sum of squares outside the plain
// range, zero or not finite, goes to the routine itself) and a point turned
// by a matrix about a centre.
inline void difference(const double *a, const double *b, double *out) {
    out[0] = b[0] - a[0];
    out[1] = b[1] - a[1];
    out[2] = b[2] - a[2];
}

inline double distanceSquared(const double *a, const double *b) {
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

inline __attribute__((always_inline)) int normalize(double *v, double *length) {
    const double s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (!(s >= 0x1p-960 && s <= 0x1p960)) return kx_Normalize3(v, length);
    const double len = std::sqrt(s);
    const double r = 1.0 / len;
    v[0] *= r;
    v[1] *= r;
    v[2] *= r;
    *length = len;
    return 0;
}

inline __attribute__((always_inline)) void turnAbout(const double *p, const double *M, const double *centre, double *out) {
    const double d[3] = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
    double t[3];
    for (int i = 0; i < 3; ++i)
        t[i] = M[3 * i] * d[0] + M[3 * i + 1] * d[1] + M[3 * i + 2] * d[2];
    out[0] = centre[0] + t[0];
    out[1] = centre[1] + t[1];
    out[2] = centre[2] + t[2];
}

// The moving point with the bead at parameter t: the bead's point and the
// curve's unit tangent there, the tangent point, the relative point, the
// axis line's two ends as its form sums them, and the turn. The four
// points go to pts (bead, tangent point, relative point, moving point).
// False where a step of the stepwise trace would fail or be answered
// another way.
bool chainPoint(const OffsetChain &c, const BaseCurve &base, Turn &turn, ModelSize &size, double t,
                ChainMemo::Points &pts) {
    // The bead (its point) and the tangent point (point and tangent).
    double B[3], C[3], V[3];
    if (!base.at(t, B, C, V)) return false;
    double len = 0;
    if (normalize(V, &len) != 0 || len * len < kTiny) return false;
    double tp[3], rp[3];
    for (int k = 0; k < 3; ++k)
        tp[k] = C[k] + c.along * V[k];
    for (int k = 0; k < 3; ++k)
        rp[k] = B[k] + c.relative[k];
    // A tangent or an axis short against the model's size is left to the
    // steps, whose evaluators judge it against the size of the model as
    // their evaluation finds it: grown by the step's own points, which move
    // a box's mean side by no more than their distance from the bead (twice
    // that under a symmetry). Giving way costs only time.
    const double reach = 2 * kTiny *
                         (size.get() + 2 * (std::sqrt(distanceSquared(B, tp)) + std::sqrt(distanceSquared(B, rp))));
    if (!(len > reach)) return false;
    // The axis line's ends at 0 and 1 as its segment form sums basis times
    // point from +0: (0 + 1 x B) + 0 x R at 0 and (0 + 0 x B) + 1 x R at 1,
    // which for finite points are exactly B + 0 and R + 0 (a negative zero
    // becomes a positive one, every other value stays). A coordinate that
    // is not finite goes to the form itself in the stepwise trace.
    // (A sum of coordinates that is not finite, from a coordinate that is
    // not or from an overflow, sends the step to the stepwise trace.)
    if (!std::isfinite(B[0] + B[1] + B[2] + rp[0] + rp[1] + rp[2])) return false;
    double a[3], e[3];
    for (int k = 0; k < 3; ++k) {
        a[k] = B[k] + 0.0;
        e[k] = rp[k] + 0.0;
    }
    double dir[3];
    difference(a, e, dir);
    if (normalize(dir, &len) != 0 || len < kTiny || !(len > reach)) return false;
    const double *M = turn.matrix(dir);
    if (!M) return false;
    double out[3];
    turnAbout(tp, M, a, out);
    if (!std::isfinite(tp[0] + tp[1] + tp[2] + out[0] + out[1] + out[2])) return false;
    for (int k = 0; k < 3; ++k) {
        pts[size_t(k)] = B[k];
        pts[size_t(3 + k)] = tp[k];
        pts[size_t(6 + k)] = rp[k];
        pts[size_t(9 + k)] = out[k];
    }
    return true;
}

uint64_t bitsOf(double x) {
    uint64_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Keeps the undo journal suspended and the host callbacks off while it
// lives, as the stepwise trace does (the base curve may be evaluated for
// the first time inside).
class QuietScope {
public:
    QuietScope() : undo_(kx_UndoSuspend(1)), callbacks_(kx_SetCallbacksEnabled(0)) {}
    ~QuietScope() {
        kx_SetCallbacksEnabled(callbacks_);
        kx_UndoSuspend(undo_);
    }
    QuietScope(const QuietScope &) = delete;
    QuietScope &operator=(const QuietScope &) = delete;

private:
    int undo_, callbacks_;
};

} // namespace

bool offsetChainOf(kx_OBJ moving, const std::vector<kx_OBJ> &beads, bool graphs, const SDAH &between,
                   OffsetChain *chain) {
    if (graphs || beads.size() != 1 || !plain(moving, KX_TYPE_ROTATPOINT)) return false;
    OffsetChain c;
    c.moving = moving;
    c.bead = beads[0];
    c.tan = rawSupport(moving, 0);
    c.axis = rawSupport(moving, 1);
    if (!plain(c.bead, KX_TYPE_ABSBEAD) || !plain(c.tan, KX_TYPE_TANPOINT) || !plain(c.axis, KX_TYPE_LINE))
        return false;
    c.curve = rawSupport(c.bead, 0);
    if (!c.curve || (!kx_IsSystemObject(c.curve) && kx_GetObjectType(c.curve) == KX_TYPE_LSOBJECT))
        return false;
    if (rawSupport(c.tan, 0) != c.bead) return false;
    // The axis: a Line from the bead to a RelPoint of the bead, without
    // relabel, with divisions that read.
    if (kx_NUnrealSupports(c.axis) != 3 || !noRelabel(c.axis) || rawSupport(c.axis, 1) != c.bead)
        return false;
    c.rel = rawSupport(c.axis, 2);
    if (!plain(c.rel, KX_TYPE_RELPOINT) || rawSupport(c.rel, 0) != c.bead) return false;
    int divisions = 0;
    if (!kx_CurvDivn(c.axis, 1, &divisions) || divisions < 1 || divisions > (1 << 20)) return false;
    // The chain is evaluated and not marked as changed since (the steps
    // evaluate it again and tell the host of each evaluation; of a chain
    // evaluated and unchanged that tells nothing new, and its boxes are in
    // the model's box already), all in one model, which keeps no tree of
    // boxes (the steps move every object's entry there).
    for (kx_OBJ o : {c.bead, c.tan, c.rel, c.axis, c.moving})
        if ((o->flags & (KXOF_VALID | KXOF_EVALUATING | KXOF_CHANGED)) != KXOF_VALID || !o->model ||
            o->model->rtree || o->model != moving->model)
            return false;
    // Nothing else lies between the bead and the moving point (a real of
    // the chain given by an object that follows the bead would).
    for (int i = 0; i < between.count; ++i) {
        kx_OBJ o = between.data[i];
        if (o != c.bead && o != c.tan && o != c.rel && o != c.axis && o != c.moving) return false;
    }
    // The bead's parameter is a number of its record (the stepwise trace
    // writes it there and reads it back), and no solve set moves the bead
    // or the tangent point while they are evaluated.
    double t = 0;
    int32_t dims = 0;
    int literal = 0;
    if (kx_GetObjectUnitedReal(c.bead, 0, &t, &dims, &literal) != 0 || !literal) return false;
    if (kx_FindFreeObjectSolveSet(c.bead) || kx_FindFreeObjectSolveSet(c.tan)) return false;
    // The reals of the chain, read as their evaluators read them.
    if (readLengthReal(c.tan, 0, &c.along) != 0 || readDimensionlessReal(c.moving, 0, &c.angle) != 0)
        return false;
    for (int k = 0; k < 3; ++k)
        if (readLengthReal(c.rel, k, &c.relative[k]) != 0) return false;
    *chain = c;
    return true;
}

bool ChainMemo::holds(const OffsetChain &c) const {
    return c.bead == chain_.bead && c.curve == chain_.curve && c.tan == chain_.tan && c.rel == chain_.rel &&
           c.axis == chain_.axis && c.moving == chain_.moving && bitsOf(c.along) == bitsOf(chain_.along) &&
           bitsOf(c.angle) == bitsOf(chain_.angle) && bitsOf(c.relative[0]) == bitsOf(chain_.relative[0]) &&
           bitsOf(c.relative[1]) == bitsOf(chain_.relative[1]) &&
           bitsOf(c.relative[2]) == bitsOf(chain_.relative[2]) && freed_ == objectsFreed;
}

void ChainMemo::clear() {
    missKnown_ = false;
    points_.clear();
    std::fill(index_.begin(), index_.end(), 0u);
}

long ChainMemo::lookup(uint64_t bits, size_t &slot) const {
    // The bits mixed whole: the parameters of a table (multiples of a power
    // of two) differ only in their high bits.
    uint64_t h = bits ^ (bits >> 33);
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    const size_t mask = index_.size() - 1;
    slot = size_t(h) & mask;
    for (;; slot = (slot + 1) & mask) {
        const uint32_t e = index_[slot];
        if (e == 0) return -1;
        if (points_[e - 1].first == bits) return long(e - 1);
    }
}

const ChainMemo::Points *ChainMemo::find(const OffsetChain &chain, double at) {
    if (!holds(chain)) {
        clear();
        return nullptr;
    }
    if (points_.empty()) return nullptr;
    size_t slot = 0;
    const long e = lookup(bitsOf(at), slot);
    return e < 0 ? nullptr : &points_[size_t(e)].second;
}

void ChainMemo::keep(const OffsetChain &chain, double at, const Points &points) {
    if (!holds(chain)) {
        clear();
        chain_ = chain;
        freed_ = objectsFreed;
    }
    keepBound(at, points);
}

void ChainMemo::growIndex(size_t n) {
    size_t size = std::max<size_t>(64, index_.size());
    while (2 * n > size)
        size *= 2;
    if (size == index_.size()) return;
    // The entries placed again in the larger index.
    missKnown_ = false;
    index_.assign(size, 0u);
    for (size_t k = 0; k < points_.size(); ++k) {
        size_t s = 0;
        lookup(points_[k].first, s);
        index_[s] = uint32_t(k + 1);
    }
}

void ChainMemo::bind(const OffsetChain &chain, size_t points) {
    if (!holds(chain)) {
        clear();
        chain_ = chain;
        freed_ = objectsFreed;
    }
    const size_t room = std::min(points_.size() + points, kMemoPoints);
    points_.reserve(room);
    growIndex(room);
}

void ChainMemo::checkFreed() {
    if (freed_ == objectsFreed) return;
    clear();
    freed_ = objectsFreed;
}

const ChainMemo::Points *ChainMemo::findBound(double at) {
    checkFreed();
    missKnown_ = false;
    if (index_.empty()) return nullptr;
    const uint64_t bits = bitsOf(at);
    size_t slot = 0;
    const long e = lookup(bits, slot);
    if (e >= 0) return &points_[size_t(e)].second;
    missBits_ = bits;
    missSlot_ = slot;
    missKnown_ = true;
    return nullptr;
}

void ChainMemo::keepBound(double at, const Points &points) {
    // Missed by the findBound just before, nothing freed since, room in
    // the memo and in the index: the path of keepSlow that such a point
    // takes, without the call.
    if (missKnown_ && freed_ == objectsFreed && points_.size() < kMemoPoints && missBits_ == bitsOf(at) &&
        2 * (points_.size() + 1) <= index_.size()) {
        missKnown_ = false;
        points_.emplace_back(missBits_, points);
        index_[missSlot_] = uint32_t(points_.size());
        return;
    }
    keepSlow(at, points);
}

void ChainMemo::keepSlow(double at, const Points &points) {
    checkFreed();
    if (points_.size() >= kMemoPoints) clear();
    const uint64_t bits = bitsOf(at);
    size_t slot = 0;
    if (missKnown_ && missBits_ == bits && 2 * (points_.size() + 1) <= index_.size()) {
        // Missed by the findBound just before, with the index unchanged
        // since: the slot it found empty.
        missKnown_ = false;
        points_.emplace_back(bits, points);
        index_[missSlot_] = uint32_t(points_.size());
        return;
    }
    missKnown_ = false;
    if (!index_.empty()) {
        const long e = lookup(bits, slot);
        if (e >= 0) {
            points_[size_t(e)].second = points;
            return;
        }
    }
    if (2 * (points_.size() + 1) > index_.size()) {
        growIndex(std::max<size_t>(points_.size() + 1, index_.size()));
        lookup(bits, slot);
    }
    points_.emplace_back(bits, points);
    index_[slot] = uint32_t(points_.size());
}

bool traceOffsetChain(const OffsetChain &chain, double saved, const s_Array *params, int nd, double step,
                      s_Array *out, ChainMemo *memo) {
    const int lo = params->lower[0], hi = params->upper[0];
    const QuietScope quiet;
    const DriverTrace stepping;
    // The bead makes its curve valid before it reads a point of it.
    if (!kx_IsSystemObject(chain.curve) && !kx_ForceValidTable(chain.curve)) return false;
    const BaseCurve base(chain.curve);
    Turn turn(chain.angle);
    ModelSize size(chain.moving->model, base.evaluatesNothing());
    ModelBoxGrowth box(chain, size);
    if (memo && hi >= lo) memo->bind(chain, size_t(hi - lo + 1) * (nd >= 1 ? 2 : 1));
    // The points worked out, counted once as the trace ends (however it
    // ends) where the steps count each.
    struct PointCount {
        uint64_t n = 0;
        ~PointCount() {
            if (n) countWork(KXW_PROC_POINTS, n);
        }
    } worked;
    // Where the stepwise trace puts the bead for a parameter (a value it
    // cannot write leaves the bead where it was).
    auto point = [&](double t, double v[3]) {
        const double at = saved + t - saved;
        if (!std::isfinite(at)) return false;
        ChainMemo::Points pts;
        if (const ChainMemo::Points *known = memo ? memo->findBound(at) : nullptr) {
            pts = *known;
        } else {
            ++worked.n;
            if (!chainPoint(chain, base, turn, size, at, pts)) return false;
            if (memo) memo->keepBound(at, pts);
        }
        box.growAll(pts.data());
        std::memcpy(v, &pts[9], 3 * sizeof(double));
        return true;
    };
    // The points, then (as the steps go) the forward differences from the
    // points one step after.
    for (int i = lo; i <= hi; ++i)
        if (!point(kx::A1(params, i), &kx::A3(out, i, 0, 1))) return false;
    if (nd >= 1)
        for (int i = lo; i <= hi; ++i) {
            double v[3];
            if (!point(kx::A1(params, i) + step, v)) return false;
            const double *p = &kx::A3(out, i, 0, 1);
            double *d = &kx::A3(out, i, 1, 1);
            for (int k = 0; k < 3; ++k)
                d[k] = (v[k] - p[k]) / step;
        }
    for (int i = lo; i <= hi; ++i)
        for (int r = 2; r <= nd; ++r)
            for (int k = 1; k <= 3; ++k)
                kx::A3(out, i, r, k) = 0.0;
    return true;
}

} // namespace kxi::dv
