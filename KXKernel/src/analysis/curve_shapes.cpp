// Curve shape tests: straight tables, curves that are uniform straight
// lines or uniform circular arcs by their construction, exact arc lengths,
// the centre of curvature and frames parallel to the global axes.
#include "kxkernel/access.h"
#include "kxkernel/analysis.h"
#include "kxkernel/bbox.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/points.h"
#include "kxkernel/solvers.h"

#include <cmath>
#include <cstring>

#include "analysis/analysis_util.h"

namespace {

using kxa::dot3;

kx_OBJ support(kx_OBJ o, int n) {
    kx_OBJ s = nullptr;
    if (kx_GetObjectUnrealSup(o, n, &s) != 0) return nullptr;
    return s;
}

double real(kx_OBJ o, int n) {
    double v = 0.0;
    kx_GetObjectReal(o, n, &v);
    return v;
}

// The object's relabel is the identity (or absent).
bool identityRelabel(kx_OBJ o) {
    kx_OBJ r = nullptr;
    if (!kx_GetObjectRelabel(o, &r)) return false;
    return !r || r == kx_DEFAULTOBJECT || kx_IsRelabelIdentity(r, 1e-12);
}

bool curveEnds(kx_OBJ o, double *p0, double *p1) { return kx_CurvePt(o, 0.0, p0) && kx_CurvePt(o, 1.0, p1); }

// Reals 0..2 of a CopyCurve are equal scale factors: the factor.
bool uniformScale(kx_OBJ o, double *s) {
    double v[3];
    if (kx_GetObjectDimensionlessReals(o, 3, v) != 0) return false;
    if (v[0] != v[1] || v[1] != v[2]) return false;
    *s = v[0];
    return true;
}

// Distance of p from the line of a uniform line object, and its length.
bool axisOf(kx_OBJ axis, const double *p, double *r, double *length) {
    double a[3], b[3];
    if (!kx_IsCurveLogicalUniformLine(axis, a, b)) return false;
    double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const double L2 = dot3(d, d);
    *length = std::sqrt(L2);
    if (L2 <= 0.0) return false;
    const double s = dot3(w, d) / L2;
    for (int k = 0; k < 3; ++k) w[k] -= s * d[k];
    *r = std::sqrt(dot3(w, w));
    return true;
}

} // namespace

