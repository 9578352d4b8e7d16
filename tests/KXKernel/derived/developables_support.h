// Helpers of the surface and solid evaluator suites: grids of parameters,
// evaluation through a surface or solid evaluator of the C interface, and
// the error an object's table building records.
#ifndef KXKERNEL_TESTS_DEVELOPABLES_SUPPORT_H
#define KXKERNEL_TESTS_DEVELOPABLES_SUPPORT_H

#include <array>
#include <cmath>
#include <vector>

#include "kxkernel/developables.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"

namespace devtest {

using P3 = std::array<double, 3>;

inline double dist(const P3 &a, const P3 &b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// A scoped kernel array of doubles.
struct Arr {
    s_Array a;
    Arr() { kx_InitializeArray(&a, 1); }
    ~Arr() { kx_Redim(&a, 0); }
    Arr(const Arr &) = delete;
    Arr &operator=(const Arr &) = delete;
};

inline void fillList(s_Array *a, const std::vector<double> &t, int lo = 0) {
    kx_Redim(a, 1, lo, lo + int(t.size()) - 1);
    for (size_t i = 0; i < t.size(); ++i)
        kx::A1(a, lo + int(i)) = t[i];
}

inline std::vector<double> uniform(int n, int margin = 0) {
    std::vector<double> t;
    for (int i = -margin; i <= n + margin; ++i)
        t.push_back(double(i) / n);
    return t;
}

// Points of a surface on us x vs, through a surface evaluator of the C
// interface (kx_Surface fits: nd 0), [i][j]; empty on failure.
using SurfaceFn = int (*)(kx_OBJ, const s_Array *, const s_Array *, s_Array *);
inline std::vector<std::vector<P3>> surfaceWith(SurfaceFn fn, kx_OBJ o, const std::vector<double> &us,
                                                const std::vector<double> &vs, int ulo = 0) {
    Arr U, V, R;
    fillList(&U.a, us, ulo);
    fillList(&V.a, vs);
    kx_Redim(&R.a, 3, ulo, ulo + int(us.size()) - 1, 0, int(vs.size()) - 1, 1, 3);
    std::vector<std::vector<P3>> out;
    if (!fn(o, &U.a, &V.a, &R.a)) return out;
    out.assign(us.size(), std::vector<P3>(vs.size()));
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j)
            for (int c = 0; c < 3; ++c)
                out[i][j][size_t(c)] = kx::A3(&R.a, ulo + int(i), int(j), c + 1);
    return out;
}

inline int dispatchSurface(kx_OBJ o, const s_Array *u, const s_Array *v, s_Array *out) {
    return kx_Surface(o, u, v, 0, out);
}

// Points of a solid through a solid evaluator, [i][j][k]; empty on failure.
using SolidFn = int (*)(kx_OBJ, const s_Array *, const s_Array *, const s_Array *, s_Array *);
inline std::vector<std::vector<std::vector<P3>>> solidWith(SolidFn fn, kx_OBJ o,
                                                           const std::vector<double> &us,
                                                           const std::vector<double> &vs,
                                                           const std::vector<double> &ws) {
    Arr U, V, W, R;
    fillList(&U.a, us);
    fillList(&V.a, vs);
    fillList(&W.a, ws);
    kx_Redim(&R.a, 4, 0, int(us.size()) - 1, 0, int(vs.size()) - 1, 0, int(ws.size()) - 1, 1, 3);
    std::vector<std::vector<std::vector<P3>>> out;
    if (!fn(o, &U.a, &V.a, &W.a, &R.a)) return out;
    out.assign(us.size(), std::vector<std::vector<P3>>(vs.size(), std::vector<P3>(ws.size())));
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j)
            for (size_t k = 0; k < ws.size(); ++k)
                for (int c = 0; c < 3; ++c)
                    out[i][j][k][size_t(c)] = kx::A4(&R.a, int(i), int(j), int(k), c + 1);
    return out;
}

// The error an object records when its table is built (0 when it builds).
inline int tableError(kx_OBJ o) { return kx_ForceValidTable(o) ? 0 : kx_GetObjectError(o); }

} // namespace devtest

#endif
