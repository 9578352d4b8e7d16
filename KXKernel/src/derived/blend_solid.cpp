// BlendSolid: the volume enclosed by six bounding surfaces, filled by the
// trivariate transfinite (Boolean sum) blend of its faces. The surfaces may
// come in any order and with any parameter directions: their tabulated
// edges tell how they fit together as the faces of a topological cube.
//
// Face slots: 0 w = 0 and 1 w = 1 over (u, v); 2 u = 0 and 3 u = 1 over
// (v, w); 4 v = 0 and 5 v = 1 over (w, u). A slot's orientation code has
// bit 1 for its first direction running backwards on the surface, bit 2
// for its second, and bit 4 for the surface's own first parameter running
// along the slot's second direction.
#include <array>
#include <cmath>
#include <vector>

#include "derived/derived_evaluators.h"
#include "eval/blend_common.h"
#include "eval/eval_toolkit.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/developables.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"
#include "math/small_vectors.h"

using namespace kxi;
using kxi::blend::failWith;
using kxi::blend::graphTable;
using kxi::blend::supportFailure;
using kxi::blend::unrealSupport;

namespace {

constexpr int kEdgeIntervals = 32;
constexpr int kEdgePoints = kEdgeIntervals + 1;

using P3 = std::array<double, 3>;
using Polyline = std::vector<P3>;

// One bounding surface: its four edges (0 v = 0 and 1 v = 1 running with
// u; 2 u = 0 and 3 u = 1 running with v) and the root of its area.
struct Bounding {
    kx_OBJ surface = nullptr;
    std::array<Polyline, 4> edge;
    double rootArea = 0;
};

double dist(const P3 &a, const P3 &b) {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(kxm::dot3(d, d));
}

// Mean distance between corresponding points, the second line traversed
// backwards when asked.
double lineDistance(const Polyline &a, const Polyline &b, bool backwards) {
    double s = 0;
    const size_t n = a.size();
    for (size_t i = 0; i < n; ++i)
        s += dist(a[i], b[backwards ? n - 1 - i : i]);
    return s / double(n);
}

Polyline reversedLine(const Polyline &a) { return Polyline(a.rbegin(), a.rend()); }

// Tabulates the surface on the 33 x 33 grid of the edges: the edges and
// the root of the area of the grid's triangles. 0 or the support error.
int tabulate(kx_OBJ o, kx_OBJ s, Bounding *b) {
    KArray L, G;
    kx_Redim(&L, 1, 0, kEdgeIntervals);
    for (int i = 0; i <= kEdgeIntervals; ++i)
        kx::A1(&L, i) = double(i) / kEdgeIntervals;
    kx_Redim(&G, 3, 0, kEdgeIntervals, 0, kEdgeIntervals, 1, 3);
    if (!kx_Surface(s, &L, &L, 0, &G)) return supportFailure(o, s);
    auto at = [&](int i, int j) { return P3{kx::A3(&G, i, j, 1), kx::A3(&G, i, j, 2), kx::A3(&G, i, j, 3)}; };
    b->surface = s;
    for (auto &e : b->edge)
        e.resize(kEdgePoints);
    for (int k = 0; k <= kEdgeIntervals; ++k) {
        b->edge[0][size_t(k)] = at(k, 0);
        b->edge[1][size_t(k)] = at(k, kEdgeIntervals);
        b->edge[2][size_t(k)] = at(0, k);
        b->edge[3][size_t(k)] = at(kEdgeIntervals, k);
    }
    double area = 0;
    for (int i = 0; i < kEdgeIntervals; ++i)
        for (int j = 0; j < kEdgeIntervals; ++j) {
            const P3 p = at(i, j), q = at(i + 1, j), r = at(i + 1, j + 1), t = at(i, j + 1);
            for (const auto &tri : {std::array<P3, 3>{p, q, r}, std::array<P3, 3>{p, r, t}}) {
                const double a[3] = {tri[1][0] - tri[0][0], tri[1][1] - tri[0][1], tri[1][2] - tri[0][2]};
                const double c[3] = {tri[2][0] - tri[0][0], tri[2][1] - tri[0][1], tri[2][2] - tri[0][2]};
                double x[3];
                kxm::cross3(a, c, x);
                area += 0.5 * std::sqrt(kxm::dot3(x, x));
            }
        }
    b->rootArea = std::sqrt(area);
    return 0;
}

// The surface edge and direction that a line of a slot lies on under
// orientation code c: the line where the slot's first parameter (fixFirst)
// or second parameter is `value`, the other running from 0 to 1.
struct EdgeRef {
    int edge;
    bool backwards;
};
EdgeRef slotLine(int c, bool fixFirst, int value) {
    const bool revA = c & 1, revB = c & 2, swap = c & 4;
    // Fixed value on the surface's side of the slot direction, and whether
    // the running direction is reversed.
    const int fixed = fixFirst ? (revA ? 1 - value : value) : (revB ? 1 - value : value);
    const bool backwards = fixFirst ? revB : revA;
    // The surface's first parameter is the slot's first unless swapped.
    const bool fixedIsSurfaceFirst = fixFirst != swap;
    // Surface first parameter fixed: edges 2 (u = 0) and 3; second: 0 and 1.
    return {fixedIsSurfaceFirst ? 2 + fixed : fixed, backwards};
}

// The code under which the slot line (fixFirst, 0) is the given surface
// edge in the given direction.
int codeMatching(bool fixFirst, int edge, bool backwards) {
    for (int c = 0; c < 8; ++c) {
        const EdgeRef r = slotLine(c, fixFirst, 0);
        if (r.edge == edge && r.backwards == backwards) return c;
    }
    return 0;
}

Polyline lineOf(const Bounding &b, int c, bool fixFirst, int value) {
    const EdgeRef r = slotLine(c, fixFirst, value);
    return r.backwards ? reversedLine(b.edge[size_t(r.edge)]) : b.edge[size_t(r.edge)];
}

// Whether a slot's line shared with slot 0 (w = 0) fixes its first
// parameter: slots 4 and 5 run over (w, u), slots 2 and 3 over (v, w).
bool sharedFixesFirst(int slot) { return slot >= 4; }

// Places the six surfaces in the slots with their orientation codes.
void placeFaces(const std::array<Bounding, 6> &b, std::array<int, 6> &surfaceOf, std::array<int, 6> &code) {
    std::array<bool, 6> placed{};
    surfaceOf[0] = 0;
    code[0] = 0;
    placed[0] = true;
    const int slotOfEdge[4] = {4, 5, 2, 3};
    for (int e = 0; e < 4; ++e) {
        const int slot = slotOfEdge[e];
        double best = -1;
        int bs = -1, be = 0;
        bool bdir = false;
        for (int s = 1; s < 6; ++s) {
            if (placed[size_t(s)]) continue;
            for (int me = 0; me < 4; ++me)
                for (int dir = 0; dir < 2; ++dir) {
                    const double d =
                        lineDistance(b[0].edge[size_t(e)], b[size_t(s)].edge[size_t(me)], dir == 1) +
                        kx_TINY * b[size_t(s)].rootArea;
                    if (bs < 0 || d < best) {
                        best = d;
                        bs = s;
                        be = me;
                        bdir = dir == 1;
                    }
                }
        }
        surfaceOf[size_t(slot)] = bs;
        placed[size_t(bs)] = true;
        code[size_t(slot)] = codeMatching(sharedFixesFirst(slot), be, bdir);
    }
    int top = 1;
    while (placed[size_t(top)])
        ++top;
    surfaceOf[1] = top;
    // The top face's lines against the far lines of the four side faces:
    // v = 0 and v = 1 (second parameter fixed) meet slots 4 and 5, u = 0
    // and u = 1 (first fixed) meet slots 2 and 3.
    Polyline far[4];
    for (int k = 0; k < 4; ++k) {
        const int slot = slotOfEdge[k];
        far[k] = lineOf(b[size_t(surfaceOf[size_t(slot)])], code[size_t(slot)], sharedFixesFirst(slot), 1);
    }
    double best = -1;
    for (int c = 0; c < 8; ++c) {
        const Bounding &t = b[size_t(top)];
        const double sum = lineDistance(lineOf(t, c, false, 0), far[0], false) +
                           lineDistance(lineOf(t, c, false, 1), far[1], false) +
                           lineDistance(lineOf(t, c, true, 0), far[2], false) +
                           lineDistance(lineOf(t, c, true, 1), far[3], false);
        if (best < 0 || sum < best) {
            best = sum;
            code[1] = c;
        }
    }
}

// A face grid over the extended lists of its two directions, [a][b].
struct Face {
    int na = 0, nb = 0;
    std::vector<P3> p;
    const P3 &at(int a, int b) const { return p[size_t(a) * size_t(nb) + size_t(b)]; }
};

} // namespace

