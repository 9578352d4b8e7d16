// A real written with 16 significant digits and read back, the value the
// IGES reader's records take. Self-contained (the kernel test builds it as
// it stands).
#ifndef KXKERNEL_EXCHANGE_REAL_TEXT_H
#define KXKERNEL_EXCHANGE_REAL_TEXT_H

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kxi {

// The value that the text of v with 15 digits after the point (one before
// it, and an exponent) reads as; false where the text does not read back
// whole.
inline bool realThroughText(double v, double *out) {
    char buf[64];
    const auto w = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 15);
    const auto r = std::from_chars(buf, w.ptr, *out, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == w.ptr;
}

// Whether that text is known to read back as v itself without writing it:
// v is normal and no power of two, and a decimal of at most 15 digits, m
// over a power of ten 10^k (k <= 22, so both are exact and their quotient
// is rounded once, as a reader rounds the decimal), reads as v. The
// 16-digit text nearest v is then no further from v than that decimal (the
// decimal is a 16-digit text itself, padded with a zero, or a power of ten
// lies between the two that is one), and the doubles either side of v lie
// equally far from it, so the text reads as v too (at the same distance a
// half-way tie goes to v as the decimal's did). Values below 10^-8, from
// 10^15 on, powers of two and the rest go through the text.
inline bool keepsThroughText(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const uint64_t exponent = (bits >> 52) & 0x7ff, fraction = bits & ((uint64_t(1) << 52) - 1);
    if (exponent == 0 || exponent == 0x7ff || fraction == 0) return false;
    const double a = std::fabs(v);
    if (!(a >= 1e-8 && a < 1e15)) return false;
    static constexpr double kTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // The most digits up to 15: m below 10^15, well inside the integers a
    // double holds exactly.
    int k = 0;
    while (k < 22 && a * kTen[k + 1] < 1e15)
        ++k;
    const double m = std::nearbyint(v * kTen[k]);
    return std::fabs(m) < 1e15 && m / kTen[k] == v;
}

} // namespace kxi

#endif
