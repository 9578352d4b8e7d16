// Transforms of objects and models: the three record builders, the rule of
// each entity type that stores length-valued numbers, the appliers over a
// list and a model, and the placing of objects given in a frame.
//
// An object is never re-fitted: its literal defining numbers are rewritten
// and its dependents follow through their supports on the next evaluation.
// A number supplied by a Real support is left alone. A type without a rule,
// or a rule whose conditions fail (a non-literal coordinate, a frame or curve
// that does not evaluate, a plane not parallel to an axis), leaves the object
// unchanged and counts as no change.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/transform_services.h"
#include "kxkernel/access.h"
#include "kxkernel/attributes.h"
#include "kxkernel/analysis.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/formula.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/transforms.h"
#include "kxkernel/undo.h"
#include "kxkernel/vecmath.h"

namespace {

constexpr double kZero = 1e-12;

struct Reals {
    double v[3] = {0, 0, 0};
    bool literal[3] = {false, false, false};
    bool all = false;
    int count = 0; // literal ones
};

bool readReal(kx_OBJ o, int n, double *v, bool *literal) {
    int32_t dims = 0;
    int lit = 0;
    if (kx_GetObjectUnitedReal(o, n, v, &dims, &lit) != 0) return false;
    *literal = lit != 0;
    return true;
}

// The reals first .. first + k - 1 (k at most 3); false when one cannot be read.
bool readReals(kx_OBJ o, int first, int k, Reals &r) {
    r.count = 0;
    for (int i = 0; i < k; ++i) {
        if (!readReal(o, first + i, &r.v[i], &r.literal[i])) return false;
        if (r.literal[i]) ++r.count;
    }
    r.all = r.count == k;
    return true;
}

// Stores a literal; a magnitude below 1e-12 becomes exactly 0.
void store(kx_OBJ o, int n, double v) { kx_SetObjectReal(o, n, std::fabs(v) < kZero ? 0.0 : v); }

// Writes back the literal reals among first .. first + k - 1.
bool storeLiterals(kx_OBJ o, int first, int k, const Reals &r) {
    bool any = false;
    for (int i = 0; i < k; ++i)
        if (r.literal[i]) {
            store(o, first + i, r.v[i]);
            any = true;
        }
    return any;
}

kx_OBJ supportAt(kx_OBJ o, int n) {
    kx_OBJ s = nullptr;
    return kx_GetObjectUnrealSup(o, n, &s) == 0 ? s : nullptr;
}

int intAt(kx_OBJ o, int n, int fallback) {
    int32_t v = 0;
    return kx_GetObjectInt(o, n, &v) == 0 ? int(v) : fallback;
}

bool isDefault(kx_OBJ o) { return o == nullptr || o == kx_DEFAULTOBJECT; }

void pointRule(const s_XForm &x, double p[3]) {
    switch (x.kind) {
    case KX_XFORM_SCALING:
        for (int i = 0; i < 3; ++i) p[i] *= x.u.scaling.factor[i];
        break;
    case KX_XFORM_TRANSLATION:
        for (int i = 0; i < 3; ++i) p[i] += x.u.translation.offset[i];
        break;
    case KX_XFORM_ROTATION:
        kx_TransformPt(p, x.u.rotation.M, x.u.rotation.centre, p);
        break;
    default:
        break;
    }
}

// A direction (no centre, no offset): scaled by the factors or rotated by M.
void vectorRule(const s_XForm &x, double v[3]) {
    if (x.kind == KX_XFORM_SCALING)
        for (int i = 0; i < 3; ++i) v[i] *= x.u.scaling.factor[i];
    else if (x.kind == KX_XFORM_ROTATION)
        kx_MultVectByMx(x.u.rotation.M, v, v);
}

// A frame vector v scaled along the world axes: v <- F (S (F^-1 v)), the
// frame's axes F by rows (orthonormal, so F^-1 is its transpose).
bool scaleInFrame(const s_XForm &x, kx_OBJ frame, double v[3]) {
    if (x.u.scaling.uniform) {
        for (int i = 0; i < 3; ++i) v[i] *= x.u.scaling.factor[i];
        return true;
    }
    double origin[3], F[9];
    if (!kx_EvalFrame(frame, origin, F)) return false;
    double Ft[9];
    std::memcpy(Ft, F, sizeof F);
    kx_InvRotMx(Ft);
    double w[3];
    kx_MultVectByMx(Ft, v, w);
    for (int i = 0; i < 3; ++i) w[i] *= x.u.scaling.factor[i];
    kx_MultVectByMx(F, w, v);
    return true;
}

// AbsPoint, and the translation and rotation of other point triples.
int absPoint(const s_XForm &x, kx_OBJ o, int first) {
    Reals r;
    if (!readReals(o, first, 3, r)) return 0;
    if (x.kind == KX_XFORM_SCALING && x.u.scaling.uniform) {
        if (r.count == 0) return 0;
        for (int i = 0; i < 3; ++i) r.v[i] *= x.u.scaling.factor[i];
        return storeLiterals(o, first, 3, r) ? 1 : 0;
    }
    if (!r.all) return 0;
    pointRule(x, r.v);
    return storeLiterals(o, first, 3, r) ? 1 : 0;
}

int relPoint(const s_XForm &x, kx_OBJ o, int first) {
    if (x.kind == KX_XFORM_SCALING) return absPoint(x, o, first);
    if (x.kind != KX_XFORM_ROTATION) return 0; // the base point moves the point
    Reals r;
    if (!readReals(o, first, 3, r) || !r.all) return 0;
    vectorRule(x, r.v);
    return storeLiterals(o, first, 3, r) ? 1 : 0;
}

// FrameAbsPt, FrameRelPt: the frame vector scaled along the world axes.
int frameVector(const s_XForm &x, kx_OBJ o, kx_OBJ frame, int first) {
    if (x.kind != KX_XFORM_SCALING) return 0;
    Reals r;
    if (!readReals(o, first, 3, r)) return 0;
    if (!(r.all || (x.u.scaling.uniform && r.count > 0))) return 0;
    if (!scaleInFrame(x, frame, r.v)) return 0;
    return storeLiterals(o, first, 3, r) ? 1 : 0;
}

// FramePoint: on a real frame as FrameAbsPt; on the default frame as
// AbsPoint (default point) or RelPoint (a point support).
int framePoint(const s_XForm &x, kx_OBJ o) {
    kx_OBJ frame = supportAt(o, 0), point = supportAt(o, 1);
    if (!isDefault(frame)) return frameVector(x, o, frame, 0);
    return isDefault(point) ? absPoint(x, o, 0) : relPoint(x, o, 0);
}

// PolarPoint: the angles and distance as a frame vector, scaled.
int polarPoint(const s_XForm &x, kx_OBJ o) {
    if (x.kind != KX_XFORM_SCALING) return 0;
    Reals r;
    if (!readReals(o, 0, 3, r)) return 0;
    if (!(r.all || (x.u.scaling.uniform && r.count > 0))) return 0;
    double v[3];
    kx_Polar2Cartesian(r.v[0], r.v[1], r.v[2], v);
    if (!scaleInFrame(x, supportAt(o, 0), v)) return 0;
    kx_Cartesian2Polar(v, &r.v[0], &r.v[1], &r.v[2]);
    return storeLiterals(o, 0, 3, r) ? 1 : 0;
}

int polarRelPoint(const s_XForm &x, kx_OBJ o) {
    Reals r;
    if (x.kind == KX_XFORM_TRANSLATION || !readReals(o, 0, 3, r)) return 0;
    if (r.all) {
        double v[3];
        kx_Polar2Cartesian(r.v[0], r.v[1], r.v[2], v);
        vectorRule(x, v);
        kx_Cartesian2Polar(v, &r.v[0], &r.v[1], &r.v[2]);
        return storeLiterals(o, 0, 3, r) ? 1 : 0;
    }
    if (x.kind == KX_XFORM_SCALING && x.u.scaling.uniform && r.literal[2]) {
        store(o, 2, r.v[2] * x.u.scaling.sizeScale);
        return 1;
    }
    return 0;
}

// OffsetPt, TanPoint: the distance along the unit direction d from the
// support point to the point, scaled by sum d_i^2 f_i.
int offsetDistance(const s_XForm &x, kx_OBJ o) {
    if (x.kind != KX_XFORM_SCALING) return 0;
    double dist = 0;
    bool literal = false;
    if (!readReal(o, 0, &dist, &literal) || !literal || dist == 0.0) return 0;
    double base[3], p[3];
    if (!kx_EvalPoint(supportAt(o, 0), base) || !kx_EvalPoint(o, p)) return 0;
    double d[3] = {p[0] - base[0], p[1] - base[1], p[2] - base[2]};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (len == 0.0) return 0;
    double f = 0;
    for (int i = 0; i < 3; ++i) f += (d[i] / len) * (d[i] / len) * x.u.scaling.factor[i];
    store(o, 0, dist * f);
    return 1;
}

// ArcLenBead, ArcLenRing: the arc length from the support bead (or the
// curve's start) measured again on the scaled curve, the integral of
// |S x'(t)| over the bead's stretch by Gauss-Legendre quadrature over
// even sub-intervals. (Chords through a few samples would fall short on a
// bending curve, and the bead would no longer sit at its parameter.)
int arcLength(const s_XForm &x, kx_OBJ o) {
    if (x.kind != KX_XFORM_SCALING) return 0;
    double len = 0;
    bool literal = false;
    if (!readReal(o, 0, &len, &literal) || !literal) return 0;
    if (x.u.scaling.uniform) {
        store(o, 0, len * x.u.scaling.sizeScale);
        return 1;
    }
    kx_OBJ host = nullptr;
    double t = 0, t0 = 0;
    if (!kx_EvalBead(o, &host, &t) || !host) return 0;
    kx_OBJ base = supportAt(o, 0);
    const int baseClass = base ? kx_GetObjectClass(base) : 0;
    if (base && baseClass == KX_CLASS_POINT) {
        kx_OBJ baseHost = nullptr;
        if (!kx_EvalBead(base, &baseHost, &t0)) return 0;
    }
    constexpr int kSpans = 64, kNodes = 4;
    const double node[kNodes] = {-0.8611363115940526, -0.3399810435848563, 0.3399810435848563,
                                 0.8611363115940526};
    const double weight[kNodes] = {0.3478548451374538, 0.6521451548625461, 0.6521451548625461,
                                   0.3478548451374538};
    const double h = (t - t0) / kSpans;
    std::vector<double> params(size_t(kSpans * kNodes)), out(size_t(kSpans * kNodes) * 6);
    for (int i = 0; i < kSpans; ++i)
        for (int k = 0; k < kNodes; ++k)
            params[size_t(i * kNodes + k)] = t0 + h * (i + 0.5 * (1.0 + node[k]));
    if (!kx_EvalCurve(host, params.data(), kSpans * kNodes, 0, 1, out.data())) return 0;
    double sum = 0;
    for (int i = 0; i < kSpans; ++i)
        for (int k = 0; k < kNodes; ++k) {
            const double *d1 = &out[size_t(i * kNodes + k) * 6 + 3];
            double s2 = 0;
            for (int c = 0; c < 3; ++c) {
                const double dc = d1[c] * x.u.scaling.factor[c];
                s2 += dc * dc;
            }
            sum += weight[k] * std::sqrt(s2);
        }
    store(o, 0, 0.5 * h * sum);
    return 1;
}

// XYZBead, XYZRing, TMXYZRing: one coordinate along the axis of the first
// integer, in the frame of the second support from the point of the third.
int xyzValue(const s_XForm &x, kx_OBJ o) {
    const int a = intAt(o, 0, 0);
    if (a < 1 || a > 3) return 0;
    double v = 0;
    bool literal = false;
    if (!readReal(o, 0, &v, &literal) || !literal) return 0;
    kx_OBJ frame = supportAt(o, 1), point = supportAt(o, 2);
    if (x.kind == KX_XFORM_SCALING) {
        if (!(x.u.scaling.uniform || kx_IsFrameParallelToGlobal(frame ? frame : kx_DEFAULTOBJECT))) return 0;
        store(o, 0, v * x.u.scaling.factor[a - 1]);
        return 1;
    }
    if (x.kind == KX_XFORM_TRANSLATION) {
        if (!isDefault(point) || !kx_IsFrameParallelToGlobal(frame ? frame : kx_DEFAULTOBJECT)) return 0;
        store(o, 0, v + x.u.translation.offset[a - 1]);
        return 1;
    }
    return 0;
}

// XYZMagnet: two coordinates across the axis of the first integer.
int xyzMagnet(const s_XForm &x, kx_OBJ o) {
    const int a = intAt(o, 0, 0);
    if (a < 1 || a > 3 || x.kind == KX_XFORM_ROTATION) return 0;
    const int axes[2] = {a % 3, (a + 1) % 3}; // 1: (y, z), 2: (z, x), 3: (x, y), counted from 0
    Reals r;
    if (!readReals(o, 0, 2, r)) return 0;
    kx_OBJ frame = supportAt(o, 1), point = supportAt(o, 2);
    const bool parallel = kx_IsFrameParallelToGlobal(frame ? frame : kx_DEFAULTOBJECT) != 0;
    if (x.kind == KX_XFORM_SCALING) {
        const bool uniform = x.u.scaling.uniform != 0;
        if (!(r.all || (uniform && r.count > 0)) || !(parallel || uniform)) return 0;
        for (int i = 0; i < 2; ++i) r.v[i] *= x.u.scaling.factor[axes[i]];
    } else {
        if (!r.all || !parallel || !isDefault(point)) return 0;
        for (int i = 0; i < 2; ++i) r.v[i] += x.u.translation.offset[axes[i]];
    }
    return storeLiterals(o, 0, 2, r) ? 1 : 0;
}

// The first real, a tolerance held as a base-10 exponent. A negative
// uniform factor (a point reflection) changes no size: its magnitude is used.
int logTolerance(const s_XForm &x, kx_OBJ o) {
    const double s = std::fabs(x.u.scaling.sizeScale);
    double v = 0;
    bool literal = false;
    if (x.kind != KX_XFORM_SCALING || s == 0.0 || !readReal(o, 0, &v, &literal) || !literal) return 0;
    store(o, 0, v + std::log10(s));
    return 1;
}

// The given reals (all when count < 0), each when literal, times the size
// scale, or its magnitude for a number whose sign picks a side of the
// supports themselves (which a point reflection carries along).
int sizeScaled(const s_XForm &x, kx_OBJ o, int count, bool magnitude = false) {
    if (x.kind != KX_XFORM_SCALING) return 0;
    const int n = kx_NRealsAndRealSups(o);
    if (count < 0 || count > n) count = n;
    const double f = magnitude ? std::fabs(x.u.scaling.sizeScale) : x.u.scaling.sizeScale;
    bool any = false;
    for (int i = 0; i < count; ++i) {
        double v = 0;
        bool literal = false;
        if (!readReal(o, i, &v, &literal) || !literal) continue;
        store(o, i, v * f);
        any = true;
    }
    return any ? 1 : 0;
}

int geoSnake(const s_XForm &x, kx_OBJ o) {
    double v = 0;
    bool literal = false;
    if (x.kind != KX_XFORM_SCALING || !(x.u.scaling.sizeScale > 1e-6) || !readReal(o, 0, &v, &literal) ||
        !literal)
        return 0;
    store(o, 0, v / x.u.scaling.sizeScale);
    return 1;
}

// The factors of a graph's numbers across an axis a (1 to 3): with b and c the
// next two axes, even positions take f_b / f_a and odd ones f_c / f_a; the
// mode divides once more by f_a: 0 all, 1 the second half, 2 the first half,
// 3 none. False for a zero f_a or an axis or mode out of range.
bool graphFactors(const s_XForm &x, int a, int mode, int n, std::vector<double> &f) {
    if (a < 1 || a > 3 || mode < 0 || mode > 3) return false;
    const double *fs = x.u.scaling.factor;
    const int ia = a - 1, ib = (ia + 1) % 3, ic = (ib + 1) % 3;
    if (fs[ia] == 0.0) return false;
    f.assign(size_t(n), 0.0);
    for (int i = 0; i < n; ++i) {
        f[size_t(i)] = (i % 2 == 0 ? fs[ib] : fs[ic]) / fs[ia];
        const bool second = 2 * i >= n;
        if (mode == 0 || (mode == 1 && second) || (mode == 2 && !second)) f[size_t(i)] /= fs[ia];
    }
    return true;
}

int graphScaled(const s_XForm &x, kx_OBJ o, int a, int mode, int count) {
    const int n = kx_NRealsAndRealSups(o);
    if (count < 0 || count > n) count = n;
    std::vector<double> f;
    if (!graphFactors(x, a, mode, count, f)) return 0;
    bool any = false;
    for (int i = 0; i < count; ++i) {
        double v = 0;
        bool literal = false;
        if (!readReal(o, i, &v, &literal) || !literal) continue;
        store(o, i, v * f[size_t(i)]);
        any = true;
    }
    return any ? 1 : 0;
}

// XCurve: four literal reals across the axis of integer 2, mode integer 3.
int xCurve(const s_XForm &x, kx_OBJ o) {
    if (x.kind != KX_XFORM_SCALING) return 0;
    Reals r;
    if (!readReals(o, 0, 3, r) || !r.all) return 0;
    double v4 = 0;
    bool lit4 = false;
    if (!readReal(o, 3, &v4, &lit4) || !lit4) return 0;
    return graphScaled(x, o, intAt(o, 2, 0), intAt(o, 3, -1), 4);
}

// XLoftSurf: each of its four graphs that serves it alone is rescaled as an
// XCurve's numbers are.
int xLoftSurf(const s_XForm &x, kx_OBJ o) {
    if (x.kind != KX_XFORM_SCALING) return 0;
    const int a = intAt(o, 5, 0), mode = intAt(o, 6, -1);
    int changed = 0;
    for (int g = 1; g <= 4; ++g) {
        kx_OBJ graph = supportAt(o, g);
        if (!graph || graph == kx_UNIFORM_OBJECT || kx_IsSystemObject(graph) || kx_NDependents(graph) != 1)
            continue;
        changed |= graphScaled(x, graph, a, mode, -1);
    }
    return changed;
}

// The axis (0 to 2) a plane's normal lies along, or -1.
int planeAxis(kx_OBJ plane) {
    double p[3], n[3];
    if (!plane || !kx_EvalPlane(plane, p, n)) return -1;
    const double len2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    if (len2 == 0.0) return -1;
    for (int i = 0; i < 3; ++i)
        if (n[i] * n[i] / len2 >= 1.0 - kZero) return i;
    return -1;
}

int contours(const s_XForm &x, kx_OBJ o) {
    if (x.kind != KX_XFORM_SCALING) return 0;
    if (x.u.scaling.uniform) return sizeScaled(x, o, 2);
    const int i = planeAxis(supportAt(o, 0));
    if (i < 0) return 0;
    Reals r;
    if (!readReals(o, 0, 2, r)) return 0;
    for (int k = 0; k < 2; ++k) r.v[k] *= x.u.scaling.factor[i];
    return storeLiterals(o, 0, 2, r) ? 1 : 0;
}

// XContours, YContours, ZContours and XPlane, YPlane, ZPlane: positions
// along the type's axis.
int axisValues(const s_XForm &x, kx_OBJ o, int axis, int count) {
    if (x.kind == KX_XFORM_ROTATION) return 0;
    Reals r;
    if (!readReals(o, 0, count, r) || r.count == 0) return 0;
    if (x.kind == KX_XFORM_SCALING) {
        for (int k = 0; k < count; ++k) r.v[k] *= x.u.scaling.factor[axis];
        return storeLiterals(o, 0, count, r) ? 1 : 0;
    }
    if (!r.literal[0]) return 0;
    store(o, 0, r.v[0] + x.u.translation.offset[axis]);
    return 1;
}

int offsetPlane(const s_XForm &x, kx_OBJ o) {
    if (x.kind != KX_XFORM_SCALING) return 0;
    double v = 0;
    bool literal = false;
    if (!readReal(o, 0, &v, &literal) || !literal) return 0;
    int i = 0;
    if (!x.u.scaling.uniform && (i = planeAxis(o)) < 0) return 0;
    store(o, 0, v * x.u.scaling.factor[i]);
    return 1;
}

// Variable: value and finite bounds times the size scale to the power of
// the length dimension of its unit.
int variable(const s_XForm &x, kx_OBJ o) {
    if (x.kind != KX_XFORM_SCALING || !x.u.scaling.uniform) return 0;
    s_UnitDimensions dims{};
    if (kx_GetRealUnitDimensions(o, &dims) != 0 || dims.power[0] == 0) return 0;
    const double f = std::pow(x.u.scaling.sizeScale, dims.power[0]);
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        double v = 0;
        bool literal = false;
        if (!readReal(o, i, &v, &literal) || !literal) continue;
        if ((i == 1 && v == -DBL_MAX) || (i == 2 && v == DBL_MAX)) continue; // an open bound stays open
        store(o, i, v * f);
        any = true;
    }
    return any ? 1 : 0;
}

