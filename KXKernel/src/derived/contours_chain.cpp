// Contours objects: each level of the family cuts every surface of the
// object; the cut lines are followed on the surface's parameter grid (a
// marching-squares pass over the implicit values at the grid nodes), every
// crossing is solved onto the level exactly along its grid edge, lines on a
// TrimSurf are cut to its kept region, and the lines are stored in the
// object's table chain with arc-length parameters and tangents so that
// contour curves can evaluate them as Hermite splines.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/evaluators.h"
#include "core/kx_internal.h"
#include "core/trace_files.h"
#include "derived/contours_internal.h"
#include "eval/curve_evaluators.h"
#include "eval/eval_toolkit.h"
#include "kxkernel/access.h"
#include "kxkernel/contours.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/predicates.h"
#include "kxkernel/strutil.h"
#include "kxkernel/surfaces.h"
#include "math/work_progress.h"

namespace kxi::dv {

namespace {

constexpr double kRadToDeg = 57.29577951308232;

// The cutting family of one level, as a scalar field over space (or, for
// normal-angle contours, over the surface) whose zero set is the cut.
struct Field {
    int kind = 0;          // 0 implicit surface, 1 normal angle
    ImplicitSurface imp{}; // kind 0
    double level = 0.0;    // the value cut
    double dir[3] = {0, 0, 1};
};

// Value of the field at a surface point (x, y, z with its derivatives for
// the normal angle): 0, or the implicit-surface failure (1 or 2).
int fieldValue(const Field &f, const double p[3], const double du[3], const double dv[3], double *value) {
    if (f.kind == 1) {
        double n[3] = {du[1] * dv[2] - du[2] * dv[1], du[2] * dv[0] - du[0] * dv[2],
                       du[0] * dv[1] - du[1] * dv[0]};
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const double scale =
            (du[0] * du[0] + du[1] * du[1] + du[2] * du[2]) + (dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]);
        if (!(len > 1e-10 * scale)) return 2;
        // The angle of the normal to the plane square to the direction,
        // -90 to 90: 90 where the normal is the direction, 0 where it lies
        // in that plane.
        const double d = n[0] * f.dir[0] + n[1] * f.dir[1] + n[2] * f.dir[2];
        const double x[3] = {n[1] * f.dir[2] - n[2] * f.dir[1], n[2] * f.dir[0] - n[0] * f.dir[2],
                             n[0] * f.dir[1] - n[1] * f.dir[0]};
        *value = std::atan2(d, std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2])) * kRadToDeg - f.level;
        return 0;
    }
    double v = 0.0;
    const int rc = kx_EvalImplicitSurface(&f.imp, p, &v);
    if (rc) return rc;
    *value = v - f.level;
    return 0;
}

// Gradient of the implicit field in space (kind 0): exact for planes,
// central differences otherwise.
void fieldGradient(const Field &f, const double p[3], double h, double g[3]) {
    const ImplicitSurface &s = f.imp;
    if (s.kind == 0) {
        std::memcpy(g, s.normal, sizeof(double) * 3);
        return;
    }
    if (s.kind >= 1 && s.kind <= 3) {
        g[0] = g[1] = g[2] = 0;
        g[s.kind - 1] = 1;
        return;
    }
    for (int k = 0; k < 3; ++k) {
        double a[3] = {p[0], p[1], p[2]}, b[3] = {p[0], p[1], p[2]};
        a[k] -= h;
        b[k] += h;
        double fa = 0, fb = 0;
        kx_EvalImplicitSurface(&s, a, &fa);
        kx_EvalImplicitSurface(&s, b, &fb);
        g[k] = (fb - fa) / (2 * h);
    }
}

struct SurfacePoint {
    double uv[2];
    double p[3], du[3], dv[3];
    double f;
};

// The surface with its derivatives at (u, v) and the field value there:
// 0, 1 the surface fails, or the field's failure + 1.
int sample(kx_OBJ s, const Field &f, double u, double v, SurfacePoint &sp) {
    sp.uv[0] = u;
    sp.uv[1] = v;
    if (!kx_SurfacePtLevel1(s, sp.uv, sp.p, sp.du, sp.dv)) return 1;
    int rc = fieldValue(f, sp.p, sp.du, sp.dv, &sp.f);
    if (rc == 2 && f.kind == 1) {
        // A degenerate edge (a pole) has no normal: its neighbourhood's
        // normal, a millionth inside the parameter square, stands for it.
        const double nuv[2] = {u + 1e-6 * (0.5 - u), v + 1e-6 * (0.5 - v)};
        double p[3], du[3], dv[3];
        if (kx_SurfacePtLevel1(s, nuv, p, du, dv)) rc = fieldValue(f, p, du, dv, &sp.f);
    }
    return rc ? rc + 1 : 0;
}

// One followed contour point.
struct CutPoint {
    double p[3];
    double uv[2];
    double tangent[3];
};

// Surface samples taken on grid edges to solve crossings (all threads).
std::atomic<long> edgeSamples{0};

// Whether Newton steps along an edge pay: the field's gradient in space is
// constant (planes, the axis fields) or cheap (distances from a point or a
// line). Cutting surfaces and normal angles keep the bracketing steps.
bool cheapGradient(const Field &f) { return f.kind == 0 && f.imp.kind >= -2 && f.imp.kind <= 3; }

