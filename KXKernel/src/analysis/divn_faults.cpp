// Whether the subdivisions of derived objects fit those of the objects they
// are built on, and the gaps between the pieces of poly curves and the edge
// curves of blend surfaces.
#include "kxkernel/access.h"
#include "kxkernel/analysis.h"
#include "kxkernel/array.h"
#include "kxkernel/curves.h"
#include "kxkernel/dependency.h"
#include "kxkernel/derived.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/predicates.h"
#include "kxkernel/replace.h"

#include <cmath>
#include <vector>

#include "analysis/analysis_util.h"

namespace {

// Turns a failed lookup into null, so that callers need to test just the pointer. Supports are
// numbered from 0.
kx_OBJ support(kx_OBJ o, int n) {
    kx_OBJ s = nullptr;
    if (kx_GetObjectUnrealSup(o, n, &s) != 0) return nullptr;
    return s;
}

// Null and system objects count as neither curve nor surface. The checks below therefore pass over
// them or answer -1 instead of asking them for their divisions.
bool isCurve(kx_OBJ o) { return o && !kx_IsSystemObject(o) && kx_GetObjectClass(o) == KX_CLASS_CURVE; }
bool isSurface(kx_OBJ o) { return o && !kx_IsSystemObject(o) && kx_GetObjectClass(o) == KX_CLASS_SURFACE; }

// The count stays 0 if kx_CurvDivn sets nothing.
int curveCount(kx_OBJ c) {
    int n = 0;
    kx_CurvDivn(c, 0, &n);
    return n;
}

// The count in each direction is the product of the two numbers reported for it: 8 and 4 give 32.
// The fifth value is needed for the call but not used.
void surfaceCounts(kx_OBJ s, int &nu, int &nv) {
    int ud = 0, us = 0, vd = 0, vs = 0, fifth = 0;
    kx_SurfDivn(s, 0, &ud, &us, &vd, &vs, &fifth);
    nu = ud * us;
    nv = vd * vs;
}

// True when a count m does not divide evenly into n pieces of its own.
bool misfit(int base, int own) { return own <= 0 || base % own != 0; }

// A curve derived from a base curve fits when the base's count is a multiple
// of its own, or when the base is a uniformly parameterised straight line
// (any count then lands on it).
int derivedCurveFault(kx_OBJ obj, int n) {
    // For the curve types handled here the base is support 1. A base that is missing, a system
    // object or not a curve gives -1, meaning that no test applies.
    kx_OBJ base = support(obj, 1);
    if (!isCurve(base)) return -1;
    const int s = curveCount(base);
    // A base of 32 fits a curve of 8. A curve of 12 leaves a remainder of 8 and goes on to the
    // straight line test.
    if (s > 0 && !misfit(s, n)) return 0;
    if (s > 0) {
        kx::ScopedArray ts(kx_ARRAY_REAL), pts(kx_ARRAY_REAL);
        // One parameter for each division point of the base, 0 to s, so the line test sees the
        // same points that the base's own divisions give.
        kx_Redim(ts.get(), 1, 0, s);
        kx_FillParamList(0, 0.0, 1.0, ts.get());
        // The points array has the shape 0 to s, 0 to 0, 1 to 3. If it cannot be sized or the base
        // cannot be evaluated, the line test is skipped and the misfit stands.
        if (kx_Redim(pts.get(), 3, 0, s, 0, 0, 1, 3) == 0 && kx_Curve(base, ts.get(), 0, 0, pts.get())) {
            double a[4], b[4];
            // The tolerance is a millionth of the base's size, so the answer does not depend on
            // the scale of the model: a size of 2 allows 0.000002.
            if (kx_IsCurveUniformLine(pts.get(), kx_GetObjectSize(base) * 1e-6, a, b)) return 0;
        }
    }
    return 1;
}

// Gives 0 for a fit, 1 for a misfit and -1 where the type has no test or its base cannot be used.
int curveFault(kx_OBJ obj) {
    const int n = curveCount(obj);
    switch (kx_GetObjectType(obj)) {
    case KX_TYPE_RELCURVE:
    case KX_TYPE_BRELCURVE:
    case KX_TYPE_PROJCURVE:
    case KX_TYPE_MIRRCURVE:
    case KX_TYPE_ROTATCURVE:
    case KX_TYPE_COPYCURVE:
    case KX_TYPE_OFFSETCURV:
    case KX_TYPE_RELSNAKE:
    case KX_TYPE_COPYSNAKE:
    case KX_TYPE_PROJSNAKE:
    case KX_TYPE_PROJSNAKE2:
        return derivedCurveFault(obj, n);
    case KX_TYPE_EDGESNAKE:
    case KX_TYPE_UVSNAKE: {
        kx_OBJ host = support(obj, 1);
        // Support 1 of a KX_TYPE_UVSNAKE is not itself taken as the surface; the surface is looked
        // up as that support's host. For a KX_TYPE_EDGESNAKE support 1 is used directly.
        if (host && kx_GetObjectType(obj) == KX_TYPE_UVSNAKE) host = kx_GetObjectHost1(host, 2);
        if (!isSurface(host)) return -1;
        int nu = 0, nv = 0;
        surfaceCounts(host, nu, nv);
        int32_t which = 0;
        kx_GetObjectInt(obj, 2, &which);
        // An odd value compares the snake with the host's u count, an even one with its v count.
        // On a host of 32 by 12, a snake of 8 fits when the value is 1 but not when it is 2, since
        // 12 leaves 4.
        return misfit(which % 2 ? nu : nv, n) ? 1 : 0;
    }
    default:
        return -1;
    }
}

// Bit 1 when any curve among the supports first..last has a count that is
// not a multiple of nu.
int curvesAgainst(kx_OBJ obj, int first, int last, int nu) {
    // Supports that are not curves are skipped, and an empty range gives 0. With nu = 12, a curve
    // of 24 passes and one of 30 leaves 6, which ends the search with 1.
    for (int k = first; k <= last; ++k) {
        kx_OBJ c = support(obj, k);
        if (isCurve(c) && misfit(curveCount(c), nu)) return 1;
    }
    return 0;
}

// The result is a set of bits, 1 for a misfit in u and 2 for one in v, or -1 where no test
// applies.
int surfaceFault(kx_OBJ obj) {
    int nu = 0, nv = 0;
    surfaceCounts(obj, nu, nv);
    // Supports run from 0 to all - 1, which is why the open-ended ranges below stop at all - 1.
    const int all = kx_NUnrealSupports(obj);
    switch (kx_GetObjectType(obj)) {
    case KX_TYPE_REVSURF:
        return curvesAgainst(obj, 1, 1, nu);
    case KX_TYPE_TRANSURF:
        // Support 0 is held against u and support 1 against v. The shift moves the second answer
        // to bit 2, so misfits in both directions give 3.
        return curvesAgainst(obj, 0, 0, nu) | (curvesAgainst(obj, 1, 1, nv) << 1);
    case KX_TYPE_RULEDSURF:
    case KX_TYPE_ALOFTSURF:
    case KX_TYPE_BLOFTSURF:
    case KX_TYPE_CLOFTSURF:
    case KX_TYPE_FLOFTSURF:
    case KX_TYPE_BLISTER:
    case KX_TYPE_FILLET:
        return curvesAgainst(obj, 1, all - 1, nu);
    case KX_TYPE_XLOFTSURF:
        return curvesAgainst(obj, 5, all - 1, nu);
    case KX_TYPE_BLENDSURF:
    case KX_TYPE_BLENDSURF2:
    case KX_TYPE_SUPERBLEND:
        // Four edge curves, all held against u. For KX_TYPE_BLENDCTR the same four start one
        // support later.
        return curvesAgainst(obj, 2, 5, nu);
    case KX_TYPE_BLENDCTR:
        return curvesAgainst(obj, 3, 6, nu);
    case KX_TYPE_POLYSURF:
        return 0;
    case KX_TYPE_SWEEPSURF:
        // Coded like KX_TYPE_TRANSURF, but the curves are supports 1 and 2.
        return curvesAgainst(obj, 1, 1, nu) | (curvesAgainst(obj, 2, 2, nv) << 1);
    case KX_TYPE_RELSURF:
    case KX_TYPE_OFFSETSURF:
    case KX_TYPE_PROJSURF:
    case KX_TYPE_MIRRSURF:
    case KX_TYPE_ROTATSURF:
    case KX_TYPE_COPYSURF:
    case KX_TYPE_TRIMSURF: {
        kx_OBJ base = support(obj, 0);
        // Support 0 may be a point on a surface instead of the surface; its host is then the base.
        // A base of 32 by 16 under a surface of 8 by 6 gives 2, because 16 leaves 4 when divided
        // by 6.
        if (base && kx_GetObjectClass(base) == KX_CLASS_POINT) base = kx_GetObjectHost1(base, 2);
        if (!isSurface(base)) return -1;
        int bu = 0, bv = 0;
        surfaceCounts(base, bu, bv);
        return (misfit(bu, nu) ? 1 : 0) | (misfit(bv, nv) ? 2 : 0);
    }
    case KX_TYPE_DEGENSURF: {
        int32_t side = 0;
        kx_GetObjectInt(obj, 5, &side);
        kx_OBJ c = support(obj, 1);
        // No positive side or no curve leaves nothing to compare, which counts as a fit and not as
        // -1.
        if (side <= 0 || !isCurve(c)) return 0;
        return misfit(curveCount(c), side == 1 ? nu : nv) ? 1 : 0;
    }
    default:
        return -1;
    }
}

// Three counts, each the product of a pair of reported numbers; the seventh value is not used. The
// zeros matter when nothing is reported: an own count of 0 is then treated as a misfit.
void solidCounts(kx_OBJ o, int n[3]) {
    int d[7] = {0, 0, 0, 0, 0, 0, 0};
    kx_SolidDivn(o, 0, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6]);
    n[0] = d[0] * d[1];
    n[1] = d[2] * d[3];
    n[2] = d[4] * d[5];
}

