// Tabulations built on a surface's point table: unit normals at every node
// with repair of nodes where the normal vanishes, the bicubic Hermite data
// (Su, Sv and the twist) of every node, and interpolation in a normal grid.
#include <cmath>
#include <vector>

#include "eval/eval_toolkit.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"

using namespace kxi;

namespace {

// The output must not overlap either input, because each component is written while later ones
// still read a and b.
void cross(const double a[3], const double b[3], double c[3]) {
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
}

// Table differences of the point table [-1..nu+1][-1..nv+1][1..3].
double diffU(const s_Array *P, int i, int j, int c, int nu) {
    // Central difference per unit of u: the two nodes lie 2 / nu apart, hence the factor nu / 2.
    // With nu = 4 a coordinate change of 1 between them gives 1 * 4 / 2 = 2. At i = 0 and i = nu
    // this reads the margin rows -1 and nu + 1, so P must carry them.
    return (kx::A3(P, i + 1, j, c) - kx::A3(P, i - 1, j, c)) * nu / 2.0;
}
double diffV(const s_Array *P, int i, int j, int c, int nv) {
    return (kx::A3(P, i, j + 1, c) - kx::A3(P, i, j - 1, c)) * nv / 2.0;
}
double diffUV(const s_Array *P, int i, int j, int c, int nu, int nv) {
    // The v difference of the u differences, from the four diagonal neighbours; at the corner
    // nodes it needs the margin's own corners, such as (-1, -1).
    return (kx::A3(P, i + 1, j + 1, c) - kx::A3(P, i + 1, j - 1, c) - kx::A3(P, i - 1, j + 1, c) +
            kx::A3(P, i - 1, j - 1, c)) *
           nu * nv / 4.0;
}

// The edges flagged for zero corner twists: bit e-1 for edge e (1 v = 0,
// 2 u = 1, 3 v = 1, 4 u = 0).
int flaggedEdges(kx_OBJ o) {
    // One type stores the mask ready made, the other four separate integers, where a positive
    // value flags the edge: 0, 1, 0, 2 sets bits 1 and 3, mask 10, for edges 2 and 4.
    if (o->type == KX_TYPE_BLENDSURF2) return intOf(o, 5) & 0xF;
    if (o->type == KX_TYPE_SUPERBLEND) {
        int mask = 0;
        for (int e = 0; e < 4; ++e)
            if (intOf(o, 5 + e) > 0) mask |= 1 << e;
        return mask;
    }
    return 0;
}

} // namespace

