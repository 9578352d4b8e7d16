// Checks of solids and closed shapes: the Jacobian range of a solid's
// parameterisation, divergence-theorem volumes of a set of surfaces, and
// the block of a BlockSolid with its point classifier.
#include "kxkernel/access.h"
#include "kxkernel/analysis.h"
#include "kxkernel/bbox.h"
#include "kxkernel/model.h"
#include "kxkernel/solvers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "analysis/analysis_util.h"

extern "C" {

// Holds separate calculations on evaluated geometry: the extreme Jacobians over a solid's table
// nodes, volumes from surface integrals, and a solid's block with a point test against it. The
// 18-number block is the contract between the last two: origin in 0 to 2, axes in 3 to 11, low
// corner in 12 to 14 and high corner in 15 to 17, both corners in frame coordinates. Return codes
// differ: 1 is success for the Jacobian and the block, 0 for the volumes.
int kx_MinMaxJacobian(kx_OBJ solid, double range[2], double minLocation[3], double maxLocation[3]) {
    if (!solid || kx_GetObjectClass(solid) != KX_CLASS_SOLID || !kx_ForceValidTable(solid)) return 0;
    int nu = 0, nv = 0, nw = 0;
    const s_Array *T = kx_GetSolidTable(solid, &nu, &nv, &nw);
    if (!T || nu < 1 || nv < 1 || nw < 1) return 0;
    // The Jacobian has the dimension of a volume, so its tolerance grows with the cube of the
    // size: size 10 gives 1e-9.
    const double size = kx_GetObjectSize(solid), tol = size * size * size * 1e-12;
    int32_t orient = 0;
    kx_GetObjectOrient(solid, &orient);
    const double sign = orient == 1 ? -1.0 : 1.0;
    bool first = true;
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j)
            for (int k = 0; k <= nw; ++k) {
                double X[3][3];
                // Differences are central inside and one-sided at the ends. With nu = 4, i = 2
                // uses nodes 1 and 3 and the factor 4 / 2, while i = 0 uses nodes 0 and 1 and 4 /
                // 1. The check for at least one interval keeps the divisors from zero.
                const int im = std::max(i - 1, 0), ip = std::min(i + 1, nu);
                const int jm = std::max(j - 1, 0), jp = std::min(j + 1, nv);
                const int km = std::max(k - 1, 0), kp = std::min(k + 1, nw);
                for (int c = 1; c <= 3; ++c) {
                    X[0][c - 1] = (kx::A4(T, ip, j, k, c) - kx::A4(T, im, j, k, c)) * nu / (ip - im);
                    X[1][c - 1] = (kx::A4(T, i, jp, k, c) - kx::A4(T, i, jm, k, c)) * nv / (jp - jm);
                    X[2][c - 1] = (kx::A4(T, i, j, kp, c) - kx::A4(T, i, j, km, c)) * nw / (kp - km);
                }
                const double J = sign * kx_TripleProd(X[0], X[1], X[2]);
                const double at[3] = {double(i) / nu, double(j) / nv, double(k) / nw};
                if (first || J < range[0]) {
                    range[0] = J;
                    if (minLocation) std::memcpy(minLocation, at, sizeof at);
                }
                if (first || J > range[1]) {
                    range[1] = J;
                    if (maxLocation) std::memcpy(maxLocation, at, sizeof at);
                }
                first = false;
            }
    // A range that crosses zero by mere rounding has its tiny end set to 0: at size 1, -1e-14 to 2
    // becomes 0 to 2. The recorded locations stay.
    if (range[0] < 0.0 && range[1] > 0.0) {
        if (range[0] < -tol && std::fabs(range[1]) < tol) range[1] = 0.0;
        if (range[1] > tol && std::fabs(range[0]) < tol) range[0] = 0.0;
    }
    return 1;
}

