// Hashes of keys that a file chooses: cell coordinates, node and link
// numbers, entity numbers, object names. The standard hash of an integer is
// the integer itself, so a file can pick keys that all fall into one bucket
// and turn every lookup into a walk of the whole table. These hashes mix
// every bit of the key with a seed drawn once a process, so no file can
// know which keys share a bucket.
#ifndef KXKERNEL_BASE_MIXED_HASH_H
#define KXKERNEL_BASE_MIXED_HASH_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace kxb {

// The process's seed, drawn from the system's random source at first use
// and the same for the rest of the process.
uint64_t hashSeed();

// A bijective mix of the key and a seed (the finaliser of SplitMix64).
inline uint64_t mixHashWith(uint64_t x, uint64_t seed) {
    x ^= seed;
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The mix with the process's seed.
inline uint64_t mixHash(uint64_t x) {
    static const uint64_t seed = hashSeed();
    return mixHashWith(x, seed);
}

// The hash of a zero-ended text, or of n bytes: the bytes folded one by
// one from the seed, then mixed.
uint32_t mixedTextHash(const char *s);
uint64_t mixedBytesHash(const char *s, size_t n);

// For unordered containers keyed by integers, short arrays of them or texts.
struct MixedHash {
    template <class T>
        requires std::is_integral_v<T> || std::is_enum_v<T>
    size_t operator()(T v) const noexcept {
        return size_t(mixHash(uint64_t(v)));
    }
    size_t operator()(const std::string &s) const noexcept { return size_t(mixedBytesHash(s.data(), s.size())); }
    template <class T, size_t N>
    size_t operator()(const std::array<T, N> &a) const noexcept {
        uint64_t h = 0;
        for (const T &v : a)
            h = mixHash(h ^ uint64_t(v)) + 0x9E3779B97F4A7C15ull;
        return size_t(h);
    }
};

} // namespace kxb

#endif