// Bits 1, 2 and 4 stand for misfits in the three directions, gathered over all supports; -1 means
// that the type has no test.
int solidFault(kx_OBJ obj) {
    int n[3];
    solidCounts(obj, n);
    const int type = kx_GetObjectType(obj), all = kx_NUnrealSupports(obj);
    if (type != KX_TYPE_RULEDSOLID && type != KX_TYPE_BLOFTSOLID && type != KX_TYPE_COPYSOLID) return -1;
    int bits = 0;
    for (int k = 0; k < all; ++k) {
        kx_OBJ s = support(obj, k);
        if (!s || kx_IsSystemObject(s)) continue;
        // A copy is compared with its solid in all three directions. The other two types are
        // compared with their surfaces in the first two directions, so bit 4 can come just from a
        // copy: counts of 10 against 4 in the third direction set 1 << 2.
        if (type == KX_TYPE_COPYSOLID) {
            if (kx_GetObjectClass(s) != KX_CLASS_SOLID) continue;
            int m[3];
            solidCounts(s, m);
            for (int d = 0; d < 3; ++d)
                if (misfit(m[d], n[d])) bits |= 1 << d;
        } else if (isSurface(s)) {
            int bu = 0, bv = 0;
            surfaceCounts(s, bu, bv);
            if (misfit(bu, n[0])) bits |= 1;
            if (misfit(bv, n[1])) bits |= 2;
        }
    }
    return bits;
}

