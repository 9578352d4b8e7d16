// Queries on a filled mesh: closest points (exhaustive and walked from a
// hint), normals at locations, the facets of a link, points along links,
// location tests, and line intersections.
//
// Facet, link and node numbers may come from model files (locations kept in
// objects): every query checks them against the record and answers 0 for
// one out of range.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <limits>
#include <vector>

#include "core/evaluators.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/mesh.h"
#include "kxkernel/object.h"
#include "math/small_vectors.h"
#include "mesh/mesh_internal.h"

using namespace kxmesh;

namespace {

// Tolerance shared by the queries below. On corner weights it is absolute: a weight within 1e-12
// of 0 puts a location on a side, one within 1e-12 of 1 puts it on a node. The hinted walk stops
// at distances below it.
constexpr double kTol = 1e-12;

// Facet numbers start at 1. Both the count and the rows of the corner table are tested, so a
// record whose count exceeds its table is not indexed past the end.
bool facetOk(const TriMeshData *m, int f) { return m && f >= 1 && f <= m->ntris && f <= rows(&m->tri); }

void sub(const double *a, const double *b, double *o) {
    o[0] = a[0] - b[0], o[1] = a[1] - b[1], o[2] = a[2] - b[2];
}

// The list is flat: facet, corner, facet, corner and so on, for the facets that meet at node n.
// Nodes count from 1 and the array from 0. It can be null, so callers test it before reading, and
// n must have been checked by them.
const SDAI *pairsOf(const TriMeshData *m, int n) {
    return static_cast<const SDAI *>(m->node_tris.data[n - 1]);
}

// Nearest point of a triangle: weights of its corners (clamped to a side or
// corner when the projection falls outside) and the distance.
double closestOnTriangle(const double *p, const double *a, const double *b, const double *c, double w[3]) {
    // Tests the regions in turn: corner a, corner b, side ab, corner c, side ac, side bc, then the
    // inside. With a=(0,0,0), b=(1,0,0), c=(0,1,0) and p=(0.25,0.25,1), d1=d2=0.25, vc=0.25,
    // vb=0.25 and va=0.5, so no side claims the point. The weights become 0.5, 0.25, 0.25 and the
    // distance 1. The facet must have area, which cachedFacet checks first.
    double ab[3], ac[3], ap[3];
    sub(b, a, ab), sub(c, a, ac), sub(p, a, ap);
    const double d1 = kxm::dot3(ab, ap), d2 = kxm::dot3(ac, ap);
    auto finish = [&](double u, double v, double x) {
        w[0] = u, w[1] = v, w[2] = x;
        double q[3];
        for (int k = 0; k < 3; ++k)
            q[k] = u * a[k] + v * b[k] + x * c[k] - p[k];
        return std::sqrt(kxm::dot3(q, q));
    };
    if (d1 <= 0 && d2 <= 0) return finish(1, 0, 0);
    double bp[3];
    sub(p, b, bp);
    const double d3 = kxm::dot3(ab, bp), d4 = kxm::dot3(ac, bp);
    if (d3 >= 0 && d4 <= d3) return finish(0, 1, 0);
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        // The difference d1 - d3 equals the squared length of ab, so v is the fraction of the way
        // from a to b. The two other sides are handled alike.
        const double v = d1 / (d1 - d3);
        return finish(1 - v, v, 0);
    }
    double cp[3];
    sub(p, c, cp);
    const double d5 = kxm::dot3(ab, cp), d6 = kxm::dot3(ac, cp);
    if (d6 >= 0 && d5 <= d6) return finish(0, 0, 1);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        const double x = d2 / (d2 - d6);
        return finish(1 - x, 0, x);
    }
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        const double x = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return finish(0, 1 - x, x);
    }
    // The sum of the three is the squared length of the cross product of the sides, which is not
    // zero for a facet with area.
    const double den = 1 / (va + vb + vc);
    const double v = vb * den, x = vc * den;
    return finish(1 - v - x, v, x);
}

