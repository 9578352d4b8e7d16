// Patchwise refinement fit of a surface: the parameter square is cut into
// patches at the breaklines, each patch starts as one Bezier patch fitted
// by end-fixed least squares at its own sample parameters, and the worst
// strip of patches gains one knot at a time (placed by the knot density of
// the fitted shape) until the area-weighted deviation meets the tolerance or
// the control-point caps are reached. The surface itself is reached through
// an evaluation callback, so this part needs no model.
#include "base/report_writer.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/fit.h"
#include "kxkernel/solvers.h"
#include "math/work_progress.h"
#include "nurbs/nurbs_fit_lsq.h"
#include "nurbs/nurbs_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using kx::nurbs::BasisRows;
using kx::nurbs::EndFixedLSQ;

namespace {

// End-fixed fit of a line of samples at given parameters t[0..L-1].
struct ParamLineFit {
    // Here m is the number of control points, k the order and L the number of samples. The struct
    // is set up once and then applied to many lines of data, because the basis rows and the
    // factored system depend only on knots and parameters, not on the sampled values.
    int m = 0, k = 0, L = 0;
    bool linear = false;
    BasisRows basis;
    EndFixedLSQ lsq;
    bool setup(int m_, int k_, const std::vector<double> &knots, const std::vector<double> &t) {
        m = m_;
        k = k_;
        L = int(t.size());
        linear = m < 3 || L < 3;
        // With both ends fixed, two control points leave nothing to solve, so out[0] and out[m -
        // 1] are the whole answer. Having fewer than three samples also leads here, and then a
        // request for more than two points returns false because no interior sample could
        // determine them.
        if (linear) {
            // The linear pair on the patch's parameter interval.
            basis.m = 2;
            basis.k = 2;
            basis.first.assign(size_t(L), 1);
            basis.vals.clear();
            const double t0 = t.front(), t1 = t.back();
            for (double x : t) {
                const double f = t1 > t0 ? (x - t0) / (t1 - t0) : 0.0;
                basis.vals.push_back(1 - f);
                basis.vals.push_back(f);
            }
            return m == 2;
        }
        s_Array kn;
        kx_InitializeArray(&kn, kx_ARRAY_REAL);
        kx_Redim(&kn, 1, 1, int(knots.size()));
        std::copy(knots.begin(), knots.end(), static_cast<double *>(kn.data));
        basis.build(m, k, &kn, t.data(), L);
        kx_Redim(&kn, 0);
        // Rows 0 and L - 1 stay out of the system, since the end control points are set straight
        // from those samples. Only the interior rows decide the m - 2 inner points.
        std::vector<int> rows;
        for (int r = 1; r < L - 1; ++r)
            rows.push_back(r);
        return lsq.factor(basis, rows);
    }
    // y maps a 0-based sample index to one coordinate, and out must have room for m values. The
    // first and last samples are reproduced exactly, while the solver writes the points between
    // them from out + 1 on.
    template <class Y> void fit(Y y, double *out) const {
        out[0] = y(0);
        out[m - 1] = y(L - 1);
        if (!linear) lsq.solve(y, out[0], out[m - 1], out + 1);
    }
    // Value of the spline at sample r for coefficients that lie s doubles apart starting at c. The
    // stride lets the same code walk along either direction of an interleaved net. Since
    // basis.first counts from 1, the index needs the - 1.
    double at(int r, const double *c, long s) const {
        const double *v = &basis.vals[size_t(r) * basis.k];
        const int f = basis.first[size_t(r)];
        double sum = 0.0;
        for (int q = 0; q < basis.k; ++q)
            if (v[q] != 0.0) sum += v[q] * c[long(f + q - 1) * s];
        return sum;
    }
};

// A fitted patch: orders, counts, knots and the net [nu][nv][3].
struct Patch {
    // nu stays 0 until a fit succeeds, and later code uses that to recognise an unfitted patch.
    int ku = 0, kv = 0, nu = 0, nv = 0;
    std::vector<double> tu, tv, net;
};

// One parameter direction, cut into P strips. Count, sample parameters and knots belong to the
// strip and not to a single patch, so patches side by side in a strip agree along their common
// border and can be joined. For a strip p, knots[p] holds order + count[p] values.
struct Dir {
    int order = 0, P = 0;
    std::vector<double> brk; // [0..P]
    std::vector<int> count;  // per patch strip
    std::vector<std::vector<double>> params, knots;
    double width(int p) const { return brk[size_t(p + 1)] - brk[size_t(p)]; }
};

// The fit state; copying it copies every member.
struct State {
    // d[0] is the u direction and d[1] the v direction; per-patch vectors are indexed through idx,
    // with v running fastest.
    Dir d[2];
    std::vector<std::vector<double>> pts; // per patch: [u params][v params][3]
    std::vector<Patch> fits;
    // dev holds the rms distance of a patch, colDev has one entry per u strip and rowDev one per v
    // strip. The last two and overall are derived from dev by updateDeviations and are stale until
    // it runs.
    std::vector<double> dev, colDev, rowDev;
    std::vector<int> flag; // 1 needs fitting, 2 fitted
    double overall = 0.0;
    int idx(int i, int j) const { return i * d[1].P + j; }
};

struct Ctx {
    kx_SurfaceGridFn eval;
    void *user;
};

// Samples patch (i, j) of the state; false when the evaluator fails.
bool samplePatch(const Ctx &cx, State &S, int i, int j) {
    const std::vector<double> &pu = S.d[0].params[size_t(i)], &pv = S.d[1].params[size_t(j)];
    s_Array u, v, out;
    kx_InitializeArray(&u, kx_ARRAY_REAL);
    kx_InitializeArray(&v, kx_ARRAY_REAL);
    kx_InitializeArray(&out, kx_ARRAY_REAL);
    // The parameter arrays count from 0 and the coordinates from 1 to 3. The copy below reads the
    // result as one contiguous block with u slowest and the coordinate fastest, which is the
    // layout fitPatch indexes.
    bool ok = kx_Redim(&u, 1, 0, int(pu.size()) - 1) == 0 && kx_Redim(&v, 1, 0, int(pv.size()) - 1) == 0 &&
              kx_Redim(&out, 3, 0, int(pu.size()) - 1, 0, int(pv.size()) - 1, 1, 3) == 0;
    if (ok) {
        std::copy(pu.begin(), pu.end(), static_cast<double *>(u.data));
        std::copy(pv.begin(), pv.end(), static_cast<double *>(v.data));
        ok = cx.eval(cx.user, &u, &v, &out) == 0;
    }
    if (ok) {
        const double *o = static_cast<const double *>(out.data);
        S.pts[size_t(S.idx(i, j))].assign(o, o + pu.size() * pv.size() * 3);
        S.flag[size_t(S.idx(i, j))] = 1;
    }
    // Reached on success and failure alike, so the three arrays are released either way. The
    // stored points are replaced only after a successful evaluation.
    kx_Redim(&u, 0);
    kx_Redim(&v, 0);
    kx_Redim(&out, 0);
    return ok;
}

// Each thread has its own trace file, so switching tracing on affects only fits run on the same
// thread. Null means no trace.
thread_local std::FILE *g_trace = nullptr;

void toSurface(int ku, int kv, int nu, int nv, const std::vector<double> &tu, const std::vector<double> &tv,
               const std::vector<double> &net, NURBSurface *s);

// A row of basis values: the parameter, then every basis function's value.
void traceBasis(kxi::ReportWriter &w, const ParamLineFit &f, const std::vector<double> &t, bool numbered) {
    const int m = f.basis.m, k = f.basis.k;
    for (int r = 0; r < f.L; ++r) {
        if (numbered) w.integer(r, 3).text(" ");
        w.fixed(t[size_t(r)], 4, 7).text("  ");
        const int first = f.basis.first[size_t(r)];
        // Only k values per row are stored, so the others are printed as 0. With m = 6, k = 4 and
        // first = 2, functions 2 to 5 come from vals while 1 and 6 print as zero.
        for (int q = 1; q <= m; ++q) {
            const int at = q - first;
            const double value = at >= 0 && at < k ? f.basis.vals[size_t(r) * size_t(k) + size_t(at)] : 0.0;
            w.fixed(value, 4, 7).text(" ");
        }
        w.endLine();
    }
}

// The trace of one patch fit: the v basis, the v control points of every
// row of samples, the u basis and the fitted patch.
void tracePatch(const ParamLineFit &fu, const ParamLineFit &fv, const std::vector<double> &pu,
                const std::vector<double> &pv, const std::vector<double> &Q, const Patch &out) {
    kxi::ReportWriter w(g_trace);
    w.text("bsv:").endLine();
    traceBasis(w, fv, pv, true);
    w.text("xs:").endLine();
    for (int a = 0; a < fu.L; ++a) {
        w.text("i = ").integer(a).endLine();
        for (int s = 0; s < out.nv; ++s) {
            w.integer(s, 2).text("  ");
            for (int c = 0; c < 3; ++c)
                w.fixed(Q[(size_t(a) * size_t(out.nv) + size_t(s)) * 3 + size_t(c)], 3, 7).text(" ");
            w.endLine();
        }
    }
    w.text("bsu:").endLine();
    traceBasis(w, fu, pu, false);
    w.endLine().text("pNurb:").endLine();
    // The dump below writes to the same FILE directly, so the writer's text has to go out first to
    // keep the trace in order.
    w.flush();
    NURBSurface s;
    toSurface(out.ku, out.kv, out.nu, out.nv, out.tu, out.tv, out.net, &s);
    kx_DumpNURBSurface(g_trace, &s);
    kx_DeallocateNURBSurface(&s);
}

// Least squares of one patch at its sample parameters: along v for every
// row of samples, then along u for every column of v control points.
// False when a system is singular.
bool fitPatch(int ku, int kv, int nu, int nv, const std::vector<double> &tu, const std::vector<double> &tv,
              const std::vector<double> &pu, const std::vector<double> &pv, const std::vector<double> &pts,
              Patch &out, double *rms) {
    // The ends are fixed in both sweeps, so the border control points depend only on the samples
    // along that border and the knots and parameters of its direction. Two neighbouring patches
    // fitted from the same border samples therefore get the same border points, which the join
    // relies on.
    ParamLineFit fu, fv;
    if (!fv.setup(nv, kv, tv, pv) || !fu.setup(nu, ku, tu, pu)) return false;
    const int Lu = int(pu.size()), Lv = int(pv.size());
    std::vector<double> Q(size_t(Lu) * nv * 3), net(size_t(nu) * nv * 3), line(size_t(std::max(nu, nv)));
    // First sweep: the Lv samples of a row become nv control points, so Q has Lu rows of nv points
    // with three coordinates.
    for (int a = 0; a < Lu; ++a)
        for (int c = 0; c < 3; ++c) {
            fv.fit([&](int b) { return pts[(size_t(a) * Lv + size_t(b)) * 3 + size_t(c)]; }, line.data());
            for (int s = 0; s < nv; ++s)
                Q[(size_t(a) * nv + size_t(s)) * 3 + size_t(c)] = line[size_t(s)];
        }
    // Second sweep: the Lu values in a column of Q are treated as data along u and reduce to nu
    // control points.
    for (int s = 0; s < nv; ++s)
        for (int c = 0; c < 3; ++c) {
            fu.fit([&](int a) { return Q[(size_t(a) * nv + size_t(s)) * 3 + size_t(c)]; }, line.data());
            for (int r = 0; r < nu; ++r)
                net[(size_t(r) * nv + size_t(s)) * 3 + size_t(c)] = line[size_t(r)];
        }
    double total = 0.0;
    std::vector<double> row(size_t(nv) * 3);
    for (int a = 0; a < Lu; ++a) {
        // Collapsing the net along u first gives the nv control points of the curve at sample a.
        // That curve is then evaluated at the Lv parameters, which is cheaper than summing over
        // both directions for each point.
        for (int s = 0; s < nv; ++s)
            for (int c = 0; c < 3; ++c)
                row[size_t(s) * 3 + size_t(c)] = fu.at(a, &net[size_t(s) * 3 + size_t(c)], long(nv) * 3);
        for (int b = 0; b < Lv; ++b)
            for (int c = 0; c < 3; ++c) {
                const double e =
                    fv.at(b, &row[size_t(c)], 3) - pts[(size_t(a) * Lv + size_t(b)) * 3 + size_t(c)];
                total += e * e;
            }
    }
    out.ku = ku;
    out.kv = kv;
    out.nu = nu;
    out.nv = nv;
    out.tu = tu;
    out.tv = tv;
    out.net = std::move(net);
    // The squares of the three coordinates are summed but the division is by the number of points,
    // so this is the rms of the distance and not of a single coordinate.
    if (rms) *rms = std::sqrt(total / (double(Lu) * Lv));
    if (g_trace) tracePatch(fu, fv, pu, pv, Q, out);
    return true;
}

// Column (u strip) and row (v strip) deviations and the overall one, from the
// per-patch deviations weighted by the patch widths.
void updateDeviations(State &S) {
    // A strip's value is weighted only by the widths across it, so a narrow strip with a large
    // error still ranks high. The overall value includes both widths. With u strips of width 0.25
    // and 0.75, one v strip and deviations 0.4 and 0, colDev is 0.4 and 0, while rowDev and
    // overall are sqrt(0.25 * 0.16) = 0.2.
    const int Pu = S.d[0].P, Pv = S.d[1].P;
    S.colDev.assign(size_t(Pu), 0.0);
    S.rowDev.assign(size_t(Pv), 0.0);
    for (int i = 0; i < Pu; ++i) {
        double s = 0.0;
        for (int j = 0; j < Pv; ++j)
            s += S.d[1].width(j) * S.dev[size_t(S.idx(i, j))] * S.dev[size_t(S.idx(i, j))];
        S.colDev[size_t(i)] = s > 0.0 ? std::sqrt(s) : 0.0;
    }
    for (int j = 0; j < Pv; ++j) {
        double s = 0.0;
        for (int i = 0; i < Pu; ++i)
            s += S.d[0].width(i) * S.dev[size_t(S.idx(i, j))] * S.dev[size_t(S.idx(i, j))];
        S.rowDev[size_t(j)] = s > 0.0 ? std::sqrt(s) : 0.0;
    }
    double s = 0.0;
    for (int j = 0; j < Pv; ++j)
        s += S.d[1].width(j) * S.rowDev[size_t(j)] * S.rowDev[size_t(j)];
    S.overall = s > 0.0 ? std::sqrt(s) : 0.0;
}

// Fits every patch of strip s in direction dir; a patch whose system is
// singular keeps its previous fit and deviation.
void refitStrip(State &S, int dir, int s) {
    const int other = 1 - dir;
    for (int q = 0; q < S.d[other].P; ++q) {
        const int i = dir == 0 ? s : q, j = dir == 0 ? q : s;
        const int id = S.idx(i, j);
        // The fit goes into a local patch and is moved into the state only on success, so a
        // failure cannot leave a half-written patch behind.
        Patch p;
        double e = 0.0;
        if (fitPatch(S.d[0].order, S.d[1].order, S.d[0].count[size_t(i)], S.d[1].count[size_t(j)],
                     S.d[0].knots[size_t(i)], S.d[1].knots[size_t(j)], S.d[0].params[size_t(i)],
                     S.d[1].params[size_t(j)], S.pts[size_t(id)], p, &e)) {
            S.fits[size_t(id)] = std::move(p);
            S.dev[size_t(id)] = e;
        }
        S.flag[size_t(id)] = 2;
    }
    updateDeviations(S);
}

// Index of the largest entry. The first one wins a tie, and the result is 0 when no entry is above
// zero.
int worst(const std::vector<double> &v) {
    int w = 0;
    double big = 0.0;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] > big) {
            big = v[i];
            w = int(i);
        }
    return w;
}