// The root in (0, 1) of the cubic with values p0 > 0 > p1 and slopes m0,
// m1 at 0 and 1, from t: Newton steps kept inside the shrinking bracket,
// halving where one would leave it.
double cubicRoot(double p0, double m0, double p1, double m1, double t) {
    double lo = 0, hi = 1;
    for (int it = 0; it < 30; ++it) {
        double H[4], Hd[4];
        kx_HermiteBasis(t, 1.0, 1, H, Hd);
        const double v = H[0] * p0 + H[1] * m0 + H[2] * p1 + H[3] * m1;
        const double d = Hd[0] * p0 + Hd[1] * m0 + Hd[2] * p1 + Hd[3] * m1;
        if (v > 0)
            lo = t;
        else if (v < 0)
            hi = t;
        else
            return t;
        double next = t - v / d;
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        if (std::fabs(next - t) <= 1e-15) return next;
        t = next;
    }
    return t;
}

// Root of the field along the grid edge a -> b (values of opposite sign, a
// at or above zero). The bracket [s0, s1] always holds the sign change.
// Where the gradient is cheap (h its difference step), the first try is
// the root of the cubic through the end values and slopes, and a Newton
// step along the edge (the field's gradient . the surface's derivative
// along it) is taken when it stays strictly inside the bracket and the
// value at least halved; otherwise regula falsi with the Illinois step.
int edgeRoot(kx_OBJ s, const Field &f, const SurfacePoint &a, const SurfacePoint &b, double tol, double h,
             SurfacePoint &out) {
    double s0 = 0, s1 = 1, f0 = a.f, f1 = b.f;
    int side = 0;
    out = a;
    if (f0 == 0) return 0;
    const bool newton = cheapGradient(f), constant = f.imp.kind >= 0;
    double g[3] = {0, 0, 0};
    const double eu = b.uv[0] - a.uv[0], ev = b.uv[1] - a.uv[1];
    double t = (f1 - f0) != 0 ? (s0 * f1 - s1 * f0) / (f1 - f0) : 0.5 * (s0 + s1);
    if (newton && f1 != 0) {
        // The first try: the root of the cubic through the end values and
        // slopes along the edge, closer than the chord's by far.
        double ga[3], gb[3];
        fieldGradient(f, a.p, h, ga);
        if (constant) {
            // One gradient serves the whole edge and the steps below.
            std::memcpy(g, ga, sizeof g);
            std::memcpy(gb, ga, sizeof gb);
        } else {
            fieldGradient(f, b.p, h, gb);
        }
        double da = 0, db = 0;
        for (int k = 0; k < 3; ++k) {
            da += ga[k] * (a.du[k] * eu + a.dv[k] * ev);
            db += gb[k] * (b.du[k] * eu + b.dv[k] * ev);
        }
        if (std::isfinite(da) && std::isfinite(db)) t = cubicRoot(f0, da, f1, db, t);
    }
    double last = std::fabs(f0) + std::fabs(f1);
    for (int it = 0; it < 60; ++it) {
        edgeSamples.fetch_add(1, std::memory_order_relaxed);
        const int rc = sample(s, f, a.uv[0] + t * eu, a.uv[1] + t * ev, out);
        if (rc) return rc;
        if (std::fabs(out.f) <= tol || std::fabs(s1 - s0) < 1e-15) return 0;
        if ((out.f >= 0) == (f0 >= 0)) {
            s0 = t;
            f0 = out.f;
            if (side == -1) f1 *= 0.5;
            side = -1;
        } else {
            s1 = t;
            f1 = out.f;
            if (side == 1) f0 *= 0.5;
            side = 1;
        }
        double next = (f1 - f0) != 0 ? (s0 * f1 - s1 * f0) / (f1 - f0) : 0.5 * (s0 + s1);
        if (newton && std::fabs(out.f) <= 0.5 * last) {
            if (!constant) fieldGradient(f, out.p, h, g);
            double slope = 0;
            for (int k = 0; k < 3; ++k)
                slope += g[k] * (out.du[k] * eu + out.dv[k] * ev);
            const double tn = t - out.f / slope;
            if (slope != 0 && std::isfinite(tn) && tn > s0 && tn < s1) next = tn;
        }
        last = std::fabs(out.f);
        t = next;
    }
    return 0;
}

// The unit tangent of the cut at a point: surface normal x field gradient
// (zero when they are parallel; the chord then serves).
void cutTangent(const Field &f, const SurfacePoint &sp, double h, double t[3]) {
    t[0] = t[1] = t[2] = 0;
    if (f.kind != 0) return;
    double g[3];
    fieldGradient(f, sp.p, h, g);
    const double *a = sp.du, *b = sp.dv;
    const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    double c[3] = {n[1] * g[2] - n[2] * g[1], n[2] * g[0] - n[0] * g[2], n[0] * g[1] - n[1] * g[0]};
    const double len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (!(len > 1e-12 * std::sqrt((n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) *
                                  (g[0] * g[0] + g[1] * g[1] + g[2] * g[2]))))
        return;
    for (int k = 0; k < 3; ++k)
        t[k] = c[k] / len;
}

// A surface grid with its first derivatives, and the surface's answer it
// is read from.
struct GridStore {
    std::vector<SurfacePoint> grid;
    KArray values; // the surface's answer, rows of point, du, dv
    bool busy = false;
};

