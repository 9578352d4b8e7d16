// Two-dimensional shapes: closed outlines made of pieces (one polyline a
// boundary curve, each piece [0 .. m][0 .. 1] owned by the shape), their
// size, perimeter and chain test, their making from curves, their spline
// smoothing and the mismatch of two shapes after aligning them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "kxkernel/analysis.h"
#include "kxkernel/array.h"
#include "kxkernel/bbox.h"
#include "kxkernel/curves.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/fit.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/points.h"
#include "kxkernel/sda.h"
#include "kxkernel/shaping.h"
#include "kxkernel/vecmath.h"

namespace {

// Keeps each piece as a heap-allocated table of x and y whose pointer sits in the shape's SDAP,
// and measures, builds, smooths and compares such shapes. kx_Initialize2DShape prepares a new
// shape, kx_Make2DShapeFromCurves fills it and kx_Free2DShape releases the pieces.
// kx_Qualify2DShape checks that the pieces join into a closed chain; the builder and the
// comparison both call it, and the comparison relies on it to rule out empty pieces. Smoothing
// replaces the points inside the pieces and leaves the number of pieces alone.
s_Array *piece(const SDAP *shape, int k) { return static_cast<s_Array *>(shape->data[k]); }
// A null piece or a table that is not two-dimensional gives -1, so loops that run up to this row
// do nothing.
int lastRow(const s_Array *p) { return p && p->nDim == 2 ? p->upper[0] : -1; }
double X(const s_Array *p, int i) { return kx::A2(p, i, 0); }
double Y(const s_Array *p, int i) { return kx::A2(p, i, 1); }

// The last row is m, so the piece holds m + 1 points. The header comes from malloc because
// kx_Free2DShape returns it with free; the two must change together.
s_Array *newPiece(int m) {
    auto *a = static_cast<s_Array *>(std::malloc(sizeof(s_Array)));
    if (!a) return nullptr;
    kx_InitializeArray(a, kx_ARRAY_DOUBLE);
    if (kx_Redim(a, 2, 0, m, 0, 1) != 0) {
        std::free(a);
        return nullptr;
    }
    return a;
}

double polylineLength(const s_Array *p) {
    double L = 0.0;
    for (int i = 1; i <= lastRow(p); ++i)
        L += std::hypot(X(p, i) - X(p, i - 1), Y(p, i) - Y(p, i - 1));
    return L;
}

} // namespace

// Overwrites count and data without freeing anything, so it is for a new shape; one that holds
// pieces goes to kx_Free2DShape first.
KX_EXTERN_C KXAPI SDAP *kx_Initialize2DShape(SDAP *shape) {
    if (shape) {
        shape->count = 0;
        shape->data = nullptr;
    }
    return shape;
}

KX_EXTERN_C KXAPI int kx_Free2DShape(SDAP *shape) {
    if (!shape) return 0;
    for (int k = 0; k < shape->count; ++k) {
        s_Array *p = piece(shape, k);
        if (!p) continue;
        kx_Redim(p, 0);
        std::free(p);
        shape->data[k] = nullptr;
    }
    return kx_RedimSDAP(shape, 0);
}

KX_EXTERN_C KXAPI double kx_GetSizeOf2DShape(const SDAP *shape) {
    if (!shape) return 0.0;
    BBox2D box;
    kx_Init2DBBox(&box);
    bool any = false;
    for (int k = 0; k < shape->count; ++k) {
        const s_Array *p = piece(shape, k);
        for (int i = 0; i <= lastRow(p); ++i) {
            const double q[2] = {X(p, i), Y(p, i)};
            kx_Update2DBBoxFromPoint(&box, q);
            any = true;
        }
    }
    return any ? kx_Get2DBBoxSize(&box) : 0.0;
}

KX_EXTERN_C KXAPI double kx_Get2DShapePerimeter(const SDAP *shape) {
    double L = 0.0;
    for (int k = 0; shape && k < shape->count; ++k)
        L += polylineLength(piece(shape, k));
    return L;
}

