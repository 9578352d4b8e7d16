// Coons patches over four boundary curves: BlendSurf (the plain patch),
// BlendCtr (with a bump through a centre point) and BlendSurf2 (with a
// bulge along the normal and, edge by edge, a correction that makes the
// patch tangent to a surface, perpendicular to a plane or fanned around a
// collapsed edge).
#include <cmath>
#include <cstring>

#include "eval/blend_common.h"
#include "eval/surface_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/blends.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"

using namespace kxi::blend;

namespace {

// The Coons patch of edge values c1..c4 and corners K at blending values
// (a, b).
void coons(double a, double b, const double *c1, const double *c2, const double *c3, const double *c4,
           const double K[4][3], double *S) {
    // The patch adds the ruled surfaces between c1 and c3 and between c4 and c2, then subtracts
    // the bilinear corner patch that both contain. At b = 0 this leaves c1 + (1 - a) c4 + a c2 -
    // (1 - a) K1 - a K2, which is exactly c1 when c4 and c2 start in K1 and K2.
    for (int x = 0; x < 3; ++x)
        S[x] = (1 - b) * c1[x] + b * c3[x] + (1 - a) * c4[x] + a * c2[x] -
               (1 - b) * ((1 - a) * K[0][x] + a * K[1][x]) - b * ((1 - a) * K[3][x] + a * K[2][x]);
}

// The mixed derivative Suv of the Coons patch at node (i, j) of the
// tables kx_BlendSurf2PointDerivs reads.
void blendMixedDerivative(int i, int j, const s_Array *gu, const s_Array *gv, const double K[4][3],
                          const s_Array *c1, const s_Array *c2, const s_Array *c3, const s_Array *c4,
                          double Suv[3]) {
    // This is Su of kx_BlendSurf2PointDerivs differentiated by v: the weight b becomes bd, and the
    // edge points C2 and C4 become their tangents. A change to the patch formula has to be carried
    // through both functions.
    const double ad = kx::A2(gu, i, 1), bd = kx::A2(gv, j, 1);
    double D1[3], D2[3], D3[3], D4[3];
    tableRow(c1, i, 1, D1);
    tableRow(c3, i, 1, D3);
    tableRow(c2, j, 1, D2);
    tableRow(c4, j, 1, D4);
    for (int x = 0; x < 3; ++x)
        Suv[x] = bd * (D3[x] - D1[x]) + ad * (D2[x] - D4[x] + bd * (K[3][x] - K[2][x] - K[0][x] + K[1][x]));
}

} // namespace

