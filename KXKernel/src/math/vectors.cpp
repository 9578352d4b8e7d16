// Vectors, 3x3 matrices, rotations and frames.
#include "kxkernel/vecmath.h"
#include "math/small_vectors.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using kxm::cross3;
using kxm::dot3;

// Unit vector of d into n; false (n zero) for a zero d.
bool unitOf(const double *d, double *n) {
    n[0] = d[0];
    n[1] = d[1];
    n[2] = d[2];
    return kx_Normalize3(n, nullptr) == 0;
}

// A sum of squares taken at face value: neither so small that its squares
// lost their precision below the normal range nor overflowed (nor NaN).
bool inPlainRange(double s) { return s >= 0x1p-960 && s <= 0x1p960; }

// M = a I + b n n^T
void identityPlusTensor(double a, double b, const double *n, double *M) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) M[3 * i + j] = (i == j ? a : 0.0) + b * n[i] * n[j];
}

} // namespace

extern "C" {

// ---- Ranged vectors ----

// The loops stop explicitly at hi so that hi = UINT_MAX cannot wrap.
int kx_ZeroVector(unsigned lo, unsigned hi, double *v) {
    if (hi < lo) return 0;
    for (unsigned i = lo;; ++i) {
        v[i] = 0.0;
        if (i == hi) break;
    }
    return 0;
}

double *kx_MakeVector(unsigned lo, unsigned hi, const double *a, const double *b, double *out) {
    if (hi < lo) return out;
    for (unsigned i = lo;; ++i) {
        out[i] = b[i] - a[i];
        if (i == hi) break;
    }
    return out;
}

double *kx_AddVectors(unsigned lo, unsigned hi, double s, const double *a, double t, const double *b,
                      double *out) {
    if (hi < lo) return out;
    for (unsigned i = lo;; ++i) {
        out[i] = s * a[i] + t * b[i];
        if (i == hi) break;
    }
    return out;
}

void kx_ScaleVector(unsigned lo, unsigned hi, double s, double *v) {
    if (hi < lo) return;
    for (unsigned i = lo;; ++i) {
        v[i] *= s;
        if (i == hi) break;
    }
}

void kx_CopyVector(unsigned lo, unsigned hi, double *dst, const double *src) {
    if (hi < lo) return;
    for (unsigned i = lo;; ++i) {
        dst[i] = src[i];
        if (i == hi) break;
    }
}

double kx_DotProduct(unsigned lo, unsigned hi, const double *a, const double *b) {
    double s = 0.0;
    if (hi < lo) return s;
    for (unsigned i = lo;; ++i) {
        s += a[i] * b[i];
        if (i == hi) break;
    }
    return s;
}

double kx_Length(unsigned lo, unsigned hi, const double *v) {
    const double s = kx_DotProduct(lo, hi, v, v);
    return s > 0.0 ? std::sqrt(s) : 0.0;
}

double kx_SqDistPt2Pt(unsigned lo, unsigned hi, const double *a, const double *b) {
    double s = 0.0;
    if (hi < lo) return s;
    for (unsigned i = lo;; ++i) {
        const double d = b[i] - a[i];
        s += d * d;
        if (i == hi) break;
    }
    return s;
}

double kx_Distance(unsigned lo, unsigned hi, const double *a, const double *b) {
    const double s = kx_SqDistPt2Pt(lo, hi, a, b);
    return s > 0.0 ? std::sqrt(s) : 0.0;
}

int kx_Normalize(unsigned lo, unsigned hi, double *v, double *length) {
    const double s = kx_DotProduct(lo, hi, v, v);
    if (s == 0.0) {
        kx_ZeroVector(lo, hi, v);
        if (length) *length = 0.0;
        return 1;
    }
    if (!inPlainRange(s)) {
        // The sum of squares lost its precision below the normal range or
        // overflowed (or a component is not a number): divide by the largest
        // component first, so that the vector still gets a unit vector and
        // its length (an overflow would give it the zero vector with success),
        // and one that is not finite is refused.
        double big = 0.0;
        bool finite = true;
        for (unsigned i = lo;; ++i) {
            if (!std::isfinite(v[i])) finite = false;
            big = std::fmax(big, std::fabs(v[i]));
            if (i == hi) break;
        }
        if (!(big > 0.0) || !finite) {
            kx_ZeroVector(lo, hi, v);
            if (length) *length = 0.0;
            return 1;
        }
        double q = 0.0;
        for (unsigned i = lo;; ++i) {
            v[i] /= big;
            q += v[i] * v[i];
            if (i == hi) break;
        }
        const double l = std::sqrt(q);
        for (unsigned i = lo;; ++i) {
            v[i] /= l;
            if (i == hi) break;
        }
        if (length) *length = big * l;
        return 0;
    }
    const double len = std::sqrt(s);
    kx_ScaleVector(lo, hi, 1.0 / len, v);
    if (length) *length = len;
    return 0;
}

// ---- 3-vectors ----

int kx_ZeroVector3(double *v) {
    v[0] = v[1] = v[2] = 0.0;
    return 0;
}

double *kx_MakeVector3(const double *a, const double *b, double *out) {
    out[0] = b[0] - a[0];
    out[1] = b[1] - a[1];
    out[2] = b[2] - a[2];
    return out;
}

double *kx_MakeVector2(const double *a, const double *b, double *out) {
    out[0] = b[0] - a[0];
    out[1] = b[1] - a[1];
    return out;
}

double *kx_AddVectors3(double s, const double *a, double t, const double *b, double *out) {
    out[0] = s * a[0] + t * b[0];
    out[1] = s * a[1] + t * b[1];
    out[2] = s * a[2] + t * b[2];
    return out;
}

double *kx_ScaleVector3(const double *v, double s, double *out) {
    out[0] = s * v[0];
    out[1] = s * v[1];
    out[2] = s * v[2];
    return out;
}

void kx_CopyVector3(double *dst, const double *src) {
    if (dst != src) std::memmove(dst, src, 3 * sizeof(double));
}

double kx_Length3(const double *v) { return std::sqrt(dot3(v, v)); }

double kx_DistPtPt2(const double *a, const double *b) {
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return dot3(d, d);
}

double kx_Distance3(const double *a, const double *b) { return std::sqrt(kx_DistPtPt2(a, b)); }

int kx_Normalize3(double *v, double *length) {
    const double s = dot3(v, v);
    if (s == 0.0) {
        v[0] = v[1] = v[2] = 0.0;
        if (length) *length = 0.0;
        return 1;
    }
    if (!inPlainRange(s)) {
        // As kx_Normalize: scaled by the largest component where the squares
        // are subnormal or overflow; one not finite is refused.
        const double big = std::fmax(std::fabs(v[0]), std::fmax(std::fabs(v[1]), std::fabs(v[2])));
        if (!(big > 0.0) || !std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) {
            v[0] = v[1] = v[2] = 0.0;
            if (length) *length = 0.0;
            return 1;
        }
        double w[3] = {v[0] / big, v[1] / big, v[2] / big};
        const double l = std::sqrt(dot3(w, w));
        v[0] = w[0] / l;
        v[1] = w[1] / l;
        v[2] = w[2] / l;
        if (length) *length = big * l;
        return 0;
    }
    const double len = std::sqrt(s);
    const double r = 1.0 / len;
    v[0] *= r;
    v[1] *= r;
    v[2] *= r;
    if (length) *length = len;
    return 0;
}

int kx_IsNullVector(const double *v) { return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0 ? 1 : 0; }

double *kx_CrossProd(int dim, const double *a, const double *b, double *out) {
    if (dim == 3) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    } else {
        out[0] = 0.0;
        out[1] = 0.0;
        out[2] = a[0] * b[1] - a[1] * b[0];
    }
    return out;
}

