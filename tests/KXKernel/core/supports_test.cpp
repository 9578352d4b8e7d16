// Supports and attached reals: the SDARS list, mapping onto the pattern,
// growth through variable-length lists, and dependent links.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "../../../KXKernel/src/core/work_counts.h"
#include "support/consistency.h"
#include "support/kernel_fixture.h"
#include "support/roundtrip.h"

using kxtest::KernelTest;
using Supports = KernelTest;

namespace {

TEST(SDARS, AppendRemoveCopyAndCounts) {
    kx_AccessInit(nullptr);
    kx_MODEL m = kx_CreateModel("App", nullptr);
    kx_OBJ v = kxtest::build(m, "v", "Variable", {1.0, 0.0, 0.0});
    kx_OBJ p = kxtest::point(m, "p");
    SDARS l{0, 0, 0, nullptr};
    ASSERT_NE(kx_AppendRealToSDARS(&l, 2.5), nullptr);
    kx_AppendSuppToSDARS(&l, p);
    kx_AppendSuppToSDARS(&l, v);
    kx_AppendSuppToSDARS(&l, p);
    EXPECT_EQ(l.reals, 1);
    EXPECT_EQ(l.supports, 3);
    EXPECT_EQ(l.realSupports, 1);
    EXPECT_EQ(l.items[2].kind, KXRS_REAL_SUPPORT);
    EXPECT_EQ(kx_GetSizeSDARS(&l), 4);
    EXPECT_EQ(kx_LookUpObjInSDARS(v, &l), 1); // counted among non-literal items
    s_RealSupItem it;
    EXPECT_EQ(kx_GetRealSuppAtSDARS(&l, 4, &it), 3);
    EXPECT_EQ(it.kind, 0);

    SDARS c{0, 0, 0, nullptr};
    kx_CopySDARS(&c, &l);
    EXPECT_EQ(kx_GetSizeSDARS(&c), 4);
    EXPECT_EQ(kx_AreRealSupsEqual(&c.items[1], &l.items[1]), 1);
    EXPECT_EQ(kx_AreRealSupsEqual(&c.items[0], &l.items[1]), 0);

    // From the end removes the last occurrence.
    EXPECT_EQ(kx_RemoveSuppFromSDARS(&l, p, 1), 1);
    EXPECT_EQ(l.items[1].value.obj, p);
    EXPECT_EQ(kx_GetSizeSDARS(&l), 3);
    EXPECT_EQ(kx_RemoveSuppFromSDARS(&l, p, 0), 1);
    EXPECT_EQ(kx_RemoveSuppFromSDARS(&l, p, 0), 0);
    EXPECT_EQ(l.supports, 1);
    // A match in the first place; the last item gone frees the array.
    SDARS f{0, 0, 0, nullptr};
    kx_AppendSuppToSDARS(&f, p);
    kx_AppendSuppToSDARS(&f, v);
    EXPECT_EQ(kx_RemoveSuppFromSDARS(&f, p, 0), 1);
    ASSERT_EQ(kx_GetSizeSDARS(&f), 1);
    EXPECT_EQ(f.items[0].value.obj, v);
    EXPECT_EQ(f.realSupports, 1);
    EXPECT_EQ(kx_RemoveSuppFromSDARS(&f, v, 1), 1);
    EXPECT_EQ(f.items, nullptr);
    EXPECT_EQ(f.supports + f.realSupports, 0);
    kx_FreeSDARS(&l);
    EXPECT_EQ(l.items, nullptr);
    EXPECT_EQ(l.reals + l.supports + l.realSupports, 0);
    SDARS empty{0, 0, 0, nullptr};
    kx_CopySDARS(&c, &empty);
    EXPECT_EQ(c.items, nullptr);
    kx_DestroyModel(m);
    kx_AccessDone();
}

// Lists short enough for a small block and too long for one (the two are
// kept apart): grown item by item across the size, shrunk back by removals,
// copied both ways across it and freed, each list keeps its items in order.
TEST(SDARS, ListsEitherSideOfTheSmallBlockSizeKeepTheirItems) {
    kx_AccessInit(nullptr);
    kx_MODEL m = kx_CreateModel("App", nullptr);
    kx_OBJ p = kxtest::point(m, "p");
    auto holds = [p](const SDARS &l, int n) {
        if (kx_GetSizeSDARS(&l) != n) return false;
        for (int i = 0; i < n; ++i) {
            const s_RealSupItem &it = l.items[i];
            if (i % 5 == 4 ? (it.kind != KXRS_SUPPORT || it.value.obj != p)
                           : (it.kind != KXRS_LITERAL || it.value.real != 0.5 * i))
                return false;
        }
        return true;
    };
    auto grow = [p](SDARS &l, int from, int to) {
        for (int i = from; i < to; ++i)
            ASSERT_NE(i % 5 == 4 ? kx_AppendSuppToSDARS(&l, p) : kx_AppendRealToSDARS(&l, 0.5 * i), nullptr);
    };
    for (int n : {5, 200, 255, 256, 257, 400, 1000}) {
        SCOPED_TRACE(n);
        SDARS a{0, 0, 0, nullptr}, b{0, 0, 0, nullptr}, small{0, 0, 0, nullptr};
        grow(a, 0, n);
        EXPECT_TRUE(holds(a, n));
        grow(small, 0, 4);
        kx_CopySDARS(&b, &a); // a short list's block copied over by a long one
        EXPECT_TRUE(holds(b, n));
        kx_CopySDARS(&b, &small); // and back
        EXPECT_TRUE(holds(b, 4));
        grow(b, 4, n);
        EXPECT_TRUE(holds(b, n));
        // Removing the supports from the end shrinks the list's block.
        while (kx_RemoveSuppFromSDARS(&a, p, 1)) {
        }
        EXPECT_EQ(a.supports, 0);
        EXPECT_EQ(kx_GetSizeSDARS(&a), n - n / 5);
        for (int i = 0, k = 0; i < n; ++i)
            if (i % 5 != 4) EXPECT_EQ(a.items[k++].value.real, 0.5 * i);
        kx_FreeSDARS(&a);
        kx_FreeSDARS(&b);
        kx_FreeSDARS(&small);
        EXPECT_EQ(b.items, nullptr);
    }
    kx_DestroyModel(m);
    kx_AccessDone();
}

// Storing past the end grows a list of one-member items, with defaults in
// the new places and the list's size; a list of two-member items cannot
// grow by single items, not even by one at its end.
TEST_F(Supports, StoringPastTheEndGrowsOnlyListsOfOneMemberItems) {
    kx_OBJ p1 = kxtest::point(model, "p1"), p2 = kxtest::point(model, "p2", 1), p3 = kxtest::point(model, "p3", 2);
    kx_OBJ bc = kxtest::build(model, "bc", "BCurve", {kx_DEFAULTOBJECT, p1, p2}, {8, 1, 2}, {2});
    ASSERT_NE(bc, nullptr);
    s_RealSupItem it{};
    it.kind = KXRS_SUPPORT;
    it.value.obj = p3;
    ASSERT_EQ(kx_SetObjectItem(bc, 4, &it), 0);
    EXPECT_EQ(kx_NRealSups(bc), 5);
    int32_t size = 0;
    ASSERT_EQ(kx_GetObjectVLListSize(bc, 0, &size), 0);
    EXPECT_EQ(size, 4);
    s_RealSupItem gap{};
    ASSERT_EQ(kx_GetObjectRealSup(bc, 3, &gap), 0);
    EXPECT_EQ(gap.kind, KXRS_SUPPORT);
    EXPECT_EQ(kx_IsDependent(p3, bc), 1);

    kx_OBJ c1 = kxtest::build(model, "c1", "Line", {kx_DEFAULTOBJECT, p1, p2}, {8, 1});
    kx_OBJ pc = kxtest::build(model, "pc", "PolyCurve", {kx_DEFAULTOBJECT, c1, 0.5, c1, 1.0}, {8, 1}, {2});
    ASSERT_NE(pc, nullptr);
    const int n = kx_NRealSups(pc);
    EXPECT_EQ(kx_SetObjectItem(pc, n, &it), KX_ERR_LIST_SHAPE);
    EXPECT_EQ(kx_SetObjectItem(pc, n + 3, &it), KX_ERR_LIST_SHAPE);
    EXPECT_EQ(kx_NRealSups(pc), n);
}

TEST_F(Supports, ReadersFollowThePattern) {
    // Line "bbvpp": v at object letter 0, the two points at 1 and 2.
    kx_OBJ p1 = kxtest::point(model, "p1");
    kx_OBJ p2 = kxtest::point(model, "p2");
    kx_OBJ l = kxtest::build(model, "l", "Line", {kx_DEFAULTOBJECT, p1, p2}, {1, 2});
    kx_OBJ s = nullptr;
    EXPECT_EQ(kx_GetObjectUnrealSup(l, 2, &s), 0);
    EXPECT_EQ(s, p2);
    EXPECT_EQ(kx_GetObjectUnrealSup(l, 3, &s), 3);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(kx_GetObjectSup(l, 1, &s), 0);
    EXPECT_EQ(s, p1);
    EXPECT_EQ(kx_GetObjectSup(l, 3, &s), 3);

    // AbsBead "ct": a curve then a parameter.
    kx_OBJ b = kxtest::build(model, "b", "AbsBead", {l, 0.25});
    double t = 0;
    EXPECT_EQ(kx_GetObjectReal(b, 0, &t), 0);
    EXPECT_EQ(t, 0.25);
    EXPECT_EQ(kx_GetObjectReal(b, 1, &t), 3);
    s_RealSupItem it{};
    EXPECT_EQ(kx_GetObjectRealSupUsingPattern(b, 0, &it), 0);
    EXPECT_EQ(it.kind, KXRS_LITERAL);
    EXPECT_EQ(it.value.real, 0.25);
    EXPECT_EQ(kx_GetObjectRealSupUsingPattern(b, 1, &it), 3);
    EXPECT_EQ(it.kind, 0);
    EXPECT_EQ(kx_GetObjectRealSup(b, 0, &it), 0);
    EXPECT_EQ(it.value.obj, l);
    EXPECT_EQ(kx_GetObjectRealSup(b, 2, &it), 3);
    EXPECT_EQ(kx_GetObjectSup(b, 0, &s), 0); // literals are skipped
    EXPECT_EQ(s, l);
    EXPECT_NE(kx_GetObjectSupportItem(b, 0), nullptr);
    EXPECT_EQ(kx_GetObjectSupportItem(b, 1), nullptr);
    EXPECT_EQ(kx_NUnrealSupports(b), 1);
    EXPECT_EQ(kx_NRealsAndRealSups(b), 1);
    int idx = -1;
    char letter = 0;
    EXPECT_EQ(kx_PatternArgToItemIndex(b, 0, 0, &idx, &letter), 1);
    EXPECT_EQ(idx, 1);
    EXPECT_EQ(letter, 't');
    EXPECT_EQ(kx_PatternArgToItemIndex(b, 0, 1, &idx, &letter), 0); // no list to grow into
}

// The places of a type's fixed arguments and whether it takes a relabel
// are kept with its parsed pattern: they follow a change of the pattern.
TEST_F(Supports, FixedArgumentPlacesFollowAPatternChange) {
    kx_OBJ p1 = kxtest::point(model, "p1");
    kx_OBJ p2 = kxtest::point(model, "p2");
    kx_OBJ l = kxtest::build(model, "l", "Line", {kx_DEFAULTOBJECT, p1, p2}, {1, 2});
    ASSERT_NE(l, nullptr);
    const int type = kx_GetObjectType(l);
    struct Case {
        const char *pattern;
        int object;        // object argument asked
        int index;         // its item, or -1 when there is none
        char letter;
        int relabelled;    // kx_GetObjectRelabel's answer
        kx_OBJ support;    // the relabel it gives
    } cases[] = {
        {"bbvpp", 0, 0, 'v', 1, kx_DEFAULTOBJECT},
        {"bbvpp", 2, 2, 'p', 1, kx_DEFAULTOBJECT},
        {"bbppv", 2, 2, 'v', 1, kx_DEFAULTOBJECT}, // the relabel read is the first support
        {"bbppv", 0, 0, 'p', 1, kx_DEFAULTOBJECT},
        {"bbpp", 1, 1, 'p', 0, nullptr}, // no relabel letter: none
        {"bbpp", 2, -1, 0, 0, nullptr},
        {"bbvpp", 1, 1, 'p', 1, kx_DEFAULTOBJECT},
        {"bbpvp", 1, 1, 'v', 1, kx_DEFAULTOBJECT}, // the relabel read is the first object argument
        {"bbdvpp", 0, 1, 'v', 0, p1},              // a value first: the relabel read is a point
    };
    for (const Case &c : cases) {
        ASSERT_EQ(kx_SetTypePattern(type, c.pattern), 1);
        int idx = -1;
        char letter = 0;
        const int found = kx_PatternArgToItemIndex(l, 1, c.object, &idx, &letter);
        EXPECT_EQ(found, c.index >= 0 ? 1 : 0) << c.pattern << " argument " << c.object;
        if (c.index >= 0) {
            EXPECT_EQ(idx, c.index) << c.pattern << " argument " << c.object;
            EXPECT_EQ(letter, c.letter) << c.pattern << " argument " << c.object;
        }
        // The relabel read from the pattern's fixed places is the general
        // lookup's first object argument, with the same letters counted.
        kx_OBJ general = reinterpret_cast<kx_OBJ>(1);
        kxw_ResetWorkCounts();
        kx_GetObjectUnrealSup(l, 0, &general);
        const uint64_t generalLetters = kxw_GetWorkCount(KXW_PATTERN_LETTERS);
        kxw_ResetWorkCounts();
        kx_OBJ s = reinterpret_cast<kx_OBJ>(1);
        EXPECT_EQ(kx_GetObjectRelabel(l, &s), c.relabelled) << c.pattern;
        const uint64_t letters = kxw_GetWorkCount(KXW_PATTERN_LETTERS);
        EXPECT_EQ(s, c.support) << c.pattern;
        if (std::strchr(c.pattern, 'v')) {
            EXPECT_EQ(s, general) << c.pattern;
            EXPECT_EQ(letters, generalLetters) << c.pattern;
        }
    }
    ASSERT_EQ(kx_SetTypePattern(type, "bbvpp"), 1);
}

TEST_F(Supports, RealSupportsAreLinkedAndNotOverwritten) {
    kx_OBJ v = kxtest::build(model, "v", "Variable", {1.0, 0.0, 0.0});
    kx_OBJ p = kxtest::build(model, "p", "AbsPoint", {v, 2.0, 3.0});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(kx_NDependents(v), 1);
    EXPECT_EQ(kx_SetObjectReal(p, 0, 9.0), 3); // a Real-object support keeps its place
    kx_OBJ r = nullptr;
    double x = 0;
    // The Variable's value comes from the formula engine; it is not made up.
    EXPECT_EQ(kx_GetObjectRealOrRealSupport(p, 0, &r, &x), 192);
    EXPECT_EQ(r, v);
    EXPECT_EQ(kx_SetObjectReal(p, 1, 7.0), 0);
    EXPECT_EQ(kx_GetObjectReal(p, 1, &x), 0);
    EXPECT_EQ(x, 7.0);
    EXPECT_EQ(kx_NDependents(v), 1);
}

TEST_F(Supports, SetObjectRealOnASupportAndALiteral) {
    // One support and one literal: index 1 has no second real, index 2 appends.
    kx_OBJ c = kxtest::build(model, "c", "Line", {kx_DEFAULTOBJECT}, {1, 2});
    kx_OBJ b = kxtest::build(model, "b", "AbsBead", {c, 0.5});
    EXPECT_EQ(kx_SetObjectReal(b, 1, 3.0), 3);
    EXPECT_EQ(kx_NRealSups(b), 2);
    EXPECT_EQ(kx_SetObjectReal(b, 2, 3.0), 0);
    EXPECT_EQ(kx_NRealSups(b), 3);
    EXPECT_EQ(kx_NReals(b), 2);
}

TEST_F(Supports, GrowthThroughOneMemberLists) {
    // BCurve "bbvT(p)": supports append into the point list.
    kx_OBJ p[4];
    for (int i = 0; i < 4; ++i) {
        char n[8];
        std::snprintf(n, sizeof n, "p%d", i);
        p[i] = kxtest::point(model, n, i);
    }
    kx_OBJ c = kxtest::build(model, "c", "BCurve", {kx_DEFAULTOBJECT, p[0], p[1]}, {1, 2, 3}, {2});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(kx_SetObjectSup(c, 3, p[2]), 0); // appends
    EXPECT_EQ(kx_AddSupport(c, p[3]), 0);
    int32_t size = 0;
    kx_GetObjectVLListSize(c, 0, &size);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(kx_NSupports(c), 5);
    EXPECT_EQ(kx_NDependents(p[2]), 1);
    EXPECT_EQ(kx_NDependents(p[3]), 1);
    kxtest::expectLinksConsistent(model);

    // Removing a member of a one-member list shrinks the list and unlinks.
    kx_RemoveSupport(c, p[0], 0);
    kx_GetObjectVLListSize(c, 0, &size);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(kx_NDependents(p[0]), 0);
    kxtest::expectLinksConsistent(model);

    // Setting object letter 6 (past the end) grows the list with default
    // items up to it.
    EXPECT_EQ(kx_SetObjectUnreal(c, 6, p[0]), 0);
    kx_GetObjectVLListSize(c, 0, &size);
    EXPECT_EQ(size, 6);
    kx_OBJ s = kx_INVALIDOBJECT;
    EXPECT_EQ(kx_GetObjectUnrealSup(c, 5, &s), 0);
    EXPECT_EQ(s, nullptr); // a default, empty support
    EXPECT_EQ(kx_GetObjectUnrealSup(c, 6, &s), 0);
    EXPECT_EQ(s, p[0]);
    kxtest::expectLinksConsistent(model);
    EXPECT_EQ(kx_VLListSanityCheck(c), 1);

    // A surface cannot serve as a point.
    kx_OBJ surf = kxtest::build(model, "s", "RevSurf", {}, {1, 1, 1, 1, 0});
    EXPECT_EQ(kx_SetObjectUnreal(c, 1, surf), 5);
}

TEST_F(Supports, RefusedAppendsReportAndChangeNothing) {
    // PolyCurve "bbv(ct)": items have two members, so appends are refused.
    kx_OBJ c1 = kxtest::build(model, "c1", "Line", {kx_DEFAULTOBJECT}, {1, 2});
    kx_OBJ pc = kxtest::build(model, "pc", "PolyCurve", {kx_DEFAULTOBJECT, c1, 1.0}, {1, 2}, {1});
    ASSERT_NE(pc, nullptr);
    const int before = kx_NRealSups(pc);
    EXPECT_EQ(kx_SetObjectSup(pc, 5, c1), 4);
    EXPECT_EQ(kx_SetObjectReal(pc, 9, 1.0), 4);
    EXPECT_EQ(kx_AddSupport(pc, c1), 4);
    EXPECT_EQ(kx_AddReal(pc, 2.0), 4);
    EXPECT_EQ(kx_NRealSups(pc), before);
    EXPECT_EQ(kx_NDependents(c1), 1);
    kxtest::expectLinksConsistent(model);

    // LtTriMesh "(fff)(iii)(i)": the real list has three-member items.
    kx_OBJ tm = kxtest::build(model, "tm", "LtTriMesh", {kx_DEFAULTOBJECT, 0.0, 0.0, 0.0}, {1, 0, 1}, {0, 0, 0});
    ASSERT_NE(tm, nullptr);
    EXPECT_EQ(kx_AddReal(tm, 1.0), 4);
    EXPECT_EQ(kx_NRealSups(tm), 4);

    // Fixed-only types append as fixed arguments.
    kx_OBJ p = kxtest::point(model, "p");
    EXPECT_EQ(kx_AddReal(p, 4.0), 0);
    EXPECT_EQ(kx_NReals(p), 4);
    EXPECT_EQ(kx_AddSupport(kx_DEFAULTOBJECT, p), 3); // system objects take no supports
}

TEST_F(Supports, TrimClearAndFloats) {
    kx_OBJ p[3];
    for (int i = 0; i < 3; ++i) {
        char n[8];
        std::snprintf(n, sizeof n, "p%d", i);
        p[i] = kxtest::point(model, n, i);
    }
    kx_OBJ c = kxtest::build(model, "c", "BCurve", {kx_DEFAULTOBJECT, p[0], p[1], p[2]}, {1, 2, 3}, {3});
    EXPECT_EQ(kx_TrimSDARSToFixed(c), 1);
    int32_t size = -1;
    kx_GetObjectVLListSize(c, 0, &size);
    EXPECT_EQ(size, 0);
    for (kx_OBJ q : p) EXPECT_EQ(kx_NDependents(q), 0);
    kxtest::expectLinksConsistent(model);

    kx_OBJ b = kxtest::build(model, "b", "AbsBead", {c, 0.5});
    EXPECT_EQ(kx_NDependents(c), 1);
    EXPECT_EQ(kx_ClearObjectSDARS(b), 0);
    EXPECT_EQ(kx_NRealSups(b), 0);
    EXPECT_EQ(kx_NDependents(c), 0);

    kx_OBJ b2 = kxtest::build(model, "b2", "AbsBead", {c, 0.5, 0.7});
    kx_ClearObjectFloats(b2);
    EXPECT_EQ(kx_NReals(b2), 0);
    EXPECT_EQ(kx_NSupports(b2), 1);
    EXPECT_EQ(kx_NDependents(c), 1);
}

} // namespace

