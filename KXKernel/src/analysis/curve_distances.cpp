// Distances between polylines, curves and surface edges (rms and maximum),
// the overlap of two curves, and the closest point on one surface or on a
// list of surfaces.
#include "kxkernel/access.h"
#include "kxkernel/analysis.h"
#include "kxkernel/bbox.h"
#include "kxkernel/model.h"
#include "kxkernel/solvers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/analysis_util.h"

namespace {

using kxa::dot3;

// Rows -ext .. n + ext of a polyline array, dim coordinates from column 1.
double row(const s_Array *P, int i, int c) { return kx::A2(P, i, c); }

// The point of the polyline at t (row position n t), extrapolated along the
// first or last segment of the extended rows outside 0 .. 1. A polyline of
// a single row (a point) is that row everywhere.
void polyLineEval(int n, int ext, int dim, const s_Array *P, double t, double *out) {
    if (n + 2 * ext <= 0) {
        for (int k = 1; k <= dim; ++k) out[k - 1] = row(P, -ext, k);
        return;
    }
    int i = int(n * t);
    if (i < -ext) i = -ext;
    if (i > n + ext - 1) i = n + ext - 1;
    const double f = (n + ext == -ext) ? 0.0 : n * t - i;
    for (int k = 1; k <= dim; ++k) out[k - 1] = (1 - f) * row(P, i, k) + f * row(P, i + 1, k);
}

// Distance from point to the polyline, t the parameter of the nearest place;
// the first segment extends backward beyond the first row.
double polyLineProxPoint(int n, int ext, int dim, const s_Array *P, const double *point, double *t) {
    double best = 0.0;
    for (int i = -ext; i <= n + ext; ++i) {
        double d2 = 0.0;
        for (int k = 1; k <= dim; ++k) d2 += (point[k - 1] - row(P, i, k)) * (point[k - 1] - row(P, i, k));
        if (i == -ext || d2 < best) {
            best = d2;
            *t = double(i) / n;
        }
    }
    for (int i = -ext; i < n + ext; ++i) {
        double dir[8] = {}, w[8] = {}, len2 = 0.0;
        for (int k = 1; k <= dim; ++k) {
            dir[k - 1] = row(P, i + 1, k) - row(P, i, k);
            w[k - 1] = point[k - 1] - row(P, i, k);
            len2 += dir[k - 1] * dir[k - 1];
        }
        if (len2 <= 0.0) continue;
        double f = 0.0;
        for (int k = 0; k < dim; ++k) f += w[k] * dir[k];
        f /= len2;
        if (!((f > 0 && f < 1) || (i == -ext && f < 1))) continue;
        double d2 = 0.0;
        for (int k = 0; k < dim; ++k) d2 += (w[k] - f * dir[k]) * (w[k] - f * dir[k]);
        if (d2 < best) {
            best = d2;
            *t = (i + f) / n;
        }
    }
    return best > 0.0 ? std::sqrt(best) : 0.0;
}

// Points of a curve at parameters k/n, k = 0 .. n, into pts.
bool sampleCurve(kx_OBJ curve, int n, std::vector<double> &pts) {
    std::vector<double> ts(size_t(n) + 1);
    for (int k = 0; k <= n; ++k) ts[k] = double(k) / n;
    pts.assign(3 * ts.size(), 0.0);
    return kx_EvalCurve(curve, ts.data(), n + 1, 0, 0, pts.data()) != 0;
}

// An object sampled as a polyline [0..m][1..3].
bool objectPolyline(kx_OBJ o, int edge, int subdivs, s_Array *P) {
    const int cls = kx_GetObjectClass(o);
    std::vector<double> pts;
    if (cls == KX_CLASS_POINT || cls == KX_CLASS_CURVE) {
        if (subdivs < 1) {
            if (cls == KX_CLASS_POINT) {
                pts.resize(3);
                if (!kx_EvalPoint(o, pts.data())) return false;
            } else {
                int n = 0;
                const s_Array *T = kx_GetCurveTable(o, &n);
                if (!T) return false;
                for (int i = 0; i <= n; ++i)
                    for (int c = 1; c <= 3; ++c) pts.push_back(kx::A3(T, i, 0, c));
            }
        } else if (!sampleCurve(o, subdivs, pts)) {
            return false;
        }
    } else if (cls == KX_CLASS_SURFACE) {
        const int ae = std::abs(edge);
        if (ae < 1 || ae > 4) {
            kx_Assert("FALSE", "kxdist", __LINE__);
            return false;
        }
        if (subdivs < 1) {
            if (kx_GetObjectType(o) == KX_TYPE_TRIMSURF) {
                kx_Assert("type != TRIMSURF", "kxdist", __LINE__);
                return false;
            }
            int nu = 0, nv = 0;
            const s_Array *T = kx_ForceValidTable(o) ? kx_GetSurfaceTable(o, &nu, &nv) : nullptr;
            if (!T) return false;
            const int m = (ae == 1 || ae == 3) ? nu : nv;
            for (int s = 0; s <= m; ++s) {
                const int k = edge < 0 ? m - s : s;
                const int i = ae == 1 || ae == 3 ? k : (ae == 2 ? nu : 0);
                const int j = ae == 2 || ae == 4 ? k : (ae == 3 ? nv : 0);
                for (int c = 1; c <= 3; ++c) pts.push_back(kx::A3(T, i, j, c));
            }
        } else {
            if (edge < 0) {
                kx_Assert("FALSE", "kxdist", __LINE__);
                return false;
            }
            std::vector<double> uv;
            for (int k = 0; k <= subdivs; ++k) {
                const double s = double(k) / subdivs;
                const double u = edge == 1 || edge == 3 ? s : (edge == 2 ? 1.0 : 0.0);
                const double v = edge == 2 || edge == 4 ? s : (edge == 3 ? 1.0 : 0.0);
                uv.push_back(u);
                uv.push_back(v);
            }
            pts.assign(3 * size_t(subdivs + 1), 0.0);
            if (!kx_EvalSurface(o, uv.data(), subdivs + 1, pts.data())) return false;
        }
    } else {
        kx_Assert("FALSE", "kxdist", __LINE__);
        return false;
    }
    const int m = int(pts.size() / 3) - 1;
    if (m < 0 || kx_Redim(P, 2, 0, m, 1, 3) != 0) return false;
    for (int i = 0; i <= m; ++i)
        for (int c = 1; c <= 3; ++c) kx::A2(P, i, c) = pts[3 * size_t(i) + c - 1];
    return true;
}

// Clearance of a point from a curve, with the parameter of its foot.
bool clearancePointCurve(const double *p, kx_OBJ curve, double *clearance, double *t) {
    ImplicitSurface target{};
    target.kind = -1;
    std::memcpy(target.origin, p, 3 * sizeof(double));
    double value = 0.0;
    if (kx_ProxPointOnCurve(curve, &target, 0, 0, 1, t, &value) != 0) return false;
    double foot[3];
    if (!kx_CurvePt(curve, *t, foot)) return false;
    *clearance = std::sqrt(kxa::dist2(p, foot));
    return true;
}

// The surface at w for the closest-point iterations: the point and first
// derivatives of the surface itself, the second derivatives from its point
// grid. The grid's own point and tangents lie off the surface between its
// nodes (by the sag of a grid interval), which would move the foot found
// there; the second derivatives only steer the steps.
int surfaceFrameAt(kx_OBJ surface, const double w[2], double X[3], double Su[3], double Sv[3], double Suu[3],
                   double Suv[3], double Svv[3]) {
    if (!kx_SurfacePtLevel2(surface, w, X, Su, Sv, Suu, Suv, Svv)) return 0;
    double x[3], su[3], sv[3];
    if (kx_SurfacePtLevel1(surface, w, x, su, sv)) {
        std::memcpy(X, x, sizeof x);
        std::memcpy(Su, su, sizeof su);
        std::memcpy(Sv, sv, sizeof sv);
    }
    return 1;
}

// The squared distance from q to the surface at w, on the same evaluation the
// iterations use; false when the surface cannot be evaluated there.
bool distanceAt(kx_OBJ surface, const double q[3], const double w[2], double P[3], double *e) {
    double Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
    if (!surfaceFrameAt(surface, w, P, Su, Sv, Suu, Suv, Svv)) return false;
    *e = kxa::dist2(q, P);
    return true;
}

// A safeguarded descent on |q - S(u, v)|^2 over the unit parameter box, for
// the points where the plain iterations swing: far from a curved surface the
// Gauss-Newton step overshoots by about the distance over the radius of
// curvature, and the full Newton step jumps with the second derivatives of
// the interpolated grid. Each step is the Newton step where its matrix is
// positive definite, else the Gauss-Newton one (damped when that is
// singular), on the parameters not held at a bound by the gradient; a step is
// taken only when it brings the point nearer to q, halving it until it does.
// Stops when a step is shorter than tol or no shorter step brings the point
// nearer. w holds the start on entry and the end on return, with its point
// and squared distance; false when the surface cannot be evaluated.
bool descend(kx_OBJ surface, const double q[3], double tol, double w[2], double P[3], double *e) {
    if (!distanceAt(surface, q, w, P, e)) return false;
    for (int it = 0; it < 200; ++it) {
        double X[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
        if (!surfaceFrameAt(surface, w, X, Su, Sv, Suu, Suv, Svv)) return false;
        const double d[3] = {q[0] - X[0], q[1] - X[1], q[2] - X[2]};
        // g is minus half the gradient of the squared distance.
        const double g[2] = {dot3(Su, d), dot3(Sv, d)};
        const double J[4] = {dot3(Su, Su), dot3(Su, Sv), dot3(Su, Sv), dot3(Sv, Sv)};
        double N[4] = {J[0] - dot3(d, Suu), J[1] - dot3(d, Suv), J[2] - dot3(d, Suv), J[3] - dot3(d, Svv)};
        // A parameter at a bound whose descent leads out of the box stays there.
        bool held[2];
        for (int k = 0; k < 2; ++k) held[k] = (w[k] <= 0.0 && g[k] < 0.0) || (w[k] >= 1.0 && g[k] > 0.0);
        if (held[0] && held[1]) break;
        auto solve = [&](const double *M, double delta[2]) {
            const double scale = std::max(std::fabs(M[0]) + std::fabs(M[3]), DBL_MIN);
            if (held[0] || held[1]) {
                const int k = held[0] ? 1 : 0;
                const double m = M[3 * k];
                delta[0] = delta[1] = 0.0;
                if (!(m > 1e-14 * scale)) return false;
                delta[k] = g[k] / m;
                return true;
            }
            const double det = M[0] * M[3] - M[1] * M[2];
            if (!(M[0] > 0.0 && det > 1e-14 * scale * scale)) return false;
            delta[0] = (M[3] * g[0] - M[1] * g[1]) / det;
            delta[1] = (M[0] * g[1] - M[2] * g[0]) / det;
            return true;
        };
        double delta[2] = {0, 0};
        if (!solve(N, delta) && !solve(J, delta)) {
            const double mu = 1e-6 * std::max(J[0] + J[3], DBL_MIN);
            const double D[4] = {J[0] + mu, J[1], J[2], J[3] + mu};
            if (!solve(D, delta)) break;
        }
        // Never longer than a fifth of the box, as in the plain iterations.
        auto search = [&](const double dir[2]) {
            const double L = std::hypot(dir[0], dir[1]);
            double t = L > 0.2 ? 0.2 / L : 1.0;
            for (int halve = 0; halve < 60; ++halve, t *= 0.5) {
                double trial[2], Y[3], f = 0.0;
                for (int k = 0; k < 2; ++k) trial[k] = std::clamp(w[k] + t * dir[k], 0.0, 1.0);
                const double step = std::hypot(trial[0] - w[0], trial[1] - w[1]);
                if (step == 0.0) return 0;
                if (!distanceAt(surface, q, trial, Y, &f)) return -1;
                if (f < *e) {
                    w[0] = trial[0];
                    w[1] = trial[1];
                    std::memcpy(P, Y, 3 * sizeof(double));
                    *e = f;
                    return step >= tol ? 2 : 1;
                }
                if (step < 1e-3 * tol) return 0;
            }
            return 0;
        };
        int r = search(delta);
        // The grid interpolation may bend sharply across a grid line, so
        // that no step in both parameters at once brings the point nearer:
        // then each parameter is tried alone.
        for (int k = 0; k < 2 && r >= 0 && r < 2; ++k) {
            if (held[k] || !(J[3 * k] > 0.0)) continue;
            double dir[2] = {0, 0};
            dir[k] = g[k] / (N[3 * k] > 0.0 ? N[3 * k] : J[3 * k]);
            r = search(dir);
        }
        if (r < 0) return false;
        const bool moved = r == 2;
        if (!moved) break;
    }
    return true;
}

} // namespace

extern "C" {

double kx_DistanceBetweenPolyLines(int mode, int reverse, int dim, int ext, const s_Array *A, const s_Array *B,
                                   double *maxDist) {
    const int nA = A->upper[0] - ext, nB = B->upper[0] - ext;
    const bool same = A->upper[0] == B->upper[0];
    if (maxDist) *maxDist = 0.0;
    // A single point has no length to average over: refused.
    if (nA < 1 || nB < 0) return -1.0;
    double worst = -DBL_MAX, sum = 0.0;
    for (int c = 0; c <= nA; ++c) {
        const int j = reverse ? nA - c : c;
        const double w = (c == 0 || c == nA) ? 0.5 : 1.0;
        double d2 = 0.0;
        if (mode == 1) {
            double partner[3] = {0, 0, 0};
            if (same) {
                for (int k = 1; k <= 3; ++k) partner[k - 1] = row(B, j, k);
            } else {
                polyLineEval(nB, ext, 3, B, double(j) / nA, partner);
            }
            for (int k = 1; k <= 3; ++k) d2 += (row(A, c, k) - partner[k - 1]) * (row(A, c, k) - partner[k - 1]);
        } else {
            double p[8] = {}, t = 0.0;
            for (int k = 1; k <= dim && k <= 8; ++k) p[k - 1] = row(A, c, k);
            const double d = polyLineProxPoint(nB, ext, dim, B, p, &t);
            d2 = d * d;
        }
        if (d2 > worst) worst = d2;
        sum += w * d2;
    }
    if (maxDist) *maxDist = worst > 0.0 ? std::sqrt(worst) : 0.0;
    return sum / nA > 0.0 ? std::sqrt(sum / nA) : 0.0;
}

int kx_DistanceBetweenCurves(int sameMesh, int reverse, int subdivs, const kx_OBJ objects[2], const int edges[2],
                             double *rms, double *maxDist) {
    kx::ScopedArray P0(kx_ARRAY_REAL), P1(kx_ARRAY_REAL);
    if (!objectPolyline(objects[0], edges[0], subdivs, &P0) || !objectPolyline(objects[1], edges[1], subdivs, &P1))
        return 0;
    const double r = kx_DistanceBetweenPolyLines(sameMesh, reverse, 3, 0, P0.get(), P1.get(), maxDist);
    if (r < 0.0) return 0;
    *rms = r;
    return 1;
}

int kx_FindCurveOverlap(const kx_OBJ curves[2], int nt, double tol, double overlap[4]) {
    if (nt < 1) return 0;
    std::vector<double> A, B;
    if (!sampleCurve(curves[0], nt, A) || !sampleCurve(curves[1], nt, B)) return 0;
    int best = 0;
    double bestD = kxa::dist2(&A[0], &B[0]);
    for (int i = 0; i <= nt; ++i)
        for (int j = 0; j <= nt; ++j) {
            const double d = kxa::dist2(&A[3 * size_t(i)], &B[3 * size_t(j)]);
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
    double maxClear = 0.0, c = 0.0, t1 = 0.0, t0 = 0.0;
    for (int i = best;; --i) {
        if (!clearancePointCurve(&A[3 * size_t(i)], curves[1], &c, &t1)) return 0;
        if (t1 <= 0.0) {
            if (!clearancePointCurve(&B[0], curves[0], &c, &t0)) return 0;
            maxClear = std::max(maxClear, c);
            overlap[0] = t0;
            overlap[2] = 0.0;
            break;
        }
        maxClear = std::max(maxClear, c);
        if (i == 0) {
            overlap[0] = 0.0;
            overlap[2] = t1;
            break;
        }
    }
    for (int i = best;; ++i) {
        if (!clearancePointCurve(&A[3 * size_t(i)], curves[1], &c, &t1)) return 0;
        if (t1 >= 1.0) {
            if (!clearancePointCurve(&B[3 * size_t(nt)], curves[0], &c, &t0)) return 0;
            maxClear = std::max(maxClear, c);
            overlap[1] = t0;
            overlap[3] = 1.0;
            break;
        }
        maxClear = std::max(maxClear, c);
        if (i == nt) {
            overlap[1] = 1.0;
            overlap[3] = t1;
            break;
        }
    }
    return maxClear < tol ? 1 : 0;
}

int kx_ClosestPtOnSurf(kx_OBJ surface, const s_Array *table, const double q[3], double tol, double uv[2],
                       double foot[3], double *dist2) {
    double start[2] = {0, 0}, P[3] = {0, 0, 0};
    if (table) {
        const int nu = table->upper[0] + table->lower[0], nv = table->upper[1] + table->lower[1];
        if (nu <= 0 || nv <= 0) return 1;
        double best = 0.0;
        bool first = true;
        for (int i = 0; i <= nu; ++i)
            for (int j = 0; j <= nv; ++j) {
                const double p[3] = {kx::A3(table, i, j, 1), kx::A3(table, i, j, 2), kx::A3(table, i, j, 3)};
                const double d = kxa::dist2(q, p);
                if (first || d < best) {
                    first = false;
                    best = d;
                    start[0] = double(i) / nu;
                    start[1] = double(j) / nv;
                    std::memcpy(P, p, sizeof P);
                }
            }
    } else if (!kx_ForceValidTable(surface) || !kx_ClosestPtInSurfTable(q, surface, start, P)) {
        return 1;
    }
    double bestD = kxa::dist2(q, P);
    if (uv) std::memcpy(uv, start, sizeof start);
    if (foot) std::memcpy(foot, P, sizeof P);
    if (dist2) *dist2 = bestD;

    for (int phase = 1; phase <= 2; ++phase) {
        double w[2] = {std::clamp(start[0], 0.01, 0.99), std::clamp(start[1], 0.01, 0.99)};
        const int iterations = phase == 1 ? 5 : 30;
        for (int it = 0; it < iterations; ++it) {
            double X[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
            if (!surfaceFrameAt(surface, w, X, Su, Sv, Suu, Suv, Svv)) return 1;
            const double d[3] = {q[0] - X[0], q[1] - X[1], q[2] - X[2]};
            double H[4] = {dot3(Su, Su), dot3(Su, Sv), dot3(Su, Sv), dot3(Sv, Sv)};
            if (phase == 1) {
                H[0] -= dot3(d, Suu);
                H[1] -= dot3(d, Suv);
                H[2] -= dot3(d, Suv);
                H[3] -= dot3(d, Svv);
            }
            double g[2] = {dot3(Su, d), dot3(Sv, d)}, delta[2] = {0, 0};
            bool fixed[2] = {false, false};
            for (int solve = 0; solve < 3; ++solve) {
                double M[4], b[2];
                std::memcpy(M, H, sizeof M);
                std::memcpy(b, g, sizeof b);
                for (int k = 0; k < 2; ++k)
                    if (fixed[k]) {
                        M[2 * k] = M[2 * k + 1] = M[k] = M[2 + k] = 0.0;
                        M[3 * k] = 1.0;
                        b[k] = 0.0;
                    }
                if (fixed[0] && fixed[1]) {
                    delta[0] = delta[1] = 0.0;
                    break;
                }
                kx_Solve2x2SVD(M, b, delta);
                bool more = false;
                for (int k = 0; k < 2; ++k)
                    if (!fixed[k] && ((w[k] > 1 - 1e-12 && delta[k] > 0) || (w[k] < 1e-12 && delta[k] < 0))) {
                        fixed[k] = true;
                        more = true;
                    }
                if (!more) break;
            }
            const double L = std::hypot(delta[0], delta[1]);
            const double scale = L > 0.2 ? 0.2 / L : 1.0;
            bool clamped = false;
            for (int k = 0; k < 2; ++k) {
                const double nw = w[k] + scale * delta[k];
                w[k] = std::clamp(nw, 0.0, 1.0);
                clamped = clamped || w[k] != nw;
            }
            if (L >= tol) continue;
            double Y[3];
            if (clamped) {
                if (!kx_SurfacePt(surface, w, Y)) return 1;
            } else {
                std::memcpy(Y, X, sizeof Y);
            }
            const double e = kxa::dist2(q, Y);
            if (e <= bestD) {
                if (uv) std::memcpy(uv, w, sizeof w);
                if (foot) std::memcpy(foot, Y, sizeof Y);
                if (dist2) *dist2 = e;
                return 0;
            }
            // Settled no nearer than the start: a stationary point elsewhere.
            break;
        }
    }
    // Neither iteration settled on a point nearer than the start: descend
    // from the nearest grid node, taking only steps that bring the point
    // nearer to q.
    double w[2] = {start[0], start[1]}, Y[3], e = 0.0;
    if (!descend(surface, q, tol, w, Y, &e)) return 1;
    if (e <= bestD) {
        if (uv) std::memcpy(uv, w, sizeof w);
        if (foot) std::memcpy(foot, Y, sizeof Y);
        if (dist2) *dist2 = e;
    }
    return 0;
}

int kx_ClosestPoint(const SDAH *surfaces, const double q[3], kx_OBJ *found, double uv[2], double foot[3],
                    double *dist) {
    const int n = surfaces ? surfaces->count : 0;
    std::vector<double> boxDist(size_t(std::max(n, 1)));
    for (int i = 0; i < n; ++i) {
        kx_OBJ s = surfaces->data[i];
        if (!kx_ForceValidTable(s)) return 1;
        BBox box;
        boxDist[i] = kx_GetObjectBBox(s, &box) ? kx_DistancePtToBBox(q, &box, nullptr) : 0.0;
    }
    SDAF values{n, boxDist.data()};
    SDAI order{0, nullptr};
    kx_HeapSortSDAFIndex(&values, &order);
    int result = 0;
    bool have = false;
    double best = 0.0;
    for (int k = 0; k < order.count; ++k) {
        const int i = order.data[k] - 1;
        if (have && boxDist[i] > best) continue;
        double w[2] = {0, 0}, f[3] = {0, 0, 0}, d2 = 0.0;
        result = kx_ClosestPtOnSurf(surfaces->data[i], nullptr, q, 1e-4, w, f, &d2);
        // A search that failed before it had a start has nothing to offer.
        if (result != 0) continue;
        const double d = d2 > 0.0 ? std::sqrt(d2) : 0.0;
        if (!have || d < best) {
            have = true;
            best = d;
            if (found) *found = surfaces->data[i];
            if (uv) std::memcpy(uv, w, sizeof w);
            if (foot) std::memcpy(foot, f, sizeof f);
            if (dist) *dist = d;
        }
    }
    kx_RedimSDAI(&order, 0);
    return result;
}

} // extern "C"