// LtTriMesh and LtNURBSurf: point triples from real `first`, `count` of them,
// `stride` reals apart, in the frame of support 0. The object places each
// triple x at F's origin + F^T (D x), D the diagonal of its first three
// reals (its own scales), so the rules act on D x and the result is taken
// back through D: a shift or a turn of the placed points, or a scaling in
// a turned frame, is not one of the stored triples when D is not 1. An
// even scaling commutes with D and acts on the triples directly.
int pointTriples(const s_XForm &x, kx_OBJ o, int first, int count, int stride) {
    kx_OBJ frame = supportAt(o, 0);
    const bool world = isDefault(frame);
    if (!world && x.kind != KX_XFORM_SCALING) return 0;
    const bool uniform = x.kind == KX_XFORM_SCALING && x.u.scaling.uniform;
    double origin[3], F[9];
    if (!world && !uniform && !kx_EvalFrame(frame, origin, F)) return 0;
    double own[3] = {1, 1, 1};
    bool literal = false;
    for (int i = 0; i < 3; ++i)
        if (!readReal(o, i, &own[i], &literal)) return 0;
    const bool unitScales = own[0] == 1.0 && own[1] == 1.0 && own[2] == 1.0;
    const bool diagonal = uniform || (world && x.kind == KX_XFORM_SCALING);
    if (!diagonal && !unitScales && (own[0] == 0.0 || own[1] == 0.0 || own[2] == 0.0)) return 0;
    std::vector<Reals> triples(size_t(count > 0 ? count : 0));
    for (int k = 0; k < count; ++k) {
        if (!readReals(o, first + k * stride, 3, triples[size_t(k)])) return 0;
        if (!uniform && !triples[size_t(k)].all) return 0;
    }
    bool any = false;
    for (int k = 0; k < count; ++k) {
        Reals &r = triples[size_t(k)];
        if (diagonal) {
            for (int i = 0; i < 3; ++i) r.v[i] *= x.u.scaling.factor[i];
        } else {
            if (!unitScales)
                for (int i = 0; i < 3; ++i) r.v[i] *= own[i];
            if (world)
                pointRule(x, r.v);
            else
                scaleInFrame(x, frame, r.v);
            if (!unitScales)
                for (int i = 0; i < 3; ++i) r.v[i] /= own[i];
        }
        any |= storeLiterals(o, first + k * stride, 3, r);
    }
    return any ? 1 : 0;
}