// The modulus pairs the last piece with the first, and a single piece with itself. A null or
// rowless piece fails the shape, while a shape of no pieces passes because the loop does not run.
KX_EXTERN_C KXAPI int kx_Qualify2DShape(const SDAP *shape, double tol) {
    if (!shape) return 0;
    const int n = shape->count;
    for (int k = 0; k < n; ++k) {
        const s_Array *a = piece(shape, k), *b = piece(shape, (k + 1) % n);
        if (lastRow(a) < 0 || lastRow(b) < 0) return 0;
        const int e = lastRow(a);
        const double dx = X(a, e) - X(b, 0), dy = Y(a, e) - Y(b, 0);
        // The tolerance is compared with the squared distance.
        if (dx * dx + dy * dy > tol) return 0;
    }
    return 1;
}

KX_EXTERN_C KXAPI int kx_DistanceBetween2DShapes(const SDAP *A, const SDAP *B, const s_Array *weights,
                                                 const int align[2], int samples, double blend,
                                                 double *result, s_Array *points) {
    if (!A || !B || A->count != B->count) return 1;
    const int n = A->count;
    // The qualifier compares its tolerance with a squared distance: the
    // gap allowed between one piece's end and the next one's start is a
    // thousandth of the shape's size, so that a shape closes alike in
    // every unit (1e-6 x size, a length taken for a squared length, let a
    // 3 m shape close with a 1.7 mm gap in metres and 0.055 mm in
    // millimetres; at 1 m the two rules agree).
    const double gap = 1e-3 * kx_GetSizeOf2DShape(B);
    const double tol = gap * gap;
    if (!kx_Qualify2DShape(B, tol)) return 2;
    if (!kx_Qualify2DShape(A, tol)) return 3;
    if (n == 0) {
        if (result) *result = 0.0;
        return 0;
    }
    std::vector<double> LA(static_cast<size_t>(n)), LB(static_cast<size_t>(n));
    double TB = 0.0, sq = 0.0;
    for (int k = 0; k < n; ++k) {
        LA[static_cast<size_t>(k)] = polylineLength(piece(A, k));
        LB[static_cast<size_t>(k)] = polylineLength(piece(B, k));
        TB += LB[static_cast<size_t>(k)];
        sq += std::pow(LA[static_cast<size_t>(k)] - LB[static_cast<size_t>(k)], 2);
    }
    // Piece lengths do not change when a shape is moved or turned, so this part needs no
    // alignment. Lengths 3 and 4 against 3 and 6 give sq = 4 and a root mean square of about 1.41.
    const double rmsLength = sq / n > 0.0 ? std::sqrt(sq / n) : 0.0;

    // align[0] names the piece whose starts are brought together, align[1] the piece whose
    // end-to-end directions are. Clamping keeps both valid indices, and without align piece 0
    // serves for both.
    const int a0 = align ? std::clamp(align[0], 0, n - 1) : 0,
              a1 = align ? std::clamp(align[1], 0, n - 1) : 0;
    const s_Array *pa0 = piece(A, a0), *pb0 = piece(B, a0), *pa1 = piece(A, a1), *pb1 = piece(B, a1);
    const double Ox = X(pa0, 0), Oy = Y(pa0, 0);
    const double tx = X(pb0, 0) - Ox, ty = Y(pb0, 0) - Oy;
    const double phiA = std::atan2(Y(pa1, lastRow(pa1)) - Y(pa1, 0), X(pa1, lastRow(pa1)) - X(pa1, 0));
    const double phiB = std::atan2(Y(pb1, lastRow(pb1)) - Y(pb1, 0), X(pb1, lastRow(pb1)) - X(pb1, 0));
    // A turns by -th about its anchor (Ox, Oy) and then shifts by (tx, ty). With phiA at 90
    // degrees and phiB at 0, c = 0 and s = 1, so the offset (0, 1) becomes (1, 0).
    const double th = phiA - phiB, c = std::cos(th), s = std::sin(th);
    std::vector<std::vector<double>> moved(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const s_Array *p = piece(A, k);
        for (int i = 0; i <= lastRow(p); ++i) {
            const double x = X(p, i) - Ox, y = Y(p, i) - Oy;
            moved[static_cast<size_t>(k)].push_back(Ox + x * c + y * s + tx);
            moved[static_cast<size_t>(k)].push_back(Oy - x * s + y * c + ty);
        }
    }
    if (points) {
        int rows = 0;
        for (int k = 0; k < n; ++k)
            rows += lastRow(piece(A, k));
        if (kx_Redim(points, 2, 0, rows, 0, 1) == 0) {
            int r = 0;
            for (int k = 0; k < n; ++k) {
                const auto &m = moved[static_cast<size_t>(k)];
                // Neighbouring pieces share a joint, so each but the last drops its end point. Two
                // pieces of three points give rows = 4 and 2 + 3 = 5 points, which fill rows 0 to
                // 4.
                const size_t keep = m.size() / 2 - (k + 1 < n ? 1 : 0);
                for (size_t i = 0; i < keep && r <= rows; ++i, ++r) {
                    kx::A2(points, r, 0) = m[2 * i];
                    kx::A2(points, r, 1) = m[2 * i + 1];
                }
            }
        }
    }

    double S = 0.0, W = 0.0;
    for (int k = 0; k < n; ++k) {
        const s_Array *pb = piece(B, k);
        const double lb = LB[static_cast<size_t>(k)];
        const int m = lastRow(pb);
        std::vector<double> cum(static_cast<size_t>(m) + 1, 0.0);
        for (int i = 1; i <= m; ++i)
            cum[static_cast<size_t>(i)] = cum[static_cast<size_t>(i - 1)] +
                                          std::hypot(X(pb, i) - X(pb, i - 1), Y(pb, i) - Y(pb, i - 1));
        // Sample intervals are shared out by length: 100 samples with lb = 3 and TB = 12 give 25.
        // At least one interval is kept, so the division by ns below is defined.
        const int ns = TB > 0.0 ? std::max(1, int(std::ceil(samples * lb / TB))) : 1;
        // The resampled piece of B against the moved piece of A as two
        // polylines (rows from 0, x and y in columns 1 and 2): the rms of the
        // distances of B's points from A, by the trapezoidal rule along B.
        kx::ScopedArray rb(kx_ARRAY_DOUBLE), ra(kx_ARRAY_DOUBLE);
        const std::vector<double> &ma = moved[static_cast<size_t>(k)];
        const int rowsA = int(ma.size() / 2) - 1;
        if (kx_Redim(rb.get(), 2, 0, ns, 1, 2) || kx_Redim(ra.get(), 2, 0, std::max(rowsA, 0), 1, 2))
            return 1;
        for (int i = 0; i <= rowsA; ++i) {
            kx::A2(ra.get(), i, 1) = ma[2 * size_t(i)];
            kx::A2(ra.get(), i, 2) = ma[2 * size_t(i) + 1];
        }
        for (int g = 0; g <= ns; ++g) {
            double x = X(pb, 0), y = Y(pb, 0);
            if (m >= 1) {
                // A piece of one row has no segment: its single point stands.
                const double target = g * lb / ns;
                // The search stops at the first segment whose end lies beyond the target, or at
                // the last one. With cum = 0, 3, 3, 5 and target 3 it passes the zero-length
                // segment and stops at j = 3 with f = 0.
                int j = 1;
                while (j < m && !(cum[static_cast<size_t>(j)] > target))
                    ++j;
                const double seg = cum[static_cast<size_t>(j)] - cum[static_cast<size_t>(j - 1)];
                const double f = seg > 0.0 ? (target - cum[static_cast<size_t>(j - 1)]) / seg : 0.0;
                x = X(pb, j - 1) + f * (X(pb, j) - X(pb, j - 1));
                y = Y(pb, j - 1) + f * (Y(pb, j) - Y(pb, j - 1));
            }
            kx::A2(rb.get(), g, 1) = x;
            kx::A2(rb.get(), g, 2) = y;
        }
        const double dk = kx_DistanceBetweenPolyLines(0, 0, 2, 0, rb.get(), ra.get(), nullptr);
        const double dk2 = dk > 0.0 ? dk * dk : 0.0;
        double w = 1.0;
        if (weights && weights->nDim == 1 && k >= weights->lower[0] && k <= weights->upper[0])
            w = kx::A1(weights, k);
        // Squared distances are averaged by weight times the length of B's piece. Lengths 1 and 3
        // with distances 2 and 0 and unit weights give S = 4, W = 4 and a shape rms of 1.
        S += dk2 * w * lb;
        W += w * lb;
    }
    const double rmsShape = W > 0.0 && S / W > 0.0 ? std::sqrt(S / W) : 0.0;
    if (result) *result = (1.0 - blend) * rmsShape + blend * rmsLength;
    return 0;
}