// Smallest over largest singular value of the basis matrix at the
// parameters; 0 with fewer parameters than basis functions.
double collocationCondition(int k, const std::vector<double> &knots, const std::vector<double> &t) {
    // A clamped or unclamped knot vector of order k has n + k entries, hence n. A result near 1
    // means the parameters determine the coefficients well, and one near 0 means some combination
    // of them is hardly seen by the samples.
    const int n = int(knots.size()) - k, L = int(t.size());
    if (L < n || n < 1) return 0.0;
    s_Array kn, A, w, V;
    for (s_Array *a : {&kn, &A, &w, &V})
        kx_InitializeArray(a, kx_ARRAY_REAL);
    kx_Redim(&kn, 1, 1, int(knots.size()));
    std::copy(knots.begin(), knots.end(), static_cast<double *>(kn.data));
    kx_Redim(&A, 2, 1, L, 1, n);
    kx_ZeroArray(&A);
    BasisRows B;
    B.build(n, k, &kn, t.data(), L);
    // Spreads the k stored values of a row into the full L by n matrix; the remaining entries must
    // already be zero.
    for (int r = 0; r < L; ++r)
        for (int q = 0; q < k; ++q)
            kx::A2(&A, r + 1, B.first[size_t(r)] + q) = B.vals[size_t(r) * k + size_t(q)];
    kx_SVDecomp(&A, &w, &V);
    // Both extremes are searched for, so no ordering of the singular values is assumed.
    double lo = 0.0, hi = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double s = kx::A1(&w, i);
        if (i == 1 || s < lo) lo = s;
        if (i == 1 || s > hi) hi = s;
    }
    for (s_Array *a : {&kn, &A, &w, &V})
        kx_Redim(a, 0);
    return hi > 0.0 ? lo / hi : 0.0;
}