int listSize(kx_OBJ o, int list) {
    int32_t n = 0;
    return kx_GetObjectVLListSize(o, list, &n) == 0 ? int(n) : 0;
}

int transformObject(const s_XForm &x, kx_OBJ o) {
    if (!o || kx_IsSystemObject(o)) return 0;
    const bool scaling = x.kind == KX_XFORM_SCALING;
    switch (kx_GetObjectType(o)) {
    case KX_TYPE_ABSPOINT:
        return absPoint(x, o, 0);
    case KX_TYPE_RELPOINT:
        return relPoint(x, o, 0);
    case KX_TYPE_FRAMEPOINT:
        return framePoint(x, o);
    case KX_TYPE_FRAMEABSPT:
    case KX_TYPE_FRAMERELPT:
        return frameVector(x, o, supportAt(o, 0), 0);
    case KX_TYPE_POLARPOINT:
        return polarPoint(x, o);
    case KX_TYPE_POLARRELPT:
        return polarRelPoint(x, o);
    case KX_TYPE_OFFSETPT:
    case KX_TYPE_TANPOINT:
        return offsetDistance(x, o);
    case KX_TYPE_ARCLENBEAD:
    case KX_TYPE_ARCLENRING:
        return arcLength(x, o);
    case KX_TYPE_XYZBEAD:
    case KX_TYPE_XYZRING:
    case KX_TYPE_TMXYZRING:
        return xyzValue(x, o);
    case KX_TYPE_XYZMAGNET:
        return xyzMagnet(x, o);
    case KX_TYPE_SOLVESET:
    case KX_TYPE_INTBEAD2:
    case KX_TYPE_BFITCURVE:
    case KX_TYPE_NUBFITCURVE:
    case KX_TYPE_CONTOURCURV:
    case KX_TYPE_BFITSURF:
    case KX_TYPE_NUBFITSURF:
    case KX_TYPE_COMPSURF:
    case KX_TYPE_BREPSOLID:
    case KX_TYPE_POLYTRIMESH:
        return logTolerance(x, o);
    case KX_TYPE_RADIUSARC: // the sign of the radius picks the side of the chord its points give
        return sizeScaled(x, o, 1, true);
    case KX_TYPE_BLENDSURF2:
    case KX_TYPE_RBFILLET:
        return sizeScaled(x, o, 1);
    case KX_TYPE_SUPERBLEND:
    case KX_TYPE_OFFSETSURF:
        return sizeScaled(x, o, -1);
    case KX_TYPE_INTPOINT: // the offsets of its three planes or surfaces
        return sizeScaled(x, o, 3);
    case KX_TYPE_OFFSETCURV:
        return sizeScaled(x, o, 2);
    case KX_TYPE_GEOSNAKE:
        return geoSnake(x, o);
    case KX_TYPE_XCURVE:
        return xCurve(x, o);
    case KX_TYPE_XLOFTSURF:
        return xLoftSurf(x, o);
    case KX_TYPE_CONTOURS:
        return contours(x, o);
    case KX_TYPE_XCONTOURS:
        return axisValues(x, o, 0, 2);
    case KX_TYPE_YCONTOURS:
        return axisValues(x, o, 1, 2);
    case KX_TYPE_ZCONTOURS:
        return axisValues(x, o, 2, 2);
    case KX_TYPE_XPLANE:
        return axisValues(x, o, 0, 1);
    case KX_TYPE_YPLANE:
        return axisValues(x, o, 1, 1);
    case KX_TYPE_ZPLANE:
        return axisValues(x, o, 2, 1);
    case KX_TYPE_OFFSETPLANE:
        return offsetPlane(x, o);
    case KX_TYPE_VARIABLE:
        return variable(x, o);
    case KX_TYPE_LTTRIMESH:
        return pointTriples(x, o, 3, listSize(o, 0), 3);
    case KX_TYPE_LTNURBSURF:
        return pointTriples(x, o, listSize(o, 0) + listSize(o, 1) + 3, listSize(o, 2), 4);
    default:
        (void)scaling;
        return 0;
    }
}

