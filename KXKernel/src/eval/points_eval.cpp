// Point evaluation: the location of any point-like object, the nineteen
// evaluators of the free point types, and the support readers shared by the
// point, bead, ring, frame and plane evaluators.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/pattern_util.h"
#include "eval/arc_points.h"
#include "eval/point_evaluators.h"
#include "formula/formula_engine.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/formula.h"
#include "kxkernel/minimise.h"
#include "kxkernel/model.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/predicates.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/tabulated.h"
#include "kxkernel/vecmath.h"

namespace kxi {

// ---- Shared readers ----

namespace {
// The point and first derivative of an arc at one parameter while a trace
// steps: a bead and a tangent point on the same arc ask for the same
// parameter within one step. Kept only for a valid arc read from its arc
// record without relabel (its point row is the same whether or not the
// derivative is asked for), and only while no object has been cleared or
// freed since (every step of a trace clears its drivers).
struct ArcPointMemo {
    kx_OBJ curve = nullptr;
    uint64_t cleared = 0;
    double t = 0;
    double p[3] = {0, 0, 0}, d1[3] = {0, 0, 0};
};

// Curves found without relabel (and, for lines, with divisions in range)
// during the trace running now. Only the drivers' reals move while a trace
// runs, so what a curve's supports and integers say holds until the trace
// (or one nested in it) starts or ends, or an object record is freed.
struct PlainCurve {
    kx_OBJ curve = nullptr;
    uint64_t trace = 0, freed = 0;
};
// What the point readers keep for this thread, in one place: one look-up of
// the thread's storage serves a whole reading.
struct TraceState {
    int depth = 0;       // traces of procedural objects running
    uint64_t number = 0; // moves whenever a trace starts or ends
    ArcPointMemo memo;
    PlainCurve plain[4];
    unsigned plainNext = 0;
    int pointLevel = 0; // nesting of point and line readings (PointLevel)
};
constinit thread_local TraceState g_state;

bool knownPlain(kx_OBJ curve) {
    for (const PlainCurve &k : g_state.plain)
        if (k.curve == curve && k.trace == g_state.number && k.freed == objectsFreed) return true;
    return false;
}

// Kept only when the relabel slot holds no pick from a list (what a pick
// gives may move with the drivers).
void notePlain(kx_OBJ curve) {
    kx_OBJ first = nullptr;
    kx_GetObjectUnrealSup(curve, 0, &first);
    if (first && first->type == KX_TYPE_LSOBJECT) return;
    PlainCurve &k = g_state.plain[g_state.plainNext++ % 4];
    k.curve = curve;
    k.trace = g_state.number;
    k.freed = objectsFreed;
}

bool arcMemoHolds(kx_OBJ curve, double t) {
    const ArcPointMemo &m = g_state.memo;
    return m.curve == curve && m.cleared == objectsCleared && std::memcmp(&m.t, &t, sizeof t) == 0 &&
           (curve->flags & (KXOF_VALID | KXOF_EVALUATING)) == KXOF_VALID;
}

// Whether the curve's points may be kept: a valid arc answered from its arc
// record, without relabel.
bool arcMemoFits(kx_OBJ curve) {
    if (g_state.depth <= 0 || (curve->type != KX_TYPE_ARC && curve->type != KX_TYPE_RADIUSARC) ||
        (curve->flags & (KXOF_VALID | KXOF_EVALUATING)) != KXOF_VALID)
        return false;
    const CurveExt *cx = curveExt(curve);
    if (!cx || !cx->arcFlag || !cx->arcData) return false;
    if (knownPlain(curve)) return true;
    kx_OBJ relabel = nullptr;
    kx_GetObjectRelabel(curve, &relabel);
    const bool plain = !relabel || relabel == kx_DEFAULTOBJECT || kx_IsSystemObject(relabel);
    if (plain) notePlain(curve);
    return plain;
}
} // namespace

DriverTrace::DriverTrace() {
    ++g_state.depth;
    ++g_state.number;
    g_state.memo.curve = nullptr;
}
DriverTrace::~DriverTrace() {
    --g_state.depth;
    ++g_state.number;
    g_state.memo.curve = nullptr;
}

namespace {

// The one-parameter list and the result blocks (one per order) of a point
// asked of a curve, kept per nesting level of the thread (a curve's
// evaluation may ask for points of other curves): a point costs no
// allocation. A block is made again only when what was kept has another
// shape (an evaluator may have reshaped it).
struct PointArrays {
    KArray params, out[2]; // out[nd]: a point, or a point and its derivative
};
constexpr int kKeptLevels = 16;

bool hasShape(const s_Array *a, int n, const int *lo, const int *hi) {
    if (a->nDim != n || !a->lower) return false;
    for (int d = 0; d < n; ++d)
        if (a->lower[d] != lo[d] || a->upper[d] != hi[d]) return false;
    return true;
}

// One nesting level of the thread's point and line readings while it lives.
class PointLevel {
public:
    PointLevel() : level_(g_state.pointLevel++) {}
    ~PointLevel() { --g_state.pointLevel; }
    PointLevel(const PointLevel &) = delete;
    PointLevel &operator=(const PointLevel &) = delete;
    // The arrays of this level, shaped for one parameter and nd
    // derivatives; null when they cannot be had.
    PointArrays *arrays(int nd) {
        static thread_local PointArrays kept[kKeptLevels];
        PointArrays *a = level_ < kKeptLevels ? &kept[level_] : &own_.emplace();
        const int plo[1] = {0}, phi[1] = {0};
        if (!hasShape(&a->params.a, 1, plo, phi) && kx_Redim(&a->params.a, 1, 0, 0) != 0) return nullptr;
        const int olo[3] = {0, 0, 1}, ohi[3] = {0, nd, 3};
        s_Array *out = &a->out[nd].a;
        if (!hasShape(out, 3, olo, ohi) && kx_Redim(out, 3, 0, 0, 0, nd, 1, 3) != 0) return nullptr;
        return a;
    }

