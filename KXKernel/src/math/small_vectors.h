// Inline helpers of the kernel's numeric code on plain 3-vectors and signs,
// written once for every family (the public kx_ vector functions take
// ranged vectors and are called across the library boundary).
#ifndef KXKERNEL_SMALL_VECTORS_H
#define KXKERNEL_SMALL_VECTORS_H

#include <cmath>

namespace kxm {

inline double dot3(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// a x b into out, which may be a or b.
inline void cross3(const double *a, const double *b, double *out) {
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// |a| with the sign of b, b = 0 (of either sign) counting as positive.
inline double withSign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

} // namespace kxm

#endif