KX_EXTERN_C KXAPI int kx_Make2DShapeFromCurves(kx_OBJ frame, const SDAH *curves, SDAP *shape) {
    double origin[3], axes[9];
    if (!shape || !kx_EvalFrame(frame, origin, axes)) return 1;
    const int n = curves ? curves->count : 0;
    kx_RedimSDAP(shape, n);
    // kx_Free2DShape skips null slots, so after a return of 2 or 3 the caller can still free the
    // pieces made so far.
    for (int k = 0; k < n; ++k)
        shape->data[k] = nullptr;
    BBox2D box;
    kx_Init2DBBox(&box);
    for (int k = 0; k < n; ++k) {
        kx_OBJ cv = curves->data[k];
        int m = 0;
        if (!kx_CurvDivn(cv, 1, &m) || m < 1) return 2;
        std::vector<double> ts, out;
        for (int i = 0; i <= m; ++i)
            ts.push_back(double(i) / m);
        out.resize(ts.size() * 3);
        if (!kx_EvalCurve(cv, ts.data(), m + 1, 0, 0, out.data())) return 2;
        s_Array *p = newPiece(m);
        if (!p) return 2;
        for (int i = 0; i <= m; ++i) {
            double f[3];
            kx_WorldToFrame(&out[static_cast<size_t>(i) * 3], axes, origin, f);
            kx::A2(p, i, 0) = f[0];
            kx::A2(p, i, 1) = f[1];
            kx_Update2DBBoxFromPoint(&box, f);
        }
        shape->data[k] = p;
    }
    if (!kx_Qualify2DShape(shape, 1e-6 * kx_Get2DBBoxSize(&box))) return 3;
    return 0;
}

