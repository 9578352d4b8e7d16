// Helix curves: a point turned about an axis line, advancing along the axis
// at a constant pitch (Helix) or following the axis line's own
// parameterisation with a radius scaled by a graph (Helix2).
#include <cmath>

#include "derived/derived_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/derived.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/vecmath.h"
#include "math/small_vectors.h"

using namespace kxi;

namespace {

constexpr double kDegree = 0.017453292519943295;

// The evaluators' support reader: a pick is the object it picks.
kx_OBJ unrealSup(kx_OBJ o, int n) { return kxi::supportOf(o, n); }

bool isGiven(kx_OBJ s) { return s && s != kx_DEFAULTOBJECT && !kx_IsSystemObject(s); }

// Only the default object "*" leaves a Helix2 without a graph; any other
// object in the slot, the invalid one that a destroyed graph leaves
// included, is a graph that must evaluate.
bool graphGiven(kx_OBJ g) { return g && g != kx_DEFAULTOBJECT; }

// The graph's values and derivatives at the parameters: false when it
// cannot be evaluated (the invalid object never can).
bool evalGraph(kx_OBJ g, const s_Array *params, int d, s_Array *out) {
    return g != kx_INVALIDOBJECT && kx_Graph(g, params, d, out);
}

// Support error of `sup`, with the support named in o's error details.
int supportError(kx_OBJ o, kx_OBJ sup) { return kx_ReportSupportError(o, sup); }

} // namespace

