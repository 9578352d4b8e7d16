// The older geodesic snapping forms: a first-arrival distance field
// propagated over the nodes and descended from the far end, two fronts
// walking toward each other, and a link path sampled at eleven fractions.
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "kxkernel/mesh.h"
#include "kxkernel/solvers.h"
#include "kxkernel/vecmath.h"
#include "math/small_vectors.h"
#include "mesh/geodesic_walk.h"
#include "mesh/mesh_internal.h"

using namespace kxmesh;

namespace {

// Arrival value of a node that has not been reached; descent refuses a facet with such a corner.
constexpr double kFar = 1e40;

TMLocn *toArray(const std::vector<TMLocn> &v, int *count) {
    auto *out = static_cast<TMLocn *>(std::malloc(sizeof(TMLocn) * (v.empty() ? 1 : v.size())));
    *count = out ? (int)v.size() : 0;
    for (size_t i = 0; out && i < v.size(); ++i)
        out[i] = v[i];
    return out;
}

bool valid(const TriMeshData *m, const TMLocn *l) { return m && l && l->facet >= 1 && l->facet <= m->ntris; }

// The triangle update at node c from the accepted corners a and b.
double triangleUpdate(const TriMeshData *m, int c, int na, int nb, const std::vector<double> &T) {
    // After the swap na is the earlier corner, so u is never negative.
    if (T[na] > T[nb]) std::swap(na, nb);
    const double TA = T[na], TB = T[nb];
    const double u = TB - TA, a = dist3(node(m, c), node(m, nb)), b = dist3(node(m, c), node(m, na));
    double ca[3], cb[3];
    for (int k = 0; k < 3; ++k) {
        ca[k] = node(m, na)[k] - node(m, c)[k];
        cb[k] = node(m, nb)[k] - node(m, c)[k];
    }
    const double cosT = a > 0 && b > 0 ? kxm::dot3(ca, cb) / (a * b) : 1.0;
    const double sin2 = std::fmax(0.0, 1 - cosT * cosT);
    // Quadratic for t, the arrival at c counted from TA, for a straight front crossing the flat
    // triangle at unit speed; A is the squared length of side na-nb. With a right angle at c, a =
    // b = 1 and equal arrivals, A = 2, B = 0 and C = -1 give t = 0.707, the distance from c to
    // that side.
    const double A = a * a + b * b - 2 * a * b * cosT, B = 2 * b * u * (a * cosT - b),
                 C = b * b * (u * u - a * a * sin2);
    // Travel along one side alone is the fallback, and it stands when no root passes the tests
    // below.
    double best = std::fmin(TA + b, TB + a);
    if (A > 0) {
        const double disc = B * B - 4 * A * C;
        if (disc >= 0)
            for (double t : {(-B + std::sqrt(disc)) / (2 * A), (-B - std::sqrt(disc)) / (2 * A)}) {
                if (!(t > u) || t <= 0) continue;
                const double q = b * (t - u) / t;
                // Keeps a root only if the front reaches c through the triangle and not from
                // outside it. Testing cosT <= 0 first avoids dividing by zero at a right angle.
                if (a * cosT < q && (cosT <= 0 || q < a / cosT)) best = std::fmin(best, TA + t);
            }
    }
    return best;
}

// Steepest-descent direction of the linear T over the facet, as an angle
// in its frame; false when T is flat or unknown at a corner.
bool descent(const TriMeshData *m, int f, const std::vector<double> &T, double *theta) {
    V2 c[3];
    localCorners(m, f, c);
    double t[3];
    for (int k = 0; k < 3; ++k) {
        t[k] = T[corner(m, f, k)];
        if (t[k] >= kFar) return false;
    }
    // g . (c1 - c0) = t1 - t0, g . (c2 - c0) = t2 - t0.
    const double a11 = c[1].x - c[0].x, a12 = c[1].y - c[0].y, a21 = c[2].x - c[0].x, a22 = c[2].y - c[0].y;
    // Cramer's rule for the gradient, which theta then opposes. Corners (0,0), (4,0), (0,3) with
    // arrivals 0, 4, 0 give the gradient (1, 0), so the descent runs along negative x.
    const double det = a11 * a22 - a12 * a21;
    if (det == 0) return false;
    const double gx = ((t[1] - t[0]) * a22 - a12 * (t[2] - t[0])) / det;
    const double gy = (a11 * (t[2] - t[0]) - (t[1] - t[0]) * a21) / det;
    if (gx == 0 && gy == 0) return false;
    *theta = std::atan2(-gy, -gx);
    return true;
}

} // namespace

