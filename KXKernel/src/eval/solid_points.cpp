// Services on evaluated solids: the point at one (u, v, w), the inverse
// mapping from a world point to (u, v, w), the points and normals of one
// face of the point table, and the shortest edge of the table. Also the
// BlockSolid evaluator, a box aligned with a frame.
#include <cmath>
#include <cstring>

#include "core/evaluators.h"
#include "eval/blend_common.h"
#include "eval/eval_toolkit.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/solvers.h"
#include "kxkernel/vecmath.h"

using namespace kxi::blend;
using kxi::at4;

namespace {

// Maps a list through a relabel support when one is given: 0 or the
// support error.
int relabelled(kx_OBJ o, kx_OBJ relabel, const s_Array *in, s_Array *out) {
    kx::CopyReals(out, in);
    if (!relabel || relabel == kx_DEFAULTOBJECT) return 0;
    return kx_EvalRelabel(relabel, 0, out, nullptr) ? 0 : supportFailure(o, relabel);
}

int blockSolid(kx_OBJ o, const s_Array *u, const s_Array *v, const s_Array *w, s_Array *out) {
    Buf U, V, W;
    if (relabelled(o, unrealSupport(o, 0), u, &U) || relabelled(o, unrealSupport(o, 1), v, &V) ||
        relabelled(o, unrealSupport(o, 2), w, &W))
        return 0;
    kx_OBJ frame = unrealSupport(o, 3), a = unrealSupport(o, 4), b = unrealSupport(o, 5);
    double origin[3], axes[9], p1[3], p2[3];
    if (!kx_EvalFrame(frame, origin, axes)) return supportFailure(o, frame), 0;
    if (!kx_EvalPoint(a, p1)) return supportFailure(o, a), 0;
    if (!kx_EvalPoint(b, p2)) return supportFailure(o, b), 0;
    const double diff[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    double d[3];
    kx_WorldToFrame(diff, axes, nullptr, d);
    for (int i = u->lower[0]; i <= u->upper[0]; ++i)
        for (int j = v->lower[0]; j <= v->upper[0]; ++j)
            for (int k = w->lower[0]; k <= w->upper[0]; ++k) {
                const double s[3] = {kx::A1(&U, i) * d[0], kx::A1(&V, j) * d[1], kx::A1(&W, k) * d[2]};
                for (int c = 0; c < 3; ++c)
                    at4(out, i, j, k, c + 1) =
                        p1[c] + s[0] * axes[c] + s[1] * axes[3 + c] + s[2] * axes[6 + c];
            }
    return 1;
}

double dist(const double *a, const double *b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

void tablePoint(const s_Array *t, int i, int j, int k, double *p) {
    for (int c = 0; c < 3; ++c)
        p[c] = at4(t, i, j, k, c + 1);
}

} // namespace

namespace kxi {

void installSolidPointEvaluators() { evaluatorsOf(KX_TYPE_BLOCKSOLID).solid = blockSolid; }

} // namespace kxi

extern "C" {

int kx_EvalBlockSolid(kx_OBJ obj, const s_Array *u, const s_Array *v, const s_Array *w, s_Array *out) {
    if (!obj || kx_IsSystemObject(obj) || kx_GetObjectType(obj) != KX_TYPE_BLOCKSOLID || !u || !v || !w || !out)
        return 0;
    return blockSolid(obj, u, v, w, out);
}

int kx_SolidPt(kx_OBJ solid, double u, double v, double w, double point[3]) {
    Buf U, V, W, R;
    kx_Redim(&U, 1, 0, 0);
    kx_Redim(&V, 1, 0, 0);
    kx_Redim(&W, 1, 0, 0);
    kx::A1(&U, 0) = u;
    kx::A1(&V, 0) = v;
    kx::A1(&W, 0) = w;
    kx_Redim(&R, 4, 0, 0, 0, 0, 0, 0, 1, 3);
    const int ok = kx_Solid(solid, &U, &V, &W, &R);
    if (ok)
        for (int c = 0; c < 3; ++c)
            point[c] = at4(&R, 0, 0, 0, c + 1);
    return ok;
}

int kx_XYZ2UVW(kx_OBJ solid, const double point[3], double uvw[3]) {
    int nu = 0, nv = 0, nw = 0;
    const s_Array *t = kx_GetSolidTable(solid, &nu, &nv, &nw);
    if (!t || nu < 1 || nv < 1 || nw < 1) return 0;
    // The size is known once the table is.
    const double tol = 1e-6 * kx_GetObjectSize(solid);
    double x[3] = {0, 0, 0}, best = -1;
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j)
            for (int k = 0; k <= nw; ++k) {
                double p[3];
                tablePoint(t, i, j, k, p);
                const double d = dist(p, point);
                if (best < 0 || d < best) {
                    best = d;
                    x[0] = double(i) / nu;
                    x[1] = double(j) / nv;
                    x[2] = double(k) / nw;
                }
            }
    const double h = 1e-6;
    for (int iter = 1; iter <= 30; ++iter) {
        double X[3];
        if (!kx_SolidPt(solid, x[0], x[1], x[2], X)) return 0;
        if (dist(X, point) < tol) {
            std::memcpy(uvw, x, sizeof x);
            return 1;
        }
        Buf J;
        kx_Redim(&J, 2, 1, 3, 1, 4);
        for (int c = 0; c < 3; ++c) {
            double y[3] = {x[0], x[1], x[2]}, Y[3];
            y[c] += h;
            if (!kx_SolidPt(solid, y[0], y[1], y[2], Y)) return 0;
            for (int r = 0; r < 3; ++r)
                kx::A2(&J, r + 1, c + 1) = (Y[r] - X[r]) / h;
        }
        for (int r = 0; r < 3; ++r)
            kx::A2(&J, r + 1, 4) = point[r] - X[r];
        // A singular Jacobian gives no step: the search fails where it
        // stands.
        if (kx_GAUSS1(3, 1, &J) != 0) {
            std::memcpy(uvw, x, sizeof x);
            return 0;
        }
        for (int c = 0; c < 3; ++c) {
            const double d = kx::A2(&J, c + 1, 4);
            x[c] += d / std::sqrt(1 + 4 * d * d);
        }
    }
    std::memcpy(uvw, x, sizeof x);
    return 0;
}

void kx_TabulateSolidFace(const s_Array *t, int face, int *first, int *second, s_Array *out) {
    const int nu = t->upper[0] - 1, nv = t->upper[1] - 1, nw = t->upper[2] - 1;
    const int fixed = face % 3, end = face % 2;
    const double sigma = end ? 1.0 : -1.0;
    // (a, b) run over the face; fixed direction 0 u gives (v, w), 1 v
    // gives (w, u), 2 w gives (u, v).
    const int n[3] = {nu, nv, nw};
    const int da = (fixed + 1) % 3, db = (fixed + 2) % 3;
    const int A = n[da], B = n[db];
    if (first) *first = A;
    if (second) *second = B;
    kx_Redim(out, 3, 0, A, 0, B, 1, 6);
    std::memset(out->data, 0, sizeof(double) * size_t(A + 1) * size_t(B + 1) * 6);
    const int f0 = end ? n[fixed] : 0;
    // A cross product "of no length": within what rounding of the table's
    // coordinates can leave in it. Where a face collapses to a line or a
    // point (a wedge, a cone's apex) its table points along the edge are
    // equal only to rounding, which the differences scale by the division
    // counts: their cross product points anywhere. A tangent is taken to
    // carry up to 1e-12 of the table's largest coordinate times its
    // division count (some 1e4 roundings), and the cross product must
    // exceed what that does to it.
    double reach = 0.0;
    {
        const long count = long(t->upper[0] - t->lower[0] + 1) * long(t->upper[1] - t->lower[1] + 1) *
                           long(t->upper[2] - t->lower[2] + 1) * long(t->upper[3] - t->lower[3] + 1);
        const double *v = static_cast<const double *>(t->data);
        for (long i = 0; i < count; ++i)
            if (std::isfinite(v[i])) reach = std::fmax(reach, std::fabs(v[i]));
    }
    const double noiseA = 1e-12 * A * reach, noiseB = 1e-12 * B * reach;
    for (int a = 0; a <= A; ++a)
        for (int b = 0; b <= B; ++b) {
            int idx[3];
            idx[fixed] = f0;
            idx[da] = a;
            idx[db] = b;
            double p[3], ta[3], tb[3], pa[3], ma[3], pb[3], mb[3];
            tablePoint(t, idx[0], idx[1], idx[2], p);
            int q[3] = {idx[0], idx[1], idx[2]};
            q[da] = a + 1;
            tablePoint(t, q[0], q[1], q[2], pa);
            q[da] = a - 1;
            tablePoint(t, q[0], q[1], q[2], ma);
            q[da] = a;
            q[db] = b + 1;
            tablePoint(t, q[0], q[1], q[2], pb);
            q[db] = b - 1;
            tablePoint(t, q[0], q[1], q[2], mb);
            for (int c = 0; c < 3; ++c) {
                ta[c] = (pa[c] - ma[c]) * A / 2;
                tb[c] = (pb[c] - mb[c]) * B / 2;
                kx::A3(out, a, b, c + 1) = p[c];
            }
            double nrm[3];
            cross(ta, tb, nrm);
            auto len = [](const double *x) { return std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]); };
            if (len(nrm) > len(ta) * noiseB + len(tb) * noiseA && unit(nrm))
                for (int c = 0; c < 3; ++c)
                    kx::A3(out, a, b, c + 4) = sigma * nrm[c];
        }
}