// The hinted search's per-facet cache: entries are valid only when their
// stamp is the current generation, so a query never clears the whole cache.
struct FacetCache {
    const TriMeshData *mesh = nullptr;
    // Raised at the start of a hinted query; 0 is kept for stamps that belong to no query.
    uint32_t generation = 0;
    std::vector<uint32_t> stamp;
    std::vector<double> entry; // 3 weights and the distance a facet
};
// One cache for each thread, so queries running at the same time do not overwrite one another's
// entries. Weight pointers handed out by cachedFacet point into it and hold until the next hinted
// query on the thread.
thread_local FacetCache cache;

// Returns the distance of p from facet f and points w at its three weights, computing them the
// first time f is met in the current generation. The caller must have sized the arrays and raised
// the generation. Slot 0 stays unused because facets count from 1.
double cachedFacet(const TriMeshData *m, const double *p, int f, const double **w) {
    FacetCache &c = cache;
    if (c.stamp[f] != c.generation) {
        c.stamp[f] = c.generation;
        double *e = &c.entry[4 * f];
        double ab[3], ac[3], n[3];
        sub(node(m, corner(m, f, 1)), node(m, corner(m, f, 0)), ab);
        sub(node(m, corner(m, f, 2)), node(m, corner(m, f, 0)), ac);
        kxm::cross3(ab, ac, n);
        if (kxm::dot3(n, n) == 0.0) { // zero area: never a place to go
            e[0] = e[1] = e[2] = 0, e[3] = std::numeric_limits<double>::infinity();
        } else {
            e[3] = closestOnTriangle(p, node(m, corner(m, f, 0)), node(m, corner(m, f, 1)),
                                     node(m, corner(m, f, 2)), e);
        }
    }
    *w = &c.entry[4 * f];
    return c.entry[4 * f + 3];
}

} // namespace

// Returns 0 on success and 1 on failure, the reverse of the other queries here. The direction
// follows the corner order (side 0-1 crossed with side 0-2), and flip turns it round. On failure
// out is left at zero.
KXAPI int kx_TMOrientedFacetNormal(const TriMeshData *m, int facet, int flip, double out[3]) {
    out[0] = out[1] = out[2] = 0;
    if (!facetOk(m, facet)) return 1;
    double a[3], b[3], n[3];
    sub(node(m, corner(m, facet, 1)), node(m, corner(m, facet, 0)), a);
    sub(node(m, corner(m, facet, 2)), node(m, corner(m, facet, 0)), b);
    kxm::cross3(a, b, n);
    const double len = std::sqrt(kxm::dot3(n, n));
    if (len == 0) return 1;
    for (int k = 0; k < 3; ++k)
        out[k] = (flip ? -n[k] : n[k]) / len;
    return 0;
}

// Blends the three corner normals stored for the facet by the location's weights and rescales to
// length 1. Weights 0.5, 0.5, 0 on normals (1,0,0) and (0,1,0) give (0.5,0.5,0), then about
// (0.707,0.707,0). A normal table with too few rows for the facet answers 0.
KXAPI int kx_TriMeshDataUnitNormal(const TriMeshData *m, const TMLocn *l, double out[3]) {
    out[0] = out[1] = out[2] = 0;
    if (!l || !facetOk(m, l->facet) || rows(&m->normals) < l->facet) return 0;
    double s[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k)
            s[k] += l->weights[c] * kx::A3(&m->normals, l->facet, c, k);
    const double len = std::sqrt(kxm::dot3(s, s));
    // Corner normals that oppose each other can cancel, and then there is no direction to return.
    if (len == 0) return 0;
    for (int k = 0; k < 3; ++k)
        out[k] = s[k] / len;
    return 1;
}