extern "C" {

// Returns 1 even when some nodes keep a zero normal: only edge nodes are repaired, and only from
// two good neighbours. A caller must be ready for zero vectors in the grid. The outputs drop the
// margin of the point table.
int kx_TabulateNormals(kx_OBJ s, int flip, int *nuOut, int *nvOut, s_Array *points, s_Array *normals) {
    int nu = 0, nv = 0;
    const s_Array *P = kx_GetSurfaceTable(s, &nu, &nv); // makes the surface valid first
    if (!P || P->nDim != 3) return 0;
    const double eps = kx_GetObjectSize(s) * 1e-6, eps2 = eps * eps;
    *nuOut = nu;
    *nvOut = nv;
    if (kx_Redim(points, 3, 0, nu, 0, nv, 1, 3) != 0 || kx_Redim(normals, 3, 0, nu, 0, nv, 1, 3) != 0)
        return 0;
    // Row by row, nv + 1 entries to a row: with nv = 3 node (2, 1) is entry 9. The elements are
    // char, not bool, because mark returns a reference and vector<bool> has no addressable
    // elements.
    std::vector<char> bad(size_t(nu + 1) * size_t(nv + 1), 0);
    auto mark = [&](int i, int j) -> char & { return bad[size_t(i) * size_t(nv + 1) + size_t(j)]; };
    bool anyBad = false;
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
            double su[3], sv[3], n[3];
            for (int c = 1; c <= 3; ++c) {
                kx::A3(points, i, j, c) = kx::A3(P, i, j, c);
                // Reversing Su alone reverses the cross product; reversing Sv as well would cancel
                // it.
                su[c - 1] = diffU(P, i, j, c, nu) * (flip ? -1.0 : 1.0);
                sv[c - 1] = diffV(P, i, j, c, nv);
            }
            cross(su, sv, n);
            // This is a squared length, so it is compared with eps2 squared. For size 100, eps is
            // 1e-4 and a normal shorter than 1e-8 counts as vanished. The separate test for zero
            // prevents a division by zero when the size, and so eps, is 0.
            const double len2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
            // |Su x Sv| against eps squared: both scale as an area, so the rule
            // does not depend on the model's units.
            if (len2 < eps2 * eps2 || len2 == 0.0) {
                n[0] = n[1] = n[2] = 0.0;
                mark(i, j) = 1;
                anyBad = true;
            } else {
                const double len = std::sqrt(len2);
                for (double &x : n)
                    x /= len;
            }
            for (int c = 1; c <= 3; ++c)
                kx::A3(normals, i, j, c) = n[c - 1];
        }
    if (!anyBad) return 1;
    // Extrapolation from the two nearest inward nodes of an edge.
    auto repair = [&](int i, int j, int ai, int aj, int bi, int bj) {
        if (!mark(i, j) || mark(ai, aj) || mark(bi, bj)) return;
        double n[3];
        // Linear continuation, 2a - b, of the normals one and two nodes inward.
        for (int c = 1; c <= 3; ++c)
            n[c - 1] = 2 * kx::A3(normals, ai, aj, c) - kx::A3(normals, bi, bj, c);
        double len = 0;
        kx_Normalize3(n, &len);
        if (len < eps2) return;
        for (int c = 1; c <= 3; ++c)
            kx::A3(normals, i, j, c) = n[c - 1];
        // Clearing the mark lets later repairs build on this node, so the order of the two edge
        // passes matters.
        mark(i, j) = 0;
    };
    // With a single cell both inward nodes are the same one and 2a - a copies its normal. With nv
    // = 10 the edge j = 10 reads nodes 9 and 8.
    const int v1 = nv < 2 ? (nv > 0 ? 1 : 0) : 1, v2 = nv < 2 ? v1 : 2;
    for (int j : {0, nv}) {
        const int a = j == 0 ? v1 : nv - v1, b = j == 0 ? v2 : nv - v2;
        for (int i = 0; i <= nu; ++i)
            repair(i, j, i, a, i, b);
    }
    const int u1 = nu < 2 ? (nu > 0 ? 1 : 0) : 1, u2 = nu < 2 ? u1 : 2;
    // A whole edge collapsed at u = 0 or u = 1 is mended here: the pass above looks along that
    // edge and finds only marked neighbours.
    for (int i : {0, nu}) {
        const int a = i == 0 ? u1 : nu - u1, b = i == 0 ? u2 : nu - u2;
        for (int j = 0; j <= nv; ++j)
            repair(i, j, a, j, b, j);
    }
    return 1;
}