// m + 1 parameters crowding where the knots crowd: the piecewise-linear map
// through (Greville abscissa i, i - 1), divided evenly.
std::vector<double> resampleParams(int k, const std::vector<double> &knots, int m) {
    // Example with k = 2, knots 0, 0, 0.1, 1, 1 and m = 4: the abscissae are 0, 0.1 and 1, the
    // index positions are 0, 0.5, 1, 1.5 and 2, and the parameters become 0, 0.05, 0.1, 0.55 and
    // 1.
    const int n = int(knots.size()) - k;
    std::vector<double> g(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int q = 1; q < k; ++q)
            s += knots[size_t(i + q)];
        g[size_t(i)] = k > 1 ? s / (k - 1) : 0.5 * (knots[size_t(i)] + knots[size_t(i + 1)]);
    }
    std::vector<double> t(size_t(m) + 1);
    for (int j = 0; j <= m; ++j) {
        const double y = double(n - 1) * j / m; // position in the index range
        // The last position equals n - 1, so the index is held at n - 2 and f becomes 1; otherwise
        // g[i + 1] would be read past its end.
        const int i = std::min(int(y), n - 2);
        const double f = y - i;
        t[size_t(j)] = n >= 2 ? g[size_t(i)] + f * (g[size_t(i + 1)] - g[size_t(i)]) : g[0];
    }
    // The ends are set to the exact limits of the knot range, because averaging and interpolation
    // may round and the fit pins its end points to these samples.
    t.front() = knots[size_t(k - 1)];
    t.back() = knots[size_t(n)];
    return t;
}