// Tries the direct line through kx_TriMeshGeodesicClose first. Otherwise it spreads arrival
// distances from a over the nodes and walks downhill from b, facet by facet, then reverses that
// walk so the chain runs from a to b. The result is 0 in all cases, so callers must look at count
// and chain.
KXAPI int kx_TriMeshSnapGeodesic(const TriMeshData *m, const TMLocn *a, const TMLocn *b, int *count,
                                 TMLocn **chain) {
    *count = 0;
    *chain = nullptr;
    if (!valid(m, a) || !valid(m, b)) return 0;
    TMLocn cross[2];
    double d = 0;
    if (kx_TriMeshGeodesicClose(m, a, b, &d, cross) == 0) {
        std::vector<TMLocn> v{*a};
        if (a->facet != b->facet) v.push_back(cross[0]);
        v.push_back(*b);
        *chain = toArray(v, count);
        return 0;
    }
    // Fast marching from a's facet until b's corners are accepted.
    std::vector<double> T(m->nnodes + 1, kFar);
    std::vector<char> state(m->nnodes + 1, 0); // 0 far, 1 band, 2 accepted
    // Ordered by arrival and then node number, so the first entry is the next node to accept. An
    // entry must carry the current T of its node.
    std::set<std::pair<double, int>> band;
    double pa[3];
    kx_TriMeshDataPoint(m, a, pa);
    // Recomputes the arrival at c from accepted neighbours only. It starts from the present value,
    // so an arrival can only go down.
    auto update = [&](int c) {
        double t = T[c];
        const SDAI *pairs = intList(&m->node_tris, c - 1);
        for (int i = 0; pairs && i + 1 < pairs->count; i += 2) {
            const int f = pairs->data[i], k = pairs->data[i + 1];
            const int na = corner(m, f, (k + 1) % 3), nb = corner(m, f, (k + 2) % 3);
            if (state[na] == 2 && state[nb] == 2) t = std::fmin(t, triangleUpdate(m, c, na, nb, T));
        }
        // Along a link from an accepted node, so that a node reached only
        // across a single link still gets a finite arrival.
        const SDAI *links = intList(&m->node_links, c - 1);
        for (int i = 0; links && i < links->count; ++i) {
            const int o = otherEnd(m, std::abs(links->data[i]), c);
            if (state[o] == 2) t = std::fmin(t, T[o] + dist3(node(m, o), node(m, c)));
        }
        // The old entry must go before T[c] changes, because it is found by that value; otherwise
        // a stale entry would stay in the band.
        if (state[c] == 1) band.erase({T[c], c});
        T[c] = t;
        state[c] = 1;
        band.insert({T[c], c});
    };
    auto accept = [&](int n) {
        state[n] = 2;
        const SDAI *links = intList(&m->node_links, n - 1);
        for (int i = 0; links && i < links->count; ++i) {
            const int o = otherEnd(m, std::abs(links->data[i]), n);
            if (state[o] != 2) update(o);
        }
    };
    // The three seeds take straight distances inside a's facet. All are marked accepted before any
    // of them spreads, so none is updated from another and triangles on the facet's sides can use
    // both ends at once.
    for (int k = 0; k < 3; ++k) {
        const int n = corner(m, a->facet, k);
        T[n] = dist3(pa, node(m, n));
        state[n] = 2;
    }
    for (int k = 0; k < 3; ++k)
        accept(corner(m, a->facet, k));
    auto bDone = [&] {
        for (int k = 0; k < 3; ++k)
            if (state[corner(m, b->facet, k)] != 2) return false;
        return true;
    };
    // The band runs empty early if b's facet can't be reached over links. Its corners then keep
    // kFar, the descent stops at once and the chain is just a and b.
    while (!bDone() && !band.empty()) {
        const int n = band.begin()->second;
        band.erase(band.begin());
        accept(n);
    }
    kx::ScopedArray dump(kx_ARRAY_REAL);
    if (kx_Redim(dump.get(), 1, 1, m->nnodes) == 0) {
        for (int n = 1; n <= m->nnodes; ++n)
            kx::A1(dump.get(), n) = T[n];
        kx_Dump1Array(dump.get(), "TriMeshSnapGeodesic T values", "%7.3f");
    }
    // Descent from b to a's facet.
    std::vector<TMLocn> path{*b};
    TMLocn cur = *b;
    int entry = -1;
    // The step cap ends a walk that circles without reaching a's facet.
    for (long step = 0; step < 4L * m->ntris + 16 && cur.facet != a->facet; ++step) {
        int nodeAt = 0;
        if (kx_IsTMLocnANode(m, &cur, &nodeAt)) {
            // Leave the node through the facet whose descent points across
            // the side opposite the node.
            const SDAI *pairs = intList(&m->node_tris, nodeAt - 1);
            bool found = false;
            for (int i = 0; pairs && i + 1 < pairs->count && !found; i += 2) {
                const int f = pairs->data[i], k = pairs->data[i + 1];
                double th = 0;
                if (!descent(m, f, T, &th)) continue;
                V2 c[3];
                localCorners(m, f, c);
                const double p1 = std::atan2(c[(k + 1) % 3].y - c[k].y, c[(k + 1) % 3].x - c[k].x);
                const double p2 = std::atan2(c[(k + 2) % 3].y - c[k].y, c[(k + 2) % 3].x - c[k].x);
                if (kx_IsAngleInSector(p1, 1, p2, 1, th)) {
                    // The same point, restated as a corner of facet f. The walk has not come in
                    // through a side of f, so entry is cleared.
                    cur = TMLocn{f, {0, 0, 0}};
                    cur.weights[k] = 1;
                    entry = -1;
                    found = true;
                }
            }
            // The change of facet may already have reached a's facet, which the loop condition
            // would notice only after another step.
            if (!found || cur.facet == a->facet) break;
        }
        double th = 0;
        if (!descent(m, cur.facet, T, &th)) break;
        int side = -1;
        double ew[3], dd = 0;
        if (!facetExit(m, cur, entry, th, &side, ew, &dd)) break;
        TMLocn exitL{cur.facet, {ew[0], ew[1], ew[2]}};
        path.push_back(exitL);
        TMLocn in{};
        double th2 = 0;
        // The carried angle th2 is not used, since the next round takes its direction from the
        // next facet's own arrivals. Entry is kept, so the walk can't leave by the side it just
        // crossed.
        if (!crossSide(m, cur.facet, side, ew, th, &in, &entry, &th2)) break;
        cur = in;
    }
    path.push_back(*a);
    std::vector<TMLocn> fwd(path.rbegin(), path.rend());
    *chain = toArray(fwd, count);
    return 0;
}