// The grid storage of this thread, kept from build to build (fresh
// storage of a few hundred kilobytes costs its page faults every time) up
// to grids of 256 x 256 cells, larger ones given back; a build nested in
// another's uses storage of its own.
class GridLease {
public:
    GridLease() : store_(borrow()) {}
    ~GridLease() {
        if (store_ != &shared()) return;
        if (store_->grid.capacity() > size_t(257) * 257) {
            std::vector<SurfacePoint>().swap(store_->grid);
            kx_Redim(&store_->values, 0);
        }
        store_->busy = false;
    }
    GridLease(const GridLease &) = delete;
    GridLease &operator=(const GridLease &) = delete;
    GridStore &operator*() { return *store_; }

private:
    static GridStore &shared() {
        thread_local GridStore store;
        return store;
    }
    GridStore *borrow() {
        GridStore &s = shared();
        if (s.busy) return &own_;
        s.busy = true;
        return &s;
    }
    GridStore own_;
    GridStore *store_;
};

// The surface with its first derivatives on the (nu + 1) x (nv + 1) grid,
// in one call: every level of a contours object cuts the same grid. 0, or
// 1 when the surface fails.
int sampleSurfaceGrid(kx_OBJ s, int nu, int nv, GridStore &store) {
    KArray U, V;
    kx_Redim(&U, 1, 0, nu);
    kx_Redim(&V, 1, 0, nv);
    for (int i = 0; i <= nu; ++i)
        kx::A1(&U, i) = double(i) / nu;
    for (int j = 0; j <= nv; ++j)
        kx::A1(&V, j) = double(j) / nv;
    s_Array *R = &store.values;
    const bool sized = R->nDim == 4 && R->upper[0] == nu && R->upper[1] == nv;
    if (!sized && kx_Redim(R, 4, 0, nu, 0, nv, 0, 2, 1, 3) != 0) return 1;
    if (!kx_Surface(s, &U, &V, 1, R)) return 1;
    std::vector<SurfacePoint> &grid = store.grid;
    grid.resize(size_t(nu + 1) * size_t(nv + 1));
    const double *row = static_cast<const double *>(R->data);
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j, row += 9) {
            SurfacePoint &sp = grid[size_t(i) * size_t(nv + 1) + size_t(j)];
            sp.uv[0] = kx::A1(&U, i);
            sp.uv[1] = kx::A1(&V, j);
            std::memcpy(sp.p, row, sizeof sp.p);
            std::memcpy(sp.du, row + 3, sizeof sp.du);
            std::memcpy(sp.dv, row + 6, sizeof sp.dv);
        }
    return 0;
}

