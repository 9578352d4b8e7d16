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

uint64_t mixedBytesHash(const char *s, size_t n) {
    uint64_t h = 0xCBF29CE484222325ull ^ hashSeed();
    for (size_t i = 0; i < n; ++i) {
        h ^= uint8_t(s[i]);
        h *= 0x100000001B3ull;
    }
    return mixHash(h ^ n);
}

uint32_t mixedTextHash(const char *s) {
    const uint64_t m = mixedBytesHash(s, std::strlen(s));
    return uint32_t(m ^ (m >> 32));
}

} // namespace kxb
