// The DXF arbitrary-axis algorithm: object coordinate axes from an
// extrusion direction.
#include "math/dxf_arbaxis.h"

#include <cmath>

#include "kxkernel/bbox.h"
#include "kxkernel/vecmath.h"

namespace {

// Ax and Ay of the normal N (threshold 1/64 on its x and y components).
void arbAxes(const double *N, double *ax, double *ay) {
    const double limit = 1.0 / 64.0;
    const double wy[3] = {0, 1, 0}, wz[3] = {0, 0, 1};
    if (std::fabs(N[0]) < limit && std::fabs(N[1]) < limit) kx_CrossProd(3, wy, N, ax);
    else kx_CrossProd(3, wz, N, ax);
    kx_Normalize3(ax, nullptr);
    kx_CrossProd(3, N, ax, ay);
    kx_Normalize3(ay, nullptr);
}

} // namespace

namespace kxi {

void dxfArbAxisMatrix(const double *N, double *m) {
    double ax[3], ay[3];
    arbAxes(N, ax, ay);
    for (int r = 0; r < 3; ++r) {
        m[4 * r + 0] = ax[r];
        m[4 * r + 1] = ay[r];
        m[4 * r + 2] = N[r];
        m[4 * r + 3] = 0.0;
    }
    m[12] = m[13] = m[14] = 0.0;
    m[15] = 1.0;
}

void dxfArbAxisToWorld(double *out, const double *p, const double *N) {
    double ax[3], ay[3];
    arbAxes(N, ax, ay);
    double w[3];
    for (int k = 0; k < 3; ++k) w[k] = ax[k] * p[0] + ay[k] * p[1] + N[k] * p[2];
    out[0] = w[0];
    out[1] = w[1];
    out[2] = w[2];
}

} // namespace kxi

extern "C" int kx_DXFarbaxis(const double *N, double *axes) {
    if (!(kx_Length3(N) > 0.0)) return 0;
    arbAxes(N, axes, axes + 3);
    axes[6] = N[0];
    axes[7] = N[1];
    axes[8] = N[2];
    return 1;
}
