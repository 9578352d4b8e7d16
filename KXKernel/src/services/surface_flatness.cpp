// Flatness tests of a surface's point table: every point within a
// tolerance of one plane, or the table the bilinear map of a flat
// parallelogram. The exact NURB forms of offset surfaces and of snakes on
// flat surfaces ask them.
#include <cmath>

#include "kxkernel/array.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"
#include "math/small_vectors.h"

namespace {

using kxm::cross3;
using kxm::dot3;

void row(const s_Array *T, int i, int j, double p[3]) {
    for (int c = 0; c < 3; ++c)
        p[c] = kx::A3(T, i, j, c + 1);
}

} // namespace

extern "C" {

int kx_IsSurfPlanar(kx_OBJ s, double tol, double point[3], double normal[3]) {
    if (tol < 0) return 0;
    int nu = 0, nv = 0;
    const s_Array *T = kx_GetSurfaceTable(s, &nu, &nv);
    if (!T || nu < 1 || nv < 1) return 0;
    // The area-weighted normal of the table's cells; the plane through the
    // mean of the points.
    double n[3] = {0, 0, 0};
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            double a[3], b[3], c[3], d[3], e[3], f[3], x[3];
            row(T, i, j, a);
            row(T, i + 1, j + 1, b);
            row(T, i + 1, j, c);
            row(T, i, j + 1, d);
            for (int k = 0; k < 3; ++k) {
                e[k] = b[k] - a[k];
                f[k] = d[k] - c[k];
            }
            cross3(e, f, x);
            for (int k = 0; k < 3; ++k)
                n[k] += x[k];
        }
    const double len = std::sqrt(dot3(n, n));
    if (!(len > 0) || !std::isfinite(len)) return 0;
    for (double &x : n)
        x /= len;
    double mean[3] = {0, 0, 0};
    const double count = double(nu + 1) * double(nv + 1);
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j)
            for (int k = 0; k < 3; ++k)
                mean[k] += kx::A3(T, i, j, k + 1) / count;
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
            double p[3];
            row(T, i, j, p);
            const double q[3] = {p[0] - mean[0], p[1] - mean[1], p[2] - mean[2]};
            if (std::fabs(dot3(q, n)) > tol) return 0;
        }
    int32_t orient = 0;
    kx_GetObjectOrient(s, &orient);
    const double sign = orient < 0 ? -1.0 : 1.0;
    for (int k = 0; k < 3; ++k) {
        if (point) point[k] = mean[k];
        if (normal) normal[k] = sign * n[k];
    }
    return 1;
}

int kx_IsSurfParallelogram(kx_OBJ s, double tol, double corner[3], double e1[3], double e2[3]) {
    int nu = 0, nv = 0;
    const s_Array *T = kx_GetSurfaceTable(s, &nu, &nv);
    if (!T || nu < 1 || nv < 1 || tol < 0) return 0;
    double q[3], a[3], b[3];
    row(T, 0, 0, q);
    row(T, nu, 0, a);
    row(T, 0, nv, b);
    double u[3], v[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = a[k] - q[k];
        v[k] = b[k] - q[k];
    }
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
            double p[3];
            row(T, i, j, p);
            const double s1 = double(i) / nu, s2 = double(j) / nv;
            double dist2 = 0;
            for (int k = 0; k < 3; ++k) {
                const double r = p[k] - (q[k] + s1 * u[k] + s2 * v[k]);
                dist2 += r * r;
            }
            if (!(std::sqrt(dist2) <= tol)) return 0;
        }
    for (int k = 0; k < 3; ++k) {
        if (corner) corner[k] = q[k];
        if (e1) e1[k] = u[k];
        if (e2) e2[k] = v[k];
    }
    return 1;
}

} // extern "C"