extern "C" {

int kx_EvalBlendSolid(kx_OBJ o, const s_Array *u, const s_Array *v, const s_Array *w, s_Array *out) {
    if (kx_NUnrealSupports(o) != 9) return failWith(o, KX_ERR_BLENDSOLID_SURFACE_COUNT), 0;
    const s_Array *lists[3] = {u, v, w};
    // Blending parameters: the graphs' values at the lists (the values
    // themselves without a graph).
    KArray blendPar[3];
    for (int d = 0; d < 3; ++d)
        if (graphTable(o, unrealSupport(o, d), lists[d], 0, &blendPar[d])) return 0;
    std::array<Bounding, 6> b;
    for (int s = 0; s < 6; ++s)
        if (tabulate(o, unrealSupport(o, 3 + s), &b[size_t(s)])) return 0;
    std::array<int, 6> surfaceOf{}, code{};
    placeFaces(b, surfaceOf, code);

    // Every list extended by the values 0 and 1, so that each face grid
    // holds its boundary lines whatever values the caller asks for.
    int n[3];
    std::vector<double> ext[3];
    for (int d = 0; d < 3; ++d) {
        const int lo = lists[d]->lower[0], hi = lists[d]->upper[0];
        n[d] = hi - lo + 1;
        for (int i = lo; i <= hi; ++i)
            ext[d].push_back(kx::A1(lists[d], i));
        ext[d].push_back(0.0);
        ext[d].push_back(1.0);
    }
    std::array<Face, 6> face;
    for (int slot = 0; slot < 6; ++slot) {
        const int da = slot / 2, db = (slot / 2 + 1) % 3, c = code[size_t(slot)];
        Face &f = face[size_t(slot)];
        f.na = n[da] + 2;
        f.nb = n[db] + 2;
        f.p.resize(size_t(f.na) * size_t(f.nb));
        KArray A, B, R;
        kx_Redim(&A, 1, 0, f.na - 1);
        kx_Redim(&B, 1, 0, f.nb - 1);
        for (int a = 0; a < f.na; ++a)
            kx::A1(&A, a) = (c & 1) ? 1.0 - ext[da][size_t(a)] : ext[da][size_t(a)];
        for (int k = 0; k < f.nb; ++k)
            kx::A1(&B, k) = (c & 2) ? 1.0 - ext[db][size_t(k)] : ext[db][size_t(k)];
        const bool swap = c & 4;
        if (swap)
            kx_Redim(&R, 3, 0, f.nb - 1, 0, f.na - 1, 1, 3);
        else
            kx_Redim(&R, 3, 0, f.na - 1, 0, f.nb - 1, 1, 3);
        kx_OBJ s = b[size_t(surfaceOf[size_t(slot)])].surface;
        if (!kx_Surface(s, swap ? &B : &A, swap ? &A : &B, 0, &R)) return supportFailure(o, s), 0;
        for (int a = 0; a < f.na; ++a)
            for (int k = 0; k < f.nb; ++k)
                for (int x = 0; x < 3; ++x)
                    f.p[size_t(a) * size_t(f.nb) + size_t(k)][size_t(x)] =
                        swap ? kx::A3(&R, k, a, x + 1) : kx::A3(&R, a, k, x + 1);
    }

    // Face values by (u, v, w) positions in the extended lists: the face
    // u = end over (v, w), v = end over (w, u), w = end over (u, v).
    auto Fu = [&](int e, int j, int k) -> const P3 & { return face[size_t(2 + e)].at(j, k); };
    auto Fv = [&](int e, int k, int i) -> const P3 & { return face[size_t(4 + e)].at(k, i); };
    auto Fw = [&](int e, int i, int j) -> const P3 & { return face[size_t(e)].at(i, j); };
    // Positions of the values 0 and 1 of each direction.
    const int end[3][2] = {{n[0], n[0] + 1}, {n[1], n[1] + 1}, {n[2], n[2] + 1}};
    // Shared edges as the mean of the two faces meeting there, corners as
    // the mean of three.
    auto edgeW = [&](int eu, int ev, int k) { // u, v fixed, w running
        const P3 &a = Fu(eu, end[1][ev], k), &c = Fv(ev, k, end[0][eu]);
        return P3{0.5 * (a[0] + c[0]), 0.5 * (a[1] + c[1]), 0.5 * (a[2] + c[2])};
    };
    auto edgeU = [&](int ev, int ew, int i) { // v, w fixed, u running
        const P3 &a = Fv(ev, end[2][ew], i), &c = Fw(ew, i, end[1][ev]);
        return P3{0.5 * (a[0] + c[0]), 0.5 * (a[1] + c[1]), 0.5 * (a[2] + c[2])};
    };
    auto edgeV = [&](int eu, int ew, int j) { // u, w fixed, v running
        const P3 &a = Fu(eu, j, end[2][ew]), &c = Fw(ew, end[0][eu], j);
        return P3{0.5 * (a[0] + c[0]), 0.5 * (a[1] + c[1]), 0.5 * (a[2] + c[2])};
    };
    P3 corner[2][2][2];
    for (int a = 0; a < 2; ++a)
        for (int bb = 0; bb < 2; ++bb)
            for (int cc = 0; cc < 2; ++cc) {
                const P3 &p = Fu(a, end[1][bb], end[2][cc]), &q = Fv(bb, end[2][cc], end[0][a]),
                         &r = Fw(cc, end[0][a], end[1][bb]);
                for (int x = 0; x < 3; ++x)
                    corner[a][bb][cc][size_t(x)] = (p[size_t(x)] + q[size_t(x)] + r[size_t(x)]) / 3.0;
            }

    const int lo[3] = {u->lower[0], v->lower[0], w->lower[0]};
    for (int i = 0; i < n[0]; ++i) {
        const double hu = kx::A2(&blendPar[0], lo[0] + i, 0), al[2] = {1 - hu, hu};
        for (int j = 0; j < n[1]; ++j) {
            const double hv = kx::A2(&blendPar[1], lo[1] + j, 0), be[2] = {1 - hv, hv};
            for (int k = 0; k < n[2]; ++k) {
                const double hw = kx::A2(&blendPar[2], lo[2] + k, 0), ga[2] = {1 - hw, hw};
                P3 p{0, 0, 0};
                auto add = [&](double s, const P3 &q) {
                    for (int x = 0; x < 3; ++x)
                        p[size_t(x)] += s * q[size_t(x)];
                };
                for (int e = 0; e < 2; ++e) {
                    add(al[e], Fu(e, j, k));
                    add(be[e], Fv(e, k, i));
                    add(ga[e], Fw(e, i, j));
                }
                for (int a = 0; a < 2; ++a)
                    for (int c = 0; c < 2; ++c) {
                        add(-al[a] * be[c], edgeW(a, c, k));
                        add(-be[a] * ga[c], edgeU(a, c, i));
                        add(-al[a] * ga[c], edgeV(a, c, j));
                    }
                for (int a = 0; a < 2; ++a)
                    for (int bb = 0; bb < 2; ++bb)
                        for (int cc = 0; cc < 2; ++cc)
                            add(al[a] * be[bb] * ga[cc], corner[a][bb][cc]);
                for (int x = 0; x < 3; ++x)
                    at4(out, lo[0] + i, lo[1] + j, lo[2] + k, x + 1) = p[size_t(x)];
            }
        }
    }
    return 1;
}

} // extern "C"
