// Small vector helpers shared by the analysis tools.
#ifndef KXKERNEL_ANALYSIS_UTIL_H
#define KXKERNEL_ANALYSIS_UTIL_H

#include <cmath>

namespace kxa {

// Dot product, cross product and squared distance of 3-vectors; each pointer must address three
// doubles.
inline double dot3(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline void cross3(const double *a, const double *b, double *out) {
    // All components are computed before the first write, so out may be a or b itself.
    const double x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}
// No root is taken: (0,0,0) to (1,2,2) gives 9, so compare with a squared tolerance.
inline double dist2(const double *a, const double *b) {
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return dot3(d, d);
}

} // namespace kxa

#endif