int transformList(const s_XForm &x, const std::vector<kx_OBJ> &objects) {
    int changed = 0;
    for (kx_OBJ o : objects)
        if (transformObject(x, o)) changed = 1;
    return changed;
}

std::vector<kx_OBJ> copyOf(const SDAH *list) {
    std::vector<kx_OBJ> out;
    if (list && list->count > 0 && list->data) out.assign(list->data, list->data + list->count);
    return out;
}

int frameXform(const std::vector<kx_OBJ> &objects, const double factors[3], kx_OBJ frame) {
    double origin[3], F[9];
    if (!kx_EvalFrame(frame ? frame : kx_DEFAULTOBJECT, origin, F)) return 0;
    int changed = 0;
    s_XForm x{};
    // Rotation about the world origin by F^T, the identity for an angle of 0.
    x.kind = KX_XFORM_ROTATION;
    std::memcpy(x.u.rotation.M, F, sizeof F);
    kx_InvRotMx(x.u.rotation.M);
    double angle = 0, axis[3];
    kx_RotMx2AngleAxis(x.u.rotation.M, &angle, axis);
    x.identity = std::fabs(angle) < kZero ? 1 : 0;
    if (!x.identity) changed |= transformList(x, objects);
    // The scaling pass goes through whatever its builder answers: a zero size
    // scale (one factor 0) still scales the other axes, as the list applier
    // does with the same factors.
    kx_ScalingXForm(factors, &x);
    if (!x.identity) changed |= transformList(x, objects);
    if (!kx_TranslationXForm(origin, &x)) changed |= transformList(x, objects);
    return changed;
}

