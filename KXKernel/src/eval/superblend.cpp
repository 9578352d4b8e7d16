// SuperBlend: a Coons patch of four boundary curves displaced along its
// normal by a free-form part (a tensor-product B-spline function of
// control values) and, side by side, by terms that give the patch tangent
// plane continuity (side type 1) or also curvature continuity (side type
// 2) with the surface, plane or fan its side's support defines.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/kx_internal.h"
#include "eval/blend_common.h"
#include "kxkernel/access.h"
#include "kxkernel/blends.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/predicates.h"
#include "kxkernel/surfaces.h"

using namespace kxi::blend;

namespace {


struct Settings {
    int side[4] = {0, 0, 0, 0};
    int order = 1; // derivative order of the tables
    int ku = 3, ncu = 3, kv = 3, ncv = 3;
};

Settings readSettings(kx_OBJ o) {
    Settings s;
    int top = 0;
    for (int k = 0; k < 4; ++k) {
        s.side[k] = intParam(o, 5 + k);
        top = std::max(top, s.side[k]);
    }
    s.order = top >= 2 ? 2 : 1;
    s.ncu = intParam(o, 10);
    s.ncv = intParam(o, 12);
    s.ku = std::min(intParam(o, 9) + 1, s.ncu);
    s.kv = std::min(intParam(o, 11) + 1, s.ncv);
    return s;
}

// Normal curvature of the host surface at (u, v) in the 3-D direction X
// (taken in the host's tangent plane by least squares), with the host's
// normal turned to agree with n; false when it cannot be found.
bool hostCurvature(kx_OBJ host, const double uv[2], const double *X, const double *n, double *kappa) {
    double p[3], ru[3], rv[3], ruu[3], ruv[3], rvv[3], N[3];
    if (!kx_SurfacePtLevel2(host, uv, p, ru, rv, ruu, ruv, rvv)) return false;
    if (kx_SurfaceNormal(host, uv, p, N) != 0) return false;
    if (dot(N, n) < 0)
        for (double &x : N)
            x = -x;
    double first[4], second[4];
    kx_FundamentalForms(ru, rv, N, ruu, ruv, rvv, first, second);
    const double E = first[1], F = first[2], G = first[3];
    const double det = E * G - F * F;
    if (std::fabs(det) <= 1e-24) return false;
    const double xu = dot(X, ru), xv = dot(X, rv);
    const double al = (G * xu - F * xv) / det, be = (E * xv - F * xu) / det;
    const double I = E * al * al + 2 * F * al * be + G * be * be;
    if (!(I > 0)) return false;
    *kappa = (second[1] * al * al + 2 * second[2] * al * be + second[3] * be * be) / I;
    return true;
}

} // namespace

