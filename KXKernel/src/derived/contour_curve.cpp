// The contour curve: the lines of one cut of a contours object joined end to
// end into one curve, oriented by a mirror or surface, parameterised by arc
// length, with tangent breaks at the joints.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <queue>
#include <vector>

#include "base/report_writer.h"
#include "core/work_counts.h"
#include "derived/contours_internal.h"
#include "derived/derived_evaluators.h"
#include "eval/eval_toolkit.h"
#include "kxkernel/access.h"
#include "kxkernel/contours.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"

using namespace kxi;

namespace {

struct LineRef {
    int cut = 0, line = 0, count = 0;
};

// One line of the assembled curve: its Hermite spline as run (reversed when
// run backward, ends at the joints, nodes re-spaced by arc length).
struct Piece {
    KArray list, table;
    double p0 = 0, p1 = 1; // curve parameters of its two ends
};

struct Assembly {
    std::vector<Piece> pieces;
    bool rising = true; // the pieces' ends P[k] never fall
    int code = 0;
    char details[160] = {0};
};

double dist3(const double *a, const double *b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// The greedy matching of the end points of n lines (m = 2n points; the two
// ends of one line are never matched when n > 1): n - 1 times the closest
// pair of points left, the pair first in row then column order among equal
// distances, and both points then leave. dist(i, j) (i < j) is the
// distance, P(e, c) coordinate c (1..3) of point e. False when no pair is
// left before n - 1 are made.
//
// Each point keeps its nearest partner in a heap; a point whose partner
// was taken looks again among the points left. Points are looked for
// along the axis of the widest spread, outward from the point, until the
// distance along that axis alone exceeds the best found. The pairs are
// those of a comparison of all pairs at each step, ties included.
template <class Dist, class Coord>
bool matchEnds(int m, int n, Dist dist, Coord P, std::vector<std::array<int, 2>> &pairs) {
    pairs.clear();
    if (n < 2) return true;
    bool finite = true;
    for (int e = 0; e < m && finite; ++e)
        for (int c = 1; c <= 3; ++c)
            finite = finite && std::isfinite(P(e, c));
    auto usable = [&](int i, int j) { return i != j && i / 2 != j / 2; };
    uint64_t work = 0;
    if (!finite) {
        // Points at infinity or not numbers: every pair compared at each
        // step (distances that are not numbers never match).
        std::vector<char> used(static_cast<size_t>(m), 0);
        for (int k = 0; k < n - 1; ++k) {
            int bi = -1, bj = -1;
            double best = 0;
            for (int i = 0; i < m; ++i)
                for (int j = i + 1; j < m; ++j) {
                    ++work;
                    if (used[size_t(i)] || used[size_t(j)] || !usable(i, j)) continue;
                    const double d = dist(i, j);
                    if (d >= 0 && (bi < 0 || d < best)) best = d, bi = i, bj = j;
                }
            if (bi < 0) break;
            used[size_t(bi)] = used[size_t(bj)] = 1;
            pairs.push_back({bi, bj});
        }
        countWork(KXW_CONTOUR_JOIN_STEPS, work);
        return int(pairs.size()) == n - 1;
    }
    int axis = 1;
    double spread[4] = {0, 0, 0, 0};
    for (int c = 1; c <= 3; ++c) {
        double lo = P(0, c), hi = lo;
        for (int e = 1; e < m; ++e)
            lo = std::min(lo, P(e, c)), hi = std::max(hi, P(e, c));
        spread[c] = hi - lo;
        if (spread[c] > spread[axis]) axis = c;
    }
    const size_t ms = static_cast<size_t>(m);
    std::vector<int> sorted(ms), at(ms), prev(ms), next(ms);
    for (int e = 0; e < m; ++e)
        sorted[size_t(e)] = e;
    std::sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        const double pa = P(a, axis), pb = P(b, axis);
        return pa < pb || (pa == pb && a < b);
    });
    for (int k = 0; k < m; ++k) {
        at[size_t(sorted[size_t(k)])] = k;
        prev[size_t(k)] = k - 1;
        next[size_t(k)] = k + 1 < m ? k + 1 : -1;
    }
    struct Cand {
        double d;
        int i, j, owner; // the pair (i < j) and the point it was found for
        bool operator>(const Cand &o) const {
            if (d != o.d) return d > o.d;
            if (i != o.i) return i > o.i;
            return j > o.j;
        }
    };
    // The nearest partner left of point a: false when there is none.
    auto nearest = [&](int a, Cand &best) {
        bool found = false;
        const double x = P(a, axis);
        for (int dir = 0; dir < 2; ++dir)
            for (int k = dir ? next[size_t(at[size_t(a)])] : prev[size_t(at[size_t(a)])]; k >= 0;
                 k = dir ? next[size_t(k)] : prev[size_t(k)]) {
                ++work;
                const int b = sorted[size_t(k)];
                // Beyond this the distance along the axis alone is larger
                // than the best (with a margin for rounding and underflow).
                if (found && std::fabs(P(b, axis) - x) > best.d * (1 + 1e-9) + 1e-150) break;
                if (!usable(a, b)) continue;
                const int i = std::min(a, b), j = std::max(a, b);
                const Cand c{dist(i, j), i, j, a};
                if (!found || best > c) best = c, found = true;
            }
        return found;
    };
    std::priority_queue<Cand, std::vector<Cand>, std::greater<Cand>> heap;
    for (int a = 0; a < m; ++a) {
        Cand c{};
        if (nearest(a, c)) heap.push(c);
    }
    std::vector<char> used(static_cast<size_t>(m), 0);
    auto leave = [&](int e) {
        used[size_t(e)] = 1;
        const int k = at[size_t(e)];
        if (prev[size_t(k)] >= 0) next[size_t(prev[size_t(k)])] = next[size_t(k)];
        if (next[size_t(k)] >= 0) prev[size_t(next[size_t(k)])] = prev[size_t(k)];
    };
    while (int(pairs.size()) < n - 1 && !heap.empty()) {
        const Cand c = heap.top();
        heap.pop();
        ++work;
        if (used[size_t(c.i)] || used[size_t(c.j)]) {
            Cand again{};
            if (!used[size_t(c.owner)] && nearest(c.owner, again)) heap.push(again);
            continue;
        }
        leave(c.i);
        leave(c.j);
        pairs.push_back({c.i, c.j});
    }
    countWork(KXW_CONTOUR_JOIN_STEPS, work);
    return int(pairs.size()) == n - 1;
}

