// Snakes on meshes: curves kept as lists of mesh locations on the host's
// evaluated (fine) mesh, one per table point. The five types build their
// locations from geodesics between magnets, boundary loops, level contours
// of a cutting object, another snake between rings, or a projected curve;
// a valid snake answers any parameter from its table and a hinted
// closest-point search.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/class_records.h"
#include "core/evaluators.h"
#include "core/object_stream.h"
#include "eval/eval_toolkit.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/mesh.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/predicates.h"
#include "kxkernel/solvers.h"
#include "math/small_vectors.h"
#include "mesh/mesh_evaluators.h"
#include "mesh/mesh_internal.h"

using namespace kxmesh;

namespace {

using Chain = std::vector<TMLocn>;

// Brings the host's table up to date before its mesh data is fetched, so the evaluators below work
// on current facets. Null stands for no host, another class, a failed evaluation or a mesh without
// triangles. The record is only borrowed; nothing here frees it.
TriMeshData *meshOf(kx_OBJ host) {
    if (!host || kx_GetObjectClass(host) != 14 || !kx_ForceValidTable(host)) return nullptr;
    TriMeshData *d = kx_GetTriMeshDataXYZ(host);
    return d && d->ntris > 0 ? d : nullptr;
}

// Undoes both allocations of a stored list: the locations through the list's own routine, then the
// list header, which was made with new. It takes a void pointer because the mesh record keeps it
// as its freeData function.
void freeLocnList(void *p) {
    auto *l = static_cast<SDAofTMLocn *>(p);
    kx_FreeSDAofTMLocn(l);
    delete l;
}

// The point (1-u) P(a) + u P(b) taken to the mesh from the hint.
TMLocn blendToMesh(const TriMeshData *m, const TMLocn &a, const TMLocn &b, double u, const TMLocn &hint) {
    double pa[3], pb[3], p[3];
    kx_TriMeshDataPoint(m, &a, pa);
    kx_TriMeshDataPoint(m, &b, pb);
    for (int k = 0; k < 3; ++k)
        p[k] = (1 - u) * pa[k] + u * pb[k];
    // Starting from the hint means that a search that fails still yields a location on the mesh.
    TMLocn out = hint;
    kx_TriMeshClosestPoint(m, p, &hint, nullptr, &out, nullptr);
    return out;
}

// Replaces the contents of out by separately allocated copies, which the list then owns. Running
// out of memory returns 0 with the copies made so far left in the list.
int moveOut(const Chain &c, SDAofTMLocn *out) {
    kx_FreeSDAofTMLocn(out);
    for (const TMLocn &l : c) {
        auto *r = static_cast<TMLocn *>(std::malloc(sizeof(TMLocn)));
        if (!r) return 0;
        *r = l;
        kx_AppendToSDAofTMLocn(out, r);
    }
    return 1;
}

// Both bounds are included, so a list numbered -1 to 11 has 13 parameters. Lists need not begin at
// 0, which is why paramAt adds the lower bound.
int paramCount(const s_Array *params) { return params->upper[0] - params->lower[0] + 1; }
double paramAt(const s_Array *params, int i) { return kx::A1(params, params->lower[0] + i); }

// Magnets of a snake on the fine mesh; 0 or an error code, with the host.
int magnetsOnFine(kx_OBJ o, int first, int count, kx_OBJ *host, Chain *locs) {
    *host = nullptr;
    // Reads the supports numbered first to first + count - 1 in order. The first one settles the
    // host, and a later magnet on another mesh is an error.
    for (int i = 0; i < count; ++i) {
        kx_OBJ g = kxi::supportOf(o, first + i), h = nullptr;
        TMLocn l{};
        if (!g || !kx_EvalTMMagnet(g, 0, &h, &l) || !h) return kx_ReportSupportError(o, g);
        if (!*host)
            *host = h;
        else if (h != *host)
            return KX_ERR_SNAKE_MAGNETS_ON_DIFFERENT_SURFACES;
        // Converted before it is stored, because the evaluators use these locations with the fine
        // mesh of meshOf, whose facet numbers differ from the coarse ones.
        kx_SubdivideLocn(kx_GetTriMeshDegree(h), &l);
        locs->push_back(l);
    }
    return 0;
}

// Resampling a chain of f+1 locations into n+1 shared evenly per span.
Chain resampleEven(const TriMeshData *m, const Chain &c, int n) {
    // Treats the chain's spans as equally long and blends between neighbours. With f=4 and n=6,
    // sample 2 falls at s=1.333, a third of the way from c[1] to c[2]. The ends are copied rather
    // than blended, so the snake meets its magnets exactly. The chain needs at least two
    // locations.
    const int f = (int)c.size() - 1;
    Chain out(n + 1);
    out[0] = c[0];
    out[n] = c[f];
    for (int k = 1; k < n; ++k) {
        const double s = (double)k * f / n;
        // Limited to the last span in case rounding brings s up to f.
        int l = std::min((int)std::floor(s), f - 1);
        out[k] = blendToMesh(m, c[l], c[l + 1], s - l, c[l]);
    }
    return out;
}

// Returns intervals + 1 locations including both ends, spaced evenly by length along the path that
// kx_TriMeshSnap2 follows.
Chain geodesicSamples(const TriMeshData *m, const TMLocn &a, const TMLocn &b, int intervals) {
    Chain out(intervals + 1);
    kx_TriMeshSnap2(m, &a, &b, intervals, out.data());
    return out;
}

// Builds a snake from m magnets. Order 2 joins them by geodesics. Higher orders start from the
// same geodesics and cut the corners repeatedly with shorter geodesics, the mesh counterpart of
// subdividing a control polygon. The result is brought to n + 1 locations, one for each table
// point. A periodic snake has one more span, from the last magnet back to the first.
int evalBSnake(kx_OBJ o, int n, kx_OBJ *host, Chain *out, int *periodic) {
    int32_t m = 0;
    kx_GetObjectVLListSize(o, 0, &m);
    const int type = kxi::intOf(o, 2);
    *periodic = kxi::intOf(o, 3) ? 1 : 0;
    // The stored type is one less than the order, which cannot exceed the number of magnets: two
    // magnets give a geodesic whatever type is stored.
    int order = type + 1;
    if (order >= m) order = m;
    Chain mag;
    if (int c = magnetsOnFine(o, 1, m, host, &mag)) return c;
    const TriMeshData *d = meshOf(*host);
    if (!d) return kx_ReportSupportError(o, *host);
    const int spans = *periodic ? m : m - 1;
    // A single magnet, or fewer table intervals than spans, gives no curve.
    if (m < 2 || order < 2 || n < 1) return KX_ERR_TRIMESH_BAD_DATA;
    // The index wraps, so the closing span of a periodic snake ends at the first magnet.
    auto magnet = [&](int k) { return mag[k % m]; };
    if (order == 2) {
        int e = n / spans;
        // When n divides evenly among the spans, the samples go straight into place and the
        // magnets fall on table points. For n=12 and 3 spans, e is 4 and span 2 fills places 4 to
        // 8; place 4 is written twice with the same magnet.
        if (e >= 1 && spans * e == n) {
            out->assign(n + 1, TMLocn{});
            for (int k = 1; k <= spans; ++k) {
                Chain g = geodesicSamples(d, magnet(k - 1), magnet(k), e);
                for (int i = 0; i <= e; ++i)
                    (*out)[(k - 1) * e + i] = g[i];
            }
            return 0;
        }
        // Otherwise the spans are sampled about twice as densely and resampled. For n=10 and 3
        // spans, e is 6, giving 19 locations that are reduced to 11.
        e = std::max(1, 2 * (n / spans));
        Chain work;
        for (int k = 1; k <= spans; ++k) {
            Chain g = geodesicSamples(d, magnet(k - 1), magnet(k), e);
            // The first sample of a later span repeats the last of the span before, so it is
            // skipped.
            work.insert(work.end(), g.begin() + (k == 1 ? 0 : 1), g.end());
        }
        *out = resampleEven(d, work, n);
        return 0;
    }
    // Geodesic corner cutting.
    const int c = *periodic ? m : m - 2;
    if (c < 1) {
        *out = resampleEven(d, geodesicSamples(d, mag[0], mag[m - 1], std::max(2, n)), n);
        return 0;
    }
    // The smallest power of two that gives more than n intervals over the c corners. Five magnets
    // on an open snake have c=3 inner corners; with n=20, g grows 2, 4, 8 because 3 * 8 = 24 is
    // the first above 20. A power of two lets the cuts be halved from pass to pass.
    int g = 2;
    while (c * g <= n)
        g *= 2;
    int levels = 0;
    for (int v = g; v > 1; v /= 2)
        ++levels;
    const int h = g / 2, f = c * g;
    Chain chain;
    for (int k = 1; k <= spans; ++k) {
        // The end spans of an open snake get half the samples, which puts the inner magnets at h,
        // h + g, h + 2g and so on. In the example above the spans have 4, 8, 8 and 4 intervals, 24
        // together, and the corners lie at 4, 12 and 20.
        const int iv = (!*periodic && (k == 1 || k == spans)) ? h : g;
        Chain s = geodesicSamples(d, magnet(k - 1), magnet(k), iv);
        chain.insert(chain.end(), s.begin() + (k == 1 ? 0 : 1), s.end());
    }
    // The cuts below find their corners by index, so a chain of another length would be cut in the
    // wrong places.
    if ((int)chain.size() != f + 1) return KX_ERR_TRIMESH_BAD_DATA;
    int firstCut = f - h / 2; // periodic: the first cut's start
    // The cut's half width o2 halves and the number of corners doubles with each pass, since a cut
    // replaces one corner by two weaker ones. In the example, pass 1 replaces 2 to 6, 10 to 14 and
    // 18 to 22; pass 2 replaces 1 to 3, 5 to 7 and so on, centred on the ends of the earlier cuts.
    // The ends of the snake stay on their magnets.
    for (int pass = 1, o2 = h / 2; pass < levels && o2 >= 1; ++pass, o2 /= 2) {
        const int corners = c << (pass - 1);
        if (!*periodic) {
            for (int j = 0; j < corners; ++j) {
                const int a = o2 + 4 * o2 * j, b = 3 * o2 + 4 * o2 * j;
                if (b > f) break;
                Chain s = geodesicSamples(d, chain[a], chain[b], 2 * o2);
                for (int i = 0; i <= 2 * o2; ++i)
                    chain[a + i] = s[i];
            }
        } else {
            // On a closed snake the first corner is at index 0, so the first cut starts before it
            // and wraps. For three magnets and f=24, o2 is 2 and the cuts run 22 to 2, 6 to 10 and
            // 14 to 18. The next pass starts at 21, centred on 22.
            const int begin = pass == 1 ? f - o2 : firstCut;
            firstCut = pass == 1 ? begin : firstCut;
            for (int j = 0; j < corners; ++j) {
                const int a = ((begin + 4 * o2 * j) % f + f) % f, b = (a + 2 * o2) % f;
                Chain s = geodesicSamples(d, chain[a], chain[b], 2 * o2);
                for (int i = 0; i <= 2 * o2; ++i) {
                    const int pos = (a + i) % f;
                    chain[pos] = s[i];
                    // Places 0 and f are the same point of a closed chain, and both must be kept
                    // equal for the later passes and the resampling.
                    if (pos == 0) chain[f] = s[i];
                }
            }
            // Each later pass is centred where this pass's first cut began.
            firstCut = begin - o2 / 2;
        }
    }
    *out = resampleEven(d, chain, n);
    return 0;
}

// Follows the boundary from one magnet to the other. Both magnets are turned into positions along
// their loop, the positions between are spaced evenly in links rather than in length, and each is
// turned back into a point of a boundary link. The magnets must lie on the same loop.
int evalEdgeSnake(kx_OBJ o, int n, kx_OBJ *host, Chain *out, int *periodic) {
    Chain mag;
    if (int c = magnetsOnFine(o, 1, 2, host, &mag)) return c;
    const TriMeshData *d = meshOf(*host);
    if (!d) return kx_ReportSupportError(o, *host);
    int loop0 = 0, loop1 = 0;
    double p0 = 0, p1 = 0;
    if (!kx_IsTMLocnOnBoundary(d, &mag[0], &loop0, &p0) || !kx_IsTMLocnOnBoundary(d, &mag[1], &loop1, &p1))
        return KX_ERR_TMEDGESNAKE_MAGNET_OFF_BOUNDARY;
    if (loop0 != loop1) return KX_ERR_TMEDGESNAKE_DIFFERENT_LOOPS;
    SDAI links{0, nullptr};
    const int L = kx_GetTMBoundaryLinks(d, loop0, &links);
    if (L < 1) {
        kx_RedimSDAI(&links, 0);
        return KX_ERR_TMEDGESNAKE_MAGNET_OFF_BOUNDARY;
    }
    *periodic = p1 == p0 ? 1 : 0;
    const int type = kxi::intOf(o, 2);
    // Type 0 runs with rising positions and type 1 with falling ones, so the end is shifted by a
    // full turn where needed. On a loop of 10 links from 8 to 3, type 0 runs 8 to 13 through the
    // wrap, while type 1 goes down directly. Equal positions give the whole loop for both.
    if (type == 0 && p1 <= p0) p1 += L;
    if (type == 1 && p1 >= p0) p1 -= L;
    out->assign(n + 1, TMLocn{});
    for (int k = 0; k <= n; ++k) {
        const double r = (double)k / n;
        int q = 0;
        const double s = kx_RealModulo((1 - r) * p0 + r * p1, L, &q);
        // The limit keeps a position that rounds up to L on the last link.
        int idx = std::min((int)std::floor(s), L - 1);
        double f = s - idx;
        int link = links.data[idx];
        // A negative entry is a link that the loop runs through backwards. Fraction 0.25 along
        // entry -7 is therefore fraction 0.75 of link 7.
        if (link < 0) {
            f = 1 - f;
            link = -link;
        }
        kx_EvalTriMeshLink(d, link, f, &(*out)[k], nullptr);
    }
    kx_RedimSDAI(&links, 0);
    return 0;
}

// Cuts the mesh with an object turned into an implicit surface. The point support fixes the level,
// the function is evaluated at the nodes, and the contour at that level comes back as chains. The
// chain nearest to the magnet becomes the snake, started near the magnet and resampled to n + 1
// locations.
int evalIntSnake(kx_OBJ o, int n, kx_OBJ *host, Chain *out, int *periodic) {
    Chain mag;
    if (int c = magnetsOnFine(o, 1, 1, host, &mag)) return c;
    const TriMeshData *d = meshOf(*host);
    if (!d) return kx_ReportSupportError(o, *host);
    double P0[3];
    kx_TriMeshDataPoint(d, &mag[0], P0);
    kx_OBJ cut = kxi::supportOf(o, 2), pt = kxi::supportOf(o, 3);
    ImplicitSurface is{};
    if (!cut || kx_MakeImplicitSurface(cut, &is)) return kx_ReportSupportError(o, cut);
    const double tol = 1e-6 * kx_GetObjectSize(*host);
    double q[3];
    if (int c = kxi::pointOfSupport(o, pt, q)) return c;
    double level = 0;
    const int rc = kx_EvalImplicitSurface(&is, q, &level);
    if (rc == 1) return kx_ReportSupportError(o, cut);
    if (rc == 2) return KX_ERR_PROJECTION_NO_CONVERGENCE;
    if (rc) return KX_ERR_PROGRAM_MATH;
    // A level that is nothing but rounding, measured against the model size, is set to exactly 0
    // so that the cut follows the surface itself.
    if (std::fabs(level) < 1e-12 * kxi::modelSizeOf(o)) level = 0;
    kx::ScopedArray values(kx_ARRAY_REAL);
    kx_Redim(values.get(), 1, 1, d->nnodes);
    // A single node where the function cannot be evaluated abandons the snake, since the contour
    // needs a value at each corner.
    for (int i = 1; i <= d->nnodes; ++i)
        if (kx_EvalImplicitSurface(&is, node(d, i), &kx::A1(values.get(), i)))
            return KX_ERR_INTSNAKE_NO_CONVERGENCE;
    SDAofSDAofTMLocn chains{0, nullptr};
    SDAI closed{0, nullptr};
    const int nch = kx_TriMeshContourAtLevel(d, values.get(), level, tol > 0 ? tol : 1e-9, &chains, &closed);
    int code = nch ? 0 : KX_ERR_INTSNAKE_NO_INTERSECTION;
    int best = -1, bestIdx = 0, lastEnd = 0;
    double bd = 0;
    for (int c = 0; c < nch; ++c) {
        const SDAofTMLocn *ch = chains.data[c];
        auto consider = [&](int i, double dd, int isLast) {
            // Strictly nearer wins, so the earlier candidate is kept on a tie. The flag isLast
            // remembers that the nearest place was the far end of an open chain.
            if (best < 0 || dd < bd) {
                best = c;
                bestIdx = i;
                bd = dd;
                lastEnd = isLast;
            }
        };
        // A closed chain can start anywhere, so its locations are all tried, by straight distance.
        // An open chain can start at either end only, so just those two are compared, by distance
        // along the mesh.
        if (closed.data[c]) {
            for (int i = 0; i < ch->count; ++i) {
                double p[3];
                kx_TriMeshDataPoint(d, ch->data[i], p);
                consider(i, dist3(p, P0), 0);
            }
        } else if (ch->count > 0) {
            double g0 = 0, g1 = 0;
            kx_TMGeodesicDist(d, &mag[0], ch->data[0], 10, &g0);
            consider(0, g0, 0);
            kx_TMGeodesicDist(d, &mag[0], ch->data[ch->count - 1], 10, &g1);
            consider(ch->count - 1, g1, 1);
        }
    }
    if (!code && best >= 0) {
        const int isClosed = closed.data[best];
        SDAofTMLocn res{0, nullptr};
        const int type = kxi::intOf(o, 2);
        // A closed chain starts at its nearest location and type 0 reverses its direction. An open
        // chain is reversed when its last end was the nearer one, so that the snake begins by the
        // magnet.
        kx_ResampleTMLocnChain(d, chains.data[best], isClosed, isClosed ? (type == 0) : lastEnd,
                               isClosed ? bestIdx : 0, n, &res);
        out->clear();
        for (int i = 0; i < res.count; ++i)
            out->push_back(*res.data[i]);
        kx_FreeSDAofTMLocn(&res);
        *periodic = isClosed;
    }
    // Reached with or without a result, so the contour's lists are released on the error path too;
    // the locations kept were copied before.
    kx_FreeSDAofSDAofTMLocn(&chains);
    kx_RedimSDAI(&closed, 0);
    return code;
}

// Describes a part of another snake. The rings supply parameters on it, a B-spline of those
// numbers turns the requested parameters into parameters of that snake, and kx_TMSnake finds the
// locations there. The result is marked open even when the snake underneath is closed.
int evalBSubSnake(kx_OBJ o, const s_Array *params, kx_OBJ *host, Chain *out, int *periodic) {
    int32_t r = 0;
    kx_GetObjectVLListSize(o, 0, &r);
    if (r < 2) return KX_ERR_BSUBSNAKE_TOO_FEW_SUPPORTS;
    int order = kxi::orderOf(o, 2);
    if (order >= r) order = r;
    const bool reversed = kxi::intOf(o, 3) != 0;
    kx_OBJ snake = nullptr;
    kx::ScopedArray ctrl(kx_ARRAY_REAL);
    kx_Redim(ctrl.get(), 2, 1, r, 1, 1);
    for (int j = 1; j <= r; ++j) {
        kx_OBJ ring = kxi::supportOf(o, j), h = nullptr;
        double t = 0;
        // Mesh rings and ordinary beads are evaluated by different routines, but both deliver a
        // carrier and a parameter on it.
        const bool meshRing = ring && kx_GetObjectSubClass(ring) == 'W';
        if (!ring || !(meshRing ? kx_EvalTMRing(ring, &h, &t, nullptr, nullptr) : kx_EvalBead(ring, &h, &t)))
            return kx_ReportSupportError(o, ring);
        // A support may give a parameter without naming a snake. Those that name one must agree,
        // and at least one has to.
        if (h) {
            if (snake && h != snake) return KX_ERR_SUBSNAKE_DIFFERENT_SNAKES;
            snake = h;
        }
        kx::A2(ctrl.get(), j, 1) = t;
    }
    if (!snake) return KX_ERR_SUBCURVE_NO_ACTUAL_CURVE;
    // On a closed snake parameters are moved by whole turns until they run in the wanted
    // direction. Forwards, 0.8 followed by 0.1 becomes 0.8 and 1.1; reversed, 0.1 followed by 0.8
    // becomes 0.1 and -0.2. The change is made in place, so the next ring is compared with the
    // moved value. kx_TMSnake takes whole turns off again.
    if (kx_GetTMSnakePeriodic(snake))
        for (int j = 2; j <= r; ++j) {
            double &c = kx::A2(ctrl.get(), j, 1);
            const double prev = kx::A2(ctrl.get(), j - 1, 1);
            if (!reversed && c < prev) c -= std::floor(c - prev);
            if (reversed && c > prev) c -= std::ceil(c - prev);
        }
    // A curve that doubles back on the snake is refused. Rings that all share one parameter are
    // let through, and the snake then shrinks to a point.
    if (!kx_IsBSplineMonotone(order, ctrl.get())) {
        bool constant = true;
        for (int j = 2; j <= r; ++j)
            constant = constant && kx::A2(ctrl.get(), j, 1) == kx::A2(ctrl.get(), 1, 1);
        if (!constant) return KX_ERR_BSUBCURVE_BEADS_NOT_MONOTONE;
    }
    kx::ScopedArray hp(kx_ARRAY_REAL), res(kx_ARRAY_REAL);
    kx_UniformBSplineEval(order, ctrl.get(), params, 0, res.get());
    // Keeps the bounds of the caller's list, so the locations come back in the same order and
    // number.
    kx_Redim(hp.get(), 1, params->lower[0], params->upper[0]);
    for (int i = params->lower[0]; i <= params->upper[0]; ++i)
        kx::A1(hp.get(), i) = kx::A3(res.get(), i, 0, 1);
    SDAofTMLocn locs{0, nullptr};
    if (!kx_TMSnake(snake, hp.get(), 0, 0, host, &locs, nullptr)) {
        kx_FreeSDAofTMLocn(&locs);
        return kx_ReportSupportError(o, snake);
    }
    out->clear();
    for (int i = 0; i < locs.count; ++i)
        out->push_back(*locs.data[i]);
    kx_FreeSDAofTMLocn(&locs);
    *periodic = 0;
    return 0;
}

// Projects the points of a curve or of another snake onto the target mesh. The third support
// chooses how: the mesh itself gives nearest points, a plane its normal, a line the perpendicular
// from its axis, and a point the ray through that point. Points are handled in order, each search
// starting from the facet where the one before ended. One failed projection fails the snake.
int evalProjSnake(kx_OBJ o, const s_Array *params, kx_OBJ *host, Chain *out, int *periodic) {
    kx_OBJ src = kxi::supportOf(o, 1), tgt = kxi::supportOf(o, 2), dirObj = kxi::supportOf(o, 3);
    const int np = paramCount(params);
    std::vector<std::array<double, 3>> pts(np);
    *periodic = 0;
    // A source snake is located on its own mesh, which may differ from the target, and its
    // periodic flag is passed on. Other curves are evaluated directly and leave the flag at 0.
    if (src && kx_GetObjectSubClass(src) == 'N') {
        SDAofTMLocn l{0, nullptr};
        kx_OBJ sh = nullptr;
        if (!kx_TMSnake(src, params, 0, 0, &sh, &l, periodic) || l.count != np) {
            kx_FreeSDAofTMLocn(&l);
            return kx_ReportSupportError(o, src);
        }
        const TriMeshData *sd = meshOf(sh);
        for (int i = 0; i < np && sd; ++i)
            kx_TriMeshDataPoint(sd, l.data[i], pts[i].data());
        kx_FreeSDAofTMLocn(&l);
        if (!sd) return kx_ReportSupportError(o, src);
    } else {
        kx::ScopedArray t(kx_ARRAY_REAL);
        if (!src || kx_Redim(t.get(), 3, params->lower[0], params->upper[0], 0, 0, 1, 3) ||
            !kx_Curve(src, params, 0, 0, t.get()))
            return kx_ReportSupportError(o, src);
        for (int i = 0; i < np; ++i)
            for (int k = 0; k < 3; ++k)
                pts[i][k] = kx::A3(t.get(), params->lower[0] + i, 0, k + 1);
    }
    // Without a magnet to say otherwise, the search begins at the middle of facet 1.
    TMLocn hint{1, {1.0 / 3, 1.0 / 3, 1.0 / 3}};
    const char tsc = tgt ? kx_GetObjectSubClass(tgt) : 0;
    // A magnet or ring as target supplies both the mesh and the starting place, which decides
    // between several possible hits. Its location is used on the fine mesh as it comes, without
    // the conversion made in magnetsOnFine.
    if (tsc == 'G' || tsc == 'W') {
        if (!kx_EvalTMMagnet(tgt, 1, host, &hint) || !*host) return kx_ReportSupportError(o, tgt);
    } else if (tgt && kx_GetObjectClass(tgt) == 14) {
        *host = tgt;
    } else {
        return KX_ERR_PROGRAM_MATH;
    }
    const TriMeshData *d = meshOf(*host);
    if (!d) return kx_ReportSupportError(o, *host);
    out->assign(np, TMLocn{});
    if (!dirObj) return KX_ERR_PROGRAM_MATH;
    if (kx_GetObjectClass(dirObj) == 14) {
        // Nearest-point projection is defined only onto the mesh that also carries the snake.
        if (dirObj != *host) return KX_ERR_PROJECTION_MIRROR_SURFACE;
        for (int i = 0; i < np; ++i) {
            kx_TriMeshClosestPoint(d, pts[i].data(), &hint, nullptr, &(*out)[i], nullptr);
            // Passing on the last result keeps neighbouring samples on the same part of the mesh
            // and the walk short.
            hint = (*out)[i];
        }
        return 0;
    }
    const char dsc = kx_GetObjectSubClass(dirObj);
    double base[3] = {0, 0, 0}, axis[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
    if (dsc == 'a' || dsc == 'F' || kx_WhichSystemPlane(dirObj)) {
        double q[3];
        if (!kx_EvalPlane(dirObj, q, normal)) return KX_ERR_PROJECTION_FAILED;
    } else if (dsc == 'l') {
        int nl = 0;
        s_Array *t = kx_GetCurveTable(dirObj, &nl);
        if (!t) return kx_ReportSupportError(o, dirObj);
        // The axis runs from the first to the last point of the line's table.
        for (int k = 0; k < 3; ++k) {
            base[k] = kx::A3(t, 0, 0, k + 1);
            axis[k] = kx::A3(t, nl, 0, k + 1) - base[k];
        }
        // An axis within the rounding of its ends (1e-12 of their
        // coordinates) is none.
        double size = 0;
        for (int k = 0; k < 3; ++k)
            size = std::fmax(size, std::fmax(std::fabs(base[k]), std::fabs(base[k] + axis[k])));
        if (!(std::sqrt(kxm::dot3(axis, axis)) > 1e-12 * size)) return KX_ERR_PROJECTION_AXIS_ZERO;
    } else if (dsc == 'G' || dsc == 'W') {
        // A mesh magnet or ring as projection target has no projection rule.
        return KX_ERR_PROGRAM_MATH;
    } else if (!kx_EvalPoint(dirObj, base)) {
        return kx_ReportSupportError(o, dirObj);
    }
    int facet = hint.facet;
    for (int i = 0; i < np; ++i) {
        double dir[3];
        const double *p = pts[i].data();
        // A normal that is not zero marks the plane case; for a line or a point it keeps its zeros
        // from above.
        if (normal[0] != 0 || normal[1] != 0 || normal[2] != 0) {
            for (int k = 0; k < 3; ++k)
                dir[k] = normal[k];
        } else {
            for (int k = 0; k < 3; ++k)
                dir[k] = p[k] - base[k];
            if (dsc == 'l') {
                // Removes the part along the axis, leaving the perpendicular. With the axis
                // (0,0,2) through the origin and p=(3,0,4), s is 8 / 4 = 2 and the direction
                // becomes (3,0,0).
                const double s = kxm::dot3(dir, axis) / kxm::dot3(axis, axis);
                for (int k = 0; k < 3; ++k)
                    dir[k] -= s * axis[k];
            }
            // A point on its target (or its axis) within the rounding of
            // the coordinates has no direction, as one exactly on it.
            double size = 0;
            for (int k = 0; k < 3; ++k)
                size = std::fmax(size, std::fmax(std::fabs(p[k]), std::fabs(base[k])));
            if (!(std::sqrt(kxm::dot3(dir, dir)) > 1e-12 * size)) return KX_ERR_PROJECTION_FAILED;
        }
        const double len = std::sqrt(kxm::dot3(dir, dir));
        if (!(len > 0)) return KX_ERR_PROJECTION_FAILED;
        // With a unit direction the line parameter is a true distance, so the nearest hit comes
        // first, whether ahead of the point or behind it.
        const double line[6] = {p[0], p[1], p[2], dir[0] / len, dir[1] / len, dir[2] / len};
        SDAofTMLocn hits{0, nullptr};
        kx_LineXTriMesh(line, d, facet, &hits);
        const bool hit = hits.count > 0;
        if (hit) (*out)[i] = *hits.data[0];
        kx_FreeSDAofTMLocn(&hits);
        if (!hit) return KX_ERR_PROJECTION_FAILED;
        // The next search spreads out from here and stops at the first ring with a hit, so the
        // snake tends to stay on one sheet where the line crosses several.
        facet = (*out)[i].facet;
    }
    return 0;
}

// The type evaluators for a list of parameters. Types that build n+1
// samples are asked for their table and then read at the parameters.
int snakeByType(kx_OBJ o, const s_Array *params, kx_OBJ *host, Chain *out, int *periodic) {
    const int type = kx_GetObjectType(o);
    // These two evaluate the parameters they are given. The three types below use just the number
    // of parameters and assume an even spacing from 0 to 1, as in the table that evalMeshSnake
    // asks for.
    if (type == KX_TYPE_TMBSUBSNAKE) return evalBSubSnake(o, params, host, out, periodic);
    if (type == KX_TYPE_TMPROJSNAKE) return evalProjSnake(o, params, host, out, periodic);
    const int n = paramCount(params) - 1;
    // One parameter makes no interval to build samples on.
    if (n < 1) return KX_ERR_TRIMESH_BAD_DATA;
    if (type == KX_TYPE_TMBSNAKE) return evalBSnake(o, n, host, out, periodic);
    if (type == KX_TYPE_TMEDGESNAKE) return evalEdgeSnake(o, n, host, out, periodic);
    if (type == KX_TYPE_TMINTSNAKE) return evalIntSnake(o, n, host, out, periodic);
    return KX_ERR_PROGRAM_MATH;
}

// Fills a snake's stored state: its locations, host, periodic flag, point table, drawing chain and
// bounding box. It asks kx_TMSnake for n + 1 even parameters while the object is being evaluated,
// which leads to the type's own evaluator. Returns 1 on success.
int evalMeshSnake(kx_OBJ o) {
    kxi::MeshExt *e = kxi::meshExt(o);
    if (!e) return 0;
    // The old state is cleared before anything can fail, so a snake that no longer evaluates does
    // not keep locations on an outdated mesh.
    if (e->data && e->freeData) e->freeData(e->data);
    e->data = nullptr;
    e->host = nullptr;
    e->periodic = 0;
    kx_Redim(&e->table, 0);
    int n = 0;
    if (!kx_CurvDivn(o, 1, &n) || n < 1) return 0;
    kx::ScopedArray params(kx_ARRAY_REAL);
    kx_Redim(params.get(), 1, 0, n);
    for (int i = 0; i <= n; ++i)
        kx::A1(params.get(), i) = (double)i / n;
    // Owned here until it is stored in the record below; the failure branch has to free it.
    auto *locs = new SDAofTMLocn{0, nullptr};
    kx_OBJ host = nullptr;
    int periodic = 0;
    if (!kx_TMSnake(o, params.get(), 0, 0, &host, locs, &periodic) || locs->count != n + 1 || !meshOf(host)) {
        freeLocnList(locs);
        // An error already set by the type's evaluator says more and is kept.
        if (!kx_GetObjectError(o)) kx_SetObjectError(o, KX_ERR_TRIMESH_BAD_DATA);
        return 0;
    }
    e->data = locs;
    e->freeData = freeLocnList;
    e->host = host;
    e->periodic = periodic;
    kx_Redim(&e->table, 3, 0, n, 0, 0, 1, 3);
    kx_TMLocnsToPoints(o, host, locs, 0, &e->table);
    // The chain is for display. Without a node the table and the bounding box are still filled.
    TableChain *node = kx_NewTableChainNode(&o->chain, 3, 1, n + 1);
    if (node) node->line[0] = {1, kx_GetObjectColor(o) + 1};
    for (int i = 0; i <= n; ++i) {
        const double p[3] = {kx::A3(&e->table, i, 0, 1), kx::A3(&e->table, i, 0, 2),
                             kx::A3(&e->table, i, 0, 3)};
        if (node)
            for (int k = 0; k < 3; ++k)
                node->points[3 * i + k] = p[k];
        kx_UpdateObjectBBoxFromPoint(o, p);
    }
    return 1;
}

// A mesh snake in an object stream: its host mesh, its locations (count,
// then each location's facet, 4 bytes of padding and three weights), its
// point table and the periodic flag. Reading makes the location list.
bool streamMeshSnake(kxi::StreamIO &io, kx_OBJ o) {
    // The same steps serve reading and writing, so the order of the calls is the layout of the
    // data, and changing it makes stored objects unreadable. On reading, old locations are freed
    // first and the pointers cleared, so that an early return leaves no pointer to freed memory.
    kxi::MeshExt *e = kxi::meshExt(o);
    if (io.reading() && e->data && e->freeData) e->freeData(e->data);
    if (io.reading()) {
        e->data = nullptr;
        e->freeData = nullptr;
    }
    if (!io.objRef(e->host)) return false;
    auto *locs = static_cast<SDAofTMLocn *>(e->data);
    int32_t n = locs ? locs->count : 0;
    // The 32 is the size of one location in the stream: 4 for the facet, 4 of padding and 3 * 8
    // for the weights.
    if (!kxi::streamCount(io, n, 32)) return false;
    if (io.reading()) {
        locs = new (std::nothrow) SDAofTMLocn{0, nullptr};
        if (!locs) return false;
        // Attached before the locations are read, so that after a failure halfway the object owns
        // what was read and can free it.
        e->data = locs;
        e->freeData = freeLocnList;
    }
    for (int i = 0; i < n; ++i) {
        TMLocn l{};
        if (!io.reading()) l = *locs->data[i];
        int32_t pad = 0;
        if (!io.i32(l.facet) || !io.i32(pad) || !kxi::streamDoubles(io, l.weights, 3)) return false;
        if (io.reading()) {
            auto *r = static_cast<TMLocn *>(std::malloc(sizeof(TMLocn)));
            if (!r) return false;
            *r = l;
            // A refused location does not belong to the list, so it is freed here.
            if (kx_AppendToSDAofTMLocn(locs, r) != 0) {
                std::free(r);
                return false;
            }
        }
    }
    return kxi::streamArray(io, e->table) && io.i32(e->periodic);
}

} // namespace

// Gives the locations of a snake at the parameters listed. While the snake is being evaluated it
// runs the type's evaluator; afterwards it answers from the stored table and a walk on the mesh.
// The locations replace the contents of the caller's list, which must be initialised and which the
// caller frees. Returns 1 on success, 0 otherwise.
KXAPI int kx_TMSnake(kx_OBJ obj, const s_Array *params, int, int, kx_OBJ *host, SDAofTMLocn *locations,
                     int *periodic) {
    if (host) *host = nullptr;
    if (periodic) *periodic = 0;
    if (!obj || !params || !locations || params->nDim != 1) return 0;
    kx_OBJ o = nullptr;
    if (kxi::resolveSelection(obj, 'N', kxi::Report::Object, &o)) return 0;
    const int np = paramCount(params);
    const char sc = kx_GetObjectSubClass(o);
    // A magnet is a snake of one point: its location is repeated for each parameter, and it counts
    // as periodic so that no parameter is out of range.
    if (sc == 'G' || sc == 'W') { // a magnet or ring standing for a snake
        kx_OBJ h = nullptr;
        TMLocn l{};
        if (!kx_EvalTMMagnet(o, 1, &h, &l)) return 0;
        if (!moveOut(Chain(np, l), locations)) return 0;
        if (host) *host = h;
        if (periodic) *periodic = 1;
        return 1;
    }
    // The table does not exist yet at this stage. Reading it through kx_GetTMSnakeLocns would ask
    // for the very evaluation that is under way.
    if (kxi::evaluating(o)) {
        Chain out;
        kx_OBJ h = nullptr;
        int per = 0;
        const int code = snakeByType(o, params, &h, &out, &per);
        if (code) {
            kx_SetObjectError(o, code);
            return 0;
        }
        // Callers pair locations with parameters by index, so a count that differs is a failure.
        if ((int)out.size() != np || !moveOut(out, locations)) return 0;
        if (host) *host = h;
        if (periodic) *periodic = per;
        return 1;
    }
    const SDAofTMLocn *stored = nullptr;
    s_Array *table = nullptr;
    int per = 0;
    const int g = kx_GetTMSnakeLocns(o, &stored, &table, &per);
    kx_OBJ h = kxi::meshExt(o)->host;
    const TriMeshData *d = meshOf(h);
    if (g < 2 || !d) return 0;
    const int n = table->upper[0];
    // A parameter outside 0..1 of an open snake fails the whole query: the
    // snake stays as it is and the caller gets no partial list.
    for (int i = 0; i < np; ++i) {
        const double t = paramAt(params, i);
        if (!per && (t < 0 || t > 1)) return 0;
    }
    Chain out(np);
    for (int i = 0; i < np; ++i) {
        double t = paramAt(params, i);
        // Whole turns are dropped: 1.25 becomes 0.25 and 1 becomes 0, so the case t == 1 below
        // concerns open snakes.
        if (per) t -= std::floor(t);
        if (t == 0) {
            out[i] = *stored->data[0];
        } else if (t == 1) {
            out[i] = *stored->data[g - 1];
        } else {
            // Finds the table interval and the fraction in it. With n=10 and t=0.37, k is 3 and f
            // is 0.7; the limit to n - 1 guards against rounding. The blended point lies on a
            // chord and generally off the mesh, hence the search that follows.
            const int k = std::min((int)std::floor(n * t), n - 1);
            const double f = n * t - k;
            double p[3];
            for (int c = 0; c < 3; ++c)
                p[c] = (1 - f) * kx::A3(table, k, 0, c + 1) + f * kx::A3(table, k + 1, 0, c + 1);
            // The stored location nearest in parameter serves as hint: for t=0.37 and 11
            // locations, floor(3.7 + 0.5) = 4. Starting close by matters because the walk can
            // settle on another sheet.
            const int hi = std::min(g - 1, std::max(0, (int)std::floor(t * (g - 1) + 0.5)));
            kx_TriMeshClosestPoint(d, p, stored->data[hi], nullptr, &out[i], nullptr);
            // The nearest point to a chord can fall inside the mesh, so locations of a boundary
            // snake are moved onto the loop of its first magnet.
            if (kx_GetObjectType(o) == KX_TYPE_TMEDGESNAKE) {
                kx_OBJ g0 = kxi::supportOf(o, 1), mh = nullptr;
                TMLocn m0{};
                int loop = 0;
                if (kx_EvalTMMagnet(g0, 1, &mh, &m0) && kx_IsTMLocnOnBoundary(d, &m0, &loop, nullptr))
                    kx_SnapTMLocnToBoundary(d, loop, &out[i]);
            }
        }
    }
    if (!moveOut(out, locations)) return 0;
    if (host) *host = h;
    if (periodic) *periodic = per;
    return 1;
}

// Brings the snake up to date and hands out its stored list and table. They belong to the snake
// and become invalid when it is evaluated again, so callers must neither free nor keep them.
// Returns the number of locations, or 0 with the outputs cleared.
KXAPI int kx_GetTMSnakeLocns(kx_OBJ snake, const SDAofTMLocn **locations, s_Array **table, int *periodic) {
    if (locations) *locations = nullptr;
    if (table) *table = nullptr;
    if (periodic) *periodic = 0;
    if (!snake || kx_GetObjectSubClass(snake) != 'N' || !kx_ForceValidTable(snake)) return 0;
    kxi::MeshExt *e = kxi::meshExt(snake);
    const auto *l = static_cast<const SDAofTMLocn *>(e ? e->data : nullptr);
    if (!l) return 0;
    if (locations) *locations = l;
    if (table) *table = &e->table;
    if (periodic) *periodic = e->periodic;
    return l->count;
}

// Reads the flag as the last evaluation left it and does not evaluate the snake itself, unlike
// kx_GetTMSnakeLocns.
KXAPI int kx_GetTMSnakePeriodic(kx_OBJ snake) {
    if (!snake || kx_GetObjectSubClass(snake) != 'N') return 0;
    kxi::MeshExt *e = kxi::meshExt(snake);
    return e ? e->periodic : 0;
}

// The table must already have rows 0 to count - 1 and columns 1 to 3; it is not resized here. Row
// i receives the point of location i.
KXAPI int kx_TMLocnsToPoints(kx_OBJ, kx_OBJ host, const SDAofTMLocn *locs, int, s_Array *table) {
    const TriMeshData *d = kx_GetTriMeshDataXYZ(host);
    if (!d || !locs || !table) return 0;
    for (int i = 0; i < locs->count; ++i) {
        double p[3] = {0, 0, 0};
        kx_TriMeshDataPoint(d, locs->data[i], p);
        for (int k = 0; k < 3; ++k)
            kx::A3(table, i, 0, k + 1) = p[k];
    }
    return 1;
}

// Fills out with intervals + 1 locations at equal lengths along the geodesic from a to b, so out
// must have that much room. The ends are copied exactly, which lets evalBSnake join and replace
// pieces without gaps.
KXAPI int kx_TriMeshSnap2(const TriMeshData *m, const TMLocn *a, const TMLocn *b, int intervals,
                          TMLocn *out) {
    if (!m || !a || !b || !out || intervals < 1) return 0;
    const TMLocn A = *a, B = *b;
    int count = 0;
    TMLocn *chain = nullptr;
    kx::ScopedArray len(kx_ARRAY_REAL), pts(kx_ARRAY_REAL);
    kx_TriMeshSnapGeodesic2(m, &A, &B, &count, &chain, len.get(), pts.get());
    const double T = count > 0 ? kx::A1(len.get(), count - 1) : 0;
    out[0] = A;
    TMLocn prev = A;
    for (int i = 1; i < intervals; ++i) {
        // Without a usable path the inner samples stay at the start.
        if (!(T > 0) || count < 2) {
            out[i] = A;
            continue;
        }
        // The running lengths locate the sample. With lengths 0, 1.5, 4.5, 6 and three intervals,
        // sample 1 is at s=2, which lies in the second piece with u = 0.5 / 3, about 0.167.
        const double s = i * T / intervals;
        int j = 1;
        while (j < count - 1 && !(kx::A1(len.get(), j) > s))
            ++j;
        const double l0 = kx::A1(len.get(), j - 1), l1 = kx::A1(len.get(), j);
        const double u = l1 > l0 ? (s - l0) / (l1 - l0) : 0;
        double p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = (1 - u) * kx::A2(pts.get(), j - 1, k) + u * kx::A2(pts.get(), j, k);
        kx_TriMeshClosestPoint(m, p, &prev, nullptr, &out[i], nullptr);
        // The next search starts from the sample just found, so the samples advance along the path
        // in short walks.
        prev = out[i];
    }
    out[intervals] = B;
    std::free(chain);
    return 1;
}

// Measures by adding straight distances between samples of the geodesic, so more intervals follow
// a curved path more closely. Equal locations give 0 before any path is sought.
KXAPI int kx_TMGeodesicDist(const TriMeshData *m, const TMLocn *a, const TMLocn *b, int intervals,
                            double *dist) {
    *dist = 0;
    if (kx_AreTMLocnsSame(m, a, b)) return 1;
    double pa[3], pb[3];
    kx_TriMeshDataPoint(m, a, pa);
    kx_TriMeshDataPoint(m, b, pb);
    // A facet is flat, so the straight line between two of its points is the shortest path.
    if (a->facet == b->facet) {
        *dist = dist3(pa, pb);
        return 1;
    }
    std::vector<TMLocn> s(std::max(1, intervals) + 1);
    kx_TriMeshSnap2(m, a, b, std::max(1, intervals), s.data());
    for (size_t i = 1; i < s.size(); ++i) {
        double p[3], q[3];
        kx_TriMeshDataPoint(m, &s[i - 1], p);
        kx_TriMeshDataPoint(m, &s[i], q);
        *dist += dist3(p, q);
    }
    return 1;
}

// Spreads n + 1 locations evenly by length over a chain. The running lengths are scaled to end at
// 1, a closed chain can be made to begin at another location, and reverse runs it from the other
// end. The old contents of out are replaced.
KXAPI int kx_ResampleTMLocnChain(const TriMeshData *m, const SDAofTMLocn *chain, int closed, int reverse,
                                 int start, int n, SDAofTMLocn *out) {
    const int k = chain ? chain->count : 0;
    if (k < 1 || n < 1) return 0;
    // A closed chain has one more span, from its last location back to its first, which the
    // wrapping index in at() provides.
    const int b = closed ? k : k - 1;
    auto at = [&](int i) { return *chain->data[((i % k) + k) % k]; };
    std::vector<double> c(b + 1, 0.0);
    for (int i = 1; i <= b; ++i) {
        double d = 0;
        const TMLocn p = at(i - 1), q = at(i);
        kx_TMGeodesicDist(m, &p, &q, 10, &d);
        c[i] = c[i - 1] + d;
    }
    const double total = c[b];
    for (double &v : c)
        v = total > 0 ? v / total : 0;
    // Shifts the scaled lengths so that the start location has 0. With lengths 0, 0.2, 0.5, 1 and
    // start 1 they become 0, 0.3, 0.8, 1. The final value is set directly, as the wrap would turn
    // it into 0.
    if (closed && start > 0 && b > 0) {
        std::vector<double> r(b + 1);
        for (int i = 0; i < b; ++i) {
            double v = c[(start + i) % b] - c[start % b];
            v -= std::floor(v);
            r[i] = v;
        }
        r[b] = 1;
        c = r;
    }
    Chain res(n + 1);
    for (int i = 0; i <= n; ++i) {
        double t = (double)i / n;
        if (reverse) t = 1 - t;
        int j = 1;
        while (j < b && !(c[j] > t))
            ++j;
        // An open chain of one location has no span, so it is repeated.
        if (b == 0) {
            res[i] = at(0);
            continue;
        }
        const double u = c[j] > c[j - 1] ? (t - c[j - 1]) / (c[j] - c[j - 1]) : 0;
        const TMLocn A = closed ? at(j - 1 + start) : at(j - 1), B = closed ? at(start + j) : at(j);
        // The nearer of the two ends serves as hint, which keeps the walk short.
        res[i] = blendToMesh(m, A, B, u, u >= 0.5 ? B : A);
    }
    return moveOut(res, out);
}

// Adds up the chords of the point table between two parameters, so it is the length of the drawn
// polyline. The result is negative when t2 lies before t1. Parameters outside 0 to 1 are refused
// for closed snakes as well.
KXAPI int kx_TMSnakeArcDistance(kx_OBJ snake, double t1, double t2, double *dist) {
    *dist = 0;
    if (t1 == t2) return 1;
    int n = 0;
    s_Array *t = kx_GetCurveTable(snake, &n);
    if (!t || n < 1 || t1 < 0 || t1 > 1 || t2 < 0 || t2 > 1) return 0;
    const double lo = std::min(t1, t2), hi = std::max(t1, t2);
    // The upper index is limited because parameter 1 would otherwise point at an interval past the
    // last.
    const int i0 = (int)std::floor(n * lo), i1 = std::min((int)std::floor(n * hi), n - 1);
    auto chord = [&](int i) {
        double s = 0;
        for (int k = 1; k <= 3; ++k) {
            const double d = kx::A3(t, i + 1, 0, k) - kx::A3(t, i, 0, k);
            s += d * d;
        }
        return std::sqrt(s);
    };
    double sum = 0;
    if (std::min(i0, n - 1) == i1) {
        sum = n * (hi - lo) * chord(i1);
    } else {
        for (int i = i0; i <= i1; ++i) {
            // The first and last intervals count in part. With 10 intervals from 0.25 to 0.62,
            // interval 2 counts 0.5, intervals 3 to 5 count fully and interval 6 counts 0.2,
            // together 3.7.
            const double w = i == i0 ? (i0 + 1) - n * lo : i == i1 ? n * hi - i1 : 1.0;
            sum += w * chord(i);
        }
    }
    *dist = t2 < t1 ? -sum : sum;
    return 1;
}

// Tries three places in the location's own facet and takes the first that lies on the given loop:
// the side opposite the smallest weight, the side opposite the next, then the corner with the
// largest. If none does, it returns 0 and leaves locn as it was.
KXAPI int kx_SnapTMLocnToBoundary(const TriMeshData *m, int loop, TMLocn *locn) {
    int idx[3] = {0, 1, 2};
    std::sort(idx, idx + 3, [&](int a, int b) { return locn->weights[a] < locn->weights[b]; });
    TMLocn cand[3];
    for (int c = 0; c < 2; ++c) {
        cand[c] = *locn;
        const double w = locn->weights[idx[c]];
        // Drops one weight and rescales the others to sum to 1. From 0.1, 0.3, 0.6 the first
        // candidate is about 0, 0.333, 0.667 and the second about 0.143, 0, 0.857.
        for (int k = 0; k < 3; ++k)
            cand[c].weights[k] = k == idx[c] ? 0.0 : (1 - w != 0 ? locn->weights[k] / (1 - w) : 0.0);
    }
    cand[2] = *locn;
    for (int k = 0; k < 3; ++k)
        cand[2].weights[k] = k == idx[2] ? 1.0 : 0.0;
    for (const TMLocn &c : cand) {
        int l = 0;
        if (kx_IsTMLocnOnBoundary(m, &c, &l, nullptr) && l == loop) {
            *locn = c;
            return 1;
        }
    }
    return 0;
}

namespace {

// Points of a mesh snake at parameters (locations found on the mesh, then
// their points); 0 when the snake cannot be located there (an open snake
// outside 0..1).
bool meshSnakePoints(kx_OBJ o, const std::vector<double> &ts, std::vector<std::array<double, 3>> &pts,
                     int *periodic) {
    kx::ScopedArray list(kx_ARRAY_REAL);
    kx_Redim(list.get(), 1, 0, int(ts.size()) - 1);
    for (size_t i = 0; i < ts.size(); ++i)
        kx::A1(list.get(), int(i)) = ts[i];
    SDAofTMLocn locs{0, nullptr};
    kx_OBJ host = nullptr;
    if (!kx_TMSnake(o, list.get(), 0, 0, &host, &locs, periodic)) return false;
    kx::ScopedArray table(kx_ARRAY_REAL);
    kx_Redim(table.get(), 3, 0, std::max(locs.count - 1, 0), 0, 0, 1, 3);
    // The table has one row for each location, so a count that differs from the parameters would
    // shift the points against them.
    const bool ok = locs.count == int(ts.size()) && kx_TMLocnsToPoints(o, host, &locs, 0, table.get());
    kx_FreeSDAofTMLocn(&locs);
    if (!ok) return false;
    pts.resize(ts.size());
    for (size_t i = 0; i < ts.size(); ++i)
        for (int c = 0; c < 3; ++c)
            pts[i][size_t(c)] = kx::A3(table.get(), int(i), 0, c + 1);
    return true;
}

// A mesh snake as a curve: the points at the parameters, first derivatives
// by central differences along the snake (one-sided at the ends of an open
// one), higher ones 0. A uniform list with guard rows (-1/m and 1 + 1/m)
// has its guards extrapolated on an open snake and wrapped on a closed one,
// as the tables of other curves have them.
int meshSnakeCurve(kx_OBJ o, const s_Array *params, int reversed, int nd, s_Array *out) {
    const int lo = params->lower[0], hi = params->upper[0];
    std::vector<double> ts;
    for (int i = lo; i <= hi; ++i) {
        const double t = kx::A1(params, i);
        ts.push_back(reversed ? 1.0 - t : t);
    }
    int m = 0;
    // Recognises a list numbered -1 to m + 1 whose inner part is uniform with m intervals; for
    // m=10 it runs from -0.1 to 1.1. A reversed request is evaluated as it stands.
    const bool guarded =
        !reversed && lo == -1 && hi >= 1 && kx_IsParamListUniform(params, 1) == hi - 1 && (m = hi - 1) > 0;
    std::vector<std::array<double, 3>> pts;
    int periodic = 0;
    if (guarded) {
        // The guards are taken off first, because an open snake refuses a whole list with a
        // parameter outside 0 to 1.
        std::vector<double> inner(ts.begin() + 1, ts.end() - 1);
        std::vector<std::array<double, 3>> in;
        if (!meshSnakePoints(o, inner, in, &periodic) || int(in.size()) != m + 1) return 0;
        pts.resize(size_t(m) + 3);
        for (int i = 0; i <= m; ++i)
            pts[size_t(i) + 1] = in[size_t(i)];
        for (int c = 0; c < 3; ++c) {
            // On a closed snake the first and last points coincide, so the guard before the start
            // is the last point but one. On an open snake the first interval is continued in a
            // straight line: points 3 and 5 give 1.
            pts[0][size_t(c)] =
                periodic ? in[size_t(m) - 1][size_t(c)] : 2 * in[0][size_t(c)] - in[1][size_t(c)];
            pts[size_t(m) + 2][size_t(c)] =
                periodic ? in[1][size_t(c)] : 2 * in[size_t(m)][size_t(c)] - in[size_t(m) - 1][size_t(c)];
        }
    } else if (!meshSnakePoints(o, ts, pts, &periodic)) {
        return 0;
    }
    for (int i = lo; i <= hi; ++i)
        for (int c = 1; c <= 3; ++c) {
            kx::A3(out, i, 0, c) = pts[size_t(i - lo)][size_t(c - 1)];
            for (int d = 1; d <= nd; ++d)
                kx::A3(out, i, d, c) = 0.0;
        }
    if (nd < 1) return 1;
    // Half the width of the difference, in units of the snake's parameter.
    const double h = 1e-5;
    std::vector<double> around;
    std::vector<double> steps;
    for (const double t : ts) {
        double a = t - h, b = t + h;
        if (!periodic) {
            a = std::clamp(a, 0.0, 1.0);
            b = std::clamp(b, 0.0, 1.0);
            if (t < 0 || t > 1) a = b = std::clamp(t, 0.0, 1.0); // extrapolated guards: slope of the end
            // Both ends meet after a guard was clamped, so the pair is set apart again inside the
            // snake: 0 and h at the start, 1 - h and 1 at the end.
            if (a == b) {
                a = t <= 0.5 ? 0.0 : 1.0 - h;
                b = a + h;
            }
        }
        around.push_back(a);
        around.push_back(b);
        // The true width is kept for each parameter, since clamping at an end of an open snake
        // halves it.
        steps.push_back(b - a);
    }
    std::vector<std::array<double, 3>> near;
    // All pairs go through one query; parameter k finds its two points at 2k and 2k + 1.
    if (!meshSnakePoints(o, around, near, &periodic)) return 0;
    // The reversed curve is read at 1 - t, so its derivative changes sign.
    const double sign = reversed ? -1.0 : 1.0;
    for (int i = lo; i <= hi; ++i) {
        const size_t k = size_t(i - lo);
        for (int c = 1; c <= 3; ++c)
            kx::A3(out, i, 1, c) =
                sign * (near[2 * k + 1][size_t(c - 1)] - near[2 * k][size_t(c - 1)]) / steps[k];
    }
    return 1;
}

} // namespace

namespace kxmesh {
// Connects the functions above to the five snake types: evalMeshSnake builds the stored state,
// streamMeshSnake saves and restores it, and meshSnakeCurve answers when a snake is evaluated as a
// curve. The types share one set because snakeByType tells them apart.
void installMeshSnakeEvaluators() {
    kxi::evalServices().meshSnakeCurve = meshSnakeCurve;
    for (int t : {KX_TYPE_TMBSNAKE, KX_TYPE_TMEDGESNAKE, KX_TYPE_TMINTSNAKE, KX_TYPE_TMBSUBSNAKE,
                  KX_TYPE_TMPROJSNAKE}) {
        kxi::evaluatorsOf(t).chain = evalMeshSnake;
        kxi::evaluatorsOf(t).stream = streamMeshSnake;
    }
}
} // namespace kxmesh
