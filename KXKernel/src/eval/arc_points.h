// The point of an arc record at a parameter and its derivatives: one formula
// for the arc's tables and for single points asked of it.
#ifndef KXKERNEL_EVAL_ARC_POINTS_H
#define KXKERNEL_EVAL_ARC_POINTS_H

#include <cmath>

#include "kxkernel/curves.h"

namespace kxi {

// Hands put(d, c, value) coordinate c (0..2) of derivative d (0..nd) at t.
template <class Put>
inline void arcPointAt(const kx_ArcData *A, double t, int nd, Put &&put) {
    const double k = A->curvature, L = A->length;
    const double theta = L == 0.0 ? 0.0 : k * L;
    if (std::fabs(theta) >= 0.001) {
        // The sines and cosines of a parameter serve its three coordinates
        // (sincos gives the bits of sin and cos, one argument reduction).
        const double phi = theta * t;
        double sp, cp;
        ::sincos(phi, &sp, &cp);
        for (int c = 0; c < 3; ++c)
            put(0, c, A->p0[c] + sp / k * A->tangent[c] + (1 - cp) / (k * k) * A->kvec[c]);
        // d^n/dt^n: theta^n (sin(phi + n pi/2) / k T - cos(phi + n pi/2) / k^2 K).
        double tn = 1;
        for (int d = 1; d <= nd; ++d) {
            tn *= theta;
            const double a = phi + d * M_PI / 2;
            double sa, ca;
            ::sincos(a, &sa, &ca);
            for (int c = 0; c < 3; ++c)
                put(d, c, tn * (sa / k * A->tangent[c] - ca / (k * k) * A->kvec[c]));
        }
        return;
    }
    for (int c = 0; c < 3; ++c) {
        const double T = A->tangent[c], K = A->kvec[c];
        const double s = t * L;
        put(0, c, A->p0[c] + s * T + s * s / 2 * K);
        if (nd >= 1) put(1, c, L * T + L * s * K);
        if (nd >= 2) put(2, c, L * L * K);
        for (int d = 3; d <= nd; ++d)
            put(d, c, 0.0);
    }
}

} // namespace kxi

#endif
