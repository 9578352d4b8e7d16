// Geodesics on meshes: shot from a location in a direction (each facet
// unfolded into the plane of the previous one), snapped between two
// locations (the shortest link path pulled straight by developing it into a
// plane), the straight geodesic between locations in neighbouring facets,
// and the older snapping forms (distance field, two walking fronts,
// sampled link path).
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "kxkernel/mesh.h"
#include "kxkernel/solvers.h"
#include "kxkernel/vecmath.h"
#include "math/small_vectors.h"
#include "mesh/geodesic_walk.h"
#include "mesh/mesh_internal.h"

using namespace kxmesh;

namespace {
constexpr double kPi = 3.14159265358979323846;
} // namespace

namespace kxmesh {

// Lays the facet flat with its lengths kept: corner 0 at the origin, corner 1 on the positive x
// axis, corner 2 above it because ly is a length. The corners therefore run counterclockwise here
// whatever the orientation flag says, and walking angles are measured in this frame. Corners 0 and
// 1 must differ, since e1 is divided by its length.
void localCorners(const TriMeshData *m, int f, V2 c[3]) {
    const double *p0 = node(m, corner(m, f, 0)), *p1 = node(m, corner(m, f, 1)),
                 *p2 = node(m, corner(m, f, 2));
    double e1[3], e2[3];
    for (int k = 0; k < 3; ++k) {
        e1[k] = p1[k] - p0[k];
        e2[k] = p2[k] - p0[k];
    }
    const double L = std::sqrt(kxm::dot3(e1, e1));
    double x[3] = {e1[0] / L, e1[1] / L, e1[2] / L};
    const double px = kxm::dot3(e2, x);
    double y[3] = {e2[0] - px * x[0], e2[1] - px * x[1], e2[2] - px * x[2]};
    const double ly = std::sqrt(kxm::dot3(y, y));
    c[0] = {0, 0};
    c[1] = {L, 0};
    c[2] = {px, ly};
}

V2 at(const V2 c[3], const double w[3]) {
    return {w[0] * c[0].x + w[1] * c[1].x + w[2] * c[2].x, w[0] * c[0].y + w[1] * c[1].y + w[2] * c[2].y};
}

// Side k lies opposite corner k and runs from corner k+1 to k+2, modulo 3; crossSide relies on
// that direction.
double sideAngle(const V2 c[3], int k) {
    const V2 a = c[(k + 1) % 3], b = c[(k + 2) % 3];
    return std::atan2(b.y - a.y, b.x - a.x);
}

// Finds where a ray from cur at angle theta leaves the facet. The entry side is skipped because a
// point that has just come in lies on it and would hit it again at once; -1 skips none. Returning
// false leaves side, ew and d unwritten.
bool facetExit(const TriMeshData *m, const TMLocn &cur, int entry, double theta, int *side, double ew[3],
               double *d) {
    V2 c[3];
    localCorners(m, cur.facet, c);
    const V2 p = at(c, cur.weights);
    double phi[3];
    for (int k = 0; k < 3; ++k)
        phi[k] = std::atan2(c[k].y - p.y, c[k].x - p.x);
    int exitSide = -1;
    for (int k : {2, 0, 1}) {
        if (k == entry) continue;
        // Seen from p, side k fills the sector between the directions to its two ends, so the side
        // is chosen by angle before anything is intersected.
        if (kx_IsAngleInSector(phi[(k + 1) % 3], 1, phi[(k + 2) % 3], 0, theta)) {
            exitSide = k;
            break;
        }
    }
    if (exitSide < 0) return false;
    const int F = (exitSide + 1) % 3, o = (exitSide + 2) % 3;
    // Solves p + d (cos, sin) = cF + u (co - cF); the direction has unit length, so x[0] is the
    // distance. With corners (0,0), (4,0), (0,3), p = (1,1) and theta 0, the exit is side 0 with u
    // = 1/3, d = 5/3 and weights 0, 2/3, 1/3.
    const double M[4] = {std::cos(theta), -(c[o].x - c[F].x), std::sin(theta), -(c[o].y - c[F].y)};
    const double rhs[2] = {c[F].x - p.x, c[F].y - p.y};
    double x[2];
    if (!kx_Gauss2(M, rhs, x)) return false;
    const double u = std::fmin(1.0, std::fmax(0.0, x[1]));
    ew[exitSide] = 0;
    ew[o] = u;
    ew[F] = 1 - u;
    *side = exitSide;
    *d = std::fmax(0.0, x[0]);
    return true;
}

// Rewrites a side crossing and its direction in terms of the facet beyond side k. It returns false
// at a mesh edge before writing any output.
bool crossSide(const TriMeshData *m, int facet, int k, const double ew[3], double theta, TMLocn *in,
               int *entry, double *thetaOut) {
    int B = 0, t = 0, same = 0;
    if (!kx_TriMeshAdjTriangle(m, facet, k, &B, &t, &same)) return false;
    const int F = (k + 1) % 3, o = (k + 2) % 3;
    V2 c[3], cb[3];
    localCorners(m, facet, c);
    localCorners(m, B, cb);
    *in = TMLocn{B, {0, 0, 0}};
    // The weights follow their nodes: with equal flags corner t+1 of the neighbour is corner k+2
    // here, so they swap.
    in->weights[(t + 1) % 3] = same ? ew[o] : ew[F];
    in->weights[(t + 2) % 3] = same ? ew[F] : ew[o];
    // With equal orientation flags the side runs the other way in the
    // neighbour (a half turn); with opposite flags the neighbour's frame
    // is mirrored across the side, so the angle to the side changes sign.
    const double rel = theta - sideAngle(c, k);
    *thetaOut = same ? rel + kPi + sideAngle(cb, t) : sideAngle(cb, t) - rel;
    *entry = t;
    // Up to whole turns, an outgoing ray has rel between -pi and 0, as the facet lies left of its
    // side. Both formulas turn that into an angle between 0 and pi from the neighbour's side,
    // which points inward: rel = -pi/3 gives 2pi/3 for equal flags and pi/3 for opposite ones.
    return true;
}

} // namespace kxmesh