// One more control point for strip s of direction dir, knots placed by the
// density of the strip's fitted control lines; new samples when the new
// knots leave the old ones badly conditioned. False when the evaluator fails.
bool refineStrip(const Ctx &cx, State &S, int dir, int s) {
    Dir &D = S.d[dir];
    const int k = D.order, c = D.count[size_t(s)];
    PPSpline acc;
    kx_InitializePPSpline(&acc);
    // c points of order k span c - k + 1 knot intervals, so a single Bezier strip starts with one.
    kx::nurbs::resetDensity(&acc, c - k + 1);
    s_Array kn;
    kx_InitializeArray(&kn, kx_ARRAY_REAL);
    kx_Redim(&kn, 1, 1, int(D.knots[size_t(s)].size()));
    std::copy(D.knots[size_t(s)].begin(), D.knots[size_t(s)].end(), static_cast<double *>(kn.data));
    std::vector<double> line(size_t(c) * 3);
    const int other = 1 - dir;
    for (int q = 0; q < S.d[other].P; ++q) {
        const Patch &p = S.fits[size_t(dir == 0 ? S.idx(s, q) : S.idx(q, s))];
        if (p.nu == 0) continue;
        const int lines = dir == 0 ? p.nv : p.nu;
        for (int L = q > 0 ? 1 : 0; L < lines; ++L) {
            for (int a = 0; a < c; ++a)
                for (int e = 0; e < 3; ++e)
                    line[size_t(a) * 3 + size_t(e)] =
                        dir == 0 ? p.net[(size_t(a) * p.nv + size_t(L)) * 3 + size_t(e)]
                                 : p.net[(size_t(L) * p.nv + size_t(a)) * 3 + size_t(e)];
            kx::nurbs::addDensity(k, c, 3, &kn, line.data(), &acc);
        }
    }
    // kn held the old knots for addDensity and is reused here, so this must follow the loop above.
    // It now receives a clamped vector for c + 1 points on the strip's range, whose knots are then
    // placed by the accumulated density.
    kx_ClampedKnotsOnRange(k, c + 1, D.brk[size_t(s)], D.brk[size_t(s + 1)], &kn);
    kx_PlaceKnotsByDensity(&acc, 0, k, c + 1, &kn);
    const double *kp = static_cast<const double *>(kn.data);
    // Knots and count change together, because other code derives the knot vector's length from
    // order + count.
    D.knots[size_t(s)].assign(kp, kp + k + c + 1);
    D.count[size_t(s)] = c + 1;
    kx_Redim(&kn, 0);
    kx_DeallocatePPSpline(&acc);
    for (int q = 0; q < S.d[other].P; ++q)
        S.flag[size_t(dir == 0 ? S.idx(s, q) : S.idx(q, s))] = 1;
    // Old samples are kept while they still determine the new basis well, which saves evaluator
    // calls. Otherwise 4 * (c + 1) + 1 new parameters are taken, for example 21 when the count
    // goes from 4 to 5. The parameters are shared, so the whole strip must be sampled again before
    // it is refitted.
    if (collocationCondition(k, D.knots[size_t(s)], D.params[size_t(s)]) < 0.01) {
        D.params[size_t(s)] = resampleParams(k, D.knots[size_t(s)], 4 * (c + 1));
        for (int q = 0; q < S.d[other].P; ++q)
            if (!samplePatch(cx, S, dir == 0 ? s : q, dir == 0 ? q : s)) return false;
    }
    return true;
}

