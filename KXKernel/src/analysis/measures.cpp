// Measurements between objects: arc lengths along curves and snakes, the
// signed arc distance of two objects on one curve, straight distances, the
// direction of a vector, the angle at a vertex and the twist between two
// curves' tangents.
#include "kxkernel/access.h"
#include "kxkernel/dependency.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/mesh.h"
#include "kxkernel/naming.h"
#include "kxkernel/analysis.h"
#include "kxkernel/bbox.h"
#include "kxkernel/model.h"
#include "kxkernel/solvers.h"
#include "kxkernel/units.h"

#include "analysis/analysis_util.h"

#include <cmath>
#include <vector>

namespace {

// Each function evaluates its objects through the kernel, does the arithmetic here and writes the
// result through an output pointer. kx_ArcDist builds on kx_PointAtCurveEnd and kx_ArcDistance1,
// while kx_LineAngle goes through kx_2PtAngle to kx_Diff2Points. Return codes differ: the length
// and distance functions and kx_TwistAngle return 0 on failure, but kx_2PtAngle, kx_LineAngle and
// kx_3PtAngle return 0 on success.
constexpr double kDegrees = 57.29577951308232;

// Objects of these subclasses get their curve and parameter from kx_EvalBead in kx_ArcDist; others
// can only be matched by their position at a curve end.
bool liesOnCurve(kx_OBJ o) {
    const char s = kx_GetObjectSubClass(o);
    return s == 'e' || s == 'r' || s == 'W';
}

// A micrometre in the model's length unit (a model without units counts
// as metres).
double micrometre(kx_MODEL model) {
    double feet = 0;
    // The equivalent is in feet per model unit, so a model in feet gives about 3.28e-6. The
    // negated test also turns away NaN.
    if (!model || !kx_UnitEquivalents(kx_GetModelUnits(model), &feet, nullptr) || !(feet > 0)) return 1e-6;
    return 1e-6 * (3.280839895013124 / feet);
}

using kxa::cross3;
using kxa::dist2;
using kxa::dot3;

} // namespace