namespace {

// A literal real that is not a finite number has no form in model text (it
// would be written "nan" or "inf" and read back as a support name): every
// setter refuses it, changes nothing, and the model still saves and opens.
TEST_F(Supports, NonFiniteLiteralsAreRefusedAndTheModelStillOpens) {
    const double bad[] = {std::nan(""), HUGE_VAL, -HUGE_VAL};
    kx_OBJ c = kxtest::build(model, "c", "Line", {kx_DEFAULTOBJECT}, {1, 2});
    kx_OBJ p = kxtest::point(model, "p", 1.0, 2.0, 3.0);
    kx_OBJ b = kxtest::build(model, "b", "AbsBead", {c, 0.5});
    ASSERT_NE(b, nullptr);
    struct Setter {
        const char *name;
        int (*set)(kx_OBJ p, kx_OBJ b, double v);
    };
    const Setter setters[] = {
        {"SetObjectRealConstant",
         [](kx_OBJ p, kx_OBJ, double v) { return kx_SetObjectRealConstant(p, 1, v); }},
        {"SetObjectItem past the end",
         [](kx_OBJ, kx_OBJ b, double v) {
             s_RealSupItem it{};
             it.value.real = v;
             it.kind = KXRS_LITERAL;
             return kx_SetObjectItem(b, 3, &it);
         }},
        {"SetObjectReal", [](kx_OBJ p, kx_OBJ, double v) { return kx_SetObjectReal(p, 2, v); }},
        {"SetObjectReal appending", [](kx_OBJ p, kx_OBJ, double v) { return kx_SetObjectReal(p, 3, v); }},
        {"AddReal", [](kx_OBJ p, kx_OBJ, double v) { return kx_AddReal(p, v); }},
        {"SetObjectRealSupUsingPattern",
         [](kx_OBJ p, kx_OBJ, double v) {
             s_RealSupItem it{};
             it.value.real = v;
             it.kind = KXRS_LITERAL;
             return kx_SetObjectRealSupUsingPattern(p, 0, &it);
         }},
        {"SetObjectItem",
         [](kx_OBJ, kx_OBJ b, double v) {
             s_RealSupItem it{};
             it.value.real = v;
             it.kind = KXRS_LITERAL;
             return kx_SetObjectItem(b, 1, &it);
         }},
    };
    for (const Setter &s : setters)
        for (double v : bad) {
            SCOPED_TRACE(std::string(s.name) + " " + std::to_string(v));
            EXPECT_EQ(s.set(p, b, v), KX_ERR_BAD_REAL_NUMBER);
        }
    EXPECT_EQ(kx_NRealSups(p), 3);
    EXPECT_EQ(kx_NRealSups(b), 2);
    double x = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kx_GetObjectReal(p, i, &x), 0);
        EXPECT_EQ(x, i + 1.0);
    }
    EXPECT_EQ(kx_GetObjectReal(b, 0, &x), 0);
    EXPECT_EQ(x, 0.5);

    for (kx_OBJ o : {c, p, b})
        kx_SetObjectFormatted(o, 1);
    kx_MODEL back = nullptr;
    kxtest::SaveAndReadBack(model, "finite.vzf", &back);
    ASSERT_NE(back, nullptr);
    kx_OBJ p2 = kx_GetObjectFromName(back, "p");
    ASSERT_NE(p2, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kx_GetObjectReal(p2, i, &x), 0);
        EXPECT_EQ(x, i + 1.0);
    }
}