namespace {

int orientOf(const TriMeshData *m, int f) { return I1(&m->orient, f); }

// The caller owns the result and must free it. An empty chain still allocates one element, so null
// means a failed allocation.
TMLocn *copyChain(const std::vector<TMLocn> &v, int *count) {
    *count = (int)v.size();
    auto *out = static_cast<TMLocn *>(std::malloc(sizeof(TMLocn) * (v.empty() ? 1 : v.size())));
    if (out)
        for (size_t i = 0; i < v.size(); ++i)
            out[i] = v[i];
    else
        *count = 0;
    return out;
}

bool facetOk(const TriMeshData *m, const TMLocn *l) {
    return m && l && l->facet >= 1 && l->facet <= m->ntris;
}

} // namespace

// Looks up the facet beyond a side and finds which of its sides carries the same link number. For
// a mesh edge or bad arguments it returns 0, with neighbour and neighbour_side zeroed and
// same_orientation left alone.
KXAPI int kx_TriMeshAdjTriangle(const TriMeshData *m, int facet, int side, int *neighbour,
                                int *neighbour_side, int *same_orientation) {
    if (neighbour_side) *neighbour_side = 0;
    if (neighbour) *neighbour = 0;
    if (!m || facet < 1 || facet > m->ntris || side < 0 || side > 2) return 0;
    const int b = I2(&m->nabors, facet, side);
    if (b == 0) return 0;
    const int link = I2(&m->tri_sides, facet, side);
    int t = 0;
    for (int k = 0; k < 3; ++k)
        if (I2(&m->tri_sides, b, k) == link) t = k;
    if (neighbour) *neighbour = b;
    if (neighbour_side) *neighbour_side = t;
    if (same_orientation) *same_orientation = orientOf(m, facet) == orientOf(m, b) ? 1 : 0;
    return 1;
}