// Walks the facets around the link's first node and keeps those that also hold the second. For
// each it appends three numbers: the facet, the corner opposite the link, and 1 if the facet's
// corner order runs along the link or -1 if against it. Facet corners (5,7,9) with link 7 to 9
// give opposite corner 0 and sign 1; link 9 to 7 gives -1. The result counts triples, not list
// entries.
KXAPI int kx_TriMeshDataLinkTris(const TriMeshData *m, int link, SDAI *out) {
    if (!out) return 0;
    kx_RedimSDAI(out, 0);
    if (!m || link < 1 || link > m->nlinks) return 0;
    const int n0 = I2(&m->links, link, 0), n1 = I2(&m->links, link, 1);
    const SDAI *p0 = pairsOf(m, n0);
    for (int i = 0; p0 && i + 1 < p0->count; i += 2) {
        const int f = p0->data[i];
        int c1 = -1;
        for (int k = 0; k < 3; ++k)
            if (corner(m, f, k) == n1) c1 = k;
        if (c1 < 0) continue;
        int opp = 0;
        while (corner(m, f, opp) == n0 || corner(m, f, opp) == n1)
            ++opp;
        kx_AppendToSDAI(out, f);
        kx_AppendToSDAI(out, opp);
        kx_AppendToSDAI(out, corner(m, f, (opp + 1) % 3) == n0 ? 1 : -1);
    }
    return out->count / 3;
}

// Places fraction f of the way from the link's first node to its second, expressed in the first
// facet found on the link. With opposite corner 0, sign 1 and f=0.25 the weights are 0, 0.75,
// 0.25; with sign -1 the last two change places. A link without a facet answers 0.
KXAPI int kx_EvalTriMeshLink(const TriMeshData *m, int link, double f, TMLocn *locn, double point[3]) {
    if (!m || link < 1 || link > m->nlinks) return 0;
    SDAI t{0, nullptr};
    if (kx_TriMeshDataLinkTris(m, link, &t) < 1) return 0;
    const int facet = t.data[0], i = t.data[1], sign = t.data[2];
    kx_RedimSDAI(&t, 0);
    if (locn) {
        locn->facet = facet;
        locn->weights[i] = 0;
        locn->weights[(i + 1) % 3] = sign > 0 ? 1 - f : f;
        locn->weights[(i + 2) % 3] = sign > 0 ? f : 1 - f;
    }
    // Computed from the link's own nodes, so it does not depend on which facet was chosen for the
    // location.
    if (point) {
        const double *a = node(m, I2(&m->links, link, 0)), *b = node(m, I2(&m->links, link, 1));
        for (int k = 0; k < 3; ++k)
            point[k] = (1 - f) * a[k] + f * b[k];
    }
    return 1;
}

// Describes the node through the first facet in its list, with weight 1 on the corner recorded
// there. A node used by no facet has no location and answers 0, with point already set to zero.
KXAPI int kx_TriMeshDataNodeToLocn(const TriMeshData *m, int n, TMLocn *locn, double point[3]) {
    if (point) point[0] = point[1] = point[2] = 0;
    if (!m || n < 1 || n > m->nnodes || n > m->node_tris.count) return 0;
    const SDAI *p = pairsOf(m, n);
    if (!p || p->count < 2) return 0;
    if (locn) {
        locn->facet = p->data[0];
        for (int k = 0; k < 3; ++k)
            locn->weights[k] = k == p->data[1] ? 1.0 : 0.0;
    }
    if (point)
        for (int k = 0; k < 3; ++k)
            point[k] = node(m, n)[k];
    return 1;
}

// A neighbour entry of 0 means that no facet lies across that side, so asking about facet 0 must
// not match it.
KXAPI int kx_IsNeighborTriangle(const TriMeshData *m, int facet, int other) {
    if (!facetOk(m, facet)) return 0;
    for (int k = 0; k < 3; ++k)
        if (I2(&m->nabors, facet, k) == other && other != 0) return 1;
    return 0;
}

// Returns the number of the first common node, trying the corners of a in order, and its corner in
// both facets. Facets that share a side have two common nodes but report one.
KXAPI int kx_DoTrianglesShareNode(const TriMeshData *m, int a, int b, int corners[2]) {
    if (!facetOk(m, a) || !facetOk(m, b)) return 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (corner(m, a, i) == corner(m, b, j)) {
                if (corners) corners[0] = i, corners[1] = j;
                return corner(m, a, i);
            }
    return 0;
}