// By pattern, a number's place takes a literal or a Real object and an
// object's place what its letter serves: a point standing for a number, a
// missing Real object or a curve in a point's place would be written where
// the reader refuses it (17), and are refused with 5, changing nothing.
TEST_F(Supports, ItemsByPatternReadBackFromModelText) {
    kx_OBJ a = kxtest::point(model, "a", 0, 0, 0), q = kxtest::point(model, "q", 5, 5, 0);
    kx_OBJ v = kxtest::build(model, "v", "Variable", {2.0, 0.0, 10.0});
    kx_OBJ l = kxtest::build(model, "l", "Line", {kx_DEFAULTOBJECT, a, q}, {4, 1});
    kx_OBJ r = kxtest::build(model, "r", "RelPoint", {a, 1.0, 2.0, 3.0});
    ASSERT_TRUE(v && l && r);
    struct {
        int n;
        uint8_t kind;
        kx_OBJ h;
    } refused[] = {{0, KXRS_REAL_SUPPORT, q}, {1, KXRS_REAL_SUPPORT, nullptr}, {0, KXRS_SUPPORT, l},
                   {0, KXRS_SUPPORT, nullptr}};
    for (const auto &c : refused) {
        s_RealSupItem it{};
        it.kind = c.kind;
        it.value.obj = c.h;
        EXPECT_EQ(kx_SetObjectRealSupUsingPattern(r, c.n, &it), KX_ERR_CANNOT_SERVE) << c.n << " " << int(c.kind);
    }
    EXPECT_EQ(kx_NDependents(q), 1); // the line
    EXPECT_EQ(kx_NDependents(l), 0);
    EXPECT_EQ(kx_NDependents(v), 0);
    double x = 0;
    EXPECT_EQ(kx_GetObjectReal(r, 0, &x), 0);
    EXPECT_EQ(x, 1.0);
    s_RealSupItem it{};
    it.kind = KXRS_REAL_SUPPORT;
    it.value.obj = v;
    EXPECT_EQ(kx_SetObjectRealSupUsingPattern(r, 1, &it), 0);
    EXPECT_EQ(kx_NDependents(v), 1);
    // A length's place: the unitless Variable would not read there (101).
    EXPECT_EQ(kx_SetObjectRealConstant(r, 1, 2.0), 0);
    it.kind = KXRS_SUPPORT;
    it.value.obj = q;
    EXPECT_EQ(kx_SetObjectRealSupUsingPattern(r, 0, &it), 0);

    for (kx_OBJ o : {a, q, v, l, r}) kx_SetObjectFormatted(o, 1);
    kx_MODEL back = nullptr;
    kxtest::SaveAndReadBack(model, "bypattern.vzf", &back);
    ASSERT_NE(back, nullptr);
    kx_OBJ r2 = kx_GetObjectFromName(back, "r");
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(kx_GetObjectError(r2), 0);
    kx_OBJ s = nullptr;
    EXPECT_EQ(kx_GetObjectUnrealSup(r2, 0, &s), 0);
    EXPECT_EQ(s, kx_GetObjectFromName(back, "q"));
    EXPECT_EQ(kx_GetObjectReal(r2, 1, &x), 0);
    EXPECT_EQ(x, 2.0);
    kx_DestroyModel(back);
}

} // namespace

