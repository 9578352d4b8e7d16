// TMTrim1: a host mesh cut along mesh snakes, keeping the regions its
// magnets choose. Facets the snakes cross are found by walking each snake;
// the uncrossed facets reached from each magnet are kept whole; crossed
// facets next to kept ones are re-triangulated up to the points where the
// snakes cut their sides, so the kept piece ends on the snakes. A facet that
// two or more snakes cut is split along all their chords instead, and its
// pieces on the kept side are kept.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "eval/eval_toolkit.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/mesh.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "math/small_vectors.h"
#include "mesh/mesh_evaluators.h"
#include "mesh/mesh_internal.h"

using namespace kxmesh;

namespace {

// Context of the distance objectives (the minimiser takes no user data).
struct Objective {
    const TriMeshData *m = nullptr;
    kx_OBJ snake = nullptr, snake2 = nullptr;
    int link = 0;
};
thread_local Objective ctx;

// A snake's point whose weight of a facet's corner is below this lies on
// the side opposite that corner (two such weights: at the third corner).
// Weights are fractions of the facet, so this holds alike in any unit.
constexpr double kOnSide = 1e-9;

bool snakePoint(kx_OBJ snake, double y, double p[3]) {
    TMLocn l{};
    if (!kx_TMSnakePt(snake, std::fmin(1.0, std::fmax(0.0, y)), 1, nullptr, &l)) return false;
    return kx_TriMeshDataPoint(ctx.m, &l, p) != 0;
}

double d2(const double *a, const double *b) {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return kxm::dot3(d, d);
}

int linkSnakeDistance(s_Array *x, double *value) {
    double pl[3], ps[3];
    if (!kx_EvalTriMeshLink(ctx.m, ctx.link, kx::A1(x, 1), nullptr, pl) ||
        !snakePoint(ctx.snake, kx::A1(x, 2), ps))
        return 0;
    *value = d2(pl, ps);
    return 1;
}

int snakeSnakeDistance(s_Array *x, double *value) {
    double p1[3], p2[3];
    if (!snakePoint(ctx.snake, kx::A1(x, 1), p1) || !snakePoint(ctx.snake2, kx::A1(x, 2), p2)) return 0;
    *value = d2(p1, p2);
    return 1;
}

struct Cut {
    int snake = -1; // index into the snake list
    double x = -1;  // fraction along the link from node0
};

// Where a snake meets a link: the fraction along the link where it comes
// closest and the squared distance there. A snake that runs along the link
// (a level through two nodes of a facet's side) meets it over a stretch,
// from lo to hi; where it only crosses, lo and hi are x.
struct Crossing {
    double x = 0, dist2 = HUGE_VAL, lo = 0, hi = 0;
    double tx = 0, tlo = 0, thi = 0; // the snake's parameters there
};

struct Trimmer {
    kx_OBJ o = nullptr;
    const TriMeshData *m = nullptr;
    std::vector<kx_OBJ> snakes, magnets;
    std::vector<uint32_t> crossBits;
    std::vector<int> region, pattern;
    std::map<std::pair<int, int>, double> listed; // (facet, snake) -> first parameter
    std::vector<char> closed;                     // per snake: periodic (its ends meet)
    std::vector<int> newNumber;                   // per old node
    std::vector<std::array<double, 3>> xyz;
    std::vector<char> breakPoint;
    std::vector<std::array<int, 3>> tris;
    // link -> (fraction, new node) of the cut points made on it
    std::map<int, std::vector<std::pair<double, int>>> linkNodes;
    std::map<int, Cut> cuts;
    // (link, snake) -> where the snake comes closest to the link
    std::map<std::pair<int, int>, Crossing> crossings;
    std::set<int> touched; // links a snake crosses or touches
    std::set<int> onSnake; // nodes a snake passes through
    // (node, snake) -> the stretch of the snake's parameter over which the
    // walk found it passing the node
    std::map<std::pair<int, int>, std::pair<double, double>> passes;
    std::vector<char> keptNode; // per old node: on the kept side
    std::set<int> innerEnd;     // crossed facets holding an end of a snake inside the mesh
    // Sides a snake's point was found on away from their ends: the snake
    // runs along them (or crosses there), so no flood passes them.
    std::set<int> alongSides;

    // The facet of the snake at t; the sides its point lies on are touched.
    // At an end of the snake (t 0 or 1), a side of the mesh's boundary that
    // the end lies within a hundredth of the facet of is touched too: a
    // snake drawn to the mesh's edge ends there, and its last step to the
    // edge is no gap for the kept side to leak through.
    int facetAt(kx_OBJ s, double t) {
        TMLocn l{};
        if (!kx_TMSnakePt(s, t, 1, nullptr, &l) || l.facet < 1 || l.facet > m->ntris) return 0;
        if (t == 0 || t == 1)
            for (int k = 0; k < 3; ++k)
                if (l.weights[k] < 1e-2 && I2(&m->nabors, l.facet, k) == 0)
                    touched.insert(I2(&m->tri_sides, l.facet, k));
        int small = 0;
        for (int k = 0; k < 3; ++k)
            if (l.weights[k] < kOnSide) {
                touched.insert(I2(&m->tri_sides, l.facet, k));
                ++small;
            }
        if (small == 1)
            for (int k = 0; k < 3; ++k)
                if (l.weights[k] < kOnSide) alongSides.insert(I2(&m->tri_sides, l.facet, k));
        if (small == 2)
            for (int k = 0; k < 3; ++k)
                if (l.weights[k] >= kOnSide) onSnake.insert(corner(m, l.facet, k));
        return l.facet;
    }

    // The sides of f that end at its corner c.
    void touchSidesAt(int f, int c) {
        touched.insert(I2(&m->tri_sides, f, (c + 1) % 3));
        touched.insert(I2(&m->tri_sides, f, (c + 2) % 3));
    }

