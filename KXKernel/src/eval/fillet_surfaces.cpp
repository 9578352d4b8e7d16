// TranSurf (a curve translated along another), DegenSurf (a surface
// collapsed to a curve or a point), Fillet (a corner surface running from a
// snake on one surface to a snake on another, across two corner lines) and
// RBFillet (the rolling-ball fillet between two surfaces along a spine, each
// cross-section a circular arc).
#include <cmath>
#include <cstdio>
#include <vector>

#include "eval/blend_common.h"
#include "kxkernel/access.h"
#include "kxkernel/blends.h"
#include "kxkernel/curves.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"

using namespace kxi::blend;

namespace {

// Records an RBFillet failure with the spine parameter in the details.
int filletFailure(kx_OBJ o, int code, double t) {
    // Outside an evaluation the object stays untouched. The callers drop the returned code and
    // answer 0, so the text and error set below are what carries the failing spine parameter out.
    if (!beingEvaluated(o)) return code;
    char text[64];
    std::snprintf(text, sizeof text, "%d %8.3f", 15, t);
    kx_SetObjectErrorDetails(o, text);
    kx_SetObjectError(o, code);
    return code;
}

// Null and the default object both count as not given: a relabel is then skipped, an RBFillet
// graph becomes the constant 1, and a missing surface is an error.
bool isDefault(kx_OBJ o) { return !o || o == kx_DEFAULTOBJECT; }

} // namespace

