// Surfaces of revolution (a curve turned about an axis line between two
// angles) and swept surfaces (a shape curve carried along a path in a
// moving frame of tangent and guide direction, scaled along the frame axes
// by three graphs).
#include <cmath>
#include <vector>

#include "derived/surface_derived.h"
#include "eval/surface_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/derived.h"
#include "kxkernel/derived_surfaces.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/predicates.h"
#include "kxkernel/vecmath.h"

using namespace kxi;
using namespace kxi::sd;

namespace {

int revBody(kx_OBJ o, const s_Array *U, const s_Array *Vin, s_Array *out) {
    double a1 = 0, a2 = 360;
    if (int rc = readDimensionlessReal(o, 0, &a1)) return rc;
    if (int rc = readDimensionlessReal(o, 1, &a2)) return rc;
    kx_OBJ curve = sup(o, 1), axis = sup(o, 2);
    const int ulo = U->lower[0], uhi = U->upper[0];
    KArray C, V;
    kx_Redim(&C, 3, ulo, uhi, 0, 0, 1, 3);
    if (!kx_Curve(curve, U, 0, 0, &C)) return supportFailure(o, curve);
    if (int rc = relabelList(o, sup(o, 0), Vin, &V)) return rc;
    double O[3], dir[3];
    const int lr = axis && axis != kx_INVALIDOBJECT ? kx_EvalLine(axis, O, dir) : 1;
    if (lr == 1) return supportFailure(o, axis);
    if (lr == 2) return KX_ERR_ROTATION_AXIS_ZERO;
    if (lr != 0) return KX_ERR_SUPPORT_IN_ERROR;
    for (int j = V.a.lower[0]; j <= V.a.upper[0]; ++j) {
        const double v = kx::A1(&V, j), angle = ((1 - v) * a1 + v * a2) * kx_DEG2RAD;
        double R[9];
        if (!kx_RotMx(dir, angle, R)) return KX_ERR_ROTATION_AXIS_ZERO;
        for (int i = ulo; i <= uhi; ++i) {
            const double p[3] = {kx::A3(&C, i, 0, 1), kx::A3(&C, i, 0, 2), kx::A3(&C, i, 0, 3)};
            double q[3];
            kx_TransformPt(p, R, O, q);
            for (int c = 0; c < 3; ++c)
                kx::A3(out, i, j, c + 1) = q[c];
        }
    }
    return 0;
}

// The single-precision step of the path's divided differences.
constexpr double kH = 9.999999747378752e-05;
constexpr double kTwoH = 0.00019999999494757503;

bool tiny(const double *v, double tol) {
    return std::fabs(v[0]) <= tol && std::fabs(v[1]) <= tol && std::fabs(v[2]) <= tol;
}

void row(const s_Array *t, int i, int d, double *p) {
    for (int c = 0; c < 3; ++c)
        p[c] = kx::A3(t, i, d, c + 1);
}

// Points (and first derivatives when nd = 1) of a curve at t - h, t, t + h,
// rows 0..2: 1 or 0.
bool nearby(kx_OBJ curve, double t, int nd, s_Array *r) {
    const double ts[3] = {t - kH, t, t + kH};
    KArray p;
    listOf(&p, 0, ts, 3);
    kx_Redim(r, 3, 0, 2, 0, nd, 1, 3);
    return kx_Curve(curve, &p, 0, nd, r) != 0;
}

void centralDifference(const s_Array *r, double *T) {
    for (int c = 0; c < 3; ++c)
        T[c] = (kx::A3(r, 2, 0, c + 1) - kx::A3(r, 0, 0, c + 1)) / kTwoH;
}

int frameCode(int rc) {
    switch (rc) {
    case 1:
        return KX_ERR_SWEEPSURF_ZERO_VELOCITY;
    case 2:
        return KX_ERR_SWEEPSURF_GUIDE_ON_TANGENT;
    default:
        return KX_ERR_SWEEPSURF_FRAME_INDETERMINATE;
    }
}

int frameAt(const double P[3], const double T[3], const double G[3], double axes[9]) {
    const double px[3] = {P[0] + T[0], P[1] + T[1], P[2] + T[2]};
    return kx_FrameBy3Pts(P, px, G, axes);
}

int sweepBody(kx_OBJ o, const s_Array *U, const s_Array *V, s_Array *out) {
    const double tol = modelSizeOf(o) * 1e-8;
    kx_OBJ bead = sup(o, 0), shape = sup(o, 1), guide = sup(o, 2);
    kx_OBJ path = nullptr;
    double t0 = 0;
    if (!bead || !kx_EvalBead(bead, &path, &t0) || !path || !kx_ForceValidTable(path))
        return supportFailure(o, bead);
    // The path must turn smoothly at its breaks.
    const int nb = kx_NumCurveBreaks(path, -1);
    for (int k = 1; k <= nb; ++k) {
        const s_Break *b = kx_GetCurveBreak(path, -1, k);
        if (!b || b->order > 1) continue;
        double angle = 0;
        int code = 0;
        if (kx_AngleVectorToVector3(b->left, b->right, &angle) != 0)
            code = KX_ERR_SWEEPSURF_ZERO_VELOCITY;
        else if (angle > 1e-4)
            code = KX_ERR_SWEEPSURF_PATH_TOO_CURVED;
        if (code) {
            detailAt(o, 6, b->t);
            return code;
        }
    }
    const int ulo = U->lower[0], uhi = U->upper[0], vlo = V->lower[0], vhi = V->upper[0];
    double tmin = t0, tmax = t0;
    for (int i = ulo; i <= uhi; ++i) {
        tmin = std::fmin(tmin, kx::A1(U, i));
        tmax = std::fmax(tmax, kx::A1(U, i));
    }
    KArray PU, table, P3, GU, G3;
    kx_Redim(&PU, 3, ulo, uhi, 0, 1, 1, 3);
    if (!kx_Curve(path, U, 0, 1, &PU)) return supportFailure(o, bead);
    // A point table of the path for the line and plane tests: the path's
    // own table, whatever parameters are asked for, so that a point asked
    // alone gets the guide direction it has in the surface's table (over
    // the range of the parameters asked, a point at the bead's own
    // parameter would see the path as one repeated point, a straight line
    // in any direction). Without a table, 33 points over the asked range
    // widened to the whole path.
    const s_Array *shapeTable = nullptr;
    int n = 0;
    shapeTable = kx_GetCurveTable(path, &n);
    if (shapeTable && (shapeTable->nDim != 3 || n < 1)) shapeTable = nullptr;
    if (!shapeTable) {
        const double lo = std::fmin(tmin, 0.0), hi = std::fmax(tmax, 1.0);
        std::vector<double> ts(33);
        for (int k = 0; k < 33; ++k)
            ts[size_t(k)] = lo + (hi - lo) * k / 32.0;
        KArray list;
        listOf(&list, 0, ts.data(), 33);
        kx_Redim(&table, 3, 0, 32, 0, 0, 1, 3);
        if (!kx_Curve(path, &list, 0, 0, &table)) return supportFailure(o, bead);
        shapeTable = &table.a;
    }
    if (!nearby(path, t0, 1, &P3)) return supportFailure(o, bead);
    double P0[3], G0[3];
    row(&P3, 1, 0, P0);
    kx_Redim(&GU, 3, ulo, uhi, 0, 0, 1, 3);
    if (given(guide)) {
        if (!nearby(guide, t0, 0, &G3) || !kx_Curve(guide, U, 0, 0, &GU)) return supportFailure(o, guide);
        row(&G3, 1, 0, G0);
    } else {
        double shift[3] = {0, 0, 0};
        bool fixed = false;
        if (kx_IsLine(shapeTable, tol)) {
            const int lo = shapeTable->lower[0], hi = shapeTable->upper[0];
            double a[3], b[3], d[3];
            row(shapeTable, lo, 0, a);
            row(shapeTable, hi, 0, b);
            for (int c = 0; c < 3; ++c)
                d[c] = b[c] - a[c];
            if (tiny(d, 0.0)) row(&P3, 1, 1, d);
            fixed = kx_AnyNormalDirection(3, d, shift) != 0;
        }
        double pt[4], nn[4];
        if (!fixed && kx_IsCurvePlanar(shapeTable, tol, pt, nn)) {
            for (int c = 0; c < 3; ++c)
                shift[c] = nn[c + 1];
            fixed = true;
        }
        if (fixed) {
            for (int c = 0; c < 3; ++c)
                G0[c] = P0[c] + shift[c];
            for (int i = ulo; i <= uhi; ++i)
                for (int c = 1; c <= 3; ++c)
                    kx::A3(&GU, i, 0, c) = kx::A3(&PU, i, 0, c) + shift[c - 1];
        } else {
            // The reference points are carried from the start of their
            // stations, whose turn about the tangent is set there: the
            // stations span the whole path (and any parameter asked beyond
            // it), so that a point asked alone, or with a few others, turns
            // as it does in the surface's table, never by where the range
            // asked happens to start.
            const int n = uhi - ulo + 1;
            std::vector<double> ts(size_t(n) + 2);
            for (int i = ulo; i <= uhi; ++i)
                ts[size_t(i - ulo)] = kx::A1(U, i);
            ts[size_t(n)] = 0.0;
            ts[size_t(n) + 1] = 1.0;
            KArray whole, GW;
            listOf(&whole, 0, ts.data(), n + 2);
            kx_Redim(&GW, 3, 0, n + 1, 0, 0, 1, 3);
            double progress = 0;
            if (int rc = kx_SweepPathReference(o, path, &whole, 64, t0, G0, &GW, &progress)) return rc;
            for (int i = ulo; i <= uhi; ++i)
                for (int c = 1; c <= 3; ++c)
                    kx::A3(&GU, i, 0, c) = kx::A3(&GW, i - ulo, 0, c);
        }
    }
    // Reference frame at the bead.
    double T0[3], F0[9];
    row(&P3, 1, 1, T0);
    if (tiny(T0, tol)) centralDifference(&P3, T0);
    if (int rc = frameAt(P0, T0, G0, F0)) {
        detailAt(o, 6, t0);
        return frameCode(rc);
    }
    // Scaling graphs, 1 where not given.
    KArray g[3];
    for (int k = 0; k < 3; ++k) {
        kx_Redim(&g[k], 2, ulo, uhi, 0, 0);
        kx_OBJ graph = sup(o, 3 + k);
        if (!given(graph)) {
            for (int i = ulo; i <= uhi; ++i)
                kx::A2(&g[k], i, 0) = 1.0;
        } else if (!kx_Graph(graph, U, 0, &g[k])) {
            return supportFailure(o, graph);
        }
    }
    // The shape in the reference frame.
    KArray S;
    kx_Redim(&S, 3, vlo, vhi, 0, 0, 1, 3);
    if (!kx_Curve(shape, V, 0, 0, &S)) return supportFailure(o, shape);
    std::vector<double> cv(size_t(vhi - vlo + 1) * 3);
    for (int j = vlo; j <= vhi; ++j) {
        double p[3];
        row(&S, j, 0, p);
        kx_WorldToFrame(p, F0, P0, &cv[size_t(j - vlo) * 3]);
    }
    KArray near, gnear;
    for (int i = ulo; i <= uhi; ++i) {
        const double u = kx::A1(U, i);
        double P[3], T[3], G[3], F[9];
        row(&PU, i, 0, P);
        row(&PU, i, 1, T);
        row(&GU, i, 0, G);
        if (tiny(T, tol) && uhi > ulo) {
            if (!nearby(path, u, 0, &near)) return supportFailure(o, bead);
            centralDifference(&near, T);
            if (tiny(T, tol) && given(guide)) {
                if (!nearby(guide, u, 1, &gnear)) return supportFailure(o, guide);
                row(&gnear, 1, 1, T);
                if (tiny(T, tol)) centralDifference(&gnear, T);
            }
        }
        const double gs[3] = {kx::A2(&g[0], i, 0), kx::A2(&g[1], i, 0), kx::A2(&g[2], i, 0)};
        if (int rc = frameAt(P, T, G, F)) {
            if (std::fabs(gs[0]) > 1e-4 || std::fabs(gs[1]) > 1e-4 || std::fabs(gs[2]) > 1e-4) {
                detailAt(o, 6, u);
                return frameCode(rc);
            }
            // The section has shrunk to the path point: any axes will do.
            kx_IdentityMx(F);
        }
        for (int j = vlo; j <= vhi; ++j) {
            const double *c = &cv[size_t(j - vlo) * 3];
            for (int x = 0; x < 3; ++x)
                kx::A3(out, i, j, x + 1) =
                    P[x] + gs[0] * c[0] * F[x] + gs[1] * c[1] * F[3 + x] + gs[2] * c[2] * F[6 + x];
        }
    }
    return 0;
}

} // namespace

extern "C" {

int kx_EvalRevSurf(kx_OBJ o, const s_Array *U, const s_Array *V, s_Array *out) {
    return finish(o, revBody(o, U, V, out));
}

int kx_EvalSweepSurf(kx_OBJ o, const s_Array *U, const s_Array *V, s_Array *out) {
    return finish(o, sweepBody(o, U, V, out));
}

} // extern "C"

namespace kxi::sd {

void installRevolvedSwept() {
    registerSurfaceEvaluator(KX_TYPE_REVSURF, kx_EvalRevSurf);
    registerSurfaceEvaluator(KX_TYPE_SWEEPSURF, kx_EvalSweepSurf);
}

} // namespace kxi::sd