// Follows every cut of the field over the surface on a grid of nu x nv
// cells: lines out, each a list of points (a closed line repeats its first
// point). 0, 1 the surface fails, 2 an implicit value has no foot point.
// The grid's field values are written into it in place (each level
// overwrites them); nodes sampled again at a pole get their surface values
// back before the return.
int followCuts(kx_OBJ s, const Field &f, int nu, int nv, double size, std::vector<SurfacePoint> &grid,
               std::vector<std::vector<CutPoint>> &lines) {
    lines.clear();
    const int NV = nv + 1;
    struct Kept {
        size_t at;
        SurfacePoint sp;
    };
    std::vector<Kept> poles;
    struct Restore {
        std::vector<SurfacePoint> &grid;
        std::vector<Kept> &poles;
        ~Restore() {
            for (const Kept &k : poles)
                grid[k.at] = k.sp;
        }
    } restore{grid, poles};
    for (size_t k = 0; k < grid.size(); ++k) {
        SurfacePoint &sp = grid[k];
        int rc = fieldValue(f, sp.p, sp.du, sp.dv, &sp.f);
        if (rc == 2 && f.kind == 1) {
            // A pole: sampled again a millionth inside, as a single point.
            poles.push_back({k, sp});
            rc = sample(s, f, sp.uv[0], sp.uv[1], sp) ? 2 : 0;
        }
        if (rc) return 2;
    }
    auto node = [&](int i, int j) -> const SurfacePoint & { return grid[size_t(i) * NV + j]; };
    auto pos = [&](int i, int j) { return node(i, j).f >= 0; };

    // Crossing keys: 2 (i NV + j) for the edge (i, j)-(i+1, j), + 1 for the
    // edge (i, j)-(i, j+1).
    const double tol = 1e-13 * std::max(size, 1.0);
    const double h = 1e-6 * std::max(size, 1e-9);
    std::vector<int> crossingIndex(2 * grid.size(), -1);
    std::vector<CutPoint> crossings;
    int failure = 0;
    auto crossing = [&](long key) -> int {
        if (crossingIndex[size_t(key)] >= 0) return crossingIndex[size_t(key)];
        const long e = key / 2;
        const int i = int(e / NV), j = int(e % NV);
        const SurfacePoint &a = node(i, j);
        const SurfacePoint &b = (key & 1) ? node(i, j + 1) : node(i + 1, j);
        SurfacePoint r;
        const int rc = a.f >= 0 ? edgeRoot(s, f, a, b, tol, h, r) : edgeRoot(s, f, b, a, tol, h, r);
        if (rc && !failure) failure = rc == 1 ? 1 : 2;
        CutPoint c{};
        std::memcpy(c.p, r.p, sizeof c.p);
        std::memcpy(c.uv, r.uv, sizeof c.uv);
        cutTangent(f, r, h, c.tangent);
        crossings.push_back(c);
        crossingIndex[size_t(key)] = int(crossings.size()) - 1;
        return int(crossings.size()) - 1;
    };

    // Directed segments, the positive side on the left in (u, v).
    std::vector<std::pair<int, int>> segments;
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            // Corners counter-clockwise and the edges after each corner.
            const bool sg[4] = {pos(i, j), pos(i + 1, j), pos(i + 1, j + 1), pos(i, j + 1)};
            const long keys[4] = {2L * (long(i) * NV + j), 2L * (long(i + 1) * NV + j) + 1,
                                  2L * (long(i) * NV + j + 1), 2L * (long(i) * NV + j) + 1};
            int starts[2], ends[2], ns = 0, ne = 0;
            for (int k = 0; k < 4; ++k) {
                if (sg[k] && !sg[(k + 1) % 4])
                    starts[ns++] = k;
                else if (!sg[k] && sg[(k + 1) % 4])
                    ends[ne++] = k;
            }
            if (ns == 1) {
                segments.emplace_back(crossing(keys[starts[0]]), crossing(keys[ends[0]]));
            } else if (ns == 2) {
                // A saddle: the centre decides which corners connect.
                const double centre =
                    0.25 * (node(i, j).f + node(i + 1, j).f + node(i + 1, j + 1).f + node(i, j + 1).f);
                const int step = centre >= 0 ? 1 : 3;
                for (int k : starts)
                    segments.emplace_back(crossing(keys[k]), crossing(keys[(k + step) % 4]));
            }
        }
    if (failure) return failure;

    // Chain the segments: each crossing starts at most one and ends at most
    // one segment.
    std::vector<int> next(crossings.size(), -1), incoming(crossings.size(), 0);
    for (const auto &sgm : segments) {
        next[size_t(sgm.first)] = sgm.second;
        incoming[size_t(sgm.second)] = 1;
    }
    std::vector<char> used(crossings.size(), 0);
    auto walk = [&](int start) {
        std::vector<CutPoint> line;
        int c = start;
        while (c >= 0 && !used[size_t(c)]) {
            used[size_t(c)] = 1;
            line.push_back(crossings[size_t(c)]);
            c = next[size_t(c)];
        }
        if (c == start) line.push_back(crossings[size_t(c)]);
        lines.push_back(std::move(line));
    };
    // Open lines first, in the order their starts were met, then loops.
    std::vector<int> order(crossings.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = int(k);
    for (int c : order)
        if (!used[size_t(c)] && !incoming[size_t(c)] && next[size_t(c)] >= 0) walk(c);
    for (int c : order)
        if (!used[size_t(c)] && next[size_t(c)] >= 0) walk(c);
    // Consecutive points at the same place are kept once (a level through a
    // grid node crosses both edges at that node at the same point); then
    // tangents that point against travel are turned and missing ones come
    // from the chords. Turned before, a point met twice would be judged by
    // a chord of no length and keep a backward tangent.
    for (auto &line : lines) {
        std::vector<CutPoint> kept;
        for (const CutPoint &c : line) {
            if (!kept.empty()) {
                const double du = c.uv[0] - kept.back().uv[0], dv = c.uv[1] - kept.back().uv[1];
                if (du * du + dv * dv <= 1e-24) continue;
            }
            kept.push_back(c);
        }
        line.swap(kept);
        const size_t n = line.size();
        for (size_t k = 0; k < n; ++k) {
            const CutPoint &a = line[k == 0 ? 0 : k - 1], &b = line[k + 1 < n ? k + 1 : n - 1];
            double chord[3] = {b.p[0] - a.p[0], b.p[1] - a.p[1], b.p[2] - a.p[2]};
            double *t = line[k].tangent;
            const double dot = t[0] * chord[0] + t[1] * chord[1] + t[2] * chord[2];
            if (t[0] == 0 && t[1] == 0 && t[2] == 0) {
                const double len = std::sqrt(chord[0] * chord[0] + chord[1] * chord[1] + chord[2] * chord[2]);
                if (len > 0)
                    for (int c = 0; c < 3; ++c)
                        t[c] = chord[c] / len;
            } else if (dot < 0) {
                for (int c = 0; c < 3; ++c)
                    t[c] = -t[c];
            }
        }
    }
    return 0;
}

// Cuts the lines of a TrimSurf to its kept region: false when the
// TrimSurf has no boundary or memory runs out.
bool clipToTrimSurf(kx_OBJ s, std::vector<std::vector<CutPoint>> &lines) {
    ContourPoint *list = nullptr;
    auto fail = [&] {
        kx_FreeContourList(list);
        return false;
    };
    for (const auto &line : lines)
        for (size_t i = 0; i < line.size(); ++i) {
            ContourPoint p{};
            p.pen = i == 0 ? 0 : 1;
            std::memcpy(p.xyz, line[i].p, sizeof p.xyz);
            std::memcpy(p.uv, line[i].uv, sizeof p.uv);
            std::memcpy(p.tangent, line[i].tangent, sizeof p.tangent);
            ContourPoint *n = kx_AppendContourNode(list, &p);
            if (!n) return fail();
            list = n;
        }
    int count = 0;
    if (!kxi::trimServices().clipContour(s, &list, &count, nullptr)) return fail();
    lines.clear();
    ContourPoint p{};
    while (list) {
        list = kx_GetContourNode(list, &p);
        if (p.pen == 0 || lines.empty()) lines.emplace_back();
        CutPoint c{};
        std::memcpy(c.p, p.xyz, sizeof c.p);
        std::memcpy(c.uv, p.uv, sizeof c.uv);
        std::memcpy(c.tangent, p.tangent, sizeof c.tangent);
        lines.back().push_back(c);
    }
    return true;
}

