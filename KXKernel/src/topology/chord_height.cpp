// Chord-height tuning: the division count of a curve, and the u and v
// division counts of a surface, moved by factors of two (up to 32, down to no
// fewer than 8) until the polyline or grid drawn from the table deviates from
// the shape by about 1/800 of its size. Only the first count of each pair is
// tuned: the sub-divisions stay as they were. A trimmed surface gets the
// number of triangles its trimmed area holds.
#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/class_records.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/mesh.h"
#include "kxkernel/object.h"
#include "kxkernel/trimmed.h"

namespace {

// The largest deviation of a middle point from its neighbours' chord,
// over every triple; a quarter of it estimates one interval's chord height.
int curveChordHeight(kx_OBJ o, double *h) {
    int n = 0;
    const s_Array *t = kx_GetCurveTable(o, &n);
    if (!t) return 0;
    double worst = 0;
    // The rows walked through the table's block: the point of row i
    // (coordinates 1..3 of [i][0]) starts at row 0's plus i * step doubles.
    const long e1 = t->upper[1] - t->lower[1] + 1, e2 = t->upper[2] - t->lower[2] + 1;
    const long step = e1 * e2;
    const double *p = &kx::A3(const_cast<s_Array *>(t), 0, 0, 1);
    for (int i = 2; i <= n; ++i, p += step) {
        double d2 = 0;
        for (int c = 0; c < 3; ++c) {
            const double mid = 0.5 * (p[c] + p[2 * step + c]);
            d2 += (p[step + c] - mid) * (p[step + c] - mid);
        }
        worst = std::max(worst, d2);
    }
    *h = std::sqrt(worst) / 4;
    return 1;
}

// The squared distance of p from the line through a and b: the same
// operations in the same order as kx_DistPt2LineSqr1, so the same bits,
// without the call and the copies per triple.
inline double distToChordSqr(const double *p, const double *a, const double *b) {
    const double d0 = b[0] - a[0], d1 = b[1] - a[1], d2 = b[2] - a[2];
    const double w0 = p[0] - a[0], w1 = p[1] - a[1], w2 = p[2] - a[2];
    const double dd = d0 * d0 + d1 * d1 + d2 * d2;
    if (dd == 0.0) return w0 * w0 + w1 * w1 + w2 * w2;
    const double c0 = w1 * d2 - w2 * d1, c1 = w2 * d0 - w0 * d2, c2 = w0 * d1 - w1 * d0;
    return (c0 * c0 + c1 * c1 + c2 * c2) / dd;
}

// The table's rows walked through its block: point (i, j) starts at
// row(i) + j * 3 doubles, the steps along u and v fixed by the bounds.
int surfaceChordHeight(kx_OBJ o, int alongV, double *h) {
    int nu = 0, nv = 0;
    const s_Array *t = kx_GetSurfaceTable(o, &nu, &nv);
    if (!t) return 0;
    const long e1 = t->upper[1] - t->lower[1] + 1, e2 = t->upper[2] - t->lower[2] + 1;
    const double *data = static_cast<const double *>(t->data);
    auto at = [&](int i, int j) {
        return data + ((long)(i - t->lower[0]) * e1 + (j - t->lower[1])) * e2 + (1 - t->lower[2]);
    };
    const long stepU = e1 * e2, stepV = e2;
    double worst = 0;
    const int n1 = alongV ? nu : nv, n2 = alongV ? nv : nu;
    const long step = alongV ? stepV : stepU;
#ifdef __SSE2__
    // Two neighbouring triples at a time, one a lane, each with the
    // operations of distToChordSqr in its order. The largest of values that
    // are never below zero (a NaN passed over, as std::max does) is the same
    // whatever the order they are met in.
    __m128d lanes = _mm_setzero_pd();
    const __m128d zero = _mm_setzero_pd();
    for (int j = 0; j <= n1; ++j) {
        const double *p = alongV ? at(j, 0) : at(0, j);
        int i = 2;
        for (; i + 1 <= n2; i += 2, p += 2 * step) {
            __m128d d[3], w[3];
            for (int c = 0; c < 3; ++c) {
                const __m128d a = _mm_set_pd(p[step + c], p[c]);
                const __m128d m = _mm_set_pd(p[2 * step + c], p[step + c]);
                const __m128d b = _mm_set_pd(p[3 * step + c], p[2 * step + c]);
                d[c] = _mm_sub_pd(b, a);
                w[c] = _mm_sub_pd(m, a);
            }
            const __m128d dd =
                _mm_add_pd(_mm_add_pd(_mm_mul_pd(d[0], d[0]), _mm_mul_pd(d[1], d[1])), _mm_mul_pd(d[2], d[2]));
            const __m128d ww =
                _mm_add_pd(_mm_add_pd(_mm_mul_pd(w[0], w[0]), _mm_mul_pd(w[1], w[1])), _mm_mul_pd(w[2], w[2]));
            const __m128d c0 = _mm_sub_pd(_mm_mul_pd(w[1], d[2]), _mm_mul_pd(w[2], d[1]));
            const __m128d c1 = _mm_sub_pd(_mm_mul_pd(w[2], d[0]), _mm_mul_pd(w[0], d[2]));
            const __m128d c2 = _mm_sub_pd(_mm_mul_pd(w[0], d[1]), _mm_mul_pd(w[1], d[0]));
            const __m128d cc =
                _mm_add_pd(_mm_add_pd(_mm_mul_pd(c0, c0), _mm_mul_pd(c1, c1)), _mm_mul_pd(c2, c2));
            const __m128d flat = _mm_cmpeq_pd(dd, zero);
            const __m128d v = _mm_or_pd(_mm_and_pd(flat, ww), _mm_andnot_pd(flat, _mm_div_pd(cc, dd)));
            const __m128d larger = _mm_cmplt_pd(lanes, v);
            lanes = _mm_or_pd(_mm_and_pd(larger, v), _mm_andnot_pd(larger, lanes));
        }
        for (; i <= n2; ++i, p += step)
            worst = std::max(worst, distToChordSqr(p + step, p, p + 2 * step));
    }
    worst = std::max(worst, std::max(_mm_cvtsd_f64(lanes), _mm_cvtsd_f64(_mm_unpackhi_pd(lanes, lanes))));
#else
    for (int j = 0; j <= n1; ++j) {
        const double *p = alongV ? at(j, 0) : at(0, j);
        for (int i = 2; i <= n2; ++i, p += step)
            worst = std::max(worst, distToChordSqr(p + step, p, p + 2 * step));
    }
#endif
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
    // The count is read only after the surface's tables (by the boundary's
    // tabulation and the triangulation): the tables stay as they are.
    if (kxi::refinishSurface(o) >= 0) return;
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