extern "C" {

// A point is Q1 + Q3 minus a blend of two corner points. As v goes from 0 to 1, Q1 moves on the
// first host from snake 1 to snake 2, and Q3 on the second from snake 3 to snake 4. At v = 0 Q3
// and the blend cancel on snake 3, which leaves snake 1; at v = 1 Q1 and the blend cancel on snake
// 2, which leaves snake 4.
int kx_EvalFillet(kx_OBJ o, const s_Array *U, const s_Array *Vin, s_Array *out) {
    kx_OBJ relabel = unrealSupport(o, 0);
    kx_OBJ snake[4] = {unrealSupport(o, 1), unrealSupport(o, 2), unrealSupport(o, 3), unrealSupport(o, 4)};
    const int type = intParam(o, 5);
    // Only the circular (1) and polynomial (2) profiles exist.
    if (type != 1 && type != 2) return failWith(o, KX_ERR_BAD_TYPE_INDEX), 0;
    const int ulo = U->lower[0], uhi = U->upper[0], vlo = Vin->lower[0], vhi = Vin->upper[0];
    Buf V;
    // The relabel rewrites its list in place, so it works on a copy and the caller's Vin is kept.
    // The loops below must read V, not Vin.
    kx::CopyReals(&V, Vin);
    if (!isDefault(relabel) && !kx_EvalRelabel(relabel, 0, &V, nullptr)) return supportFailure(o, relabel), 0;

    // Reversal flags: none with the switch off; else kept on the surface
    // once chosen, so that later evaluations use the same directions.
    int flip[4] = {0, 0, 0, 0};
    if (kx_GetMCReversal()) {
        SDAI *rev = kx_GetSurfMCReversals(o);
        // Stored flags are reused only if there are four of them; otherwise the snakes are
        // oriented afresh. With rev null the new flags serve this call alone.
        if (rev && rev->count == 4) {
            for (int k = 0; k < 4; ++k)
                flip[k] = rev->data[k];
        } else {
            SDAH list{0, nullptr};
            for (kx_OBJ s : snake)
                kx_AppendToSDAH(&list, s);
            SDAI flags{0, nullptr};
            kx_OBJ failing = nullptr;
            const int ok = kx_OrientCurveList(&list, 0, &flags, &failing);
            kx_RedimSDAH(&list, 0);
            if (!ok || flags.count < 4) {
                kx_RedimSDAI(&flags, 0);
                return supportFailure(o, failing ? failing : snake[0]), 0;
            }
            for (int k = 0; k < 4; ++k)
                flip[k] = flags.data[k];
            if (rev) {
                kx_RedimSDAI(rev, 4);
                for (int k = 0; k < 4; ++k)
                    rev->data[k] = flip[k];
            }
            kx_RedimSDAI(&flags, 0);
        }
    }

    // (u, v) of the four snakes on their hosts over the u list.
    Buf uv[4];
    kx_OBJ host[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int k = 0; k < 4; ++k) {
        kx_Redim(&uv[k], 3, ulo, uhi, 0, 0, 1, 2);
        if (!kx_Snake(snake[k], U, flip[k], 0, &host[k], &uv[k]) || !host[k])
            return supportFailure(o, snake[k]), 0;
        // Q1 is interpolated between the (u, v) of snakes 1 and 2, which makes sense only on one
        // common surface. Snakes 3 and 4 are held to the same rule for Q3.
        if (k == 1 && host[1] != host[0]) return failWith(o, KX_ERR_FILLET_SNAKES_1_2_DIFFERENT_SURFACES), 0;
        if (k == 3 && host[3] != host[2]) return failWith(o, KX_ERR_FILLET_SNAKES_3_4_DIFFERENT_SURFACES), 0;
    }
    auto uvAt = [&](int k, int i, double p[2]) {
        p[0] = kx::A3(&uv[k], i, 0, 1);
        p[1] = kx::A3(&uv[k], i, 0, 2);
    };
    for (int i = ulo; i <= uhi; ++i) {
        double p1[2], p2[2], p3[2], p4[2], C2[3], C3[3];
        uvAt(0, i, p1);
        uvAt(1, i, p2);
        uvAt(2, i, p3);
        uvAt(3, i, p4);
        // The corner points depend on u alone, so they are evaluated once per row, outside the v
        // loop.
        if (!kx_SurfacePt(host[0], p2, C2)) return supportFailure(o, host[0]), 0;
        if (!kx_SurfacePt(host[2], p3, C3)) return supportFailure(o, host[2]), 0;
        for (int j = vlo; j <= vhi; ++j) {
            const double t = kx::A1(&V, j);
            double a, b, w;
            if (type == 1) {
                // At t = 0.5 a and b are 0.7071 and w is 0.5. At t = 0 the slopes of b and w are
                // zero, and at t = 1 those of a and w, so the surface leaves one host and meets
                // the other tangentially.
                a = std::sin(t * M_PI / 2);
                b = std::cos(t * M_PI / 2);
                w = a * a;
            } else {
                // Same end values, by polynomials: t = 0.5 gives a = b = 1 - 1.5 * 0.125 = 0.8125
                // and w = 4 * 0.125 = 0.5. The second derivatives of b and w at t = 0, and of a
                // and w at t = 1, vanish too, which extends the match with the hosts to curvature.
                a = 1 - (1 + t) * (1 - t) * (1 - t) * (1 - t);
                b = 1 - (2 - t) * t * t * t;
                w = ((6 * t - 15) * t + 10) * t * t * t;
            }
            // The interpolation runs in the hosts' (u, v), not in space, so Q1 and Q3 stay on the
            // surfaces even where these are curved.
            const double q1uv[2] = {a * p2[0] + (1 - a) * p1[0], a * p2[1] + (1 - a) * p1[1]};
            const double q3uv[2] = {b * p3[0] + (1 - b) * p4[0], b * p3[1] + (1 - b) * p4[1]};
            double Q1[3], Q3[3];
            if (!kx_SurfacePt(host[0], q1uv, Q1)) return supportFailure(o, host[0]), 0;
            if (!kx_SurfacePt(host[2], q3uv, Q3)) return supportFailure(o, host[2]), 0;
            for (int c = 0; c < 3; ++c)
                kx::A3(out, i, j, c + 1) = Q1[c] + Q3[c] - ((1 - w) * C3[c] + w * C2[c]);
        }
    }
    return 1;
}

// The point is C1(u) + C2(v) - C2(0), so the edge v = 0 is the first curve itself, wherever the
// second one starts. If C2 runs from (1, 0, 0) to (1, 0, 5), the edge v = 1 is the first curve
// moved by (0, 0, 5).
int kx_EvalTranSurf(kx_OBJ o, const s_Array *U, const s_Array *V, s_Array *out) {
    kx_OBJ c1 = unrealSupport(o, 0), c2 = unrealSupport(o, 1);
    const int ulo = U->lower[0], uhi = U->upper[0], vlo = V->lower[0], vhi = V->upper[0];
    Buf A, B, zero, B0;
    kx_Redim(&A, 3, ulo, uhi, 0, 0, 1, 3);
    if (!kx_Curve(c1, U, 0, 0, &A)) return supportFailure(o, c1), 0;
    kx_Redim(&B, 3, vlo, vhi, 0, 0, 1, 3);
    kx_Redim(&zero, 1, 0, 0);
    kx::A1(&zero, 0) = 0.0;
    kx_Redim(&B0, 3, 0, 0, 0, 0, 1, 3);
    if (!kx_Curve(c2, V, 0, 0, &B) || !kx_Curve(c2, &zero, 0, 0, &B0)) return supportFailure(o, c2), 0;
    for (int i = ulo; i <= uhi; ++i)
        for (int j = vlo; j <= vhi; ++j)
            for (int c = 1; c <= 3; ++c)
                kx::A3(out, i, j, c) = kx::A3(&A, i, 0, c) + kx::A3(&B, j, 0, c) - kx::A3(&B0, 0, 0, c);
    return 1;
}

int kx_EvalDegenSurf(kx_OBJ o, const s_Array *U, const s_Array *V, s_Array *out) {
    kx_OBJ relabel = nullptr;
    if (kx_GetObjectUnrealSup(o, 0, &relabel) != 0) kx_Assert("rc", "fillet_surfaces", __LINE__);
    kx_OBJ sup = unrealSupport(o, 1);
    const int ulo = U->lower[0], uhi = U->upper[0], vlo = V->lower[0], vhi = V->upper[0];
    // A support that is not given gets '0', which matches neither branch below and ends in the
    // failure at the bottom.
    const char sub = isDefault(sup) ? '0' : kx_GetObjectSubClass(sup);
    if (sub == 'c' || sub == 'l' || sub == 'n') {
        // The absolute value picks the parameter that runs along the curve, 1 for u and 2 for v; a
        // negative sign reverses it, so -2 follows v from the curve's end to its start.
        const int dir = intParam(o, 5), k = std::abs(dir);
        // Direction 0 names no parameter to run the curve along.
        if (k != 1 && k != 2) return failWith(o, KX_ERR_PROGRAM_MATH), 0;
        const s_Array *list = k == 1 ? U : V;
        const int lo = list->lower[0], hi = list->upper[0];
        Buf t, C;
        kx::CopyReals(&t, list);
        // Reversal comes before the relabel, which therefore receives 0.8 for a parameter of 0.2.
        // Swapping the steps would in general change the surface.
        if (dir < 0)
            for (int i = lo; i <= hi; ++i)
                kx::A1(&t, i) = 1.0 - kx::A1(&t, i);
        if (!isDefault(relabel) && !kx_EvalRelabel(relabel, 0, &t, nullptr))
            return supportFailure(o, relabel), 0;
        kx_Redim(&C, 3, lo, hi, 0, 0, 1, 3);
        if (!kx_Curve(sup, &t, 0, 0, &C)) return supportFailure(o, sup), 0;
        for (int i = ulo; i <= uhi; ++i)
            for (int j = vlo; j <= vhi; ++j)
                for (int c = 1; c <= 3; ++c)
                    kx::A3(out, i, j, c) = kx::A3(&C, k == 1 ? i : j, 0, c);
        return 1;
    }
    if (sub == 'p' || sub == 'e' || sub == 'r' || sub == 'm' || sub == 'S') {
        double p[3];
        if (!kx_EvalPoint(sup, p)) return supportFailure(o, sup), 0;
        for (int i = ulo; i <= uhi; ++i)
            for (int j = vlo; j <= vhi; ++j)
                for (int c = 1; c <= 3; ++c)
                    kx::A3(out, i, j, c) = p[c - 1];
        return 1;
    }
    return failWith(o, KX_ERR_PROGRAM_MATH), 0;
}

// For each u, the plane across the spine and the two offset surfaces determine the ball's centre
// and its contact points; the arc between the contacts, sampled at the relabelled v list, becomes
// the row. The contacts of one row start the search of the next, so the rows must be computed in
// order.
int kx_EvalRBFillet(kx_OBJ o, const s_Array *U, const s_Array *Vin, s_Array *out) {
    kx_OBJ relabel = unrealSupport(o, 0), spine = unrealSupport(o, 1), graph = unrealSupport(o, 4);
    kx_OBJ given[2] = {unrealSupport(o, 2), unrealSupport(o, 3)};
    kx_OBJ surf[2] = {nullptr, nullptr};
    double uv[2][2] = {{0, 0}, {0, 0}};
    bool guess[2] = {false, false};
    for (int k = 0; k < 2; ++k) {
        kx_OBJ g = given[k];
        if (isDefault(g)) return supportFailure(o, g), 0;
        const char sub = kx_GetObjectSubClass(g);
        // Such a support is evaluated as a snake at parameter 0: its host becomes the surface to
        // fillet and its (u, v) the first guess. Another support is taken as the surface itself.
        if (sub == 'm' || sub == 'r') {
            Buf t, r;
            kx_Redim(&t, 1, 0, 0);
            kx::A1(&t, 0) = 0.0;
            kx_OBJ host = nullptr;
            kx_Redim(&r, 3, 0, 0, 0, 0, 1, 2);
            if (!kx_Snake(g, &t, 0, 0, &host, &r) || !host) return supportFailure(o, g), 0;
            surf[k] = host;
            uv[k][0] = kx::A3(&r, 0, 0, 1);
            uv[k][1] = kx::A3(&r, 0, 0, 2);
            guess[k] = true;
        } else {
            surf[k] = g;
        }
        if (!kx_ForceValidTable(surf[k])) return supportFailure(o, g), 0;
    }
    if (!kx_ForceValidTable(spine)) return supportFailure(o, spine), 0;
    double radius = 0;
    if (int rc = lengthReal(o, 0, &radius)) return failWith(o, rc), 0;
    const int flags = intParam(o, 5);
    // The spine must turn smoothly: no tangent break.
    const int nb = kx_NumCurveBreaks(spine, 1);
    for (int k = 1; k <= nb; ++k) {
        const s_Break *b = kx_GetCurveBreak(spine, 1, k);
        if (!b) continue;
        // An angle that cannot be computed counts as a tangent break too.
        double angle = 0;
        if (kx_AngleVectorToVector3(b->left, b->right, &angle) != 0 || angle > 0.0001)
            return filletFailure(o, KX_ERR_RBFILLET_PATH_NOT_SMOOTH, b->t), 0;
    }
    const int ulo = U->lower[0], uhi = U->upper[0], vlo = Vin->lower[0], vhi = Vin->upper[0];
    Buf V, C, G;
    kx::CopyReals(&V, Vin);
    if (!isDefault(relabel) && !kx_EvalRelabel(relabel, 0, &V, nullptr)) return supportFailure(o, relabel), 0;
    kx_Redim(&C, 3, ulo, uhi, 0, 1, 1, 3);
    if (!kx_Curve(spine, U, 0, 1, &C)) return supportFailure(o, spine), 0;
    kx_Redim(&G, 2, ulo, uhi, 0, 0);
    if (isDefault(graph)) {
        for (int i = ulo; i <= uhi; ++i)
            kx::A2(&G, i, 0) = 1.0;
    } else if (!kx_Graph(graph, U, 0, &G)) {
        return supportFailure(o, graph), 0;
    }
    // The tolerance follows the geometry: sizes of 10 and 20 give 0.003.
    const double tol = (kx_GetObjectSize(surf[0]) + kx_GetObjectSize(spine)) * 0.0001;
    Buf row;
    kx_Redim(&row, 3, vlo, vhi, 0, 0, 1, 3);
    for (int i = ulo; i <= uhi; ++i) {
        const double t = kx::A1(U, i);
        double P[3], T[3];
        for (int c = 0; c < 3; ++c) {
            P[c] = kx::A3(&C, i, 0, c + 1);
            T[c] = kx::A3(&C, i, 1, c + 1);
        }
        // The tangent is the normal of the cross-section plane, so a spine point without velocity
        // defines no plane.
        if (!unit(T)) return filletFailure(o, KX_ERR_RBFILLET_ZERO_VELOCITY, t), 0;
        // A start is computed for the first row only, and not where a snake supplied one; later
        // rows begin from the contacts the previous row left in uv.
        if (i == ulo)
            for (int k = 0; k < 2; ++k)
                if (!guess[k] && !kx_SurfClearStart(surf[k], P, uv[k])) return supportFailure(o, given[k]), 0;
        const double rho = radius * kx::A2(&G, i, 0);
        // The plane has no offset, and the two low flag bits turn the sides of the surfaces:
        // radius 2, graph value 0.5 and flags 1 give rho = 1 and offsets 0, -1 and 1.
        const double offsets[3] = {0.0, (flags & 1) ? -rho : rho, (flags & 2) ? -rho : rho};
        const double plane[6] = {P[0], P[1], P[2], T[0], T[1], T[2]};
        double centre[3];
        const int rc = kx_IntPointPlaneSurfSurf(plane, surf[0], surf[1], offsets, tol, uv[0], uv[1], centre);
        // Results 1 and 2 blame a surface and are reported against the support given for it, which
        // may be a snake rather than its host.
        if (rc == 1) return supportFailure(o, given[0]), 0;
        if (rc == 2) return supportFailure(o, given[1]), 0;
        if (rc != 0) return filletFailure(o, KX_ERR_RBFILLET_CONSTRUCTION_FAILED, t), 0;
        double S1[3], S2[3];
        if (!kx_SurfacePt(surf[0], uv[0], S1)) return supportFailure(o, given[0]), 0;
        if (!kx_SurfacePt(surf[1], uv[1], S2)) return supportFailure(o, given[1]), 0;
        kx_ArcData arc;
        if (kx_ArcThrough3Pts(2, 3, tol, S1, centre, S2, &arc) != 0)
            return filletFailure(o, KX_ERR_RBFILLET_CONSTRUCTION_FAILED, t), 0;
        kx_ArcDataPoints(&arc, &V, 0, &row);
        for (int j = vlo; j <= vhi; ++j)
            for (int c = 1; c <= 3; ++c)
                kx::A3(out, i, j, c) = kx::A3(&row, j, 0, c);
    }
    return 1;
}

} // extern "C"