// Hermite data of one stored line: column 6 the normalised chord length,
// the tangents scaled to derivatives with respect to it.
void addHermiteData(double *rec, int n) {
    constexpr int S = KX_CONTOUR_STRIDE;
    if (n == 1) {
        rec[5] = 0;
        rec[6] = rec[7] = rec[8] = 0;
        return;
    }
    std::vector<double> cum(size_t(n), 0.0);
    for (int i = 1; i < n; ++i) {
        const double *a = rec + S * (i - 1), *b = rec + S * i;
        cum[size_t(i)] =
            cum[size_t(i - 1)] + std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                                           (b[2] - a[2]) * (b[2] - a[2]));
    }
    const double L = cum[size_t(n - 1)];
    for (int i = 0; i < n; ++i)
        rec[S * i + 5] = L > 0 ? cum[size_t(i)] / L : double(i) / (n - 1);
    rec[S * (n - 1) + 5] = 1.0;
    for (int i = 0; i < n; ++i) {
        double *r = rec + S * i;
        const int ip = std::max(i - 1, 0), in = std::min(i + 1, n - 1);
        const double *a = rec + S * ip, *b = rec + S * in;
        const double dt = b[5] - a[5];
        const double chord = std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                                       (b[2] - a[2]) * (b[2] - a[2]));
        const double rate = dt > 0 ? chord / dt : 0.0;
        // Arc length per unit of t is the line's length; a chord rate far
        // below it marks a corner, where the tangent stays bounded.
        const double m = L > 0 ? std::min(L, 3 * rate) : rate;
        for (int c = 6; c < 9; ++c)
            r[c] *= m;
    }
}

// The contour trace (diagnostic number 1): "%contour.txt" in the
// diagnostic folder, replaced by each evaluation and written around each
// step.
struct Trace {
    kxi::WholeTrace file;
    explicit Trace(kx_OBJ o)
        : file(kx_IsDiagnosticObject(1) ? kxi::diagnosticFilePath("%contour.txt") : std::string()) {
        FILE *f = file.file();
        if (!f) return;
        char stamp[22], name[96];
        kx_DateTime(sizeof stamp, stamp);
        kx_GetObjectFullName(o, name);
        std::fprintf(f, "%s  %s\n", stamp, name);
    }
    bool on() const { return file.file() != nullptr; }
    template <class Fn> void append(Fn write) const {
        if (FILE *f = file.file()) write(f);
    }
    void step(const char *what, kx_OBJ s, int q) const {
        char name[96];
        kx_GetObjectFullName(s, name);
        append([&](FILE *f) { std::fprintf(f, what, name, q); });
    }
    void points(const std::vector<std::vector<CutPoint>> &lines) const {
        append([&](FILE *f) {
            size_t n = 0;
            for (const auto &l : lines)
                n += l.size();
            std::fprintf(f, "Returned from kx_Contour   %d points\n", int(n));
            std::fprintf(f, "pen   x       y       z        u     v           ut\n");
            for (const auto &l : lines)
                for (size_t i = 0; i < l.size(); ++i) {
                    const CutPoint &c = l[i];
                    std::fprintf(f, "%1d %7.3f %7.3f %7.3f", i == 0 ? 0 : 1, c.p[0], c.p[1], c.p[2]);
                    std::fprintf(f, "   %6.3f %6.3f ", c.uv[0], c.uv[1]);
                    std::fprintf(f, "   %6.3f %6.3f %6.3f\n", c.tangent[0], c.tangent[1], c.tangent[2]);
                }
        });
    }
    // The chain as the table-chain dump writes it.
    void chain(const TableChain *c) const {
        append([&](FILE *f) {
            std::fprintf(f, "Dump Table Chain:\n");
            kx_DumpTableChain(c, f);
        });
    }
};

// The field of a level and its value: 0 or an error code.
struct Family {
    int type = 0;
    kx_OBJ cutter = nullptr; // support 0 of Contours, CvContours, NContours
    Field base;              // set up once
    bool lineCurve = false;  // CvContours along a line
    double lineOrigin[3] = {0, 0, 0}, lineDir[3] = {0, 0, 1};
};

