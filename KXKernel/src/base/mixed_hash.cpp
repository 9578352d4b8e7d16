// The seed of the kernel's mixed hashes.
#include "base/mixed_hash.h"

#include <sys/random.h>

#include <chrono>
#include <cstring>

namespace kxb {

namespace {

uint64_t drawSeed() {
    uint64_t s = 0;
    if (::getrandom(&s, sizeof s, GRND_NONBLOCK) != ssize_t(sizeof s)) {
        // No random source yet (early boot): the clock and an address of
        // this process, which a file cannot know either.
        const uint64_t t = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        s = t ^ (uint64_t(reinterpret_cast<uintptr_t>(&s)) << 17);
    }
    return s;
}

} // namespace

uint64_t hashSeed() {
    static const uint64_t seed = drawSeed();
    return seed;
}

// Eight bytes at a time (names and keys are short: most take one or two
// steps): each word is folded in by a multiply and the top half brought
// down, so that every byte reaches the low bits before the final mix.
uint64_t mixedBytesHash(const char *s, size_t n) {
    const uint64_t seed = hashSeed(); // asked once: the final mix takes it too
    uint64_t h = 0xCBF29CE484222325ull ^ seed;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, s + i, 8);
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    if (i < n) {
        // The last 1 to 7 bytes as one word: two overlapping four-byte
        // reads, or the first, middle and last byte (every byte taken; the
        // count is folded in at the end).
        const char *p = s + i;
        const size_t m = n - i;
        uint64_t w;
        if (m >= 4) {
            uint32_t a, b;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + m - 4, 4);
            w = a | uint64_t(b) << 32;
        } else {
            w = uint64_t(uint8_t(p[0])) | uint64_t(uint8_t(p[m >> 1])) << 8 | uint64_t(uint8_t(p[m - 1])) << 16;
        }
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    return mixHashWith(h ^ n, seed);
}

uint32_t mixedTextHash(const char *s) {
    const uint64_t m = mixedBytesHash(s, std::strlen(s));
    return uint32_t(m ^ (m >> 32));
}

} // namespace kxb