// Builds the assembled curve of the object: 0 or an error code (details
// written for 354).
int assemble(kx_OBJ o, Assembly &as) {
    kx_OBJ contours = supportOf(o, 1);
    if (!contours || kx_IsSystemObject(contours) || !dv::isContoursType(kx_GetObjectType(contours)) ||
        !kx_ForceValidTable(contours))
        return kx_ReportSupportError(o, contours);
    const int type = intOf(o, 2), index = intOf(o, 3);
    int first = intOf(contours, 0), last = intOf(contours, 1);
    if (first > last) std::swap(first, last);
    if (index < first || index > last) return KX_ERR_CONTOURCURV_INDEX_RANGE;

    ImplicitSurface imp{};
    kx_OBJ mirror = supportOf(o, 2);
    if (!mirror) mirror = kx_DEFAULTOBJECT;
    int rc = kx_MakeImplicitSurface(mirror, &imp);
    if (rc == KX_ERR_SUPPORT_IN_ERROR) return kx_ReportSupportError(o, mirror);
    if (rc) return rc;

    double logTol = -3;
    if (readPlainReal(o, 0, &logTol) != 0) logTol = -3;
    const double tol = std::pow(10.0, logTol);

    // The lines of the cut with at least two points and their ends.
    std::vector<LineRef> lines;
    const int cuts = kx_GetTableChainNumNodes(contours);
    for (int c = 0; c < cuts; ++c) {
        const TableChain *node = kx_GetObjectTableChainNode(contours, c);
        if (!node || node->level != index) continue;
        for (int l = 0; l < node->lines; ++l) {
            int cnt = 0, stride = 0;
            if (kx_GetTableChainNodeLine(contours, c, l, &cnt, &stride) && cnt >= 2)
                lines.push_back({c, l, cnt});
        }
    }
    if (lines.empty()) return KX_ERR_CONTOURCURV_NO_INTERSECTIONS;
    const int n = int(lines.size());
    KArray ends;
    kx_Redim(&ends, 2, 0, 2 * n - 1, 1, 3);
    for (int k = 0; k < n; ++k) {
        int cnt = 0, stride = 0;
        const double *r =
            kx_GetTableChainNodeLine(contours, lines[size_t(k)].cut, lines[size_t(k)].line, &cnt, &stride);
        for (int c = 1; c <= 3; ++c) {
            kx::A2(&ends, 2 * k, c) = r[c - 1];
            kx::A2(&ends, 2 * k + 1, c) = r[stride * (cnt - 1) + c - 1];
        }
    }
    SDAI order{0, nullptr};
    double gap = 0;
    int row = 0;
    rc = kx_ChainContourLines(&ends, tol, &order, &gap, &row);
    std::vector<int> ord;
    for (int k = 0; k < kx_GetSizeSDAI(&order); ++k)
        ord.push_back(kx_GetAtSDAI(&order, k));
    kx_RedimSDAI(&order, 0);
    if (rc == KX_ERR_CONTOURCURV_CUTS_NOT_JOINED) {
        const int places = std::clamp(kx_GetModelPlaces(kx_GetObjectModel(o)), 0, 15);
        // "%d %6.3f %6.3f %.*f %.*f %.*f" in the C locale, whatever the process's.
        kxi::ReportWriter w;
        w.integer(19).text(" ").fixed(gap > 0 ? std::log10(gap) : 0.0, 3, 6).text(" ").fixed(logTol, 3, 6);
        for (int c = 1; c <= 3; ++c)
            w.text(" ").fixed(kx::A2(&ends, row, c), places);
        std::snprintf(as.details, sizeof as.details, "%s", w.str().c_str());
    }
    if (rc) return rc;

    // Ends of the chain as run.
    auto endOf = [&](int signedLine, bool exitEnd, double p[3]) {
        const int k = std::abs(signedLine) - 1;
        const bool forward = signedLine > 0;
        const int r = (forward == exitEnd) ? 2 * k + 1 : 2 * k;
        for (int c = 0; c < 3; ++c)
            p[c] = kx::A2(&ends, r, c + 1);
    };
    double a[3], b[3], fa = 0, fb = 0;
    endOf(ord.front(), false, a);
    endOf(ord.back(), true, b);
    if (kx_EvalImplicitSurface(&imp, a, &fa) != 0 || kx_EvalImplicitSurface(&imp, b, &fb) != 0)
        return KX_ERR_CONTOURCURV_NOT_ORIENTED;
    if ((type == 0 && fb < fa) || (type == 1 && fb > fa)) {
        std::reverse(ord.begin(), ord.end());
        for (int &v : ord)
            v = -v;
    }

    // Joint points: the midpoints of the meeting ends.
    std::vector<std::array<double, 3>> joints(size_t(n + 1));
    endOf(ord.front(), false, joints[0].data());
    endOf(ord.back(), true, joints[size_t(n)].data());
    for (int k = 1; k < n; ++k) {
        double e[3], s[3];
        endOf(ord[size_t(k - 1)], true, e);
        endOf(ord[size_t(k)], false, s);
        for (int c = 0; c < 3; ++c)
            joints[size_t(k)][size_t(c)] = 0.5 * (e[c] + s[c]);
    }

    as.pieces = std::vector<Piece>(size_t(n));
    std::vector<double> lengths(size_t(n), 0.0);
    for (int k = 0; k < n; ++k) {
        const LineRef &L = lines[size_t(std::abs(ord[size_t(k)]) - 1)];
        Piece &pc = as.pieces[size_t(k)];
        if (!kx_TableChainLineToHermite(contours, L.cut, L.line, &pc.list, &pc.table))
            return KX_ERR_PROGRAM_MATH;
        const int m = pc.list.a.upper[0];
        const bool forward = ord[size_t(k)] > 0;
        // The ends that meet the joints, before any reversal.
        const std::array<double, 3> &js = forward ? joints[size_t(k)] : joints[size_t(k + 1)];
        const std::array<double, 3> &je = forward ? joints[size_t(k + 1)] : joints[size_t(k)];
        for (int c = 1; c <= 3; ++c) {
            kx::A3(&pc.table, 0, 0, c) = js[size_t(c - 1)];
            kx::A3(&pc.table, m, 0, c) = je[size_t(c - 1)];
        }
        if (!forward) kx_ReverseHermiteTable(&pc.list, &pc.table);
        KArray spaced;
        kx_Redim(&spaced, 3, 0, m, 0, 1, 1, 3);
        kx_HermiteByArcLength(&pc.list, &pc.table, &pc.list, 1, &spaced, &lengths[size_t(k)]);
        kx_Redim(&pc.table, 0);
        kx_Redim(&pc.table, 3, 0, m, 0, 1, 1, 3);
        for (int i = 0; i <= m; ++i)
            for (int d = 0; d <= 1; ++d)
                for (int c = 1; c <= 3; ++c)
                    kx::A3(&pc.table, i, d, c) = kx::A3(&spaced, i, d, c);
    }
    double total = 0;
    for (double l : lengths)
        total += l;
    double acc = 0;
    for (int k = 0; k < n; ++k) {
        as.pieces[size_t(k)].p0 = k == 0 ? 0.0 : as.pieces[size_t(k - 1)].p1;
        acc += lengths[size_t(k)];
        as.pieces[size_t(k)].p1 =
            (k == n - 1 || !(total > 0)) ? (k == n - 1 ? 1.0 : double(k + 1) / n) : acc / total;
        if (!(as.pieces[size_t(k)].p1 >= as.pieces[size_t(k)].p0)) as.rising = false;
    }
    return 0;
}