// Moves the two ends toward each other in turn, one facet per step, until they share a facet or
// nearly coincide. If a front finds no exit or reaches a mesh edge, it returns 2 with a null
// chain.
KXAPI int kx_TriMeshSnap1(const TriMeshData *m, const TMLocn *a, const TMLocn *b, int *count,
                          TMLocn **chain) {
    *count = 0;
    *chain = nullptr;
    if (!valid(m, a) || !valid(m, b)) return 0;
    std::vector<TMLocn> fronts[2] = {{*a}, {*b}};
    const double eps = 1e-12 * m->size;
    for (long step = 0; step < 4L * m->ntris + 16; ++step) {
        const TMLocn &A = fronts[0].back(), &B = fronts[1].back();
        double pA[3], pB[3];
        kx_TriMeshDataPoint(m, &A, pA);
        kx_TriMeshDataPoint(m, &B, pB);
        if (A.facet == B.facet || dist3(pA, pB) <= eps) break;
        // Even steps move the front from a, odd steps the one from b.
        const int mover = step % 2;
        const TMLocn cur = fronts[mover].back();
        const double *target = mover ? pA : pB;
        // The other front's point projected onto this facet's plane, in the
        // facet's frame.
        double nrm[3], proj[3];
        kx_TMOrientedFacetNormal(m, cur.facet, I1(&m->orient, cur.facet), nrm);
        const double *p0 = node(m, corner(m, cur.facet, 0));
        kx_PrjPtNormalToPl(target, p0, nrm, proj);
        V2 c[3];
        localCorners(m, cur.facet, c);
        // Rebuilds the localCorners axes in space, so that the projected target and here are
        // measured in the same frame.
        double e1[3], e2[3], rel[3], x[3], y[3];
        const double *p1 = node(m, corner(m, cur.facet, 1)), *p2 = node(m, corner(m, cur.facet, 2));
        for (int k = 0; k < 3; ++k) {
            e1[k] = p1[k] - p0[k];
            e2[k] = p2[k] - p0[k];
            rel[k] = proj[k] - p0[k];
        }
        const double L = std::sqrt(kxm::dot3(e1, e1));
        for (int k = 0; k < 3; ++k)
            x[k] = e1[k] / L;
        const double px = kxm::dot3(e2, x);
        for (int k = 0; k < 3; ++k)
            y[k] = e2[k] - px * x[k];
        const double ly = std::sqrt(kxm::dot3(y, y));
        for (double &v : y)
            v /= ly;
        const V2 here = at(c, cur.weights);
        const double th = std::atan2(kxm::dot3(rel, y) - here.y, kxm::dot3(rel, x) - here.x);
        int side = -1;
        double ew[3], dd = 0;
        // The direction is chosen afresh at each step, so no side is excluded and a front may go
        // back through the side it came from.
        if (!facetExit(m, cur, -1, th, &side, ew, &dd)) return 2;
        TMLocn in{};
        int entry = 0;
        double th2 = 0;
        if (!crossSide(m, cur.facet, side, ew, th, &in, &entry, &th2)) return 2;
        // Stores the location in the facet just entered, which the shared-facet test at the top of
        // the loop needs.
        fronts[mover].push_back(in);
    }
    std::vector<TMLocn> v = fronts[0];
    // The second front was built from b outward, so it is appended backwards.
    v.insert(v.end(), fronts[1].rbegin(), fronts[1].rend());
    *chain = toArray(v, count);
    return 0;
}