extern "C" {

int kx_EvalHelixPoints(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    const bool helix2 = kx_GetObjectType(o) == KX_TYPE_HELIX2;
    const int lo = params->lower[0], hi = params->upper[0];
    const int d = nd > 2 ? 2 : nd;
    kx_OBJ P = unrealSup(o, 1), L = unrealSup(o, 2), G = helix2 ? unrealSup(o, 3) : nullptr;
    double p[4] = {0, 0, 0, 0};
    if (!kx_EvalPoint(P, p + 1)) return supportError(o, P);
    double ends[2][4] = {};
    {
        KArray t, r;
        kx_Redim(&t, 1, 0, 1);
        kx::A1(&t, 0) = 0.0;
        kx::A1(&t, 1) = 1.0;
        kx_Redim(&r, 3, 0, 1, 0, 0, 1, 3);
        if (!kx_Curve(L, &t, 0, 0, &r)) return supportError(o, L);
        for (int e = 0; e < 2; ++e)
            for (int c = 1; c <= 3; ++c)
                ends[e][c] = kx::A3(&r, e, 0, c);
    }
    double frame[16];
    const int fr = kx_Frame3Pts(ends[0], ends[1], p, frame);
    if (fr == 1) return KX_ERR_HELIX_AXIS_ZERO;
    const double e1[3] = {frame[5], frame[6], frame[7]};
    double e2[3] = {frame[9], frame[10], frame[11]}, e3[3] = {frame[13], frame[14], frame[15]};
    if (fr != kx_FrameBy3Pts_Success) {
        // P on the axis: radius 0; any perpendicular pair serves.
        const double a[3] = {std::fabs(e1[0]) < 0.9 ? 1.0 : 0.0, std::fabs(e1[0]) < 0.9 ? 0.0 : 1.0, 0.0};
        kxm::cross3(e1, a, e3);
        kx_Normalize3(e3, nullptr);
        kxm::cross3(e3, e1, e2);
    }
    const double A0[3] = {ends[0][1], ends[0][2], ends[0][3]};
    const double rel[3] = {p[1] - A0[0], p[2] - A0[1], p[3] - A0[2]};
    const double r = fr == kx_FrameBy3Pts_Success ? kxm::dot3(rel, e2) : 0.0;
    const double h = kxm::dot3(rel, e1);
    double angle = 0;
    int rc = readDimensionlessReal(o, helix2 ? 0 : 1, &angle);
    if (rc) return rc;
    const double Theta = angle * kDegree;
    // Axis part Q and its derivatives, radius rho and its derivatives.
    KArray Q, rho;
    kx_Redim(&Q, 3, lo, hi, 0, d, 1, 3);
    kx_Redim(&rho, 2, lo, hi, 0, d);
    for (int i = lo; i <= hi; ++i) {
        kx::A2(&rho, i, 0) = r;
        for (int k = 1; k <= d; ++k)
            kx::A2(&rho, i, k) = 0.0;
    }
    if (!helix2) {
        double pitch = 0;
        rc = readDimensionlessReal(o, 0, &pitch);
        if (rc) return rc;
        for (int i = lo; i <= hi; ++i) {
            const double phi = kx::A1(params, i) * Theta;
            for (int c = 1; c <= 3; ++c) {
                kx::A3(&Q, i, 0, c) = A0[c - 1] + (h + pitch * r * phi) * e1[c - 1];
                if (d >= 1) kx::A3(&Q, i, 1, c) = pitch * Theta * r * e1[c - 1];
                if (d >= 2) kx::A3(&Q, i, 2, c) = 0.0;
            }
        }
    } else {
        // The axis line along the parameters: a failure is the line's error
        // (its evaluation at 0 and 1 alone does not prove it here).
        if (!kx_Curve(L, params, 0, d, &Q)) return supportError(o, L);
        if (graphGiven(G)) {
            KArray g;
            kx_Redim(&g, 2, lo, hi, 0, d);
            if (!evalGraph(G, params, d, &g)) return supportError(o, G);
            for (int i = lo; i <= hi; ++i)
                for (int k = 0; k <= d; ++k)
                    kx::A2(&rho, i, k) = r * kx::A2(&g, i, k);
        }
    }
    for (int i = lo; i <= hi; ++i) {
        const double phi = kx::A1(params, i) * Theta, cs = std::cos(phi), sn = std::sin(phi);
        const double r0 = kx::A2(&rho, i, 0), r1 = d >= 1 ? kx::A2(&rho, i, 1) : 0.0,
                     r2 = d >= 2 ? kx::A2(&rho, i, 2) : 0.0;
        for (int c = 1; c <= 3; ++c) {
            const double a = e2[c - 1], b = e3[c - 1];
            kx::A3(out, i, 0, c) = kx::A3(&Q, i, 0, c) + r0 * (cs * a + sn * b);
            if (d >= 1)
                kx::A3(out, i, 1, c) =
                    kx::A3(&Q, i, 1, c) + (cs * r1 - sn * r0 * Theta) * a + (sn * r1 + cs * r0 * Theta) * b;
            if (d >= 2)
                kx::A3(out, i, 2, c) = kx::A3(&Q, i, 2, c) +
                                       (cs * r2 - 2 * sn * r1 * Theta - cs * r0 * Theta * Theta) * a +
                                       (sn * r2 + 2 * cs * r1 * Theta - sn * r0 * Theta * Theta) * b;
            for (int k = 3; k <= nd; ++k)
                kx::A3(out, i, k, c) = 0.0;
        }
    }
    return 0;
}

int kx_EvalHelix(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    int rc = kx_EvalHelixPoints(o, params, nd, out);
    if (!evaluating(o)) return rc == 0;
    if (rc) {
        kx_SetObjectError(o, rc);
        return 0;
    }
    if (kx_GetObjectType(o) != KX_TYPE_HELIX2) return 1;
    kx_OBJ L = unrealSup(o, 2), G = unrealSup(o, 3);
    // Breaks at the interior knots of the axis line's relabel.
    kx_OBJ R = nullptr;
    if (L) kx_GetObjectRelabel(L, &R);
    if (isGiven(R) && !kx_IsRelabelIdentity(R, 1e-6)) {
        int32_t type = 0;
        kx_GetObjectInt(R, 0, &type);
        const int m = kx_NRealsAndRealSups(R) - type - 1;
        dv::BreakList b;
        for (int j = 1; j <= m; ++j) {
            kx_AppendToSDAF(&b.t, double(j) / (m + 1));
            kx_AppendToSDAI(&b.level, type);
        }
        rc = dv::storeSampledBreaks(o, b, kx_EvalHelixPoints);
    }
    // Breaks of the graph, merged in order.
    if (!rc && graphGiven(G)) {
        dv::BreakList b;
        if (G == kx_INVALIDOBJECT || !kx_GetGraphBreaks(G, &b.t, &b.level)) {
            rc = kx_ReportSupportError(o, G);
        } else if (b.t.count > 0) {
            KArray t, table;
            kx_MakeBreakSampleParams(&b.t, 1e-6, 3, &t, &table);
            rc = kx_EvalHelixPoints(o, &t, 1, &table);
            for (int k = 1; !rc && k <= b.t.count; ++k) {
                s_Break rec{};
                rec.t = b.t.data[k - 1];
                rec.order = b.level.data[k - 1];
                rec.dim = 3;
                for (int c = 0; c < 3; ++c) {
                    rec.left[c] = kx::A3(&table, 3 * k - 2, 1, c + 1);
                    rec.value[c] = kx::A3(&table, 3 * k - 1, 0, c + 1);
                    rec.right[c] = kx::A3(&table, 3 * k, 1, c + 1);
                }
                kx_AddCvSnBreak(o, &rec, 0);
            }
        }
    }
    if (rc) {
        kx_SetObjectError(o, rc);
        return 0;
    }
    return 1;
}

} // extern "C"