// The end points of a curve at 0 and 1 in the given direction.
bool curveEnds(kx_OBJ c, int reversed, double ends[2][3]) {
    // Order 0 asks for positions alone, three values a point, so out[0] to out[2] is the first end
    // and out[3] to out[5] the second. The ends are not written when the evaluation fails.
    const double ts[2] = {0.0, 1.0};
    double out[6];
    if (!kx_EvalCurve(c, ts, 2, reversed, 0, out)) return false;
    for (int e = 0; e < 2; ++e)
        for (int k = 0; k < 3; ++k)
            ends[e][k] = out[3 * e + k];
    return true;
}

} // namespace

extern "C" {

// A positive result is a set of misfit bits, 0 means that the divisions fit, and -1 covers a null
// object, a class without a test and a type without one.
int kx_ObjectDivnFaults(kx_OBJ obj) {
    if (!obj) return -1;
    switch (kx_GetObjectClass(obj)) {
    case KX_CLASS_CURVE:
        return curveFault(obj);
    case KX_CLASS_SURFACE:
        return surfaceFault(obj);
    case KX_CLASS_SOLID:
        return solidFault(obj);
    default:
        return -1;
    }
}

// The two lists run in parallel: codes entry i belongs to objects entry i. Both are emptied first,
// so results of an earlier call do not remain, and the return value is the number of misfits
// found.
int kx_DivnFaults(kx_MODEL model, SDAH *objects, SDAI *codes) {
    kx_RedimSDAH(objects, 0);
    kx_RedimSDAI(codes, 0);
    SDAH list{0, nullptr};
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
        const int cls = kx_GetObjectClass(o);
        if (cls == KX_CLASS_CURVE || cls == KX_CLASS_SURFACE || cls == KX_CLASS_SOLID) kx_AppendToSDAH(&list, o);
    }
    kx_TopologicalSort(&list);
    // Walks the sorted list from its end, so the results come out in the reverse of the order
    // kx_TopologicalSort gives.
    for (int i = list.count - 1; i >= 0; --i) {
        const int code = kx_ObjectDivnFaults(list.data[i]);
        // Drops the objects that fit and, with the same test, those that have no test (-1).
        if (code <= 0) continue;
        kx_AppendToSDAH(objects, list.data[i]);
        kx_AppendToSDAI(codes, code);
    }
    kx_RedimSDAH(&list, 0);
    return objects->count;
}