KX_EXTERN_C KXAPI int kx_Spline2DShape(SDAP *shape, int order, const SDAI *counts, const SDAI *points) {
    for (int b = 0; shape && b < shape->count; ++b) {
        s_Array *p = piece(shape, b);
        const int c = counts && b < counts->count ? counts->data[b] : 0;
        const int m = lastRow(p);
        // A piece is fitted only when it has more points than control points. A skipped piece, or
        // one without a count, keeps its points, and the function still returns 0.
        if (c <= 1 || m < c) continue;
        const int k = std::min(order, c);
        if (k < 1) continue;
        kx::ScopedArray pts, C, params, res;
        kx_Redim(pts.get(), 2, 0, m, 1, 2);
        for (int i = 0; i <= m; ++i) {
            kx::A2(pts.get(), i, 1) = X(p, i);
            kx::A2(pts.get(), i, 2) = Y(p, i);
        }
        double dev[2];
        if (kx_IrregularBSFit(pts.get(), k, c, C.get(), dev) < 0.0) continue;
        // points gives a number of points, so 11 means last = 10 and parameters in steps of 0.1.
        // Without an entry the piece keeps its row count.
        const int last = points && b < points->count ? points->data[b] - 1 : m;
        if (last < 1) continue;
        kx_Redim(params.get(), 1, 0, last);
        for (int i = 0; i <= last; ++i)
            kx::A1(params.get(), i) = double(i) / last;
        kx_UniformBSplineEval(k, C.get(), params.get(), 0, res.get());
        // The piece is resized only after the evaluation has given a table, so a failure there
        // leaves the old points.
        if (res.a.nDim != 3 || kx_Redim(p, 2, 0, last, 0, 1) != 0) continue;
        for (int i = 0; i <= last; ++i) {
            kx::A2(p, i, 0) = kx::A3(res.get(), i, 0, 1);
            kx::A2(p, i, 1) = kx::A3(res.get(), i, 0, 2);
        }
    }
    return 0;
}
