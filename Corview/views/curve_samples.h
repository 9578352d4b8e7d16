// Points (and first derivatives) of a curve at a list of parameters, one
// parameter at a time: out [lo..hi][0..nd][1..3] for the list's [lo..hi].
#pragma once

#include <kxkernel/array.h>
#include <kxkernel/curves.h>

namespace kxview {

inline bool CurveSamples(kx_OBJ curve, const s_Array *params, int nd, s_Array *out) {
    const int lo = kx_LBound(params, 1), hi = kx_UBound(params, 1);
    kx_Redim(out, 3, lo, hi, 0, nd > 0 ? 1 : 0, 1, 3);
    for (int i = lo; i <= hi; ++i) {
        double p[3], d[3] = {0, 0, 0};
        const double t = kx::A1(params, i);
        if (!(nd > 0 ? kx_CurvePtLevel1(curve, t, p, d) : kx_CurvePt(curve, t, p))) return false;
        for (int c = 0; c < 3; ++c) {
            kx::A3(out, i, 0, c + 1) = p[c];
            if (nd > 0) kx::A3(out, i, 1, c + 1) = d[c];
        }
    }
    return true;
}

} // namespace kxview