// Gap i lies between the end of component i and the start of component i + 1, counted from 1. On a
// result of 0 the largest gap stays 0 and the index 1. A single component succeeds without
// touching the gaps array.
int kx_PolyCurveGaps(kx_OBJ poly, s_Array *gaps, double *largest, int *index) {
    *largest = 0.0;
    *index = 1;
    const int type = poly ? kx_GetObjectType(poly) : -1;
    const bool snake = type == KX_TYPE_POLYSNAKE || type == KX_TYPE_POLYSNAKE2;
    if (!snake && type != KX_TYPE_POLYCURVE && type != KX_TYPE_POLYCURVE2) return 0;
    SDAH comps{0, nullptr};
    // The components start at support 1; support 0 is not one of them.
    for (int k = 1; k < kx_NUnrealSupports(poly); ++k) {
        kx_OBJ c = support(poly, k);
        if (c) kx_AppendToSDAH(&comps, c);
    }
    const int n = comps.count;
    SDAI rev{0, nullptr};
    int failing = 0;
    // Needed before measuring: a component may run against the direction of the whole, and the
    // flag in rev tells curveEnds which end comes first.
    kx_OrientPolyCurveComponents(snake ? 1 : 0, &comps, &rev, &failing);
    // Six values a component: its start at 6 * i and its end at 6 * i + 3.
    std::vector<double> ends(size_t(6 * n));
    bool ok = failing == 0 && rev.count == n;
    for (int i = 0; i < n && ok; ++i) {
        double e[2][3];
        ok = curveEnds(comps.data[i], rev.data[i], e);
        for (int k = 0; k < 6 && ok; ++k) ends[size_t(6 * i + k)] = e[k / 3][k % 3];
    }
    // Released before the result is tested, so that the failing return frees them as well.
    kx_RedimSDAH(&comps, 0);
    kx_RedimSDAI(&rev, 0);
    if (!ok) return 0;
    if (gaps && n > 1) kx_Redim(gaps, 1, 1, n - 1);
    for (int i = 1; i < n; ++i) {
        // For i = 1 this measures from ends[3..5], the end of the first component, to ends[6..8],
        // the start of the second.
        const double g = std::sqrt(kxa::dist2(&ends[size_t(6 * (i - 1) + 3)], &ends[size_t(6 * i)]));
        if (gaps) kx::A1(gaps, i) = g;
        // The strict comparison keeps the first of several equal gaps.
        if (g > *largest) {
            *largest = g;
            *index = i;
        }
    }
    return 1;
}

// Gap m is the distance from the far end of edge curve m to the near end of the next one around
// the loop. The gaps array may be null, but largest and corner are written on every call.
int kx_BlendSurfGaps(kx_OBJ blend, double gaps[4], double *largest, int *corner) {
    *largest = 0.0;
    *corner = 1;
    if (gaps)
        for (int m = 0; m < 4; ++m) gaps[m] = 0.0;
    const int type = blend ? kx_GetObjectType(blend) : -1;
    // The edge curves are four supports in a row from this number: 0 to 3 for KX_TYPE_SUBSURF, 2
    // to 5 for the two blend types and 3 to 6 for KX_TYPE_BLENDCTR.
    int first = 0;
    if (type == KX_TYPE_BLENDSURF || type == KX_TYPE_BLENDSURF2)
        first = 2;
    else if (type == KX_TYPE_BLENDCTR)
        first = 3;
    else if (type != KX_TYPE_SUBSURF)
        return 0;
    double corners[4][2][3];
    for (int m = 0; m < 4; ++m) {
        kx_OBJ c = support(blend, first + m);
        // All four edges must be curves that can be evaluated, since each corner needs two
        // neighbours; one failure ends the call with the gaps still 0.
        if (!c || kx_IsSystemObject(c) || kx_GetObjectClass(c) != KX_CLASS_CURVE) return 0;
        if (!curveEnds(c, 0, corners[m])) return 0;
    }
    int choice[4] = {1, 2, 3, 4};
    kx_MatchEdgeCorners(corners, 0, choice);
    // Curve m runs from its near end to its far end; a negative choice turns it.
    auto nearEnd = [&](int m) { return corners[m][choice[m] < 0 ? 1 : 0]; };
    // A choice of -2 for m = 1 makes corners[1][1] its near end and corners[1][0] its far end. The
    // sign alone is read here, not the number.
    auto farEnd = [&](int m) { return corners[m][choice[m] < 0 ? 0 : 1]; };
    for (int m = 0; m < 4; ++m) {
        // The remainder closes the loop: for m = 3 the next curve is curve 0.
        const double g = std::sqrt(kxa::dist2(farEnd(m), nearEnd((m + 1) % 4)));
        if (gaps) gaps[m] = g;
        if (g > *largest) {
            *largest = g;
            *corner = m + 1;
        }
    }
    return 1;
}

} // extern "C"
