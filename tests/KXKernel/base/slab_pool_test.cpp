// Slab blocks: whichever way a block is taken (the newest roomy slab's next
// block, a block given back, a fresh slab) it is zero-filled, aligned, lies
// within one slab and overlaps no block in use; blocks given back are taken
// again before new ones are cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "../../../KXKernel/src/base/slab_pool.h"

// The address sanitizer build hands out heap blocks in place of slab blocks.
#if defined(__SANITIZE_ADDRESS__)
#define KX_TEST_SLABS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_TEST_SLABS 0
#endif
#endif
#ifndef KX_TEST_SLABS
#define KX_TEST_SLABS 1
#endif

namespace {

constexpr uintptr_t kSlab = uintptr_t(2) << 20;

bool allZero(const void *p, size_t n) {
    const auto *b = static_cast<const unsigned char *>(p);
    return std::all_of(b, b + n, [](unsigned char c) { return c == 0; });
}

// Checks the blocks in use: each zero-filled when asked (then dirtied, so a
// block taken again without its zeroing shows), 16-byte aligned, within one
// slab, none overlapping another.
void checkLive(std::vector<void *> &live, size_t bytes, size_t rounded, bool fresh) {
    std::vector<uintptr_t> at;
    for (void *p : live) {
        const auto a = reinterpret_cast<uintptr_t>(p);
        ASSERT_EQ(a % 16, 0u);
        ASSERT_EQ(a & ~(kSlab - 1), (a + rounded - 1) & ~(kSlab - 1)) << "block crosses a slab's end";
        ASSERT_TRUE(kxb::slabOwns(p));
        if (fresh) {
            ASSERT_TRUE(allZero(p, rounded));
            std::memset(p, 0xA5, bytes);
        }
        at.push_back(a);
    }
    std::sort(at.begin(), at.end());
    for (size_t i = 1; i < at.size(); ++i) ASSERT_GE(at[i] - at[i - 1], rounded) << "blocks overlap";
}

TEST(SlabPool, EveryRoadGivesZeroedSeparateBlocksWithinOneSlab) {
    if (!KX_TEST_SLABS) GTEST_SKIP() << "heap blocks in this build";
    // Sizes of one pool each (rounded to 16), counts that fill several slabs.
    const std::pair<size_t, size_t> cases[] = {
        {1, 3000}, {16, 140000}, {24, 9000}, {48, 100000}, {100, 30000}, {4096, 1500},
    };
    for (const auto &[bytes, count] : cases) {
        SCOPED_TRACE(bytes);
        const size_t rounded = (std::max<size_t>(bytes, 16) + 15) & ~size_t(15);
        std::vector<void *> live;
        for (size_t i = 0; i < count; ++i) {
            void *p = kxb::slabAlloc(bytes);
            ASSERT_NE(p, nullptr);
            live.push_back(p);
        }
        checkLive(live, bytes, rounded, true);
        // Every other block back, then as many again: the freed places are
        // taken first and come back zeroed.
        std::vector<void *> kept, given;
        for (size_t i = 0; i < live.size(); ++i) (i % 2 ? given : kept).push_back(live[i]);
        for (void *p : given) kxb::slabFree(p, bytes);
        std::vector<void *> again;
        for (size_t i = 0; i < given.size(); ++i) {
            void *p = kxb::slabAlloc(bytes);
            ASSERT_NE(p, nullptr);
            again.push_back(p);
        }
        std::vector<void *> a = again, g = given;
        std::sort(a.begin(), a.end());
        std::sort(g.begin(), g.end());
        EXPECT_EQ(a, g) << "blocks given back are not the ones taken again";
        checkLive(again, bytes, rounded, true);
        kept.insert(kept.end(), again.begin(), again.end());
        checkLive(kept, bytes, rounded, false);
        // All back, last first, then a few more: slabs emptied and filled again.
        std::reverse(kept.begin(), kept.end());
        for (void *p : kept) kxb::slabFree(p, bytes);
        std::vector<void *> more;
        for (size_t i = 0; i < std::min<size_t>(count, 5000); ++i) more.push_back(kxb::slabAlloc(bytes));
        checkLive(more, bytes, rounded, true);
        for (void *p : more) kxb::slabFree(p, bytes);
    }
}

TEST(SlabPool, GrowableBlocksKeepTheirContents) {
    if (!KX_TEST_SLABS) GTEST_SKIP() << "heap blocks in this build";
    void *p = kxb::blockAlloc(40);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(kxb::blockCapacity(p), 48u);
    std::memset(p, 7, 40);
    void *q = kxb::blockRealloc(p, 48); // fits: the same block
    EXPECT_EQ(q, p);
    q = kxb::blockRealloc(q, 200);
    ASSERT_NE(q, nullptr);
    EXPECT_GE(kxb::blockCapacity(q), 200u);
    const auto *b = static_cast<const unsigned char *>(q);
    EXPECT_TRUE(std::all_of(b, b + 40, [](unsigned char c) { return c == 7; }));
    EXPECT_TRUE(allZero(b + 48, 152));
    kxb::blockFree(q);
    void *big = kxb::blockAlloc(kxb::kSlabBlockMax + 1); // a heap block
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(kxb::slabOwns(big));
    kxb::blockFree(big);
}

} // namespace
