// SDA arrays and the kernel array, through the C interface.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

#include "kxkernel/array.h"
#include "kxkernel/sda.h"

namespace {

std::vector<int> ints(const SDAI &a) { return std::vector<int>(a.data, a.data + a.count); }

TEST(SDA, RedimToZeroOrMinusOneFrees) {
    for (int n : {0, -1}) {
        SDAI a{0, nullptr};
        EXPECT_EQ(kx_RedimSDAI(&a, n), 0);
        ASSERT_EQ(kx_RedimSDAI(&a, 4), 0);
        EXPECT_EQ(a.count, 4);
        EXPECT_EQ(kx_RedimSDAI(&a, n), 0);
        EXPECT_EQ(a.count, 0);
        EXPECT_EQ(a.data, nullptr);
    }
    SDAI a{0, nullptr};
    EXPECT_EQ(kx_RedimSDAI(&a, -2), 1);
}

TEST(SDA, SetAtGrowsAndOutOfRangeReadsAreSafe) {
    SDAI a{0, nullptr};
    EXPECT_EQ(kx_SetAtSDAI(&a, 5, 42), 0);
    EXPECT_EQ(a.count, 6);
    EXPECT_EQ(kx_GetAtSDAI(&a, 5), 42);
    EXPECT_EQ(kx_GetAtSDAI(&a, 6), 0);
    EXPECT_EQ(kx_GetAtSDAI(&a, -1), 0);
    kx_RedimSDAI(&a, 0);

    SDAP p{0, nullptr};
    int x = 0;
    kx_AppendToSDAP(&p, &x);
    EXPECT_EQ(kx_GetAtSDAP(&p, -1), nullptr);
    EXPECT_EQ(kx_GetAtSDAP(&p, 1), nullptr);
    EXPECT_EQ(kx_GetAtSDAP(&p, 0), &x);
    kx_RedimSDAP(&p, 0);
}

TEST(SDA, RemoveFromStartOrEnd) {
    int A = 0, B = 0;
    for (int fromEnd : {0, 1}) {
        SDAP p{0, nullptr};
        kx_AppendToSDAP(&p, &A);
        kx_AppendToSDAP(&p, &B);
        kx_AppendToSDAP(&p, &A);
        EXPECT_EQ(kx_RemoveFromSDAP(&p, &A, fromEnd), 1);
        ASSERT_EQ(p.count, 2);
        if (fromEnd) {
            EXPECT_EQ(p.data[0], &A);
            EXPECT_EQ(p.data[1], &B);
        } else {
            EXPECT_EQ(p.data[0], &B);
            EXPECT_EQ(p.data[1], &A);
        }
        { int other = 0; EXPECT_EQ(kx_RemoveFromSDAP(&p, &other, 0), 0); }
        // The second A goes too, from whichever end; B stays alone.
        EXPECT_EQ(kx_RemoveFromSDAP(&p, &A, fromEnd), 1);
        ASSERT_EQ(p.count, 1);
        EXPECT_EQ(p.data[0], &B);
        kx_RedimSDAP(&p, 0);
    }
    SDAP p{0, nullptr};
    kx_AppendToSDAP(&p, &A);
    EXPECT_EQ(kx_RemoveAtSDAP(&p, 0), 1);
    EXPECT_EQ(p.count, 0);
    EXPECT_EQ(p.data, nullptr);
    EXPECT_EQ(kx_RemoveAtSDAP(&p, 0), 0);
}

TEST(SDA, InsertSortAndLookUp) {
    SDAI a{0, nullptr};
    for (int v : {1, 2, 3}) kx_AppendToSDAI(&a, v);
    kx_InsertAtSDAI(&a, 1, 9);
    EXPECT_EQ(ints(a), (std::vector<int>{1, 9, 2, 3}));
    kx_InsertAtSDAI(&a, 6, 7);
    EXPECT_EQ(a.count, 7);
    EXPECT_EQ(kx_GetAtSDAI(&a, 6), 7);
    kx_InsertAtSDAI(&a, 0, 8);
    EXPECT_EQ(a.count, 8);
    EXPECT_EQ(kx_GetAtSDAI(&a, 0), 8);
    EXPECT_EQ(kx_GetAtSDAI(&a, 1), 1);
    kx_InsertAtSDAI(&a, -1, 5); // no place: nothing changes
    EXPECT_EQ(a.count, 8);
    kx_RedimSDAI(&a, 0);

    for (int v : {3, 1, 2}) kx_AppendToSDAI(&a, v);
    kx_SortSDAI(&a, 1);
    EXPECT_EQ(ints(a), (std::vector<int>{3, 2, 1}));
    kx_SortSDAI(&a, 0);
    EXPECT_EQ(ints(a), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(kx_LookUpSDAI(&a, 3), 2);
    EXPECT_EQ(kx_LookUpSDAI(&a, 4), -1);
    kx_RedimSDAI(&a, 0);

    // Extreme values sort by comparison, never by subtraction.
    for (int v : {INT32_MAX, INT32_MIN, 0}) kx_AppendToSDAI(&a, v);
    kx_SortSDAI(&a, 0);
    EXPECT_EQ(ints(a), (std::vector<int>{INT32_MIN, 0, INT32_MAX}));
    kx_RedimSDAI(&a, 0);
}

TEST(SDA, DoubleOperations) {
    SDAF f{0, nullptr};
    kx_AppendToSDAF(&f, 1.0);
    kx_AppendToSDAF(&f, 2.0);
    EXPECT_EQ(kx_LookUpSDAF(&f, 2.05, 0.1), 1);
    EXPECT_EQ(kx_LookUpSDAF(&f, 2.05, 0.04), -1);
    double out = -7;
    kx_GetAtSDAF(&f, 2, &out);
    EXPECT_EQ(out, -7);
    kx_RedimSDAF(&f, 0);

    SDAI idx{0, nullptr};
    for (double v : {3.0, 1.0, 2.0}) kx_AppendToSDAF(&f, v);
    kx_HeapSortSDAFIndex(&f, &idx);
    EXPECT_EQ(ints(idx), (std::vector<int>{2, 3, 1}));
    kx_RedimSDAF(&f, 0);
    kx_HeapSortSDAFIndex(&f, &idx);
    EXPECT_EQ(idx.count, 0);

    // A longer random-ish case against a plain sort.
    std::vector<double> vals{5, 9, 1, 7, 3, 8, 2, 6, 4, 0, 11, 10};
    for (double v : vals) kx_AppendToSDAF(&f, v);
    kx_HeapSortSDAFIndex(&f, &idx);
    for (int k = 1; k < idx.count; ++k) EXPECT_LT(vals[idx.data[k - 1] - 1], vals[idx.data[k] - 1]);
    kx_RedimSDAF(&f, 0);
    kx_RedimSDAI(&idx, 0);

    for (double v : {0.0, 0.6, 1.2}) kx_AppendToSDAF(&f, v);
    EXPECT_EQ(kx_RemoveSDAFDuplicates(&f, 1.0), 1);
    EXPECT_EQ(f.data[0], 0.0);
    kx_RedimSDAF(&f, 0);
    // Two values within the tolerance are one.
    for (double v : {4.0, 4.5}) kx_AppendToSDAF(&f, v);
    EXPECT_EQ(kx_RemoveSDAFDuplicates(&f, 1.0), 1);
    EXPECT_EQ(f.data[0], 4.0);
    kx_RedimSDAF(&f, 0);
}

TEST(SDA, StringsOwnedAndCopiedSafely) {
    SDAS s{0, nullptr};
    for (const char *t : {"b", "a", "c"}) kx_AppendToSDAS(&s, t);
    SDAI idx{0, nullptr};
    kx_SortSDASIndex(&s, &idx, 0);
    EXPECT_EQ(ints(idx), (std::vector<int>{1, 0, 2}));
    kx_SortSDASIndex(&s, &idx, 1);
    EXPECT_EQ(ints(idx), (std::vector<int>{2, 0, 1}));
    kx_RedimSDAI(&idx, 0);

    EXPECT_EQ(kx_RedimSDAS(&s, 1), 0);
    EXPECT_EQ(kx_RedimSDAS(&s, 3), 0);
    EXPECT_STREQ(kx_GetAtSDASPtr(&s, 0), "b");
    EXPECT_EQ(kx_GetAtSDASPtr(&s, 1), nullptr);
    EXPECT_EQ(kx_LookUpSDAS("b", &s), 0);
    EXPECT_EQ(kx_LookUpSDAS("", &s), -1);

    // The buffer copy never writes past the given size.
    kx_SetAtSDAS(&s, 2, "a rather long string");
    char buf[8];
    std::memset(buf, 'X', sizeof buf);
    char guard[4] = {'G', 'G', 'G', 'G'};
    EXPECT_EQ(kx_GetAtSDAS(&s, 2, buf, 6), 20);
    EXPECT_STREQ(buf, "a rat");
    EXPECT_EQ(buf[6], 'X');
    EXPECT_EQ(guard[0], 'G');
    EXPECT_EQ(kx_GetAtSDAS(&s, 9, buf, sizeof buf), -1);

    SDAS c{0, nullptr};
    kx_CopySDAS(&c, &s);
    ASSERT_EQ(c.count, 3);
    EXPECT_NE(c.data[0], s.data[0]);
    EXPECT_STREQ(c.data[2], "a rather long string");
    EXPECT_EQ(c.data[1], nullptr);
    // A slot set to its own text or its own string keeps it.
    EXPECT_EQ(kx_SetAtSDAS(&c, 2, c.data[2]), 0);
    EXPECT_STREQ(c.data[2], "a rather long string");
    char *own = c.data[2];
    EXPECT_EQ(kx_SetAtSDASPtr(&c, 2, own), 0);
    EXPECT_EQ(c.data[2], own);
    EXPECT_STREQ(c.data[2], "a rather long string");
    kx_InsertAtSDAS(&c, 0, "z");
    EXPECT_STREQ(c.data[0], "z");
    EXPECT_STREQ(c.data[1], "b");
    kx_RedimSDAS(&c, 0);
    kx_RedimSDAS(&s, 0);
}

TEST(SDA, CopyAndTypedFamilies) {
    SDAP src{0, nullptr}, dst{0, nullptr};
    EXPECT_EQ(kx_CopySDAP(&dst, &src), 0);
    EXPECT_EQ(dst.count, 0);
    int x = 0;
    kx_AppendToSDAP(&src, &x);
    EXPECT_EQ(kx_CopySDAP(&dst, &src), int(sizeof(void *)));
    kx_RedimSDAP(&src, 0);
    kx_RedimSDAP(&dst, 0);

    SDAH h{0, nullptr};
    kx_OBJ o = reinterpret_cast<kx_OBJ>(&x);
    EXPECT_EQ(kx_IsInSDAH(&h, o), 0);
    kx_AppendToSDAH(&h, o);
    EXPECT_EQ(kx_IsInSDAH(&h, o), 1);
    EXPECT_EQ(kx_LookUpSDAH(o, &h), 0);
    kx_RedimSDAH(&h, 0);

    SDAofSDAI outer{0, nullptr};
    auto *inner = static_cast<SDAI *>(std::calloc(1, sizeof(SDAI)));
    kx_AppendToSDAI(inner, 3);
    kx_AppendToSDAofSDAI(&outer, inner);
    EXPECT_EQ(kx_FreeSDAofSDAI(&outer), 0);
    EXPECT_EQ(outer.count, 0);
}

TEST(KernelArray, ScopedArrayAndFourDimensionalIndexerFollowTheLayout) {
    // Elements written through the C accessor are read back by kx::A4 at the
    // same indices, over bounds that do not start at 0 or 1.
    kx::ScopedArray a;
    ASSERT_EQ(kx_Redim(&a, 4, -1, 1, 0, 2, 2, 3, 1, 3), 0);
    for (int i = -1; i <= 1; ++i)
        for (int j = 0; j <= 2; ++j)
            for (int k = 2; k <= 3; ++k)
                for (int l = 1; l <= 3; ++l)
                    kx_SetArray(&a, i, j, k, l, 1000.0 * i + 100.0 * j + 10.0 * k + l);
    for (int i = -1; i <= 1; ++i)
        for (int j = 0; j <= 2; ++j)
            for (int k = 2; k <= 3; ++k)
                for (int l = 1; l <= 3; ++l)
                    EXPECT_EQ(kx::A4(a.get(), i, j, k, l), 1000.0 * i + 100.0 * j + 10.0 * k + l);
    kx::A4(&a, 1, 2, 3, 3) = -1.0;
    double last = 0;
    kx_GetArray(a.get(), 1, 2, 3, 3, &last);
    EXPECT_EQ(last, -1.0);
}

TEST(KernelArray, RedimBoundsAndLayout) {
    s_Array a;
    kx_InitializeArray(&a, 1);
    ASSERT_EQ(kx_Redim(&a, 2, 0, 3, 1, 2), 0);
    EXPECT_EQ(kx_NDims(&a), 2);
    EXPECT_EQ(kx_LBound(&a, 2), 1);
    EXPECT_EQ(kx_UBound(&a, 1), 3);
    EXPECT_EQ(kx_LBound(&a, 0), kx_LBound(&a, 1));
    EXPECT_EQ(kx_UBound(&a, 9), kx_UBound(&a, 2));
    kx_ZeroArray(&a);
    kx_SetArray(&a, 2, 1, 5.5);
    EXPECT_EQ(static_cast<double *>(a.data)[4], 5.5);
    double v = 0;
    kx_GetArray(&a, 2, 1, &v);
    EXPECT_EQ(v, 5.5);

    EXPECT_EQ(kx_Redim(&a, 2, 0, 3, 2, 1), -2);
    EXPECT_EQ(kx_Redim(&a, 1, 5, 4), -1);
    EXPECT_EQ(kx_Redim(&a, 0), 0);
    EXPECT_EQ(kx_NDims(&a), 0);
    EXPECT_EQ(kx_Redim(&a, -3), 0);
    EXPECT_EQ(kx_NDims(&a), 0);
    // An impossible size reports out of memory instead of wrapping.
    EXPECT_EQ(kx_Redim(&a, 3, 0, 2000000000, 0, 2000000000, 0, 2000000000), 512);
    kx_Redim(&a, 0);
}

// Blocks of either side of the small-block size (small blocks and large
// ones are kept apart): resized from one to the other, copied across, freed
// in another order than made and made again in the freed room, every array
// keeps its own bounds and elements.
TEST(KernelArray, SmallAndLargeBlocksKeepTheirElementsAcrossResizesAndCopies) {
    // 1-D doubles: 8 bytes of bounds, 8 a value and one spare byte, so 510
    // values are the largest small block.
    const int sizes[] = {1, 2, 255, 509, 510, 511, 512, 700, 4000};
    constexpr int n = int(std::size(sizes));
    std::vector<s_Array> arrays(2 * n);
    for (s_Array &a : arrays) kx_InitializeArray(&a, 1);
    auto fill = [](s_Array &a, int count, double seed) {
        ASSERT_EQ(kx_Redim(&a, 1, 1, count), 0);
        for (int i = 0; i < count; ++i) static_cast<double *>(a.data)[i] = seed + i;
    };
    auto holds = [](const s_Array &a, int count, double seed) {
        if (kx_NDims(&a) != 1 || kx_LBound(&a, 1) != 1 || kx_UBound(&a, 1) != count) return false;
        for (int i = 0; i < count; ++i)
            if (static_cast<const double *>(a.data)[i] != seed + i) return false;
        return true;
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (int k = 0; k < n; ++k) {
            fill(arrays[size_t(k)], sizes[k], 1000.0 * k + round);
            // The twin starts on the other side of the size and is resized
            // across it.
            fill(arrays[size_t(n + k)], sizes[n - 1 - k], -1.0);
            fill(arrays[size_t(n + k)], sizes[k], -1000.0 * k - round);
        }
        // Every other array freed, then copies made into the freed arrays.
        for (int k = round % 2; k < n; k += 2) kx_Redim(&arrays[size_t(k)], 0);
        for (int k = round % 2; k < n; k += 2) {
            ASSERT_EQ(kx_CopyArray(&arrays[size_t(k)], &arrays[size_t(n + k)]), 1);
            ASSERT_TRUE(holds(arrays[size_t(k)], sizes[k], -1000.0 * k - round)) << sizes[k];
        }
        for (int k = 0; k < n; ++k) {
            const bool copied = (k % 2) == (round % 2);
            EXPECT_TRUE(holds(arrays[size_t(k)], sizes[k], copied ? -1000.0 * k - round : 1000.0 * k + round))
                << sizes[k];
            EXPECT_TRUE(holds(arrays[size_t(n + k)], sizes[k], -1000.0 * k - round)) << sizes[k];
        }
        // A 2-D array either side of the size, zeroed.
        s_Array m;
        kx_InitializeArray(&m, 1);
        for (int rows : {10, 25, 26, 300}) {
            ASSERT_EQ(kx_Redim(&m, 2, 1, rows, 1, 20), 0);
            kx_ZeroArray(&m);
            for (int i = 0; i < rows * 20; ++i) EXPECT_EQ(static_cast<double *>(m.data)[i], 0.0);
        }
        kx_Redim(&m, 0);
    }
    for (s_Array &a : arrays) kx_Redim(&a, 0);
}

TEST(KernelArray, CopyMultiplyFind) {
    s_Array a, b, c, i0;
    kx_InitializeArray(&a, 1);
    kx_InitializeArray(&b, 1);
    kx_InitializeArray(&c, 1);
    kx_InitializeArray(&i0, 0);
    kx_Redim(&a, 1, 1, 3);
    for (int i = 1; i <= 3; ++i) kx_SetArray(&a, i, double(i));
    double d = 0;
    EXPECT_EQ(kx_FindIn1FArray(&a, 2.5, &d), 2);
    EXPECT_EQ(d, -0.5);
    EXPECT_EQ(kx_CopyArray(&i0, &a), 0);
    EXPECT_EQ(kx_NDims(&i0), 0);
    EXPECT_EQ(kx_CopyArray(&b, &a), 1);
    EXPECT_EQ(kx_UBound(&b, 1), 3);
    EXPECT_EQ(kx::A1(&b, 3), 3.0);

    kx_Redim(&a, 2, 1, 2, 1, 3);
    kx_Redim(&b, 2, 0, 2, 1, 2);
    EXPECT_EQ(kx_MultiplyArrays(&a, &b, &c), 0);
    kx_Redim(&b, 2, 1, 3, 1, 2);
    // a = [[1,2,3],[4,5,6]], b = [[1,0],[0,1],[1,1]]
    double av[] = {1, 2, 3, 4, 5, 6}, bv[] = {1, 0, 0, 1, 1, 1};
    std::memcpy(a.data, av, sizeof av);
    std::memcpy(b.data, bv, sizeof bv);
    ASSERT_EQ(kx_MultiplyArrays(&a, &b, &c), 1);
    EXPECT_EQ(kx_LBound(&c, 1), 1);
    EXPECT_EQ(kx_UBound(&c, 2), 2);
    EXPECT_EQ(kx::A2(&c, 1, 1), 4.0);
    EXPECT_EQ(kx::A2(&c, 1, 2), 5.0);
    EXPECT_EQ(kx::A2(&c, 2, 1), 10.0);
    EXPECT_EQ(kx::A2(&c, 2, 2), 11.0);

    // Bounds other than 1 and a result of the second double kind, which a
    // resize leaves as it is (it still copies to kind-2 arrays).
    kx_Redim(&a, 2, 0, 1, -1, 1);
    kx_Redim(&b, 2, -1, 1, 2, 3);
    std::memcpy(a.data, av, sizeof av);
    std::memcpy(b.data, bv, sizeof bv);
    s_Array c2, d2;
    kx_InitializeArray(&c2, 2);
    kx_InitializeArray(&d2, 2);
    ASSERT_EQ(kx_MultiplyArrays(&a, &b, &c2), 1);
    EXPECT_EQ(c2.kind, 2);
    EXPECT_EQ(kx_LBound(&c2, 1), 0);
    EXPECT_EQ(kx_LBound(&c2, 2), 2);
    EXPECT_EQ(kx::A2(&c2, 0, 2), 4.0);
    EXPECT_EQ(kx::A2(&c2, 0, 3), 5.0);
    EXPECT_EQ(kx::A2(&c2, 1, 2), 10.0);
    EXPECT_EQ(kx::A2(&c2, 1, 3), 11.0);
    EXPECT_EQ(kx_NDims(&c2), 2);
    EXPECT_EQ(kx_CopyArray(&d2, &c2), 1);
    // Copies of an array without dimensions, and contents of another kind.
    s_Array none, kind1;
    kx_InitializeArray(&none, 2);
    kx_InitializeArray(&kind1, 1);
    EXPECT_EQ(kx_CopyArray(&d2, &none), 1);
    EXPECT_EQ(kx_NDims(&d2), 0);
    kx_Redim(&kind1, 2, 0, 1, 2, 3);
    EXPECT_EQ(kx_CopyArrayContents(&kind1, &c2), 0);
    kx_Redim(&kind1, 0);
    // Nothing to find in an empty range: 0, the difference untouched.
    double diff = 7;
    kx_Redim(&kind1, 1, 3, 2);
    EXPECT_EQ(kx_FindIn1FArray(&kind1, 1.0, &diff), 0);
    EXPECT_EQ(diff, 7.0);
    kx_Redim(&kind1, 0);
    // An integer array cannot hold the product: refused, left as it was.
    EXPECT_EQ(kx_MultiplyArrays(&a, &b, &i0), 0);
    EXPECT_EQ(i0.kind, 0);
    for (s_Array *x : {&a, &b, &c, &i0, &c2, &d2}) kx_Redim(x, 0);
}

} // namespace

namespace {

// The last int is no index: an array of it would need a count past the int
// range. Every store there is refused and leaves the array as it was.
TEST(SDA, StoresAtTheLastIntAreRefused) {
    SDAI a{0, nullptr};
    kx_AppendToSDAI(&a, 4);
    EXPECT_EQ(kx_SetAtSDAI(&a, INT32_MAX, 7), 1);
    kx_InsertAtSDAI(&a, INT32_MAX, 7);
    EXPECT_EQ(ints(a), (std::vector<int>{4}));
    SDAF f{0, nullptr};
    EXPECT_NE(kx_SetAtSDAF(&f, INT32_MAX, 1.0), 0);
    EXPECT_EQ(f.count, 0);
    SDAS s{0, nullptr};
    EXPECT_NE(kx_SetAtSDAS(&s, INT32_MAX, "x"), 0);
    kx_InsertAtSDAS(&s, INT32_MAX, "x");
    EXPECT_EQ(s.count, 0);
    SDAP p{0, nullptr};
    kx_InsertAtSDAP(&p, INT32_MAX, &a);
    EXPECT_EQ(kx_SetAtSDAP(&p, INT32_MAX, &a), 1);
    EXPECT_EQ(p.count, 0);
    SDAH h{0, nullptr};
    EXPECT_EQ(kx_SetAtSDAH(&h, INT32_MAX, nullptr), 1);
    EXPECT_EQ(h.count, 0);
    kx_RedimSDAI(&a, 0);
}

} // namespace