// Alternates facetExit and crossSide, with angle measured in the start facet's localCorners frame.
// The chain holds the start, then the exit points as locations in the facet being left. A length
// of zero or less sets no limit. The result is 0 even for a bad start, which shows only as a null
// chain and a count of 0.
KXAPI int kx_TriMeshShootGeodesic(const TriMeshData *m, const TMLocn *start, double angle, double length,
                                  int *count, TMLocn **chain) {
    *count = 0;
    *chain = nullptr;
    if (!facetOk(m, start)) return 0;
    std::vector<TMLocn> out{*start};
    TMLocn cur = *start;
    int entry = -1;
    double theta = angle, s = 0;
    // On a closed mesh a walk without a length limit would never end: it
    // stops after crossing every facet a few times.
    const long maxSteps = 8L * m->ntris + 16;
    for (long step = 0; step < maxSteps; ++step) {
        int exitSide = -1;
        double ew[3], d = 0;
        if (!facetExit(m, cur, entry, theta, &exitSide, ew, &d)) break;
        TMLocn next{cur.facet, {ew[0], ew[1], ew[2]}};
        bool last = false;
        if (length > 0 && s + d > length) {
            // Both ends of the segment lie in one facet, so blending their weights gives the point
            // at fraction r: length 5, s = 4 and d = 2 give r = 0.5.
            const double r = d > 0 ? (length - s) / d : 0;
            for (int k = 0; k < 3; ++k)
                next.weights[k] = (1 - r) * cur.weights[k] + r * ew[k];
            d *= r;
            last = true;
        }
        out.push_back(next);
        s += d;
        if (last) break;
        TMLocn in{};
        // theta is passed by value, so the new angle can be written back to the same variable.
        if (!crossSide(m, cur.facet, exitSide, ew, theta, &in, &entry, &theta)) break;
        cur = in;
    }
    *chain = copyChain(out, count);
    return 0;
}

// Unfolds b's facet about the shared side into the plane of a's facet and measures the straight
// line there. Returns 1 if a point can't be evaluated or the facets aren't neighbours, and 2 if
// the line misses the shared side. Distance is already written when 2 is returned, so the code
// must be tested first.
KXAPI int kx_TriMeshGeodesicClose(const TriMeshData *m, const TMLocn *a, const TMLocn *b, double *distance,
                                  TMLocn crossing[2]) {
    double pa[3], pb[3];
    if (!kx_TriMeshDataPoint(m, a, pa) || !kx_TriMeshDataPoint(m, b, pb)) return 1;
    if (a->facet == b->facet) {
        if (distance) *distance = dist3(pa, pb);
        return 0;
    }
    int k = -1;
    for (int s = 0; s < 3; ++s)
        if (I2(&m->nabors, a->facet, s) == b->facet) k = s;
    if (k < 0) return 1;
    V2 c[3];
    localCorners(m, a->facet, c);
    const int n1 = corner(m, a->facet, (k + 1) % 3), n2 = corner(m, a->facet, (k + 2) % 3);
    const V2 q1 = c[(k + 1) % 3], q2 = c[(k + 2) % 3];
    const double L = std::hypot(q2.x - q1.x, q2.y - q1.y);
    const V2 e{(q2.x - q1.x) / L, (q2.y - q1.y) / L};
    const V2 right{e.y, -e.x}; // away from a's facet, which lies on the left
    V2 qb[3];
    for (int j = 0; j < 3; ++j) {
        const int nd = corner(m, b->facet, j);
        if (nd == n1)
            qb[j] = q1;
        else if (nd == n2)
            qb[j] = q2;
        else {
            const double d1 = dist3(node(m, nd), node(m, n1)), d2 = dist3(node(m, nd), node(m, n2));
            // Places the third corner from its distances to the side's ends, x along the side and
            // y away from it. With L = 2 and d1, d2 both sqrt 2, x = 1 and y = 1.
            const double x = (d1 * d1 - d2 * d2 + L * L) / (2 * L);
            const double y = std::sqrt(std::fmax(0.0, d1 * d1 - x * x));
            qb[j] = {q1.x + x * e.x + y * right.x, q1.y + x * e.y + y * right.y};
        }
    }
    const V2 A = at(c, a->weights), B = at(qb, b->weights);
    if (distance) *distance = std::hypot(B.x - A.x, B.y - A.y);
    // Crossing of A-B with the side line: A + s (B - A) = q1 + r (q2 - q1).
    const double M[4] = {B.x - A.x, -(q2.x - q1.x), B.y - A.y, -(q2.y - q1.y)};
    const double rhs[2] = {q1.x - A.x, q1.y - A.y};
    double x[2] = {0, 0};
    if (!kx_Gauss2(M, rhs, x)) return 2;
    const double r = x[1];
    // The same point is given in both facets' weights. r is not clamped, so with code 2 a weight
    // can be negative.
    if (crossing) {
        crossing[0] = {a->facet, {0, 0, 0}};
        crossing[0].weights[(k + 1) % 3] = 1 - r;
        crossing[0].weights[(k + 2) % 3] = r;
        crossing[1] = {b->facet, {0, 0, 0}};
        for (int j = 0; j < 3; ++j) {
            const int nd = corner(m, b->facet, j);
            crossing[1].weights[j] = nd == n1 ? 1 - r : nd == n2 ? r : 0;
        }
    }
    return r < 0 || r > 1 ? 2 : 0;
}

