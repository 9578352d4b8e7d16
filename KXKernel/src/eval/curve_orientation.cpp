// Orientation of curve lists and matching of edge corners: which way each
// curve of a list runs relative to its neighbours, compared by the
// directions of their chords, and which directions of four edge curves
// make their ends meet best around a loop.
#include <cmath>
#include <vector>

#include "eval/blend_common.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/surfaces.h"

using Arr = kxi::blend::Buf;

namespace {

struct Pt {
    double x[3] = {0, 0, 0};
};

// Samples of a curve (3-D) or a snake's (u, v) at the parameters of `params`.
bool sample(kx_OBJ o, int snakeFlag, const s_Array *params, std::vector<Pt> &out) {
    const int lo = params->lower[0], hi = params->upper[0];
    out.assign(size_t(hi - lo + 1), Pt{});
    Arr r;
    if (snakeFlag) {
        kx_Redim(&r, 3, lo, hi, 0, 0, 1, 2);
        kx_OBJ host = nullptr;
        if (!kx_Snake(o, params, 0, 0, &host, &r)) return false;
        for (int i = lo; i <= hi; ++i)
            for (int c = 0; c < 2; ++c)
                out[size_t(i - lo)].x[c] = kx::A3(&r, i, 0, c + 1);
        return true;
    }
    kx_Redim(&r, 3, lo, hi, 0, 0, 1, 3);
    if (!kx_Curve(o, params, 0, 0, &r)) return false;
    for (int i = lo; i <= hi; ++i)
        for (int c = 0; c < 3; ++c)
            out[size_t(i - lo)].x[c] = kx::A3(&r, i, 0, c + 1);
    return true;
}

// A pick from an object list stands for the object it picks; 0 when the
// pick itself cannot be made.
kx_OBJ picked(kx_OBJ o) {
    if (!o || o == kx_INVALIDOBJECT || o == kx_DEFAULTOBJECT) return o;
    kx_OBJ item = o;
    if (kx_ResolveLSObject(&item, 0) != 0 || !item) return nullptr;
    return item;
}

bool sampleUniform(kx_OBJ o, int snakeFlag, int n, std::vector<Pt> &out) {
    o = picked(o);
    if (!o) return false;
    Arr p;
    kx_Redim(&p, 1, 0, n);
    for (int i = 0; i <= n; ++i)
        kx::A1(&p, i) = double(i) / n;
    return sample(o, snakeFlag, &p, out);
}

bool isPointLike(kx_OBJ o) {
    if (o == kx_DEFAULTOBJECT) return true;
    const int cls = kx_GetObjectClass(o);
    return cls == KX_CLASS_POINT;
}

double dot3(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Mean cosines of the chords of A against those of B and of B reversed;
// with `across`, each chord first loses its component along the unit
// direction between the two curves' middle samples.
int agreement(kx_OBJ a, kx_OBJ b, int snakeFlag, int n, bool across, double *same, double *reversed) {
    if (n < 1) n = 1;
    std::vector<Pt> A, B;
    if (!sampleUniform(a, snakeFlag, n, A) || !sampleUniform(b, snakeFlag, n, B)) return 0;
    double axis[3] = {0, 0, 0};
    if (across) {
        double l = 0, size = 0;
        for (int c = 0; c < 3; ++c) {
            axis[c] = B[size_t(n / 2)].x[c] - A[size_t(n / 2)].x[c];
            l += axis[c] * axis[c];
            size = std::fmax(size,
                             std::fmax(std::fabs(A[size_t(n / 2)].x[c]), std::fabs(B[size_t(n / 2)].x[c])));
        }
        l = std::sqrt(l);
        // Middles apart by the rounding of their coordinates meet: a
        // direction of rounding would strip the chords of a random component.
        if (l > 1e-12 * size)
            for (double &c : axis)
                c /= l;
        else
            across = false;
    }
    auto chord = [&](const Pt &p, const Pt &q, double out[3]) {
        for (int c = 0; c < 3; ++c)
            out[c] = q.x[c] - p.x[c];
        if (across) {
            const double d = dot3(out, axis);
            for (int c = 0; c < 3; ++c)
                out[c] -= d * axis[c];
        }
    };
    auto cosine = [](const double *x, const double *y, double *value) {
        const double lx = std::sqrt(dot3(x, x)), ly = std::sqrt(dot3(y, y));
        if (lx <= 0 || ly <= 0) return false;
        *value = dot3(x, y) / (lx * ly);
        return true;
    };
    double s = 0, r = 0;
    for (int i = 1; i <= n; ++i) {
        double ai[3], bi[3], ri[3], c = 0;
        chord(A[size_t(i - 1)], A[size_t(i)], ai);
        chord(B[size_t(i - 1)], B[size_t(i)], bi);
        chord(B[size_t(n - i + 1)], B[size_t(n - i)], ri);
        if (cosine(ai, bi, &c)) s += c;
        if (cosine(ai, ri, &c)) r += c;
    }
    *same = s / n;
    *reversed = r / n;
    return 1;
}

// The polyline length of an entry and the largest magnitude of the
// coordinates of its samples (0 for points and the default object).
int polylineLength(kx_OBJ o, int snakeFlag, double *length, double *size) {
    *length = 0.0;
    *size = 0.0;
    o = picked(o);
    if (!o || o == kx_INVALIDOBJECT) return 0;
    if (isPointLike(o)) return 1;
    if (kx_GetObjectClass(o) != KX_CLASS_CURVE) return 0;
    int n = 0;
    if (!kx_CurvDivn(o, 1, &n) || n < 1) return 0;
    std::vector<Pt> P;
    if (!sampleUniform(o, snakeFlag, n, P)) return 0;
    double L = 0;
    for (int i = 1; i <= n; ++i) {
        double d[3];
        for (int c = 0; c < 3; ++c)
            d[c] = P[size_t(i)].x[c] - P[size_t(i - 1)].x[c];
        L += std::sqrt(dot3(d, d));
    }
    for (const Pt &p : P)
        for (double x : p.x)
            *size = std::fmax(*size, std::fabs(x));
    *length = L;
    return 1;
}

} // namespace

extern "C" {

int kx_CurvePolylineLength(kx_OBJ o, int snakeFlag, double *length) {
    double size = 0;
    return polylineLength(o, snakeFlag, length, &size);
}

int kx_ChordAgreement(kx_OBJ a, kx_OBJ b, int snakeFlag, int n, double *same, double *reversed) {
    return agreement(a, b, snakeFlag, n, false, same, reversed);
}

int kx_ChordAgreementAcross(kx_OBJ a, kx_OBJ b, int snakeFlag, int n, double *same, double *reversed) {
    return agreement(a, b, snakeFlag, n, true, same, reversed);
}

int kx_OrientCurveList(const SDAH *list, int snakeFlag, SDAI *flags, kx_OBJ *failing) {
    if (failing) *failing = nullptr;
    const int count = list ? list->count : 0;
    // An entry is degenerate when its length is within the rounding of its
    // coordinates (1e-12 of the largest, and at least 1e-12): a section
    // collapsed to a point up to rounding has chords of rounding only, whose
    // directions mean nothing, and more of them in millimetres than in
    // metres.
    std::vector<double> len(size_t(count), 0.0), tiny(size_t(count), 1e-12);
    for (int i = 0; i < count; ++i) {
        double size = 0;
        if (!polylineLength(list->data[i], snakeFlag, &len[size_t(i)], &size)) {
            if (failing) *failing = list->data[i];
            return 0;
        }
        tiny[size_t(i)] = std::fmax(1e-12, 1e-12 * size);
    }
    kx_RedimSDAI(flags, count);
    for (int i = 0; i < count; ++i)
        flags->data[i] = 0;
    int ref = (count > 0 && len[0] > tiny[0]) ? 0 : -1;
    const bool pair = count == 2;
    for (int i = 1; i < count; ++i) {
        if (len[size_t(i)] <= tiny[size_t(i)]) continue;
        if (ref < 0) {
            ref = i;
            continue;
        }
        bool opposite = false;
        const int samples[4] = {4, 8, 16, 32};
        const double limits[4] = {1.0 / 4, 1.0 / 8, 1.0 / 16, 1e-12};
        for (int k = 0; k < 4; ++k) {
            double same = 0, rev = 0;
            const int ok =
                pair ? kx_ChordAgreementAcross(list->data[ref], list->data[i], snakeFlag, samples[k], &same,
                                               &rev)
                     : kx_ChordAgreement(list->data[ref], list->data[i], snakeFlag, samples[k], &same, &rev);
            if (!ok) {
                if (failing) *failing = list->data[i];
                return 0;
            }
            const double d = rev - same;
            if (d > limits[k]) {
                opposite = true;
                break;
            }
            if (d < -limits[k]) break;
        }
        flags->data[i] = opposite ? 1 - flags->data[ref] : flags->data[ref];
        ref = i;
    }
    return 1;
}

double kx_MatchEdgeCorners(const double corners[4][2][3], int uvFlag, int choice[4]) {
    const int dim = uvFlag ? 2 : 3;
    double best = 0;
    bool have = false;
    for (int k = 0; k < 4; ++k)
        choice[k] = k + 1;
    for (int combo = 0; combo < 16; ++combo) {
        // Edge 1 is the outermost loop, edge 4 the innermost; forwards first.
        int rev[4];
        for (int k = 0; k < 4; ++k)
            rev[k] = (combo >> (3 - k)) & 1;
        double sum = 0;
        for (int k = 0; k < 4; ++k) {
            const int n = (k + 1) % 4;
            const double *end = corners[k][rev[k] ? 0 : 1];
            const double *start = corners[n][rev[n] ? 1 : 0];
            for (int c = 0; c < dim; ++c)
                sum += (end[c] - start[c]) * (end[c] - start[c]);
        }
        if (!have || sum < best) {
            have = true;
            best = sum;
            for (int k = 0; k < 4; ++k)
                choice[k] = rev[k] ? -(k + 1) : k + 1;
            // No early way out on a small sum: every loop smaller than its
            // threshold would take the first order tried. Sixteen orders
            // are few; exact ties keep the first.
        }
    }
    return best;
}

} // extern "C"