// The derivatives come from table differences, from an exact NURBS form or from the surface
// evaluator, in that order of choice. P must have the same nu and nv and its margin, since the
// differences are scaled by them. Returns 0 on failure, when the outputs may already have been
// resized.
int kx_TabulateSurfHermite(kx_OBJ surface, int nu, int nv, const s_Array *P, s_Array *Su, s_Array *Sv,
                           s_Array *Suv) {
    kx_OBJ s = surface;
    if (!surface || resolveOrReport(surface, 's', &s) || kx_IsSystemObject(s)) return 0;
    if (nu <= 0 || nv <= 0) return 0;
    for (s_Array *a : {Su, Sv, Suv})
        if (kx_Redim(a, 3, 0, nu, 0, nv, 1, 3) != 0) return 0;
    const bool differences =
        s->type == KX_TYPE_DEVSURF || s->type == KX_TYPE_SUPERBLEND || s->type == KX_TYPE_TABSURF;
    KArray U, V;
    kx_Redim(&U, 1, 0, nu);
    kx_Redim(&V, 1, 0, nv);
    for (int i = 0; i <= nu; ++i)
        kx::A1(&U, i) = double(i) / nu;
    for (int j = 0; j <= nv; ++j)
        kx::A1(&V, j) = double(j) / nv;
    if (differences) {
        for (int i = 0; i <= nu; ++i)
            for (int j = 0; j <= nv; ++j)
                for (int c = 1; c <= 3; ++c) {
                    kx::A3(Su, i, j, c) = diffU(P, i, j, c, nu);
                    kx::A3(Sv, i, j, c) = diffV(P, i, j, c, nv);
                    kx::A3(Suv, i, j, c) = diffUV(P, i, j, c, nu, nv);
                }
    } else {
        NURBSurface form;
        kx_InitializeNURBSurface(&form);
        if (kx_IsSurfNURBExact(s, -1.0, &form)) {
            KArray R;
            const int ok = kx_Redim(&R, 4, 0, nu, 0, nv, 0, 5, 1, 3) == 0 &&
                           kx_NURBSurfEval(&form, &U, &V, 2, &R, nullptr, nullptr) == 0;
            // Released before ok is tested, so that the failure return does not leak the form; R
            // already holds the results.
            kx_DeallocateNURBSurface(&form);
            if (!ok) return 0;
            for (int i = 0; i <= nu; ++i)
                for (int j = 0; j <= nv; ++j)
                    for (int c = 1; c <= 3; ++c) {
                        // The third index runs S, Su, Sv, Suu, Suv, Svv, so the twist is slot 4.
                        kx::A3(Su, i, j, c) = at4(&R, i, j, 1, c);
                        kx::A3(Sv, i, j, c) = at4(&R, i, j, 2, c);
                        kx::A3(Suv, i, j, c) = at4(&R, i, j, 4, c);
                    }
            // Exact twists leave here as evaluated; the corner zeroing below applies to the other
            // two sources.
            return 1;
        }
        kx_DeallocateNURBSurface(&form);
        KArray R;
        // First order fills only slots 0 to 2, so the twist is taken from the point table instead.
        // Unlike kx_NURBSurfEval, this call reports success as nonzero.
        if (kx_Redim(&R, 4, 0, nu, 0, nv, 0, 2, 1, 3) != 0 || !kx_Surface(s, &U, &V, 1, &R)) return 0;
        for (int i = 0; i <= nu; ++i)
            for (int j = 0; j <= nv; ++j)
                for (int c = 1; c <= 3; ++c) {
                    kx::A3(Su, i, j, c) = at4(&R, i, j, 1, c);
                    kx::A3(Sv, i, j, c) = at4(&R, i, j, 2, c);
                    kx::A3(Suv, i, j, c) = diffUV(P, i, j, c, nu, nv);
                }
    }
    const int edges = flaggedEdges(s);
    if (edges) {
        const struct {
            int i, j, mask;
        } corners[4] = {{0, 0, 1 | 8}, {nu, 0, 1 | 2}, {nu, nv, 2 | 4}, {0, nv, 4 | 8}};
        // Each corner lies on two edges and either flag clears its twist: mask 2 (edge u = 1)
        // clears (nu, 0) and (nu, nv).
        for (const auto &k : corners)
            if (edges & k.mask)
                for (int c = 1; c <= 3; ++c)
                    kx::A3(Suv, k.i, k.j, c) = 0.0;
    }
    return 1;
}

// Bilinear blend of the four nodes around (u, v). nu and nv must be at least 1, so that a cell
// exists.
int kx_InterpNormalTable(int nu, int nv, const s_Array *N, const double uv[2], double normal[3]) {
    auto cell = [](double x, int n, int *i, double *f) {
        int k = int(std::floor(n * x));
        if (k < 0) k = 0;
        // Keeps node k + 1 inside the grid: n = 4, x = 1 gives cell 3 with fraction 1, which is
        // node 4. Outside 0..1 the fraction leaves that range too, x = 1.1 giving 1.4, and the
        // edge cell is extrapolated.
        if (k > n - 1) k = n - 1;
        *i = k;
        *f = n * x - k;
    };
    int i = 0, j = 0;
    double fu = 0, fv = 0;
    cell(uv[0], nu, &i, &fu);
    cell(uv[1], nv, &j, &fv);
    for (int c = 1; c <= 3; ++c)
        normal[c - 1] = (1 - fu) * (1 - fv) * kx::A3(N, i, j, c) + (1 - fu) * fv * kx::A3(N, i, j + 1, c) +
                        fu * (1 - fv) * kx::A3(N, i + 1, j, c) + fu * fv * kx::A3(N, i + 1, j + 1, c);
    double len = 0;
    // A blend of differing unit normals is shorter than 1, about 0.71 midway between perpendicular
    // ones, so it is rescaled.
    return kx_Normalize3(normal, &len);
}

} // extern "C"