    void mark(int f, int k, double t) {
        crossBits[f] |= 1u << k;
        listed.emplace(std::make_pair(f, k), std::round(t * 1e6) / 1e6);
    }

    // Whether the snake's point at t lies on facet g (inside it, on one of
    // its sides or at one of its corners): every corner of the facet the
    // point is given in that carries weight is a corner of g.
    bool pointOnFacet(kx_OBJ s, double t, int g) {
        TMLocn l{};
        if (!kx_TMSnakePt(s, t, 1, nullptr, &l) || l.facet < 1 || l.facet > m->ntris) return false;
        if (l.facet == g) return true;
        for (int c = 0; c < 3; ++c) {
            if (l.weights[c] < 1e-9) continue;
            const int n = corner(m, l.facet, c);
            if (corner(m, g, 0) != n && corner(m, g, 1) != n && corner(m, g, 2) != n) return false;
        }
        return true;
    }

    int markSnake(int k) {
        kx_OBJ s = snakes[k];
        int periodic = 0;
        const int n = kx_GetTMSnakeLocns(s, nullptr, nullptr, &periodic);
        if (n < 1) return kx_ReportSupportError(o, s);
        if (closed.size() <= size_t(k)) closed.resize(size_t(k) + 1, 0);
        closed[size_t(k)] = periodic ? 1 : 0;
        const double base = 1.0 / std::max(10, n - 1);
        double t = 0, step = base;
        int cur = facetAt(s, 0);
        if (!cur) return kx_ReportSupportError(o, s);
        mark(cur, k, 0);
        // The walk's stays in each facet: (facet, parameter on arrival,
        // parameter where the next facet was found).
        std::vector<std::array<double, 3>> visits{{double(cur), 0.0, 1.0}};
        std::set<int> throughNode; // facets the walk reached through a node
        auto arrive = [&](int f, double at) {
            visits.back()[2] = at;
            visits.push_back({double(f), at, 1.0});
        };
        int same = 0;
        long steps = 0;
        while (t < 1) {
            const double prevT = t;
            // Steps summed to within rounding of the end are the end: the
            // snake's point a rounding short of an end at a node is given in
            // whichever facet at the node the rounding picks (another one in
            // millimetres than in metres), its point at the end in the facet
            // it arrives through.
            t = t + step >= 1 - 1e-12 ? 1.0 : t + step;
            const int f = facetAt(s, t);
            if (!f) return kx_ReportSupportError(o, s);
            ++steps;
            if (f != cur && steps > 1000) return KX_ERR_TRIMESH_BAD_DATA;
            if (steps > 1000000) return KX_ERR_TRIMESH_BAD_DATA;
            if (f == cur) {
                if (++same >= 4) {
                    step *= 2;
                    same = 0;
                }
                continue;
            }
            same = 0;
            int shared[2] = {0, 0};
            if (kx_IsNeighborTriangle(m, cur, f)) {
                for (int s = 0; s < 3; ++s)
                    if (I2(&m->nabors, cur, s) == f) touched.insert(I2(&m->tri_sides, cur, s));
                cur = f;
                mark(cur, k, t);
                arrive(cur, t);
                step = base;
            } else if (step < 0.001 && kx_DoTrianglesShareNode(m, cur, f, shared)) {
                // Through a node: the sides at that node are touched, and
                // the node lies on the snake.
                onSnake.insert(corner(m, cur, shared[0]));
                passes.emplace(std::make_pair(corner(m, cur, shared[0]), k), std::make_pair(prevT, t));
                touchSidesAt(cur, shared[0]);
                touchSidesAt(f, shared[1]);
                cur = f;
                mark(cur, k, t);
                arrive(cur, t);
                throughNode.insert(cur);
                step = base;
            } else {
                t = prevT;
                step /= 2;
            }
        }
        // A facet the walk stepped into through a node, or stayed in for
        // less than a quarter of its base step, is crossed only where the
        // snake passes inside it or along one of its sides.
        // Through a node (or a hair off one) the walk lands in whichever
        // facet of the node's fan the rounding of the snake's point picks,
        // which differs between metres and millimetres; a facet that the
        // snake only touches at the node lies on one side of the cut and is
        // kept or dropped whole like any other. At a node means two weights
        // of the snake's point below the relative tolerance that puts a
        // point on a side. The walk finds a facet at some point of the snake's stay in it,
        // not where the snake enters, so the stay is looked for from the
        // arrival in the facet before (an interior point of a facet is
        // given in that facet only).
        std::set<int> inside;
        for (size_t i = 0; i < visits.size(); ++i) {
            const int f = int(visits[i][0]);
            if (inside.count(f)) continue;
            const double from = i ? visits[i - 1][1] : 0.0, to = visits[i][2];
            for (int q = 0; q <= 32; ++q) {
                const double t = from + (to - from) * q / 32;
                TMLocn l{};
                if (!kx_TMSnakePt(s, t, 1, nullptr, &l) || l.facet < 1 || l.facet > m->ntris) continue;
                int small = 0, side = 0;
                for (int c = 0; c < 3; ++c)
                    if (l.weights[c] < kOnSide) {
                        ++small;
                        side = c;
                    }
                if (small == 1) alongSides.insert(I2(&m->tri_sides, l.facet, side));
                if (l.facet == f && small < 2) {
                    inside.insert(f);
                    break;
                }
            }
        }
        for (const auto &v : visits)
            if (!inside.count(int(v[0])) && (throughNode.count(int(v[0])) || v[2] - v[1] < 0.25 * base))
                crossBits[size_t(v[0])] &= ~(1u << k);
        // An end of an open snake that lies inside the mesh, off its edge:
        // the facets holding it are not divided by the snake, so no side of
        // theirs tells which side of the snake its far corner is on.
        if (!periodic)
            for (double te : {0.0, 1.0}) {
                TMLocn l{};
                if (!kx_TMSnakePt(s, te, 1, nullptr, &l) || l.facet < 1 || l.facet > m->ntris) continue;
                bool atEdge = false;
                for (int c = 0; c < 3; ++c)
                    atEdge = atEdge || (l.weights[c] < 1e-2 && I2(&m->nabors, l.facet, c) == 0);
                if (atEdge) continue;
                for (int g = 1; g <= m->ntris; ++g)
                    if ((crossBits[g] >> k & 1u) && pointOnFacet(s, te, g)) innerEnd.insert(g);
            }
        return 0;
    }