int setUpFamily(kx_OBJ o, Family &fam) {
    fam.type = kx_GetObjectType(o);
    switch (fam.type) {
    case KX_TYPE_XCONTOURS:
    case KX_TYPE_YCONTOURS:
    case KX_TYPE_ZCONTOURS:
        fam.base.imp.kind = fam.type - KX_TYPE_XCONTOURS + 1;
        return 0;
    case KX_TYPE_CONTOURS: {
        fam.cutter = supportOf(o, 0);
        if (!fam.cutter) return kx_ReportSupportError(o, fam.cutter);
        if (!kx_IsSystemObject(fam.cutter) && !kx_ForceValidTable(fam.cutter))
            return kx_ReportSupportError(o, fam.cutter);
        const int rc = kx_MakeImplicitSurface(fam.cutter, &fam.base.imp);
        if (rc == KX_ERR_SUPPORT_IN_ERROR) return kx_ReportSupportError(o, fam.cutter);
        return rc;
    }
    case KX_TYPE_CVCONTOURS: {
        fam.cutter = supportOf(o, 0);
        if (!fam.cutter) return kx_ReportSupportError(o, fam.cutter);
        if (kx_GetObjectType(fam.cutter) == KX_TYPE_LINE) {
            const int rc = kx_EvalLine(fam.cutter, fam.lineOrigin, fam.lineDir);
            if (rc == 1) return kx_ReportSupportError(o, fam.cutter);
            if (rc == 2) return KX_ERR_PROJECTION_AXIS_ZERO;
            fam.lineCurve = true;
            fam.base.imp.kind = 0;
            std::memcpy(fam.base.imp.origin, fam.lineOrigin, sizeof fam.lineOrigin);
            std::memcpy(fam.base.imp.normal, fam.lineDir, sizeof fam.lineDir);
            return 0;
        }
        if (!kx_ForceValidTable(fam.cutter)) return kx_ReportSupportError(o, fam.cutter);
        return 0;
    }
    case KX_TYPE_NCONTOURS: {
        fam.cutter = supportOf(o, 0);
        double p[3];
        if (!fam.cutter) return kx_ReportSupportError(o, fam.cutter);
        const int rc = planeOfSupport(o, fam.cutter, p, fam.base.dir);
        if (rc) return rc;
        const double len = std::sqrt(fam.base.dir[0] * fam.base.dir[0] + fam.base.dir[1] * fam.base.dir[1] +
                                     fam.base.dir[2] * fam.base.dir[2]);
        if (!(len > 0)) return KX_ERR_PROJECTION_AXIS_ZERO;
        for (double &c : fam.base.dir)
            c /= len;
        fam.base.kind = 1;
        return 0;
    }
    default:
        return KX_ERR_PROGRAM_MATH;
    }
}

// The field of level value w on surface s: 0 or an error code.
int levelField(kx_OBJ o, const Family &fam, kx_OBJ s, double w, Field &f) {
    f = fam.base;
    f.level = w;
    if (fam.type == KX_TYPE_CVCONTOURS) {
        double pd[6];
        if (!kx_EvalCurve(fam.cutter, &w, 1, 0, 1, pd)) return kx_ReportSupportError(o, fam.cutter);
        if (fam.lineCurve) {
            // The plane normal to the line at the curve point of w.
            double v = 0;
            kx_EvalImplicitSurface(&fam.base.imp, pd, &v);
            f.level = v;
            return 0;
        }
        const double len = std::sqrt(pd[3] * pd[3] + pd[4] * pd[4] + pd[5] * pd[5]);
        if (!(len > 0)) return KX_ERR_CVCONTOUR_ZERO_TANGENT;
        f.imp.kind = 0;
        for (int k = 0; k < 3; ++k) {
            f.imp.origin[k] = pd[k];
            f.imp.normal[k] = pd[3 + k] / len;
        }
        f.level = 0;
        return 0;
    }
    if (f.kind == 0 && f.imp.kind >= 1 && f.imp.kind <= 3) {
        // A level at the very top or bottom of the surface is moved inside
        // by a millionth of the surface's size, so a flat bottom or a deck
        // at the level still gives its line.
        BBox box{};
        if (kx_GetObjectBBox(s, &box)) {
            const int a = f.imp.kind - 1;
            const double e = 1e-6 * kx_GetObjectSize(s);
            if (std::fabs(w - box.min[a]) <= e)
                f.level = w + e;
            else if (std::fabs(w - box.max[a]) <= e)
                f.level = w - e;
        }
    }
    return 0;
}

// Stores the lines of one cut as a chain node (the surface its reference,
// the level index its level, a line per piece): false when out of memory.
bool storeCut(kx_OBJ o, kx_OBJ surface, int q, const std::vector<std::vector<CutPoint>> &lines) {
    int count = 0;
    size_t points = 0;
    for (const auto &line : lines)
        if (!line.empty()) {
            ++count;
            points += line.size();
        }
    if (count == 0) return true;
    TableChain *node = kx_NewTableChainNode(&o->chain, KX_CONTOUR_STRIDE, count, int(points));
    if (!node) return false;
    node->reference = surface;
    node->level = q;
    const int colour = kx_GetObjectColor(o) + 1;
    int row = 0, k = 0;
    for (const auto &line : lines) {
        if (line.empty()) continue;
        node->line[k++] = {row + 1, colour};
        for (const CutPoint &c : line) {
            double *r = node->points + size_t(KX_CONTOUR_STRIDE) * size_t(row++);
            std::memcpy(r, c.p, sizeof c.p);
            r[3] = c.uv[0];
            r[4] = c.uv[1];
            r[5] = 0.0;
            std::memcpy(r + 6, c.tangent, sizeof c.tangent);
            kx_UpdateObjectBBoxFromPoint(o, c.p);
        }
    }
    kx_AddHermiteContourData(node);
    return true;
}

} // namespace

long contourEdgeSamples() { return edgeSamples.load(std::memory_order_relaxed); }

std::vector<kx_OBJ> plainSupports(kx_OBJ o) {
    std::vector<kx_OBJ> r;
    const int n = kx_NRealSups(o);
    for (int i = 0; i < n; ++i) {
        const s_RealSupItem *it = kx_GetObjectSupportItem(o, i);
        // A surface picked from an object list is the surface it picks.
        if (it && it->kind == KXRS_SUPPORT) r.push_back(kxi::pickedObject(it->value.obj));
    }
    return r;
}

bool isContoursType(int type) { return type >= KX_TYPE_CONTOURS && type <= KX_TYPE_NCONTOURS; }