// Leaves n untouched when the location is not at a node.
KXAPI int kx_IsTMLocnANode(const TriMeshData *m, const TMLocn *l, int *n) {
    if (!l || !facetOk(m, l->facet)) return 0;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(l->weights[i] - 1) < kTol) {
            if (n) *n = corner(m, l->facet, i);
            return 1;
        }
    return 0;
}

// Side i is the one opposite corner i, and the fraction runs from corner i+1 to corner i+2:
// weights 0, 0.75, 0.25 give side 0 and fraction 0.25. At a node two weights vanish and the lower
// corner number decides: 1, 0, 0 gives side 1 and fraction 1.
KXAPI int kx_IsTMLocnOnTriSide(const TriMeshData *m, const TMLocn *l, int *side, double *fraction) {
    if (!l || !facetOk(m, l->facet)) return 0;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(l->weights[i]) < kTol) {
            if (side) *side = i;
            if (fraction) *fraction = l->weights[(i + 2) % 3];
            return 1;
        }
    return 0;
}

// A position counts nodes along the loop: whole at a node, and between nodes the earlier node's
// position plus the fraction of the way to the next. Between nodes 4 and 5 with weight 0.25 on the
// later one, it is 4.25.
KXAPI int kx_IsTMLocnOnBoundary(const TriMeshData *m, const TMLocn *l, int *loop, double *position) {
    int n = 0, side = 0;
    if (kx_IsTMLocnANode(m, l, &n)) {
        int L = 0, pos = 0;
        if (!kx_IsTriMeshBoundaryNode(m, n, &L, &pos)) return 0;
        if (loop) *loop = L;
        if (position) *position = pos;
        return 1;
    }
    if (!kx_IsTMLocnOnTriSide(m, l, &side, nullptr)) return 0;
    int a = (side + 1) % 3, b = (side + 2) % 3;
    // Facets may be wound differently. One that disagrees with facet 1 has its side's ends
    // exchanged, so that a is the end that comes first along the loop, as the successor test below
    // expects.
    if (I1(&m->orient, l->facet) != I1(&m->orient, 1)) std::swap(a, b);
    int La = 0, Lb = 0, pa = 0, pb = 0;
    if (!kx_IsTriMeshBoundaryNode(m, corner(m, l->facet, a), &La, &pa) ||
        !kx_IsTriMeshBoundaryNode(m, corner(m, l->facet, b), &Lb, &pb) || La != Lb)
        return 0;
    const int size = kx_GetSizeTMBoundaryLoop(m, La, nullptr);
    // Both ends being on the loop is not enough, since an inner link can join two boundary nodes;
    // they must also follow one another. The modulo accepts the closing link: in a loop of 6,
    // position 5 is followed by 0.
    if (size < 1 || pb != (pa + 1) % size) return 0;
    if (loop) *loop = La;
    if (position) *position = pa + l->weights[b];
    return 1;
}

// The same place can be written in several facets: a node in those around it, a point of a side in
// the facets that share the side. Within one facet two weights suffice, because the three sum to
// 1.
KXAPI int kx_AreTMLocnsSame(const TriMeshData *m, const TMLocn *a, const TMLocn *b) {
    if (!a || !b || !facetOk(m, a->facet) || !facetOk(m, b->facet)) return 0;
    if (a->facet == b->facet)
        return std::fabs(a->weights[0] - b->weights[0]) < kTol &&
               std::fabs(a->weights[1] - b->weights[1]) < kTol;
    int na = 0, nb = 0;
    if (kx_IsTMLocnANode(m, a, &na)) return kx_IsTMLocnANode(m, b, &nb) && na == nb;
    int sa = 0, sb = 0;
    double fa = 0, fb = 0;
    if (!kx_IsTMLocnOnTriSide(m, a, &sa, &fa) || !kx_IsTMLocnOnTriSide(m, b, &sb, &fb)) return 0;
    if (I2(&m->tri_sides, a->facet, sa) != I2(&m->tri_sides, b->facet, sb)) return 0;
    // Facets wound alike run along their shared side in opposite directions, so fraction 0.25 in
    // one is 0.75 in the other and the test compares fa with 1 - fb. Facets wound differently run
    // the same way and compare directly.
    const double d = I1(&m->orient, a->facet) == I1(&m->orient, b->facet) ? fa - (1 - fb) : fa - fb;
    return std::fabs(d) < kTol;
}

