// Beads: points that live on a curve, defined by a host curve (or line, or
// snake) and a parameter on it. The ten bead evaluators also serve the ring
// types whose parameter is found the same way along a snake.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/report_writer.h"
#include "eval/point_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/minimise.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/solvers.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"

namespace kxi {

namespace {

// Turns a bead's supports and stored numbers into a host curve and a parameter on it. kx_EvalBead
// is the way in: for an object not being evaluated it forces the table and reads the stored
// result, while for one under evaluation it goes through computeBead, which picks the evaluator by
// type. Evaluators answer 0 or an error code, and those whose supports may be beads call
// kx_EvalBead again, so chains of beads resolve by recursion. The cutting and proximity evaluators
// first reduce their target to an ImplicitSurface, then search along the host for a value of it.
// The proximity search hands its inputs to the minimiser's callback through the shared variable
// prox, set just before the search and cleared just after.
constexpr double kTiny = 1e-12;

// A range test, so it holds only while the ring type numbers lie together between these two ends.
bool isRingType(int type) { return type >= KX_TYPE_ABSRING && type <= KX_TYPE_BREAKRING; }

// Null and system objects answer 0 before the type field is read; callers compare the letter
// without checking the object first.
char subclassOf(kx_OBJ o) {
    if (!o || kx_IsSystemObject(o)) return 0;
    return kx_GetTypeSubClass(o->type);
}

// A curve, line or snake that can host a bead.
bool isHostCurve(kx_OBJ o) { return o && !kx_IsSystemObject(o) && kx_GetObjectClass(o) == KX_CLASS_CURVE; }

// The two system beads have no subclass letter here, so they are recognised by identity.
bool isBeadLike(kx_OBJ o) {
    const char s = subclassOf(o);
    return o == kx_BEAD0OBJECT || o == kx_BEAD1OBJECT || s == 'e' || s == 'r' || s == 'W';
}

// The host and start parameter from a support: a curve, line or snake
// starts at `start`; a bead or ring gives its host and parameter. 0, 109 or
// the support error of the bead. fromBead tells which happened.
int hostFrom(kx_OBJ o, kx_OBJ sup, double start, kx_OBJ *host, double *t, bool *fromBead) {
    // Cleared before any return, so the flag is defined on the error paths too.
    if (fromBead) *fromBead = false;
    if (isHostCurve(sup)) {
        *host = sup;
        *t = start;
        return 0;
    }
    if (isBeadLike(sup)) {
        if (!kx_EvalBead(sup, host, t)) return kx_ReportSupportError(o, sup);
        if (fromBead) *fromBead = true;
        return 0;
    }
    return KX_ERR_PROGRAM_MATH;
}

// System objects pass without a table being forced. Null counts as a failing support, not as an
// absent one.
int mustEvaluate(kx_OBJ o, kx_OBJ sup) {
    if (sup && (kx_IsSystemObject(sup) || kx_ForceValidTable(sup))) return 0;
    return kx_ReportSupportError(o, sup);
}

// ---- Implicit targets ----

bool isPlaneTarget(kx_OBJ t) {
    // System planes must be asked for first, because the next test turns away every system object.
    if (kx_WhichSystemPlane(t)) return true;
    if (!t || kx_IsSystemObject(t)) return false;
    const int cls = kx_GetObjectClass(t);
    return cls == KX_CLASS_PLANE || cls == KX_CLASS_FRAME;
}

} // namespace

// The implicit surface of a target object: 0, 109 (a class it does not
// take), 128 (a line of zero length) or 192 (the target fails). Every plane
// is kind 0, the system planes X=0, Y=0 and Z=0 included (their axis the
// direction, the origin their point); the axis kinds 1 to 3 are made only by
// the contour types cut by coordinate planes. A surface flat within 1e-12
// of its size is its plane, the normal following its orientation.
int makeImplicitSurface(kx_OBJ target, ImplicitSurface *s) {
    // Kind -1 is the point kind. The default object returns with nothing more filled in, so it
    // acts as a point at (0, 0, 0).
    std::memset(s, 0, sizeof *s);
    s->kind = -1;
    if (target == kx_DEFAULTOBJECT) return 0;
    if (!target) return KX_ERR_PROGRAM_MATH;
    if (const int axis = kx_WhichSystemPlane(target)) {
        // The axis counts from 1 and the array from 0: axis 2 gives the normal (0, 1, 0), with the
        // origin left at zero.
        s->kind = 0;
        s->normal[axis - 1] = 1;
        return 0;
    }
    if (isPlaneTarget(target)) {
        if (!kx_EvalPlane(target, s->origin, s->normal)) return KX_ERR_SUPPORT_IN_ERROR;
        s->kind = 0;
        return 0;
    }
    // The system objects that have a meaning as a target are dealt with above; the rest stop here,
    // before their class is asked for.
    if (kx_IsSystemObject(target)) return KX_ERR_PROGRAM_MATH;
    const int cls = kx_GetObjectClass(target);
    if (cls == KX_CLASS_POINT) {
        if (!kx_EvalPoint(target, s->origin)) return KX_ERR_SUPPORT_IN_ERROR;
        return 0;
    }
    if (cls == KX_CLASS_CURVE && subclassOf(target) == 'l') {
        double end[3];
        if (!curvePointAt(target, 0.0, s->origin, nullptr) || !curvePointAt(target, 1.0, end, nullptr))
            return KX_ERR_SUPPORT_IN_ERROR;
        kx_MakeVector3(s->origin, end, s->normal);
        double len = 0, size = 0;
        // The largest coordinate of either end sets the scale for the length test. With
        // coordinates near 1000 the line must be longer than about 1e-9, so ends 1e-10 apart are
        // refused although that is above kTiny itself.
        for (int c = 0; c < 3; ++c)
            size = std::fmax(size, std::fmax(std::fabs(s->origin[c]), std::fabs(end[c])));
        // Ends apart by the rounding of their coordinates only coincide.
        if (kx_Normalize3(s->normal, &len) != 0 || len < kTiny || !(len > kTiny * size))
            return KX_ERR_PROJECTION_AXIS_ZERO;
        s->kind = -2;
        return 0;
    }
    if (cls == KX_CLASS_SURFACE) {
        if (!kx_ForceValidTable(target)) return KX_ERR_SUPPORT_IN_ERROR;
        if (kx_IsSurfPlanar(target, 1e-12 * kx_GetObjectSize(target), s->origin, s->normal)) {
            s->kind = 0;
            return 0;
        }
        // The planarity test was given these two arrays to fill. They are cleared so that a curved
        // target carries only its surface handle.
        std::memset(s->origin, 0, sizeof s->origin);
        std::memset(s->normal, 0, sizeof s->normal);
        s->kind = -3;
        s->surface = target;
        return 0;
    }
    return KX_ERR_PROGRAM_MATH;
}

// The implicit value of a point: 0, 1 when the cutting surface cannot be
// evaluated, 2 when no foot point is found on it.
int implicitValue(const ImplicitSurface *s, const double p[3], double *value) {
    return kx_EvalImplicitSurface(s, p, value);
}

namespace {

// Batch of curve points and first derivatives at several parameters.
int curvePoints(kx_OBJ curve, const std::vector<double> &ts, std::vector<double> &pts) {
    // Three numbers are kept for each parameter, so the point of ts[i] starts at pts[3 * i]. A
    // failure stops the loop and leaves the remaining entries at zero.
    pts.assign(ts.size() * 3, 0.0);
    for (size_t i = 0; i < ts.size(); ++i)
        if (!curvePointAt(curve, ts[i], &pts[3 * i], nullptr)) return 0;
    return 1;
}

} // namespace

// Arc length of a curve between two parameters, negative when t1 < t0: the
// kernel's one arc-length service, which measures the stretch forwards
// whichever way round the parameters come. 1, or 0 when the curve fails.
int arcDistance(kx_OBJ curve, double t0, double t1, double *length) {
    return kx_CurveArcDistance(curve, t0, t1, length);
}

// The total arc length when the construction gives it exactly (uniform
// lines, circular arcs, helices, and mirrored, turned or evenly scaled
// copies of them), by the one rule the length measures use as well.
int exactArcLength(kx_OBJ curve, double *length) {
    // A rule that is not installed counts as no exact length, and the caller then has to measure
    // numerically.
    const auto rule = evalServices().exactArcLength;
    return rule && rule(curve, length) ? 1 : 0;
}

namespace {

// ---- The bead evaluators ----

int absBead(kx_OBJ o, kx_OBJ *host, double *t) {
    *host = supportOf(o, 0);
    if (const int rc = mustEvaluate(o, *host)) return rc;
    // The parameter is taken as read, with no limit to 0..1.
    return readDimensionlessReal(o, 0, t);
}

// The host is that of the base bead and the stored number is an offset from its parameter. The sum
// is not limited: a base at 0.75 with an offset of 0.5 gives 1.25.
int relBead(kx_OBJ o, kx_OBJ *host, double *t) {
    double dt = 0, t0 = 0;
    if (const int rc = readDimensionlessReal(o, 0, &dt)) return rc;
    kx_OBJ base = supportOf(o, 0);
    if (!base || !kx_EvalBead(base, host, &t0)) return kx_ReportSupportError(o, base);
    *t = t0 + dt;
    return 0;
}

// Carries only the parameter of the source bead over to another host; the source's own host is
// dropped. The third support may remap the parameter on the way, and the default object there
// means no remapping.
int copyBead(kx_OBJ o, kx_OBJ *host, double *t) {
    kx_OBJ src = supportOf(o, 0), ignored = nullptr;
    double t0 = 0;
    if (!src || !kx_EvalBead(src, &ignored, &t0)) return kx_ReportSupportError(o, src);
    *host = supportOf(o, 1);
    if (const int rc = mustEvaluate(o, *host)) return rc;
    kx_OBJ graph = supportOf(o, 2);
    if (graph == kx_DEFAULTOBJECT) {
        *t = t0;
        return 0;
    }
    // The graph is evaluated at the single parameter t0, held in row 0, without derivatives. Its
    // value in row 0, column 0 becomes the new parameter, so t0 = 0.3 on a graph with value 0.6
    // there puts the bead at 0.6.
    KArray params, g;
    kx_Redim(&params.a, 1, 0, 0);
    kx::A1(&params.a, 0) = t0;
    kx_Redim(&g.a, 2, 0, 0, 0, 0);
    // The null and system tests come before the class and the table are asked for; a failure of
    // any of them is blamed on the graph.
    if (!graph || kx_IsSystemObject(graph) || kx_GetObjectClass(graph) != 13 || !kx_ForceValidTable(graph) ||
        !evalGraph(graph, &params.a, 0, &g.a))
        return kx_ReportSupportError(o, graph);
    *t = kx::A2(&g.a, 0, 0);
    return 0;
}

// Codes 1 and 2 are faults of the search itself and become the bead's own error. Other nonzero
// codes mean an object could not be evaluated, and the error is reported against it.
int cutCode(kx_OBJ o, int rc, kx_OBJ failing) {
    switch (rc) {
    case 0:
        return 0;
    case 1:
        return KX_ERR_INTBEAD_SINGULAR;
    case 2:
        return KX_ERR_INTBEAD_NO_CONVERGENCE;
    default:
        return kx_ReportSupportError(o, failing);
    }
}

// Finds where the host crosses the level surface of the target that passes through a reference
// point. The level is the target's implicit value at that point, so the cut goes through the
// target itself only when the point lies on it.
int intBead(kx_OBJ o, kx_OBJ *host, double *t) {
    kx_OBJ s0 = supportOf(o, 0), target = supportOf(o, 1), ps = supportOf(o, 2);
    if (const int rc = mustEvaluate(o, s0)) return rc;
    double P[3];
    if (const int rc = pointOfSupport(o, ps, P)) return rc;
    bool fromBead = false;
    if (const int rc = hostFrom(o, s0, 0.5, host, t, &fromBead)) return rc;
    ImplicitSurface s;
    const int mk = makeImplicitSurface(target, &s);
    // Only a target that fails to evaluate is reported as a support error; an unsuitable class or
    // a zero-length line goes out under its own code.
    if (mk == KX_ERR_SUPPORT_IN_ERROR) return kx_ReportSupportError(o, target);
    if (mk) return mk;
    double level = 0;
    const int ev = implicitValue(&s, P, &level);
    if (ev == 1) return kx_ReportSupportError(o, target);
    if (ev == 2) return KX_ERR_INTBEAD_NO_CONVERGENCE;
    // A curved target can be crossed in several places, so a coarse search looks for a better
    // start than the middle of the host. A start given by a bead is kept, since it selects the
    // crossing that is wanted. If the search finds nothing, 0.5 stays.
    if (!fromBead && s.kind == -3) {
        double ts = *t, uv[2] = {0.5, 0.5};
        if (kx_CurveXSurfStart(*host, 1, 16, s.surface, 1, 10, 10, &ts, uv)) *t = ts;
    }
    kx_OBJ failing = nullptr;
    double point[3];
    return cutCode(o, kx_CurveXCut(*host, &s, level, t, point, &failing), failing);
}

// Finds where one coordinate on the host, measured in a frame from a reference point, reaches a
// given value. It becomes a plane cut, solved by the same kx_CurveXCut as in intBead.
int xyzBead(kx_OBJ o, kx_OBJ *host, double *t) {
    double v = 0;
    if (const int rc = readLengthReal(o, 0, &v)) return rc;
    const int axis = intOf(o, 0);
    // The axis is 1, 2 or 3; another value is the wrong kind for the type.
    if (axis < 1 || axis > 3) return KX_ERR_BAD_TYPE_INDEX;
    kx_OBJ s0 = supportOf(o, 0);
    if (const int rc = hostFrom(o, s0, 0.5, host, t, nullptr)) return rc;
    // A bead support was already evaluated inside hostFrom, so only a curve given directly still
    // needs its table checked.
    if (isHostCurve(s0))
        if (const int rc = mustEvaluate(o, s0)) return rc;
    kx_OBJ frame = supportOf(o, 1), ps = supportOf(o, 2);
    double O[3], axes[3][3], P[3];
    if (const int rc = frameOfSupport(o, frame, O, axes)) return rc;
    // Without a reference point the value is measured from the frame's origin.
    if (ps == kx_DEFAULTOBJECT)
        std::memcpy(P, O, sizeof O);
    else if (const int rc = pointOfSupport(o, ps, P))
        return rc;
    ImplicitSurface s{};
    double level = 0;
    // In the default frame the level is a plain coordinate: axis 3, value 2 and a reference point
    // at z = 5 give level 7.
    if (frame == kx_DEFAULTOBJECT) {
        s.kind = axis;
        s.normal[axis - 1] = 1.0;
        level = v + P[axis - 1];
    } else {
        // In another frame the plane passes through the frame's origin, with the chosen axis as
        // normal, and the reference point adds its offset along that axis. With O = (1, 0, 0), x
        // as the axis, P = (4, 0, 0) and v = 2, the level is 2 + 3 = 5.
        s.kind = 0;
        std::memcpy(s.origin, O, sizeof O);
        std::memcpy(s.normal, axes[axis - 1], sizeof s.normal);
        double d[3];
        kx_MakeVector3(O, P, d);
        level = v + kx_DotProduct(0, 2, s.normal, d);
    }
    kx_OBJ failing = nullptr;
    double point[3];
    return cutCode(o, kx_CurveXCut(*host, &s, level, t, point, &failing), failing);
}

// Places the bead at a signed arc length L from the start parameter. Hosts with an exact length
// are solved directly; for others the chords of the table give a first guess, which a damped
// Newton iteration on the measured length refines.
int arcLenBead(kx_OBJ o, kx_OBJ *host, double *t) {
    double t0 = 0;
    if (const int rc = hostFrom(o, supportOf(o, 0), 0.0, host, &t0, nullptr)) return rc;
    double s0 = 0, L = 0;
    // The length from parameter 0 to the start is needed because the chord sums below also count
    // from 0. It is negative for a start before 0.
    if (!arcDistance(*host, 0.0, t0, &s0)) return kx_ReportSupportError(o, *host);
    if (const int rc = readLengthReal(o, 0, &L)) return rc;
    const double size = modelSizeOf(o);
    double S = 0;
    if (exactArcLength(*host, &S)) {
        // Here the parameter is proportional to length, so one division is enough: S = 10, L = 2.5
        // and a start of 0.25 give 0.5. A length that vanishes beside the model's size cannot be
        // divided by.
        if (S < size * 1e-12) return KX_ERR_ARCLEN_ZERO_VELOCITY;
        *t = t0 + L / S;
        return 0;
    }
    int n = 0;
    s_Array *table = kx_GetCurveTable(*host, &n);
    if (!table || n < 1) return kx_ReportSupportError(o, *host);
    // C[i] is the summed chord length from row 0 to row i. Entry n belongs to parameter 1; entry n
    // + 1 supplies the chord used to extrapolate past the end.
    std::vector<double> C(size_t(n) + 2, 0.0);
    for (int i = 1; i <= n + 1; ++i) {
        double d2 = 0;
        for (int c = 1; c <= 3; ++c) {
            const double d = kx::A3(table, i, 0, c) - kx::A3(table, i - 1, 0, c);
            d2 += d * d;
        }
        C[size_t(i)] = C[size_t(i) - 1] + std::sqrt(d2);
    }
    const double s = s0 + L;
    int k = 0;
    double base = 0;
    // Picks the chord to interpolate on. Targets before the start extend the first chord
    // backwards, and targets at or past C[n] extend the chord that follows row n.
    if (s <= 0) {
        k = 0;
        base = 0;
    } else if (s >= C[size_t(n)]) {
        k = n;
        base = 1;
    } else {
        for (int j = 1; j <= n; ++j)
            if (C[size_t(j)] >= s) {
                k = j - 1;
                break;
            }
        base = double(k) / n;
    }
    const double chord = C[size_t(k) + 1] - C[size_t(k)];
    // n times a chord approximates the speed along it, since each row advances the parameter by
    // 1/n. Repeated points make it zero, and the next line divides by it.
    if (n * std::fabs(chord) < size * 1e-12) return KX_ERR_ARCLEN_ZERO_VELOCITY;
    // With n = 4, chords of length 1 and s = 2.5, k is 2 and base 0.5, so x = 0.5 + 0.5 / 4 =
    // 0.625.
    double x = base + (s - C[size_t(k)]) / (n * chord);
    for (int it = 1; it <= 30; ++it) {
        double d = 0, p[3], d1[3];
        if (!arcDistance(*host, t0, x, &d) || !curvePointAt(*host, x, p, d1))
            return kx_ReportSupportError(o, *host);
        // A length met within rounding of the model's size is found, even
        // where the curve stops (a start on a repeated control point); the
        // speed is a length per unit of parameter, measured like the chords.
        if (std::fabs(d - L) <= size * 1e-12) {
            *t = x;
            return 0;
        }
        const double speed = kx_Length3(d1);
        if (speed < size * 1e-12) return KX_ERR_ARCLEN_ZERO_VELOCITY;
        const double step = -(d - L) / speed;
        // The damping keeps every move below 1 in the parameter while leaving small steps nearly
        // whole: a step of 3 becomes about 0.95, one of 0.001 hardly changes.
        x += step / std::sqrt(1.0 + step * step);
        // The undamped step is tested after it has been added to x, so the answer includes this
        // last correction.
        if (std::fabs(step) < 1e-6) {
            *t = x;
            return 0;
        }
    }
    return KX_ERR_ARCLEN_NO_CONVERGENCE;
}

int lsBead(kx_OBJ o, kx_OBJ *host, double *t) {
    kx_OBJ item = nullptr;
    const char letter = isRingType(o->type) ? 'r' : 'e';
    // A ring type asks for a ring and a bead type for a bead. The item that comes back is
    // evaluated like any other support, and its failure is reported against it.
    if (const int rc = kx_ResolveLSObjectStep(o, letter, &item)) return rc;
    if (!kx_EvalBead(item, host, t)) return kx_ReportSupportError(o, item);
    return 0;
}

int breakBead(kx_OBJ o, kx_OBJ *host, double *t) {
    *host = supportOf(o, 0);
    if (const int rc = mustEvaluate(o, *host)) return rc;
    const int level = intOf(o, 0), index = intOf(o, 1);
    if (level < -1) return KX_ERR_BREAK_DEGREE_RANGE;
    const bool ring = isRingType(o->type);
    // Breaks are counted from 1, negative indices from the last.
    const int count = ring ? kx_NumSnakeBreaks(*host, level) : kx_NumCurveBreaks(*host, level);
    // This also covers a host without breaks: the count is 0, and any nonzero index is larger.
    if (index == 0 || std::abs(index) > count) return KX_ERR_BREAK_INDEX_RANGE;
    // With 5 breaks, index -1 gives 5 and -5 gives 1. The level passed to the lookup must be the
    // one used for the count, or i would refer to another sequence.
    const int i = index > 0 ? index : count + index + 1;
    const s_Break *b = ring ? kx_GetSnakeBreak(*host, level, i) : kx_GetCurveBreak(*host, level, i);
    if (!b) return KX_ERR_BREAK_INDEX_RANGE;
    *t = b->t;
    return 0;
}

// ---- ProxBead: the host point nearest to or farthest from a target ----

struct ProxState {
    kx_OBJ curve = nullptr;
    const ImplicitSurface *target = nullptr;
    // 1 for the nearest point and -1 for the farthest, so that both are minimisations.
    double sign = 1.0;
    bool clamp = false;
    // The unsigned values at parameters 0 and 1; each may be used only when its flag below is set.
    double f0 = 0.0, f1 = 0.0;
    bool have0 = false, have1 = false;
};
// The callback receives only the parameter array and a place for the value, so the rest reaches it
// through this one instance. It serves one search at a time.
ProxState prox;

// With clamping on, every parameter beyond an end gets that end's value, so the search gains
// nothing by leaving 0..1. An end whose value could not be found has no such plateau, and the
// curve is evaluated there instead. 0 means that no value exists at this parameter.
int proxObjective(s_Array *x, double *value) {
    const double t = kx::A1(x, x->lower[0]);
    if (prox.clamp && t <= 0.0 && prox.have0) {
        *value = prox.sign * prox.f0;
        return 1;
    }
    if (prox.clamp && t >= 1.0 && prox.have1) {
        *value = prox.sign * prox.f1;
        return 1;
    }
    double p[3], f = 0;
    if (!curvePointAt(prox.curve, t, p, nullptr) || implicitValue(prox.target, p, &f) != 0) return 0;
    *value = prox.sign * f;
    return 1;
}

} // namespace

// Samples the host to find a starting parameter, unless the caller supplies one in *t, then
// refines it with a one-dimensional simplex search. The result is a local optimum near the start,
// so a given start decides which one is found.
int proxPointOnCurve(kx_OBJ curve, const ImplicitSurface *target, int startGiven, int maximise, int clamp,
                     double *t, double *valueOut) {
    const double sign = maximise ? -1.0 : 1.0;
    std::vector<double> ts(101), pts;
    for (int i = 0; i <= 100; ++i)
        ts[size_t(i)] = i / 100.0;
    // The sampling runs even when a start is given, because the end values come from it. A host
    // that fails at any sample is therefore an error in both cases.
    if (!curvePoints(curve, ts, pts)) return KX_ERR_SUPPORT_IN_ERROR;
    double f0 = 0, f1 = 0;
    const bool have0 = implicitValue(target, &pts[0], &f0) == 0;
    // Sample 100, parameter 1, starts at 3 * 100.
    const bool have1 = implicitValue(target, &pts[300], &f1) == 0;
    double best = 0;
    bool measured = false;
    if (!startGiven) {
        for (int i = 0; i <= 100; ++i) {
            double f = 0;
            if (implicitValue(target, &pts[3 * size_t(i)], &f) != 0) continue;
            const double g = sign * f;
            // The strict comparison keeps the first of equal samples. When maximising, values 2
            // and 5 become -2 and -5, so the one at 5 wins.
            if (!measured || g < best) {
                best = g;
                *t = i / 100.0;
                measured = true;
            }
        }
        // Samples without an implicit value were skipped; with none left there is nowhere to
        // start.
        if (!measured) return KX_ERR_PROX_NO_CONVERGENCE;
    }
    const double size = std::fmax(kx_GetObjectSize(curve), 1.0);
    const double penalty = measured ? 10.0 * (size + std::fabs(best)) : 10.0 * size;
    prox = ProxState{curve, target, sign, clamp != 0, f0, f1, have0, have1};
    KArray x, scales;
    kx_Redim(&x.a, 1, 1, 1);
    kx_Redim(&scales.a, 1, 1, 1);
    kx::A1(&x.a, 1) = *t;
    // The first step equals the spacing of the samples, so the search begins in the neighbourhood
    // of the best one.
    kx::A1(&scales.a, 1) = 0.01;
    int evals = 0;
    double value = 0;
    const int rc = kx_Simplex(proxObjective, &scales.a, 1e-6, penalty, &x.a, &evals, &value, nullptr);
    // Cleared before the result code is looked at, so that no path leaves pointers behind. The
    // target may be a local variable of the caller, as it is in proxBead.
    prox = ProxState{};
    if (rc != 0) return KX_ERR_PROX_NO_CONVERGENCE;
    double tt = kx::A1(&x.a, 1);
    if (clamp) {
        // The objective is flat beyond the ends, so the search may stop a little outside; the
        // parameter is brought back to the end it passed.
        tt = std::fmin(1.0, std::fmax(0.0, tt));
        if (valueOut) {
            double p[3], f = 0;
            if (curvePointAt(curve, tt, p, nullptr) && implicitValue(target, p, &f) == 0)
                *valueOut = sign * f;
        }
    } else if (valueOut) {
        *valueOut = value * sign;
    }
    *t = tt;
    return 0;
}

namespace {

int proxBead(kx_OBJ o, kx_OBJ *host, double *t) {
    if (o->type != KX_TYPE_PROXBEAD && o->type != KX_TYPE_PROXRING) return KX_ERR_PROGRAM_MATH;
    kx_OBJ s0 = supportOf(o, 0), target = supportOf(o, 1);
    ImplicitSurface s;
    // The target is checked before the host, so when both fail the target is the one reported.
    const int mk = makeImplicitSurface(target, &s);
    if (mk == KX_ERR_SUPPORT_IN_ERROR) return kx_ReportSupportError(o, target);
    if (mk) return mk;
    if (const int rc = mustEvaluate(o, s0)) return rc;
    const int maximise = intOf(o, 0), clamp = intOf(o, 1);
    bool fromBead = false;
    if (const int rc = hostFrom(o, s0, 0.5, host, t, &fromBead)) return rc;
    // A support that is a bead makes the search local to its parameter; a curve given directly is
    // sampled along its whole range.
    const int rc = proxPointOnCurve(*host, &s, fromBead ? 1 : 0, maximise, clamp, t, nullptr);
    if (rc == KX_ERR_SUPPORT_IN_ERROR) return kx_ReportSupportError(o, *host);
    return rc;
}

int intBead2(kx_OBJ o, kx_OBJ *host, double *t) {
    kx_OBJ h1 = nullptr, h2 = nullptr;
    double t1 = 0.5, t2 = 0.5;
    bool b1 = false, b2 = false;
    if (const int rc = hostFrom(o, supportOf(o, 0), 0.5, &h1, &t1, &b1)) return rc;
    if (const int rc = hostFrom(o, supportOf(o, 1), 0.5, &h2, &t2, &b2)) return rc;
    // Only when neither support supplies a start are both taken from the closest pair of table
    // rows. If the tables are not available, the parameters stay at 0.5. With one bead given, its
    // parameter is kept and the other curve starts at 0.5.
    if (!b1 && !b2) kx_ClosestTablePoints(h1, h2, &t1, &t2, nullptr);
    double r = 0;
    if (const int rc = readPlainReal(o, 0, &r)) return rc;
    // The stored number is the exponent of the tolerance: -6 allows a gap of 1e-6.
    const double tol = std::pow(10.0, r);
    double dist = 0;
    kx_OBJ failing = nullptr;
    const int rc = kx_CurveCurveIntersect(h1, h2, 30, tol, &t1, &t2, &dist, &failing);
    if (rc == 0) {
        *host = h1;
        *t = t1;
        return 0;
    }
    if (rc == KX_ERR_INTBEAD2_NO_INTERSECTION) {
        // "%d %.2f %.2f" in the C locale, whatever the process's.
        kxi::ReportWriter w;
        // The details carry the gap and the tolerance as powers of ten: a gap of 0.01 against an
        // exponent of -6 gives "16 -2.00 -6.00". The -99 stands in for the logarithm of zero.
        w.integer(16).text(" ").fixed(dist > 0 ? std::log10(dist) : -99.0, 2).text(" ").fixed(r, 2);
        kx_SetObjectErrorDetails(o, w.str().c_str());
        return KX_ERR_INTBEAD2_NO_INTERSECTION;
    }
    if (rc == KX_ERR_SUPPORT_IN_ERROR) return kx_ReportSupportError(o, failing);
    return rc;
}

} // namespace

// The shared evaluators by type (beads and the rings that reuse them); the
// rings' own types (AbsRing, RelRing, IntRing2) are in the ring component.
int beadTypeEvaluator(kx_OBJ o, kx_OBJ *host, double *t) {
    switch (o->type) {
    case KX_TYPE_ABSBEAD:
        return absBead(o, host, t);
    case KX_TYPE_RELBEAD:
        return relBead(o, host, t);
    case KX_TYPE_INTBEAD:
    case KX_TYPE_INTRING:
        return intBead(o, host, t);
    case KX_TYPE_INTBEAD2:
        return intBead2(o, host, t);
    case KX_TYPE_ARCLENBEAD:
    case KX_TYPE_ARCLENRING:
        return arcLenBead(o, host, t);
    case KX_TYPE_COPYBEAD:
    case KX_TYPE_COPYRING:
        return copyBead(o, host, t);
    case KX_TYPE_XYZBEAD:
    case KX_TYPE_XYZRING:
    case KX_TYPE_TMXYZRING:
        return xyzBead(o, host, t);
    case KX_TYPE_PROXBEAD:
    case KX_TYPE_PROXRING:
        return proxBead(o, host, t);
    case KX_TYPE_LSBEAD:
    case KX_TYPE_LSRING:
        return lsBead(o, host, t);
    case KX_TYPE_BREAKBEAD:
    case KX_TYPE_BREAKRING:
        return breakBead(o, host, t);
    default:
        return KX_ERR_PROGRAM_MATH;
    }
}

int computeBead(kx_OBJ bead, kx_OBJ *host, double *t) {
    const char sub = subclassOf(bead);
    if (sub == 'e') {
        // The guard must live through the evaluator call, since a bead that depends on itself
        // comes back here through its supports.
        CycleGuard guard(bead);
        if (guard.cycle()) return 0;
        // The solve has to come before absBead reads the bead's stored parameter.
        if (bead->type == KX_TYPE_ABSBEAD) kx_SolveFreeObjectSolveSet(bead);
        // Locals take the evaluator's output because several evaluators set the host before they
        // can still fail; the caller's variables change only on success.
        kx_OBJ h = nullptr;
        double tt = 0;
        const int rc = beadTypeEvaluator(bead, &h, &tt);
        if (rc) {
            kx_SetObjectError(bead, rc);
            return 0;
        }
        *host = h;
        *t = tt;
        return 1;
    }
    if (sub == 'r') {
        // A ring also yields its surface and (u, v), which a caller asking for a bead does not
        // need.
        kx_OBJ surface = nullptr;
        double uv[2];
        return computeRing(bead, host, t, &surface, uv);
    }
    kx_SetObjectError(bead, KX_ERR_PROGRAM_MATH);
    return 0;
}

// Compares every row of one table with every row of the other over the first dims coordinates, so
// the cost grows with the product of the row counts. Row i of a table with last row a stands for
// parameter i / a: row 1 with a = 4 is 0.25. An empty range answers 0 and leaves the outputs
// alone.
int closestTableRows(const s_Array *T1, int a, const s_Array *T2, int b, int dims, double *t1, double *t2,
                     double *distance) {
    if (a < 1 || b < 1) return 0;
    double best = 1.7976931348623157e308;
    int bi = 0, bj = 0;
    for (int i = 0; i <= a; ++i)
        for (int j = 0; j <= b; ++j) {
            double d2 = 0;
            for (int c = 1; c <= dims; ++c) {
                const double d = kx::A3(T1, i, 0, c) - kx::A3(T2, j, 0, c);
                d2 += d * d;
            }
            // The first of equally close pairs is kept, and a distance that is not a number fails
            // the comparison and is passed over.
            if (d2 < best) {
                best = d2;
                bi = i;
                bj = j;
            }
        }
    *t1 = double(bi) / a;
    *t2 = double(bj) / b;
    if (distance) *distance = std::sqrt(best);
    return 1;
}

} // namespace kxi