double kx_TripleProd(const double *a, const double *b, const double *c) {
    double x[3];
    cross3(a, b, x);
    return dot3(x, c);
}

int kx_AnyFrameFromUVector(const double *u, double *axes) {
    int k = 0;
    double best = std::fabs(u[0]);
    for (int i = 1; i < 3; ++i)
        if (std::fabs(u[i]) < best) {
            best = std::fabs(u[i]);
            k = i;
        }
    const double origin[3] = {0.0, 0.0, 0.0};
    double e[3] = {0.0, 0.0, 0.0};
    e[k] = 1.0;
    return kx_FrameBy3Pts(origin, u, e, axes) == kx_FrameBy3Pts_Success ? 1 : 0;
}

int kx_AnyNormalDirection(int dim, const double *v, double *out) {
    if (dim == 2) {
        double w[3] = {v[0], v[1], 0.0};
        if (kx_Normalize3(w, nullptr) != 0) return 0;
        out[0] = -w[1];
        out[1] = w[0];
        return 1;
    }
    if (dim != 3) return 0;
    double w[3] = {v[0], v[1], v[2]};
    if (kx_Normalize3(w, nullptr) != 0) return 0;
    double axes[9];
    if (!kx_AnyFrameFromUVector(w, axes)) return 0;
    out[0] = axes[3];
    out[1] = axes[4];
    out[2] = axes[5];
    return 1;
}