// With a usable hint it walks from facet to facet towards p, and can settle on a nearest place
// that is only local; otherwise it searches the whole mesh. Kind is 0 for a node, 1 for a link and
// 2 for the inside of a facet. The distance is unsigned after a walk, but signed by the side of
// the surface after the full search.
KXAPI int kx_TriMeshClosestPoint(const TriMeshData *m, const double p[3], const TMLocn *hint, int *kind,
                                 TMLocn *out, double *distance) {
    if (!m || !out || m->ntris < 1) return 0;
    if (hint && facetOk(m, hint->facet)) {
        FacetCache &c = cache;
        if (c.mesh != m || (int)c.stamp.size() < m->ntris + 1) {
            c.mesh = m;
            c.stamp.assign(m->ntris + 1, 0);
            c.entry.assign(4 * (m->ntris + 1), 0.0);
            c.generation = 0;
        }
        if (++c.generation == 0) { // wrapped: start the stamps afresh
            std::fill(c.stamp.begin(), c.stamp.end(), 0);
            c.generation = 1;
        }
        int current = hint->facet;
        const double *w = nullptr;
        double d = cachedFacet(m, p, current, &w);
        // Starting at the maximum rather than at d makes the first pass move to the nearest
        // neighbour even if it is farther away. With the hint at 0.5 and that neighbour at 0.7,
        // the second pass meets the hint facet again, returns to it, and the third finds nothing
        // below 0.5 and stops. Since a move needs a strictly smaller best, the walk ends.
        double best = std::numeric_limits<double>::max();
        while (d >= kTol) {
            int candidate = 0;
            for (int k = 0; k < 3; ++k) {
                const SDAI *pairs = pairsOf(m, corner(m, current, k));
                for (int i = 0; pairs && i + 1 < pairs->count; i += 2) {
                    const int g = pairs->data[i];
                    if (g == current) continue;
                    const double *wg;
                    const double dg = cachedFacet(m, p, g, &wg);
                    if (dg < best) best = dg, candidate = g;
                }
            }
            if (!candidate) break;
            current = candidate;
            d = cachedFacet(m, p, current, &w);
        }
        cachedFacet(m, p, current, &w);
        if (!(d < std::numeric_limits<double>::infinity())) return 0; // only degenerate facets around
        out->facet = current;
        // The number of positive weights tells the kind: 0.5, 0.5, 0 has two, so kind 1, a point
        // on a link.
        int positive = 0;
        for (int k = 0; k < 3; ++k) {
            out->weights[k] = w[k];
            positive += w[k] > 0;
        }
        if (kind) *kind = positive - 1;
        if (distance) *distance = d;
        return 1;
    }
    // Exhaustive: nodes, then link interiors, then facet interiors; strict
    // improvements only, so ties go to the earlier kind and number.
    double best = std::numeric_limits<double>::infinity(), s = 0;
    int bestKind = -1, bestNo = 0;
    double bestW[3] = {0, 0, 0};
    for (int n = 1; n <= m->nnodes; ++n) {
        double d[3];
        sub(p, node(m, n), d);
        if (kxm::dot3(d, d) < best) best = kxm::dot3(d, d), bestKind = 0, bestNo = n;
    }
    for (int l = 1; l <= m->nlinks; ++l) {
        const double *A = node(m, I2(&m->links, l, 0)), *B = node(m, I2(&m->links, l, 1));
        double ab[3], ap[3];
        sub(B, A, ab), sub(p, A, ap);
        const double L2 = kxm::dot3(ab, ab);
        if (L2 == 0) continue;
        const double t = kxm::dot3(ab, ap) / L2;
        // Ends are left out because the node pass has already measured them.
        if (!(t > 0 && t < 1)) continue;
        // Pythagoras: the squared distance to A less the squared length along the link. For
        // A=(0,0,0), B=(2,0,0) and p=(1,1,0), t is 0.5 and the result 2 - 0.25 * 4 = 1.
        const double d2 = kxm::dot3(ap, ap) - t * t * L2;
        if (d2 < best) best = d2, bestKind = 1, bestNo = l, s = t;
    }
    for (int f = 1; f <= m->ntris; ++f) {
        const double *P0 = node(m, corner(m, f, 0));
        double e1[3], e2[3], r[3], n[3];
        sub(node(m, corner(m, f, 1)), P0, e1), sub(node(m, corner(m, f, 2)), P0, e2), sub(p, P0, r);
        kxm::cross3(e1, e2, n);
        const double len = std::sqrt(kxm::dot3(n, n));
        if (len == 0) continue;
        const double h = kxm::dot3(r, n) / len;
        // The height over the plane is a lower bound for the distance to the facet, so a facet
        // that cannot win is dropped before its weights are solved for.
        if (!(h * h < best)) continue;
        const double a11 = kxm::dot3(e1, e1), a12 = kxm::dot3(e1, e2), a22 = kxm::dot3(e2, e2);
        const double b1 = kxm::dot3(e1, r), b2 = kxm::dot3(e2, r), det = a11 * a22 - a12 * a12;
        if (det == 0) continue;
        const double a = (b1 * a22 - b2 * a12) / det, b = (a11 * b2 - a12 * b1) / det;
        // Strictly inside only; sides and corners were covered by the two earlier passes.
        if (a > 0 && b > 0 && 1 - a - b > 0)
            best = h * h, bestKind = 2, bestNo = f, bestW[0] = 1 - a - b, bestW[1] = a, bestW[2] = b;
    }
    if (bestKind == 0) {
        if (!kx_TriMeshDataNodeToLocn(m, bestNo, out, nullptr)) return 0;
    } else if (bestKind == 1) {
        if (!kx_EvalTriMeshLink(m, bestNo, s, out, nullptr)) return 0;
    } else if (bestKind == 2) {
        out->facet = bestNo;
        for (int k = 0; k < 3; ++k)
            out->weights[k] = bestW[k];
    } else {
        // Reached when nothing was below infinity, as with a NaN coordinate in p.
        return 0;
    }
    if (kind) *kind = bestKind;
    if (distance) {
        // The sign comes from the facet normal, turned round where orient is 1: positive when p
        // lies on the side it points to, negative otherwise. The variable best holds a square up
        // to here.
        double x[3], nrm[3], px[3];
        kx_TriMeshDataPoint(m, out, x);
        kx_TMOrientedFacetNormal(m, out->facet, I1(&m->orient, out->facet) == 1, nrm);
        sub(p, x, px);
        *distance = kxm::dot3(px, nrm) > 0 ? std::sqrt(best) : -std::sqrt(best);
    }
    return 1;
}

