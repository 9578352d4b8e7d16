// The hashes of keys that files choose: keys that the standard hash (the
// integer itself) or a plain text hash sends to one bucket spread over the
// table, counted by the entries each bucket holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "../../../KXKernel/src/base/mixed_hash.h"

namespace {

// The entries a lookup of every key passes over: the sum over buckets of
// their size squared.
template <class Table>
uint64_t probes(const Table &t) {
    uint64_t sum = 0;
    for (size_t b = 0; b < t.bucket_count(); ++b)
        sum += uint64_t(t.bucket_size(b)) * t.bucket_size(b);
    return sum;
}

TEST(MixedHash, NumbersChosenForOneBucketSpreadOut) {
    const uint64_t n = 100000;
    std::unordered_map<uint64_t, int> identity;
    identity.reserve(n);
    std::unordered_map<uint64_t, int, kxb::MixedHash> mixed;
    mixed.reserve(n);
    ASSERT_EQ(identity.bucket_count(), mixed.bucket_count());
    const uint64_t p = identity.bucket_count();
    // Multiples of the bucket count, and node pairs (a << 32 | b) chosen the
    // same way: each set in one bucket of the standard hash.
    for (const uint64_t shift : {uint64_t(0), uint64_t(32)}) {
        mixed.clear();
        uint64_t shared = 0;
        for (uint64_t k = 0; k < n; ++k) {
            const uint64_t key = shift ? (k << shift) | ((p - (k << shift) % p) % p) : k * p;
            shared += identity.bucket(key) == identity.bucket(0);
            mixed[key] = 1;
        }
        ASSERT_EQ(mixed.size(), n);
        EXPECT_EQ(shared, n) << "the keys share one bucket of the standard hash";
        EXPECT_EQ(mixed.bucket_count(), p);
        EXPECT_LT(probes(mixed), 3 * n) << shift;
    }
}

TEST(MixedHash, ShortArraysAndTextsSpreadOut) {
    const uint64_t n = 1 << 17;
    // Triples that differ only in their order of bits a plain FNV fold
    // would keep apart, and texts that the old rule h * 33 + c sends to one
    // number: blocks "A~" and "B]" have the same value under it.
    std::unordered_set<std::array<int, 3>, kxb::MixedHash> triples;
    triples.reserve(n);
    std::unordered_set<uint32_t> texts;
    for (uint64_t k = 0; k < n; ++k) {
        triples.insert({int(k & 1023), int(k >> 10), -int(k)});
        std::string s;
        for (int b = 0; b < 17; ++b)
            s += (k >> b & 1) ? "A~" : "B]";
        texts.insert(kxb::mixedTextHash(s.c_str()));
    }
    EXPECT_LT(probes(triples), 3 * n);
    EXPECT_GT(texts.size(), n - n / 100) << "distinct hashes of texts equal under h * 33 + c";
}

} // namespace
