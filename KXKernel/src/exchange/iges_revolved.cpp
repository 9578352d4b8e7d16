// IGES reader, faces on the analytic surfaces of revolution: right circular
// cylinders (192), cones (194), spheres (196) and tori (198).
//
// A face gets the exact rational NURB form of its surface: a profile in a
// half-plane of the axis (a line for a cylinder or a cone, a half circle for
// a sphere, a circle for a torus, circles in rational quadratic quarter
// arcs) turned a full turn about the axis in four rational quadratic
// quarter arcs. Its u runs along the profile, its v a full turn from the
// reference direction towards axis x reference. The edges of such faces
// are meridians and parallels, straight lines in (u, v), so their snakes
// lie exactly on the surface (other edges are mapped into (u, v) point by
// point and joined by cubic pieces). A line
// on a seam may lie at either end of the parameter range, and a pole of a
// sphere or the apex of a cone meets a loop at any v: each loop is laid
// out so that its pieces join, and pieces that meet at a pole are joined
// by a line along it.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "exchange/iges_reader.h"
#include "kxkernel/array.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/nurb_forms.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"

namespace kxi {

namespace {

double dot3(const double *x, const double *y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; }

// The parameter in 0..1 of the angle psi (0..n quarter turns) on a chain of
// n rational quadratic quarter arcs with equal knot spans: in each arc,
// tan(b / 2) = tan(pi / 8) (2 t - 1) with b the angle from its middle.
double arcParam(double psi, int n) {
    const double q = M_PI / 2;
    if (!(psi > 0)) psi = 0; // and not a number
    psi = std::min(psi, n * q);
    int k = int(std::floor(psi / q));
    k = std::clamp(k, 0, n - 1);
    const double b = psi - k * q - q / 2;
    const double t = 0.5 * (1 + std::tan(b / 2) / std::tan(M_PI / 8));
    return (k + std::clamp(t, 0.0, 1.0)) / n;
}

// Control points and weights of n quarter arcs of the circle of radius rad
// about (c0, c1) in a plane with axes x and y, from the angle a0: 2n + 1
// points (x, y) and weights.
void quarterArcs(double c0, double c1, double rad, double a0, int n, std::vector<double> &xy,
                 std::vector<double> &w) {
    const double h = std::cos(M_PI / 4);
    for (int k = 0; k <= 2 * n; ++k) {
        const double a = a0 + k * M_PI / 4, rr = k % 2 ? rad / h : rad;
        xy.push_back(c0 + rr * std::cos(a));
        xy.push_back(c1 + rr * std::sin(a));
        w.push_back(k % 2 ? h : 1.0);
    }
}

std::vector<double> quarterKnots(int n) {
    std::vector<double> k(3, 0.0);
    for (int i = 1; i < n; ++i)
        k.insert(k.end(), 2, double(i) / n);
    k.insert(k.end(), 3, 1.0);
    return k;
}

// One surface of revolution: its frame, profile and the maps of model
// points to its parameters.
struct Revolved {
    int type = 0;
    double L[3], a[3], r[3], w[3];
    double R = 0, R2 = 0, slope = 0; // radius (major for a torus), minor radius, cone's dr/dz
    double h0 = 0, h1 = 1;           // a cylinder's or cone's height range
    double tube = 0;                 // a torus's profile angle at u = 0
    // Profile: (rho, z) points, weights, knots, degree.
    std::vector<double> prof, pw, pk;
    int pp = 1;
    bool periodicU() const { return type == 198; }
    // Height, distance from the axis and angle of a model point.
    void cyl(const double *p, double *z, double *rho, double *th) const {
        const double d[3] = {p[0] - L[0], p[1] - L[1], p[2] - L[2]};
        *z = dot3(d, a);
        const double x = dot3(d, r), y = dot3(d, w);
        *rho = std::hypot(x, y);
        *th = std::atan2(y, x);
        if (*th < 0) *th += 2 * M_PI;
    }
    // The profile angle of a sphere (latitude from -pi/2) or of a torus
    // (about the tube's centre, 0..2 pi); the height for the others.
    double profileCoord(double z, double rho) const {
        if (type == 196) return std::atan2(z, rho) + M_PI / 2;
        if (type == 198) {
            double f = std::atan2(z, rho - R) - tube;
            while (f < 0)
                f += 2 * M_PI;
            while (f >= 2 * M_PI)
                f -= 2 * M_PI;
            return f;
        }
        return z;
    }
    double uOf(double c) const {
        if (type == 196) return arcParam(c, 2);
        if (type == 198) return arcParam(c, 4);
        return (c - h0) / (h1 - h0);
    }
    // Whether the surface closes to a point at u.
    bool pole(double u) const {
        if (type == 196) return u < 1e-7 || u > 1 - 1e-7;
        if (type == 194) {
            const double apex = -R / slope;
            return std::fabs(u - (apex - h0) / (h1 - h0)) < 1e-7;
        }
        return false;
    }
};

// A straight line in (u, v), or the ends of a curve in (u, v) (number
// curve of the face's list).
struct UvLine {
    double u0, v0, u1, v1;
    int curve = -1;
};

// A piece of a loop as lines in (u, v); seam tells that the whole piece
// may move a full period in v (seamV) or in u (seamU).
struct UvPiece {
    std::vector<UvLine> lines;
    bool seamV = false, seamU = false;
};

// Places a run of a periodic coordinate from c0 by the sweep d (radians) in
// 0..2 pi: a forward run starts in [0, 2 pi), a backward one in (0, 2 pi];
// a run over the seam is split there. Returns the runs as pairs.
std::vector<std::pair<double, double>> periodicRuns(double c0, double d) {
    const double eps = 1e-9, T = 2 * M_PI;
    std::vector<std::pair<double, double>> out;
    if (d > 0) {
        while (c0 < -eps)
            c0 += T;
        while (c0 >= T - eps)
            c0 -= T;
        c0 = std::max(c0, 0.0);
        const double e = c0 + d;
        if (e > T + eps) {
            out.push_back({c0, T});
            out.push_back({0, e - T});
        } else {
            out.push_back({c0, std::min(e, T)});
        }
    } else {
        while (c0 <= eps)
            c0 += T;
        while (c0 > T + eps)
            c0 -= T;
        c0 = std::min(c0, T);
        const double e = c0 + d;
        if (e < -eps) {
            out.push_back({c0, 0});
            out.push_back({T, e + T});
        } else {
            out.push_back({c0, std::max(e, 0.0)});
        }
    }
    return out;
}

// Unwraps angles so that neighbours differ by at most half a turn.
void unwrap(std::vector<double> &t) {
    for (size_t i = 1; i < t.size(); ++i) {
        while (t[i] - t[i - 1] > M_PI)
            t[i] -= 2 * M_PI;
        while (t[i] - t[i - 1] <= -M_PI)
            t[i] += 2 * M_PI;
    }
}

// The parameter of a periodic angle (any number of turns) on four quarter
// arcs a turn: whole turns added to the parameter of the rest.
double turnParam(double a) {
    const double k = std::floor(a / (2 * M_PI));
    return k + arcParam(a - 2 * M_PI * k, 4);
}

// Another edge on the surface (a plane cutting it aslant): its points
// mapped into (u, v) and joined by cubic pieces with the mapped tangents,
// 256 of them and more where the curve crosses a knot line of the surface
// (where the map's second derivative jumps), as a curve whose ends the
// loop's layout sees. The curve must stay within one turn of the seams.
int curvePiece(const Revolved &s, const Reader::Piece &pc, double tol, std::vector<Reader::Piece> &curves,
               UvPiece *out) {
    const int n = 256;
    const double t0 = pc.knots.front(), t1 = pc.knots.back(), h = 1e-5 * (t1 - t0);
    // Angles round the axis and round the profile (latitude on a sphere,
    // round the tube on a torus); poles and the axis are left out.
    auto angles = [&](double t, double *a) {
        double p[3], z = 0, rho = 0;
        piecePoint(pc, t, p);
        s.cyl(p, &z, &rho, &a[0]);
        a[1] = s.type == 196 ? std::atan2(z, rho) : std::atan2(z, rho - s.R) - s.tube;
        a[2] = z;
        a[3] = rho;
        return rho > tol;
    };
    auto near = [](double x, double ref) { return ref + std::remainder(x - ref, 2 * M_PI); };
    struct Sample {
        double t, a[4];
    };
    std::vector<Sample> smp;
    for (int i = 0; i <= n; ++i) {
        Sample x;
        x.t = t0 + (t1 - t0) * i / n;
        if (!angles(x.t, x.a)) return KX_ERR_UNSUPPORTED_ENTITY_IN_FILE;
        if (i) x.a[0] = near(x.a[0], smp.back().a[0]), x.a[1] = near(x.a[1], smp.back().a[1]);
        smp.push_back(x);
    }
    // Samples where an angle crosses a quarter turn (the knot lines).
    const bool curvedProfile = s.type == 196 || s.type == 198;
    std::vector<Sample> all;
    for (size_t i = 0; i < smp.size(); ++i) {
        all.push_back(smp[i]);
        if (i + 1 == smp.size()) break;
        for (int c = 0; c < (curvedProfile ? 2 : 1); ++c) {
            const double q = M_PI / 2, x0 = smp[i].a[c], x1 = smp[i + 1].a[c];
            const double k0 = std::floor(x0 / q), k1 = std::floor(x1 / q);
            if (k0 == k1) continue;
            const double b = (x1 > x0 ? k1 : k0) * q; // the line crossed
            double lo = smp[i].t, hi = smp[i + 1].t;
            Sample m = smp[i];
            for (int it = 0; it < 60; ++it) {
                m.t = (lo + hi) / 2;
                if (!angles(m.t, m.a)) return KX_ERR_UNSUPPORTED_ENTITY_IN_FILE;
                m.a[0] = near(m.a[0], smp[i].a[0]), m.a[1] = near(m.a[1], smp[i].a[1]);
                if ((m.a[c] < b) == (x0 < b))
                    lo = m.t;
                else
                    hi = m.t;
            }
            if (m.t > all.back().t && m.t < smp[i + 1].t) all.push_back(m);
        }
    }
    std::sort(all.begin(), all.end(), [](const Sample &x, const Sample &y) { return x.t < y.t; });
    // Whole turns that bring the angles into 0 .. 2 pi.
    auto shift = [&](int c, double *k) {
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (const Sample &x : all)
            lo = std::min(lo, x.a[c]), hi = std::max(hi, x.a[c]);
        if (hi - lo > 2 * M_PI + 1e-9) return false;
        *k = -std::floor((lo + 1e-9) / (2 * M_PI));
        for (Sample &x : all)
            x.a[c] += 2 * M_PI * *k;
        return true;
    };
    double kth = 0, kph = 0;
    if (!shift(0, &kth)) return KX_ERR_UNSUPPORTED_ENTITY_IN_FILE;
    if (s.periodicU() && !shift(1, &kph)) return KX_ERR_UNSUPPORTED_ENTITY_IN_FILE;
    auto uv = [&](const double *a, double *u, double *v) {
        *v = turnParam(a[0]);
        *u = s.periodicU() ? turnParam(a[1]) : s.uOf(s.profileCoord(a[2], a[3]));
    };
    // Values and derivatives in t (one-sided at the ends).
    const size_t m = all.size();
    std::vector<double> U(m), V(m), dU(m), dV(m);
    for (size_t k = 0; k < m; ++k) {
        uv(all[k].a, &U[k], &V[k]);
        const double ta = std::max(t0, all[k].t - h), tb = std::min(t1, all[k].t + h);
        double a[4], b[4], ua, va, ub, vb;
        if (!angles(ta, a) || !angles(tb, b)) return KX_ERR_UNSUPPORTED_ENTITY_IN_FILE;
        for (double *x : {a, b}) {
            x[0] = near(x[0] + 2 * M_PI * kth, all[k].a[0]);
            x[1] = near(x[1] + 2 * M_PI * kph, all[k].a[1]);
        }
        uv(a, &ua, &va);
        uv(b, &ub, &vb);
        dU[k] = (ub - ua) / (tb - ta);
        dV[k] = (vb - va) / (tb - ta);
    }
    // One cubic piece a step, over the steps of the edge's own parameter,
    // so that the pieces join with their tangents.
    Reader::Piece c;
    c.p = 3;
    c.knots.assign(4, all.front().t);
    for (size_t i = 1; i + 1 < m; ++i)
        c.knots.insert(c.knots.end(), 3, all[i].t);
    c.knots.insert(c.knots.end(), 4, all.back().t);
    for (size_t k = 0; k < m; ++k) {
        if (k) {
            const double d = (all[k].t - all[k - 1].t) / 3;
            c.pts.insert(c.pts.end(), {U[k] - dU[k] * d, V[k] - dV[k] * d, 0});
        }
        c.pts.insert(c.pts.end(), {U[k], V[k], 0});
        if (k + 1 < m) {
            const double d = (all[k + 1].t - all[k].t) / 3;
            c.pts.insert(c.pts.end(), {U[k] + dU[k] * d, V[k] + dV[k] * d, 0});
        }
    }
    c.w.assign(c.pts.size() / 3, 1.0);
    out->lines.push_back({U.front(), V.front(), U.back(), V.back(), int(curves.size())});
    curves.push_back(std::move(c));
    return 0;
}

// A piece of an edge as lines in (u, v): a parallel (every control point at
// one height) runs in v at the u of its ends, a meridian (every control
// point off the axis at one angle) runs in u at the v of its points.
int uvPieceOf(const Revolved &s, const Reader::Piece &pc, double tol, std::vector<Reader::Piece> &curves,
              UvPiece *out) {
    const size_t n = pc.w.size();
    if (n < 2) return KX_ERR_IGES_MISSING_PARAMETER_SURFACE;
    std::vector<double> z(n), rho(n), th(n);
    for (size_t i = 0; i < n; ++i)
        s.cyl(&pc.pts[3 * i], &z[i], &rho[i], &th[i]);
    bool level = true;
    for (size_t i = 1; i < n; ++i)
        level = level && std::fabs(z[i] - z[0]) < tol;
    // Angles of the points off the axis; a meridian's points lie in one
    // half-plane of the axis.
    std::vector<double> ang, far;
    for (size_t i = 0; i < n; ++i)
        if (rho[i] > tol) ang.push_back(th[i]), far.push_back(rho[i]);
    unwrap(ang);
    bool meridian = !ang.empty();
    for (size_t i = 0; i < ang.size(); ++i)
        meridian = meridian && std::fabs(ang[i] - ang[0]) * far[i] < tol;
    const double T = 2 * M_PI;
    if (level && !(meridian && s.type == 198)) {
        if (ang.size() != n) return KX_ERR_IGES_MISSING_PARAMETER_SURFACE;
        const double c = s.profileCoord(z[0], rho[0]);
        const double u = s.uOf(c);
        const double sweep = ang.back() - ang.front();
        if (std::fabs(sweep) < 1e-12) return KX_ERR_IGES_MISSING_PARAMETER_SURFACE;
        // A closed parallel turns a full turn.
        double d = sweep;
        const double *p0 = &pc.pts[0], *p1 = &pc.pts[3 * (n - 1)];
        if (std::hypot(std::hypot(p0[0] - p1[0], p0[1] - p1[1]), p0[2] - p1[2]) < tol) d = sweep > 0 ? T : -T;
        for (const auto &[a0, a1] : periodicRuns(ang.front(), d))
            out->lines.push_back({u, arcParam(a0, 4), u, arcParam(a1, 4)});
        // A torus's parallel on the seam of the tube.
        const double cu = s.profileCoord(z[0], rho[0]);
        out->seamU = s.periodicU() && (cu < 1e-9 || cu > T - 1e-9);
        if (out->seamU)
            for (UvLine &l : out->lines)
                l.u0 = l.u1 = 0;
        return 0;
    }
    if (!meridian) return curvePiece(s, pc, tol, curves, out);
    double a0 = ang[0];
    while (a0 < 0)
        a0 += T;
    while (a0 >= T)
        a0 -= T;
    out->seamV = a0 < 1e-9 || a0 > T - 1e-9;
    const double v = out->seamV ? 0 : arcParam(a0, 4);
    // The profile coordinates of the points, unwrapped on a torus.
    std::vector<double> c(n);
    for (size_t i = 0; i < n; ++i)
        c[i] = s.profileCoord(z[i], rho[i]);
    if (!s.periodicU()) {
        out->lines.push_back({s.uOf(c.front()), v, s.uOf(c.back()), v});
        return 0;
    }
    unwrap(c);
    double d = c.back() - c.front();
    const double *p0 = &pc.pts[0], *p1 = &pc.pts[3 * (n - 1)];
    if (std::hypot(std::hypot(p0[0] - p1[0], p0[1] - p1[1]), p0[2] - p1[2]) < tol) d = d > 0 ? T : -T;
    if (std::fabs(d) < 1e-12) return KX_ERR_IGES_MISSING_PARAMETER_SURFACE;
    for (const auto &[c0, c1] : periodicRuns(c.front(), d))
        out->lines.push_back({arcParam(c0, 4), v, arcParam(c1, 4), v});
    return 0;
}

// The lines of a loop's pieces, with each seam piece at the end of the
// range that joins it to its neighbours, and lines along a pole where two
// pieces meet there; of the layouts that join, the one that encloses the
// largest area (a seam used both ways lies at both ends). False when no
// layout joins.
bool layLoop(const Revolved &s, const std::vector<UvPiece> &loop, std::vector<UvLine> &out) {
    std::vector<size_t> seams;
    for (size_t i = 0; i < loop.size(); ++i)
        if (loop[i].seamU || loop[i].seamV) seams.push_back(i);
    if (seams.size() > 8) seams.clear();
    auto close = [](double x, double y) { return std::fabs(x - y) < 1e-7; };
    bool found = false;
    double best = -1;
    for (unsigned long mask = 0; mask < (1ul << seams.size()); ++mask) {
        std::vector<UvPiece> trial = loop;
        for (size_t k = 0; k < seams.size(); ++k) {
            if (!((mask >> k) & 1)) continue;
            for (UvLine &l : trial[seams[k]].lines) {
                if (trial[seams[k]].seamV) l.v0 = l.v1 = 1;
                if (trial[seams[k]].seamU) l.u0 = l.u1 = 1;
            }
        }
        std::vector<UvLine> lines;
        bool ok = true;
        for (size_t i = 0; i < trial.size() && ok; ++i) {
            const UvLine &e = trial[i].lines.back(), &b = trial[(i + 1) % trial.size()].lines.front();
            for (const UvLine &l : trial[i].lines)
                lines.push_back(l);
            if (close(e.u1, b.u0) && close(e.v1, b.v0)) continue;
            if (close(e.u1, b.u0) && s.pole(e.u1))
                lines.push_back({e.u1, e.v1, b.u0, b.v0});
            else
                ok = false;
        }
        if (!ok) continue;
        double area = 0;
        for (const UvLine &l : lines)
            area += l.u0 * l.v1 - l.u1 * l.v0;
        if (std::fabs(area) > best + 1e-9) {
            best = std::fabs(area);
            out = std::move(lines);
            found = true;
        }
    }
    return found;
}

// Where to put the seam of a full turn: the angles that parallels cover
// (unwrapped runs) and the angles of meridians. On a meridian that the
// face uses twice (an edge on the seam the sender chose); else in the
// middle of the largest gap when there is one, so that the face does not
// cross the seam; else on a meridian, or at 0.
double seamAngle(const std::vector<std::pair<double, double>> &runs, const std::vector<double> &at) {
    const double T = 2 * M_PI;
    auto norm = [T](double x) {
        x = std::fmod(x, T);
        return x < 0 ? x + T : x;
    };
    for (size_t i = 0; i < at.size(); ++i)
        for (size_t j = i + 1; j < at.size(); ++j) {
            const double d = std::fabs(norm(at[i]) - norm(at[j]));
            if (d < 1e-9 || d > T - 1e-9) return norm(at[i]);
        }
    std::vector<std::pair<double, double>> arcs;
    for (const auto &[a, b] : runs) {
        const double lo = std::min(a, b), hi = std::max(a, b);
        if (hi - lo >= T - 1e-9) return at.empty() ? 0 : norm(at[0]);
        const double s0 = norm(lo);
        arcs.push_back({s0, s0 + hi - lo});
    }
    for (double x : at)
        arcs.push_back({norm(x), norm(x)});
    if (arcs.empty()) return 0;
    std::sort(arcs.begin(), arcs.end());
    // Merged coverage, then the gaps between its pieces round the turn.
    std::vector<std::pair<double, double>> cover;
    for (const auto &x : arcs)
        if (!cover.empty() && x.first <= cover.back().second)
            cover.back().second = std::max(cover.back().second, x.second);
        else
            cover.push_back(x);
    double best = 0, mid = 0;
    for (size_t i = 0; i < cover.size(); ++i) {
        const double from = cover[i].second;
        const double to = i + 1 < cover.size() ? cover[i + 1].first : cover[0].first + T;
        if (to - from > best) best = to - from, mid = from + (to - from) / 2;
    }
    if (best <= 1e-9) return at.empty() ? 0 : norm(at[0]);
    return norm(mid);
}

using Loops = std::vector<std::vector<Reader::Piece>>;

// The axis made a unit vector and the reference direction a unit normal of
// it, with w completing the frame; eAxis or eRef when one of them vanishes.
int orthonormalFrame(Revolved &s, int eAxis, int eRef) {
    double al = std::sqrt(dot3(s.a, s.a));
    if (!(al > 0)) return eAxis;
    for (double &x : s.a)
        x /= al;
    const double ra = dot3(s.r, s.a);
    for (int k = 0; k < 3; ++k)
        s.r[k] -= ra * s.a[k];
    const double rl = std::sqrt(dot3(s.r, s.r));
    if (!(rl > 1e-12)) return eRef;
    for (double &x : s.r)
        x /= rl;
    s.w[0] = s.a[1] * s.r[2] - s.a[2] * s.r[1];
    s.w[1] = s.a[2] * s.r[0] - s.a[0] * s.r[2];
    s.w[2] = s.a[0] * s.r[1] - s.a[1] * s.r[0];
    return 0;
}

// The seams round the axis (and round a torus's tube) away from the face:
// the reference direction turned about the axis, the profile started at an
// angle.
void placeSeams(Revolved &s, int type, const Loops &loops, double minResolution) {
    std::vector<std::pair<double, double>> runs, tubeRuns;
    std::vector<double> at, tubeAt;
    const double tol = std::max(minResolution, 1e-9 * s.R);
    for (const auto &l : loops)
        for (const Reader::Piece &pc : l) {
            const size_t n = pc.w.size();
            std::vector<double> th, ph;
            double zmin = HUGE_VAL, zmax = -HUGE_VAL;
            for (size_t i = 0; i < n; ++i) {
                double z = 0, rho = 0, t = 0;
                s.cyl(&pc.pts[3 * i], &z, &rho, &t);
                if (rho > tol) th.push_back(t);
                ph.push_back(std::atan2(z, rho - s.R));
                zmin = std::min(zmin, z), zmax = std::max(zmax, z);
            }
            unwrap(th);
            unwrap(ph);
            if (th.empty()) continue;
            const auto [t0, t1] = std::minmax_element(th.begin(), th.end());
            if (*t1 - *t0 < 1e-9) {
                at.push_back(*t0);
                if (n > 1)
                    tubeRuns.push_back(
                        {*std::min_element(ph.begin(), ph.end()), *std::max_element(ph.begin(), ph.end())});
            } else {
                // A closed parallel turns a full turn.
                const double *p0 = &pc.pts[0], *p1 = &pc.pts[3 * (n - 1)];
                const bool closed = std::hypot(std::hypot(p0[0] - p1[0], p0[1] - p1[1]), p0[2] - p1[2]) < tol;
                runs.push_back({*t0, closed ? *t0 + 2 * M_PI : *t1});
                if (zmax - zmin < tol) tubeAt.push_back(ph[0]);
            }
        }
    const double alpha = seamAngle(runs, at);
    double r2[3], w2[3];
    for (int k = 0; k < 3; ++k) {
        r2[k] = std::cos(alpha) * s.r[k] + std::sin(alpha) * s.w[k];
        w2[k] = std::cos(alpha) * s.w[k] - std::sin(alpha) * s.r[k];
    }
    std::copy(r2, r2 + 3, s.r);
    std::copy(w2, w2 + 3, s.w);
    if (type == 198) s.tube = seamAngle(tubeRuns, tubeAt);
}

// The height range of a cylinder's or cone's face: that of its edges.
int faceHeights(Revolved &s, int type, const Loops &loops, double minResolution) {
    size_t count = 0;
    for (const auto &l : loops)
        count += l.size();
    if (!count) return KX_ERR_IGES_MISSING_PARAMETER_SURFACE;
    if (type == 192 || type == 194) {
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (const auto &l : loops)
            for (const Reader::Piece &pc : l)
                for (size_t i = 0; i + 2 < pc.pts.size(); i += 3) {
                    const double d[3] = {pc.pts[i] - s.L[0], pc.pts[i + 1] - s.L[1], pc.pts[i + 2] - s.L[2]};
                    lo = std::min(lo, dot3(d, s.a)), hi = std::max(hi, dot3(d, s.a));
                }
        if (!(hi - lo > minResolution)) return KX_ERR_IGES_MISSING_PARAMETER_SURFACE;
        s.h0 = lo, s.h1 = hi;
        // A cone's face stays on one side of the apex.
        if (type == 194) {
            const double apex = -s.R / s.slope, eps = 1e-9 * (hi - lo);
            if (lo < apex - eps && hi > apex + eps) return KX_ERR_UNSUPPORTED_ENTITY_IN_FILE;
            if (std::fabs(lo - apex) <= eps) s.h0 = apex;
            if (std::fabs(hi - apex) <= eps) s.h1 = apex;
        }
    }
    return 0;
}

// The profile as (rho, z) points.
void setProfile(Revolved &s, int type) {
    if (type == 192 || type == 194) {
        const double r0 = s.R + s.slope * s.h0, r1 = s.R + s.slope * s.h1;
        s.prof = {r0, s.h0, r1, s.h1};
        s.pw = {1, 1};
        s.pk = {0, 0, 1, 1};
        s.pp = 1;
    } else if (type == 196) {
        quarterArcs(0, 0, s.R, -M_PI / 2, 2, s.prof, s.pw);
        s.pk = quarterKnots(2);
        s.pp = 2;
    } else {
        quarterArcs(s.R, 0, s.R2, s.tube, 4, s.prof, s.pw);
        s.pk = quarterKnots(4);
        s.pp = 2;
    }
}

// The exact NURB form of the surface: the profile turned round the axis by
// a full circle of four quarter arcs.
int fillSurface(const Revolved &s, NURBSurface *ns) {
    std::vector<double> circ, cw;
    quarterArcs(0, 0, 1, 0, 4, circ, cw);
    const std::vector<double> ck = quarterKnots(4);
    const int nu = int(s.pw.size()), nv = int(cw.size());
    ns->uOrder = s.pp + 1;
    ns->vOrder = 3;
    ns->nvu = nu;
    ns->nvv = nv;
    ns->unif_wts = 0;
    if (kx_Redim(&ns->uKnots, 1, 1, int(s.pk.size())) != 0 ||
        kx_Redim(&ns->vKnots, 1, 1, int(ck.size())) != 0 ||
        kx_Redim(&ns->ctrlNet, 3, 1, nu, 1, nv, 0, 3) != 0)
        return KX_ERR_IGES_OUT_OF_MEMORY;
    for (size_t i = 0; i < s.pk.size(); ++i)
        kx::A1(&ns->uKnots, int(i + 1)) = s.pk[i];
    for (size_t i = 0; i < ck.size(); ++i)
        kx::A1(&ns->vKnots, int(i + 1)) = ck[i];
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const double rho = s.prof[size_t(2 * i)], z = s.prof[size_t(2 * i + 1)];
            const double cx = circ[size_t(2 * j)], cy = circ[size_t(2 * j + 1)];
            kx::A3(&ns->ctrlNet, i + 1, j + 1, 0) = s.pw[size_t(i)] * cw[size_t(j)];
            for (int k = 0; k < 3; ++k)
                kx::A3(&ns->ctrlNet, i + 1, j + 1, k + 1) =
                    s.L[k] + z * s.a[k] + rho * (cx * s.r[k] + cy * s.w[k]);
        }
    return 0;
}

// Division counts of the surface. It is drawn and triangulated through
// tables of cubic pieces; 64 divisions of 8 steps a full turn keep them
// within 1e-9 of the radius of the exact circles (a torus's tube, of the
// smaller radius, gets 48 of 6 so that the table stays within the kernel's
// limit of 160,000 steps).
void setSurfaceDivisions(int type, kx_OBJ base) {
    const int32_t div[4] = {type == 196   ? 32
                            : type == 198 ? 48
                                          : 1,
                            type == 196   ? 8
                            : type == 198 ? 6
                                          : 4,
                            64, 8};
    kx_SetObjectDivisions(base, div, 4);
}

// Each loop's pieces as lines in (u, v), in order round the loop.
int uvLines(const Revolved &s, const Loops &loops, double minResolution, std::vector<Reader::Piece> &uvs) {
    const double size = std::max({s.R, s.R2, s.h1 - s.h0});
    const double tol = std::max(minResolution, 1e-9 * size);
    std::vector<std::vector<UvPiece>> laid;
    std::vector<Reader::Piece> curves;
    for (const auto &l : loops) {
        laid.emplace_back();
        for (const Reader::Piece &pc : l) {
            UvPiece up;
            if (const int r = uvPieceOf(s, pc, tol, curves, &up)) return r;
            laid.back().push_back(std::move(up));
        }
    }
    for (auto &loop : laid) {
        if (loop.empty()) continue;
        std::vector<UvLine> lines;
        if (!layLoop(s, loop, lines)) return KX_ERR_IGES_MISSING_PARAMETER_SURFACE;
        for (const UvLine &x : lines) {
            if (x.curve >= 0) {
                uvs.push_back(curves[size_t(x.curve)]);
                continue;
            }
            Reader::Piece u;
            u.p = 1;
            u.knots = {0, 0, 1, 1};
            u.w = {1, 1};
            u.pts = {x.u0, x.v0, 0, x.u1, x.v1, 0};
            uvs.push_back(std::move(u));
        }
    }
    return 0;
}

// Snakes are evaluated through tables of cubic pieces too: 64 divisions of
// 8 steps a full turn round the axis or round the profile.
void setSnakeDivisions(int type, const std::vector<Reader::Piece> &uvs, const std::vector<kx_OBJ> &snakes,
                       size_t first) {
    const double profileTurns = type == 196 ? 0.5 : type == 198 ? 1 : 0;
    for (size_t i = first; i < snakes.size(); ++i) {
        const Reader::Piece &u = uvs[i - first];
        double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
        for (size_t k = 0; k + 2 < u.pts.size(); k += 3)
            for (int c = 0; c < 2; ++c)
                lo[c] = std::min(lo[c], u.pts[k + size_t(c)]), hi[c] = std::max(hi[c], u.pts[k + size_t(c)]);
        // (Curves that are not lines in (u, v) get twice as many.)
        const double turns = std::max(hi[1] - lo[1], profileTurns * (hi[0] - lo[0])) * (u.p > 1 ? 2 : 1);
        const int32_t div[2] = {std::min(1024, std::max(4, int(std::ceil(64 * turns)))), 8};
        kx_SetObjectDivisions(snakes[i], div, 2);
    }
}

} // namespace