// Moves the location's point by the displacement and brings it back to the mesh by a walk from the
// old facet. A walk that fails returns before writing, so locn then keeps its value.
KXAPI int kx_DisplaceTMLocn(const TriMeshData *m, TMLocn *locn, const double displacement[3]) {
    double p[3];
    if (!kx_TriMeshDataPoint(m, locn, p)) return 0;
    for (int k = 0; k < 3; ++k)
        p[k] += displacement[k];
    const TMLocn hint = *locn;
    return kx_TriMeshClosestPoint(m, p, &hint, nullptr, locn, nullptr);
}

// The line is a point followed by a direction, and t is measured in lengths of that direction and
// may be negative. It answers 1 wherever the line meets the plane of the triangle, even outside
// it, so the caller must look at the weights. From (0.25,0.25,1) along (0,0,-1) to the corners
// (0,0,0), (1,0,0), (0,1,0): t is 1 and the weights are 0.5, 0.25, 0.25.
KXAPI int kx_LineXTriangle(const double line[6], const double corners[9], double *t, double weights[3],
                           double point[3]) {
    const double *P0 = corners, *P1 = corners + 3, *P2 = corners + 6;
    double a[3], b[3], n[3];
    sub(P1, P0, a), sub(P2, P1, b);
    kxm::cross3(a, b, n);
    const double len = std::sqrt(kxm::dot3(n, n));
    // A facet with no area against its sides (the fill's own measure of a
    // degenerate facet): the same answer for the same facet in any unit.
    if (!(len > kTol * std::sqrt(kxm::dot3(a, a) * kxm::dot3(b, b)))) return 0;
    for (double &x : n)
        x /= len;
    const double dn = kxm::dot3(line + 3, n);
    // The line runs parallel to the plane. The value scales with the direction's length; for a
    // unit direction it is the sine of the angle to the plane.
    if (!(std::fabs(dn) > kTol)) return 0;
    double r[3];
    sub(P0, line, r);
    const double tt = kxm::dot3(r, n) / dn;
    double X[3];
    for (int k = 0; k < 3; ++k)
        X[k] = line[k] + tt * line[3 + k];
    // Barycentric weights relative to P2.
    double e0[3], e1[3], q[3];
    sub(P0, P2, e0), sub(P1, P2, e1), sub(X, P2, q);
    const double a11 = kxm::dot3(e0, e0), a12 = kxm::dot3(e0, e1), a22 = kxm::dot3(e1, e1);
    const double det = a11 * a22 - a12 * a12;
    if (det == 0) return 0;
    const double b1 = kxm::dot3(e0, q), b2 = kxm::dot3(e1, q);
    const double w0 = (b1 * a22 - b2 * a12) / det, w1 = (a11 * b2 - a12 * b1) / det;
    if (t) *t = tt;
    if (weights) weights[0] = w0, weights[1] = w1, weights[2] = 1 - w0 - w1;
    if (point)
        for (int k = 0; k < 3; ++k)
            point[k] = X[k];
    return 1;
}