namespace {

// Every road that puts a support into an object refuses what the model text
// could not read back: a support of a class its letter does not take (the
// reader's 17) with 5, and a support that is the object itself or stands on
// it (the reader's 42 on every object of the cycle) with 42, changing
// nothing. What the roads accept reads back without an error.
TEST_F(Supports, EveryRoadRefusesAWrongClassAndACycle) {
    kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ a = kxtest::point(model, "a", 0, 0, 0), q = kxtest::point(model, "q", 5, 5, 0);
    kx_OBJ p3 = kxtest::point(model, "p3", 9, 1, 2), p4 = kxtest::point(model, "p4", 12, 0, 1);
    kx_OBJ l = kxtest::build(model, "l", "Line", {d, a, q}, {4, 1});
    kx_OBJ r = kxtest::build(model, "r", "RelPoint", {a, 1.0, 2.0, 3.0});
    kx_OBJ r2 = kxtest::build(model, "r2", "RelPoint", {r, 1.0, 0.0, 0.0});
    kx_OBJ bc = kxtest::build(model, "bc", "BCurve", {d, a, q, p3}, {4, 1, 3}, {3});
    kx_OBJ bead = kxtest::build(model, "bead", "AbsBead", {bc, 0.5});
    ASSERT_TRUE(l && r && r2 && bc && bead);
    auto item = [](kx_OBJ h) {
        s_RealSupItem it{};
        it.kind = KXRS_SUPPORT;
        it.value.obj = h;
        return it;
    };
    auto listItem = [&](kx_OBJ h) {
        VLListItemMember m{};
        m.kind = 2;
        m.value.item = item(h);
        VLListItemMember *one = &m;
        SDAVLListItemMembers members{1, &one};
        return kx_SetObjectVLListItem(bc, 0, 1, &members);
    };
    struct Road {
        const char *name;
        std::function<int()> call;
        int want;
    };
    const Road roads[] = {
        // A line where a point belongs.
        {"SetObjectSup", [&] { return kx_SetObjectSup(r, 0, l); }, KX_ERR_CANNOT_SERVE},
        {"SetObjectSup append", [&] { return kx_SetObjectSup(bc, 9, l); }, KX_ERR_CANNOT_SERVE},
        {"SetObjectUnrealSup", [&] { return kx_SetObjectUnrealSup(r, 0, l); }, KX_ERR_CANNOT_SERVE},
        {"SetObjectItem",
         [&] {
             s_RealSupItem it = item(l);
             return kx_SetObjectItem(r, 0, &it);
         },
         KX_ERR_CANNOT_SERVE},
        {"SetObjectItem grown",
         [&] {
             s_RealSupItem it = item(l);
             return kx_SetObjectItem(bc, 4, &it);
         },
         KX_ERR_CANNOT_SERVE},
        {"AddSupport", [&] { return kx_AddSupport(bc, l); }, KX_ERR_CANNOT_SERVE},
        {"SetObjectUnreal", [&] { return kx_SetObjectUnreal(r, 0, l); }, KX_ERR_CANNOT_SERVE},
        // The object itself, and an object standing on it.
        {"SetObjectSup self", [&] { return kx_SetObjectSup(r, 0, r); }, KX_ERR_CYCLIC_DEPENDENCY},
        {"SetObjectSup dependent", [&] { return kx_SetObjectSup(r, 0, r2); }, KX_ERR_CYCLIC_DEPENDENCY},
        {"SetObjectSup append dependent", [&] { return kx_SetObjectSup(bc, 9, bead); },
         KX_ERR_CYCLIC_DEPENDENCY},
        {"SetObjectUnrealSup dependent", [&] { return kx_SetObjectUnrealSup(r, 0, r2); },
         KX_ERR_CYCLIC_DEPENDENCY},
        {"SetObjectItem dependent",
         [&] {
             s_RealSupItem it = item(r2);
             return kx_SetObjectItem(r, 0, &it);
         },
         KX_ERR_CYCLIC_DEPENDENCY},
        {"SetObjectItem list dependent",
         [&] {
             s_RealSupItem it = item(bead);
             return kx_SetObjectItem(bc, 2, &it);
         },
         KX_ERR_CYCLIC_DEPENDENCY},
        {"SetObjectRealSupUsingPattern",
         [&] {
             s_RealSupItem it = item(r2);
             return kx_SetObjectRealSupUsingPattern(r, 0, &it);
         },
         KX_ERR_CYCLIC_DEPENDENCY},
        {"SetObjectUnreal", [&] { return kx_SetObjectUnreal(r, 0, r2); }, KX_ERR_CYCLIC_DEPENDENCY},
        {"AddSupport dependent", [&] { return kx_AddSupport(bc, bead); }, KX_ERR_CYCLIC_DEPENDENCY},
        {"SetObjectVLListItem dependent", [&] { return listItem(bead); }, KX_ERR_CYCLIC_DEPENDENCY},
    };
    for (const Road &road : roads)
        EXPECT_EQ(road.call(), road.want) << road.name;
    kx_OBJ s = nullptr;
    EXPECT_EQ(kx_GetObjectUnrealSup(r, 0, &s), 0);
    EXPECT_EQ(s, a);
    EXPECT_EQ(kx_NSupports(bc), 4);
    EXPECT_EQ(kx_NDependents(l), 0);
    EXPECT_EQ(kx_NDependents(bead), 0);
    EXPECT_EQ(kx_NDependents(r2), 0);
    EXPECT_EQ(kx_NDependents(r), 1);
    EXPECT_FALSE(kx_IsAncestor(r, r) || kx_IsAncestor(bc, bc));
    // A replacement that would make the new object stand on itself.
    EXPECT_EQ(kx_ReplaceObject(a, r2, 0), 0);
    EXPECT_EQ(kx_GetObjectFromName(model, "a"), a);
    EXPECT_EQ(kx_GetObjectUnrealSup(r, 0, &s), 0);
    EXPECT_EQ(s, a);

    // What the roads take reads back as it was set.
    EXPECT_EQ(kx_SetObjectSup(r, 0, q), 0);
    EXPECT_EQ(kx_AddSupport(bc, p4), 0);
    EXPECT_EQ(listItem(p3), 0);
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        kx_SetObjectFormatted(o, 1);
    kx_MODEL back = nullptr;
    kxtest::SaveAndReadBack(model, "roads.vz2", &back);
    ASSERT_NE(back, nullptr);
    for (kx_OBJ o = kx_GetModelFirstObj(back); o; o = kx_GetObjectNextObj(o))
        EXPECT_EQ(kx_GetObjectError(o), 0) << kx_GetObjectName(o);
    kx_OBJ r3 = kx_GetObjectFromName(back, "r"), bc3 = kx_GetObjectFromName(back, "bc");
    ASSERT_TRUE(r3 && bc3);
    EXPECT_EQ(kx_GetObjectUnrealSup(r3, 0, &s), 0);
    EXPECT_STREQ(kx_GetObjectName(s), "q");
    ASSERT_EQ(kx_NSupports(bc3), 5);
    const char *want[] = {"a", "p3", "p3", "p4"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(kx_GetObjectUnrealSup(bc3, i + 1, &s), 0);
        EXPECT_STREQ(s ? kx_GetObjectName(s) : "", want[i]) << i;
    }
    kx_DestroyModel(back);
}

// kx_SetObjectSup and kx_SetObjectUnrealSup store a support and leave its
// dependent link to the caller: before the caller has moved it, an object
// that something already stands on lists no dependent, and a second store
// must still see the cycle it would close.
TEST_F(Supports, ACycleIsRefusedBeforeTheCallerMovesTheLinks) {
    kx_OBJ a = kxtest::point(model, "a", 0, 0, 0);
    kx_OBJ r = kxtest::build(model, "r", "RelPoint", {a, 1.0, 2.0, 3.0});
    kx_OBJ x = kxtest::build(model, "x", "RelPoint", {a, 1.0, 0.0, 0.0});
    ASSERT_TRUE(r && x);
    EXPECT_EQ(kx_SetObjectSup(r, 0, x), 0); // r stands on x; x lists no dependent yet
    EXPECT_EQ(kx_NDependents(x), 0);
    EXPECT_EQ(kx_SetObjectSup(x, 0, r), KX_ERR_CYCLIC_DEPENDENCY);
    EXPECT_EQ(kx_SetObjectUnrealSup(x, 0, r), KX_ERR_CYCLIC_DEPENDENCY);
    s_RealSupItem it{};
    it.kind = KXRS_SUPPORT;
    it.value.obj = r;
    EXPECT_EQ(kx_SetObjectItem(x, 0, &it), KX_ERR_CYCLIC_DEPENDENCY);
    EXPECT_FALSE(kx_IsAncestor(x, x));
    kx_OBJ s = nullptr;
    EXPECT_EQ(kx_GetObjectUnrealSup(x, 0, &s), 0);
    EXPECT_EQ(s, a);
}

} // namespace