extern "C" {

int kx_IsCurveLine(const s_Array *table, double tol, double *first, double *last) {
    if (!table || table->nDim < 2) return 0;
    const int lo = table->lower[0], hi = table->upper[0];
    const int m = table->nDim == 3 ? table->lower[1] : 0;
    const int k = table->upper[table->nDim - 1];
    auto at = [&](int r, int c) { return table->nDim == 3 ? kx::A3(table, r, m, c) : kx::A2(table, r, c); };
    double dir[3] = {0, 0, 0};
    for (int c = 1; c <= k && c <= 3; ++c) {
        first[c - 1] = at(lo, c);
        last[c - 1] = at(hi, c);
        dir[c - 1] = last[c - 1] - first[c - 1];
    }
    const double len = std::sqrt(dot3(dir, dir));
    if (100.0 * tol > len || len == 0.0) return 0;
    for (double &d : dir) d /= len;
    for (int r = lo; r <= hi; ++r) {
        double w[3] = {0, 0, 0};
        for (int c = 1; c <= k && c <= 3; ++c) w[c - 1] = at(r, c) - first[c - 1];
        const double s = dot3(w, dir);
        double dev = 0.0;
        for (int c = 0; c < 3; ++c) dev += (w[c] - s * dir[c]) * (w[c] - s * dir[c]);
        if (dev > tol * tol) return 0;
    }
    return 1;
}

int kx_IsCurveLogicalUniformLine(kx_OBJ o, double *start, double *end) {
    if (!o) return 0;
    if (kx_GetObjectClass(o) == KX_CLASS_POINT) {
        if (!kx_EvalPoint(o, start)) return 0;
        std::memcpy(end, start, 3 * sizeof(double));
        return 1;
    }
    const char sub = kx_GetObjectSubClass(o);
    if ((sub != 'c' && sub != 'l' && sub != 'n') || !identityRelabel(o)) return 0;
    double a[3], b[3];
    switch (kx_GetObjectType(o)) {
    case KX_TYPE_LINE:
    case KX_TYPE_BCURVE:
    case KX_TYPE_CCURVE:
    case KX_TYPE_MCURVE:
    case KX_TYPE_XCURVE:
        if (kx_NUnrealSupports(o) != 3) return 0;
        return kx_EvalPoint(support(o, 1), start) && kx_EvalPoint(support(o, 2), end);
    case KX_TYPE_RELCURVE: {
        kx_OBJ g = support(o, 4);
        double range[2];
        if (!kx_IsCurveLogicalUniformLine(support(o, 1), a, b)) return 0;
        if (g != kx_DEFAULTOBJECT && !kx_IsGraphLinear(g, 1e-6, range)) return 0;
        return curveEnds(o, start, end);
    }
    case KX_TYPE_SUBCURVE:
        if (!kx_IsCurveLogicalUniformLine(kx_GetObjectHost1(o, 1), a, b)) return 0;
        return curveEnds(o, start, end);
    case KX_TYPE_PROJCURVE:
    case KX_TYPE_MIRRCURVE:
    case KX_TYPE_ROTATCURVE:
    case KX_TYPE_COPYCURVE:
        if (!kx_IsCurveLogicalUniformLine(support(o, 1), a, b)) return 0;
        return curveEnds(o, start, end);
    case KX_TYPE_LINESNAKE:
    case KX_TYPE_BSNAKE:
    case KX_TYPE_CSNAKE:
    case KX_TYPE_EDGESNAKE:
    case KX_TYPE_UVSNAKE: {
        // Flat within rounding, in proportion to the host's size: the answer
        // must not depend on the model's units.
        double frame[4][3];
        kx_OBJ host = kx_GetObjectHost1(o, 2);
        if (!host || !kx_IsSurfParallelogram(host, 1e-12 * kx_GetObjectSize(host), frame))
            return 0;
        const int t = kx_GetObjectType(o);
        if (t == KX_TYPE_EDGESNAKE || t == KX_TYPE_UVSNAKE) return curveEnds(o, start, end);
        if (kx_NUnrealSupports(o) != 3) return 0;
        return kx_EvalPoint(support(o, 1), start) && kx_EvalPoint(support(o, 2), end);
    }
    default:
        return 0;
    }
}

int kx_IsCurveLogicalUniformArc(kx_OBJ o, s_CircularArc *arc) {
    if (!o) return 0;
    const char sub = kx_GetObjectSubClass(o);
    if ((sub != 'c' && sub != 'n') || !identityRelabel(o)) return 0;
    double s = 0.0;
    switch (kx_GetObjectType(o)) {
    case KX_TYPE_ARC:
    case KX_TYPE_RADIUSARC:
        break;
    case KX_TYPE_HELIX:
        if (real(o, 0) != 0.0 || std::fabs(real(o, 1)) > 360.0) return 0;
        break;
    case KX_TYPE_MIRRCURVE:
    case KX_TYPE_ROTATCURVE:
        if (!kx_IsCurveLogicalUniformArc(support(o, 1), nullptr)) return 0;
        break;
    case KX_TYPE_COPYCURVE:
        if (!uniformScale(o, &s) || !kx_IsCurveLogicalUniformArc(support(o, 1), nullptr)) return 0;
        break;
    case KX_TYPE_EDGESNAKE:
    case KX_TYPE_UVSNAKE: {
        // On a surface of revolution, along a meridian circle: a constant u.
        kx_OBJ surf = kx_GetObjectHost1(o, 2);
        if (!surf || kx_GetObjectType(surf) != KX_TYPE_REVSURF || !identityRelabel(surf)) return 0;
        if (std::fabs(real(surf, 0) - real(surf, 1)) > 360.0) return 0;
        int32_t k = 0;
        kx_GetObjectInt(o, 2, &k);
        const int ak = std::abs(int(k));
        if (kx_GetObjectType(o) == KX_TYPE_EDGESNAKE ? (ak != 2 && ak != 4) : ak != 1) return 0;
        break;
    }
    default:
        return 0;
    }
    // The snake's own points in space are the surface points at its (u, v).
    const double ts[3] = {0.25, 0.5, 0.75};
    double P[9];
    if (!kx_EvalCurve(o, ts, 3, 0, 0, P)) return 0;
    double M[3], w[3], z[3];
    for (int c = 0; c < 3; ++c) {
        M[c] = 0.5 * (P[c] + P[6 + c]);
        w[c] = M[c] - P[c];
        z[c] = M[c] - P[3 + c];
    }
    const double d = std::sqrt(dot3(w, w)), e = std::sqrt(dot3(z, z));
    // Points on one line up to the rounding of the coordinates (an arc built
    // on collinear points is its straight chord) are no arc: the rounding
    // would give it a radius of 1e15 model sizes in any direction.
    const double size = kx_GetModelSize(kx_GetObjectModel(o));
    if (!(e > 1e-12 * std::fmax(d, std::isfinite(size) ? size : 0.0))) return 0;
    if (!arc) return 1;
    const double R = (e * e + d * d) / (2.0 * e);
    double axes[9];
    kx_FrameBy3Pts(M, P + 3, P + 6, axes);
    std::memcpy(arc->axes, axes, sizeof axes);
    for (int c = 0; c < 3; ++c) arc->centre[c] = M[c] - (R - e) * axes[c];
    // The quarter sweep seen from the centre: past a half circle between the
    // first and last quarter point R - e turns negative (and for a full
    // circle it is 0 up to rounding), where the angle is beyond 90 degrees,
    // not its supplement with the sign turned.
    const double m = std::atan2(d, R - e) * 57.29577951308232;
    arc->radius = R;
    arc->startAngle = -2.0 * m;
    arc->endAngle = 2.0 * m;
    return 1;
}

void kx_CopyCircularArc(s_CircularArc *dst, const s_CircularArc *src) { *dst = *src; }

int kx_ExactArcLength(kx_OBJ o, double *length) {
    double a[3], b[3];
    if (!o || kx_ResolveLSObject(&o, 0) != 0 || !o) return 0; // a pick: the length of what it selects
    // A curve that cannot be evaluated has no length, though its
    // construction would give one (a copy of an arc in a plane in error).
    if (!kx_ForceValidTable(o)) return 0;
    if (kx_IsCurveLogicalUniformLine(o, a, b)) {
        *length = std::sqrt(kxa::dist2(a, b));
        return 1;
    }
    if (kx_GetObjectClass(o) != KX_CLASS_CURVE || !identityRelabel(o)) return 0;
    switch (kx_GetObjectType(o)) {
    case KX_TYPE_ARC:
    case KX_TYPE_RADIUSARC: {
        kx_ArcData arc;
        std::memset(&arc, 0, sizeof arc);
        if (!kx_BuildArcData(o, kx_GetModelSize(kx_GetObjectModel(o)) * 1e-12, &arc)) return 0;
        *length = arc.length;
        return 1;
    }
    case KX_TYPE_HELIX: {
        double p[3], r = 0, L = 0;
        if (!kx_EvalPoint(support(o, 1), p) || !axisOf(support(o, 2), p, &r, &L)) return 0;
        // A helix turned the other way is as long.
        const double rise = real(o, 0), turn = std::fabs(real(o, 1));
        *length = std::sqrt(rise * rise + 1.0) * 2.0 * M_PI * r * turn / 360.0;
        return 1;
    }
    case KX_TYPE_HELIX2: {
        double p[3], r = 0, L = 0;
        if (support(o, 3) != kx_DEFAULTOBJECT) return 0;
        if (!kx_EvalPoint(support(o, 1), p) || !axisOf(support(o, 2), p, &r, &L)) return 0;
        const double c = 2.0 * M_PI * r * real(o, 0) / 360.0;
        *length = std::sqrt(c * c + L * L);
        return 1;
    }
    case KX_TYPE_MIRRCURVE:
    case KX_TYPE_ROTATCURVE:
        return kx_ExactArcLength(support(o, 1), length);
    case KX_TYPE_COPYCURVE: {
        double s = 0, L = 0;
        if (!uniformScale(o, &s) || !kx_ExactArcLength(support(o, 1), &L)) return 0;
        *length = std::fabs(s) * L; // a negative factor reflects through a point
        return 1;
    }
    default:
        return 0;
    }
}

int kx_CurvatureCenter(kx_OBJ curve, double t, double centre[3]) {
    const double ts[3] = {t - 0.01, t, t + 0.01};
    double r[18];
    if (!kx_EvalCurve(curve, ts, 3, 0, 1, r)) return KX_ERR_SUPPORT_IN_ERROR;
    const double *P = r + 6, *V = r + 9;
    double A[3];
    for (int c = 0; c < 3; ++c) A[c] = (r[15 + c] - r[3 + c]) / 0.02;
    const double modelSize = kx_GetModelSize(kx_GetObjectModel(curve));
    const double size = modelSize > 0.0 && std::isfinite(modelSize) ? modelSize : 1.0;
    const double tol = modelSize * 1e-12;
    const double v2 = dot3(V, V), va = dot3(V, A);
    if (v2 < tol * tol) return KX_ERR_CENTERPOINT_ZERO_VELOCITY;
    const double k2 = (v2 * dot3(A, A) - va * va) / (v2 * v2 * v2);
    // Straight: a radius beyond 1e12 model sizes, judged in the model's
    // unit (the curvature's square has the inverse square of that unit).
    if (!(k2 * size * size >= 1e-24)) return KX_ERR_CENTERPOINT_STRAIGHT;
    for (int c = 0; c < 3; ++c) centre[c] = P[c] + (v2 * A[c] - va * V[c]) / (k2 * v2 * v2);
    return 0;
}

int kx_IsFrameParallelToGlobal(kx_OBJ o) {
    if (!o) return 0;
    if (o == kx_DEFAULTOBJECT || kx_GetObjectClass(o) == KX_CLASS_POINT) return 1;
    if (kx_GetObjectClass(o) != KX_CLASS_FRAME) return 0;
    double origin[3], axes[9];
    if (!kx_EvalFrame(o, origin, axes)) return 0;
    for (int i = 0; i < 9; ++i)
        if (std::fabs(axes[i] - (i % 4 == 0 ? 1.0 : 0.0)) > 1e-12) return 0;
    return 1;
}

} // extern "C"