    int index() const { return level_; }

private:
    int level_;
    std::optional<PointArrays> own_;
};

} // namespace

int curvePointAt(kx_OBJ curve, double t, double p[3], double d1[3]) {
    if (!curve || kx_IsSystemObject(curve) || kx_GetObjectClass(curve) != 2) return 0;
    if (g_state.depth > 0 && arcMemoHolds(curve, t)) {
        std::memcpy(p, g_state.memo.p, sizeof g_state.memo.p);
        if (d1) std::memcpy(d1, g_state.memo.d1, sizeof g_state.memo.d1);
        return 1;
    }
    if (arcMemoFits(curve)) {
        // A valid arc without relabel is answered by the curve dispatcher
        // from its arc record: the same record and formula, one point.
        const uint64_t cleared = objectsCleared;
        double q[2][3];
        arcPointAt(static_cast<const kx_ArcData *>(curveExt(curve)->arcData), t, 1,
                   [&](int d, int c, double v) { q[d][c] = v; });
        std::memcpy(p, q[0], sizeof q[0]);
        if (d1) std::memcpy(d1, q[1], sizeof q[1]);
        if (cleared == objectsCleared && (curve->flags & (KXOF_VALID | KXOF_EVALUATING)) == KXOF_VALID) {
            ArcPointMemo &m = g_state.memo;
            m.curve = curve;
            m.cleared = cleared;
            m.t = t;
            std::memcpy(m.p, q[0], sizeof m.p);
            std::memcpy(m.d1, q[1], sizeof m.d1);
        }
        return 1;
    }
    const int nd = d1 ? 1 : 0;
    PointLevel level;
    PointArrays *a = level.arrays(nd);
    if (!a) return 0;
    KArray &params = a->params, &out = a->out[nd];
    kx::A1(&params.a, 0) = t;
    if (!kx_Curve(curve, &params.a, 0, nd, &out.a)) return 0;
    for (int c = 0; c < 3; ++c) {
        p[c] = kx::A3(&out.a, 0, 0, c + 1);
        if (d1) d1[c] = kx::A3(&out.a, 0, 1, c + 1);
    }
    return 1;
}

int snakePointAt(kx_OBJ snake, double t, kx_OBJ *surface, double uv[2], double duv[2]) {
    if (!snake || kx_GetObjectClass(snake) != 2) return 0;
    if (!(snake->flags & KXOF_EVALUATING) && !kx_ForceValidTable(snake)) return 0;
    KArray params, out;
    kx_Redim(&params.a, 1, 0, 0);
    kx::A1(&params.a, 0) = t;
    if (kx_Redim(&out.a, 3, 0, 0, 0, 1, 1, 2) != 0) return 0;
    kx_OBJ s = nullptr;
    if (!evalSnake(snake, &params.a, 1, &s, &out.a)) return 0;
    if (surface) *surface = s;
    for (int c = 0; c < 2; ++c) {
        uv[c] = kx::A3(&out.a, 0, 0, c + 1);
        if (duv) duv[c] = kx::A3(&out.a, 0, 1, c + 1);
    }
    return 1;
}

int surfacePointAt(kx_OBJ surface, double u, double v, double p[3], double su[3], double sv[3]) {
    if (!surface || kx_GetObjectClass(surface) != 3) return 0;
    // The dispatcher computes while the surface is being evaluated and
    // answers from its caches otherwise.
    const double uv[2] = {u, v};
    if (su && sv) return kx_SurfacePtLevel1(surface, uv, p, su, sv);
    return kx_SurfacePt(surface, uv, p);
}

namespace {

constexpr double kTiny = 1e-12;

// ---- Targets of projections, mirrors and rotations ----

bool isPlaneLike(kx_OBJ t) {
    if (!t) return false;
    if (kx_WhichSystemPlane(t)) return true;
    if (kx_IsSystemObject(t)) return false;
    const int cls = kx_GetObjectClass(t);
    return cls == KX_CLASS_PLANE || cls == KX_CLASS_FRAME;
}

bool isLine(kx_OBJ t) {
    return t && !kx_IsSystemObject(t) && kx_GetObjectClass(t) == KX_CLASS_CURVE && kx_GetTypeSubClass(t->type) == 'l';
}

bool isPointLike(kx_OBJ t) {
    return t == kx_DEFAULTOBJECT || (t && !kx_IsSystemObject(t) && kx_GetObjectClass(t) == KX_CLASS_POINT);
}

// The ends of the segment through the two points P (rows 1 and 2) from its
// exact form evaluated at 0 and 1; false when the form cannot be had.
bool segmentFormEnds(const s_Array &P, double a[3], double b[3]) {
    // The form of a segment and the arrays of its two ends, kept for the
    // thread: nothing below evaluates an object, so nothing re-enters.
    struct Scratch {
        NURBCurve form;
        KArray t, out;
        bool ready = false;
        Scratch() {
            kx_InitializeNURBCurve(&form);
            kx_InitNURBCurve(&form, 2, 2, 3);
            ready = kx_Redim(&t.a, 1, 0, 1) == 0 && kx_Redim(&out.a, 3, 0, 1, 0, 0, 1, 3) == 0;
        }
        ~Scratch() { kx_DeallocateNURBCurve(&form); }
    };
    thread_local Scratch s;
    if (!s.ready) return false;
    NURBCurve &form = s.form;
    for (int c = 1; c <= 3; ++c) {
        kx::A2(&form.ctrlPts, 1, c) = kx::A2(&P, 1, c);
        kx::A2(&form.ctrlPts, 2, c) = kx::A2(&P, 2, c);
    }
    kx::A1(&form.weights, 1) = kx::A1(&form.weights, 2) = 1.0;
    form.unif_wts = 1;
    form.unif_knots = 1;
    kx::A1(&s.t.a, 0) = 0.0;
    kx::A1(&s.t.a, 1) = 1.0;
    if (kx_NURBCurveEval(&form, &s.t.a, 0, &s.out.a, nullptr) != 0) return false;
    for (int c = 0; c < 3; ++c) {
        a[c] = kx::A3(&s.out.a, 0, 0, c + 1);
        b[c] = kx::A3(&s.out.a, 1, 0, c + 1);
    }
    return true;
}

// A Line's ends while a trace steps it: the values its table would give
// through its exact form, from the same form evaluated at 0 and 1, without
// the table itself (the trace clears the line again at its next step).
// False where the table's answer could differ or fail: a line that is
// valid (its cache answers), being evaluated, relabelled, or whose points
// or divisions do not read.
bool tracedLineEnds(kx_OBJ line, double a[3], double b[3]) {
    if (g_state.depth <= 0 || line->type != KX_TYPE_LINE || (line->flags & (KXOF_VALID | KXOF_EVALUATING)))
        return false;
    if (!knownPlain(line)) {
        kx_OBJ relabel = nullptr;
        kx_GetObjectRelabel(line, &relabel);
        if (relabel && relabel != kx_DEFAULTOBJECT && !kx_IsSystemObject(relabel)) return false;
        int divisions = 0;
        if (!kx_CurvDivn(line, 1, &divisions) || divisions < 1 || divisions > (1 << 20)) return false;
        notePlain(line);
    }
    // The block of the two points, kept per nesting level (reading them
    // evaluates the points, which may step other lines).
    static thread_local KArray keptP[kKeptLevels];
    const PointLevel level;
    std::optional<KArray> ownP;
    KArray &P = level.index() < kKeptLevels ? keptP[level.index()] : ownP.emplace();
    // The two points after the relabel, read as the control point reader
    // reads them (a pick followed to what it picks); a failure is left to
    // that reader, which reports it as it always does.
    const int plo[2] = {1, 1}, phi[2] = {2, 3};
    const bool two = !kx_HasSyntaxError(line) && kx_NUnrealSupports(line) == 3 &&
                     (hasShape(&P.a, 2, plo, phi) || kx_Redim(&P.a, 2, 1, 2, 1, 3) == 0);
    kx_OBJ s0 = nullptr, s1 = nullptr;
    if (two) {
        kx_GetObjectUnrealSup(line, 1, &s0);
        kx_GetObjectUnrealSup(line, 2, &s1);
    }
    double e0[3], e1[3];
    if (two && kx_EvalPoint(pickedObject(s0), e0) && kx_EvalPoint(pickedObject(s1), e1)) {
        for (int c = 1; c <= 3; ++c) {
            kx::A2(&P.a, 1, c) = e0[c - 1];
            kx::A2(&P.a, 2, c) = e1[c - 1];
        }
    } else {
        int n = 0;
        if (kx_GetControlPoints(line, &n, &P.a, nullptr) != 0 || n != 2) return false;
    }
    // The segment's form at 0 and at 1: its basis there is exactly (1, 0)
    // and (0, 1), and the form sums basis times point from +0 in the order
    // of the points. The same sums here give the same bits (signed zeros
    // included) without building the form. A point with a coordinate that
    // is not finite is given to the form itself (which NaN a sum keeps
    // depends on the order of the machine's operands).
    for (int c = 1; c <= 3; ++c)
        if (!std::isfinite(kx::A2(&P.a, 1, c)) || !std::isfinite(kx::A2(&P.a, 2, c)))
            return segmentFormEnds(P.a, a, b);
    for (int c = 1; c <= 3; ++c) {
        const double p0 = kx::A2(&P.a, 1, c), p1 = kx::A2(&P.a, 2, c);
        double s0 = 0.0, s1 = 0.0;
        s0 += 1.0 * p0;
        s0 += 0.0 * p1;
        s1 += 0.0 * p0;
        s1 += 1.0 * p1;
        a[c - 1] = s0;
        b[c - 1] = s1;
    }
    return true;
}

// The line's point at 0 and its unit direction: 0, 192 when the line
// cannot be evaluated, or zeroCode for a line of zero length.
int lineOf(kx_OBJ line, double origin[3], double dir[3], int zeroCode) {
    double end[3];
    if (!tracedLineEnds(line, origin, end) &&
        (!curvePointAt(line, 0.0, origin, nullptr) || !curvePointAt(line, 1.0, end, nullptr)))
        return KX_ERR_SUPPORT_IN_ERROR;
    kx_MakeVector3(origin, end, dir);
    double len = 0;
    // Of zero length up to the rounding of the model's coordinates.
    if (kx_Normalize3(dir, &len) != 0 || !(len >= kTiny * modelSizeOf(line))) return zeroCode;
    return 0;
}

// Projection (mirror = false) or mirror matrix of a target and its
// reference point: 0, 109 for another class, 128 for a line of zero length,
// 192 when the target cannot be evaluated.
int targetMatrix(kx_OBJ target, bool mirror, double C[3], double M[9]) {
    if (isPlaneLike(target)) {
        double n[3];
        if (!kx_EvalPlane(target, C, n)) return KX_ERR_SUPPORT_IN_ERROR;
        if (mirror)
            kx_PlMirrMx(n, M);
        else
            kx_PlProjMx(n, M);
        return 0;
    }
    if (isLine(target)) {
        double d[3];
        const int rc = lineOf(target, C, d, KX_ERR_PROJECTION_AXIS_ZERO);
        if (rc) return rc;
        if (mirror)
            kx_LnMirrMx(d, M);
        else
            kx_LnProjMx(d, M);
        return 0;
    }
    if (isPointLike(target)) {
        if (!kx_EvalPoint(target, C)) return KX_ERR_SUPPORT_IN_ERROR;
        for (int i = 0; i < 9; ++i)
            M[i] = 0.0;
        if (mirror) M[0] = M[4] = M[8] = -1.0;
        return 0;
    }
    return KX_ERR_PROGRAM_MATH;
}

// ---- The nineteen evaluators of the free point types ----

int readLengths(kx_OBJ o, int first, double v[3]) {
    // Three reals of the fixed part: their items found at once, each read
    // and counted as it would be on its own.
    int items[3];
    if (fixedRealItems(o, first, 3, items)) {
        int rc = 0, read = 0;
        while (read < 3 && !rc) {
            // A number written in the record has no units to check.
            const s_RealSupItem &it = o->sups.items[items[read]];
            if (it.kind == KXRS_LITERAL)
                v[read] = it.value.real;
            else
                rc = readRealItem(o, items[read], Unit::Length, &v[read]);
            ++read;
        }
        countFixedArguments(o, read);
        return rc;
    }
    for (int i = 0; i < 3; ++i)
        if (const int rc = readLengthReal(o, first + i, &v[i])) return rc;
    return 0;
}

void addInFrame(const double p[3], const double axes[3][3], const double c[3], double out[3]) {
    for (int k = 0; k < 3; ++k)
        out[k] = p[k] + c[0] * axes[0][k] + c[1] * axes[1][k] + c[2] * axes[2][k];
}

int absPoint(kx_OBJ o, double out[3]) { return readLengths(o, 0, out); }

int relPoint(kx_OBJ o, double out[3]) {
    double p[3], d[3];
    if (const int rc = pointOfSupport(o, supportOf(o, 0), p)) return rc;
    if (const int rc = readLengths(o, 0, d)) return rc;
    for (int k = 0; k < 3; ++k)
        out[k] = p[k] + d[k];
    return 0;
}

int polarOffset(kx_OBJ o, double off[3]) {
    double e = 0, a = 0, r = 0;
    if (const int rc = readDimensionlessReal(o, 0, &e)) return rc;
    if (const int rc = readDimensionlessReal(o, 1, &a)) return rc;
    if (const int rc = readLengthReal(o, 2, &r)) return rc;
    kx_Polar2Cartesian(e, a, r, off);
    return 0;
}

int polarRelPt(kx_OBJ o, double out[3]) {
    double p[3], off[3];
    if (const int rc = pointOfSupport(o, supportOf(o, 0), p)) return rc;
    if (const int rc = polarOffset(o, off)) return rc;
    for (int k = 0; k < 3; ++k)
        out[k] = p[k] + off[k];
    return 0;
}

int frameAbsPt(kx_OBJ o, double out[3]) {
    double c[3], origin[3], axes[3][3];
    if (const int rc = readLengths(o, 0, c)) return rc;
    if (const int rc = frameOfSupport(o, supportOf(o, 0), origin, axes)) return rc;
    addInFrame(origin, axes, c, out);
    return 0;
}

int frameRelPt(kx_OBJ o, double out[3]) {
    double c[3], origin[3], axes[3][3], p[3];
    if (const int rc = readLengths(o, 0, c)) return rc;
    if (const int rc = frameOfSupport(o, supportOf(o, 0), origin, axes)) return rc;
    if (const int rc = pointOfSupport(o, supportOf(o, 1), p)) return rc;
    addInFrame(p, axes, c, out);
    return 0;
}

// The point of FramePoint and PolarPoint: support 1, or the frame origin
// when it is the default object.
int framePointBase(kx_OBJ o, const double origin[3], double p[3]) {
    kx_OBJ s = supportOf(o, 1);
    if (s == kx_DEFAULTOBJECT) {
        std::memcpy(p, origin, 3 * sizeof(double));
        return 0;
    }
    return pointOfSupport(o, s, p);
}

int framePoint(kx_OBJ o, double out[3]) {
    double c[3], origin[3], axes[3][3], p[3];
    if (const int rc = readLengths(o, 0, c)) return rc;
    if (const int rc = frameOfSupport(o, supportOf(o, 0), origin, axes)) return rc;
    if (const int rc = framePointBase(o, origin, p)) return rc;
    addInFrame(p, axes, c, out);
    return 0;
}

int polarPoint(kx_OBJ o, double out[3]) {
    double off[3], origin[3], axes[3][3], p[3];
    if (const int rc = polarOffset(o, off)) return rc;
    if (const int rc = frameOfSupport(o, supportOf(o, 0), origin, axes)) return rc;
    if (const int rc = framePointBase(o, origin, p)) return rc;
    addInFrame(p, axes, off, out);
    return 0;
}

int projOrMirrPoint(kx_OBJ o, double out[3], bool mirror) {
    double p[3], C[3], M[9];
    if (const int rc = pointOfSupport(o, supportOf(o, 0), p)) return rc;
    kx_OBJ target = supportOf(o, 1);
    const int rc = targetMatrix(target, mirror, C, M);
    if (rc == KX_ERR_SUPPORT_IN_ERROR) return kx_ReportSupportError(o, target);
    if (rc) return rc;
    kx_TransformPt(p, M, C, out);
    return 0;
}

int projPoint(kx_OBJ o, double out[3]) { return projOrMirrPoint(o, out, false); }
int mirrPoint(kx_OBJ o, double out[3]) { return projOrMirrPoint(o, out, true); }

int rotatPoint(kx_OBJ o, double out[3]) {
    double p[3], angle = 0;
    if (const int rc = pointOfSupport(o, supportOf(o, 0), p)) return rc;
    if (const int rc = readDimensionlessReal(o, 0, &angle)) return rc;
    kx_OBJ line = supportOf(o, 1);
    double C[3], d[3], M[9];
    const int rc = isLine(line) ? lineOf(line, C, d, KX_ERR_ROTATION_AXIS_ZERO) : KX_ERR_SUPPORT_IN_ERROR;
    if (rc == KX_ERR_SUPPORT_IN_ERROR) return kx_ReportSupportError(o, line);
    if (rc) return rc;
    kx_RotMx(d, angle * kx_DEG2RAD, M);
    kx_TransformPt(p, M, C, out);
    return 0;
}

int offsetPt(kx_OBJ o, double out[3]) {
    // The magnet gives its host surface and (u, v); the surface gives the
    // point and unit normal there.
    kx_OBJ magnet = supportOf(o, 0), surface = nullptr;
    double uv[2];
    if (!magnet || !kx_EvalMagnet(magnet, &surface, uv)) return kx_ReportSupportError(o, magnet);
    double S[3], N[3];
    const int rc = kx_SurfaceNormal(surface, uv, S, N);
    if (rc == 1) return kx_ReportSupportError(o, surface);
    if (rc == 2) return KX_ERR_OFFSET_AT_SINGULARITY;
    double d = 0;
    if (const int r = readLengthReal(o, 0, &d)) return r;
    for (int k = 0; k < 3; ++k)
        out[k] = S[k] + d * N[k];
    return 0;
}

int tanPoint(kx_OBJ o, double out[3]) {
    kx_OBJ bead = supportOf(o, 0);
    kx_OBJ host = nullptr;
    double t = 0;
    if (!bead || !kx_EvalBead(bead, &host, &t)) return kx_ReportSupportError(o, bead);
    double C[3], V[3];
    if (!curvePointAt(host, t, C, V)) return kx_ReportSupportError(o, host);
    double len = 0;
    // Zero velocity up to the rounding of the model's coordinates (a cusp of
    // coincident control points), the same in metres and in millimetres.
    if (kx_Normalize3(V, &len) != 0 || !(len >= kTiny * modelSizeOf(o))) return KX_ERR_TANPOINT_ZERO_VELOCITY;
    double d = 0;
    if (const int rc = readLengthReal(o, 0, &d)) return rc;
    for (int k = 0; k < 3; ++k)
        out[k] = C[k] + d * V[k];
    return 0;
}

// ---- TabPoint: the i-th point of a point file placed in a frame ----

int tabPoint(kx_OBJ o, double out[3]) {
    KArray t;
    if (kx_Redim(&t, 3, 0, 0, 0, 0, 1, 3) != 0) return KX_ERR_PROGRAM_MATH;
    if (const int rc = kx_ReadTabulatedData(o, 1, 0, 0, &t)) return rc;
    for (int c = 0; c < 3; ++c)
        out[c] = kx::A3(&t, 0, 0, c + 1);
    return 0;
}

int blendPoint(kx_OBJ o, double out[3]) {
    const int kind = intOf(o, 0);
    const int n = kx_NUnrealSupports(o);
    double W = 0.0, sum = 0.0;
    out[0] = out[1] = out[2] = 0.0;
    for (int i = 0; i < n; ++i) {
        double p[3], w = 0;
        if (const int rc = pointOfSupport(o, supportOf(o, i), p)) return rc;
        if (const int rc = readDimensionlessReal(o, i, &w)) return rc;
        if (i == n - 1 && kind == 1) w = 1.0 - sum;
        sum += w;
        for (int k = 0; k < 3; ++k)
            out[k] += w * p[k];
        W += w;
    }
    if (kind == 2) {
        if (std::fabs(W) < kTiny) return KX_ERR_BLENDPOINT_WEIGHTS_ZERO;
        for (int k = 0; k < 3; ++k)
            out[k] /= W;
    }
    return 0;
}

int lsPoint(kx_OBJ o, double out[3]) {
    kx_OBJ item = nullptr;
    if (const int rc = kx_ResolveLSObjectStep(o, 'p', &item)) return rc;
    return pointOfSupport(o, item, out);
}

int copyPoint(kx_OBJ o, double out[3]) {
    double O1[3], A1[3][3], O2[3], A2[3][3], p[3], s[3];
    if (const int rc = frameOfSupport(o, supportOf(o, 1), O1, A1)) return rc;
    if (const int rc = frameOfSupport(o, supportOf(o, 2), O2, A2)) return rc;
    if (const int rc = pointOfSupport(o, supportOf(o, 0), p)) return rc;
    for (int k = 0; k < 3; ++k)
        if (const int rc = readDimensionlessReal(o, k, &s[k])) return rc;
    double d[3];
    kx_MakeVector3(O1, p, d);
    std::memcpy(out, O2, sizeof O2);
    for (int k = 0; k < 3; ++k) {
        const double c = kx_DotProduct(0, 2, A1[k], d);
        for (int j = 0; j < 3; ++j)
            out[j] += s[k] * c * A2[k][j];
    }
    return 0;
}

// The control point (i, j) of a control net counted from 1, or from the end
// when negative: 0, 371 or 372.
int pickIndex(int i, int count, int *index) {
    if (i == 0 || std::abs(i) > count) return 1;
    *index = i > 0 ? i : count + i + 1;
    return 0;
}

// The control point (i, j) of the exact NURB form of a curve or surface,
// asked with the tolerance model size x 1e-6 (so that the forms exact only
// within a tolerance, a sub-curve of a line or an offset of a flat surface,
// count too), whatever the evaluation left in the cache.
int ctrlPoint(kx_OBJ o, double out[3]) {
    const int i = intOf(o, 0), j = intOf(o, 1);
    kx_OBJ s = supportOf(o, 0);
    if (!s || !kx_ForceValidTable(s)) return kx_ReportSupportError(o, s);
    const double tol = modelSizeOf(o) * 1e-6;
    const int cls = kx_GetObjectClass(s);
    if (cls == KX_CLASS_CURVE) {
        NURBCurve c;
        kx_InitializeNURBCurve(&c);
        int rc = 0, a = 0;
        if (!kx_IsCurveNURBExact(s, tol, &c))
            rc = KX_ERR_CTRLPOINT_NOT_NURBS_EXACT;
        else if (pickIndex(i, c.nv, &a))
            rc = KX_ERR_CTRLPOINT_FIRST_INDEX;
        else if (j != 0)
            rc = KX_ERR_CTRLPOINT_SECOND_INDEX;
        else
            for (int k = 0; k < 3; ++k)
                out[k] = k < c.dim ? kx::A2(&c.ctrlPts, a, k + 1) : 0.0;
        kx_DeallocateNURBCurve(&c);
        return rc;
    }
    if (cls == KX_CLASS_SURFACE) {
        NURBSurface sf;
        kx_InitializeNURBSurface(&sf);
        int rc = 0, a = 0, b = 0;
        if (!kx_IsSurfNURBExact(s, tol, &sf))
            rc = KX_ERR_CTRLPOINT_NOT_NURBS_EXACT;
        else if (pickIndex(i, sf.nvu, &a))
            rc = KX_ERR_CTRLPOINT_FIRST_INDEX;
        else if (pickIndex(j, sf.nvv, &b))
            rc = KX_ERR_CTRLPOINT_SECOND_INDEX;
        else
            for (int k = 0; k < 3; ++k)
                out[k] = kx::A3(&sf.ctrlNet, a, b, k + 1);
        kx_DeallocateNURBSurface(&sf);
        return rc;
    }
    return KX_ERR_CTRLPOINT_NOT_NURBS_EXACT;
}

int centerPt(kx_OBJ o, double out[3]) {
    kx_OBJ s = supportOf(o, 0);
    if (!s) return kx_ReportSupportError(o, s);
    kx_OBJ host = s;
    double t = 0.5;
    const int cls = kx_GetObjectClass(s);
    if (cls == KX_CLASS_POINT) {
        if (!kx_EvalBead(s, &host, &t)) return kx_ReportSupportError(o, s);
    } else if (isLine(s)) {
        return KX_ERR_CENTERPOINT_STRAIGHT;
    }
    // A circular arc: the centre from its arc data, whatever t.
    const char *hostType = host ? kx_GetTypeName(host->type) : nullptr;
    if (hostType && (!std::strcmp(hostType, "Arc") || !std::strcmp(hostType, "RadiusArc"))) {
        const double tol = modelSizeOf(o) * 1e-12;
        kx_ArcData A{};
        if (!kx_BuildArcData(host, tol, &A) || A.error != 0) return kx_ReportSupportError(o, host);
        double r = 0;
        if (!std::strcmp(hostType, "RadiusArc")) {
            if (const int rc = readLengthReal(host, 0, &r)) return kx_ReportSupportError(o, host);
        } else {
            if (std::fabs(A.length) < tol) return KX_ERR_CENTERPOINT_ZERO_VELOCITY;
            // Straight: a radius beyond 1e12 model sizes (the curvature has
            // the inverse of the model's unit, so an absolute bound would
            // take an arc in millimetres for straight that in metres is not).
            if (!(std::fabs(A.curvature) * modelSizeOf(o) >= kTiny)) return KX_ERR_CENTERPOINT_STRAIGHT;
            r = 1.0 / A.curvature;
        }
        for (int k = 0; k < 3; ++k)
            out[k] = A.p0[k] + r * r * A.kvec[k];
        return 0;
    }
    // A Helix of no pitch is a circle about its axis: the centre is its
    // point (support 1) dropped onto the axis line (support 2).
    if (hostType && !std::strcmp(hostType, "Helix")) {
        double pitch = 1.0;
        if (readPlainReal(host, 0, &pitch) == 0 && pitch == 0.0) {
            kx_OBJ P = supportOf(host, 1), L = supportOf(host, 2);
            double q[3], a[3], da[3], b[3], db[3];
            if (!kx_EvalPoint(P, q)) return kx_ReportSupportError(o, P);
            if (!curvePointAt(L, 0.0, a, da) || !curvePointAt(L, 1.0, b, db)) return kx_ReportSupportError(o, L);
            double e[3], w[3];
            for (int k = 0; k < 3; ++k) {
                e[k] = b[k] - a[k];
                w[k] = q[k] - a[k];
            }
            const double ee = kx_DotProduct(0, 2, e, e), axisTol = kTiny * modelSizeOf(o);
            if (!(std::sqrt(ee) > axisTol)) return kx_ReportSupportError(o, host);
            const double f = kx_DotProduct(0, 2, w, e) / ee;
            for (int k = 0; k < 3; ++k)
                out[k] = a[k] + f * e[k];
            return 0;
        }
    }
    // Centre of curvature from central differences of the first derivative.
    const double h = 1e-6;
    double p[3], d1[3], pa[3], da[3], pb[3], db[3];
    if (!curvePointAt(host, t, p, d1) || !curvePointAt(host, t - h, pa, da) ||
        !curvePointAt(host, t + h, pb, db))
        return kx_ReportSupportError(o, host);
    double d2[3];
    for (int k = 0; k < 3; ++k)
        d2[k] = (db[k] - da[k]) / (2 * h);
    const double v2 = kx_DotProduct(0, 2, d1, d1);
    // No velocity: below 1e-12 of the model's size per unit of the
    // parameter, the same in every unit of length.
    const double size = modelSizeOf(o);
    if (!(std::sqrt(v2) >= kTiny * size)) return KX_ERR_CENTERPOINT_ZERO_VELOCITY;
    double c[3];
    kx_CrossProd(3, d1, d2, c);
    const double cc = kx_DotProduct(0, 2, c, c);
    // Curvature vector k = (d2 - (d1.d2/|d1|^2) d1) / |d1|^2; centre = p + k/|k|^2.
    // Straight there: a radius of curvature beyond a million model sizes
    // (the differences carry noise far below that).
    if (cc * size * size < kTiny * v2 * v2 * v2) return KX_ERR_CENTERPOINT_STRAIGHT;
    const double a = kx_DotProduct(0, 2, d1, d2) / v2;
    double kv[3];
    for (int k = 0; k < 3; ++k)
        kv[k] = (d2[k] - a * d1[k]) / v2;
    const double k2 = kx_DotProduct(0, 2, kv, kv);
    if (!(k2 > 0.0)) return KX_ERR_CENTERPOINT_STRAIGHT;
    for (int k = 0; k < 3; ++k)
        out[k] = p[k] + kv[k] / k2;
    return 0;
}

} // namespace

namespace {

using PointFn = int (*)(kx_OBJ, double *);

PointFn pointFnOf(int type) {
    switch (type) {
    case KX_TYPE_ABSPOINT:
        return absPoint;
    case KX_TYPE_RELPOINT:
        return relPoint;
    case KX_TYPE_PROJPOINT:
        return projPoint;
    case KX_TYPE_MIRRPOINT:
        return mirrPoint;
    case KX_TYPE_ROTATPOINT:
        return rotatPoint;
    case KX_TYPE_OFFSETPT:
        return offsetPt;
    case KX_TYPE_TABPOINT:
        return tabPoint;
    case KX_TYPE_POLARRELPT:
        return polarRelPt;
    case KX_TYPE_TANPOINT:
        return tanPoint;
    case KX_TYPE_FRAMEABSPT:
        return frameAbsPt;
    case KX_TYPE_FRAMERELPT:
        return frameRelPt;
    case KX_TYPE_BLENDPOINT:
        return blendPoint;
    case KX_TYPE_CENTERPT:
        return centerPt;
    case KX_TYPE_FRAMEPOINT:
        return framePoint;
    case KX_TYPE_POLARPOINT:
        return polarPoint;
    case KX_TYPE_INTPOINT:
        return intPoint;
    case KX_TYPE_LSPOINT:
        return lsPoint;
    case KX_TYPE_COPYPOINT:
        return copyPoint;
    case KX_TYPE_CTRLPOINT:
        return ctrlPoint;
    default:
        return nullptr;
    }
}

// The evaluator entry of the free point types.
int freePointEvaluator(kx_OBJ o, PointExt *p) {
    CycleGuard guard(o);
    if (guard.cycle()) return 0;
    PointFn fn = pointFnOf(o->type);
    if (!fn) {
        kx_SetObjectError(o, KX_ERR_PROGRAM_MATH);
        return 0;
    }
    if (o->type == 16 || o->type == 21 || o->type == 24) kx_SolveFreeObjectSolveSet(o);
    double pos[3] = {0, 0, 0};
    const int rc = fn(o, pos);
    if (rc != 0) {
        kx_SetObjectError(o, rc);
        return 0;
    }
    std::memcpy(p->pos, pos, sizeof pos);
    return 1;
}

// Beads: host and t, then the host's point there (239 when that fails).
int beadEvaluator(kx_OBJ o, PointExt *p) {
    kx_OBJ host = nullptr;
    double t = 0;
    if (!computeBead(o, &host, &t)) return 0;
    double pos[3];
    if (!curvePointAt(host, t, pos, nullptr)) {
        kx_SetObjectError(o, KX_ERR_HOST_CURVE_EVALUATION);
        return 0;
    }
    p->host1 = host;
    p->t = t;
    std::memcpy(p->pos, pos, sizeof pos);
    return 1;
}

// Rings: snake, t, surface and (u, v), then the surface point there (235
// when the surface is valid but cannot be evaluated there, else the
// surface's support error).
int ringEvaluator(kx_OBJ o, PointExt *p) {
    kx_OBJ snake = nullptr, surface = nullptr;
    double t = 0, uv[2] = {0, 0};
    if (!computeRing(o, &snake, &t, &surface, uv)) return 0;
    double pos[3];
    if (!surfacePointAt(surface, uv[0], uv[1], pos, nullptr, nullptr)) {
        if (surface && kx_GetObjectValid(surface))
            kx_SetObjectError(o, KX_ERR_HOST_SURFACE_EVALUATION);
        else
            kx_SetObjectError(o, kx_ReportSupportError(o, surface));
        return 0;
    }
    p->host1 = snake;
    p->host2 = surface;
    p->t = t;
    p->uv[0] = uv[0];
    p->uv[1] = uv[1];
    std::memcpy(p->pos, pos, sizeof pos);
    return 1;
}

} // namespace

void installPointEvaluators() {
    for (int type = 16; type <= 34; ++type)
        evaluatorsOf(type).point = freePointEvaluator;
    for (int type = 35; type <= 44; ++type)
        evaluatorsOf(type).point = beadEvaluator;
    for (int type = 45; type <= 54; ++type)
        evaluatorsOf(type).point = ringEvaluator;
    installFrameEvaluators();
    installPlaneEvaluators();
    installLSObjectEvaluator();
}

} // namespace kxi