double kx_GetSolidMinCellSize(kx_OBJ solid, int *oi, int *oj, int *ok, int *odir) {
    int nu = 0, nv = 0, nw = 0;
    const s_Array *t = kx_GetSolidTable(solid, &nu, &nv, &nw);
    if (!t) return -1.0;
    // An edge of no length: below kx_TINY of the solid's size, or of the
    // largest coordinate of its nodes. A degenerate solid far from the
    // origin has its nodes equal only to rounding, and a size of rounding.
    double reach = kx_GetObjectSize(solid); // after the table: the size needs it
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j)
            for (int k = 0; k <= nw; ++k)
                for (int c = 1; c <= 3; ++c)
                    reach = std::fmax(reach, std::fabs(at4(t, i, j, k, c)));
    const double floor = kx_TINY * reach;
    double best = -1.0;
    int bi = 0, bj = 0, bk = 0, bd = 0;
    for (int d = 0; d < 3; ++d)
        for (int i = 0; i <= nu - (d == 0); ++i)
            for (int j = 0; j <= nv - (d == 1); ++j)
                for (int k = 0; k <= nw - (d == 2); ++k) {
                    double p[3], q[3];
                    tablePoint(t, i, j, k, p);
                    tablePoint(t, i + (d == 0), j + (d == 1), k + (d == 2), q);
                    const double L = dist(p, q);
                    if (L > floor && (best < 0 || L < best)) {
                        best = L;
                        bi = i;
                        bj = j;
                        bk = k;
                        bd = d + 1;
                    }
                }
    if (best >= 0) {
        if (oi) *oi = bi;
        if (oj) *oj = bj;
        if (ok) *ok = bk;
        if (odir) *odir = bd;
    }
    return best;
}

} // extern "C"