    bool kept(int f) const { return f >= 1 && region[f] > 0; }

    int nodeFor(int old) {
        if (!newNumber[old]) {
            const double *p = node(m, old);
            xyz.push_back({p[0], p[1], p[2]});
            breakPoint.push_back(kx_IsTMNodeABreakPoint(m, old) ? 1 : 0);
            newNumber[old] = (int)xyz.size();
        }
        return newNumber[old];
    }

    // Where snake k comes closest to a link that is a side of the crossed
    // facet f1 (and of f2, when that is crossed too): the fraction along the
    // link (within 0.002 of an end it is that end) and the squared distance,
    // with the stretch it runs along the link. Worked out once per link and
    // snake, so that the facets on both sides of the link share the point.
    Crossing snakeOnLink(int link, int k, int f1, int f2) {
        const auto key = std::make_pair(link, k);
        if (auto it = crossings.find(key); it != crossings.end()) return it->second;
        const double t1 = listed.count({f1, k}) ? listed[{f1, k}] : 0.0;
        double y = 0.5;
        if (f2 && listed.count({f2, k})) {
            const double t2 = listed[{f2, k}];
            y = 0.5 * (t1 + t2);
            // At a closed snake's seam the facet it starts in is listed at
            // 0 and the one it passes last before coming back at about 1:
            // it crosses their link after the later one, not half round.
            if (size_t(k) < closed.size() && closed[size_t(k)] && std::fabs(t1 - t2) > 0.5)
                y = 0.5 * (std::fmax(t1, t2) + 1);
        } else {
            y = t1 > 0.5 ? 0.5 * (t1 + 1) : 0.5 * t1;
        }
        ctx.snake = snakes[k];
        ctx.link = link;
        kx::ScopedArray x(kx_ARRAY_REAL);
        kx_Redim(x.get(), 1, 1, 2);
        kx::A1(x.get(), 1) = 0.5;
        kx::A1(x.get(), 2) = y;
        int evals = 0;
        double value = 0;
        kx_HypercubicProgramming(linkSnakeDistance, 1e-5, 1e-4, x.get(), &evals, &value);
        Crossing c;
        linkSnakeDistance(x.get(), &c.dist2);
        c.x = c.lo = c.hi = kx::A1(x.get(), 1);
        c.tx = c.tlo = c.thi = kx::A1(x.get(), 2);
        alongLink(link, k, c.tx, c);
        // Where the walk found the snake passing an end of the link, the
        // snake's chords cut the corner there, a few thousandths off the
        // node, through facets the walk stepped over; the sides at that
        // node are uncut for the pieces that keep those facets whole. A
        // crossing, or an end of the stretch along the link, on that part
        // of the snake is at the node, so that the pieces on either side
        // meet there.
        for (int end : {0, 1}) {
            const auto it = passes.find({I2(&m->links, link, end), k});
            if (it == passes.end()) continue;
            const double from = it->second.first, to = it->second.second, margin = to - from;
            auto passing = [&](double t) { return t >= from - margin && t <= to + margin; };
            if (passing(c.tx)) c.x = end;
            if (passing(c.tlo)) c.lo = end;
            if (passing(c.thi)) c.hi = end;
        }
        for (double *v : {&c.x, &c.lo, &c.hi}) {
            if (*v < 0.002) *v = 0;
            if (*v > 0.998) *v = 1;
        }
        return crossings[key] = c;
    }

    // Where the snake lies on the link where it comes closest (at snake
    // parameter y), the stretch it runs along the link from there: walked
    // both ways along the snake in quarters of its table's steps while its
    // points stay on the link, the last such step halved down to where the
    // snake leaves it. A snake off the link a step away either way only
    // crosses it.
    void alongLink(int link, int k, double y, Crossing &c) {
        const double *a = node(m, I2(&m->links, link, 0)), *b = node(m, I2(&m->links, link, 1));
        const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double len2 = kxm::dot3(ab, ab);
        // On the link: within a millionth of its length (a level a hair
        // off two nodes passes that close to the side between them).
        const double near2 = 1e-12 * len2;
        if (!(len2 > 0) || !(c.dist2 <= near2)) return;
        int periodic = 0;
        const int n = kx_GetTMSnakeLocns(snakes[k], nullptr, nullptr, &periodic);
        if (n < 2) return;
        // The fraction along the link of the snake's point at t, or -1 when
        // that point is off the link.
        auto onLink = [&](double t) {
            if (periodic)
                t -= std::floor(t);
            else if (t < 0 || t > 1)
                return -1.0;
            double p[3];
            TMLocn l{};
            if (!kx_TMSnakePt(snakes[k], t, 1, nullptr, &l) || !kx_TriMeshDataPoint(m, &l, p)) return -1.0;
            const double ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
            const double f = kxm::dot3(ap, ab) / len2;
            if (f < -1e-6 || f > 1 + 1e-6) return -1.0;
            const double fc = std::fmin(1.0, std::fmax(0.0, f));
            const double q[3] = {ap[0] - fc * ab[0], ap[1] - fc * ab[1], ap[2] - fc * ab[2]};
            return kxm::dot3(q, q) <= near2 ? fc : -1.0;
        };
        // The stretch reaches the snake's point at t, at fraction f.
        auto widen = [&](double f, double t) {
            if (periodic) t -= std::floor(t);
            if (f < c.lo) {
                c.lo = f;
                c.tlo = t;
            }
            if (f > c.hi) {
                c.hi = f;
                c.thi = t;
            }
        };
        const double h = 0.25 / (n - 1);
        for (int dir : {-1, 1}) {
            double t = y;
            for (int i = 0; i < 4 * n; ++i) {
                const double next = t + dir * h;
                double f = onLink(next);
                if (f >= 0) {
                    widen(f, next);
                    t = next;
                    continue;
                }
                // A snake that leaves the link within a step of where it
                // comes closest crosses it there.
                if (i == 0) break;
                // Off the link at next: halve the step down to the end of
                // the stretch.
                double in = t, out = next;
                for (int j = 0; j < 40; ++j) {
                    const double mid = 0.5 * (in + out);
                    if ((f = onLink(mid)) >= 0) {
                        widen(f, mid);
                        in = mid;
                    } else {
                        out = mid;
                    }
                }
                break;
            }
        }
    }

