// Closest approach of an infinite line and a curve: a start from an even
// sample of the curve, a Newton iteration on the squared distance across
// the line, and a simplex search on the distance.
#include <cmath>

#include "eval/curve_evaluators.h"
#include "kxkernel/minimise.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/vecmath.h"

using namespace kxi;

namespace {

// The curve and line of the simplex objective (the minimiser takes its
// data through module variables; the search is not re-entrant).
kx_OBJ g_curve = nullptr;
kx_Line g_line;

int lineCurveObjective(s_Array *x, double *value) {
    double p[3];
    if (!kx_CurvePt(g_curve, kx::A1(x, x->lower[0]), p)) return 0;
    const double d = kx_DistPt2LineSqr2(p, g_line.point, g_line.dir);
    *value = d > 0 ? std::sqrt(d) : 0.0;
    return 1;
}

void finishOutputs(const kx_Line &line, const double c[3], double a2, double a3, double point[3],
                   double foot[3], double *dist) {
    if (point)
        for (int k = 0; k < 3; ++k)
            point[k] = c[k];
    if (foot) kx_PrjPtOnLn(c, line.point, line.dir, foot);
    if (dist) *dist = std::sqrt(a2 * a2 + a3 * a3);
}

} // namespace

extern "C" {

int kx_LineXCurveGridStart(kx_OBJ c, int n, kx_Line line, double *t, double *dist) {
    KArray params, out;
    kx_Redim(&params, 1, 0, n);
    for (int i = 0; i <= n; ++i)
        kx::A1(&params, i) = double(i) / n;
    kx_Redim(&out, 3, 0, n, 0, 0, 1, 3);
    const int ok = kx_Curve(c, &params, 0, 0, &out);
    if (!ok) return ok;
    int best = 0;
    double bestD = 0;
    for (int i = 0; i <= n; ++i) {
        const double p[3] = {kx::A3(&out, i, 0, 1), kx::A3(&out, i, 0, 2), kx::A3(&out, i, 0, 3)};
        const double d = kx_DistPt2LineSqr2(p, line.point, line.dir);
        if (i == 0 || d < bestD) {
            best = i;
            bestD = d;
        }
    }
    *t = double(best) / n;
    if (dist) *dist = std::sqrt(bestD);
    return ok;
}

int kx_LineXCurveNewton(kx_OBJ c, kx_Line line, double *t, double point[3], double foot[3], double *dist) {
    double axes[9];
    kx_AnyFrameFromUVector(line.dir, axes);
    const double *E2 = axes + 3, *E3 = axes + 6;
    double C[3] = {0, 0, 0}, a2 = 0, a3 = 0;
    int result = 0;
    for (int k = 1; k <= 30; ++k) {
        const double ts[3] = {*t - 1e-4, *t, *t + 1e-4};
        double r[18];
        if (!kx_EvalCurve(c, ts, 3, 0, 1, r)) return 1;
        const double *d0 = r + 3, *d1 = r + 9, *d2 = r + 15;
        for (int q = 0; q < 3; ++q)
            C[q] = r[6 + q];
        if (point)
            for (int q = 0; q < 3; ++q)
                point[q] = C[q];
        // S = -C''(t) by the central difference of the first derivatives,
        // so that H below is the true second derivative of the squared
        // distance: twice C'' there (with a step of 1.5 times the Newton
        // step) makes the iteration overshoot and swing about the minimum
        // of an ordinary curved span without converging.
        double w[3], S[3];
        for (int q = 0; q < 3; ++q) {
            w[q] = line.point[q] - C[q];
            S[q] = 5e3 * (d0[q] - d2[q]);
        }
        auto dot = [](const double *x, const double *y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
        a2 = dot(w, E2);
        a3 = dot(w, E3);
        const double c2 = dot(d1, E2), c3 = dot(d1, E3), s2 = dot(S, E2), s3 = dot(S, E3);
        const double g = 2 * (c2 * a2 + c3 * a3), H = 2 * (s2 * a2 + s3 * a3 + c2 * c2 + c3 * c3);
        // No curvature of the distance to work with (a line touching the
        // curve, parallel to a straight one, a curve without speed): H
        // against the squared speed, as the speed's part across the line
        // alone makes H = 2 |C'|^2 (an absolute bound on a squared length
        // took the rounding of a touching point's distance for curvature
        // in millimetres and not in metres).
        if (!(H > kx_TINY * dot(d1, d1))) return 2;
        double q = g / H;
        q = q / std::sqrt(1 + (q / 0.25) * (q / 0.25));
        *t += q;
        if (std::fabs(q) < 1e-6) {
            result = 0;
            break;
        }
        if (k == 30) result = 3;
    }
    finishOutputs(line, C, a2, a3, point, foot, dist);
    return result;
}

int kx_LineXCurveX(kx_OBJ c, kx_Line line, int gridStart, double *t, double point[3], double foot[3],
                   double *dist) {
    if (gridStart && !kx_LineXCurveGridStart(c, 32, line, t, nullptr)) return 1;
    return kx_LineXCurveNewton(c, line, t, point, foot, dist);
}

int kx_LineXCurve(kx_OBJ c, kx_Line line, int gridStart, double *t, double point[3], double foot[3],
                  double *dist) {
    const double S = kx_GetModelSize(kx_GetObjectModel(c));
    const double tol = kx_NONDIM_TOL * S;
    if (gridStart && !kx_LineXCurveGridStart(c, 32, line, t, nullptr)) return 1;
    g_curve = c;
    g_line = line;
    KArray x, scales;
    kx_Redim(&x, 1, 1, 1);
    kx_Redim(&scales, 1, 1, 1);
    kx::A1(&x, 1) = *t;
    kx::A1(&scales, 1) = 0.1;
    int evaluations = 0;
    double value = 0;
    const int rc = kx_Simplex(lineCurveObjective, &scales, tol, S, &x, &evaluations, &value, nullptr);
    g_curve = nullptr;
    if (rc == 1) return 1;
    *t = kx::A1(&x, 1);
    double p[3];
    if (!kx_CurvePt(c, *t, p)) return 1;
    if (point)
        for (int k = 0; k < 3; ++k)
            point[k] = p[k];
    if (foot) kx_PrjPtOnLn(p, line.point, line.dir, foot);
    if (dist) *dist = value;
    return 0;
}

} // extern "C"
