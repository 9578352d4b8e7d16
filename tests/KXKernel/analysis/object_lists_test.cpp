// Renaming lists of objects, removing repeats, qualifying lists against
// support patterns, typed reals and projection target classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_fixture.h"

namespace {

using kxtest::build;
using kxtest::point;

class ObjectLists : public kxtest::KernelTest {
protected:
    SDAH list(std::initializer_list<kx_OBJ> objs) {
        SDAH l{0, nullptr};
        for (kx_OBJ o : objs)
            kx_AppendToSDAH(&l, o);
        return l;
    }
    static std::string name(kx_OBJ o) { return kx_GetObjectName(o); }
};

TEST_F(ObjectLists, RenamingThroughTemporaryNames) {
    kx_OBJ a = point(model, "B2"), b = point(model, "B3"), c = point(model, "B1");
    SDAH l = list({a, b, c}), clashes{0, nullptr};
    ASSERT_EQ(kx_RenameObjects(&l, "B", 1, &clashes), 0);
    EXPECT_EQ(name(a), "B1");
    EXPECT_EQ(name(b), "B2");
    EXPECT_EQ(name(c), "B3");

    kx_OBJ other = point(model, "P2");
    ASSERT_EQ(kx_RenameObjects(&l, "P", 1, &clashes), 2);
    ASSERT_EQ(clashes.count, 1);
    EXPECT_EQ(clashes.data[0], other);
    EXPECT_EQ(name(a), "B1") << "nothing is renamed on a clash";

    // Blanks and control characters break a name as surely as the listed
    // characters: refused before any object takes a temporary name.
    for (const char *bad : {"A-B", "x.y", "q\"", "(p)", "x y", "tab\there", "nl\n"}) {
        EXPECT_EQ(kx_RenameObjects(&l, bad, 1, &clashes), 1) << bad;
        EXPECT_EQ(name(a), "B1") << bad;
        EXPECT_EQ(name(c), "B3") << bad;
    }
    SDAH empty{0, nullptr};
    EXPECT_EQ(kx_RenameObjects(&empty, "a.b", 1, &clashes), 1);
    EXPECT_EQ(kx_RenameObjects(&empty, "ok", 1, &clashes), 0);
    SDAH sys = list({a, kx_DEFAULTOBJECT});
    EXPECT_EQ(kx_RenameObjects(&sys, "Z", 1, &clashes), 3);
    // An empty base takes a free letter code.
    ASSERT_EQ(kx_RenameObjects(&l, "", 4, &clashes), 0);
    EXPECT_EQ(name(b).substr(name(b).size() - 1), "5");
    kx_RedimSDAH(&l, 0);
    kx_RedimSDAH(&clashes, 0);
    kx_RedimSDAH(&sys, 0);
}

// The temporary names of a rename are free letter codes: on a model where
// the chosen base's names are free, the first free code may be the base
// itself (or, for an empty base, the code chosen for it). The temporary
// names then must still differ from the final ones.
TEST_F(ObjectLists, RenameWhoseBaseIsTheFirstFreeCode) {
    kx_OBJ q[3] = {point(model, "Q1"), point(model, "Q2"), point(model, "Q3")};
    SDAH l = list({q[0], q[1], q[2]}), clashes{0, nullptr};
    struct Case {
        const char *base;
        int first;
        const char *names; // the three names after the rename
    } cases[] = {{"A", 1, "A1A2A3"}, {"A", 2, "A2A3A4"}, {"", 1, "A1A2A3"}, {"A", 0, "A0A1A2"},
                 {"A1", 1, "A11A12A13"}, {"B", 1, "B1B2B3"}};
    for (const Case &k : cases) {
        for (int i = 0; i < 3; ++i)
            if (name(q[i]) != "Q" + std::to_string(i + 1))
                ASSERT_EQ(kx_SetObjectName(q[i], ("Q" + std::to_string(i + 1)).c_str()), 0);
        EXPECT_EQ(kx_RenameObjects(&l, k.base, k.first, &clashes), 0) << k.base << " " << k.first;
        EXPECT_EQ(name(q[0]) + name(q[1]) + name(q[2]), k.names) << k.base << " " << k.first;
        EXPECT_EQ(clashes.count, 0);
    }
    kx_RedimSDAH(&l, 0);
    kx_RedimSDAH(&clashes, 0);
}

// First numbers whose names cannot be made (a minus sign, or past the
// integer range for the list's length) are refused and every object keeps
// its name; the last number that fits still renames.
TEST_F(ObjectLists, RenameNumbersOutsideTheNameRangeRenameNothing) {
    kx_OBJ a = point(model, "p"), b = point(model, "q"), c = point(model, "r");
    SDAH l = list({a, b, c}), clashes{0, nullptr};
    struct Case {
        const char *base;
        int first, want;
    } cases[] = {{"A", -1, 1}, {"", -1, 1}, {"A", 2147483646, 2}, {"", 2147483646, 2}, {"A", 2147483647, 2}};
    for (const Case &k : cases) {
        EXPECT_EQ(kx_RenameObjects(&l, k.base, k.first, &clashes), k.want) << k.base << " " << k.first;
        EXPECT_EQ(name(a) + name(b) + name(c), "pqr") << k.base << " " << k.first;
        EXPECT_EQ(clashes.count, 0);
    }
    ASSERT_EQ(kx_RenameObjects(&l, "A", 2147483645, &clashes), 0);
    EXPECT_EQ(name(c), "A2147483647");
    kx_RedimSDAH(&l, 0);
    kx_RedimSDAH(&clashes, 0);
}

TEST_F(ObjectLists, RepeatsPatternsAndTargets) {
    kx_OBJ a = point(model, "a"), b = point(model, "b"), c = point(model, "c");
    SDAH l = list({a, b, a, c, b});
    ASSERT_EQ(kx_RemoveDuplicateEntities(&l), 3);
    EXPECT_EQ(l.data[0], a);
    EXPECT_EQ(l.data[1], b);
    EXPECT_EQ(l.data[2], c);
    EXPECT_EQ(kx_RemoveDuplicateEntities(&l), 3);

    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, a, b}, {8, 1});
    SDAH lp = list({line, a, b, c});
    EXPECT_EQ(kx_QualifyObjectsWRTPattern(&lp, "c(p)", 0), 1);
    EXPECT_EQ(kx_QualifyObjectsWRTPattern(&lp, "cpp", 0), 0) << "a third point is refused";
    EXPECT_EQ(kx_QualifyObjectsWRTPattern(&lp, "cppp", 0), 1);
    EXPECT_EQ(kx_QualifyObjectsWRTPattern(&lp, "cpppp", 0), 1) << "fewer objects than letters";
    EXPECT_EQ(kx_QualifyObjectsWRTPattern(&l, "s(p)", 0), 0);
    // An empty pattern fits only an empty list.
    SDAH none{0, nullptr};
    EXPECT_EQ(kx_QualifyObjectsWRTPattern(&none, "", 0), 1);
    EXPECT_EQ(kx_QualifyObjectsWRTPattern(nullptr, "", 0), 1);
    EXPECT_EQ(kx_QualifyObjectsWRTPattern(&l, "", 0), 0);

    EXPECT_EQ(kx_GetTargetSubClass(kx_DEFAULTOBJECT), 'p');
    EXPECT_EQ(kx_GetTargetSubClass(kx_PLANEY0OBJECT), 'a');
    EXPECT_EQ(kx_GetTargetSubClass(build(model, "BD", "AbsBead", {line, 0.5})), 'p');
    EXPECT_EQ(kx_GetTargetSubClass(line), 'l');
    kx_RedimSDAH(&l, 0);
    kx_RedimSDAH(&lp, 0);
}