    // Where the snakes cut a link (as cut sides of one or two crossed facets).
    void cutLink(int link, int f1, int f2) {
        if (cuts.count(link)) return;
        Cut best;
        const int n0 = I2(&m->links, link, 0), n1 = I2(&m->links, link, 1);
        const bool onlyNode0 = newNumber[n0] && !newNumber[n1];
        for (size_t k = 0; k < snakes.size(); ++k) {
            if (!(crossBits[f1] >> k & 1u)) continue;
            if (f2 && crossBits[f2] && !(crossBits[f2] >> k & 1u)) continue;
            // A snake that runs along the link cuts it where it meets it
            // nearest the kept end.
            const Crossing c = snakeOnLink(link, (int)k, f1, f2 && crossBits[f2] ? f2 : 0);
            const double xv = onlyNode0 ? c.lo : c.hi;
            if (best.snake < 0 || (onlyNode0 ? xv < best.x : xv > best.x)) {
                best.snake = (int)k;
                best.x = xv;
            }
        }
        cuts[link] = best;
    }

    // The new node of a link's cut point.
    int cutNode(int link) {
        auto it = cuts.find(link);
        if (it == cuts.end() || it->second.snake < 0) return 0;
        return pointOnLink(link, it->second.x);
    }

    // The new node at fraction x along a link: its end node at 0 or 1, else
    // a node made once for that point of the link.
    int pointOnLink(int link, double x) {
        const int n0 = I2(&m->links, link, 0), n1 = I2(&m->links, link, 1);
        SDAI nb{0, nullptr};
        const bool boundary = kx_TriMeshDataLinkTris(m, link, &nb) < 2;
        kx_RedimSDAI(&nb, 0);
        if (x == 0 || x == 1) {
            const int end = x == 0 ? n0 : n1;
            const int nn = nodeFor(end);
            if (boundary) breakPoint[nn - 1] = 1;
            return nn;
        }
        auto &made = linkNodes[link];
        for (const auto &[xm, nm] : made)
            if (std::fabs(xm - x) < 1e-12) return nm;
        double p[3];
        kx_EvalTriMeshLink(m, link, x, nullptr, p);
        xyz.push_back({p[0], p[1], p[2]});
        breakPoint.push_back(boundary ? 1 : 0);
        made.emplace_back(x, (int)xyz.size());
        return (int)xyz.size();
    }