// The point of the Point entity at pointer, through its own matrix and
// then through outer.
int Reader::locationOf(long pointer, const Matrix &outer, double *out) {
    Entity *p = nullptr;
    if (entityAt(pointer, &p) || p->type != 116) return KX_ERR_IGES_POINT_116_EXPECTED;
    p->hasParent = true;
    double q[3], q2[3];
    for (int k = 0; k < 3; ++k) {
        if (!real(*p, size_t(k), &q[k])) return KX_ERR_IGES_BAD_REAL;
        q[k] *= g_.unitFactor;
    }
    Matrix pm;
    if (const int r = matrixOf(*p, &pm, 0)) return r;
    pm.apply(q, q2);
    outer.apply(q2, out);
    return 0;
}

// A face on a cylinder, cone, sphere or torus: the surface's exact NURB
// form and the snakes of the loops' pieces on it.
int Reader::revolvedFace(Entity &e, const std::vector<std::vector<Piece>> &loops, kx_OBJ *base,
                         std::vector<kx_OBJ> &snakes) {
    // Parameter places and error codes of the four types: form, point,
    // axis, reference direction, radius.
    struct Row {
        int type;
        size_t loc, axis, radius, refdir;
        int eForm, ePoint, eAxis, eRef, eRadius;
    };
    static const Row rows[] = {
        {192, 0, 1, 2, 3, KX_ERR_IGES_CYLINDER_192_FORM, KX_ERR_IGES_CYLINDER_192_BAD_POINT,
         KX_ERR_IGES_CYLINDER_192_BAD_AXIS, KX_ERR_IGES_CYLINDER_192_BAD_REFERENCE,
         KX_ERR_IGES_CYLINDER_192_RADIUS},
        {194, 0, 1, 2, 4, KX_ERR_IGES_CONE_194_FORM, KX_ERR_IGES_CONE_194_BAD_POINT,
         KX_ERR_IGES_CONE_194_BAD_AXIS, KX_ERR_IGES_CONE_194_BAD_REFERENCE,
         KX_ERR_IGES_CONE_194_RADIUS},
        {196, 0, 2, 1, 3, KX_ERR_IGES_SPHERE_196_FORM, KX_ERR_IGES_SPHERE_196_BAD_POINT,
         KX_ERR_IGES_SPHERE_196_BAD_AXIS, KX_ERR_IGES_SPHERE_196_BAD_REFERENCE,
         KX_ERR_IGES_SPHERE_196_RADIUS},
        {198, 0, 1, 2, 4, KX_ERR_IGES_TORUS_198_FORM, KX_ERR_IGES_TORUS_198_BAD_POINT,
         KX_ERR_IGES_TORUS_198_BAD_AXIS, KX_ERR_IGES_TORUS_198_BAD_REFERENCE,
         KX_ERR_IGES_TORUS_198_MAJOR_RADIUS},
    };
    const Row *row = nullptr;
    for (const Row &x : rows)
        if (x.type == e.type) row = &x;
    if (!row) return KX_ERR_IGES_FACE_510_BAD_SURFACE;
    if (e.form != 0 && e.form != 1) return row->eForm;
    Revolved s;
    s.type = e.type;
    Matrix m;
    if (const int r = matrixOf(e, &m, 0)) return r;
    long loc = 0, ax = 0, ref = 0;
    if (!integer(e, row->loc, &loc)) return KX_ERR_IGES_BAD_INTEGER;
    if (!real(e, row->radius, &s.R)) return KX_ERR_IGES_BAD_REAL;
    if (!(s.R > 0)) return row->eRadius;
    s.R *= g_.unitFactor;
    if (const int r = locationOf(loc, m, s.L)) return r == KX_ERR_IGES_POINT_116_EXPECTED ? row->ePoint : r;
    // The axis and the reference direction; a sphere of form 0 has the axis
    // z and the reference x, taken through its matrix.
    const bool sphere0 = e.type == 196 && e.form == 0;
    if (sphere0) {
        for (int k = 0; k < 3; ++k)
            s.a[k] = m.r[k][2], s.r[k] = m.r[k][0];
    } else {
        if (!integer(e, row->axis, &ax)) return KX_ERR_IGES_BAD_INTEGER;
        if (directionOf(ax, m, s.a)) return row->eAxis;
        if (e.form == 1 && integer(e, row->refdir, &ref) && ref != 0) {
            if (directionOf(ref, m, s.r)) return row->eRef;
        } else {
            const double t[3] = {std::fabs(s.a[0]) < 0.9 ? 1.0 : 0.0, std::fabs(s.a[0]) < 0.9 ? 0.0 : 1.0, 0};
            for (int k = 0; k < 3; ++k)
                s.r[k] = t[k];
        }
    }
    if (const int r = orthonormalFrame(s, row->eAxis, row->eRef)) return r;
    if (e.type == 194) {
        double sang = 0;
        if (!real(e, 3, &sang)) return KX_ERR_IGES_BAD_REAL;
        const bool radians = g_.senderKind() == 1;
        const double th = radians ? sang : sang * 0.017453292519943295;
        if (!(th > 0 && th < M_PI / 2)) return KX_ERR_IGES_CONE_194_SEMI_ANGLE;
        s.slope = std::tan(th);
    }
    if (e.type == 198) {
        if (!real(e, 3, &s.R2)) return KX_ERR_IGES_BAD_REAL;
        if (!(s.R2 > 0)) return KX_ERR_IGES_TORUS_198_MINOR_RADIUS;
        s.R2 *= g_.unitFactor;
        if (!(s.R2 < s.R)) return KX_ERR_IGES_TORUS_198_MAJOR_BELOW_MINOR;
    }
    placeSeams(s, e.type, loops, g_.minResolution);
    if (const int r = faceHeights(s, e.type, loops, g_.minResolution)) return r;
    setProfile(s, e.type);
    NURBSurface ns;
    kx_InitializeNURBSurface(&ns);
    struct Free {
        NURBSurface *s;
        ~Free() { kx_DeallocateNURBSurface(s); }
    } guard{&ns};
    if (const int r = fillSurface(s, &ns)) return r;
    const char *prefix = e.type == 192 ? "CirCyl" : e.type == 194 ? "CirCone" : "Rs";
    *base = kx_NURBSurfAddToModel(model_, &ns, 0, name(prefix).c_str());
    if (!*base) return KX_ERR_IGES_OUT_OF_MEMORY;
    if (const int err = kx_GetObjectError(*base)) return err;
    setSurfaceDivisions(e.type, *base);
    std::vector<Piece> uvs;
    if (const int r = uvLines(s, loops, g_.minResolution, uvs)) return r;
    Entity unit;
    const size_t first = snakes.size();
    if (const int r = knotBoxSnakes(unit, *base, uvs, snakes)) return r;
    setSnakeDivisions(e.type, uvs, snakes, first);
    return 0;
}

} // namespace kxi
