// Helpers of the NURBS suites: kernel-array builders, small NURB records and
// reference values computed by scipy.interpolate in a separate Python.
#ifndef TESTS_KXKERNEL_SUPPORT_NURBS_REF_H
#define TESTS_KXKERNEL_SUPPORT_NURBS_REF_H

#include <optional>
#include <vector>

#include "kxkernel/array.h"
#include "kxkernel/nurbs.h"

namespace nurbs_test {

// An owned kernel array of doubles that frees itself.
struct Arr : kx::ScopedArray {
    Arr() : kx::ScopedArray(kx_ARRAY_REAL) {}
};

// Fills a 1-D array [lo..lo + n - 1] with the values.
void fill1(s_Array *a, const std::vector<double> &v, int lo = 1);

// Curve of order k, control points rows (dim columns), knots, weights
// (empty for a polynomial curve).
void makeCurve(NURBCurve *c, int k, const std::vector<double> &knots,
               const std::vector<std::vector<double>> &pts, const std::vector<double> &weights = {});

// Surface with clamped uniform knots, points p(i, j) and weights w(i, j).
template <class P, class W>
void makeSurface(NURBSurface *s, int ku, int kv, int nu, int nv, P p, W w) {
    kx_InitializeNURBSurface(s);
    s->uOrder = ku;
    s->vOrder = kv;
    s->nvu = nu;
    s->nvv = nv;
    kx_Redim(&s->uKnots, 1, 1, ku + nu);
    kx_Redim(&s->vKnots, 1, 1, kv + nv);
    kx_KNOTS(ku, nu, &s->uKnots);
    kx_KNOTS(kv, nv, &s->vKnots);
    kx_Redim(&s->ctrlNet, 3, 1, nu, 1, nv, 0, 3);
    bool unif = true;
    for (int i = 1; i <= nu; ++i)
        for (int j = 1; j <= nv; ++j) {
            const std::vector<double> q = p(i, j);
            kx::A3(&s->ctrlNet, i, j, 0) = w(i, j);
            if (w(i, j) != w(1, 1)) unif = false;
            for (int c = 0; c < 3; ++c) kx::A3(&s->ctrlNet, i, j, c + 1) = q[size_t(c)];
        }
    s->unif_wts = unif;
    s->unif_knots = 1;
}

// Evaluates a curve at one parameter: point and first derivative.
bool evalCurve(const NURBCurve *c, double t, double *pt, double *d1 = nullptr);

// Evaluates a surface at one (u, v): point only.
bool evalSurf(const NURBSurface *s, double u, double v, double *pt);

// True when /usr/bin/python3 can import scipy.
bool haveScipy();

// Values of derivative `nu` of scipy.interpolate.BSpline(t, c, degree) at the
// parameters; c has one row per control point. Empty when Python failed.
std::optional<std::vector<std::vector<double>>>
scipyBSpline(const std::vector<double> &t, const std::vector<std::vector<double>> &c, int degree,
             const std::vector<double> &x, int nu);

} // namespace nurbs_test

#endif