int buildContours(kx_OBJ o) {
    kx_FreeTableChain(o->chain);
    o->chain = nullptr;
    Family fam;
    int rc = setUpFamily(o, fam);
    if (rc) return rc;
    double offset = 0, spacing = 0;
    const Unit unit = fam.type == KX_TYPE_NCONTOURS ? Unit::None : Unit::Length;
    rc = readReal(o, 0, unit, &offset);
    if (!rc) rc = readReal(o, 1, unit, &spacing);
    if (rc) return rc;
    const int q0 = intOf(o, 0), q1 = intOf(o, 1), step = q1 >= q0 ? 1 : -1;
    const bool firstIsCutter =
        fam.type == KX_TYPE_CONTOURS || fam.type == KX_TYPE_CVCONTOURS || fam.type == KX_TYPE_NCONTOURS;
    const std::vector<kx_OBJ> plain = plainSupports(o);
    const Trace trace(o);
    // Each level samples the field on every node of the grid: the nodes are
    // the work counted for the progress record.
    ProgressMeter meter(size_t(1) << 16);
    GridLease lease;
    for (int k = firstIsCutter ? 1 : 0; k < int(plain.size()); ++k) {
        kx_OBJ s = plain[size_t(k)];
        if (!s || kx_IsSystemObject(s)) continue;
        int nu = 0, nv = 0;
        if (!kx_GetSurfaceTable(s, &nu, &nv)) {
            kx_FreeTableChain(o->chain);
            o->chain = nullptr;
            return kx_ReportSupportError(o, s);
        }
        // Twice the table's divisions: lines between grid crossings are
        // short enough for the Hermite curves through them.
        nu = std::clamp(2 * nu, 8, 512);
        nv = std::clamp(2 * nv, 8, 512);
        const double size = std::max(kx_GetObjectSize(s), 1e-12);
        if (sampleSurfaceGrid(s, nu, nv, *lease)) return kx_ReportSupportError(o, s);
        std::vector<SurfacePoint> &surfaceGrid = (*lease).grid;
        for (int q = q0;; q += step) {
            const double w = q * spacing + offset;
            Field f;
            rc = levelField(o, fam, s, w, f);
            if (rc) return rc;
            std::vector<std::vector<CutPoint>> lines;
            trace.step("Calling kxContour. %s iq = %d\n", s, q);
            rc = followCuts(s, f, nu, nv, size, surfaceGrid, lines);
            if (meter.add(surfaceGrid.size())) {
                kx_FreeTableChain(o->chain);
                o->chain = nullptr;
                return KX_ERR_EVALUATION_STOPPED;
            }
            if (rc == 1) return kx_ReportSupportError(o, s);
            if (rc) return KX_ERR_PROJECTION_NO_CONVERGENCE;
            trace.points(lines);
            if (kx_GetObjectType(s) == KX_TYPE_TRIMSURF && !lines.empty() && !clipToTrimSurf(s, lines))
                return kx_ReportSupportError(o, s);
            if (!lines.empty()) {
                trace.step("Calling AddHermiteContourData. %s iq = %d\n", s, q);
                if (!storeCut(o, s, q, lines)) return KX_ERR_OUT_OF_MEMORY;
                trace.append([](FILE *t) { std::fprintf(t, "Returned from AddHermiteContourData\n"); });
            }
            if (q == q1) break;
        }
    }
    trace.chain(o->chain);
    return 0;
}

int contoursChain(kx_OBJ o) {
    const int rc = buildContours(o);
    if (rc) {
        kx_SetObjectError(o, rc);
        return 0;
    }
    return 1;
}

void installContours() {
    for (int type = KX_TYPE_CONTOURS; type <= KX_TYPE_NCONTOURS; ++type)
        evaluatorsOf(type).chain = contoursChain;
    cv::registerCurveEvaluator(KX_TYPE_CONTOURCURV, kx_EvalContourCurv);
}

} // namespace kxi::dv

using namespace kxi;

extern "C" {

// The axis (1 to 3) along which a direction runs: its other two components
// below 1e-6 of its length, tried for x, then y, then z; else 0.
static int axisOfDirection(const double d[3]) {
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(len > 0)) return 0;
    for (int k = 0; k < 3; ++k)
        if (std::fabs(d[(k + 1) % 3]) / len < 1e-6 && std::fabs(d[(k + 2) % 3]) / len < 1e-6) return k + 1;
    return 0;
}

// The chord of a curve's table when the table is straight within 1e-6 of the
// chord's length; false for a bent curve or a chord of no length.
static bool straightChord(kx_OBJ c, double chord[3]) {
    int m = 0;
    if (!c || !kx_CurvDivn(c, 1, &m) || m < 1) return false;
    kx::ScopedArray params, table;
    if (kx_Redim(params.get(), 1, 0, m) != 0 || kx_Redim(table.get(), 3, 0, m, 0, 0, 1, 3) != 0) return false;
    for (int i = 0; i <= m; ++i)
        kx::A1(params.get(), i) = double(i) / m;
    if (!kx_Curve(c, params.get(), 0, 0, table.get())) return false;
    for (int k = 0; k < 3; ++k)
        chord[k] = kx::A3(table.get(), m, 0, k + 1) - kx::A3(table.get(), 0, 0, k + 1);
    const double len = std::sqrt(chord[0] * chord[0] + chord[1] * chord[1] + chord[2] * chord[2]);
    return len > 0 && kx_IsLine(table.get(), len * 1e-6) != 0;
}