KXAPI int kx_TriMeshSnapGeodesic1(const TriMeshData *m, const TMLocn *a, const TMLocn *b) {
    if (!valid(m, a) || !valid(m, b)) return 0;
    // Picks the corner node with the largest weight; a tie keeps the lower corner index.
    auto heaviest = [&](const TMLocn *l) {
        int k = 0;
        for (int i = 1; i < 3; ++i)
            if (l->weights[i] > l->weights[k]) k = i;
        return corner(m, l->facet, k);
    };
    int nodes[2] = {heaviest(a), heaviest(b)};
    for (int i = 0; i < 2; ++i) {
        TMLocn nl{};
        kx_TriMeshDataNodeToLocn(m, nodes[i], &nl, nullptr);
        double d = 0;
        kx_TriMeshGeodesicClose(m, i ? b : a, &nl, &d, nullptr);
    }
    SDAI path{0, nullptr}, links{0, nullptr};
    double len = 0;
    kx::ScopedArray linkTris(kx_ARRAY_INT);
    const int n = kx_TriMeshShortestPath(m, nodes, nullptr, nullptr, &path, &len);
    if (n >= 2 && kx_PathNodesToLinks(m, &path, &links) && kx_TriMeshDataLinkNhbrs(m, linkTris.get())) {
        std::vector<TMLocn> samples;
        std::vector<double> cum(links.count + 1, 0.0);
        for (int i = 0; i < links.count; ++i)
            cum[i + 1] =
                cum[i] + static_cast<const double *>(m->link_lengths.data)[std::abs(links.data[i]) - 1];
        // Eleven evenly spaced distances, both ends included. With link lengths 2 and 3, s = 5
        // wants 2.5, which falls in the second link at f = 0.5/3 = 1/6. Stopping i at the last
        // link keeps cum[i + 1] in range.
        for (int s = 0; s <= 10; ++s) {
            const double want = cum.back() * s / 10.0;
            int i = 0;
            while (i + 1 < links.count && cum[i + 1] < want)
                ++i;
            const double span = cum[i + 1] - cum[i];
            double f = span > 0 ? (want - cum[i]) / span : 0;
            // A negative link runs against the path, so the fraction is counted from its other
            // end: 1/6 becomes 5/6.
            if (links.data[i] < 0) f = 1 - f;
            TMLocn two[2];
            if (kx_LinkLocnToTriLocns(m, linkTris.get(), std::abs(links.data[i]), f, two) > 0)
                samples.push_back(two[0]);
        }
    }
    kx_RedimSDAI(&path, 0);
    kx_RedimSDAI(&links, 0);
    return 0;
}