// Neighbouring strips share one control point. Counts of 4, 5 and 4 join to 13 - 2 = 11.
int joinedCount(const Dir &D) {
    int n = 0;
    for (int c : D.count)
        n += c;
    return n - (D.P - 1);
}

void toSurface(int ku, int kv, int nu, int nv, const std::vector<double> &tu, const std::vector<double> &tv,
               const std::vector<double> &net, NURBSurface *s) {
    // The surface is initialised here, so s may be raw memory but must not already own arrays.
    kx_InitializeNURBSurface(s);
    s->uOrder = ku;
    s->vOrder = kv;
    s->nvu = nu;
    s->nvv = nv;
    kx_Redim(&s->uKnots, 1, 1, int(tu.size()));
    kx_Redim(&s->vKnots, 1, 1, int(tv.size()));
    std::copy(tu.begin(), tu.end(), static_cast<double *>(s->uKnots.data));
    std::copy(tv.begin(), tv.end(), static_cast<double *>(s->vKnots.data));
    kx_Redim(&s->ctrlNet, 3, 1, nu, 1, nv, 0, 3);
    for (int r = 1; r <= nu; ++r)
        for (int q = 1; q <= nv; ++q) {
            // Component 0 is the weight and 1 to 3 are the coordinates. The weights are all 1,
            // which is why unif_wts can be set below.
            kx::A3(&s->ctrlNet, r, q, 0) = 1.0;
            for (int c = 1; c <= 3; ++c)
                kx::A3(&s->ctrlNet, r, q, c) = net[(size_t(r - 1) * nv + size_t(q - 1)) * 3 + size_t(c - 1)];
        }
    s->unif_wts = 1;
    s->unif_knots =
        kx_AreKnotsUniform(ku, nu, 1, 1e-12, &s->uKnots) && kx_AreKnotsUniform(kv, nv, 1, 1e-12, &s->vKnots);
}

} // namespace

