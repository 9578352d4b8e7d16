// IGES reader, NURB pieces of edge curves cut at their vertices: senders
// write an edge's curve whole (a full circle for an arc of it) and bound
// the edge by its start and terminate vertices. A piece is evaluated by de
// Boor's algorithm in homogeneous coordinates and cut by inserting the
// knot of the cut until it occurs degree times, which keeps it exact.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "exchange/iges_reader.h"

namespace kxi {

namespace {

using Piece = Reader::Piece;
using H = std::array<double, 4>; // w x, w y, w z, w

// The knot span of t: the last k in p .. n - 1 with knots[k] <= t.
size_t spanOf(const Piece &pc, double t) {
    const size_t n = pc.w.size();
    size_t k = size_t(pc.p);
    while (k + 1 < n && pc.knots[k + 1] <= t)
        ++k;
    return k;
}

H homogeneous(const Piece &pc, size_t i) {
    const double w = pc.w[i];
    return {w * pc.pts[3 * i], w * pc.pts[3 * i + 1], w * pc.pts[3 * i + 2], w};
}

void pointAt(const Piece &pc, double t, double *out) {
    const size_t p = size_t(pc.p), k = spanOf(pc, t);
    std::vector<H> d(p + 1);
    for (size_t j = 0; j <= p; ++j)
        d[j] = homogeneous(pc, k - p + j);
    for (size_t r = 1; r <= p; ++r)
        for (size_t j = p; j >= r; --j) {
            const size_t i = k - p + j;
            const double den = pc.knots[i + p - r + 1] - pc.knots[i];
            const double al = den > 0 ? (t - pc.knots[i]) / den : 0;
            for (int c = 0; c < 4; ++c)
                d[j][size_t(c)] = (1 - al) * d[j - 1][size_t(c)] + al * d[j][size_t(c)];
        }
    for (int c = 0; c < 3; ++c)
        out[c] = d[p][size_t(c)] / d[p][3];
}

double dist(const double *a, const double *b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// Inserts the knot t (inside the knot range) once.
void insertKnot(Piece &pc, double t) {
    const size_t n = pc.w.size(), p = size_t(pc.p), k = spanOf(pc, t);
    std::vector<H> q(n + 1);
    for (size_t i = 0; i <= n; ++i) {
        if (i + p <= k) {
            q[i] = homogeneous(pc, i);
        } else if (i >= k + 1) {
            q[i] = homogeneous(pc, i - 1);
        } else {
            const double al = (t - pc.knots[i]) / (pc.knots[i + p] - pc.knots[i]);
            const H a = homogeneous(pc, i - 1), b = homogeneous(pc, i);
            for (int c = 0; c < 4; ++c)
                q[i][size_t(c)] = (1 - al) * a[size_t(c)] + al * b[size_t(c)];
        }
    }
    pc.knots.insert(pc.knots.begin() + long(k + 1), t);
    pc.w.resize(n + 1);
    pc.pts.resize(3 * (n + 1));
    for (size_t i = 0; i <= n; ++i) {
        pc.w[i] = q[i][3];
        for (int c = 0; c < 3; ++c)
            pc.pts[3 * i + size_t(c)] = q[i][size_t(c)] / q[i][3];
    }
}

// The part of pc from t on (keepRight) or up to t.
Piece cutAt(const Piece &pc, double t, bool keepRight) {
    Piece q = pc;
    const size_t p = size_t(pc.p);
    for (size_t m = size_t(std::count(q.knots.begin(), q.knots.end(), t)); m < p; ++m)
        insertKnot(q, t);
    const size_t m = size_t(std::lower_bound(q.knots.begin(), q.knots.end(), t) - q.knots.begin());
    Piece out;
    out.p = pc.p;
    if (keepRight) {
        out.knots.push_back(t);
        out.knots.insert(out.knots.end(), q.knots.begin() + long(m), q.knots.end());
        out.w.assign(q.w.begin() + long(m - 1), q.w.end());
        out.pts.assign(q.pts.begin() + long(3 * (m - 1)), q.pts.end());
    } else {
        out.knots.assign(q.knots.begin(), q.knots.begin() + long(m + p));
        out.knots.push_back(t);
        out.w.assign(q.w.begin(), q.w.begin() + long(m));
        out.pts.assign(q.pts.begin(), q.pts.begin() + long(3 * m));
    }
    return out;
}

// The parameter of the point of pc closest to x: the best of a sampling,
// refined by golden sections between its neighbours.
double closestParam(const Piece &pc, const double *x, double *d) {
    const double t0 = pc.knots.front(), t1 = pc.knots.back();
    const int n = 32 * int(pc.w.size());
    auto f = [&](double t) {
        double p[3];
        pointAt(pc, t, p);
        return dist(p, x);
    };
    int best = 0;
    double bd = HUGE_VAL;
    for (int i = 0; i <= n; ++i) {
        const double v = f(t0 + (t1 - t0) * i / n);
        if (v < bd) bd = v, best = i;
    }
    double lo = t0 + (t1 - t0) * std::max(best - 1, 0) / n, hi = t0 + (t1 - t0) * std::min(best + 1, n) / n;
    const double g = (std::sqrt(5.0) - 1) / 2;
    double a = hi - g * (hi - lo), b = lo + g * (hi - lo), fa = f(a), fb = f(b);
    for (int it = 0; it < 100 && hi - lo > 1e-15 * (t1 - t0); ++it) {
        if (fa < fb) {
            hi = b, b = a, fb = fa, a = hi - g * (hi - lo), fa = f(a);
        } else {
            lo = a, a = b, fa = fb, b = lo + g * (hi - lo), fb = f(b);
        }
    }
    double t = (lo + hi) / 2;
    // An end of the piece when it is as close.
    for (double e : {t0, t1})
        if (f(e) <= f(t)) t = e;
    *d = f(t);
    return t;
}

struct At {
    size_t i = 0;
    double t = 0;
};

// The closest place to x on the chain; a place within tol of a piece's
// end (in space) is put at that end, the nearer one in parameter.
At locate(const std::vector<Piece> &chain, const double *x, double tol) {
    At at;
    double best = HUGE_VAL;
    for (size_t i = 0; i < chain.size(); ++i) {
        double d = 0;
        const double t = closestParam(chain[i], x, &d);
        if (d < best) best = d, at = {i, t};
    }
    const Piece &pc = chain[at.i];
    const double k0 = pc.knots.front(), k1 = pc.knots.back();
    double p[3], s[3], e[3];
    pointAt(pc, at.t, p);
    pointAt(pc, k0, s);
    pointAt(pc, k1, e);
    const bool nearS = dist(p, s) <= tol, nearE = dist(p, e) <= tol;
    if (nearS && (!nearE || at.t - k0 <= k1 - at.t))
        at.t = k0;
    else if (nearE)
        at.t = k1;
    return at;
}

// The pieces of the chain from one place to a later one, each piece cut
// where a place lies inside it.
void subChain(const std::vector<Piece> &chain, At from, At to, std::vector<Piece> &out) {
    for (size_t i = from.i; i <= to.i; ++i) {
        Piece pc = chain[i];
        const double k0 = pc.knots.front(), k1 = pc.knots.back();
        const double lo = i == from.i ? from.t : k0, hi = i == to.i ? to.t : k1;
        if (!(hi > lo)) continue; // nothing of this piece
        if (lo > k0) pc = cutAt(pc, lo, true);
        if (hi < k1) pc = cutAt(pc, hi, false);
        out.push_back(std::move(pc));
    }
}

} // namespace

void piecePoint(const Piece &pc, double t, double *out) { pointAt(pc, t, out); }

void trimChain(std::vector<Piece> &chain, const double *a, const double *b, double tol) {
    if (chain.empty()) return;
    for (const Piece &pc : chain)
        if (pc.p < 1 || pc.w.size() < size_t(pc.p + 1) || pc.knots.size() != pc.w.size() + size_t(pc.p) + 1 ||
            !(pc.knots.back() > pc.knots.front()))
            return;
    double s[3], e[3];
    pointAt(chain.front(), chain.front().knots.front(), s);
    pointAt(chain.back(), chain.back().knots.back(), e);
    const bool closed = dist(s, e) <= tol;
    // The curve as written already runs from a to b.
    if (dist(s, a) <= tol && dist(e, b) <= tol) return;
    const At last{chain.size() - 1, chain.back().knots.back()}, first{0, chain.front().knots.front()};
    std::vector<Piece> out;
    if (dist(a, b) <= tol) {
        // A closed edge that starts elsewhere than the curve: run it from a
        // round to a.
        if (!closed) return;
        const At x = locate(chain, a, tol);
        subChain(chain, x, last, out);
        subChain(chain, first, x, out);
    } else {
        const At x = locate(chain, a, tol), y = locate(chain, b, tol);
        const bool ahead = x.i < y.i || (x.i == y.i && x.t < y.t);
        if (ahead) {
            subChain(chain, x, y, out);
        } else if (closed) {
            subChain(chain, x, last, out);
            subChain(chain, first, y, out);
        } else {
            // The edge runs against its curve.
            subChain(chain, y, x, out);
            for (Piece &pc : out)
                reversePiece(pc);
            std::reverse(out.begin(), out.end());
        }
    }
    if (!out.empty()) chain = std::move(out);
}

} // namespace kxi
