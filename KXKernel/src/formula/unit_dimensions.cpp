// Unit dimensions of reals: four signed byte exponents (L, M, T, I), their
// arithmetic under the formula operators and their text form.
#include <charconv>
#include <cmath>
#include <cstring>

#include "formula/formula_engine.h"

namespace {

// Carries the dimension exponents of a value through the formula operators. Sums and differences
// demand equal exponents, products and quotients add or subtract them, and powers multiply them.
// Results are worked out in a wider type and tested against the byte range before they are
// narrowed, and the combining and scaling functions write their output only on success. The packed
// form and the text form are views of the same four exponents.
constexpr char kLetters[4] = {'L', 'M', 'T', 'I'};

bool fitsByte(long v) { return v >= -128 && v <= 127; }

s_UnitDimensions zeroDims() { return s_UnitDimensions{{0, 0, 0, 0}}; }

} // namespace

namespace kxi {

// Exponent i takes bits 8i to 8i + 7. The cast to an unsigned byte stops a negative exponent from
// spreading ones over its neighbours: {1, 0, -2, 0} packs to 0x00FE0001.
int32_t packDims(const s_UnitDimensions &d) {
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i)
        code |= uint32_t(uint8_t(d.power[i])) << (8 * i);
    return int32_t(code);
}

// Inverse of packDims: the byte 0xFE goes back through int8_t to -2.
s_UnitDimensions unpackDims(int32_t code) {
    s_UnitDimensions d;
    for (int i = 0; i < 4; ++i)
        d.power[i] = int8_t(uint8_t((uint32_t(code) >> (8 * i)) & 0xFFu));
    return d;
}

} // namespace kxi

extern "C" {

int kx_MakeUnitDimension(int index, int power, s_UnitDimensions *out) {
    if (!out) return 0;
    *out = zeroDims();
    // A power of -128 is refused although a byte could hold it. The output is already zeroed by
    // then, so a refused call leaves a pure number.
    if (index < 0 || index > 3 || power <= -128 || power >= 128) return 0;
    out->power[index] = int8_t(power);
    return 1;
}

int kx_GetUnitDimensionPower(s_UnitDimensions dims, int index) {
    return (index >= 0 && index < 4) ? dims.power[index] : 0;
}

int kx_IsDimensionless(s_UnitDimensions dims) {
    // The bitwise or is zero just when all four are; a sum would let L^1 T^-1 pass as
    // dimensionless.
    return (dims.power[0] | dims.power[1] | dims.power[2] | dims.power[3]) == 0 ? 1 : 0;
}

int kx_IsLengthPower(s_UnitDimensions dims, int n) {
    return (dims.power[0] == n && dims.power[1] == 0 && dims.power[2] == 0 && dims.power[3] == 0) ? 1 : 0;
}

int kx_SameUnitDimensions(s_UnitDimensions a, s_UnitDimensions b) {
    for (int i = 0; i < 4; ++i)
        if (a.power[i] != b.power[i]) return 0;
    return 1;
}

// A null operand stands for one without dimensions: the result then comes from the other side
// alone, and is dimensionless when both are null.
int kx_CombineUnitDimensions(int op, const s_UnitDimensions *a, const s_UnitDimensions *b,
                             s_UnitDimensions *out) {
    s_UnitDimensions r = zeroDims();
    if (a && b) {
        if (op == KXFC_ADD || op == KXFC_SUB) {
            if (!kx_SameUnitDimensions(*a, *b)) return op == KXFC_ADD ? KX_ERR_SUM_UNITS_DIFFER : KX_ERR_DIFFERENCE_UNITS_DIFFER;
            r = *a;
        } else {
            const int sign = op == KXFC_DIV ? -1 : 1;
            for (int i = 0; i < 4; ++i) {
                // The sum is formed as a long, so -100 and -100 give -200 and are refused instead
                // of wrapping around.
                const long v = long(a->power[i]) + sign * long(b->power[i]);
                if (!fitsByte(v)) return KX_ERR_UNIT_POWER_RANGE;
                r.power[i] = int8_t(v);
            }
        }
    } else if (a) {
        r = *a;
    } else if (b) {
        // A divisor that alone carries dimensions contributes their inverse.
        const int sign = op == KXFC_DIV ? -1 : 1;
        for (int i = 0; i < 4; ++i) {
            const long v = sign * long(b->power[i]);
            // Inverting can leave the range too: -128 turns into 128.
            if (!fitsByte(v)) return KX_ERR_UNIT_POWER_RANGE;
            r.power[i] = int8_t(v);
        }
    }
    if (out) *out = r;
    return 0;
}

int kx_ScaleUnitDimensions(const s_UnitDimensions *x, const s_UnitDimensions *exponentDims, double power,
                           s_UnitDimensions *out) {
    if (exponentDims && !kx_IsDimensionless(*exponentDims)) return KX_ERR_EXPONENT_HAS_UNITS;
    s_UnitDimensions r = zeroDims();
    if (x) {
        for (int i = 0; i < 4; ++i) {
            // Absent dimensions are skipped before the power is used, so a pure number accepts any
            // exponent, even one that is not finite.
            if (x->power[i] == 0) continue;
            const double p = double(x->power[i]) * power;
            // A NaN would pass both tests below, since its comparisons are false, and then be
            // converted to an integer.
            if (!std::isfinite(p)) return KX_ERR_UNIT_POWER_RANGE;
            const double whole = std::nearbyint(p);
            // The product of a small integer and a decimal fraction such as
            // 1/3 is allowed its last-bit error.
            if (std::fabs(p - whole) > 1e-9) return KX_ERR_NON_INTEGER_UNIT_POWER;
            // L^2 to the power 0.5 gives L, while L to the power 0.5 was already refused above.
            if (whole < -128.0 || whole > 127.0) return KX_ERR_UNIT_POWER_RANGE;
            r.power[i] = int8_t(whole);
        }
    }
    if (out) *out = r;
    return 0;
}

// Returns the length of the full text without its terminator, even when the buffer was too short
// for it. {1, 0, -2, 0} gives " L T^-2", leading space included, and 7.
int kx_FormatUnitDimensions(s_UnitDimensions dims, char *buf, size_t size) {
    // At most four items of " X^-128": 28 characters.
    char text[40];
    size_t n = 0;
    for (int i = 0; i < 4; ++i) {
        const int e = dims.power[i];
        if (e == 0) continue;
        text[n++] = ' ';
        text[n++] = kLetters[i];
        if (e != 1) {
            text[n++] = '^';
            auto res = std::to_chars(text + n, text + sizeof text, e);
            n = size_t(res.ptr - text);
        }
    }
    text[n] = '\0';
    if (buf && size > 0) {
        const size_t k = n < size ? n : size - 1;
        std::memcpy(buf, text, k);
        buf[k] = '\0';
    }
    return int(n);
}

} // extern "C"
