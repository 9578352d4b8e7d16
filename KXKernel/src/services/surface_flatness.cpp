// Flatness tests of a surface's point table: every point within a
// tolerance of one plane, or the table the bilinear map of a flat
// parallelogram. The exact NURB forms of offset surfaces and of snakes on
// flat surfaces ask them.
#include <cmath>

#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/entity_ids.h"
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

// A TranSurf of two Lines, neither relabelled, or a BSurf of four points
// with two to a row: a parallelogram whenever its corners make one.
bool flatByConstruction(kx_OBJ s) {
    kx_OBJ a = nullptr, b = nullptr;
    switch (kx_GetObjectType(s)) {
    case KX_TYPE_TRANSURF: {
        if (kx_GetObjectUnrealSup(s, 0, &a) != 0 || kx_GetObjectUnrealSup(s, 1, &b) != 0) return false;
        for (kx_OBJ c : {a, b}) {
            kx_OBJ relabel = nullptr;
            if (!c || kx_IsSystemObject(c) || kx_GetObjectType(c) != KX_TYPE_LINE ||
                kx_GetObjectUnrealSup(c, 0, &relabel) != 0 || relabel != kx_DEFAULTOBJECT)
                return false;
        }
        return true;
    }
    case KX_TYPE_BSURF: {
        int32_t perRow = 0;
        return kx_NUnrealSupports(s) == 4 && kx_GetObjectInt(s, 7, &perRow) == 0 && perRow == 2;
    }
    default:
        return false;
    }
}

} // namespace

extern "C" {

int kx_IsSurfPlanar(kx_OBJ s, double tol, double point[3], double normal[3]) {
    if (tol < 0) return 0;
    int nu = 0, nv = 0;
    const s_Array *T = kx_GetSurfaceTable(s, &nu, &nv);
    if (!T || T->nDim != 3 || nu < 1 || nv < 1) return 0;
    // The normal: the longest cross product of the u and v derivatives
    // over the nodes of the Hermite table.
    const s_Array *H = kx_GetSurfaceHermiteTable(s);
    if (!H || H->nDim != 4) return 0;
    double n[3] = {0, 0, 0}, best = 0;
    for (int i = H->lower[0] < 0 ? 0 : H->lower[0]; i <= H->upper[0]; ++i)
        for (int j = H->lower[1] < 0 ? 0 : H->lower[1]; j <= H->upper[1]; ++j) {
            double du[3], dv[3], x[3];
            for (int c = 0; c < 3; ++c) {
                du[c] = kx::A4(H, i, j, 1, c + 1);
                dv[c] = kx::A4(H, i, j, 2, c + 1);
            }
            cross3(du, dv, x);
            const double len = std::sqrt(dot3(x, x));
            if (len > best) {
                best = len;
                for (int c = 0; c < 3; ++c)
                    n[c] = x[c] / len;
            }
        }
    if (!(best > 0)) return 0;
    // Every table node, the extra rows beyond the ends included, within
    // tol of the plane through the surface point at (0, 0).
    const double uv0[2] = {0, 0};
    double o[3];
    if (!kx_SurfacePt(s, uv0, o)) return 0;
    for (int i = T->lower[0]; i <= T->upper[0]; ++i)
        for (int j = T->lower[1]; j <= T->upper[1]; ++j) {
            double p[3];
            row(T, i, j, p);
            const double q[3] = {p[0] - o[0], p[1] - o[1], p[2] - o[2]};
            if (!(std::fabs(dot3(q, n)) <= tol)) return 0;
        }
    int32_t orient = 0;
    kx_GetObjectOrient(s, &orient);
    const double sign = orient == 1 ? -1.0 : 1.0;
    for (int k = 0; k < 3; ++k) {
        if (point) point[k] = kx::A3(T, 0, 0, k + 1);
        if (normal) normal[k] = sign * n[k];
    }
    return 1;
}

int kx_IsSurfParallelogram(kx_OBJ s, double tol, double frame[4][3]) {
    if (tol < 0) tol = 0;
    int nu = 0, nv = 0;
    const s_Array *T = kx_GetSurfaceTable(s, &nu, &nv);
    if (!T || T->nDim != 3 || nu < 1 || nv < 1) return 0;
    int ud = 0, us = 0, vd = 0, vs = 0, orient = 0;
    if (kx_SurfDivn(s, 1, &ud, &us, &vd, &vs, &orient)) {
        if (nu != ud * us) kx_Assert("nu == nud * nus", "surface", __LINE__);
        if (nv != vd * vs) kx_Assert("nv == nvd * nvs", "surface", __LINE__);
    }
    double q[3], a[3], b[3], d[3];
    row(T, 0, 0, q);
    row(T, nu, 0, a);
    row(T, 0, nv, b);
    row(T, nu, nv, d);
    for (int k = 0; k < 3; ++k)
        if (!(std::fabs(d[k] - b[k] - a[k] + q[k]) <= tol)) return 0;
    double u[3], v[3], n[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = a[k] - q[k];
        v[k] = b[k] - q[k];
    }
    cross3(u, v, n);
    const double len = std::sqrt(dot3(n, n));
    if (!(len >= tol) || !(len > 0)) return 0;
    const double sign = orient ? -1.0 : 1.0;
    for (int k = 0; k < 3; ++k)
        n[k] *= sign / len;
    if (frame)
        for (int k = 0; k < 3; ++k) {
            frame[0][k] = q[k];
            frame[1][k] = u[k];
            frame[2][k] = v[k];
            frame[3][k] = n[k];
        }
    // Flat by construction: the table is not read, so rounding in it
    // cannot decide.
    if (flatByConstruction(s)) return 1;
    for (int i = T->lower[0]; i <= T->upper[0]; ++i)
        for (int j = T->lower[1]; j <= T->upper[1]; ++j) {
            double p[3];
            row(T, i, j, p);
            const double s1 = double(i) / nu, s2 = double(j) / nv;
            for (int k = 0; k < 3; ++k)
                if (!(std::fabs(p[k] - (q[k] + s1 * u[k] + s2 * v[k])) <= tol)) return 0;
        }
    return 1;
}

} // extern "C"