int scaleModel(kx_MODEL model, const double factors[3]) {
    s_XForm x{};
    kx_ScalingXForm(factors, &x);
    return kx_TransformModel(&x, model);
}

// Real n of o is put at 1 and the object scaled by 2 by its own rule: a
// length comes out as 2, a ratio or an angle as 1. Every literal real is
// put back as it was, with the journal held.
int realSizePower(kx_OBJ o, int n) {
    const int count = o ? kx_NRealsAndRealSups(o) : 0;
    if (n < 0 || n >= count) return -1;
    std::vector<double> was(size_t(count), 0.0);
    std::vector<char> literal(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        bool lit = false;
        if (readReal(o, i, &was[size_t(i)], &lit)) literal[size_t(i)] = lit ? 1 : 0;
    }
    if (!literal[size_t(n)]) return -1;
    const int journal = kx_UndoSuspend(1);
    int power = -1;
    if (kx_SetObjectReal(o, n, 1.0) == 0) {
        const double two[3] = {2, 2, 2};
        s_XForm x{};
        kx_ScalingXForm(two, &x);
        transformObject(x, o);
        double after = 0;
        bool lit = false;
        if (readReal(o, n, &after, &lit)) power = std::fabs(after - 2) < 1e-9 ? 1 : std::fabs(after - 1) < 1e-9 ? 0 : -1;
    }
    for (int i = 0; i < count; ++i)
        if (literal[size_t(i)]) kx_SetObjectReal(o, i, was[size_t(i)]);
    kx_UndoSuspend(journal);
    return power;
}

