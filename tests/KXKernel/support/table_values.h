// The values of an object's evaluated table appended to a list, as the
// round-trip suites compare them before and after a model is read back.
#pragma once

#include <vector>

#include "kxkernel/array.h"
#include "kxkernel/kxkernel.h"
#include "support/roundtrip.h"

namespace kxtest {

// Whether o's table is made, and its error: the error of the last
// evaluation, or 0 on success when only failures should count.
inline Evaluated TableStatus(kx_OBJ o, bool errorOnlyOnFailure = false) {
    Evaluated e;
    e.ok = kx_ForceValidTable(o);
    e.error = e.ok && errorOnlyOnFailure ? 0 : kx_GetObjectError(o);
    return e;
}

// Points of a surface table; margin 1 takes the rows and columns beyond
// the ends too (-1..n + 1), margin 0 only 0..n.
inline void AppendSurfaceTable(std::vector<double> &v, kx_OBJ o, int margin) {
    int nu = 0, nv = 0;
    const s_Array *t = kx_GetSurfaceTable(o, &nu, &nv);
    for (int i = -margin; t && i <= nu + margin; ++i)
        for (int j = -margin; j <= nv + margin; ++j)
            for (int c = 1; c <= 3; ++c)
                v.push_back(kx::A3(t, i, j, c));
}

// Points of a curve table (3 coordinates) or of a snake table (u and v),
// with the entries beyond the ends.
inline void AppendCurveTable(std::vector<double> &v, kx_OBJ o) {
    int n = 0;
    const s_Array *t = kx_GetCurveTable(o, &n);
    for (int i = -1; t && i <= n + 1; ++i)
        for (int c = 1; c <= 3; ++c)
            v.push_back(kx::A3(t, i, 0, c));
}
inline void AppendSnakeTable(std::vector<double> &v, kx_OBJ o) {
    int n = 0;
    const s_Array *t = kx_GetSnakeTable(o, &n);
    for (int i = -1; t && i <= n + 1; ++i)
        for (int c = 1; c <= 2; ++c)
            v.push_back(kx::A3(t, i, 0, c));
}

// Points of a solid table.
inline void AppendSolidTable(std::vector<double> &v, kx_OBJ o) {
    int a = 0, b = 0, c = 0;
    const s_Array *t = kx_GetSolidTable(o, &a, &b, &c);
    for (int i = 0; t && i <= a; ++i)
        for (int j = 0; j <= b; ++j)
            for (int k = 0; k <= c; ++k)
                for (int x = 1; x <= 3; ++x)
                    v.push_back(kx::A4(t, i, j, k, x));
}

} // namespace kxtest