int kx_AngleVectorToVector2(const double *a, const double *b, double *angle) {
    if ((a[0] == 0.0 && a[1] == 0.0) || (b[0] == 0.0 && b[1] == 0.0)) {
        *angle = 0.0;
        return 1;
    }
    double t = std::atan2(b[1], b[0]) - std::atan2(a[1], a[0]);
    if (t < -kx_PI) t += kx_2PI;
    else if (t > kx_PI) t -= kx_2PI;
    *angle = t;
    return 0;
}

int kx_AngleVectorToVector3(const double *a, const double *b, double *angle) {
    if (kx_IsNullVector(a) || kx_IsNullVector(b)) {
        *angle = 0.0;
        return 1;
    }
    double c[3];
    cross3(a, b, c);
    *angle = std::atan2(kx_Length3(c), dot3(a, b));
    return 0;
}

double *kx_Polar2Cartesian(double latitude, double longitude, double r, double *out) {
    const double phi = latitude * kx_DEG2RAD;
    const double lam = longitude * kx_DEG2RAD;
    out[0] = -r * std::cos(phi) * std::cos(lam);
    out[1] = r * std::cos(phi) * std::sin(lam);
    out[2] = r * std::sin(phi);
    return out;
}

int kx_Cartesian2Polar(const double *v, double *latitude, double *longitude, double *length) {
    const double h = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    const double r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    *latitude = 0.0;
    *longitude = 0.0;
    *length = r;
    if (r == 0.0) return 0;
    *latitude = std::atan2(v[2], h) * kx_RAD2DEG;
    // On the polar axis up to rounding (the part off it below 1e-12 of the
    // length) there is no longitude: the rounding of x and y would give any
    // angle, so a vector carried through a frame onto the axis reads as one
    // given on it, longitude 0.
    if (!(h <= 1e-12 * r)) *longitude = std::atan2(v[1], -v[0]) * kx_RAD2DEG;
    return 1;
}

