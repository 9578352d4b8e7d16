// Fast reading of plain decimal numbers ("-12.5", "0.000250"), the commonest
// real texts of model and exchange files.
#ifndef KXKERNEL_MODELFILE_DECIMAL_TEXT_H
#define KXKERNEL_MODELFILE_DECIMAL_TEXT_H

#include <cstdint>

namespace kxi {

// Reads [-]digits[.digits] at b (before e) when its digits make an integer
// of at most 2^53 and it has at most 22 decimals: the integer and the power
// of ten are then exact doubles, so their quotient is the correctly rounded
// value, the same that std::from_chars gives. Returns the end of the number,
// or nullptr when the text is not of that form (an exponent follows, too
// many digits, no digit, ...) and the caller reads it the general way.
inline const char *readPlainDecimal(const char *b, const char *e, double &v) {
    static constexpr double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char *p = b;
    const bool neg = p < e && *p == '-';
    if (neg) ++p;
    // Leading zeros add nothing: the integer's digits are counted from the
    // first other digit, in the whole part or, when that is zero, after the
    // point. Too many digits make m wrap, but the text is then refused.
    auto digit = [&p, e]() { return p < e && static_cast<unsigned>(*p - '0') < 10u; };
    const char *const whole = p;
    while (p < e && *p == '0')
        ++p;
    uint64_t m = 0;
    const char *first = p;
    for (; digit(); ++p)
        m = m * 10 + uint64_t(*p - '0');
    long digits = p - first;
    bool any = p != whole;
    long decimals = 0;
    if (p < e && *p == '.') {
        const char *const frac = ++p;
        if (m == 0)
            while (p < e && *p == '0')
                ++p;
        first = p;
        for (; digit(); ++p)
            m = m * 10 + uint64_t(*p - '0');
        digits += p - first;
        decimals = p - frac;
        any = any || p != frac;
    }
    if (!any || digits > 16 || m > (uint64_t(1) << 53) || decimals > 22) return nullptr;
    if (p < e && (*p == 'e' || *p == 'E')) return nullptr;
    const double x = decimals ? double(m) / kPow10[decimals] : double(m);
    v = neg ? -x : x;
    return p;
}

} // namespace kxi

#endif
