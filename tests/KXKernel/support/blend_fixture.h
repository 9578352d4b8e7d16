// Helpers of the blend, fillet and solid tests: grids evaluated through an
// evaluator entry on lists of our choosing, surface table nodes, and a
// model with a unit square of boundary lines.
#ifndef KXKERNEL_TESTS_BLEND_FIXTURE_H
#define KXKERNEL_TESTS_BLEND_FIXTURE_H

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "kxkernel/blends.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"

namespace kxtest {

using V3 = std::array<double, 3>;

inline V3 sub3(const V3 &a, const V3 &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline double dot3(const V3 &a, const V3 &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double norm3(const V3 &a) { return std::sqrt(dot3(a, a)); }
inline V3 cross3(const V3 &a, const V3 &b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

using SurfaceFn = int (*)(kx_OBJ, const s_Array *, const s_Array *, s_Array *);

// Points of an evaluator on the grid of two lists (indices from lo).
struct Grid {
    int ok = 0;
    int nu = 0, nv = 0;
    std::vector<V3> p;
    V3 at(int i, int j) const { return p[size_t(i * nv + j)]; }
};

inline Grid evalGrid(SurfaceFn f, kx_OBJ o, const std::vector<double> &u, const std::vector<double> &v,
                     int lo = 0) {
    Grid g;
    g.nu = int(u.size());
    g.nv = int(v.size());
    s_Array U, V, T;
    kx_InitializeArray(&U, 1);
    kx_InitializeArray(&V, 1);
    kx_InitializeArray(&T, 1);
    kx_Redim(&U, 1, lo, lo + g.nu - 1);
    kx_Redim(&V, 1, lo, lo + g.nv - 1);
    for (int i = 0; i < g.nu; ++i)
        kx::A1(&U, lo + i) = u[size_t(i)];
    for (int j = 0; j < g.nv; ++j)
        kx::A1(&V, lo + j) = v[size_t(j)];
    kx_Redim(&T, 3, lo, lo + g.nu - 1, lo, lo + g.nv - 1, 1, 3);
    g.ok = f(o, &U, &V, &T);
    if (g.ok)
        for (int i = 0; i < g.nu; ++i)
            for (int j = 0; j < g.nv; ++j)
                g.p.push_back({kx::A3(&T, lo + i, lo + j, 1), kx::A3(&T, lo + i, lo + j, 2),
                               kx::A3(&T, lo + i, lo + j, 3)});
    kx_Redim(&U, 0);
    kx_Redim(&V, 0);
    kx_Redim(&T, 0);
    return g;
}

// One point of an evaluator.
inline V3 evalAt(SurfaceFn f, kx_OBJ o, double u, double v) {
    const Grid g = evalGrid(f, o, {u}, {v});
    EXPECT_TRUE(g.ok) << "error " << kx_GetObjectError(o);
    return g.ok ? g.at(0, 0) : V3{NAN, NAN, NAN};
}

// A table node of a surface that must evaluate.
inline V3 node(kx_OBJ s, int i, int j) {
    int nu = 0, nv = 0;
    const s_Array *t = kx_GetSurfaceTable(s, &nu, &nv);
    EXPECT_NE(t, nullptr) << "error " << kx_GetObjectError(s);
    if (!t) return {NAN, NAN, NAN};
    return {kx::A3(t, i, j, 1), kx::A3(t, i, j, 2), kx::A3(t, i, j, 3)};
}

inline void expectNear(const V3 &a, const V3 &b, double tol, const char *what = "") {
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(a[size_t(k)], b[size_t(k)], tol) << what << " coordinate " << k;
}

// Error of an object whose evaluation must fail.
inline int failure(kx_OBJ o) {
    EXPECT_NE(o, nullptr);
    if (!o) return -1;
    EXPECT_EQ(kx_ForceValidTable(o), 0);
    return kx_GetObjectError(o);
}

} // namespace kxtest

#endif
