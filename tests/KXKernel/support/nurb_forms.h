// Exact NURB forms owned by a test, and the points of a surface form or of
// a surface object on a regular parameter grid.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "kxkernel/array.h"
#include "kxkernel/kxkernel.h"

namespace kxtest {

struct SurfaceForm {
    NURBSurface s;
    SurfaceForm() { kx_InitializeNURBSurface(&s); }
    ~SurfaceForm() { kx_DeallocateNURBSurface(&s); }
    SurfaceForm(const SurfaceForm &) = delete;
    SurfaceForm &operator=(const SurfaceForm &) = delete;
};

struct CurveForm {
    NURBCurve c;
    CurveForm() { kx_InitializeNURBCurve(&c); }
    ~CurveForm() { kx_DeallocateNURBCurve(&c); }
    CurveForm(const CurveForm &) = delete;
    CurveForm &operator=(const CurveForm &) = delete;
};

namespace detail {
// The parameters i / n, i = 0..n, and a result array [0..n]^2 x [1..3].
inline void gridArrays(kx::ScopedArray &u, kx::ScopedArray &r, int n) {
    kx_Redim(&u, 1, 0, n);
    for (int i = 0; i <= n; ++i)
        kx::A1(&u, i) = double(i) / n;
    kx_Redim(&r, 3, 0, n, 0, n, 1, 3);
}
inline std::vector<double> gridPoints(const kx::ScopedArray &r, int n) {
    std::vector<double> out;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            for (int c = 1; c <= 3; ++c)
                out.push_back(kx::A3(r.get(), i, j, c));
    return out;
}
} // namespace detail

// Points of a surface form on an (n + 1)^2 grid, u-major: [i][j][c].
inline std::vector<double> formGrid(const NURBSurface &f, int n) {
    kx::ScopedArray u(kx_ARRAY_REAL), r(kx_ARRAY_REAL);
    detail::gridArrays(u, r, n);
    EXPECT_EQ(kx_NURBSurfEval(&f, &u, &u, 0, &r, nullptr, nullptr), 0);
    return detail::gridPoints(r, n);
}

// Points of a surface object by its type's evaluator on the same grid.
inline std::vector<double> objectGrid(kx_OBJ o, int n) {
    kx::ScopedArray u(kx_ARRAY_REAL), r(kx_ARRAY_REAL);
    detail::gridArrays(u, r, n);
    EXPECT_EQ(kx_EvalSurfaceByType(o, &u, &u, 0, &r), 1);
    return detail::gridPoints(r, n);
}

} // namespace kxtest