// Applies to the calling thread. The file is not closed here and must stay open while fits run
// with it; passing null ends the trace.
void kx::nurbs::SetPatchFitTrace(std::FILE *file) { g_trace = file; }

extern "C" {

// Returns 0 when the tolerance is met. KX_ERR_SPECIFIED_TOLERANCE_NOT_MET still delivers surfaces,
// whereas the other error codes leave results null and nResults 0. The caller owns the malloc'ed
// block and the arrays inside its surfaces.
int kx_SeekNUBSurfFitPatches(kx_SurfaceGridFn eval, void *user, const double *uBreaks,
                             const int *uBreakOrders, int nuBreaks, const double *vBreaks,
                             const int *vBreakOrders, int nvBreaks, double tol, const int order[2],
                             const int cap[2], int join, NURBSurface **results, int *nResults, int *done,
                             double *deviation, double *largest) {
    if (results) *results = nullptr;
    if (nResults) *nResults = 0;
    if (!eval || !order || !cap || !results || !nResults || order[0] < 2 || order[1] < 2 || nuBreaks < 0 ||
        nvBreaks < 0)
        return KX_ERR_BFITCURVE_TOO_LITTLE_DATA;
    const Ctx cx{eval, user};
    State A;
    std::vector<double> queue[2];
    const double *brkIn[2] = {uBreaks, vBreaks};
    const int *ordIn[2] = {uBreakOrders, vBreakOrders};
    const int nIn[2] = {nuBreaks, nvBreaks};
    for (int dir = 0; dir < 2; ++dir) {
        Dir &D = A.d[dir];
        D.order = order[dir];
        // The highest break order accepted: 2 for order 4, and 1 for orders 2 and 3.
        const int level = std::max(order[dir] - 2, 1);
        D.brk.push_back(0.0);
        for (int b = 0; b < nIn[dir]; ++b) {
            const int g = ordIn[dir][b];
            const double x = brkIn[dir][b];
            // Breaks must rise strictly and lie inside (0, 1). One that does not is dropped
            // without an error, so after 0.5 a value of 0.3 is ignored. The negated comparisons
            // also reject NaN.
            if (g > level || !(x > D.brk.back()) || !(x < 1.0)) continue;
            D.brk.push_back(x);
            // Joined patches meet with order - 1 equal knots, and g - 1 of them are queued for
            // removal. For order 4 and g = 2 that is one of three.
            for (int q = 1; q < g; ++q)
                queue[dir].push_back(x);
        }
        D.brk.push_back(1.0);
        D.P = int(D.brk.size()) - 1;
        for (int p = 0; p < D.P; ++p) {
            const int k = D.order;
            // A strip starts with k points, k equal knots at either end and 4 * k + 1 even
            // samples, 17 for order 4.
            D.count.push_back(k);
            std::vector<double> t(size_t(4 * k + 1));
            for (int i = 0; i <= 4 * k; ++i)
                t[size_t(i)] = D.brk[size_t(p)] + D.width(p) * i / (4 * k);
            D.params.push_back(t);
            std::vector<double> kv(size_t(k), D.brk[size_t(p)]);
            kv.insert(kv.end(), size_t(k), D.brk[size_t(p + 1)]);
            D.knots.push_back(kv);
        }
    }
    const int np = A.d[0].P * A.d[1].P;
    A.pts.resize(size_t(np));
    A.fits.resize(size_t(np));
    A.dev.assign(size_t(np), 0.0);
    A.flag.assign(size_t(np), 1);
    for (int i = 0; i < A.d[0].P; ++i)
        for (int j = 0; j < A.d[1].P; ++j)
            if (!samplePatch(cx, A, i, j)) return KX_ERR_SUPPORT_IN_ERROR;
    for (int i = 0; i < A.d[0].P; ++i)
        refitStrip(A, 0, i);
    for (const Patch &p : A.fits)
        if (p.nu == 0) return KX_ERR_BFITCURVE_TOO_LITTLE_DATA; // a first fit failed
    // Each pass refits among the samples of every patch: the samples are
    // the work counted for the host's progress record. A stop gives no fit.
    kxi::ProgressMeter meter(size_t(1) << 16);
    // The negated test treats a deviation equal to tol as not met, as the return value does. With
    // tol 0 the loop runs until the caps or 99 passes end it.
    for (int pass = 0; pass < 99 && !(A.overall < tol); ++pass) {
        size_t samples = 0;
        for (const std::vector<double> &p : A.pts)
            samples += p.size() / 3;
        if (meter.add(samples)) return KX_ERR_EVALUATION_STOPPED;
        // The queued removals are meant to take points away again after the join, so the cap is
        // raised by their number. With a cap of 10 and one queued knot, growth goes on while the
        // joined count is below 11.
        const bool growU = joinedCount(A.d[0]) < cap[0] + int(queue[0].size());
        const bool growV = joinedCount(A.d[1]) < cap[1] + int(queue[1].size());
        if (!growU && !growV) break;
        if (growU && !growV) {
            const int s = worst(A.colDev);
            if (!refineStrip(cx, A, 0, s)) return KX_ERR_SUPPORT_IN_ERROR;
            refitStrip(A, 0, s);
        } else if (growV && !growU) {
            const int s = worst(A.rowDev);
            if (!refineStrip(cx, A, 1, s)) return KX_ERR_SUPPORT_IN_ERROR;
            refitStrip(A, 1, s);
        } else {
            // When both directions may grow, each is tried on its own full copy and the better one
            // survives, so a pass still adds one control point to one strip. The copy has to be
            // made before A is refined. On a tie the u refinement stays.
            State B = A;
            const int su = worst(A.colDev), sv = worst(B.rowDev);
            if (!refineStrip(cx, A, 0, su) || !refineStrip(cx, B, 1, sv)) return KX_ERR_SUPPORT_IN_ERROR;
            refitStrip(A, 0, su);
            refitStrip(B, 1, sv);
            if (B.overall < A.overall) A = std::move(B);
        }
    }
    // This value comes from the separate patch fits and is taken before any knot removal, while
    // largest is measured on the finished joined surface.
    if (deviation) *deviation = A.overall;
    if (largest) largest[0] = largest[1] = largest[2] = 0.0;
    const int ku = A.d[0].order, kv = A.d[1].order;
    if (join) {
        const int Ju = joinedCount(A.d[0]), Jv = joinedCount(A.d[1]);
        std::vector<double> tk[2];
        for (int dir = 0; dir < 2; ++dir) {
            const Dir &D = A.d[dir];
            // Each strip gives its knots from index 1 up to count - 1, so inner breaks end up
            // order - 1 fold. Two Bezier strips of order 4 split at 0.5 give 0 four times, 0.5
            // three times and 1 four times: 11 knots for 7 points.
            tk[dir].push_back(0.0);
            for (int p = 0; p < D.P; ++p)
                tk[dir].insert(tk[dir].end(), D.knots[size_t(p)].begin() + 1,
                               D.knots[size_t(p)].begin() + D.count[size_t(p)]);
            tk[dir].insert(tk[dir].end(), size_t(D.order), 1.0);
        }
        std::vector<double> net(size_t(Ju) * Jv * 3, 0.0);
        int r0 = 0;
        for (int i = 0; i < A.d[0].P; ++i) {
            int c0 = 0;
            for (int j = 0; j < A.d[1].P; ++j) {
                const Patch &p = A.fits[size_t(A.idx(i, j))];
                // The first row or column of a later patch lies on the last one of its predecessor
                // and is skipped. With two strips of 4 points, r0 moves to 3 and the second fills
                // rows 4 to 6.
                for (int a = i > 0 ? 1 : 0; a < p.nu; ++a)
                    for (int b = j > 0 ? 1 : 0; b < p.nv; ++b)
                        for (int c = 0; c < 3; ++c)
                            net[(size_t(r0 + a) * Jv + size_t(c0 + b)) * 3 + size_t(c)] =
                                p.net[(size_t(a) * p.nv + size_t(b)) * 3 + size_t(c)];
                c0 += p.nv - 1;
            }
            r0 += A.d[0].count[size_t(i)] - 1;
        }
        NURBSurface *out = static_cast<NURBSurface *>(std::malloc(sizeof(NURBSurface)));
        if (!out) return KX_ERR_BFITCURVE_TOO_LITTLE_DATA;
        toSurface(ku, kv, Ju, Jv, tk[0], tk[1], net, out);
        // A breakline of break order g keeps order - g knots: the queued
        // removals.
        for (int dir = 0; dir < 2; ++dir)
            for (double x : queue[dir])
                kx_RemoveSurfKnot(out, dir, x, 0.0, nullptr);
        // Checked on an even 33 by 33 grid: largest receives the greatest distance and its u and
        // v. If either evaluation fails the zeros set earlier remain, and the return code is
        // unaffected.
        if (largest) {
            s_Array u, v, ref, fit;
            for (s_Array *a : {&u, &v, &ref, &fit})
                kx_InitializeArray(a, kx_ARRAY_REAL);
            kx_Redim(&u, 1, 0, 32);
            kx_Redim(&v, 1, 0, 32);
            for (int i = 0; i <= 32; ++i)
                kx::A1(&u, i) = kx::A1(&v, i) = i / 32.0;
            kx_Redim(&ref, 3, 0, 32, 0, 32, 1, 3);
            kx_Redim(&fit, 3, 0, 32, 0, 32, 1, 3);
            if (eval(user, &u, &v, &ref) == 0 && kx_NURBSurfEval(out, &u, &v, 0, &fit, nullptr, nullptr) == 0)
                for (int i = 0; i <= 32; ++i)
                    for (int j = 0; j <= 32; ++j) {
                        double s = 0.0;
                        for (int c = 1; c <= 3; ++c) {
                            const double e = kx::A3(&fit, i, j, c) - kx::A3(&ref, i, j, c);
                            s += e * e;
                        }
                        if (std::sqrt(s) > largest[0]) {
                            largest[0] = std::sqrt(s);
                            largest[1] = i / 32.0;
                            largest[2] = j / 32.0;
                        }
                    }
            for (s_Array *a : {&u, &v, &ref, &fit})
                kx_Redim(a, 0);
        }
        *results = out;
        *nResults = 1;
    } else {
        // One block holds all patches in idx order, so the patch at (i, j) is entry i * Pv + j,
        // with Pv the number of v strips.
        NURBSurface *out = static_cast<NURBSurface *>(std::malloc(sizeof(NURBSurface) * size_t(np)));
        if (!out) return KX_ERR_BFITCURVE_TOO_LITTLE_DATA;
        for (int id = 0; id < np; ++id) {
            Patch p = A.fits[size_t(id)];
            // Knots mapped linearly onto [0, 1].
            for (std::vector<double> *t : {&p.tu, &p.tv}) {
                const int k = t == &p.tu ? p.ku : p.kv, n = t == &p.tu ? p.nu : p.nv;
                // The valid range runs from knot k - 1 to knot n. On a patch over [0.25, 0.75], a
                // knot at 0.375 moves to 0.25. Control points need no change, since a linear
                // change of parameter keeps the shape.
                const double a = (*t)[size_t(k - 1)], b = (*t)[size_t(n)];
                for (double &x : *t)
                    x = b > a ? (x - a) / (b - a) : x;
            }
            toSurface(p.ku, p.kv, p.nu, p.nv, p.tu, p.tv, p.net, &out[id]);
        }
        *results = out;
        *nResults = np;
    }
    // Set whenever surfaces are returned, even if the tolerance was missed; the return value tells
    // the two cases apart.
    if (done) *done = 1;
    return A.overall < tol ? 0 : KX_ERR_SPECIFIED_TOLERANCE_NOT_MET;
}

} // extern "C"