extern "C" {

int kx_SuperBlendPointDerivs(int order, int i, int j, const s_Array *gu, const s_Array *gv,
                             const double K[4][3], const s_Array *c1, const s_Array *c2, const s_Array *c3,
                             const s_Array *c4, double P[3], double Su[3], double Sv[3], double n[3],
                             double Suu[3], double Suv[3], double Svv[3]) {
    const double a = kx::A2(gu, i, 0), b = kx::A2(gv, j, 0);
    double C1[3], C2[3], C3[3], C4[3];
    tableRow(c1, i, 0, C1);
    tableRow(c3, i, 0, C3);
    tableRow(c2, j, 0, C2);
    tableRow(c4, j, 0, C4);
    for (int x = 0; x < 3; ++x)
        P[x] = (1 - b) * C1[x] + b * C3[x] + (1 - a) * C4[x] + a * C2[x] -
               (1 - b) * ((1 - a) * K[0][x] + a * K[1][x]) - b * ((1 - a) * K[3][x] + a * K[2][x]);
    const double ad = kx::A2(gu, i, 1), bd = kx::A2(gv, j, 1);
    double D1[3], D2[3], D3[3], D4[3];
    tableRow(c1, i, 1, D1);
    tableRow(c3, i, 1, D3);
    tableRow(c2, j, 1, D2);
    tableRow(c4, j, 1, D4);
    double A[3], B[3];
    for (int x = 0; x < 3; ++x) {
        A[x] = (C2[x] - C4[x]) + (1 - b) * (K[0][x] - K[1][x]) + b * (K[3][x] - K[2][x]);
        B[x] = (C3[x] - C1[x]) + (1 - a) * (K[0][x] - K[3][x]) + a * (K[1][x] - K[2][x]);
        Su[x] = b * D3[x] + (1 - b) * D1[x] + ad * A[x];
        Sv[x] = a * D2[x] + (1 - a) * D4[x] + bd * B[x];
    }
    cross(Su, Sv, n);
    const int ok = unit(n) ? 1 : 0;
    if (!ok) n[0] = n[1] = n[2] = 0.0;
    if (order >= 2) {
        const double add = kx::A2(gu, i, 2), bdd = kx::A2(gv, j, 2);
        double E1[3], E2[3], E3[3], E4[3];
        tableRow(c1, i, 2, E1);
        tableRow(c3, i, 2, E3);
        tableRow(c2, j, 2, E2);
        tableRow(c4, j, 2, E4);
        for (int x = 0; x < 3; ++x) {
            Suu[x] = b * E3[x] + (1 - b) * E1[x] + add * A[x];
            Svv[x] = a * E2[x] + (1 - a) * E4[x] + bdd * B[x];
            Suv[x] = bd * (D3[x] - D1[x]) + ad * (D2[x] - D4[x]) +
                     ad * bd * (K[1][x] - K[0][x] - K[2][x] + K[3][x]);
        }
    }
    return ok;
}

int kx_EvalSuperBlend(kx_OBJ o, const s_Array *Uin, const s_Array *Vin, s_Array *out) {
    if (o == kx_DEFAULTOBJECT) kx_Assert("o != kx_DEFAULTOBJECT", "superblend", __LINE__);
    if (!o || o == kx_INVALIDOBJECT || o == kx_DEFAULTOBJECT) return 0;
    if (kx_GetObjectType(o) != KX_TYPE_SUPERBLEND) {
        kx_Assert("SUPERBLEND == kx_GetObjectType(o)", "superblend", __LINE__);
        return failWith(o, KX_ERR_PROGRAM_MATH), 0;
    }
    const int ulo = Uin->lower[0], uhi = Uin->upper[0], vlo = Vin->lower[0], vhi = Vin->upper[0];
    // The edges are evaluated with the grid as two entries, 0 and 1, after
    // the last of each list, so that any lists are served.
    Buf U, V;
    extendedList(Uin, &U);
    extendedList(Vin, &V);
    const int u0 = uhi + 1, u1 = uhi + 2, v0 = vhi + 1, v1 = vhi + 2;
    const Settings st = readSettings(o);
    const int nd = st.order;
    if (st.ncu < 2 || st.ncv < 2 || kx_NRealsAndRealSups(o) != (st.ncu - 2) * (st.ncv - 2))
        return failWith(o, KX_ERR_SUPERBLEND_CONTROL_COUNT), 0;
    Boundary b;
    for (int k = 0; k < 4; ++k)
        b.curve[k] = unrealSupport(o, 2 + k);
    Side side[4];
    for (int k = 0; k < 4; ++k)
        if (st.side[k] > 0)
            if (int rc = classifySide(o, b.curve[k], &side[k])) return failWith(o, rc), 0;
    if (chooseDirections(o, &b, true)) return 0;
    Buf GU, GV, C[4];
    if (graphTable(o, unrealSupport(o, 0), &U, nd, &GU) || graphTable(o, unrealSupport(o, 1), &V, nd, &GV))
        return 0;
    for (int k = 1; k <= 4; ++k)
        if (tabulateSlot(o, b, k, (k % 2) ? &U : &V, nd, &C[k - 1])) return 0;
    // Edge values along each side: slopes D and, for curvature, M.
    Buf Du[2], Dv[2], Mu[2], Mv[2];
    for (int e = 0; e < 2; ++e) {
        for (s_Array *x : {&Du[e], &Mu[e]}) {
            kx_Redim(x, 1, ulo, uhi);
            std::memset(x->data, 0, sizeof(double) * size_t(uhi - ulo + 1));
        }
        for (s_Array *x : {&Dv[e], &Mv[e]}) {
            kx_Redim(x, 1, vlo, vhi);
            std::memset(x->data, 0, sizeof(double) * size_t(vhi - vlo + 1));
        }
    }
    // The fan normal of each collapsed side (zero for the other kinds).
    double fans[4][3] = {};
    const int order[4] = {1, 3, 4, 2};
    for (int k : order) {
        if (st.side[k - 1] <= 0) continue;
        const Side &sd = side[k - 1];
        const bool uEdge = (k == 1 || k == 3), far = (k == 3 || k == 2);
        const s_Array *list = uEdge ? Uin : Vin;
        const int lo = uEdge ? ulo : vlo, hi = uEdge ? uhi : vhi;
        const int edgeRow = uEdge ? (far ? v1 : v0) : (far ? u1 : u0);
        Buf normals, uv;
        kx_OBJ host = nullptr;
        double fan[3] = {0, 0, 0};
        if (sd.kind == SideKind::Surface) {
            const int rc = sideSurfaceNormals(o, b.curve[k - 1], list, slotFlipped(b, k), &normals);
            if (rc) return failWith(o, rc), 0;
            if (nd == 2) {
                kx_Redim(&uv, 3, lo, hi, 0, 0, 1, 2);
                if (!kx_Snake(b.curve[k - 1], list, slotFlipped(b, k) ? 1 : 0, 0, &host, &uv) || !host ||
                    !kx_GetSurfaceTable(host, nullptr, nullptr))
                    return supportFailure(o, b.curve[k - 1]), 0;
            }
        } else if (sd.kind == SideKind::Collapsed) {
            double da[3], db[3];
            if (uEdge) {
                tableRow(&C[1], edgeRow, 1, da);
                tableRow(&C[3], edgeRow, 1, db);
            } else {
                tableRow(&C[0], edgeRow, 1, da);
                tableRow(&C[2], edgeRow, 1, db);
            }
            cross(da, db, fan);
            if (!unit(fan)) return failWith(o, KX_ERR_BLENDSURF2_NO_NORMAL), 0;
            std::memcpy(fans[k - 1], fan, sizeof fan);
        }
        s_Array *D = uEdge ? &Du[far ? 1 : 0].a : &Dv[far ? 1 : 0].a;
        s_Array *Mc = uEdge ? &Mu[far ? 1 : 0].a : &Mv[far ? 1 : 0].a;
        for (int s = lo; s <= hi; ++s) {
            double N[3];
            if (!sideNormalAt(sd, &normals, &C[k - 1], s, fan, N))
                return failWith(o, KX_ERR_BLENDSURF2_NO_NORMAL), 0;
            const int i = uEdge ? s : edgeRow, j = uEdge ? edgeRow : s;
            double P[3], Su[3], Sv[3], n[3], Suu[3] = {0, 0, 0}, Suv[3] = {0, 0, 0}, Svv[3] = {0, 0, 0};
            kx_SuperBlendPointDerivs(nd, i, j, &GU, &GV, b.K, &C[0], &C[1], &C[2], &C[3], P, Su, Sv, n, Suu,
                                     Suv, Svv);
            const double *X = uEdge ? Sv : Su;
            if (sd.kind == SideKind::Collapsed) {
                // The Coons normal has no direction on a collapsed edge: the
                // side's term moves the surface along the fan's unit normal
                // N, its slope taking out X's part across the fan and, for
                // curvature, its second derivative the part of X's own
                // (the fan is flat: no curvature to meet).
                kx::A1(D, s) = -dot(X, N);
                if (nd == 2) kx::A1(Mc, s) = -dot(uEdge ? Svv : Suu, N);
                continue;
            }
            // The side's normal is taken on the patch's side: the slope
            // does not depend on its sense, but the curvature below is
            // measured against n, so a host whose own normal points away
            // must give the same patch as one whose normal agrees.
            if (dot(n, N) < 0)
                for (double &c : N) c = -c;
            const double nN = dot(n, N);
            const double lambda = std::fabs(nN) < 1e-12 ? 0.0 : -dot(X, N) / nN;
            kx::A1(D, s) = lambda;
            if (nd < 2) continue;
            double kappa = 0.0;
            if (sd.kind == SideKind::Surface) {
                const double at[2] = {kx::A3(&uv, s, 0, 1), kx::A3(&uv, s, 0, 2)};
                // In the direction the final surface leaves the edge,
                // X + lambda n (in the host's tangent plane), not in the
                // undisplaced patch's X: on a host whose curvature turns
                // with the direction the two differ.
                const double Xf[3] = {X[0] + lambda * n[0], X[1] + lambda * n[1], X[2] + lambda * n[2]};
                if (!hostCurvature(host, at, Xf, n, &kappa)) kappa = 0.0;
            }
            // The second cross-boundary derivative mu of the displacement
            // that gives the final surface the normal curvature kappa in
            // the cross-boundary direction. At the edge the final surface
            // has Sx' = X + lambda n and normal N (turned to n, as kappa
            // is), so with the Weingarten
            // derivative of n across the edge:
            //   mu = (kappa (|X|^2 + lambda^2) - N.Xx) / (n.N) + 2 lambda^2 q / det,
            // q = F M - E N2 across v = const, F M - G L across u = const.
            const double E = dot(Su, Su), F = dot(Su, Sv), G = dot(Sv, Sv);
            const double L = dot(Suu, n), M = dot(Suv, n), N2 = dot(Svv, n);
            const double det = E * G - F * F;
            double mu = 0.0;
            // det against E G: the sine squared of the angle between Su and
            // Sv, the same for a patch of a millimetre as of a hundred metres.
            if (std::fabs(det) > 1e-12 * E * G && std::fabs(nN) >= 1e-12) {
                const double l2 = lambda * lambda;
                const double d = uEdge ? dot(N, Svv) : dot(N, Suu);
                const double q = uEdge ? F * M - E * N2 : F * M - G * L;
                const double curv = ((uEdge ? G : E) + l2) * kappa;
                mu = (curv - d) / nN + 2 * l2 * q / det;
            }
            kx::A1(Mc, s) = mu;
        }
    }
    // Basis of the control-value function in each direction.
    Buf ku, kv, Bu, Bv, W;
    kx_Redim(&ku, 1, 1, st.ku + st.ncu);
    kx_Redim(&kv, 1, 1, st.kv + st.ncv);
    kx_KNOTS(st.ku, st.ncu, &ku);
    kx_KNOTS(st.kv, st.ncv, &kv);
    kx_Redim(&Bu, 3, ulo, uhi, 1, st.ncu, 0, 0);
    kx_Redim(&Bv, 3, vlo, vhi, 1, st.ncv, 0, 0);
    kx_BasisDerivsAtParams(st.ku, st.ncu, &ku, Uin, 0, &Bu);
    kx_BasisDerivsAtParams(st.kv, st.ncv, &kv, Vin, 0, &Bv);
    kx_Redim(&W, 2, 1, st.ncu, 1, st.ncv);
    std::memset(W.a.data, 0, sizeof(double) * size_t(st.ncu * st.ncv));
    int idx = 0;
    for (int r = 2; r <= st.ncu - 1; ++r)
        for (int s = 2; s <= st.ncv - 1; ++s) {
            double w = 0;
            if (int rc = lengthReal(o, idx++, &w)) return failWith(o, rc), 0;
            kx::A2(&W, r, s) = w;
        }
    const int t1 = st.side[0], t2 = st.side[1], t3 = st.side[2], t4 = st.side[3];
    for (int i = ulo; i <= uhi; ++i) {
        const double u = kx::A1(Uin, i), ub = 1 - u, a = u * ub;
        for (int j = vlo; j <= vhi; ++j) {
            const double v = kx::A1(Vin, j), vb = 1 - v, bb = v * vb;
            double P[3], Su[3], Sv[3], n[3], dummy[3];
            kx_SuperBlendPointDerivs(0, i, j, &GU, &GV, b.K, &C[0], &C[1], &C[2], &C[3], P, Su, Sv, n, dummy,
                                     dummy, dummy);
            const double a2 = a * a, b2 = bb * bb, a3 = a2 * a, b3 = b2 * bb;
            const double den2 = a2 + b2, den3 = a3 + b3;
            // The side terms by side 1 (v = 0), 2 (u = 1), 3 (v = 1), 4 (u = 0).
            double term[4] = {0, 0, 0, 0};
            if (t1 == 1 && den2 > 1e-12) term[0] = kx::A1(&Du[0], i) * bb * vb * a2 / den2;
            if (t1 == 2 && den3 > 1e-12)
                term[0] =
                    (kx::A1(&Mu[0], i) * bb / 2 + (3 * v + 1) * kx::A1(&Du[0], i) * vb) * bb * vb * a3 / den3;
            if (t2 == 1 && den2 > 1e-12) term[1] = -kx::A1(&Dv[1], j) * u * a * b2 / den2;
            if (t2 == 2 && den3 > 1e-12)
                term[1] =
                    (kx::A1(&Mv[1], j) * a / 2 - (3 * ub + 1) * u * kx::A1(&Dv[1], j)) * u * a * b3 / den3;
            if (t3 == 1 && den2 > 1e-12) term[2] = -kx::A1(&Du[1], i) * v * bb * a2 / den2;
            if (t3 == 2 && den3 > 1e-12)
                term[2] =
                    (kx::A1(&Mu[1], i) * bb / 2 - (3 * vb + 1) * v * kx::A1(&Du[1], i)) * v * bb * a3 / den3;
            if (t4 == 1 && den2 > 1e-12) term[3] = kx::A1(&Dv[0], j) * a * ub * b2 / den2;
            if (t4 == 2 && den3 > 1e-12)
                term[3] =
                    (kx::A1(&Mv[0], j) * a / 2 + (3 * u + 1) * kx::A1(&Dv[0], j) * ub) * ub * a * b3 / den3;
            // A collapsed side's term moves the surface along its fan's
            // normal; the others along the Coons normal.
            double lift = 0.0, across[3] = {0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                if (st.side[k] <= 0 || side[k].kind != SideKind::Collapsed) {
                    lift += term[k];
                    continue;
                }
                for (int x = 0; x < 3; ++x)
                    across[x] += term[k] * fans[k][x];
            }
            // The rows of control values beside a conditioned side take no
            // part, so the side's slope and curvature stay as set.
            double free = 0.0;
            for (int r = t4 + 2; r < st.ncu - t2; ++r)
                for (int s = t1 + 2; s < st.ncv - t3; ++s)
                    free += kx::A3(&Bu, i, r, 0) * kx::A3(&Bv, j, s, 0) * kx::A2(&W, r, s);
            lift += free;
            for (int x = 0; x < 3; ++x)
                kx::A3(out, i, j, x + 1) = P[x] + lift * n[x] + across[x];
        }
    }
    return 1;
}

int kx_SuperBlendBaseNormals(kx_OBJ o, s_Array *points, s_Array *normals, s_Array *values) {
    if (kx_GetObjectType(o) != KX_TYPE_SUPERBLEND) {
        kx_Assert("kx_GetObjectType( o) == SUPERBLEND", "superblend", __LINE__);
        return 0;
    }
    const Settings st = readSettings(o);
    if (st.ncu < 1 || st.ncv < 1 || st.ku < 1 || st.kv < 1) return 0;
    if (!kx::TakesReals(points) || !kx::TakesReals(normals) || !kx::TakesReals(values)) return 0;
    Buf ku, kv, gu, gv, U, V, T;
    kx_Redim(&ku, 1, 1, st.ku + st.ncu);
    kx_Redim(&kv, 1, 1, st.kv + st.ncv);
    kx_KNOTS(st.ku, st.ncu, &ku);
    kx_KNOTS(st.kv, st.ncv, &kv);
    kx_Redim(&gu, 1, 1, st.ncu);
    kx_Redim(&gv, 1, 1, st.ncv);
    kx_Greville(st.ku, st.ncu, &ku, &gu);
    kx_Greville(st.kv, st.ncv, &kv, &gv);
    kx_Redim(&U, 1, 1, 3 * st.ncu);
    kx_Redim(&V, 1, 1, 3 * st.ncv);
    for (int r = 1; r <= st.ncu; ++r)
        for (int e = 0; e < 3; ++e)
            kx::A1(&U, 3 * r - 2 + e) = kx::A1(&gu, r) + 0.001 * (e - 1);
    for (int s = 1; s <= st.ncv; ++s)
        for (int e = 0; e < 3; ++e)
            kx::A1(&V, 3 * s - 2 + e) = kx::A1(&gv, s) + 0.001 * (e - 1);
    kx_Redim(values, 2, 1, st.ncu, 1, st.ncv);
    std::memset(values->data, 0, sizeof(double) * size_t(st.ncu * st.ncv));
    kx_Redim(points, 3, 1, st.ncu, 1, st.ncv, 1, 3);
    kx_Redim(normals, 3, 1, st.ncu, 1, st.ncv, 1, 3);
    std::memset(points->data, 0, sizeof(double) * size_t(st.ncu * st.ncv * 3));
    std::memset(normals->data, 0, sizeof(double) * size_t(st.ncu * st.ncv * 3));
    // The values as stored (literals or real objects), put back afterwards.
    const int count = kx_NRealsAndRealSups(o);
    std::vector<s_RealSupItem> saved(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r)
        kx_GetObjectRealSupUsingPattern(o, r, &saved[size_t(r)]);
    int idx = 0;
    for (int r = 2; r <= st.ncu - 1; ++r)
        for (int s = 2; s <= st.ncv - 1; ++s, ++idx)
            if (idx < count) {
                double w = 0;
                int32_t dims = 0;
                int literal = 0;
                kx_GetObjectUnitedReal(o, idx, &w, &dims, &literal);
                kx::A2(values, r, s) = w;
            }
    kx_MODEL m = kx_GetObjectModel(o);
    const bool was = kxi::undoSuspend(m);
    for (int r = 0; r < count; ++r)
        kx_SetObjectRealConstant(o, r, 0.0);
    kx_InvalidateObject(o);
    kx_Redim(&T, 3, 1, 3 * st.ncu, 1, 3 * st.ncv, 1, 3);
    const int ok = kx_Surface(o, &U, &V, 0, &T);
    for (int r = 0; r < count; ++r)
        kx_SetObjectRealSupUsingPattern(o, r, &saved[size_t(r)]);
    kx_InvalidateObject(o);
    kxi::undoRestore(m, was);
    if (!ok) return 0;
    for (int r = 1; r <= st.ncu; ++r)
        for (int s = 1; s <= st.ncv; ++s) {
            double su[3], sv[3], n[3];
            for (int x = 1; x <= 3; ++x) {
                kx::A3(points, r, s, x) = kx::A3(&T, 3 * r - 1, 3 * s - 1, x);
                su[x - 1] = (kx::A3(&T, 3 * r, 3 * s - 1, x) - kx::A3(&T, 3 * r - 2, 3 * s - 1, x)) / 0.002;
                sv[x - 1] = (kx::A3(&T, 3 * r - 1, 3 * s, x) - kx::A3(&T, 3 * r - 1, 3 * s - 2, x)) / 0.002;
            }
            cross(su, sv, n);
            if (unit(n))
                for (int x = 1; x <= 3; ++x)
                    kx::A3(normals, r, s, x) = n[x - 1];
        }
    return 0;
}

} // extern "C"
