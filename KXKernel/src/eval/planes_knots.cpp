// Planes (point and unit normal), knot lists, normalised vectors of reals
// and evenly spaced parameter lists; the display rectangle of plane objects.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "eval/point_evaluators.h"
#include "eval/record_items.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/minimise.h"
#include "kxkernel/model.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/vecmath.h"

namespace kxi {

namespace {

// Serves in two ways: as an absolute floor for the length of a vector about to become a normal,
// and in roundingOf as a factor relative to the size of the coordinates.
constexpr double kTiny = 1e-12;

// The rounding of the coordinates of the points: 1e-12 of the largest of
// them. Points closer than that, or a point nearer a line than that, are
// coincident or on the line for a plane as for a frame.
double roundingOf(std::initializer_list<const double *> points) {
    // Starting from zero, points that all sit at the origin give a rounding of 0. With a largest
    // coordinate of 1000 in magnitude the result is 1e-9.
    double size = 0.0;
    for (const double *p : points)
        for (int k = 0; k < 3; ++k)
            size = std::fmax(size, std::fabs(p[k]));
    return kTiny * size;
}

// Plane by type, for an object of the plane class: 0 or an error code.
int planeByType(kx_OBJ o, double point[3], double normal[3]) {
    // An offset plane reads another plane, so the supports can lead back to o. The guard turns
    // that into kCycle instead of endless recursion.
    CycleGuard guard(o);
    if (guard.cycle()) return kCycle;
    switch (o->type) {
    case KX_TYPE_PLANE2: {
        double q[3];
        if (const int rc = pointOfSupport(o, supportOf(o, 0), point)) return rc;
        if (const int rc = pointOfSupport(o, supportOf(o, 1), q)) return rc;
        kx_MakeVector3(point, q, normal);
        double len = 0;
        // Both tests are needed: kTiny rejects tiny distances near the origin, the rounding
        // rejects them far away. With coordinates near 1e6 the rounding is 1e-6, so points 5e-7
        // apart count as coincident. Written as a negated greater-than, the last test also rejects
        // a NaN length.
        if (kx_Normalize3(normal, &len) != 0 || len < kTiny || !(len > roundingOf({point, q})))
            return KX_ERR_PLANE2_COINCIDENT_POINTS;
        return 0;
    }
    case KX_TYPE_XPLANE:
    case KX_TYPE_YPLANE:
    case KX_TYPE_ZPLANE: {
        // The solve set is dealt with before the real is read, so that the position read below is
        // the solved one.
        kx_SolveFreeObjectSolveSet(o);
        // Relies on the X, Y and Z plane types having consecutive numbers. Only the component of
        // this axis is written below, so the caller must pass point and normal filled with zeros,
        // as kx_EvalPlane does.
        const int axis = o->type - KX_TYPE_XPLANE;
        double x = 0;
        if (const int rc = readLengthReal(o, 0, &x)) return rc;
        point[axis] = x;
        normal[axis] = 1.0;
        return 0;
    }
    case KX_TYPE_PLANE3: {
        double p2[3], p3[3], a[3], b[3];
        if (const int rc = pointOfSupport(o, supportOf(o, 0), point)) return rc;
        if (const int rc = pointOfSupport(o, supportOf(o, 1), p2)) return rc;
        if (const int rc = pointOfSupport(o, supportOf(o, 2), p3)) return rc;
        kx_MakeVector3(point, p2, a);
        kx_MakeVector3(point, p3, b);
        kx_CrossProd(3, a, b, normal);
        double len = 0;
        if (kx_Normalize3(normal, &len) != 0 || len < kTiny) return KX_ERR_PLANE3_POINTS_ON_A_LINE;
        // Points on a line up to rounding leave a cross product of rounding
        // only, which grows with the square of the coordinates: judged as a
        // frame through the three points judges them.
        double axes[9];
        // Only the status counts here; the axes are discarded and the normal stays the normalised
        // cross product from above.
        if (kx_FrameBy3Pts(point, p2, p3, axes) != kx_FrameBy3Pts_Success)
            return KX_ERR_PLANE3_POINTS_ON_A_LINE;
        return 0;
    }
    case KX_TYPE_OFFSETPLANE: {
        if (const int rc = planeOfSupport(o, supportOf(o, 0), point, normal)) return rc;
        double d = 0;
        if (const int rc = readPlainReal(o, 0, &d)) return rc;
        // The normal must have unit length before it is scaled, or d would not be a distance. With
        // d = 2, point (1, 1, 0) and normal (0, 0, 1) the result is (1, 1, 2); a negative d moves
        // to the other side.
        kx_Normalize3(normal, nullptr);
        for (int k = 0; k < 3; ++k)
            point[k] += d * normal[k];
        return 0;
    }
    default:
        return KX_ERR_PROGRAM_MATH;
    }
}

// The display rectangle of a plane: one node of five points (the first
// corner repeated) spanning the model's box widened by 5%.
int planeChain(kx_OBJ o) {
    double P[3], n[3];
    if (!kx_EvalPlane(o, P, n)) return 0;
    BBox box{};
    kx_MODEL m = o->model;
    // This cube stands in when there is no model, no valid extents, or a box whose largest edge is
    // zero.
    double lo[3] = {-5, -5, -5}, hi[3] = {5, 5, 5};
    if (m && kx_GetModelBBox(m, 1, &box) && m->extents.valid) {
        double size = 0;
        for (int k = 0; k < 3; ++k)
            size = std::fmax(size, box.max[k] - box.min[k]);
        if (size > 0) {
            for (int k = 0; k < 3; ++k) {
                lo[k] = box.min[k];
                hi[k] = box.max[k];
            }
        }
    }
    // The margin comes from the longest edge and is added on both sides of every axis, so a flat
    // box gains thickness too: 10 x 4 x 0 becomes 11 x 5 x 1.
    double side = 0;
    for (int k = 0; k < 3; ++k)
        side = std::fmax(side, hi[k] - lo[k]);
    for (int k = 0; k < 3; ++k) {
        lo[k] -= 0.05 * side;
        hi[k] += 0.05 * side;
    }
    double corners[4][3];
    if (o->type >= KX_TYPE_XPLANE && o->type <= KX_TYPE_ZPLANE) {
        // The two in-plane axes follow d cyclically: for a Y plane d = 1, e = 2, f = 0. The
        // corners are listed around the perimeter, so neighbours differ in one coordinate and the
        // outline does not cross itself.
        const int d = o->type - KX_TYPE_XPLANE, e = (d + 1) % 3, f = (d + 2) % 3;
        const double ef[4][2] = {{lo[e], lo[f]}, {lo[e], hi[f]}, {hi[e], hi[f]}, {hi[e], lo[f]}};
        for (int c = 0; c < 4; ++c) {
            corners[c][d] = P[d];
            corners[c][e] = ef[c][0];
            corners[c][f] = ef[c][1];
        }
    } else {
        // For a tilted plane, d1 and d2 form a perpendicular unit basis within it. The box corners
        // are projected onto that basis, and the extremes of the projections bound the rectangle.
        double d1[3], d2[3];
        kx_AnyNormalDirection(3, n, d1);
        kx_Normalize3(d1, nullptr);
        kx_CrossProd(3, n, d1, d2);
        double mn1 = 1e308, mx1 = -1e308, mn2 = 1e308, mx2 = -1e308;
        for (int c = 0; c < 8; ++c) {
            // Each bit of c picks the low or high side of one axis: c = 5 gives high x, low y,
            // high z.
            const double q[3] = {(c & 1) ? hi[0] : lo[0], (c & 2) ? hi[1] : lo[1], (c & 4) ? hi[2] : lo[2]};
            double r[3];
            kx_MakeVector3(P, q, r);
            const double a = kx_DotProduct(0, 2, r, d1), b = kx_DotProduct(0, 2, r, d2);
            mn1 = std::fmin(mn1, a);
            mx1 = std::fmax(mx1, a);
            mn2 = std::fmin(mn2, b);
            mx2 = std::fmax(mx2, b);
        }
        const double ab[4][2] = {{mn1, mn2}, {mx1, mn2}, {mx1, mx2}, {mn1, mx2}};
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 3; ++k)
                corners[c][k] = P[k] + ab[c][0] * d1[k] + ab[c][1] * d2[k];
    }
    // The pointer is cleared right after the free, so the new node is not linked to the released
    // chain.
    kx_FreeTableChain(o->chain);
    o->chain = nullptr;
    TableChain *node = kx_NewTableChainNode(&o->chain, 3, 1, 5);
    if (!node) return 1;
    node->line[0] = {1, kx_GetObjectColor(o) + 1};
    for (int i = 0; i < 5; ++i) {
        std::memcpy(node->points + 3 * i, corners[i % 4], 3 * sizeof(double));
        kx_UpdateObjectBBoxFromPoint(o, corners[i % 4]);
    }
    return 1;
}

} // namespace