extern "C" {

int kx_EvalBlendSurf(kx_OBJ o, const s_Array *U, const s_Array *V, s_Array *out) {
    const int type = kx_GetObjectType(o);
    // The comma expression records the error and yields 0, the evaluators' failure result; success
    // is 1.
    if (type != KX_TYPE_BLENDSURF && type != KX_TYPE_BLENDCTR) return failWith(o, KX_ERR_PROGRAM_MATH), 0;
    int base = 0, bump = 0;
    double centre[3] = {0, 0, 0};
    if (type == KX_TYPE_BLENDCTR) {
        kx_OBJ c = unrealSupport(o, 0);
        if (!kx_EvalPoint(c, centre)) return supportFailure(o, c), 0;
        bump = intParam(o, 5);
        // The centre point takes support 0 of a BlendCtr, so its graphs and curves start one place
        // later.
        base = 1;
    }
    kx_OBJ gu = unrealSupport(o, base), gv = unrealSupport(o, base + 1);
    // Two graphs and four curves must remain after the optional centre: 6 supports for a
    // BlendSurf, 7 for a BlendCtr.
    if (kx_NUnrealSupports(o) - base - 2 != 4) return failWith(o, KX_ERR_BLENDSURF_CURVE_COUNT), 0;
    Boundary b;
    for (int k = 0; k < 4; ++k)
        b.curve[k] = unrealSupport(o, base + 2 + k);
    if (chooseDirections(o, &b, true)) return 0;
    Buf C[4], mid, midT, GU, GV, g0;
    // Slots 1 and 3 run along u and slots 2 and 4 along v, so the parity of k picks the list, and
    // later the row index into the table.
    for (int k = 1; k <= 4; ++k)
        if (tabulateSlot(o, b, k, (k % 2) ? U : V, 0, &C[k - 1])) return 0;
    // A one-entry list at 0.5 gives the edge midpoints and the graph values there, from which the
    // plain patch's own centre Sc is formed. The bump is measured from Sc.
    kx_Redim(&mid, 1, 0, 0);
    kx::A1(&mid, 0) = 0.5;
    double M[4][3];
    for (int k = 1; k <= 4; ++k) {
        if (tabulateSlot(o, b, k, &mid, 0, &midT)) return 0;
        tableRow(&midT, 0, 0, M[k - 1]);
    }
    if (graphTable(o, gu, U, 0, &GU) || graphTable(o, gv, V, 0, &GV)) return 0;
    double gu0 = 0.5, gv0 = 0.5;
    if (graphTable(o, gu, &mid, 0, &g0)) return 0;
    gu0 = kx::A2(&g0, 0, 0);
    if (graphTable(o, gv, &mid, 0, &g0)) return 0;
    gv0 = kx::A2(&g0, 0, 0);
    double Sc[3];
    coons(gu0, gv0, M[0], M[1], M[2], M[3], b.K, Sc);
    for (int i = U->lower[0]; i <= U->upper[0]; ++i) {
        const double u = kx::A1(U, i), a = kx::A2(&GU, i, 0);
        double c1[3], c3[3];
        tableRow(&C[0], i, 0, c1);
        tableRow(&C[2], i, 0, c3);
        for (int j = V->lower[0]; j <= V->upper[0]; ++j) {
            const double v = kx::A1(V, j), bb = kx::A2(&GV, j, 0);
            double c2[3], c4[3], S[3];
            tableRow(&C[1], j, 0, c2);
            tableRow(&C[3], j, 0, c4);
            coons(a, bb, c1, c2, c3, c4, b.K, S);
            if (type == KX_TYPE_BLENDCTR) {
                // The weight is 0 on all four edges and 1 in the middle: at u = v = 0.5, p = q =
                // 0.25 and 16 * p * q = 1, so the surface passes through the centre point and
                // keeps its boundary.
                const double p = u * (1 - u), q = v * (1 - v);
                double w = 16 * p * q;
                // This form keeps the weight 1 in the middle, where p + q = 0.5, and raises it
                // towards the edges: at u = 0.1, v = 0.5 it grows from 0.36 to about 0.53. The
                // test avoids dividing by zero at the corners, where p and q both vanish.
                if (bump == 2 && p + q != 0) w *= 0.5 / (p + q);
                for (int x = 0; x < 3; ++x)
                    S[x] += w * (centre[x] - Sc[x]);
            }
            for (int x = 0; x < 3; ++x)
                kx::A3(out, i, j, x + 1) = S[x];
        }
    }
    return 1;
}

int kx_BlendSurf2PointDerivs(int i, int j, const s_Array *gu, const s_Array *gv, const double K[4][3],
                             const s_Array *c1, const s_Array *c2, const s_Array *c3, const s_Array *c4,
                             double P[3], double Su[3], double Sv[3], double n[3]) {
    // The graphs and edge tables must hold derivatives 0 and 1; c1 and c3 are read at row i, c2
    // and c4 at row j.
    const double a = kx::A2(gu, i, 0), ad = kx::A2(gu, i, 1), b = kx::A2(gv, j, 0), bd = kx::A2(gv, j, 1);
    double C1[3], C2[3], C3[3], C4[3], D1[3], D2[3], D3[3], D4[3];
    tableRow(c1, i, 0, C1);
    tableRow(c3, i, 0, C3);
    tableRow(c2, j, 0, C2);
    tableRow(c4, j, 0, C4);
    tableRow(c1, i, 1, D1);
    tableRow(c3, i, 1, D3);
    tableRow(c2, j, 1, D2);
    tableRow(c4, j, 1, D4);
    coons(a, b, C1, C2, C3, C4, K, P);
    for (int x = 0; x < 3; ++x) {
        // Both derivatives follow from the formula in coons by the chain rule: edge tangents are
        // blended by the graph values, and the graph's derivative multiplies the difference of
        // opposite edges less their corner part.
        Su[x] = b * D3[x] + (1 - b) * D1[x] +
                ad * ((C2[x] - C4[x]) + b * (K[3][x] - K[2][x]) + (1 - b) * (K[0][x] - K[1][x]));
        Sv[x] = a * D2[x] + (1 - a) * D4[x] +
                bd * ((C3[x] - C1[x]) + a * (K[1][x] - K[2][x]) + (1 - a) * (K[0][x] - K[3][x]));
    }
    cross(Su, Sv, n);
    if (unit(n)) return 1;
    // A zero normal lets callers add a multiple of n without moving the point; P, Su and Sv are
    // set in either case.
    n[0] = n[1] = n[2] = 0.0;
    return 0;
}

int kx_EvalBlendSurf2(kx_OBJ o, const s_Array *Uin, const s_Array *Vin, s_Array *out) {
    Buf U, V;
    // The added entries 0 and 1 let edge points and derivatives be read from the same tables as
    // the grid, even when the caller's list does not reach the edges.
    extendedList(Uin, &U);
    extendedList(Vin, &V);
    double bulge = 0;
    if (int rc = lengthReal(o, 0, &bulge)) return failWith(o, rc), 0;
    const int mask = intParam(o, 5);
    if (kx_GetObjectType(o) != KX_TYPE_BLENDSURF2) return failWith(o, KX_ERR_PROGRAM_MATH), 0;
    if (kx_NUnrealSupports(o) != 6) return failWith(o, KX_ERR_BLENDSURF_CURVE_COUNT), 0;
    Boundary b;
    for (int k = 0; k < 4; ++k)
        b.curve[k] = unrealSupport(o, 2 + k);
    Side side[4];
    for (int k = 0; k < 4; ++k)
        if (mask & (1 << k))
            if (int rc = classifySide(o, b.curve[k], &side[k])) return failWith(o, rc), 0;
    if (chooseDirections(o, &b, true)) return 0;
    Buf GU, GV, C[4];
    if (graphTable(o, unrealSupport(o, 0), &U, 1, &GU) || graphTable(o, unrealSupport(o, 1), &V, 1, &GV))
        return 0;
    for (int k = 1; k <= 4; ++k)
        if (tabulateSlot(o, b, k, (k % 2) ? &U : &V, 1, &C[k - 1])) return 0;
    const int ulo = Uin->lower[0], uhi = Uin->upper[0], vlo = Vin->lower[0], vhi = Vin->upper[0];
    const int u0 = uhi + 1, u1 = uhi + 2, v0 = vhi + 1, v1 = vhi + 2; // the edge entries
    // Index 0 is the edge at parameter 0 and index 1 the one at 1; Du runs along u and Dv along v.
    // They start at zero, so an edge without a condition adds nothing.
    Buf Du[2], Dv[2];
    for (int e = 0; e < 2; ++e) {
        kx_Redim(&Du[e], 1, ulo, uhi);
        kx_Redim(&Dv[e], 1, vlo, vhi);
        std::memset(Du[e].a.data, 0, sizeof(double) * size_t(uhi - ulo + 1));
        std::memset(Dv[e].a.data, 0, sizeof(double) * size_t(vhi - vlo + 1));
    }
    // The correction of a collapsed edge moves the surface along the fan's
    // normal, not along the Coons normal (which has no direction on the
    // edge): fans[k - 1] for slot k, zero for the other kinds.
    double fans[4][3] = {};
    // Slots in the order 1 (v = 0), 3 (v = 1), 4 (u = 0), 2 (u = 1).
    const int order[4] = {1, 3, 4, 2};
    // No slot's pass reads what another has written, so the order only decides which failing side
    // is reported first.
    for (int k : order) {
        const Side &sd = side[k - 1];
        if (sd.kind == SideKind::None) continue;
        const bool uEdge = (k == 1 || k == 3);
        const bool far = (k == 3 || k == 2);
        const s_Array *list = uEdge ? Uin : Vin;
        const int lo = uEdge ? ulo : vlo, hi = uEdge ? uhi : vhi;
        Buf normals;
        double fan[3] = {0, 0, 0};
        if (sd.kind == SideKind::Surface) {
            const int rc = sideSurfaceNormals(o, b.curve[k - 1], list, slotFlipped(b, k), &normals);
            if (rc) return failWith(o, rc), 0;
        } else if (sd.kind == SideKind::Collapsed) {
            double da[3], db[3];
            // Where an edge shrinks to a point, the two neighbouring edges still leave it in their
            // own directions. The fan normal is perpendicular to both, taken at the end where they
            // meet the collapsed edge.
            if (uEdge) {
                tableRow(&C[1], far ? v1 : v0, 1, da);
                tableRow(&C[3], far ? v1 : v0, 1, db);
            } else {
                tableRow(&C[0], far ? u1 : u0, 1, da);
                tableRow(&C[2], far ? u1 : u0, 1, db);
            }
            cross(da, db, fan);
            // Neighbouring edges that leave in parallel directions, or with a zero tangent, span
            // no plane, so there is no fan normal.
            if (!unit(fan)) return failWith(o, KX_ERR_BLENDSURF2_NO_NORMAL), 0;
            std::memcpy(fans[k - 1], fan, sizeof fan);
        }
        s_Array *D = uEdge ? &Du[far ? 1 : 0] : &Dv[far ? 1 : 0];
        for (int s = lo; s <= hi; ++s) {
            double N[3];
            if (!sideNormalAt(sd, &normals, &C[k - 1], s, fan, N))
                return failWith(o, KX_ERR_BLENDSURF2_NO_NORMAL), 0;
            // One index follows the edge and the other stays on the added entry for 0 or 1.
            const int i = uEdge ? s : (far ? u1 : u0), j = uEdge ? (far ? v1 : v0) : s;
            double P[3], Su[3], Sv[3], n[3];
            kx_BlendSurf2PointDerivs(i, j, &GU, &GV, b.K, &C[0], &C[1], &C[2], &C[3], P, Su, Sv, n);
            // X is the derivative across the edge, the one whose component along N has to vanish.
            const double *X = uEdge ? Sv : Su;
            // The hump is the size of the bulge's slope across the edge: 16 * p * q * bulge
            // changes by 16 * t * (1 - t) * bulge there, rising at parameter 0 and falling at 1.
            // With t = 0.5 it is 4 * bulge.
            const double t = kx::A1(list, s), hump = 16 * t * (1 - t) * bulge;
            if (sd.kind == SideKind::Collapsed) {
                // On a collapsed edge the derivative along it vanishes, and
                // the surface's normal near it is the limit of Su x Sv:
                // the mixed derivative crossed with the one across (signed
                // so that it points as Su x Sv does just inside). The bulge
                // leaves the edge along that normal; the correction along
                // N takes out what both put across the fan.
                double Suv[3], lim[3];
                blendMixedDerivative(i, j, &GU, &GV, b.K, &C[0], &C[1], &C[2], &C[3], Suv);
                if (uEdge)
                    cross(Suv, Sv, lim);
                else
                    cross(Su, Suv, lim);
                if (!unit(lim)) lim[0] = lim[1] = lim[2] = 0;
                // Near parameter 1 the vanishing derivative is about (v - 1) * Suv, or (u - 1) *
                // Suv, a negative multiple, so the sign has to be turned.
                if (far)
                    for (double &x : lim)
                        x = -x;
                const double slope = far ? -hump : hump; // of the bulge across the edge, inwards
                kx::A1(D, s) = -(dot(X, N) + slope * dot(lim, N));
                continue;
            }
            const double nN = dot(n, N);
            // L is the slope along n that makes X + L * n perpendicular to N. Where n is missing
            // or nearly perpendicular to N, movement along n cannot do this, so L is 0 instead of
            // a huge quotient.
            const double L = std::fabs(nN) < 1e-12 ? 0.0 : -dot(X, N) / nN;
            // The bulge already supplies a slope of hump at parameter 0 and -hump at 1, so the
            // correction carries only the rest of L. With L = 3 and hump = 1, D is 2 at the near
            // edge and 4 at the far one.
            kx::A1(D, s) = far ? L + hump : L - hump;
        }
    }
    // Only the caller's own range is written to out; the two added entries serve the edge pass
    // alone.
    for (int i = ulo; i <= uhi; ++i) {
        const double u = kx::A1(&U, i), p = u * (1 - u);
        for (int j = vlo; j <= vhi; ++j) {
            const double v = kx::A1(&V, j), q = v * (1 - v);
            double P[3], Su[3], Sv[3], n[3];
            kx_BlendSurf2PointDerivs(i, j, &GU, &GV, b.K, &C[0], &C[1], &C[2], &C[3], P, Su, Sv, n);
            // Close to v = 0, p * w is nearly q, so slot 1's term starts with slope D there; at u
            // = 0.5, v = 0.01 its factor is about 0.0098. On the other three edges both the term
            // and its slope vanish, so the corrections do not disturb each other. The minus signs
            // of the far terms offset q or p falling towards 1. At the corners p * q replaces the
            // quotient 0 / 0.
            const double pq2 = p * p + q * q, w = pq2 > 1e-12 ? p * q / pq2 : p * q;
            // Each edge's term, by slot: 1 (v = 0), 2 (u = 1), 3 (v = 1), 4 (u = 0).
            const double term[4] = {(1 - v) * kx::A1(&Du[0], i) * p * w, -u * kx::A1(&Dv[1], j) * q * w,
                                    -v * kx::A1(&Du[1], i) * p * w, (1 - u) * kx::A1(&Dv[0], j) * q * w};
            // The bulge's factor is 1 at u = v = 0.5, so without corrections the middle moves by
            // exactly bulge along the unit normal.
            double lift = 16 * p * q * bulge, across[3] = {0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                // Ordinary corrections add up to one height along the node's normal n; those of
                // collapsed edges are summed as vectors along their own fan normals.
                if (side[k].kind != SideKind::Collapsed) {
                    lift += term[k];
                    continue;
                }
                for (int x = 0; x < 3; ++x)
                    across[x] += term[k] * fans[k][x];
            }
            for (int x = 0; x < 3; ++x)
                kx::A3(out, i, j, x + 1) = P[x] + lift * n[x] + across[x];
        }
    }
    return 1;
}

} // extern "C"

namespace kxi {

// BlendSurf and BlendCtr share one evaluator, which tells them apart by object type and refuses
// any other, so a further type registered with it also needs its type check extended.
void installBlendSurfaceEvaluators() {
    registerSurfaceEvaluator(KX_TYPE_BLENDSURF, kx_EvalBlendSurf);
    registerSurfaceEvaluator(KX_TYPE_BLENDCTR, kx_EvalBlendSurf);
    registerSurfaceEvaluator(KX_TYPE_BLENDSURF2, kx_EvalBlendSurf2);
    registerSurfaceEvaluator(KX_TYPE_SUPERBLEND, kx_EvalSuperBlend);
    registerSurfaceEvaluator(KX_TYPE_BLISTER, kx_EvalBlister);
    registerSurfaceEvaluator(KX_TYPE_TRANSURF, kx_EvalTranSurf);
    registerSurfaceEvaluator(KX_TYPE_DEGENSURF, kx_EvalDegenSurf);
    registerSurfaceEvaluator(KX_TYPE_RBFILLET, kx_EvalRBFillet);
    registerSurfaceEvaluator(KX_TYPE_FILLET, kx_EvalFillet);
}

} // namespace kxi