// The return value is 0 in all cases; callers read the number of hits from out, nearest first by
// the size of t in either direction. With a valid start facet it searches outwards and stops at
// the first ring with a hit, otherwise it tests the whole mesh. The old contents of out are freed
// first, so it must be initialised.
KXAPI int kx_LineXTriMesh(const double line[6], const TriMeshData *m, int start, SDAofTMLocn *out) {
    if (!out) return 0;
    kx_FreeSDAofTMLocn(out);
    if (!m || m->ntris < 1) return 0;
    struct Hit {
        double t;
        int facet;
        double w[3];
    };
    std::vector<Hit> hits;
    auto test = [&](int f) {
        double c[9], t, w[3];
        for (int k = 0; k < 3; ++k)
            for (int x = 0; x < 3; ++x)
                c[3 * k + x] = node(m, corner(m, f, k))[x];
        if (!kx_LineXTriangle(line, c, &t, w, nullptr)) return false;
        // Both ends included, up to the rounding of the weights: a line
        // through a shared side or a node gives weights a hair either side
        // of 0 in each facet it touches, and must still meet them. A weight
        // that close is taken as on the side, and the rest sum to 1.
        constexpr double kEdge = 1e-12;
        for (double x : w)
            if (x < -kEdge || x > 1 + kEdge) return false;
        double sum = 0;
        for (double &x : w)
            sum += (x = std::clamp(x, 0.0, 1.0));
        for (double &x : w)
            x /= sum;
        hits.push_back({t, f, {w[0], w[1], w[2]}});
        return true;
    };
    if (start <= 0 || start > m->ntris) {
        for (int f = 1; f <= m->ntris; ++f)
            test(f);
    } else {
        // Number of sides crossed from the start facet, -1 while not yet reached.
        std::vector<int> depth(m->ntris + 1, -1);
        std::deque<int> queue{start};
        depth[start] = 0;
        int hitDepth = -1;
        while (!queue.empty()) {
            const int f = queue.front();
            queue.pop_front();
            // The queue delivers facets in order of depth. After a hit at depth 2 the rest of
            // depth 2 is still tested, and the first facet of depth 3 ends the search, even if a
            // hit farther out would have a smaller t.
            if (hitDepth >= 0 && depth[f] > hitDepth) break;
            if (test(f) && hitDepth < 0) hitDepth = depth[f];
            for (int k = 0; k < 3; ++k) {
                const int g = I2(&m->nabors, f, k);
                if (g && depth[g] < 0) depth[g] = depth[f] + 1, queue.push_back(g);
            }
        }
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Hit &a, const Hit &b) { return std::fabs(a.t) < std::fabs(b.t); });
    for (const Hit &h : hits) {
        TMLocn *l = static_cast<TMLocn *>(std::malloc(sizeof(TMLocn)));
        // Out of memory keeps the hits stored so far, which are the nearest ones.
        if (!l) break;
        l->facet = h.facet;
        for (int k = 0; k < 3; ++k)
            l->weights[k] = h.w[k];
        kx_AppendToSDAP(reinterpret_cast<SDAP *>(out), l);
    }
    return 0;
}