// A frame that does not evaluate places the objects in the world frame, so
// that they are still scaled.
int placeObjects(const std::vector<kx_OBJ> &objects, const double factors[3], kx_OBJ frame) {
    double origin[3], F[9];
    if (!frame || !kx_EvalFrame(frame, origin, F)) frame = kx_DEFAULTOBJECT;
    return frameXform(objects, factors, frame);
}

// The model-level callers below this family (units conversion, component
// placing) reach the transforms through core's table.
const bool kInstalled = [] {
    kxi::TransformServices &s = kxi::transformServices();
    s.scaleModel = scaleModel;
    s.placeObjects = placeObjects;
    s.realSizePower = realSizePower;
    return true;
}();

} // namespace

extern "C" {

int kx_TranslationXForm(const double *offset, s_XForm *xform) {
    *xform = s_XForm{};
    xform->kind = KX_XFORM_TRANSLATION;
    for (int i = 0; i < 3; ++i) xform->u.translation.offset[i] = offset[i];
    xform->identity = (offset[0] == 0.0 && offset[1] == 0.0 && offset[2] == 0.0) ? 1 : 0;
    return xform->identity;
}

int kx_ScalingXForm(const double *factors, s_XForm *xform) {
    *xform = s_XForm{};
    xform->kind = KX_XFORM_SCALING;
    for (int i = 0; i < 3; ++i) xform->u.scaling.factor[i] = factors[i];
    xform->u.scaling.uniform = (factors[0] == factors[1] && factors[1] == factors[2]) ? 1 : 0;
    xform->u.scaling.sizeScale =
        xform->u.scaling.uniform ? factors[0] : std::cbrt(std::fabs(factors[0] * factors[1] * factors[2]));
    xform->identity = (factors[0] == 1.0 && factors[1] == 1.0 && factors[2] == 1.0) ? 1 : 0;
    return xform->u.scaling.sizeScale != 0.0 ? 1 : 0;
}

int kx_RotationXForm(const double *centre, const double *axis, double angle, s_XForm *xform) {
    *xform = s_XForm{};
    xform->kind = KX_XFORM_ROTATION;
    for (int i = 0; i < 3; ++i) xform->u.rotation.centre[i] = centre[i];
    const double t = angle / (2.0 * M_PI);
    xform->identity = std::fabs(t - std::floor(t + 0.5)) < kZero ? 1 : 0;
    if (!kx_RotMx(axis, angle, xform->u.rotation.M)) {
        kx_IdentityMx(xform->u.rotation.M);
        return 0;
    }
    return 1;
}

int kx_TransformObject(const s_XForm *xform, kx_OBJ object) {
    return xform ? transformObject(*xform, object) : 0;
}

int kx_TransformObjects(const s_XForm *xform, const SDAH *list) {
    if (!xform || xform->identity) return 0;
    return transformList(*xform, copyOf(list));
}

int kx_TransformModel(const s_XForm *xform, kx_MODEL model) {
    if (!xform || !model || xform->identity) return 0;
    if (xform->kind == KX_XFORM_SCALING) {
        // The model's tolerance and every object's own (set by the readers
        // of outside files on what they bring in) are lengths.
        const double f = std::fabs(xform->u.scaling.sizeScale);
        kx_SetModelTolerance(model, 0, kx_GetModelTolerance(model, 0) * f);
        s_AttributeDef *def = nullptr;
        if (f != 1.0 && kx_FindAttribute(model, "DistTol", &def) == 0 && def)
            for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
                double v = 0;
                if (kx_HasAttrInstance(o, def) == 0 && kx_GetDoubleAttribute(o, def, &v) == 0)
                    kx_SetDoubleAttribute(o, def, v * f);
            }
    }
    BBox box{};
    kx_GetModelBBox(model, 0, &box);
    std::vector<kx_OBJ> objects;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) objects.push_back(o);
    const int changed = transformList(*xform, objects);
    if (changed && box.valid) {
        pointRule(*xform, box.min);
        pointRule(*xform, box.max);
        for (int i = 0; i < 3; ++i)
            if (box.min[i] > box.max[i]) std::swap(box.min[i], box.max[i]);
        kx_SetModelBBox(model, &box);
    }
    return changed;
}

int kx_FrameXformObjects(const SDAH *list, const double *factors, kx_OBJ frame) {
    return frameXform(copyOf(list), factors, frame);
}

} // extern "C"