double *kx_PrjPtOnLn(const double *p, const double *a, const double *u, double *out) {
    const double d[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const double t = dot3(d, u);
    out[0] = a[0] + t * u[0];
    out[1] = a[1] + t * u[1];
    out[2] = a[2] + t * u[2];
    return out;
}

double *kx_PrjPtNormalToPl(const double *p, const double *a, const double *n, double *out) {
    const double d[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const double t = dot3(d, n);
    out[0] = p[0] - t * n[0];
    out[1] = p[1] - t * n[1];
    out[2] = p[2] - t * n[2];
    return out;
}

// The squared distance is |w x d|^2 / |d|^2: the cross product keeps its
// relative precision when p lies on the line or close to it, where the
// difference w.w - (w.d)^2 / d.d would cancel to rounding noise of the size
// of w.w and pass for a real offset.
double kx_DistPt2LineSqr2(const double *p, const double *a, const double *d) {
    const double w[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const double dd = dot3(d, d);
    if (dd == 0.0) return dot3(w, w);
    double c[3];
    cross3(w, d, c);
    return dot3(c, c) / dd;
}

double kx_DistPt2LineSqr1(const double *p, const double *a, const double *b) {
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return kx_DistPt2LineSqr2(p, a, d);
}

double kx_DistPt2LineSqr3(const double *p, const double *a, const double *u) {
    const double w[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    double c[3];
    cross3(w, u, c);
    return dot3(c, c);
}

// ---- 3x3 matrices ----

double *kx_IdentityMx(double *M) {
    for (int i = 0; i < 9; ++i) M[i] = (i % 4 == 0) ? 1.0 : 0.0;
    return M;
}

double *kx_AddMx(const double *A, const double *B, double *C) {
    for (int i = 0; i < 9; ++i) C[i] = A[i] + B[i];
    return C;
}

double *kx_MultMx(const double *A, const double *B, double *C) {
    double T[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            T[3 * i + j] = A[3 * i] * B[j] + A[3 * i + 1] * B[3 + j] + A[3 * i + 2] * B[6 + j];
    std::memcpy(C, T, sizeof T);
    return C;
}

double *kx_MultVectByMx(const double *M, const double *v, double *out) {
    double t[3];
    for (int i = 0; i < 3; ++i) t[i] = M[3 * i] * v[0] + M[3 * i + 1] * v[1] + M[3 * i + 2] * v[2];
    out[0] = t[0];
    out[1] = t[1];
    out[2] = t[2];
    return out;
}

double *kx_MatrixByRows(const double *r0, const double *r1, const double *r2, double *M) {
    double T[9] = {r0[0], r0[1], r0[2], r1[0], r1[1], r1[2], r2[0], r2[1], r2[2]};
    std::memcpy(M, T, sizeof T);
    return M;
}

double *kx_ScalingMx(double s, double *M) {
    kx_IdentityMx(M);
    M[0] = M[4] = M[8] = s;
    return M;
}

double *kx_CrossProdMx(const double *v, double *M) {
    const double x = v[0], y = v[1], z = v[2];
    M[0] = 0.0;
    M[1] = -z;
    M[2] = y;
    M[3] = z;
    M[4] = 0.0;
    M[5] = -x;
    M[6] = -y;
    M[7] = x;
    M[8] = 0.0;
    return M;
}

double *kx_TensorProdMx(const double *a, const double *b, double *M) {
    double T[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) T[3 * i + j] = a[i] * b[j];
    std::memcpy(M, T, sizeof T);
    return M;
}

double *kx_LnProjMx(const double *d, double *M) {
    double n[3];
    unitOf(d, n); // a zero d leaves n zero: all-zero matrix
    identityPlusTensor(0.0, 1.0, n, M);
    return M;
}

double *kx_LnMirrMx(const double *d, double *M) {
    double n[3];
    unitOf(d, n);
    identityPlusTensor(-1.0, 2.0, n, M);
    return M;
}

double *kx_PlProjMx(const double *d, double *M) {
    double n[3];
    unitOf(d, n);
    identityPlusTensor(1.0, -1.0, n, M);
    return M;
}

double *kx_PlMirrMx(const double *d, double *M) {
    double n[3];
    unitOf(d, n);
    identityPlusTensor(1.0, -2.0, n, M);
    return M;
}

double *kx_RotMx(const double *axis, double angle, double *M) {
    if (angle == 0.0) return kx_IdentityMx(M);
    double n[3];
    if (!unitOf(axis, n)) return nullptr;
    // A point rotated again and again (a trace step re-evaluates it) keeps
    // its angle: the cosine and sine of the last angle are kept with its
    // bits. The zero angle never gets here, so the zero bits mean "none".
    struct LastAngle {
        uint64_t bits;
        double c, s;
    };
    static constinit thread_local LastAngle last{0, 1.0, 0.0};
    uint64_t bits = 0;
    std::memcpy(&bits, &angle, sizeof bits);
    if (bits != last.bits) last = {bits, std::cos(angle), std::sin(angle)};
    const double c = last.c, s = last.s;
    double T[9], K[9];
    identityPlusTensor(c, 1.0 - c, n, T);
    kx_CrossProdMx(n, K);
    for (int i = 0; i < 9; ++i) M[i] = T[i] + s * K[i];
    return M;
}

double *kx_RotMxXYZ(char letter, double angle, double *M) {
    kx_IdentityMx(M);
    int i, j;
    switch (letter) {
    case 'x': i = 0; j = 1; break;
    case 'y': i = 0; j = 2; break;
    case 'z': i = 1; j = 2; break;
    default: return M;
    }
    const double c = std::cos(angle), s = std::sin(angle);
    M[3 * i + i] = c;
    M[3 * i + j] = -s;
    M[3 * j + i] = s;
    M[3 * j + j] = c;
    return M;
}

double *kx_InvRotMx(double *M) {
    double t;
    t = M[1]; M[1] = M[3]; M[3] = t;
    t = M[2]; M[2] = M[6]; M[6] = t;
    t = M[5]; M[5] = M[7]; M[7] = t;
    return M;
}

int kx_InvMx3x3(const double *M, double *out) {
    const double det = kx_TripleProd(M, M + 3, M + 6);
    if (det == 0.0) return 0;
    // Adjugate (transposed cofactors) divided by the signed determinant.
    double T[9];
    T[0] = M[4] * M[8] - M[5] * M[7];
    T[1] = M[2] * M[7] - M[1] * M[8];
    T[2] = M[1] * M[5] - M[2] * M[4];
    T[3] = M[5] * M[6] - M[3] * M[8];
    T[4] = M[0] * M[8] - M[2] * M[6];
    T[5] = M[2] * M[3] - M[0] * M[5];
    T[6] = M[3] * M[7] - M[4] * M[6];
    T[7] = M[1] * M[6] - M[0] * M[7];
    T[8] = M[0] * M[4] - M[1] * M[3];
    for (int i = 0; i < 9; ++i) out[i] = T[i] / det;
    return 1;
}

void kx_RotMx2AngleAxis(const double *M, double *angle, double *axis) {
    const double c = (M[0] + M[4] + M[8] - 1.0) / 2.0;
    const double w[3] = {M[7] - M[5], M[2] - M[6], M[3] - M[1]};
    const double s = kx_Length3(w) / 2.0;
    // No turn: the sine of the angle (the skew part) at rounding level on
    // the side of the identity. 1 - c alone would pass every turn below
    // 1.4e-6 rad for none (its square root of kx_TINY), where a point a
    // hundred metres from the axis moves by a tenth of a millimetre.
    if (c > 0.0 && !(s > kx_TINY)) {
        *angle = 0.0;
        axis[0] = 1.0;
        axis[1] = axis[2] = 0.0;
        return;
    }
    *angle = std::atan2(s, c);
    // Below a quarter turn the skew part is 2 sin(angle) times the axis and
    // keeps its precision for small angles, where 1 - c has lost it.
    if (c > 0.0) {
        axis[0] = w[0] / (2.0 * s);
        axis[1] = w[1] / (2.0 * s);
        axis[2] = w[2] / (2.0 * s);
        kx_Normalize3(axis, nullptr);
        return;
    }
    double n[3];
    for (int i = 0; i < 3; ++i) {
        const double q = (M[4 * i] - c) / (1.0 - c);
        n[i] = q > 0.0 ? std::sqrt(q) : 0.0;
    }
    int k = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(n[i]) > std::fabs(n[k])) k = i;
    // The sign of the largest component follows the skew part when it has
    // one, so that the axis and angle reproduce M.
    if (w[k] < 0.0) n[k] = -n[k];
    for (int step = 1; step <= 2; ++step) {
        const int m = (k + step) % 3;
        n[m] = (M[3 * m + k] + M[3 * k + m]) / (2.0 * (1.0 - c) * n[k]);
    }
    kx_Normalize3(n, nullptr);
    axis[0] = n[0];
    axis[1] = n[1];
    axis[2] = n[2];
}

// ---- Frames and transforms ----

// Each degeneracy is judged against the size of the coordinates: below
// 1e-12 of the largest of them a difference is rounding of the points, not a
// direction, and normalising it would give an axis pointing anywhere (a point
// on a line up to rounding would otherwise span a plane at a random angle).
int kx_FrameBy3Pts(const double *origin, const double *px, const double *pxy, double *axes) {
    double *x = axes, *y = axes + 3, *z = axes + 6;
    double size = 0.0;
    for (int k = 0; k < 3; ++k)
        size = std::fmax(size, std::fmax(std::fabs(origin[k]), std::fmax(std::fabs(px[k]), std::fabs(pxy[k]))));
    const double tol = 1e-12 * size;
    kx_MakeVector3(origin, px, x);
    if (!(kx_Length3(x) > tol) || kx_Normalize3(x, nullptr) != 0) return 1;
    double v[3];
    kx_MakeVector3(origin, pxy, v);
    if (!(dot3(v, v) > 0.0) || !(kx_Length3(v) > tol)) return 2;
    if (!(kx_DistPtPt2(px, pxy) > 0.0) || !(std::sqrt(kx_DistPtPt2(px, pxy)) > tol)) return 3;
    // The part of v off the x axis is judged by the cross product of x and
    // v, which keeps its precision for a point near the axis.
    double c[3];
    cross3(x, v, c);
    if (!(kx_Length3(c) > tol)) return 3;
    const double xv = dot3(x, v);
    y[0] = v[0] - xv * x[0];
    y[1] = v[1] - xv * x[1];
    y[2] = v[2] - xv * x[2];
    // Where the subtraction cancelled (v close to the axis) its rounding
    // leaves y leaning along x: a second pass takes that out.
    if (dot3(y, y) < 0.25 * dot3(v, v)) {
        const double xy = dot3(x, y);
        for (int k = 0; k < 3; ++k)
            y[k] -= xy * x[k];
    }
    cross3(x, y, z);
    if (!(dot3(y, y) > 0.0) || !(dot3(z, z) > 0.0)) return 3;
    kx_Normalize3(y, nullptr);
    kx_Normalize3(z, nullptr);
    return kx_FrameBy3Pts_Success;
}

int kx_Frame3Pts(const double *origin, const double *px, const double *pxy, double *frame) {
    double axes[9];
    const int rc = kx_FrameBy3Pts(origin + 1, px + 1, pxy + 1, axes);
    frame[0] = 0.0;
    for (int c = 1; c <= 3; ++c) frame[c] = origin[c];
    for (int r = 1; r <= 3; ++r) {
        frame[4 * r] = 0.0;
        for (int c = 1; c <= 3; ++c) frame[4 * r + c] = axes[3 * (r - 1) + (c - 1)];
    }
    return rc;
}

double *kx_FrameToWorld(const double *c, const double *axes, const double *origin, double *out) {
    double t[3];
    for (int i = 0; i < 3; ++i)
        t[i] = (origin ? origin[i] : 0.0) + c[0] * axes[i] + c[1] * axes[3 + i] + c[2] * axes[6 + i];
    out[0] = t[0];
    out[1] = t[1];
    out[2] = t[2];
    return out;
}

double *kx_WorldToFrame(const double *p, const double *axes, const double *origin, double *out) {
    double d[3] = {p[0], p[1], p[2]};
    if (origin) {
        d[0] -= origin[0];
        d[1] -= origin[1];
        d[2] -= origin[2];
    }
    const double t[3] = {dot3(axes, d), dot3(axes + 3, d), dot3(axes + 6, d)};
    out[0] = t[0];
    out[1] = t[1];
    out[2] = t[2];
    return out;
}

double *kx_TransformPt(const double *p, const double *M, const double *centre, double *out) {
    const double c[3] = {centre ? centre[0] : 0.0, centre ? centre[1] : 0.0, centre ? centre[2] : 0.0};
    double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
    kx_MultVectByMx(M, d, d);
    out[0] = c[0] + d[0];
    out[1] = c[1] + d[1];
    out[2] = c[2] + d[2];
    return out;
}

double *kx_XformPt(const KXTransform *t, const double *p, double *out) {
    if (!t || t->identity) {
        kx_CopyVector3(out, p);
        return out;
    }
    switch (t->kind) {
    case kx_XFORM_SCALING:
        for (int i = 0; i < 3; ++i) out[i] = p[i] * t->u.scaling.factor[i];
        break;
    case kx_XFORM_TRANSLATION:
        for (int i = 0; i < 3; ++i) out[i] = p[i] + t->u.translation.offset[i];
        break;
    case kx_XFORM_ROTATION: kx_TransformPt(p, t->u.rotation.M, t->u.rotation.centre, out); break;
    default: break;
    }
    return out;
}

void kx_MapPointFrameToFrame(double *p, const double *A, const double *B, const double *scale) {
    const double d[3] = {p[1] - A[1], p[2] - A[2], p[3] - A[3]};
    double l[3];
    for (int i = 0; i < 3; ++i) {
        const double *ax = A + 4 * (i + 1) + 1;
        l[i] = scale[i + 1] * dot3(ax, d);
    }
    for (int c = 0; c < 3; ++c) {
        double v = B[c + 1];
        for (int i = 0; i < 3; ++i) v += l[i] * B[4 * (i + 1) + 1 + c];
        p[c + 1] = v;
    }
}

} // extern "C"
