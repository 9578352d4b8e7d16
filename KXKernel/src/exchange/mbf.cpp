// Conversions between four-byte Microsoft Binary Format singles (the reals of
// 2-D drawing files and RUL files) and IEEE 754 singles. Both formats are
// read and written byte by byte in memory order, so the host's byte order
// does not matter.
#include <cstdint>
#include <cstring>

#include "kxkernel/dxf.h"

extern "C" {

int fmsbtoieee(const MBF *source, float *target) {
    if (!source || !target) return 0;
    const unsigned char *s = source->bytes;
    unsigned char t[4] = {0, 0, 0, 0};
    const unsigned m = s[3];
    // Exponents 0, 1 and 2 are zero or below the smallest normal single.
    if (m > 2) {
        t[0] = s[0];
        t[1] = s[1];
        t[2] = static_cast<unsigned char>((s[2] & 0x7F) | ((m & 1u) << 7));
        t[3] = static_cast<unsigned char>((s[2] & 0x80) | (((m - 2) >> 1) & 0x7F));
    }
    const uint32_t bits = uint32_t(t[0]) | uint32_t(t[1]) << 8 | uint32_t(t[2]) << 16 | uint32_t(t[3]) << 24;
    std::memcpy(target, &bits, 4);
    return 0;
}

int fieeetomsb(const float *source, MBF *target) {
    if (!source || !target) return 1;
    uint32_t bits;
    std::memcpy(&bits, source, 4);
    const unsigned char s[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                static_cast<unsigned char>(bits >> 16),
                                static_cast<unsigned char>(bits >> 24)};
    unsigned char *t = target->bytes;
    const unsigned e = (bits >> 23) & 0xFFu;
    const unsigned char sign = s[3] & 0x80;
    if ((e >> 1) == 0x7F) {
        // 2^127 and above, infinities and NaNs: the largest MBF magnitude.
        t[0] = 0xFF;
        t[1] = 0xFF;
        t[2] = static_cast<unsigned char>(0x7F | sign);
        t[3] = 0xFF;
        return 1;
    }
    if (e == 0) {
        std::memset(t, 0, 4);
        return 0;
    }
    t[0] = s[0];
    t[1] = s[1];
    t[2] = static_cast<unsigned char>((s[2] & 0x7F) | sign);
    t[3] = static_cast<unsigned char>(e + 2);
    return 0;
}

} // extern "C"
