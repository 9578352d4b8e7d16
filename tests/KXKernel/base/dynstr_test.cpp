// DynStr: the kernel's growable string.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kxkernel/strutil.h"

namespace {

// length + 1 <= block size * blocks, and the text ends at the length.
void expectInvariant(const DynStr &s) {
    // A null text ends only this helper, not the calling test; the check keeps strlen below from
    // reading through a null pointer.
    ASSERT_NE(s.text, nullptr);
    // The product is taken in 64 bits because one that wrapped in 32 bits would come out too small
    // and fail a good buffer.
    EXPECT_LE(uint64_t(s.length) + 1, uint64_t(s.blockSize) * s.blocks);
    EXPECT_EQ(std::strlen(s.text), size_t(s.length));
}

TEST(DynStr, InitEmptyAndClear) {
    DynStr s;
    ASSERT_NE(kx_InitDynStr(&s, 8, 0), nullptr); // 0 blocks count as 1
    EXPECT_EQ(s.blocks, 1u);
    EXPECT_EQ(s.blockSize, 8u);
    EXPECT_EQ(kx_DynStrLen(&s), 0);
    EXPECT_STREQ(kx_DynStrPtr(&s), "");
    kx_DynStrCat(&s, "0123456789", 0);
    // Ten characters and the terminator take 11 bytes, which round up to two blocks of 8.
    EXPECT_EQ(s.blocks, 2u);
    EXPECT_EQ(kx_DynStrEmpty(&s), &s);
    EXPECT_EQ(s.blocks, 2u); // the buffer is kept
    EXPECT_STREQ(s.text, "");
    EXPECT_NE(kx_DynStrClear(&s, 3), nullptr);
    EXPECT_EQ(s.blocks, 3u);
    EXPECT_EQ(s.blockSize, 8u);
    expectInvariant(s);
    kx_FreeDynStr(&s);
    EXPECT_EQ(s.text, nullptr);
}

TEST(DynStr, GrowthByWholeBlocks) {
    struct Case {
        uint32_t blockSize, blocks;
        const char *text;
        uint32_t blocksAfter;
    };
    // Starting from an empty string, the expected count is max(blocks, length / block size + 1); 8
    // characters in blocks of 4 give 8 / 4 + 1 = 3.
    const Case cases[] = {
        {4, 1, "abc", 1},    // 3 + 1 bytes fit one block
        {4, 1, "abcd", 2},   // length 4 needs 5 bytes
        {4, 1, "abcdefgh", 3},
        {4, 5, "abcd", 5},   // never shrinks
        {1, 1, "xyz", 4},
        {0, 1, "xy", 3},     // a block size of 0 counts as 1
    };
    for (const Case &c : cases) {
        DynStr s;
        kx_InitDynStr(&s, c.blockSize, c.blocks);
        EXPECT_EQ(kx_DynStrCat(&s, c.text, 0), int(std::strlen(c.text)));
        EXPECT_EQ(s.blocks, c.blocksAfter) << c.text << " in blocks of " << c.blockSize;
        EXPECT_STREQ(s.text, c.text);
        expectInvariant(s);
        kx_FreeDynStr(&s);
    }
}

TEST(DynStr, AppendPrependAndCopy) {
    DynStr s;
    kx_InitDynStr(&s, 4, 1);
    kx_DynStrCat(&s, "12", 0);
    kx_DynStrCat(&s, " ", 0);
    kx_DynStrCat(&s, "abcd", 0);
    // A non-zero last argument puts the text in front, so "12 abcd" becomes " 12 abcd" and then
    // "wxyz 12 abcd".
    kx_DynStrCat(&s, " ", 1);
    EXPECT_EQ(kx_DynStrCat(&s, "wxyz", 1), 12);
    EXPECT_STREQ(kx_DynStrPtr(&s), "wxyz 12 abcd");
    EXPECT_EQ(kx_DynStrCat(&s, "", 1), 12); // an empty text changes nothing
    EXPECT_EQ(kx_DynStrCat(&s, nullptr, 0), 12);
    expectInvariant(s);

    DynStr t;
    kx_InitDynStr(&t, 16, 1);
    kx_DynStrCat(&t, "old", 0);
    EXPECT_EQ(kx_DynStrCpy(&t, &s), 12);
    EXPECT_NE(t.text, s.text);
    EXPECT_STREQ(t.text, "wxyz 12 abcd");
    // The copy takes over the source's block layout as well as its text: 13 bytes would have
    // fitted the single block of 16, yet t ends with 4 blocks of 4.
    EXPECT_EQ(t.blockSize, s.blockSize);
    EXPECT_EQ(t.blocks, s.blocks);
    expectInvariant(t);

    // A missing side is refused, whichever it is.
    EXPECT_EQ(kx_DynStrCpy(nullptr, &s), -1);
    EXPECT_EQ(kx_DynStrCpy(&t, nullptr), -1);
    EXPECT_STREQ(t.text, "wxyz 12 abcd");

    DynStr none{nullptr, 0, 0, 0}; // holding no buffer
    EXPECT_EQ(kx_DynStrCpy(&none, &s), 12);
    EXPECT_STREQ(none.text, "wxyz 12 abcd");
    kx_FreeDynStr(&none);
    kx_FreeDynStr(&t);
    kx_FreeDynStr(&s);
}

TEST(DynStr, TextFromItsOwnBufferSurvivesGrowth) {
    DynStr s;
    kx_InitDynStr(&s, 4, 1);
    kx_DynStrCat(&s, "abc", 0);
    // The source lies in the buffer being grown: 6 characters need 7 bytes, hence a second block
    // of 4, and a buffer that moves must not leave the source pointer dangling.
    EXPECT_EQ(kx_DynStrCat(&s, s.text, 0), 6);
    EXPECT_STREQ(s.text, "abcabc");
    // Prepending also shifts the old text, so the source at offset 3 must not be overwritten
    // before it is copied.
    EXPECT_EQ(kx_DynStrCat(&s, s.text + 3, 1), 9);
    EXPECT_STREQ(s.text, "abcabcabc");
    expectInvariant(s);
    kx_FreeDynStr(&s);
}

TEST(DynStr, ManyAppendsMatchAStdString) {
    DynStr s;
    kx_InitDynStr(&s, 7, 1);
    std::string expect;
    for (int i = 0; i < 500; ++i) {
        // Pieces are 1 to 13 characters long, so one call may stay within the current 7-byte block
        // or need one or two more.
        const std::string piece(size_t(i % 13 + 1), char('a' + i % 26));
        const int front = i % 3 == 0;
        kx_DynStrCat(&s, piece.c_str(), front);
        expect = front ? piece + expect : expect + piece;
    }
    EXPECT_EQ(std::string(kx_DynStrPtr(&s)), expect);
    EXPECT_EQ(kx_DynStrLen(&s), int(expect.size()));
    // Growth leaves no spare blocks: a length of 14 needs 15 bytes, so 14 / 7 + 1 = 3 blocks.
    EXPECT_EQ(s.blocks, expect.size() / 7 + 1);
    expectInvariant(s);
    kx_FreeDynStr(&s);
}

} // namespace