extern "C" {

// Sums n straight chords between evenly spaced parameters, so the result approaches the arc length
// from below as n grows. With n = 0 a single sample is taken and the length is zero.
int kx_ArcDistance(kx_OBJ curve, unsigned n, double a, double b, int snake, double *length) {
    *length = 0.0;
    // Snake samples are two-dimensional, so their chords are measured in the surface's parameters
    // and not in space.
    const int dim = snake ? 2 : 3;
    std::vector<double> ts(size_t(n) + 1), pts((size_t(n) + 1) * dim);
    // For a = 0, b = 1 and n = 4 the samples fall at 0, 0.25, 0.5, 0.75 and 1.
    for (unsigned k = 0; k <= n; ++k) ts[k] = n ? a + k * (b - a) / n : a;
    kx_OBJ host = nullptr;
    const int rc = snake ? kx_EvalSnake(curve, ts.data(), int(n) + 1, 0, 0, &host, pts.data())
                         : kx_EvalCurve(curve, ts.data(), int(n) + 1, 0, 0, pts.data());
    if (!rc) return rc;
    double sum = 0.0;
    for (unsigned k = 0; k < n; ++k) {
        double s = 0.0;
        for (int c = 0; c < dim; ++c) {
            const double d = pts[(k + 1) * dim + c] - pts[k * dim + c];
            s += d * d;
        }
        if (s > 0.0) sum += std::sqrt(s);
    }
    *length = b > a ? sum : -sum;
    return rc;
}

// The result is signed: negative when t2 is less than t1. Exact lengths are tried first, then the
// snake routine, then a Hermite table.
int kx_ArcDistance1(kx_OBJ obj, double t1, double t2, int uvLength, double *length) {
    const bool reversed = t2 < t1;
    *length = 0.0;
    if (!obj || kx_ResolveLSObject(&obj, 'c') != 0) return 0;
    if (t1 == t2) return 1;
    if (!kx_ForceValidTable(obj)) return 0;
    double L = 0.0;
    // An exact length is spread evenly over the parameter: from 0.25 to 0.75 on a length of 10
    // gives 5, and the reverse gives -5 with no need of the reversed flag.
    if (!uvLength && kx_ExactArcLength(obj, &L)) {
        *length = (t2 - t1) * L;
        return 1;
    }
    const char sub = kx_GetObjectSubClass(obj);
    if (sub == 'N') return kx_TMSnakeArcDistance(obj, t1, t2, length);
    if (sub != 'c' && sub != 'l' && sub != 'n') return 1;
    // The table is asked for over an ascending range; the sign is put back once the length is
    // known.
    if (reversed) std::swap(t1, t2);
    kx::ScopedArray params(kx_ARRAY_REAL), table(kx_ARRAY_REAL);
    const int rc = kx_GetCurveSnakeHermiteTable(obj, t1, t2, uvLength ? 1 : 0, 1, &params, &table);
    if (rc) {
        const double s = kx_HermiteSplineLength(params.get(), table.get());
        *length = reversed ? -s : s;
    }
    return rc;
}

int kx_PointAtCurveEnd(kx_OBJ point, kx_OBJ curve, double *t) {
    double p[3], ends[6];
    const double ts[2] = {0.0, 1.0};
    if (!kx_EvalPoint(point, p) || !kx_EvalCurve(curve, ts, 2, 0, 0, ends)) return 0;
    // The tolerance is compared with a squared distance, so it stands for a millionth of the
    // curve's size: 1e-5 for a size of 10.
    const double s = kx_GetObjectSize(curve), tol = s * s * 1e-12;
    // The start is tested first, so on a curve whose ends meet the parameter is 0.
    for (int e = 0; e < 2; ++e) {
        if (dist2(p, ends + 3 * e) < tol) {
            *t = ts[e];
            return 1;
        }
    }
    return 0;
}

// The distance runs from a to b along the curve. Either object may supply the curve, and the other
// must lie on it or at one of its ends.
int kx_ArcDist(kx_OBJ a, kx_OBJ b, double *distance) {
    for (int i = 0; i < 2; ++i) {
        kx_OBJ X = i ? b : a, Y = i ? a : b;
        if (!liesOnCurve(X)) continue;
        kx_OBJ curve = nullptr;
        double tX = 0, tY = 0;
        if (!kx_EvalBead(X, &curve, &tX)) return 0;
        bool found = false;
        if (liesOnCurve(Y)) {
            kx_OBJ other = nullptr;
            if (!kx_EvalBead(Y, &other, &tY)) return 0;
            found = other == curve;
        }
        // An object on a different curve still counts if it sits at an end of this one.
        if (!found) found = kx_PointAtCurveEnd(Y, curve, &tY) != 0;
        if (!found) continue;
        double d = 0.0;
        if (!kx_ArcDistance1(curve, tX, tY, 0, &d)) return 0;
        *distance = i ? -d : d;
        return 1;
    }
    return 0;
}

int kx_EucDistance(kx_OBJ a, kx_OBJ b, double *distance) {
    double v[3];
    return kx_Diff2Points(a, b, v, distance);
}

// The vector points from a to b. If either point fails to evaluate, v is left untouched and the
// distance is zero.
int kx_Diff2Points(kx_OBJ a, kx_OBJ b, double v[3], double *distance) {
    double pa[3], pb[3];
    *distance = 0.0;
    if (!kx_EvalPoint(a, pa) || !kx_EvalPoint(b, pb)) return 0;
    for (int c = 0; c < 3; ++c) v[c] = pb[c] - pa[c];
    *distance = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return 1;
}

int kx_2PtAngle(kx_OBJ a, kx_OBJ b, double *latitude, double *longitude, double *length) {
    double v[3], d = 0.0;
    *latitude = *longitude = *length = 0.0;
    if (!kx_Diff2Points(a, b, v, &d)) return 1;
    // Points within a micrometre coincide: their rounding gives no direction.
    const double tiny = micrometre(kx_GetObjectModel(a));
    // The outputs are cleared again here because a failed conversion may already have written to
    // them.
    if (d <= tiny || !kx_Cartesian2Polar(v, latitude, longitude, length)) {
        *latitude = *longitude = *length = 0.0;
        return 2;
    }
    return 0;
}

int kx_LineAngle(kx_OBJ line, double *latitude, double *longitude, double *length) {
    kx_OBJ p1 = nullptr, p2 = nullptr;
    kx_GetObjectUnrealSup(line, 1, &p1);
    kx_GetObjectUnrealSup(line, 2, &p2);
    return kx_2PtAngle(p1, p2, latitude, longitude, length);
}

int kx_3PtAngle(kx_OBJ a, kx_OBJ vertex, kx_OBJ c, double *degrees, kx_OBJ *failed) {
    *failed = nullptr;
    double P[3][3];
    kx_OBJ objs[3] = {a, vertex, c};
    for (int i = 0; i < 3; ++i) {
        if (!kx_EvalPoint(objs[i], P[i])) {
            *failed = objs[i];
            return 1;
        }
    }
    double u[3], w[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = P[0][k] - P[1][k];
        w[k] = P[2][k] - P[1][k];
    }
    // A leg of a micrometre or less carries no direction. The micrometre is
    // the model's own: 1e-6 in metres (and in a model without units), 1e-3
    // in millimetres, so the same points give the same verdict in either.
    const double tiny = micrometre(kx_GetObjectModel(vertex)), tiny2 = tiny * tiny;
    if (dot3(u, u) <= tiny2 || dot3(w, w) <= tiny2) return 2;
    const double d = dot3(u, w);
    double x[3];
    cross3(u, w, x);
    // Cross length and dot product share the factor |u||w|, which cancels in atan2. Legs (1,0,0)
    // and (0,2,0) give s = 2 and d = 0, hence 90 degrees; as s is never negative, the angle stays
    // between 0 and 180.
    const double s = std::sqrt(dot3(x, x));
    if (s == 0.0 && std::fabs(d) < tiny2) return 2;
    *degrees = std::atan2(s, d) * kDegrees;
    return 0;
}

// Measures the angle between the two tangents as seen along the line joining the points, signed by
// the triple product.
int kx_TwistAngle(kx_OBJ curve1, double t1, kx_OBJ curve2, double t2, double *degrees) {
    *degrees = 0.0;
    double r1[6], r2[6];
    if (!kx_EvalCurve(curve1, &t1, 1, 0, 1, r1) || !kx_EvalCurve(curve2, &t2, 1, 0, 1, r2)) return 0;
    double d[3] = {r2[0] - r1[0], r2[1] - r1[1], r2[2] - r1[2]}, len = 0.0;
    // Points within a micrometre coincide: the rounding between them is no
    // direction to look along (as at exactly coincident points, d is zero).
    const double tiny = micrometre(kx_GetObjectModel(curve1));
    if (dot3(d, d) <= tiny * tiny) d[0] = d[1] = d[2] = 0.0;
    kx_Normalize3(d, &len);
    double T1[3], T2[3];
    // Entries 3 to 5 hold the first derivative. Taking away its part along d leaves only what is
    // perpendicular to the line of sight.
    const double a1 = dot3(r1 + 3, d), a2 = dot3(r2 + 3, d);
    for (int k = 0; k < 3; ++k) {
        T1[k] = r1[3 + k] - a1 * d[k];
        T2[k] = r2[3 + k] - a2 * d[k];
    }
    kx_Normalize3(T1, &len);
    kx_Normalize3(T2, &len);
    *degrees = std::atan2(kx_TripleProd(d, T1, T2), dot3(T1, T2)) * kDegrees;
    return 1;
}

} // extern "C"