void installPlaneEvaluators() {
    // Counts on the plane types forming one unbroken run of numbers, since every number between
    // the two ends gets this chain function.
    for (int type = KX_TYPE_PLANE2; type <= KX_TYPE_OFFSETPLANE; ++type)
        evaluatorsOf(type).chain = planeChain;
}

} // namespace kxi

using namespace kxi;

extern "C" {

// Accepts a system plane, a frame or an object of the plane class, and answers 1 or 0. An object
// that cannot be resolved leaves the outputs untouched; after that they are zeroed first.
int kx_EvalPlane(kx_OBJ obj, double *point, double *normal) {
    if (!obj) return 0;
    kx_OBJ o = nullptr;
    if (resolveOrReport(obj, 'a', &o)) return 0;
    for (int k = 0; k < 3; ++k)
        point[k] = normal[k] = 0.0;
    if (const int axis = kx_WhichSystemPlane(o)) {
        // The system planes are numbered from 1, with 0 meaning none. The point stays at the
        // origin.
        normal[axis - 1] = 1.0;
        return 1;
    }
    if (kx_IsSystemObject(o)) return 0;
    const int cls = kx_GetObjectClass(o);
    if (cls == KX_CLASS_FRAME) {
        double axes[9];
        if (!kx_EvalFrame(o, point, axes)) return 0;
        // The nine values hold three axes in a row, so offset 6 is the third axis, which serves as
        // the plane's normal.
        std::memcpy(normal, axes + 6, 3 * sizeof(double));
        return 1;
    }
    if (cls != 5) return 0;
    // While the object is being evaluated it is computed directly; asking for a valid table then
    // would request the very evaluation that is running.
    if (!(o->flags & KXOF_EVALUATING) && !kx_ForceValidTable(o)) return 0;
    // Local copies keep a half-finished result from the caller: when planeByType fails, the
    // outputs remain zero.
    double p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
    const int rc = planeByType(o, p, n);
    if (rc) {
        // kCycle is an internal signal rather than an error code, so it is not stored on the
        // object.
        if (rc != kCycle) kx_SetObjectError(o, rc);
        return 0;
    }
    std::memcpy(point, p, sizeof p);
    std::memcpy(normal, n, sizeof n);
    return 1;
}

void kx_EvalPlaneRecord(kx_OBJ obj, double *plane) { kx_EvalPlane(obj, plane, plane + 3); }

// The chain returned still belongs to the object, and the next rebuild frees it, so callers must
// not keep or free it.
TableChain *kx_MakePlaneTableChain(kx_OBJ obj) {
    if (!obj || kx_IsSystemObject(obj) || kx_GetObjectClass(obj) != 5) return nullptr;
    return planeChain(obj) ? obj->chain : nullptr;
}

int kx_CheckKnotVector(int k, int n, const s_Array *knots) {
    const int size = knots->upper[0] - knots->lower[0] + 1;
    if (size < k + n) return KX_ERR_NURB_TOO_FEW_KNOTS;
    if (size > k + n) return KX_ERR_NURB_TOO_MANY_KNOTS;
    const int lo = knots->lower[0];
    for (int i = lo + 1; i <= knots->upper[0]; ++i)
        if (kx::A1(knots, i) < kx::A1(knots, i - 1)) return KX_ERR_KNOTS_DECREASING;
    // Knots k places apart must differ, so a value may occur at most k times. For k = 3, n = 4 the
    // list 0 0 0 0.5 1 1 1 passes, while 0 0 0 0 1 1 1 fails at i = 1.
    for (int i = 1; i <= n; ++i)
        if (kx::A1(knots, lo - 1 + i + k) - kx::A1(knots, lo - 1 + i) <= 0.0) return KX_ERR_NURB_TOO_MANY_IDENTICAL_KNOTS;
    return 0;
}

int kx_EvalKnotList(kx_OBJ knots, int k, int n, s_Array *out, int *uniform) {
    kx_OBJ o = nullptr;
    if (const int rc = resolveOrReport(knots, 'k', &o)) return rc;
    if (o == kx_INVALIDOBJECT) kx_Assert("knot list is not the invalid object", "kxpoints", __LINE__);
    if (uniform) *uniform = 1;
    if (k < 1 || n < k || kx_Redim(out, 1, 1, k + n) != 0) return KX_ERR_PROGRAM_MATH;
    if (o == kx_DEFAULTOBJECT || o == kx_UNIFORM_OBJECT || !o) {
        kx_KNOTS(k, n, out);
        return 0;
    }
    int rc = 0;
    const int count = kx_NRealsAndRealSups(o);
    // The list's letters are expanded once, not once a knot.
    const RecordItems record(o);
    // Hides the function of the same name within this routine: the object argument is ignored and
    // the value comes from the expanded record.
    auto readDimensionlessReal = [&record](kx_OBJ, int i, double *v) {
        return record.real(i, Unit::None, v);
    };
    if (o->type == KX_TYPE_KNOTLIST) {
        // This type stores only the knots for slots k to n + 1; the end values are then repeated
        // to fill the rest. With k = 4, n = 6 the values 0 1 3 4 become 0 0 0 0 0.25 0.75 1 1 1 1
        // after scaling.
        const int want = n - k + 2;
        if (count < want) return KX_ERR_NURB_TOO_FEW_KNOTS;
        if (count > want) return KX_ERR_NURB_TOO_MANY_KNOTS;
        for (int i = 0; i < want && !rc; ++i)
            rc = readDimensionlessReal(o, i, &kx::A1(out, k + i));
        if (rc) return rc;
        for (int i = 1; i < k; ++i)
            kx::A1(out, i) = kx::A1(out, k);
        for (int i = n + 2; i <= n + k; ++i)
            kx::A1(out, i) = kx::A1(out, n + 1);
        // Both ends are saved because the scaling loop overwrites them. The test below also
        // catches a last knot smaller than the first and prevents division by zero.
        const double first = kx::A1(out, k), last = kx::A1(out, n + 1);
        if (last - first < 1e-12) return KX_ERR_NURB_TOO_MANY_IDENTICAL_KNOTS;
        for (int i = 1; i <= k + n; ++i)
            kx::A1(out, i) = (kx::A1(out, i) - first) / (last - first);
    } else if (o->type == KX_TYPE_KNOTLIST2) {
        // Here the full vector is given and taken as it stands, without repeated ends or scaling.
        if (count < k + n) return KX_ERR_NURB_TOO_FEW_KNOTS;
        if (count > k + n) return KX_ERR_NURB_TOO_MANY_KNOTS;
        for (int i = 0; i < k + n && !rc; ++i)
            rc = readDimensionlessReal(o, i, &kx::A1(out, 1 + i));
        if (rc) return rc;
    } else {
        return KX_ERR_PROGRAM_MATH;
    }
    rc = kx_CheckKnotVector(k, n, out);
    if (rc == KX_ERR_KNOTS_DECREASING) kx_SetObjectError(o, KX_ERR_KNOTS_DECREASING);
    if (uniform) {
        KArray u;
        kx_Redim(&u.a, 1, 1, k + n);
        kx_KNOTS(k, n, &u.a);
        for (int i = 1; i <= k + n; ++i)
            if (std::fabs(kx::A1(out, i) - kx::A1(&u.a, i)) > 1e-5) *uniform = 0;
    }
    return rc;
}

int kx_EvalVector(kx_OBJ obj, int *count, s_Array *values) {
    const int n = kx_NRealsAndRealSups(obj);
    *count = n;
    if (n > 0) kx_Redim(values, 1, 1, n);
    for (int i = 0; i < n; ++i)
        if (const int rc = readDimensionlessReal(obj, i, &kx::A1(values, i + 1))) {
            kx_SetObjectError(obj, rc);
            return 0;
        }
    if (n == 0) return 1;
    // Shifts and scales so that the first value becomes 0 and the last 1: 2 3 6 gives 0 0.25 1. If
    // both ends are equal, the values are only shifted.
    const double first = kx::A1(values, 1), range = kx::A1(values, n) - first;
    for (int i = 1; i <= n; ++i) {
        kx::A1(values, i) -= first;
        if (range != 0.0) kx::A1(values, i) /= range;
    }
    return 1;
}

int kx_FillParamList(int withEnds, double from, double to, s_Array *list) {
    const int lo = list->lower[0], hi = list->upper[0];
    int m = hi - lo;
    // With ends, the first and last entries lie one step outside the interval. Seven entries from
    // 0 to 1 give m = 4 and step 0.25, running from -0.25 to 1.25.
    if (withEnds) m -= 2;
    // A single entry without ends makes m zero; the list then holds just from.
    const double step = m != 0 ? (to - from) / m : to - from;
    const double start = withEnds ? from - step : from;
    for (int i = lo; i <= hi; ++i)
        kx::A1(list, i) = start + (i - lo) * step;
    return 0;
}

} // extern "C"
