// Helpers of the derived-curve tests: evaluation through the evaluator and
// through the cached table, and small vector arithmetic.
#ifndef KXKERNEL_TESTS_DERIVED_SUPPORT_H
#define KXKERNEL_TESTS_DERIVED_SUPPORT_H

#include <cmath>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"

namespace dtest {

struct V3 {
    double x = 0, y = 0, z = 0;
};
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double norm(V3 a) { return std::sqrt(dot(a, a)); }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

struct Rows {
    int ok = 0;
    std::vector<V3> p, d1, d2;
};

// Evaluates the curve with `fn` (an evaluator of the curve form) at ts with
// nd derivatives.
template <class Fn> Rows evalWith(Fn fn, kx_OBJ o, const std::vector<double> &ts, int nd) {
    s_Array t, out;
    kx_InitializeArray(&t, 1);
    kx_InitializeArray(&out, 1);
    const int n = int(ts.size());
    kx_Redim(&t, 1, 0, n - 1);
    for (int i = 0; i < n; ++i)
        kx::A1(&t, i) = ts[size_t(i)];
    kx_Redim(&out, 3, 0, n - 1, 0, nd, 1, 3);
    Rows r;
    r.ok = fn(o, &t, nd, &out);
    for (int i = 0; i < n && r.ok; ++i) {
        auto v = [&](int d) {
            return V3{kx::A3(&out, i, d, 1), kx::A3(&out, i, d, 2), kx::A3(&out, i, d, 3)};
        };
        r.p.push_back(v(0));
        if (nd >= 1) r.d1.push_back(v(1));
        if (nd >= 2) r.d2.push_back(v(2));
    }
    kx_Redim(&t, 0);
    kx_Redim(&out, 0);
    return r;
}

// Through the curve dispatcher.
inline Rows curveAt(kx_OBJ o, const std::vector<double> &ts, int nd = 1) {
    return evalWith([](kx_OBJ c, const s_Array *t, int d, s_Array *out) { return kx_Curve(c, t, 0, d, out); },
                    o, ts, nd);
}

// The error of an object whose table cannot be built (0 when it can).
inline int tableError(kx_OBJ o) { return kx_ForceValidTable(o) ? 0 : kx_GetObjectError(o); }

inline void expectNear(V3 a, V3 b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

inline std::vector<double> uniform(int n, double a = 0, double b = 1) {
    std::vector<double> t;
    for (int i = 0; i <= n; ++i)
        t.push_back(a + (b - a) * i / n);
    return t;
}

// The breaks of a relative curve over a base curve whose own breaks lie at
// 1/3 and 2/3, moved by displacements D0 (start) and D1 (end) blended by a
// tent graph peaking at 0.5: three breaks, each the moved point with the
// blended derivatives on each side. Answers the break records for further
// checks.
inline std::vector<const s_Break *> expectTentBreaks(kx_OBJ rel, kx_OBJ base, V3 D0, V3 D1) {
    std::vector<const s_Break *> out;
    EXPECT_EQ(kx_NumCurveBreaks(rel, -1), 3);
    if (kx_NumCurveBreaks(rel, -1) != 3) return out;
    const double ts[3] = {1.0 / 3, 0.5, 2.0 / 3};
    for (int k = 1; k <= 3; ++k) {
        const s_Break *b = kx_GetCurveBreak(rel, -1, k);
        const double t = ts[k - 1];
        EXPECT_NEAR(b->t, t, 1e-12);
        const double g = t < 0.5 ? 2 * t : 2 - 2 * t, gl = t <= 0.5 ? 2 : -2, gr = t < 0.5 ? 2 : -2;
        const Rows c = curveAt(base, {t - 1e-6, t, t + 1e-6}, 1);
        const V3 p = c.p[1] + (1 - g) * D0 + g * D1;
        const V3 left = c.d1[0] + gl * (D1 - D0), right = c.d1[2] + gr * (D1 - D0);
        const double want[3][3] = {{p.x, p.y, p.z}, {left.x, left.y, left.z}, {right.x, right.y, right.z}};
        for (int x = 0; x < 3; ++x) {
            EXPECT_NEAR(b->value[x], want[0][x], 1e-9) << t;
            EXPECT_NEAR(b->left[x], want[1][x], 1e-9) << t;
            EXPECT_NEAR(b->right[x], want[2][x], 1e-9) << t;
        }
        out.push_back(b);
    }
    return out;
}

} // namespace dtest

#endif