// Point and derivative of the piece at the curve parameter t.
void piecePoint(const Piece &pc, double t, double p[3], double d[3]) {
    const double h = pc.p1 - pc.p0;
    const double s = h > 0 ? (t - pc.p0) / h : 0.0;
    int brk = 0;
    double dd[3] = {0, 0, 0};
    kx_HermiteTablePoint(&pc.list.a, &pc.table.a, 0, s, p, dd, &brk);
    for (int c = 0; c < 3; ++c)
        d[c] = h > 0 ? dd[c] / h : 0.0;
}

// The piece that serves t: P[k-1] < t <= P[k], t <= 0 the first, t >= 1 the last.
// The first piece with t <= P[k]: found by halving when the ends rise along
// the pieces (always, unless a length was not a number).
const Piece &pieceAt(const Assembly &as, double t) {
    if (!as.rising) {
        for (const Piece &pc : as.pieces)
            if (t <= pc.p1) return pc;
        return as.pieces.back();
    }
    if (std::isnan(t)) return as.pieces.back();
    const auto it = std::partition_point(as.pieces.begin(), as.pieces.end(),
                                         [t](const Piece &pc) { return !(t <= pc.p1); });
    return it == as.pieces.end() ? as.pieces.back() : *it;
}

} // namespace

extern "C" {

int kx_FindMatchEntry(const s_Array *m, int value, int *row, int *column) {
    for (int r = m->lower[0]; r <= m->upper[0]; ++r)
        for (int c = 0; c <= 1; ++c)
            if (int(kx::A2(m, r, c)) == value) {
                if (row) *row = r;
                if (column) *column = c;
                return 1;
            }
    return 0;
}

int kx_ChainContourLines(const s_Array *ends, double tol, SDAI *order, double *gap, int *row) {
    kx_RedimSDAI(order, 0);
    const int m = ends->upper[0] - ends->lower[0] + 1, n = m / 2, lo = ends->lower[0];
    if (gap) *gap = 0;
    if (row) *row = lo;
    if (n < 1) return KX_ERR_CONTOURCURV_CUTS_NOT_ASSEMBLED;
    auto P = [&](int e, int c) { return kx::A2(ends, lo + e, c); };
    auto dist = [&](int i, int j) {
        const double a[3] = {P(i, 1), P(i, 2), P(i, 3)}, b[3] = {P(j, 1), P(j, 2), P(j, 3)};
        return dist3(a, b);
    };
    // The n - 1 matches, each the closest pair of end points left (the
    // first in row then column order among equal distances).
    std::vector<std::array<int, 2>> pairs;
    double lastGap = 0;
    int lastRow = 0;
    if (!matchEnds(m, n, dist, [&](int e, int c) { return P(e, c); }, pairs)) {
        return KX_ERR_CONTOURCURV_CUTS_NOT_ASSEMBLED;
    }
    // End point e is line e/2 + 1: positive for its end, negative for its start.
    auto sign = [](int e) { return (e % 2 ? 1 : -1) * (e / 2 + 1); };
    KArray matches;
    kx_Redim(&matches, 2, 0, std::max(n - 2, 0), 0, 1);
    // Where each signed end number stands among the matches (each end is
    // matched once at most).
    std::vector<std::array<int, 2>> where(size_t(2 * n + 1), {-1, -1});
    for (int k = 0; k < int(pairs.size()); ++k) {
        const auto [bi, bj] = pairs[size_t(k)];
        kx::A2(&matches, k, 0) = sign(bi);
        kx::A2(&matches, k, 1) = sign(bj);
        where[size_t(sign(bi) + n)] = {k, 0};
        where[size_t(sign(bj) + n)] = {k, 1};
        lastGap = dist(bi, bj);
        lastRow = bi;
    }
    if (gap) *gap = lastGap;
    if (row) *row = lo + lastRow;
    auto findMatch = [&](int value, int *r, int *c) {
        if (value < -n || value > n) return false;
        const std::array<int, 2> &w = where[size_t(value + n)];
        if (w[0] < 0) return false;
        *r = w[0];
        *c = w[1];
        return true;
    };

    // Assemble from the first line met only once.
    std::vector<int> ord;
    if (n == 1) {
        ord.push_back(1);
    } else {
        int start = 0, allTwo = 1;
        for (int v = 1; v <= n; ++v) {
            const int count = (where[size_t(n + v)][0] >= 0) + (where[size_t(n - v)][0] >= 0);
            if (count < 1 || count > 2) return KX_ERR_CONTOURCURV_CUTS_NOT_ASSEMBLED;
            if (count == 1 && !start) start = v;
            if (count != 2) allTwo = 0;
        }
        if (allTwo) return KX_ERR_CONTOURCURV_CLOSED_CONTOUR;
        int r = 0, c = 0;
        if (!findMatch(start, &r, &c)) findMatch(-start, &r, &c);
        ord.push_back(int(kx::A2(&matches, r, c)));
        int other = int(kx::A2(&matches, r, 1 - c));
        ord.push_back(-other);
        while (int(ord.size()) < n) {
            if (!findMatch(-other, &r, &c))
                return KX_ERR_CONTOURCURV_CUTS_NOT_ASSEMBLED;
            other = int(kx::A2(&matches, r, 1 - c));
            ord.push_back(-other);
        }
    }
    for (int v : ord)
        kx_AppendToSDAI(order, v);
    // A chain whose free ends meet is a closed loop: it has no start.
    const int f = std::abs(ord.front()) - 1, l = std::abs(ord.back()) - 1;
    const int fe = ord.front() > 0 ? 2 * f : 2 * f + 1, le = ord.back() > 0 ? 2 * l + 1 : 2 * l;
    if (dist(fe, le) <= tol) return KX_ERR_CONTOURCURV_CLOSED_CONTOUR;
    if (lastGap > tol) return KX_ERR_CONTOURCURV_CUTS_NOT_JOINED;
    return 0;
}

int kx_EvalContourCurv(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    if (!o || kx_IsSystemObject(o)) return 0;
    Assembly as;
    const int rc = assemble(o, as);
    if (rc) {
        if (evaluating(o)) {
            kx_SetObjectError(o, rc);
            if (as.details[0]) kx_SetObjectErrorDetails(o, as.details);
        }
        return 0;
    }
    const double h = 1e-6;
    for (int i = params->lower[0]; i <= params->upper[0]; ++i) {
        const double t = kx::A1(params, i);
        const Piece &pc = pieceAt(as, t);
        double p[3], d[3];
        piecePoint(pc, t, p, d);
        dv::setRow(out, i, 0, p);
        if (nd >= 1) dv::setRow(out, i, 1, d);
        if (nd >= 2) {
            double pa[3], da[3], pb[3], db[3], dd[3];
            piecePoint(pc, t - h, pa, da);
            piecePoint(pc, t + h, pb, db);
            for (int c = 0; c < 3; ++c)
                dd[c] = (db[c] - da[c]) / (2 * h);
            dv::setRow(out, i, 2, dd);
        }
        for (int r = 3; r <= nd; ++r) {
            const double z[3] = {0, 0, 0};
            dv::setRow(out, i, r, z);
        }
    }
    if (evaluating(o))
        for (size_t k = 0; k + 1 < as.pieces.size(); ++k) {
            const Piece &a = as.pieces[k], &b = as.pieces[k + 1];
            s_Break br{};
            br.t = a.p1;
            br.order = 1;
            br.dim = 3;
            double pb[3];
            piecePoint(a, a.p1, br.value, br.left);
            piecePoint(b, a.p1, pb, br.right);
            kx_AppendCurveBreak(o, &br);
        }
    return 1;
}

} // extern "C"
