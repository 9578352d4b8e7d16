// Chord-height tuning: the division count of a curve, and the u and v
// division counts of a surface, moved by factors of two (up to 32, down to no
// fewer than 8) until the polyline or grid drawn from the table deviates from
// the shape by about 1/800 of its size. Only the first count of each pair is
// tuned: the sub-divisions stay as they were. A trimmed surface gets the
// number of triangles its trimmed area holds.
#include <algorithm>
#include <cmath>

#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/mesh.h"
#include "kxkernel/object.h"
#include "kxkernel/trimmed.h"
#include "kxkernel/vecmath.h"

namespace {

double rowPoint(const s_Array *t, int i, int c) { return kx::A3(t, i, 0, c); }

// The largest deviation of a middle point from its neighbours' chord,
// over every triple; a quarter of it estimates one interval's chord height.
int curveChordHeight(kx_OBJ o, double *h) {
    int n = 0;
    const s_Array *t = kx_GetCurveTable(o, &n);
    if (!t) return 0;
    double worst = 0;
    for (int i = 2; i <= n; ++i) {
        double d2 = 0;
        for (int c = 1; c <= 3; ++c) {
            const double mid = 0.5 * (rowPoint(t, i - 2, c) + rowPoint(t, i, c));
            d2 += (rowPoint(t, i - 1, c) - mid) * (rowPoint(t, i - 1, c) - mid);
        }
        worst = std::max(worst, d2);
    }
    *h = std::sqrt(worst) / 4;
    return 1;
}

int surfaceChordHeight(kx_OBJ o, int alongV, double *h) {
    int nu = 0, nv = 0;
    const s_Array *t = kx_GetSurfaceTable(o, &nu, &nv);
    if (!t) return 0;
    double worst = 0;
    const int n1 = alongV ? nu : nv, n2 = alongV ? nv : nu;
    for (int j = 0; j <= n1; ++j)
        for (int i = 2; i <= n2; ++i) {
            double p[3][3];
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    p[r][c] = alongV ? kx::A3(t, j, i - 2 + r, c + 1) : kx::A3(t, i - 2 + r, j, c + 1);
            worst = std::max(worst, kx_DistPt2LineSqr1(p[1], p[0], p[2]));
        }
    *h = std::sqrt(worst) / 4;
    return 1;
}

int estimate(kx_OBJ o, int axis, double *h) {
    return axis == 0 ? curveChordHeight(o, h) : surfaceChordHeight(o, axis == 2, h);
}

void setCount(kx_OBJ o, int index, int k) {
    int32_t d[4] = {0, 0, 0, 0};
    int n = 0;
    kx_GetObjectDivisions(o, d, &n);
    d[index] = k;
    kx_SetObjectDivisions(o, d, n);
    kx_InvalidateObjectAndDependencies(o);
    kx_ForceValidTable(o);
}

} // namespace

KXAPI void kx_TuneDivisions(int axis, kx_OBJ o) {
    const double size = kx_GetObjectSize(o);
    if (!(size > 0)) return;
    double h = 0;
    if (!estimate(o, axis, &h)) return;
    const double tol = 0.00125 * size;
    const int index = axis == 2 ? 2 : 0;
    int32_t d[4] = {0, 0, 0, 0};
    int n = 0;
    if (!kx_GetObjectDivisions(o, d, &n) || n <= index) return;
    int k = d[index];
    if (h > tol) {
        while (2 * k <= 32) {
            const int prev = k;
            k *= 2;
            setCount(o, index, k);
            if (!estimate(o, axis, &h)) {
                setCount(o, index, prev);
                return;
            }
            if (h <= tol) return;
        }
    } else if (h < tol) {
        while ((int)std::floor(k / 2.0 + 0.5) >= 8) {
            const int next = (int)std::floor(k / 2.0 + 0.5);
            setCount(o, index, next);
            if (!estimate(o, axis, &h) || h > tol) {
                setCount(o, index, k);
                return;
            }
            k = next;
        }
    }
}

KXAPI void kx_TuneTrimSurfTriangles(kx_OBJ o) {
    if (!o || kx_GetObjectType(o) != KX_TYPE_TRIMSURF) return;
    const TrimBoundary *b = kx_GetTrimSurfBoundary(o);
    const s_Array *uv = nullptr;
    const SDAI *starts = nullptr;
    if (!b || kx_GetTrimBoundaryTables(b, &uv, nullptr, &starts, nullptr) < 0 || !uv || !starts) return;
    // The boundary snakes' division counts (magnets and rings have none).
    long D = 0;
    const int nsup = kx_NSupports(o);
    for (int k = 1; k < nsup; ++k) {
        kx_OBJ s = nullptr;
        if (kx_GetObjectSup(o, k, &s) || !s) continue;
        int32_t div[6] = {0, 0, 0, 0, 0, 0};
        int count = 0;
        if (kx_GetObjectDivisions(s, div, &count)) D += div[0];
    }
    if (D <= 0) return;
    // Each loop's rows run from its start to the row before the next start,
    // the last row repeating the first.
    const int rows = uv->upper[0];
    double L = 0, A = 0;
    for (int l = 0; l < starts->count; ++l) {
        const int first = starts->data[l], last = l + 1 < starts->count ? starts->data[l + 1] - 1 : rows;
        for (int r = first; r < last; ++r) {
            const double u0 = kx::A2(uv, r, 1), v0 = kx::A2(uv, r, 2);
            const double u1 = kx::A2(uv, r + 1, 1), v1 = kx::A2(uv, r + 1, 2);
            L += std::hypot(u1 - u0, v1 - v0);
            A += 0.5 * (u0 * v1 - u1 * v0);
        }
    }
    const double e = L / double(D);
    if (!(A > 0) || !(e > 0)) return;
    const double want = std::floor(A / (0.433 * e * e) + 0.5);
    const double n = std::min(1000.0, std::max({want, 10.0, double(D)}));
    kx_SetObjectInt(o, 6, int32_t(n));
    kx_InvalidateObjectAndDependencies(o);
    kx_ForceValidTable(o);
}

KXAPI int kx_FineTuneChordHeight(kx_OBJ o) {
    if (!o) return -1;
    const int cls = kx_GetObjectClass(o);
    if (cls == 2 || cls == 3) kx_ForceValidTable(o);
    if (cls == 2) {
        if (kx_GetObjectSubClass(o) == 'l' || !(kx_GetObjectSize(o) > 0)) {
            const int32_t one[2] = {1, 1};
            kx_SetObjectDivisions(o, one, 2);
            kx_InvalidateObjectAndDependencies(o);
            return kx_ForceValidTable(o);
        }
        kx_TuneDivisions(0, o);
        return 0;
    }
    if (cls == 3) {
        if (kx_GetObjectType(o) == KX_TYPE_TRIMSURF) {
            kx_TuneTrimSurfTriangles(o);
            return 0;
        }
        kx_TuneDivisions(1, o);
        kx_TuneDivisions(2, o);
        return 0;
    }
    return cls - 3;
}
