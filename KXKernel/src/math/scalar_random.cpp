// Scalar helpers and the subtractive random generator.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "kxkernel/solvers.h"

namespace {

// Generator state, shared by every caller in the process.
struct RandomState {
    int started = 0;
    int32_t ma[56] = {};
    int inext = 0;
    int inextp = 0;
};
RandomState g_random;

constexpr int64_t kMBig = 1000000000;
constexpr int64_t kMSeed = 161803398;

// The table holds 32-bit integers and is worked in 32-bit arithmetic:
// seeds beyond the seed constant leave out-of-range entries whose
// differences wrap as 32-bit integers do.
inline int32_t sub32(int32_t a, int32_t b) { return static_cast<int32_t>(uint32_t(a) - uint32_t(b)); }

// Truncating conversion to a 32-bit int, saturated outside its range (NaN
// gives 0).
int toInt32(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

} // namespace

extern "C" {

void kx_SwapReal(double *a, double *b) {
    const double t = *a;
    *a = *b;
    *b = t;
}

void kx_SwapInt(int *a, int *b) {
    const int t = *a;
    *a = *b;
    *b = t;
}

int kx_IsEven(int n) { return static_cast<int>((int64_t(n) + 1) % 2); }

int kx_IsOdd(int n) { return n % 2; }

// Both reductions round: an angle a hair above -pi (or a hair below a whole
// turn) comes out at the excluded end of the range. It is then given the
// nearest angle inside the range, which keeps the order of angles.
double kx_AngleRange(double angle) {
    const double y = angle / kx_2PI + 0.5;
    const double r = (y - std::ceil(y) + 0.5) * kx_2PI;
    return r <= -kx_PI ? std::nextafter(-kx_PI, 0.0) : r;
}

double kx_AngleRange0to2pi(double angle) {
    const double y = angle / kx_2PI;
    const double r = (y - std::floor(y)) * kx_2PI;
    return r >= kx_2PI ? std::nextafter(kx_2PI, 0.0) : r;
}

int kx_IsAngleInSector(double start, int startIncluded, double end, int endIncluded, double angle) {
    const double width = kx_AngleRange0to2pi(end - start);
    const double offset = kx_AngleRange0to2pi(angle - start);
    const bool afterStart = startIncluded ? offset >= 0.0 : offset > 0.0;
    const bool beforeEnd = endIncluded ? offset <= width : offset < width;
    return afterStart && beforeEnd ? 1 : 0;
}

int kx_Modulo(int a, int b, int *quotient) {
    // Worked in 64 bits so that the extreme ints cannot overflow. The
    // quotient goes with the remainder: a = q b + r.
    const int64_t A = a, B = b;
    int64_t r, q;
    if (B == 0) {
        r = A;
        q = 0;
    } else if (B > 0 && A > 0) {
        r = A % B;
        q = A / B;
    } else if (B > 0) {
        const int64_t k = static_cast<int64_t>(std::ceil(double(-A) / double(B)));
        r = k * B + A;
        if (r < 0) r += B;
        r %= B;
        q = (A - r) / B;
    } else {
        const int64_t nb = -B;
        if (A > 0) {
            r = A % nb;
        } else {
            const int64_t k = static_cast<int64_t>(std::ceil(double(-A) / double(nb)));
            r = k * nb + A;
            if (r < 0) r += nb;
            r %= nb;
        }
        q = (A - r) / B;
    }
    if (quotient) *quotient = static_cast<int>(q);
    return static_cast<int>(r);
}

double kx_RealModulo(double a, double b, int *quotient) {
    if (b == 0.0) {
        if (quotient) *quotient = 0;
        return a;
    }
    // A negative divisor gives the remainder in [0, |b|) as well.
    const double q = b > 0.0 ? std::floor(a / b) : std::ceil(a / b);
    if (quotient) *quotient = toInt32(q);
    return a - q * b;
}

double kx_ClampToRange(double x, const double *range) {
    if (x < range[0]) return range[0];
    if (x > range[1]) return range[1];
    return x;
}

int kx_FuzzyCompare(double a, double b, double tol) {
    if (std::fabs(a - b) < tol) return 0;
    return a >= b ? 1 : -1;
}

int kx_Sign(double x) { return x > 0.0 ? 1 : (x < 0.0 ? -1 : 0); }

double kx_Round(double x, int places) {
    const double scale = std::pow(10.0, places);
    // A unit finer than any double keeps the value; one beyond every double
    // leaves 0 as the nearest multiple.
    if (std::isfinite(x) && !std::isfinite(x * scale)) return x;
    if (std::isfinite(x) && scale == 0.0) return 0.0;
    const double y = std::floor(x * scale + 0.5);
    // Within the 32-bit range the value goes through an int as the kernel
    // always did; beyond it (or for NaN) the rounded double is kept, since
    // the conversion would be undefined.
    if (y >= -2147483648.0 && y <= 2147483647.0) return static_cast<int32_t>(y) / scale;
    return y / scale;
}

double kx_Sinh(double x) { return (std::exp(x) - std::exp(-x)) / 2.0; }
double kx_Cosh(double x) { return (std::exp(x) + std::exp(-x)) / 2.0; }

double kx_Tanh(double x) {
    const double E = std::exp(2.0 * x);
    return (E - 1.0) / (E + 1.0);
}

double kx_Coth(double x) {
    const double E = std::exp(2.0 * x);
    return (E + 1.0) / (E - 1.0);
}

double kx_Sech(double x) { return 1.0 / kx_Cosh(x); }
double kx_Csch(double x) { return 1.0 / kx_Sinh(x); }

int kx_BitCount(uint32_t n) {
    int c = 0;
    while (n) {
        n &= n - 1;
        ++c;
    }
    return c;
}

double kx_Log2(double x) { return std::log(x) / std::log(2.0); }

double kx_Random3(int *seed) {
    RandomState &g = g_random;
    if (*seed < 0 || !g.started) {
        g.started = 1;
        const int64_t s = *seed < 0 ? -int64_t(*seed) : int64_t(*seed);
        // Truncating remainder: seeds beyond kMSeed give a negative start,
        // used as it comes.
        int64_t mj = (kMSeed - s) % kMBig;
        g.ma[55] = static_cast<int32_t>(mj);
        int64_t mk = 1;
        for (int i = 1; i <= 54; ++i) {
            const int ii = (21 * i) % 55;
            g.ma[ii] = static_cast<int32_t>(mk);
            mk = mj - mk;
            if (mk < 0) mk += kMBig;
            mj = g.ma[ii];
        }
        for (int k = 1; k <= 4; ++k)
            for (int i = 1; i <= 55; ++i) {
                int32_t v = sub32(g.ma[i], g.ma[1 + (i + 30) % 55]);
                if (v < 0) v += int32_t(kMBig);
                g.ma[i] = v;
            }
        g.inext = 0;
        g.inextp = 31;
        *seed = 1;
    }
    if (++g.inext == 56) g.inext = 1;
    if (++g.inextp == 56) g.inextp = 1;
    const double x = double(sub32(g.ma[g.inext], g.ma[g.inextp])) * 1e-9;
    g.ma[g.inext] = static_cast<int32_t>((x - std::floor(x)) * 1e9);
    return g.ma[g.inext] * 1e-9;
}

int kx_RandomInt(int lo, int hi, double r) { return toInt32((double(hi) - lo + 1.0) * r + lo); }

void kx_RandomPermutation(int seed, int lo, int hi, SDAI *A) {
    int s = seed < 0 ? seed : -seed; // -abs(seed) without overflow
    kx_Random3(&s);
    s = 0;
    const int64_t n64 = int64_t(hi) - lo + 1;
    if (n64 <= 0 || n64 > std::numeric_limits<int>::max()) {
        kx_RedimSDAI(A, 0);
        return;
    }
    const int n = static_cast<int>(n64);
    if (kx_RedimSDAI(A, n) != 0) return;
    const int32_t empty = static_cast<int32_t>(int64_t(lo) - 1);
    for (int k = 0; k < n; ++k) A->data[k] = empty;
    for (int64_t i = lo; i <= hi; ++i) {
        const int c = kx_RandomInt(1, n, kx_Random3(&s));
        for (int j = 0; j < n; ++j) {
            const int slot = static_cast<int>((int64_t(c) + j) % n);
            if (A->data[slot] == empty) {
                A->data[slot] = static_cast<int32_t>(i);
                break;
            }
        }
    }
}

} // extern "C"