// Takes the path from kx_TMShortestAugPath and straightens it in two passes: measure the turns at
// the inner points, lay the chain out flat, then move the inner points toward the chord between
// its ends. The ends themselves are not moved. Invalid locations leave arclength and points
// untouched.
KXAPI int kx_TriMeshSnapGeodesic2(const TriMeshData *m, const TMLocn *a, const TMLocn *b, int *count,
                                  TMLocn **chain, s_Array *arclength, s_Array *points) {
    *count = 0;
    *chain = nullptr;
    if (!facetOk(m, a) || !facetOk(m, b)) return 0;
    std::vector<TMLocn> c;
    if (kx_AreTMLocnsSame(m, a, b) || a->facet == b->facet) {
        c = {*a, *b};
    } else {
        int n0 = 0;
        TMLocn *first = nullptr;
        kx_TMShortestAugPath(m, a, b, &n0, &first);
        if (n0 < 2) {
            c = {*a, *b};
        } else {
            c.assign(first, first + n0);
        }
        std::free(first);
        const int n = (int)c.size();
        for (int pass = 0; pass < 2 && n > 2; ++pass) {
            std::vector<std::array<double, 3>> P(n);
            for (int i = 0; i < n; ++i)
                kx_TriMeshDataPoint(m, &c[i], P[i].data());
            std::vector<double> phi(n, 0.0), seg(n, 0.0);
            std::vector<std::array<double, 9>> axes(n);
            for (int i = 1; i < n; ++i)
                seg[i] = dist3(P[i].data(), P[i - 1].data());
            for (int i = 1; i + 1 < n; ++i) {
                double ai[3], bi[3], N[3], q1[3], q2[3], nxa[3], axb[3];
                for (int k = 0; k < 3; ++k) {
                    ai[k] = P[i][k] - P[i - 1][k];
                    bi[k] = P[i + 1][k] - P[i][k];
                }
                kx_TriMeshDataUnitNormal(m, &c[i], N);
                kxm::cross3(N, ai, nxa);
                kxm::cross3(ai, bi, axb);
                for (int k = 0; k < 3; ++k) {
                    q1[k] = P[i][k] + ai[k];
                    q2[k] = P[i][k] + nxa[k];
                }
                if (kx_FrameBy3Pts(P[i].data(), q1, q2, axes[i].data()) != kx_FrameBy3Pts_Success)
                    axes[i] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
                // Signed turn about the normal, positive to the left; a left turn at a right angle
                // gives pi/2.
                phi[i] = std::atan2(kxm::dot3(axb, N), kxm::dot3(ai, bi));
            }
            // Development into the plane.
            std::vector<V2> D(n);
            std::vector<double> cum(n, 0.0), heading(n, 0.0);
            D[0] = {0, 0};
            double h = 0;
            for (int i = 1; i < n; ++i) {
                // phi[0] is 0, so the first segment runs along x. Two unit segments with a left
                // turn at a right angle give D = (0,0), (1,0), (1,1).
                h += phi[i - 1];
                heading[i] = h;
                D[i] = {D[i - 1].x + seg[i] * std::cos(h), D[i - 1].y + seg[i] * std::sin(h)};
                cum[i] = cum[i - 1] + seg[i];
            }
            const double C = std::hypot(D[n - 1].x - D[0].x, D[n - 1].y - D[0].y);
            const double Th = std::atan2(D[n - 1].y - D[0].y, D[n - 1].x - D[0].x);
            // A chain of zero length has no chord and would divide by zero below.
            if (!(cum[n - 1] > 0)) break;
            std::vector<std::array<double, 3>> move(n, {0, 0, 0});
            for (int i = 1; i + 1 < n; ++i) {
                // Point i belongs at the same fraction of the chord as of the chain's length. In
                // the example above C is sqrt 2 and the middle point's target is (0.5, 0.5), so
                // off is (-0.5, 0.5).
                const double s = C * cum[i] / cum[n - 1];
                const V2 off{D[0].x + s * std::cos(Th) - D[i].x, D[0].y + s * std::sin(Th) - D[i].y};
                // Turning the offset back by the heading splits it into parts along and across the
                // incoming segment, which axes[i] then carries into space.
                const double ch = std::cos(-heading[i]), sh = std::sin(-heading[i]);
                const double lx = ch * off.x - sh * off.y, ly = sh * off.x + ch * off.y;
                for (int k = 0; k < 3; ++k)
                    move[i][k] = lx * axes[i][k] + ly * axes[i][3 + k];
            }
            for (int i = 1; i + 1 < n; ++i)
                kx_DisplaceTMLocn(m, &c[i], move[i].data());
        }
    }
    const int n = (int)c.size();
    // Arc length sums the straight distances between chain points, starting with 0 at a.
    if (arclength && kx_Redim(arclength, 1, 0, n - 1) == 0) {
        double sum = 0, prev[3] = {0, 0, 0};
        for (int i = 0; i < n; ++i) {
            double p[3];
            kx_TriMeshDataPoint(m, &c[i], p);
            if (i > 0) sum += dist3(p, prev);
            static_cast<double *>(arclength->data)[i] = sum;
            for (int k = 0; k < 3; ++k)
                prev[k] = p[k];
        }
    }
    if (points && kx_Redim(points, 2, 0, n - 1, 0, 2) == 0)
        for (int i = 0; i < n; ++i)
            kx_TriMeshDataPoint(m, &c[i], static_cast<double *>(points->data) + 3 * i);
    *chain = copyChain(c, count);
    return 0;
}

// Turns a node path into signed link numbers, positive where the link runs in the path's direction
// and negative where it runs against it. At the first pair without a joining link it returns 0;
// links has been resized by then and may be partly filled.
KXAPI int kx_PathNodesToLinks(const TriMeshData *m, const SDAI *nodes, SDAI *links) {
    if (!m || !nodes || !links || nodes->count < 2) return 0;
    kx_RedimSDAI(links, nodes->count - 1);
    for (int i = 0; i + 1 < nodes->count; ++i) {
        const int a = nodes->data[i], b = nodes->data[i + 1];
        // b is used as an index and needs the range test; a is only compared.
        if (b < 1 || b > m->nnodes) return 0;
        const SDAI *l = static_cast<const SDAI *>(m->node_links.data[b - 1]);
        int found = 0;
        for (int j = 0; l && j < l->count && !found; ++j) {
            const int link = std::abs(l->data[j]);
            if (I2(&m->links, link, 0) == a && I2(&m->links, link, 1) == b)
                found = link;
            else if (I2(&m->links, link, 1) == a && I2(&m->links, link, 0) == b)
                found = -link;
        }
        if (!found) return 0;
        links->data[i] = found;
    }
    return 1;
}