int kx_IsContourXYZ(kx_OBJ o) {
    if (!o || kx_IsSystemObject(o)) return 0;
    switch (kx_GetObjectType(o)) {
    case KX_TYPE_XCONTOURS:
        return 1;
    case KX_TYPE_YCONTOURS:
        return 2;
    case KX_TYPE_ZCONTOURS:
        return 3;
    case KX_TYPE_CONTOURS: {
        // Only a plane cutter (not a surface that happens to be flat), as
        // for the planar-cut test.
        kx_OBJ c = supportOf(o, 0);
        ImplicitSurface imp{};
        if (!c || !kx_IsPlane(c) || kx_MakeImplicitSurface(c, &imp) != 0) return 0;
        if (imp.kind >= 1 && imp.kind <= 3) return imp.kind;
        if (imp.kind != 0) return 0;
        return axisOfDirection(imp.normal);
    }
    case KX_TYPE_CVCONTOURS: {
        // Any curve whose table is straight: a line, or a spline or
        // polyline whose points happen to lie on one.
        double chord[3];
        return straightChord(supportOf(o, 0), chord) ? axisOfDirection(chord) : 0;
    }
    default:
        if (kx_GetObjectClass(o) != KX_CLASS_CONTOURS)
            kx_Assert("C_CONTOURS == kx_GetObjectClass( o)", "contours", __LINE__);
        return 0;
    }
}

TableChain *kx_MakeContoursTableChain(kx_OBJ o) {
    if (!o || kx_IsSystemObject(o) || !dv::isContoursType(kx_GetObjectType(o))) return nullptr;
    dv::contoursChain(o);
    return o->chain;
}

int kx_GetTableChainNumNodes(kx_OBJ o) {
    if (!o || !kx_ForceValidTable(o)) return 0;
    int nodes = 0;
    for (const TableChain *chain = kx_GetObjectTableChain(o); chain; chain = chain->next)
        ++nodes;
    return nodes;
}

TableChain *kx_GetObjectTableChainNode(kx_OBJ o, int n) {
    if (!o || n < 0 || !kx_ForceValidTable(o)) return nullptr;
    TableChain *c = kx_GetObjectTableChain(o);
    for (; c && n > 0; --n)
        c = c->next;
    return c;
}

const double *kx_GetTableChainNodeLine(kx_OBJ o, int n, int k, int *count, int *columns) {
    if (count) *count = 0;
    if (columns) *columns = 0;
    const TableChain *node = kx_GetObjectTableChainNode(o, n);
    int points = 0;
    const int first = node ? kx_TableChainLineRows(node, k, &points) : -1;
    if (first < 0 || !node->points) return nullptr;
    if (count) *count = points;
    if (columns) *columns = node->columns;
    return node->points + size_t(first) * size_t(node->columns);
}

int kx_AddHermiteContourData(struct TableChain *node) {
    if (!node || node->columns != KX_CONTOUR_STRIDE || !node->points) return 0;
    for (int k = 0; k < node->lines; ++k) {
        int points = 0;
        const int first = kx_TableChainLineRows(node, k, &points);
        if (first >= 0 && points > 0)
            kxi::dv::addHermiteData(node->points + size_t(first) * KX_CONTOUR_STRIDE, points);
    }
    return 1;
}

int kx_TableChainLineToHermite(kx_OBJ o, int node, int line, s_Array *list, s_Array *table) {
    int c = 0, stride = 0;
    const double *rec = kx_GetTableChainNodeLine(o, node, line, &c, &stride);
    if (!rec || c < 1) return 0;
    kx_Redim(list, 1, 0, c - 1);
    kx_Redim(table, 3, 0, c - 1, 0, 1, 1, 3);
    for (int i = 0; i < c; ++i) {
        const double *r = rec + stride * i;
        kx::A1(list, i) = r[5];
        for (int k = 1; k <= 3; ++k) {
            kx::A3(table, i, 0, k) = r[k - 1];
            kx::A3(table, i, 1, k) = r[5 + k];
        }
    }
    return 1;
}

// Contour point lists: circular, the handle pointing at the last node.

ContourPoint *kx_GetContourNode(ContourPoint *list, ContourPoint *buffer) {
    if (!list) {
        kx_Assert("a != NULL", __FILE__, __LINE__);
        return nullptr;
    }
    ContourPoint *first = list->next;
    if (buffer) {
        *buffer = *first;
        buffer->next = nullptr;
    }
    if (first == list) {
        std::free(first);
        return nullptr;
    }
    list->next = first->next;
    std::free(first);
    return list;
}

ContourPoint *kx_AppendContourNode(ContourPoint *list, const ContourPoint *record) {
    auto *n = static_cast<ContourPoint *>(std::malloc(sizeof(ContourPoint)));
    if (!n || !record) {
        std::free(n);
        return nullptr;
    }
    *n = *record;
    if (list) {
        n->next = list->next;
        list->next = n;
    } else {
        n->next = n;
    }
    return n;
}

void kx_FreeContourList(ContourPoint *list) {
    if (!list) return;
    ContourPoint *p = list->next;
    list->next = nullptr;
    while (p) {
        ContourPoint *next = p->next;
        std::free(p);
        p = next;
    }
}

int kx_GetBezierPtsForContour(kx_OBJ contours, int node, int line, s_Array *out) {
    KArray list, table;
    if (!kx_TableChainLineToHermite(contours, node, line, &list, &table)) return 0;
    kx_CurvePtsToBezierPts(&list, &table, out);
    return 1;
}

} // extern "C"