    // A triangle of two equal nodes, or of three on one line (as where a
    // snake runs along a side and its cut point lies on that side), has no
    // area and is not added.
    void addTri(int f, int a, int b, int c) {
        if (!a || !b || !c || a == b || b == c || a == c) return;
        const double *p0 = xyz[a - 1].data(), *p1 = xyz[b - 1].data(), *p2 = xyz[c - 1].data();
        const double e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]},
                     e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        double n[3];
        kxm::cross3(e1, e2, n);
        if (std::sqrt(kxm::dot3(e1, e1) * kxm::dot3(e2, e2)) * 1e-12 >= std::sqrt(kxm::dot3(n, n))) return;
        if (I1(&m->orient, f) == 1)
            tris.push_back({a, c, b});
        else
            tris.push_back({a, b, c});
    }

    // A middle node where two different snakes cutting sides s1 and s2 of
    // the facet pass closest, when that point lies in the facet; else 0.
    int middleNode(int f, int s1, int s2) {
        const Cut c1 = cuts[I2(&m->tri_sides, f, s1)], c2 = cuts[I2(&m->tri_sides, f, s2)];
        if (c1.snake < 0 || c2.snake < 0 || c1.snake == c2.snake) return 0;
        ctx.snake = snakes[c1.snake];
        ctx.snake2 = snakes[c2.snake];
        kx::ScopedArray x(kx_ARRAY_REAL);
        kx_Redim(x.get(), 1, 1, 2);
        kx::A1(x.get(), 1) = listed.count({f, c1.snake}) ? listed[{f, c1.snake}] : 0.5;
        kx::A1(x.get(), 2) = listed.count({f, c2.snake}) ? listed[{f, c2.snake}] : 0.5;
        int evals = 0;
        double value = 0;
        kx_HypercubicProgramming(snakeSnakeDistance, 1e-5, 1e-4, x.get(), &evals, &value);
        double p1[3], p2[3], mid[3];
        if (!snakePoint(ctx.snake, kx::A1(x.get(), 1), p1) || !snakePoint(ctx.snake2, kx::A1(x.get(), 2), p2))
            return 0;
        for (int k = 0; k < 3; ++k)
            mid[k] = 0.5 * (p1[k] + p2[k]);
        TMLocn l{};
        kx_TriMeshClosestPoint(m, mid, nullptr, nullptr, &l, nullptr);
        if (l.facet != f) return 0;
        double q[3];
        kx_TriMeshDataPoint(m, &l, q);
        xyz.push_back({q[0], q[1], q[2]});
        breakPoint.push_back(0);
        return (int)xyz.size();
    }

    void sideRule(int f, int k) {
        const int K1 = nodeFor(corner(m, f, (k + 1) % 3)), K2 = nodeFor(corner(m, f, (k + 2) % 3));
        const int C1 = cutNode(I2(&m->tri_sides, f, (k + 1) % 3)),
                  C2 = cutNode(I2(&m->tri_sides, f, (k + 2) % 3));
        if (!C1 || !C2) return;
        if (const int M = middleNode(f, (k + 1) % 3, (k + 2) % 3)) {
            addTri(f, K1, K2, M);
            addTri(f, K2, C1, M);
            addTri(f, C2, K1, M);
            return;
        }
        const double dA = d2(xyz[K1 - 1].data(), xyz[C1 - 1].data()),
                     dB = d2(xyz[K2 - 1].data(), xyz[C2 - 1].data());
        if (dA <= dB) {
            addTri(f, K1, K2, C1);
            addTri(f, K1, C1, C2);
        } else {
            addTri(f, K1, K2, C2);
            addTri(f, K2, C1, C2);
        }
    }

    void cornerRule(int f, int k) {
        const int K = nodeFor(corner(m, f, k));
        // C1 on the side from corner k to corner k+1, C2 on the side from
        // corner k+2 back to corner k.
        const int C1 = cutNode(I2(&m->tri_sides, f, (k + 2) % 3)),
                  C2 = cutNode(I2(&m->tri_sides, f, (k + 1) % 3));
        if (!C1 || !C2) return;
        if (const int M = middleNode(f, (k + 2) % 3, (k + 1) % 3)) {
            const double dA = d2(xyz[K - 1].data(), xyz[M - 1].data()),
                         dB = d2(xyz[C1 - 1].data(), xyz[C2 - 1].data());
            if (dA <= dB) {
                addTri(f, K, C1, M);
                addTri(f, K, M, C2);
            } else {
                addTri(f, K, C1, C2);
                addTri(f, C1, M, C2);
            }
            return;
        }
        addTri(f, K, C1, C2);
    }

    // Facets that two or more snakes cut are split along the snakes' chords
    // (straight within the facet, from where a snake enters it to where it
    // leaves) into convex pieces; the pieces on the kept side are flooded
    // from the kept corners, from the sides facing kept facets and across
    // the sides shared with pieces of neighbouring split facets. This keeps
    // the parts of such a facet that hold no kept corner and face no kept
    // facet, e.g. the small triangle between two crossing snakes and a side
    // of the facet.
    struct Vertex {
        double p[2];   // (weight of corner 1, weight of corner 2)
        int kind;      // 0 an old node, 1 a cut point on a link, 2 a crossing
        int a, b;      // old node; or link and snake; or chord pair
        int label = 0; // of the edge to the next vertex: -1 - side, or chord
    };
    struct Piece {
        int f;
        std::vector<Vertex> v;
        bool kept = false;
    };
    std::vector<Piece> pieces;
    std::set<int> splitFacets;
    std::map<std::array<int, 3>, int> crossingNode; // (facet, chord pair) -> node

    static double cross2(const double *o, const double *a, const double *b) {
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
    }

    bool splitFacet(int f) {
        static const double cornerAt[3][2] = {{0, 0}, {1, 0}, {0, 1}};
        struct End {
            Vertex v;
            int side;
            double along; // from the side's first corner (in facet order)
        };
        std::vector<std::array<End, 2>> chords;
        for (int k = 0; k < (int)snakes.size(); ++k) {
            if (!(crossBits[f] >> k & 1u)) continue;
            std::vector<End> ends;
            for (int sd = 0; sd < 3; ++sd) {
                const int g = I2(&m->nabors, f, sd), link = I2(&m->tri_sides, f, sd);
                if (g && !(crossBits[g] >> k & 1u)) continue;
                const int c0 = (sd + 1) % 3, c1 = (sd + 2) % 3;
                const double *p0 = node(m, corner(m, f, c0)), *p1 = node(m, corner(m, f, c1));
                const Crossing cr = snakeOnLink(link, k, f, g && crossBits[g] ? g : 0);
                const double x = cr.x, dist2 = cr.dist2;
                // The minimiser finds a crossing to within a percent or so
                // of the link on a curved mesh; a snake that crosses both
                // facets at the link but passes it farther off does not
                // cross it there.
                if (!(dist2 <= 2.5e-3 * d2(p0, p1))) continue;
                const bool forward = I2(&m->links, link, 0) == corner(m, f, c0);
                const double t = forward ? x : 1 - x;
                End e{};
                e.side = sd;
                e.along = t;
                for (int i = 0; i < 2; ++i)
                    e.v.p[i] = (1 - t) * cornerAt[c0][i] + t * cornerAt[c1][i];
                if (t == 0 || t == 1) {
                    e.v.kind = 0;
                    e.v.a = corner(m, f, t == 0 ? c0 : c1);
                } else {
                    e.v.kind = 1;
                    e.v.a = link;
                    e.v.b = k;
                }
                bool twice = false;
                for (const End &o : ends)
                    twice = twice || std::hypot(o.v.p[0] - e.v.p[0], o.v.p[1] - e.v.p[1]) < 1e-9;
                if (!twice) ends.push_back(e);
            }
            if (ends.size() > 2) return false;
            if (ends.size() == 2) chords.push_back({ends[0], ends[1]});
        }
        if (chords.size() < 2) return false;
        // The facet with the chords' ends on its sides.
        Piece whole;
        whole.f = f;
        for (int c = 0; c < 3; ++c) {
            Vertex corner0{};
            corner0.p[0] = cornerAt[c][0];
            corner0.p[1] = cornerAt[c][1];
            corner0.kind = 0;
            corner0.a = corner(m, f, c);
            const int sd = (c + 2) % 3; // the side from corner c to corner c + 1
            corner0.label = -1 - sd;
            whole.v.push_back(corner0);
            std::vector<End> on;
            for (const auto &ch : chords)
                for (const End &e : ch)
                    if (e.side == sd && e.along > 0 && e.along < 1) on.push_back(e);
            std::stable_sort(on.begin(), on.end(),
                             [](const End &x, const End &y) { return x.along < y.along; });
            for (const End &e : on) {
                const Vertex &last = whole.v.back();
                if (std::hypot(last.p[0] - e.v.p[0], last.p[1] - e.v.p[1]) < 1e-9) continue;
                Vertex v = e.v;
                v.label = -1 - sd;
                whole.v.push_back(v);
            }
        }
        std::vector<Piece> here{whole};
        const double eps = 1e-12;
        for (int c = 0; c < (int)chords.size(); ++c) {
            const double *A = chords[c][0].v.p, *B = chords[c][1].v.p;
            std::vector<Piece> next;
            for (const Piece &pc : here) {
                const size_t n = pc.v.size();
                std::vector<double> d(n);
                std::vector<int> sg(n);
                bool pos = false, neg = false;
                for (size_t i = 0; i < n; ++i) {
                    d[i] = cross2(A, B, pc.v[i].p);
                    sg[i] = d[i] > eps ? 1 : d[i] < -eps ? -1 : 0;
                    pos = pos || sg[i] > 0;
                    neg = neg || sg[i] < 0;
                }
                if (!pos || !neg) {
                    next.push_back(pc);
                    continue;
                }
                Piece side[2];
                side[0].f = side[1].f = f;
                for (size_t i = 0; i < n; ++i) {
                    const size_t j = (i + 1) % n;
                    for (int h = 0; h < 2; ++h) {
                        const int keep = h == 0 ? 1 : -1;
                        if (sg[i] == -keep) continue;
                        Vertex v = pc.v[i];
                        // From a point on the chord to the other side, the
                        // piece's edge runs along the chord.
                        if (sg[i] == 0 && sg[j] == -keep) v.label = c;
                        side[h].v.push_back(v);
                    }
                    if (sg[i] * sg[j] < 0) {
                        const Vertex &a = pc.v[i], &b = pc.v[j];
                        if (a.label < 0) return false; // a chord ends inside a side
                        const double t = d[i] / (d[i] - d[j]);
                        Vertex x{};
                        for (int q = 0; q < 2; ++q)
                            x.p[q] = a.p[q] + t * (b.p[q] - a.p[q]);
                        x.kind = 2;
                        x.a = std::min(a.label, c);
                        x.b = std::max(a.label, c);
                        for (int h = 0; h < 2; ++h) {
                            const int keep = h == 0 ? 1 : -1;
                            x.label = sg[j] == keep ? a.label : c;
                            side[h].v.push_back(x);
                        }
                    }
                }
                for (Piece &sp : side)
                    if (sp.v.size() >= 3) next.push_back(sp);
            }
            here.swap(next);
        }
        for (Piece &pc : here) {
            // The kept corners (not on a snake) and the sides facing kept
            // facets start the flood.
            for (const Vertex &v : pc.v) {
                if (v.kind == 0 && keptNode[v.a] && !onSnake.count(v.a)) {
                    bool onChord = false;
                    for (const auto &ch : chords)
                        for (const End &e : ch)
                            onChord = onChord || (e.v.kind == 0 && e.v.a == v.a);
                    pc.kept = pc.kept || !onChord;
                }
                if (v.label < 0 && kept(I2(&m->nabors, f, -1 - v.label))) pc.kept = true;
            }
            pieces.push_back(pc);
        }
        return true;
    }

    // The key of a vertex for matching pieces across a side: its old node,
    // or the link and snake of its cut point.
    static std::array<int, 3> vertexKey(const Vertex &v) { return {v.kind, v.a, v.kind == 0 ? 0 : v.b}; }

    void floodPieces() {
        std::map<std::array<int, 6>, std::vector<int>> bySide;
        auto sideKey = [&](const Piece &pc, size_t i) {
            auto a = vertexKey(pc.v[i]), b = vertexKey(pc.v[(i + 1) % pc.v.size()]);
            if (b < a) std::swap(a, b);
            return std::array<int, 6>{a[0], a[1], a[2], b[0], b[1], b[2]};
        };
        for (int i = 0; i < (int)pieces.size(); ++i)
            for (size_t e = 0; e < pieces[i].v.size(); ++e)
                if (pieces[i].v[e].label < 0) bySide[sideKey(pieces[i], e)].push_back(i);
        std::vector<int> stack;
        for (int i = 0; i < (int)pieces.size(); ++i)
            if (pieces[i].kept) stack.push_back(i);
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            for (size_t e = 0; e < pieces[i].v.size(); ++e) {
                if (pieces[i].v[e].label >= 0) continue;
                for (int j : bySide[sideKey(pieces[i], e)])
                    if (!pieces[j].kept) {
                        pieces[j].kept = true;
                        stack.push_back(j);
                    }
            }
        }
    }

    int vertexNode(const Piece &pc, const Vertex &v) {
        if (v.kind == 0) return nodeFor(v.a);
        if (v.kind == 1) return pointOnLink(v.a, crossings[{v.a, v.b}].x);
        const std::array<int, 3> key{pc.f, v.a, v.b};
        if (auto it = crossingNode.find(key); it != crossingNode.end()) return it->second;
        const double w[3] = {1 - v.p[0] - v.p[1], v.p[0], v.p[1]};
        std::array<double, 3> q{0, 0, 0};
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 3; ++i)
                q[i] += w[c] * node(m, corner(m, pc.f, c))[i];
        xyz.push_back(q);
        breakPoint.push_back(0);
        return crossingNode[key] = (int)xyz.size();
    }

    // A kept piece as triangles: ears cut off the convex polygon, the
    // roundest first. An ear is never cut at a point inside a straight run
    // of the outline, nor across a point that lies on the cut (that point
    // would sit in the middle of the new triangle's side).
    void emitPiece(const Piece &pc) {
        std::vector<const Vertex *> v;
        for (const Vertex &x : pc.v)
            v.push_back(&x);
        auto len2 = [](const double *x, const double *y) {
            return (y[0] - x[0]) * (y[0] - x[0]) + (y[1] - x[1]) * (y[1] - x[1]);
        };
        while (v.size() >= 3) {
            int best = -1;
            double bestQ = 0;
            const size_t n = v.size();
            for (size_t i = 0; i < n; ++i) {
                const double *a = v[(i + n - 1) % n]->p, *b = v[i]->p, *c = v[(i + 1) % n]->p;
                const double area = cross2(a, b, c);
                if (!(area > 1e-14)) continue;
                bool across = false;
                for (size_t j = 2; j + 1 < n && !across; ++j) {
                    const double *d = v[(i + j) % n]->p;
                    across = std::fabs(cross2(a, c, d)) <= 1e-14 &&
                             (d[0] - a[0]) * (c[0] - a[0]) + (d[1] - a[1]) * (c[1] - a[1]) > 0 &&
                             (d[0] - c[0]) * (a[0] - c[0]) + (d[1] - c[1]) * (a[1] - c[1]) > 0;
                }
                if (across) continue;
                const double q = area / (len2(a, b) + len2(b, c) + len2(c, a));
                if (q > bestQ) {
                    bestQ = q;
                    best = (int)i;
                }
            }
            if (best < 0) break;
            const size_t i = (size_t)best;
            addTri(pc.f, vertexNode(pc, *v[(i + n - 1) % n]), vertexNode(pc, *v[i]),
                   vertexNode(pc, *v[(i + 1) % n]));
            v.erase(v.begin() + best);
        }
    }

    int run(TriMeshData *out) {
        int32_t ns = 0, nm = 0;
        kx_GetObjectVLListSize(o, 0, &ns);
        kx_GetObjectVLListSize(o, 1, &nm);
        if (ns < 1 || ns > 32) return KX_ERR_TRIMESH_BAD_DATA;
        for (int i = 0; i < ns; ++i)
            snakes.push_back(kxi::supportOf(o, i));
        for (int i = 0; i < nm; ++i)
            magnets.push_back(kxi::supportOf(o, ns + i));
        kx_OBJ host = nullptr;
        for (kx_OBJ s : snakes) {
            if (!s || kx_GetTMSnakeLocns(s, nullptr, nullptr, nullptr) < 1)
                return kx_ReportSupportError(o, s);
            kx_OBJ h = kx_GetObjectHost(s, 2);
            if (!host)
                host = h;
            else if (h != host)
                return KX_ERR_TRIMSURF_DIFFERENT_SURFACES;
        }
        if (!host || !kx_ForceValidTable(host)) return kx_ReportSupportError(o, host);
        m = kx_GetTriMeshDataXYZ(host);
        if (!m || m->ntris < 1) return kx_ReportSupportError(o, host);
        std::vector<TMLocn> magnetAt;
        for (kx_OBJ g : magnets) {
            kx_OBJ h = nullptr;
            TMLocn l{};
            if (!g || !kx_EvalTMMagnet(g, 1, &h, &l)) return kx_ReportSupportError(o, g);
            if (h != host) return KX_ERR_TRIMSURF_DIFFERENT_SURFACES;
            magnetAt.push_back(l);
        }
        ctx.m = m;
        crossBits.assign(m->ntris + 1, 0);
        region.assign(m->ntris + 1, 0);
        pattern.assign(m->ntris + 1, 0);
        for (int k = 0; k < ns; ++k)
            if (int c = markSnake(k)) return c;
        // Kept regions: a depth-first flood from each magnet's facet.
        int counter = 0;
        for (const TMLocn &l : magnetAt) {
            if (l.facet < 1 || l.facet > m->ntris || crossBits[l.facet] || region[l.facet]) continue;
            std::vector<int> stack{l.facet};
            while (!stack.empty()) {
                const int f = stack.back();
                stack.pop_back();
                if (region[f]) continue;
                region[f] = ++counter;
                for (int s = 2; s >= 0; --s) {
                    const int g = I2(&m->nabors, f, s);
                    if (g && !crossBits[g] && !region[g] && !alongSides.count(I2(&m->tri_sides, f, s)))
                        stack.push_back(g);
                }
            }
        }
        std::vector<int> keptFacets;
        for (int f = 1; f <= m->ntris; ++f)
            if (region[f]) keptFacets.push_back(f);
        newNumber.assign(m->nnodes + 1, 0);
        for (int f : keptFacets)
            for (int k = 0; k < 3; ++k)
                nodeFor(corner(m, f, k));
        std::sort(keptFacets.begin(), keptFacets.end(), [&](int a, int b) { return region[a] < region[b]; });
        for (int f : keptFacets)
            addTri(f, newNumber[corner(m, f, 0)], newNumber[corner(m, f, 1)], newNumber[corner(m, f, 2)]);
        // The kept side reaches past the kept facets' nodes: across a side of
        // a crossed facet that no snake crosses or touches, the far corner
        // lies on the same side of the snakes as the near one. (Where a snake
        // meets the mesh's edge, the edge's nodes beside it belong to crossed
        // facets only.)
        keptNode.assign(m->nnodes + 1, 0);
        for (int n = 1; n <= m->nnodes; ++n)
            keptNode[n] = newNumber[n] != 0;
        // A side that ends at a node the snake passes through carries no
        // side of the snakes across: that node is on the cut itself (a snake
        // passing a node closely may cross none of the node's other sides).
        auto freeSide = [&](int f, int k) {
            return !touched.count(I2(&m->tri_sides, f, k)) && !onSnake.count(corner(m, f, (k + 1) % 3)) &&
                   !onSnake.count(corner(m, f, (k + 2) % 3));
        };
        for (bool changed = true; changed;) {
            changed = false;
            for (int f = 1; f <= m->ntris; ++f) {
                if (!crossBits[f] || innerEnd.count(f)) continue;
                for (int k = 0; k < 3; ++k) {
                    const int a = corner(m, f, (k + 1) % 3), b = corner(m, f, (k + 2) % 3);
                    if (keptNode[a] != keptNode[b] && freeSide(f, k)) {
                        keptNode[a] = keptNode[b] = 1;
                        changed = true;
                    }
                }
            }
        }
        // Patterns of crossed facets next to kept ones: a side faces a kept
        // facet, or joins two kept corners without a snake on it.
        for (int f = 1; f <= m->ntris; ++f) {
            if (!crossBits[f]) continue;
            int p = 0;
            for (int k = 0; k < 3; ++k) {
                // Two kept corners are joined by their side unless a snake
                // crosses it between them: a snake that passes one of them
                // touches the side only there.
                const int a = corner(m, f, (k + 1) % 3), b = corner(m, f, (k + 2) % 3);
                const bool joined =
                    keptNode[a] && keptNode[b] && (freeSide(f, k) || onSnake.count(a) || onSnake.count(b));
                if (kept(I2(&m->nabors, f, k)) || joined) p |= 1 << k;
                if (keptNode[corner(m, f, k)]) p |= 8 << k;
            }
            for (int k = 0; k < 3; ++k)
                if ((p >> (3 + k) & 1) && ((p >> ((k + 1) % 3) & 1) || (p >> ((k + 2) % 3) & 1)))
                    p &= ~(8 << k);
            pattern[f] = p;
        }
        // Facets two snakes cut are split by their chords.
        for (int f = 1; f <= m->ntris; ++f)
            if (crossBits[f] & (crossBits[f] - 1))
                if (splitFacet(f)) splitFacets.insert(f);
        floodPieces();
        // Cut sides, each link once.
        for (int f = 1; f <= m->ntris; ++f) {
            const int p = pattern[f];
            if (!p || splitFacets.count(f)) continue;
            for (int k = 0; k < 3; ++k) {
                if (!((p >> k & 1) || (p >> (3 + k) & 1))) continue;
                for (int s : {(k + 1) % 3, (k + 2) % 3}) {
                    if (p >> s & 1) continue;
                    const int link = I2(&m->tri_sides, f, s), g = I2(&m->nabors, f, s);
                    cutLink(link, f, g && crossBits[g] ? g : 0);
                }
            }
        }
        for (int f = 1; f <= m->ntris; ++f) {
            const int p = splitFacets.count(f) ? 0 : pattern[f];
            switch (p) {
            case 1:
            case 2:
            case 4:
                sideRule(f, p == 1 ? 0 : p == 2 ? 1 : 2);
                break;
            case 3:
            case 5:
            case 6:
            case 7:
                addTri(f, nodeFor(corner(m, f, 0)), nodeFor(corner(m, f, 1)), nodeFor(corner(m, f, 2)));
                break;
            case 9:
            case 18:
            case 36: {
                const int k = p == 9 ? 0 : p == 18 ? 1 : 2;
                sideRule(f, k);
                cornerRule(f, k);
                break;
            }
            case 8:
            case 16:
            case 32:
                cornerRule(f, p == 8 ? 0 : p == 16 ? 1 : 2);
                break;
            default:
                break;
            }
        }
        for (const Piece &pc : pieces)
            if (pc.kept) emitPiece(pc);
        if (tris.empty() || xyz.size() < 3) return KX_ERR_TRIMESH_BAD_DATA;
        // Cut points that ended up in no triangle (degenerate pieces) leave.
        std::vector<int> used(xyz.size() + 1, 0);
        for (const auto &t : tris)
            for (int v : t)
                used[v] = 1;
        std::vector<int> renum(xyz.size() + 1, 0);
        std::vector<std::array<double, 3>> keptXyz;
        std::vector<char> keptBreak;
        for (size_t i = 1; i <= xyz.size(); ++i)
            if (used[i]) {
                keptXyz.push_back(xyz[i - 1]);
                keptBreak.push_back(breakPoint[i - 1]);
                renum[i] = (int)keptXyz.size();
            }
        for (auto &t : tris)
            for (int &v : t)
                v = renum[v];
        xyz.swap(keptXyz);
        breakPoint.swap(keptBreak);
        if (kx_Redim(&out->xyz, 2, 1, (int)xyz.size(), 0, 2) ||
            kx_Redim(&out->tri, 2, 1, (int)tris.size(), 0, 2))
            return KX_ERR_IGES_OUT_OF_MEMORY;
        for (size_t i = 0; i < xyz.size(); ++i)
            for (int k = 0; k < 3; ++k)
                static_cast<double *>(out->xyz.data)[3 * i + k] = xyz[i][k];
        for (size_t i = 0; i < tris.size(); ++i)
            for (int k = 0; k < 3; ++k)
                I2(&out->tri, (int)i + 1, k) = tris[i][k];
        for (size_t i = 0; i < breakPoint.size(); ++i)
            if (breakPoint[i]) {
                SDAI *b = static_cast<SDAI *>(std::calloc(1, sizeof(SDAI)));
                if (!b) return KX_ERR_IGES_OUT_OF_MEMORY;
                kx_AppendToSDAI(b, (int)i + 1);
                kx_AppendToSDAP(&out->breaks, b);
            }
        out->nbreaks = out->breaks.count;
        return 0;
    }
};

} // namespace

namespace kxmesh {
int buildTrimmedMesh(kx_OBJ o, TriMeshData *m) {
    Trimmer t;
    t.o = o;
    return t.run(m);
}
} // namespace kxmesh