// Each volume integrates one coordinate times the matching normal component, so the three agree
// for a closed set, and a spread between them points to an opening. Returns 1 for an object that
// is not a surface and 2 when a table is missing; the volumes then hold partial sums.
int kx_GaussTheoremVolumes(const SDAH *surfaces, const int mirror[3], double z0, double volumes[3]) {
    volumes[0] = volumes[1] = volumes[2] = 0.0;
    double factor = 1.0;
    for (int c = 0; c < 3; ++c)
        if (mirror && mirror[c]) factor *= 2.0;
    // Measured from z0, a face in the plane z = z0 would add nothing to any of the three volumes,
    // so an opening there needs no surface.
    const double shift[3] = {0.0, 0.0, -z0};
    static const double f[4] = {0.069432, 0.330009, 0.669991, 0.930568};
    static const double wt[4] = {0.173927, 0.326073, 0.326073, 0.173927};
    const int n = surfaces ? surfaces->count : 0;
    for (int s = 0; s < n; ++s) {
        kx_OBJ S = surfaces->data[s];
        if (kx_GetObjectClass(S) != KX_CLASS_SURFACE) return 1;
        if (!kx_ForceValidTable(S)) return 2;
        int32_t orient = 0;
        kx_GetObjectOrient(S, &orient);
        const double sign = orient == 1 ? -1.0 : 1.0;
        const s_Array *U = kx_GetSurfaceUList(S), *V = kx_GetSurfaceVList(S);
        if (!U || !V) return 2;
        kx::ScopedArray us(kx_ARRAY_REAL), vs(kx_ARRAY_REAL), out(kx_ARRAY_REAL);
        kx_Redim(&us, 1, 0, 3);
        kx_Redim(&vs, 1, 0, 3);
        if (kx_Redim(&out, 4, 0, 3, 0, 3, 0, 2, 1, 3) != 0) return 2;
        for (int a = U->lower[0]; a < U->upper[0]; ++a) {
            const double ua = kx::A1(U, a), ub = kx::A1(U, a + 1);
            if (ub == ua) continue;
            for (int b = V->lower[0]; b < V->upper[0]; ++b) {
                const double va = kx::A1(V, b), vb = kx::A1(V, b + 1);
                if (vb == va) continue;
                for (int g = 0; g < 4; ++g) {
                    kx::A1(&us, g) = ua + f[g] * (ub - ua);
                    kx::A1(&vs, g) = va + f[g] * (vb - va);
                }
                if (!kx_SurfaceFromHermiteTable(S, us.get(), vs.get(), 1, &out)) return 2;
                const double area = (ub - ua) * (vb - va) * sign;
                for (int p = 0; p < 4; ++p)
                    for (int q = 0; q < 4; ++q) {
                        double P[3], Su[3], Sv[3], N[3];
                        for (int c = 0; c < 3; ++c) {
                            P[c] = kx::A4(&out, p, q, 0, c + 1);
                            Su[c] = kx::A4(&out, p, q, 1, c + 1);
                            Sv[c] = kx::A4(&out, p, q, 2, c + 1);
                        }
                        // N is not normalised: its length is the surface area per unit of u and v.
                        // The orientation sign is already in area.
                        kxa::cross3(Su, Sv, N);
                        for (int c = 0; c < 3; ++c) volumes[c] += (P[c] + shift[c]) * N[c] * wt[p] * wt[q] * area;
                    }
            }
        }
    }
    for (int c = 0; c < 3; ++c) volumes[c] *= factor;
    return 0;
}

int kx_GetBlockSolidBlock(kx_OBJ solid, double block[18]) {
    if (!solid || !kx_ForceValidTable(solid)) return 0;
    kx_OBJ frame = nullptr, a = nullptr, b = nullptr;
    kx_GetObjectUnrealSup(solid, 3, &frame);
    kx_GetObjectUnrealSup(solid, 4, &a);
    kx_GetObjectUnrealSup(solid, 5, &b);
    double pa[3], pb[3];
    if (!kx_EvalFrame(frame, block, block + 3) || !kx_EvalPoint(a, pa) || !kx_EvalPoint(b, pb)) return 0;
    kx_WorldToFrame(pa, block + 3, block, block + 12);
    kx_WorldToFrame(pb, block + 3, block, block + 15);
    // The classifier needs low before high on each axis: corners (2, 0, 5) and (1, 3, 0) become
    // (1, 0, 0) and (2, 3, 5).
    for (int c = 0; c < 3; ++c)
        if (block[15 + c] < block[12 + c]) std::swap(block[12 + c], block[15 + c]);
    return 1;
}

int kx_ClassifyLocationWRTBlock(const double point[3], const double block[18]) {
    double x[3];
    kx_WorldToFrame(point, block + 3, block, x);
    // A point placed on a face, an edge or a corner of a block in a turned
    // frame comes back from the frame a few roundings off it: within
    // kOnBlock of the block's scale (its largest side, or the distance of
    // its corners and origin from the world's origin where that is more,
    // as the rounding grows with the coordinates) it is on the boundary.
    // The scale is the block's own, so metres and millimetres agree.
    constexpr double kOnBlock = 1e-9;
    double scale = 0;
    for (int c = 0; c < 3; ++c)
        scale = std::max({scale, block[15 + c] - block[12 + c], std::fabs(block[12 + c]),
                          std::fabs(block[15 + c]), std::fabs(block[c])});
    const double tol = kOnBlock * scale;
    // inside tests the block shrunk by tol and within the block grown by it; the codes are 1
    // inside, 2 on the boundary and 4 outside. For a side from 0 to 10 with tol 1e-8, x = 10 +
    // 5e-9 gives 2. A coordinate that is NaN fails both tests and gives 4.
    bool inside = true, within = true;
    for (int c = 0; c < 3; ++c) {
        const double lo = block[12 + c], hi = block[15 + c];
        if (!(lo + tol < x[c] && x[c] < hi - tol)) inside = false;
        if (!(lo - tol <= x[c] && x[c] <= hi + tol)) within = false;
    }
    return inside ? 1 : within ? 2 : 4;
}

} // extern "C"
