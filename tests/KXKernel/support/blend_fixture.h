// Helpers of the blend, fillet and solid tests: grids evaluated through an
// evaluator entry on lists of our choosing, surface table nodes, and a
// model with a unit square of boundary lines.
#ifndef KXKERNEL_TESTS_BLEND_FIXTURE_H
#define KXKERNEL_TESTS_BLEND_FIXTURE_H

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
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

// Heights of the two profiles of the translational surface below.
constexpr double kProfileF = 0.3, kProfileG = -0.2;

// The surface the four boundaries of TranslationalBoundaries are cut from.
inline V3 translational(double u, double v) {
    return {u, v, 2 * kProfileF * u * (1 - u) + 2 * kProfileG * v * (1 - v)};
}

// Four quadratic Bezier boundaries of the translational surface, drawn in
// mixed directions: slot 2 and slot 4 run against the loop.
class TranslationalBoundaries : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        e1 = bezier("E1", {0, 0, 0}, {0.5, 0, kProfileF}, {1, 0, 0});
        e2 = bezier("E2", {1, 1, 0}, {1, 0.5, kProfileG}, {1, 0, 0});
        e3 = bezier("E3", {1, 1, 0}, {0.5, 1, kProfileF}, {0, 1, 0});
        e4 = bezier("E4", {0, 0, 0}, {0, 0.5, kProfileG}, {0, 1, 0});
    }
    kx_OBJ bezier(const char *name, V3 a, V3 b, V3 c) {
        const std::string n(name);
        return build(model, name, "BCurve",
                     {kx_DEFAULTOBJECT, point(model, (n + "a").c_str(), a[0], a[1], a[2]),
                      point(model, (n + "b").c_str(), b[0], b[1], b[2]),
                      point(model, (n + "c").c_str(), c[0], c[1], c[2])},
                     {8, 1, 2}, {3});
    }
    kx_OBJ e1 = nullptr, e2 = nullptr, e3 = nullptr, e4 = nullptr;
};

} // namespace kxtest

#endif