using namespace kxi;

extern "C" {

int kx_EvalPoint(kx_OBJ obj, double *point) {
    if (!obj) return 0;
    // A point already evaluated, asked for itself (the usual support): its
    // position, as the steps below find it, without them.
    if (obj->type != KX_TYPE_LSOBJECT && (obj->flags & (KXOF_VALID | KXOF_EVALUATING)) == KXOF_VALID &&
        obj->error == 0 && !kx_IsSystemObject(obj) && kx_GetObjectClass(obj) == 1) {
        std::memcpy(point, pointExt(obj)->pos, 3 * sizeof(double));
        return 1;
    }
    kx_OBJ o = nullptr;
    if (resolveOrReport(obj, 'p', &o)) return 0;
    if (o == kx_DEFAULTOBJECT) {
        point[0] = point[1] = point[2] = 0.0;
        return 1;
    }
    if (kx_IsSystemObject(o) || kx_GetObjectClass(o) != 1) return 0;
    if (!(o->flags & KXOF_EVALUATING)) {
        if (!kx_ForceValidTable(o)) return 0;
        std::memcpy(point, pointExt(o)->pos, 3 * sizeof(double));
        return 1;
    }
    TypeEvaluators &ev = evaluatorsOf(o->type);
    if (!ev.point) {
        kx_SetObjectError(o, KX_ERR_PROGRAM_MATH);
        return 0;
    }
    PointExt tmp = *pointExt(o);
    if (!ev.point(o, &tmp)) return 0;
    std::memcpy(point, tmp.pos, 3 * sizeof(double));
    return 1;
}

} // extern "C"