TEST_F(ObjectLists, RealsCheckedForTheirUnits) {
    auto variable = [&](const char *n, int lengthPower) {
        kx_OBJ v = build(model, n, "Variable", {2.5, 0.0, 10.0});
        s_UnitDimensions d;
        kx_MakeUnitDimension(KXUD_L, lengthPower, &d);
        kx_SetRealUnitDimensions(v, d);
        return v;
    };
    kx_OBJ len = variable("LEN", 1), area = variable("AREA", 2), inv = variable("INV", -1),
           pure = variable("N", 0);
    // Length times mass: a length power of 1 is not enough for a length.
    kx_OBJ lm = variable("LM", 1);
    s_UnitDimensions lmd;
    kx_MakeUnitDimension(KXUD_L, 1, &lmd);
    lmd.power[KXUD_M] = 1;
    kx_SetRealUnitDimensions(lm, lmd);
    kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ q = build(model, "Q", "Arc", {d, point(model, "a"), point(model, "b", 1, 1), point(model, "c", 2)},
                     {8, 2, 1});
    struct Case {
        kx_OBJ real;
        int length, inverse, none;
    };
    for (const Case &c : {Case{len, 0, 324, 324}, Case{area, 324, 324, 324}, Case{inv, 324, 0, 324},
                          Case{pure, 324, 324, 0}, Case{lm, 324, 324, 324}}) {
        kx_OBJ copy =
            build(model, kx_MakeTempName(model), "CopyCurve", {d, q, d, d, c.real, 5.0, 5.0}, {8, 2});
        double v = 0;
        EXPECT_EQ(kx_GetObjectLengthReal(copy, 0, &v), c.length) << kx_GetObjectName(c.real);
        EXPECT_EQ(kx_GetObjectInverseLengthReal(copy, 0, &v), c.inverse) << kx_GetObjectName(c.real);
        EXPECT_EQ(kx_GetObjectDimensionlessReal(copy, 0, &v), c.none) << kx_GetObjectName(c.real);
        // Literal reals pass every test.
        ASSERT_EQ(kx_GetObjectLengthReal(copy, 1, &v), 0);
        EXPECT_EQ(v, 5.0);
        double three[3];
        EXPECT_EQ(kx_GetObjectDimensionlessReals(copy, 3, three), c.none);
    }
}

} // namespace