// Gives a point of a link as a location in up to two facets, read from a table with two facets a
// link. The results are packed, so a link with one usable facet fills out[0] whichever column
// holds it. For corners (5,7,9), link 7 to 9 and f=0.25 the weights are 0, 0.75, 0.25.
KXAPI int kx_LinkLocnToTriLocns(const TriMeshData *m, const s_Array *linkTris, int link, double f,
                                TMLocn out[2]) {
    if (!m || !linkTris || !out || link < 1 || link > m->nlinks || link > rows(linkTris)) return 0;
    const int n0 = I2(&m->links, link, 0), n1 = I2(&m->links, link, 1);
    int written = 0;
    for (int c = 0; c < 2; ++c) {
        const int facet = I2(linkTris, link, c);
        if (!facetOk(m, facet)) continue;
        for (int k = 0; k < 3; ++k) {
            const int a = corner(m, facet, k), b = corner(m, facet, (k + 1) % 3);
            if ((a == n0 && b == n1) || (a == n1 && b == n0)) {
                TMLocn &l = out[written++];
                l.facet = facet;
                l.weights[(k + 2) % 3] = 0;
                l.weights[k] = a == n0 ? 1 - f : f;
                l.weights[(k + 1) % 3] = a == n0 ? f : 1 - f;
                break;
            }
        }
    }
    return written;
}

// The location given is on the coarse mesh, while the normals are read from the evaluated one. A
// copy is converted by the mesh's degree, leaving the caller's location alone.
KXAPI int kx_TriMeshUnitNormal(kx_OBJ obj, const TMLocn *coarse, double out[3]) {
    out[0] = out[1] = out[2] = 0;
    TriMeshData *m = coarse ? kx_GetTriMeshData(obj) : nullptr;
    if (!m || m->ntris < 1) return 0;
    TMLocn fine = *coarse;
    kx_SubdivideLocn(kx_GetTriMeshDegree(obj), &fine);
    return kx_TriMeshDataUnitNormal(m, &fine, out);
}

// The triangulation the panel writers ask for: a plain surface at its table
// divisions, trimmed and composite surfaces and meshes from their own
// triangles.
KXAPI int kx_GetObjectTrimSurfTriangulation(kx_OBJ obj, TrimSurfTriangulation *out) {
    // Answers 3 for no object or an unsuitable class, 1 when the surface has no table divisions,
    // and otherwise what the triangulation service returns.
    if (!obj) return 3;
    const int cls = kx_GetObjectClass(obj), type = kx_GetObjectType(obj);
    if ((cls == KX_CLASS_SURFACE && type == KX_TYPE_TRIMSURF) || type == KX_TYPE_COMPSURF ||
        cls == KX_CLASS_TRIMESH)
        return kxi::trimServices().triangulate(obj, 1, 1, 0, out);
    if (cls != KX_CLASS_SURFACE) return 3;
    int uDiv = 0, uSub = 0, vDiv = 0, vSub = 0, fifth = 0;
    if (!kx_SurfDivn(obj, 1, &uDiv, &uSub, &vDiv, &vSub, &fifth)) return 1;
    // Divisions times subdivisions in each direction: 4 divisions of 3 make 12.
    return kxi::trimServices().triangulate(obj, uDiv * uSub, vDiv * vSub, 0, out);
}
