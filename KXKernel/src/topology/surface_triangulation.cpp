// Any surface as triangles: the parametric grid triangulation (grid points
// that coincide along collapsed edges, poles and seams share one point, so
// no triangle has a zero-length side), the triangulation of any object
// (meshes from their record, trimmed and composite surfaces from their
// cached triangulation, other surfaces on a grid through their break
// lines), and the node order of the parametric triangulation of a
// half-symmetric grid.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "eval/eval_toolkit.h"
#include "kxkernel/brep.h"
#include "kxkernel/developables.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/mesh.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/trimmed.h"
#include "mesh/mesh_internal.h"

using kxi::KArray;

namespace {

// Point numbers of the grid positions, [i][j] for i in 0..n, j in 0..m.
struct Numbering {
    int n, m;
    std::vector<int> at;
    Numbering(int n_, int m_) : n(n_), m(m_), at(size_t(n_ + 1) * size_t(m_ + 1), 0) {}
    int &operator()(int i, int j) { return at[size_t(i) * size_t(m + 1) + size_t(j)]; }
    int operator()(int i, int j) const { return at[size_t(i) * size_t(m + 1) + size_t(j)]; }
};

struct Grid {
    int n, m;
    std::vector<double> p; // [i][j][xyz]
    const double *at(int i, int j) const { return p.data() + 3 * (size_t(i) * size_t(m + 1) + size_t(j)); }
};

double dist(const double *a, const double *b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// Numbers one side of the grid: positions pos(0..last), the first taking a
// fresh number when it has none; a position whose point lies within the
// tolerance of the previous one repeats its number.
template <class Pos> void numberSide(Numbering &N, const Grid &g, double tol, int count, int &c, Pos pos) {
    int i0, j0;
    pos(0, i0, j0);
    if (N(i0, j0) == 0) N(i0, j0) = ++c;
    int iEnd, jEnd;
    pos(count, iEnd, jEnd);
    const int last = N(iEnd, jEnd) != 0 ? count - 1 : count;
    for (int k = 1; k <= last; ++k) {
        int i, j, pi, pj;
        pos(k, i, j);
        pos(k - 1, pi, pj);
        N(i, j) = dist(g.at(i, j), g.at(pi, pj)) >= tol ? ++c : N(pi, pj);
    }
}

bool appendTriangle(TrimSurfTriangulation *t, int a, int b, int c, bool swap) {
    if (a == b || b == c || a == c) return true;
    if (swap) std::swap(b, c);
    return kx_AppendToSDAI(&t->triangles, a) == 0 && kx_AppendToSDAI(&t->triangles, b) == 0 &&
           kx_AppendToSDAI(&t->triangles, c) == 0;
}

void clear(TrimSurfTriangulation *t) {
    kx_RedimSDAF(&t->vertices, 0);
    kx_RedimSDAI(&t->triangles, 0);
    kx_RedimSDAI(&t->boundary, 0);
    kx_RedimSDAI(&t->corners, 0);
}

bool appendUnique(SDAI *l, int v) { return kx_LookUpSDAI(l, v) >= 0 || kx_AppendToSDAI(l, v) == 0; }

// The record of a mesh object: nodes with their node normals, facets in
// their oriented corner order, the boundary loops and the boundary nodes
// that start a break line.
int meshTriangulation(kx_OBJ o, TrimSurfTriangulation *out) {
    const TriMeshData *m = kx_GetTriMeshData(o);
    kx::ScopedArray normals;
    if (!m || m->ntris < 1 || !kx_TriMeshNodeNormals(o, normals.get())) return 1;
    TrimSurfTriangulation t;
    kx_InitTrimSurfTriangulation(&t);
    bool ok = kx_RedimSDAF(&t.vertices, 8 * m->nnodes) == 0 && kx_RedimSDAI(&t.triangles, 3 * m->ntris) == 0;
    for (int i = 1; ok && i <= m->nnodes; ++i) {
        double *v = t.vertices.data + 8 * (i - 1);
        v[0] = v[1] = 0;
        for (int k = 0; k < 3; ++k) {
            v[2 + k] = kxmesh::node(m, i)[k];
            v[5 + k] = kx::A2(normals.get(), i, k);
        }
    }
    for (int f = 1; ok && f <= m->ntris; ++f) {
        const bool flip = kxmesh::I1(&m->orient, f) == 1;
        int32_t *c = t.triangles.data + 3 * (f - 1);
        c[0] = kxmesh::corner(m, f, 0);
        c[1] = kxmesh::corner(m, f, flip ? 2 : 1);
        c[2] = kxmesh::corner(m, f, flip ? 1 : 2);
    }
    for (int i = 1; ok && i <= m->nbdry; ++i) {
        const int b = kxmesh::I1(&m->boundary, i);
        ok = kx_AppendToSDAI(&t.boundary, b) == 0;
        const int node = std::abs(b);
        if (ok && kx_IsTMNodeABoundaryBreakPoint(m, node)) ok = appendUnique(&t.corners, node);
    }
    if (!ok) {
        clear(&t);
        return 1;
    }
    clear(out);
    *out = t;
    return 0;
}

// A parameter list of about `count` steps across 0..1 through the break
// lines of level up to 1 in the direction.
void parameterList(kx_OBJ o, int direction, int count, s_Array *out) {
    std::vector<double> ends{0.0};
    const int nb = kx_NumSurfBreaks(o, direction, 1);
    for (int k = 1; k <= nb; ++k)
        if (const s_BreakLine *b = kx_GetSurfBreak(o, direction, 1, k)) ends.push_back(b->t);
    ends.push_back(1.0);
    std::vector<double> values = ends;
    for (size_t s = 0; s + 1 < ends.size(); ++s) {
        const double w = ends[s + 1] - ends[s];
        // A span whose share of the count is a whole number in exact
        // arithmetic gets that number: 10 x (1 - 0.8) comes to 1.9999999999999996.
        const double share = double(count) * w;
        const double steps = std::trunc(share + 1e-9 * std::fmax(1.0, share));
        if (!(steps >= 2) || steps > 1e7) continue;
        const int k = int(steps);
        for (int i = 1; i < k; ++i)
            values.push_back(ends[s] + w * i / k);
    }
    std::sort(values.begin(), values.end());
    kx_Redim(out, 1, 0, int(values.size()) - 1);
    for (size_t i = 0; i < values.size(); ++i)
        kx::A1(out, int(i)) = values[i];
}

} // namespace

extern "C" {

KXAPI int kx_TriangulateParametricSurface(kx_OBJ s, const s_Array *U, const s_Array *V, int mode,
                                          TrimSurfTriangulation *out) {
    if (!s || !out || kx_GetObjectClass(s) != KX_CLASS_SURFACE || kx_GetObjectType(s) == KX_TYPE_TRIMSURF)
        return 3;
    if (!U || !V || U->nDim != 1 || V->nDim != 1) return 1;
    const int n = U->upper[0] - U->lower[0], m = V->upper[0] - V->lower[0];
    if (n < 1 || m < 1) return 1;
    int32_t orient = 0;
    kx_GetObjectOrient(s, &orient);
    if (!kx_ForceValidTable(s)) return 1;

    // The grid from index 0, whatever the lists' lower bounds.
    KArray u0, v0, R;
    kx_Redim(&u0, 1, 0, n);
    kx_Redim(&v0, 1, 0, m);
    for (int i = 0; i <= n; ++i)
        kx::A1(&u0, i) = kx::A1(U, U->lower[0] + i);
    for (int j = 0; j <= m; ++j)
        kx::A1(&v0, j) = kx::A1(V, V->lower[0] + j);
    if (kx_Redim(&R, 3, 0, n, 0, m, 1, 3) || !kx_Surface(s, &u0, &v0, 0, &R)) return 1;
    Grid g{n, m, std::vector<double>(size_t(n + 1) * size_t(m + 1) * 3)};
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= m; ++j)
            for (int k = 0; k < 3; ++k) {
                const double x = kx::A3(&R, i, j, k + 1);
                if (!std::isfinite(x)) return 1;
                g.p[3 * (size_t(i) * size_t(m + 1) + size_t(j)) + size_t(k)] = x;
            }

    // Collapsed edges: 0 v = V[0], 1 u = U[n], 2 v = V[m], 3 u = U[0].
    const double tol = kx_GetObjectSize(s) * 1e-6;
    double lengths[4] = {0, 0, 0, 0};
    if (!kx_SurfaceEdgeLengths(s, 15, lengths)) return 1;
    int mask = 0;
    for (int k = 0; k < 4; ++k)
        if (lengths[k] < tol) mask |= 1 << k;
    if (mask != 0 && mask != 1 && mask != 2 && mask != 4 && mask != 8 && mask != 5 && mask != 10) return 2;

    Numbering N(n, m);
    int c = 0;
    if (mask & 1) {
        ++c;
        for (int i = 0; i <= n; ++i)
            N(i, 0) = c;
    }
    if (mask & 2) {
        ++c;
        for (int j = 0; j <= m; ++j)
            N(n, j) = c;
    }
    if (mask & 4) {
        ++c;
        for (int i = 0; i <= n; ++i)
            N(i, m) = c;
    }
    if (mask & 8) {
        ++c;
        for (int j = 0; j <= m; ++j)
            N(0, j) = c;
    }
    if (c == 0) N(0, 0) = ++c;
    if (!(mask & 1)) numberSide(N, g, tol, n, c, [](int k, int &i, int &j) { i = k, j = 0; });
    if (!(mask & 8)) numberSide(N, g, tol, m, c, [](int k, int &i, int &j) { i = 0, j = k; });
    if (!(mask & 4)) numberSide(N, g, tol, n, c, [m](int k, int &i, int &j) { i = k, j = m; });
    if (!(mask & 2)) numberSide(N, g, tol, m, c, [n](int k, int &i, int &j) { i = n, j = k; });
    for (int j = 1; j < m; ++j)
        for (int i = 1; i < n; ++i)
            N(i, j) = ++c;

    TrimSurfTriangulation t;
    kx_InitTrimSurfTriangulation(&t);
    bool ok = kx_RedimSDAF(&t.vertices, 8 * c) == 0;
    std::vector<char> done(size_t(c) + 1, 0);
    for (int i = 0; ok && i <= n; ++i)
        for (int j = 0; ok && j <= m; ++j) {
            const int k = N(i, j);
            if (done[size_t(k)]) continue;
            done[size_t(k)] = 1;
            double *v = t.vertices.data + 8 * (k - 1);
            const double uv[2] = {kx::A1(&u0, i), kx::A1(&v0, j)};
            double p[3], nrm[3] = {0, 0, 0};
            if (kx_SurfaceNormal(s, uv, p, nrm) == 1) ok = false;
            v[0] = uv[0];
            v[1] = uv[1];
            for (int q = 0; q < 3; ++q) {
                v[2 + q] = g.at(i, j)[q];
                v[5 + q] = nrm[q];
            }
        }

    // The boundary loop, its first number negated, repeats left out.
    int last = N(0, 0);
    ok = ok && kx_AppendToSDAI(&t.boundary, -last) == 0;
    auto walk = [&](int i, int j) {
        if (ok && N(i, j) != last) {
            last = N(i, j);
            ok = kx_AppendToSDAI(&t.boundary, last) == 0;
        }
    };
    for (int i = 1; i <= n; ++i)
        walk(i, 0);
    for (int j = 1; j <= m; ++j)
        walk(n, j);
    for (int i = n - 1; i >= 0; --i)
        walk(i, m);
    for (int j = m - 1; j >= 1; --j)
        walk(0, j);

    const bool swap = orient != 0;
    for (int j = 0; ok && j < m; ++j)
        for (int i = 0; ok && i < n; ++i) {
            const int A = N(i, j), B = N(i + 1, j), C = N(i, j + 1), D = N(i + 1, j + 1);
            if (mode == 0 || (mode == 2 && (i + j) % 2 == 0))
                ok = appendTriangle(&t, A, B, D, swap) && appendTriangle(&t, D, C, A, swap);
            else
                ok = appendTriangle(&t, C, A, B, swap) && appendTriangle(&t, B, D, C, swap);
        }
    for (int k : {N(0, 0), N(0, m), N(n, 0), N(n, m)})
        if (ok) ok = appendUnique(&t.corners, k);
    if (!ok) {
        clear(&t);
        return 1;
    }
    clear(out);
    *out = t;
    return 0;
}

KXAPI int kx_GetObjectTriangulation(kx_OBJ o, int nu, int nv, int mode, TrimSurfTriangulation *out) {
    if (!o || !out || !kx_ForceValidTable(o)) return 1;
    if (kx_GetObjectClass(o) == KX_CLASS_TRIMESH) return meshTriangulation(o, out);
    const int type = kx_GetObjectType(o);
    if (type == KX_TYPE_TRIMSURF || type == KX_TYPE_COMPSURF) {
        const TrimSurfTriangulation *cached =
            type == KX_TYPE_TRIMSURF ? kx_GetTrimSurfTriangulation(o) : kx_GetCompSurfTriangulation(o);
        if (!cached) return 2;
        return kx_CopyTrimSurfTriangulation(out, cached) ? 0 : 1;
    }
    KArray U, V;
    parameterList(o, 1, nu, &U);
    parameterList(o, 2, nv, &V);
    return kx_TriangulateParametricSurface(o, &U, &V, mode, out);
}

KXAPI int kx_NodeParameters(int a, int b, s_Array *out) {
    if (!out || a < 1 || b < 1) return 0;
    const int rows = 2 * b * (a + 1);
    if (kx_Redim(out, 2, 1, rows, 0, 1)) return 0;
    int main = 0, mirror = (a + 1) * (b + 1);
    auto put = [&](double u, int s) {
        const double v = double(s) / (2 * b);
        ++main;
        kx::A2(out, main, 0) = u;
        kx::A2(out, main, 1) = v;
        if (s > 0 && s < b) {
            ++mirror;
            kx::A2(out, mirror, 0) = u;
            kx::A2(out, mirror, 1) = 1 - v;
        }
    };
    for (int t = 0; t <= a; ++t)
        put(double(t) / a, 0);
    for (int s = 1; s <= b; ++s)
        put(0, s);
    for (int t = 1; t <= a; ++t)
        put(double(t) / a, b);
    for (int s = 1; s < b; ++s)
        put(1, s);
    for (int s = 1; s < b; ++s)
        for (int t = 1; t < a; ++t)
            put(double(t) / a, s);
    return rows;
}

} // extern "C"