using namespace kxi;

extern "C" {

int kx_EvalBead(kx_OBJ bead, kx_OBJ *host, double *t) {
    *host = nullptr;
    if (!bead) return 0;
    kx_OBJ o = nullptr;
    if (resolveOrReport(bead, 'e', &o)) return 0;
    // The system beads succeed with a null host: they stand for a parameter only, so a return of 1
    // does not by itself promise a curve.
    if (o == kx_BEAD0OBJECT) {
        *t = 0.0;
        return 1;
    }
    if (o == kx_BEAD1OBJECT) {
        *t = 1.0;
        return 1;
    }
    if (kx_IsSystemObject(o) || kx_GetObjectClass(o) != 1) return 0;
    // While the object is being evaluated its stored result is not ready and forcing its table
    // would re-enter the same evaluation, so the value is computed directly. Otherwise the stored
    // host and parameter are read once the table is valid.
    if (!(o->flags & KXOF_EVALUATING)) {
        if (!kx_ForceValidTable(o)) return 0;
        const char sub = subclassOf(o);
        if (sub != 'e' && sub != 'r' && sub != 'W') return 0;
        *host = pointExt(o)->host1;
        *t = pointExt(o)->t;
        return 1;
    }
    return computeBead(o, host, t);
}

int kx_ClosestTablePoints(kx_OBJ c1, kx_OBJ c2, double *t1, double *t2, double *distance) {
    int a = 0, b = 0;
    s_Array *T1 = kx_GetCurveTable(c1, &a);
    s_Array *T2 = T1 ? kx_GetCurveTable(c2, &b) : nullptr;
    if (!T1 || !T2) return 0;
    return closestTableRows(T1, a, T2, b, 3, t1, t2, distance);
}

// Solves for the two parameters at which the curves meet, by Gauss-Newton steps from the values in
// *t1 and *t2, which are updated in place. Three coordinate equations for two unknowns are solved
// by least squares, so curves that pass without touching can still converge near their closest
// approach; the tolerance then decides whether that counts as meeting.
int kx_CurveCurveIntersect(kx_OBJ c1, kx_OBJ c2, int iterations, double tol, double *t1, double *t2,
                           double *distance, kx_OBJ *failing) {
    if (failing) *failing = nullptr;
    double r2 = 0;
    for (int pass = 1; pass <= 2; ++pass) {
        // The second pass starts afresh from the closest table rows. It is reached only when the
        // first did not converge; one that converged with too wide a gap has already returned.
        if (pass == 2) kx_ClosestTablePoints(c1, c2, t1, t2, nullptr);
        bool converged = false;
        for (int it = 1; it <= iterations; ++it) {
            double p1[3], d1[3], p2[3], d2[3];
            if (!curvePointAt(c1, *t1, p1, d1)) {
                if (failing) *failing = c1;
                return KX_ERR_SUPPORT_IN_ERROR;
            }
            if (!curvePointAt(c2, *t2, p2, d2)) {
                if (failing) *failing = c2;
                return KX_ERR_SUPPORT_IN_ERROR;
            }
            double e[3];
            kx_MakeVector3(p2, p1, e);
            r2 = kx_DotProduct(0, 2, e, e);
            // The step was judged small in the previous round, so this round serves only to
            // measure the gap at the updated parameters. The distance is stored before the
            // tolerance test because intBead2 reports it on failure.
            if (converged) {
                if (distance) *distance = std::sqrt(r2);
                // A tolerance of zero or less switches the gap test off.
                if (tol > 0 && r2 > tol * tol) return KX_ERR_INTBEAD2_NO_INTERSECTION;
                // On a single curve, equal parameters satisfy the equations trivially and are no
                // crossing.
                if (c1 == c2 && std::fabs(*t2 - *t1) < 1e-6) return KX_ERR_NO_SELF_INTERSECTION;
                return 0;
            }
            KArray A, X;
            kx_Redim(&A.a, 2, 1, 3, 1, 3);
            // Columns 1 and 2 hold the derivatives, the second negated, and column 3 the negated
            // gap: the linearised condition p1 + D1 d1 = p2 + D2 d2.
            for (int c = 0; c < 3; ++c) {
                kx::A2(&A.a, c + 1, 1) = d1[c];
                kx::A2(&A.a, c + 1, 2) = -d2[c];
                kx::A2(&A.a, c + 1, 3) = -e[c];
            }
            kx_Redim(&X.a, 2, 1, 2, 1, 1);
            kx_ZeroArray(&X.a);
            if (kx_SVDSolve(3, 2, 1, &A.a, 1e-6, &X.a) != 0) return KX_ERR_INTBEAD_NO_CONVERGENCE;
            double D1 = kx::A2(&X.a, 1, 1), D2 = kx::A2(&X.a, 2, 1);
            if (!std::isfinite(D1) || !std::isfinite(D2)) return KX_ERR_INTBEAD_NO_CONVERGENCE;
            // Each move is held below 1 in the parameter: a step of 1 becomes about 0.71.
            D1 /= std::sqrt(1.0 + D1 * D1);
            D2 /= std::sqrt(1.0 + D2 * D2);
            converged = std::fabs(D1) < 1e-12 && std::fabs(D2) < 1e-12;
            *t1 += D1;
            *t2 += D2;
        }
        // Convergence in the last allowed round leaves no further round to measure in, so the same
        // tests are made here.
        if (converged) {
            // The last iteration's step converged: measure once more.
            double p1[3], p2[3];
            if (!curvePointAt(c1, *t1, p1, nullptr)) {
                if (failing) *failing = c1;
                return KX_ERR_SUPPORT_IN_ERROR;
            }
            if (!curvePointAt(c2, *t2, p2, nullptr)) {
                if (failing) *failing = c2;
                return KX_ERR_SUPPORT_IN_ERROR;
            }
            r2 = kx_DistPtPt2(p1, p2);
            if (distance) *distance = std::sqrt(r2);
            if (tol > 0 && r2 > tol * tol) return KX_ERR_INTBEAD2_NO_INTERSECTION;
            if (c1 == c2 && std::fabs(*t2 - *t1) < 1e-6) return KX_ERR_NO_SELF_INTERSECTION;
            return 0;
        }
        // For one curve against itself the closest table rows are a row and itself, so a restart
        // would put both parameters at the same place.
        if (c1 == c2 || pass == 2) return KX_ERR_INTBEAD_NO_CONVERGENCE;
    }
    return KX_ERR_INTBEAD_NO_CONVERGENCE;
}

int kx_ProxPointOnCurve(kx_OBJ curve, const ImplicitSurface *target, int startGiven, int maximise, int clamp,
                        double *t, double *value) {
    // Missing arguments answer with the no-convergence code. The value pointer may be null, and *t
    // must hold the start when startGiven is set.
    if (!curve || !target || !t) return KX_ERR_PROX_NO_CONVERGENCE;
    return proxPointOnCurve(curve, target, startGiven, maximise, clamp, t, value);
}

int kx_MakeImplicitSurface(kx_OBJ target, ImplicitSurface *s) { return makeImplicitSurface(target, s); }

} // extern "C"
