// Copies of a template over candidates, and copies of objects with their
// ancestors wired to each other.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "kxkernel/copies.h"
#include "support/consistency.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

class Copies : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        a = kxtest::point(model, "A", 0, 0, 0);
        b = kxtest::point(model, "B", 1, 0, 0);
        c = kxtest::point(model, "C", 0, 1, 0);
        d = kxtest::point(model, "D", 0, 0, 1);
        t = kxtest::build(model, "T", "Line", {kx_DEFAULTOBJECT, a, b}, {1, 1});
        e = kxtest::build(model, "E", "AbsBead", {t, 0.5});
        ASSERT_TRUE(a && b && c && d && t && e);
    }
    SDAH list(std::vector<kx_OBJ> v) {
        SDAH l{0, nullptr};
        for (kx_OBJ o : v)
            kx_AppendToSDAH(&l, o);
        return l;
    }
    kx_OBJ sup(kx_OBJ o, int i) {
        kx_OBJ s = nullptr;
        kx_GetObjectSup(o, i, &s);
        return s;
    }
    kx_OBJ a, b, c, d, t, e;
};

TEST_F(Copies, TemplateOverCandidates) {
    kx_SetObjectColor(c, 7);
    SDAH l = list({t, c, e, d}); // the bead serves as a point too
    SDAH out{0, nullptr};
    int made = 0;
    ASSERT_EQ(kx_CreateCopies(&l, 0, "K", 2, 1, &made, &out), KX_COPIES_DONE);
    ASSERT_EQ(made, 3);
    ASSERT_EQ(out.count, 3);
    EXPECT_STREQ(kx_GetObjectName(out.data[0]), "K2");
    EXPECT_STREQ(kx_GetObjectName(out.data[2]), "K4");
    EXPECT_EQ(sup(out.data[0], 1), c); // the first point after the relabel slot
    EXPECT_EQ(sup(out.data[0], 2), b);
    EXPECT_EQ(sup(out.data[2], 1), d);
    EXPECT_EQ(kx_GetObjectColor(out.data[0]), 7);
    EXPECT_EQ(kx_NDependents(a), 1); // only the template still uses A
    kxtest::expectLinksConsistent(model);
    for (int i = 0; i < out.count; ++i)
        EXPECT_EQ(kx_ForceValidTable(out.data[i]), 1);

    // Support number 3 replaces B.
    ASSERT_EQ(kx_CreateCopies(&l, 3, "M", 1, 0, &made, &out), KX_COPIES_DONE);
    EXPECT_EQ(sup(out.data[0], 2), c);
    EXPECT_EQ(sup(out.data[0], 1), a);
    // Generated base names: a letter code and the numbers from 1.
    ASSERT_EQ(kx_CreateCopies(&l, 0, "*", 5, 0, &made, &out), KX_COPIES_DONE);
    EXPECT_STREQ(kx_GetObjectName(out.data[0]), "F1"); // A to E are taken
    kx_RedimSDAH(&out, 0);
    kx_RedimSDAH(&l, 0);
}

TEST_F(Copies, Refusals) {
    SDAH one = list({t});
    EXPECT_EQ(kx_CreateCopies(&one, 0, "K", 1, 0, nullptr, nullptr), KX_COPIES_TOO_FEW);
    SDAH l = list({t, c});
    EXPECT_EQ(kx_CreateCopies(&l, 0, "a b", 1, 0, nullptr, nullptr), KX_COPIES_BAD_BASE);
    EXPECT_EQ(kx_CreateCopies(&l, 9, "K", 1, 0, nullptr, nullptr), KX_COPIES_NO_SUPPORT);
    EXPECT_EQ(kx_CreateCopies(&l, 0, "ABCDEFGHIJKLMNOP", 1, 0, nullptr, nullptr), KX_COPIES_NAME_LONG);
    kxtest::point(model, "K1");
    EXPECT_EQ(kx_CreateCopies(&l, 0, "K", 1, 0, nullptr, nullptr), KX_COPIES_NAME_USED);
    {
        // Numbers below 0 would put a '-' in the names, numbers past the
        // largest integer would wrap to such names: no name of the set may
        // be one the model file cannot hold.
        SDAH two = list({t, c, d});
        int made = -1;
        EXPECT_EQ(kx_CreateCopies(&two, 0, "N", -1, 0, &made, nullptr), KX_COPIES_BAD_BASE);
        EXPECT_EQ(made, 0);
        EXPECT_EQ(kx_CreateCopies(&two, 0, "N", 2147483647, 0, &made, nullptr), KX_COPIES_NAME_LONG);
        EXPECT_EQ(made, 0);
        for (const char *name : {"N-1", "N0", "N2147483647", "N-2147483648"})
            EXPECT_EQ(kx_GetObjectFromName(model, name), nullptr) << name;
        // The largest number itself still names a copy.
        SDAH one = list({t, c});
        EXPECT_EQ(kx_CreateCopies(&one, 0, "N", 2147483647, 0, &made, nullptr), KX_COPIES_DONE);
        EXPECT_EQ(made, 1);
        EXPECT_NE(kx_GetObjectFromName(model, "N2147483647"), nullptr);
        kx_RedimSDAH(&two, 0);
        kx_RedimSDAH(&one, 0);
    }
    kx_OBJ s = kxtest::build(model, "S", "RuledSurf", {kx_DEFAULTOBJECT, t, t}, {1, 1, 1, 1, 1});
    ASSERT_NE(s, nullptr);
    SDAH surfOnly = list({e, s});
    EXPECT_EQ(kx_CreateCopies(&surfOnly, 0, "Q", 1, 0, nullptr, nullptr), KX_COPIES_NO_CANDIDATE);
    // A refusal reports no copies made and leaves the output list empty.
    int made = 7;
    SDAH out = list({a});
    EXPECT_EQ(kx_CreateCopies(&one, 0, "K", 1, 0, &made, &out), KX_COPIES_TOO_FEW);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(out.count, 0);
    // A missing object or list is refused, not followed.
    EXPECT_EQ(kx_CopyObject(nullptr, "Z"), nullptr);
    SDAH set{0, nullptr}, copies{0, nullptr};
    EXPECT_EQ(kx_CopyObjectsAndAncestors(nullptr, &set, &copies), 2);
    EXPECT_EQ(kx_CopyObjectsAndAncestors(&one, nullptr, &copies), 2);
    EXPECT_EQ(kx_CopyObjectsAndAncestors(&one, &set, nullptr), 2);
    kx_RedimSDAH(&one, 0);
    kx_RedimSDAH(&l, 0);
    kx_RedimSDAH(&surfOnly, 0);
}

TEST_F(Copies, ObjectsWithTheirAncestors) {
    SDAH objs = list({e});
    SDAH set{0, nullptr}, copies{0, nullptr};
    ASSERT_EQ(kx_CopyObjectsAndAncestors(&objs, &set, &copies), 0);
    ASSERT_EQ(set.count, 4); // E, T, A, B
    ASSERT_EQ(copies.count, 4);
    kx_OBJ e2 = copies.data[0], t2 = copies.data[1];
    EXPECT_STREQ(kx_GetObjectName(e2), "EA");
    EXPECT_STREQ(kx_GetObjectName(t2), "TA");
    EXPECT_EQ(sup(e2, 0), t2);
    EXPECT_EQ(sup(t2, 1), copies.data[2]);
    EXPECT_EQ(sup(t2, 2), copies.data[3]);
    EXPECT_EQ(sup(t2, 0), kx_DEFAULTOBJECT);
    EXPECT_EQ(kx_NDependents(t), 1); // the original keeps only its own bead
    kxtest::expectLinksConsistent(model);
    kx_RedimSDAH(&objs, 0);
    kx_RedimSDAH(&set, 0);
    kx_RedimSDAH(&copies, 0);
}

// A Formula over a Variable in metres, copied with its ancestors: the copy
// of the Formula computes over the copy of the Variable, in the same units.
TEST_F(Copies, FormulaWithItsAncestors) {
    kx_OBJ v = kxtest::build(model, "v", "Variable", {2.0, 0.0, 10.0});
    s_UnitDimensions len{};
    len.power[KXUD_L] = 1;
    ASSERT_EQ(kx_SetRealUnitDimensions(v, len), 0);
    kx_OBJ f = kxtest::build(model, "f", "Formula", {v, 1.5});
    const uint8_t code[] = {0, 1, KXFC_ADD};
    ASSERT_EQ(kx_SetFormulaCode(f, code, 3, len), 0);
    SDAH objs = list({f});
    SDAH set{0, nullptr}, copies{0, nullptr};
    ASSERT_EQ(kx_CopyObjectsAndAncestors(&objs, &set, &copies), 0);
    ASSERT_EQ(copies.count, 2);
    kx_OBJ f2 = copies.data[0], v2 = copies.data[1];
    EXPECT_EQ(sup(f2, 0), v2);
    ASSERT_EQ(kx_SetObjectReal(v2, 0, 4.0), 0);
    kx_InvalidateObjectAndDependencies(v2);
    s_UnitedReal r{};
    ASSERT_EQ(kx_EvalReal(f2, &r), 1) << kx_GetObjectError(f2);
    EXPECT_DOUBLE_EQ(r.value, 5.5);
    EXPECT_EQ(kx_SameUnitDimensions(r.dims, len), 1);
    ASSERT_EQ(kx_EvalReal(f, &r), 1);
    EXPECT_DOUBLE_EQ(r.value, 3.5);
    kx_RedimSDAH(&objs, 0);
    kx_RedimSDAH(&set, 0);
    kx_RedimSDAH(&copies, 0);
}

} // namespace

namespace {

// A snake copied over magnets of a curved host gets at least 8 x 4
// divisions; on a flat host it keeps the template's.
TEST_F(Copies, SnakeCopiesOnACurvedHostGetEnoughDivisions) {
    kxtest::SurfaceBuilder sb(model);
    struct Case {
        const char *what;
        kx_OBJ host;
        int32_t want[2];
    } cases[] = {
        {"sphere", sb.sphereOctant(2.0), {8, 4}},
        {"plane", sb.plane(0, 0, 2, 1, 0.5), {2, 1}},
    };
    int k = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.host, nullptr);
        const std::string n = std::to_string(k++);
        kx_OBJ m1 = kxtest::build(model, ("m1_" + n).c_str(), "AbsMagnet", {c.host, 0.2, 0.2});
        kx_OBJ m2 = kxtest::build(model, ("m2_" + n).c_str(), "AbsMagnet", {c.host, 0.8, 0.7});
        kx_OBJ m3 = kxtest::build(model, ("m3_" + n).c_str(), "AbsMagnet", {c.host, 0.3, 0.9});
        kx_OBJ s =
            kxtest::build(model, ("s" + n).c_str(), "BSnake", {kx_DEFAULTOBJECT, m1, m2}, {2, 1, 1}, {2});
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(kx_ForceValidTable(s), 1);
        SDAH l = list({s, m3});
        SDAH out{0, nullptr};
        int made = 0;
        ASSERT_EQ(kx_CreateCopies(&l, 0, ("c" + n + "_").c_str(), 1, 0, &made, &out), KX_COPIES_DONE);
        ASSERT_EQ(made, 1);
        EXPECT_EQ(sup(out.data[0], 1), m3);
        int32_t div[2] = {0, 0};
        EXPECT_EQ(kx_GetObjectInt(out.data[0], 0, &div[0]), 0);
        EXPECT_EQ(kx_GetObjectInt(out.data[0], 1, &div[1]), 0);
        EXPECT_EQ(div[0], c.want[0]);
        EXPECT_EQ(div[1], c.want[1]);
        EXPECT_EQ(kx_ForceValidTable(out.data[0]), 1);
        kx_RedimSDAH(&out, 0);
        kx_RedimSDAH(&l, 0);
    }
    kxtest::expectLinksConsistent(model);
}

} // namespace

namespace {

// A RadiusArc's radius stands before its points in the pattern; held by a
// Variable, it is a support of its own. The copies replace the point the
// support number names (counted over the object letters), never the radius.
TEST_F(Copies, ARadiusHeldByAVariableStaysWithEveryCopy) {
    kx_OBJ r = kxtest::build(model, "r", "Variable", {2.0, 0.0, 10.0});
    ASSERT_NE(r, nullptr);
    s_UnitDimensions len{};
    len.power[KXUD_L] = 1;
    ASSERT_EQ(kx_SetRealUnitDimensions(r, len), 0);
    kx_OBJ arc = kxtest::build(model, "arc", "RadiusArc", {kx_DEFAULTOBJECT, r, a, b, c}, {4, 1, 1});
    ASSERT_NE(arc, nullptr);
    ASSERT_EQ(kx_ForceValidTable(arc), 1) << kx_GetObjectError(arc);
    kx_OBJ p = kxtest::point(model, "P", -1, 0, 0);
    ASSERT_NE(p, nullptr);
    struct Case {
        int supportNumber;
        int replaced; // among the object letters: relabel 0, points 1 to 3
    } cases[] = {{0, 1}, {3, 2}};
    int k = 0;
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.supportNumber);
        SDAH l = list({arc, p});
        SDAH out{0, nullptr};
        int made = 0;
        const std::string base = "R" + std::to_string(k++) + "_";
        ASSERT_EQ(kx_CreateCopies(&l, cs.supportNumber, base.c_str(), 1, 0, &made, &out), KX_COPIES_DONE);
        ASSERT_EQ(made, 1);
        kx_OBJ copy = out.data[0];
        kx_OBJ want[4], now[4];
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(kx_GetObjectUnrealSup(arc, i, &want[i]), 0);
            if (i == cs.replaced) want[i] = p;
            ASSERT_EQ(kx_GetObjectUnrealSup(copy, i, &now[i]), 0);
            EXPECT_EQ(now[i], want[i]) << i;
        }
        s_RealSupItem radius{};
        ASSERT_EQ(kx_GetObjectRealSupUsingPattern(copy, 0, &radius), 0);
        EXPECT_EQ(radius.kind, KXRS_REAL_SUPPORT);
        EXPECT_EQ(radius.value.obj, r);
        // The copy evaluates as the same arc built by hand over its points.
        const std::string hand = "H" + base;
        kx_OBJ h = kxtest::build(model, hand.c_str(), "RadiusArc", {kx_DEFAULTOBJECT, r, want[1], want[2], want[3]},
                                 {4, 1, 1});
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(kx_ForceValidTable(h), 1) << kx_GetObjectError(h);
        ASSERT_EQ(kx_ForceValidTable(copy), 1) << kx_GetObjectError(copy);
        for (double t : {0.0, 0.3, 1.0}) {
            double pc[3] = {}, ph[3] = {};
            ASSERT_TRUE(kx_CurvePt(copy, t, pc) && kx_CurvePt(h, t, ph));
            for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(pc[i], ph[i]) << t;
        }
        kx_RedimSDAH(&out, 0);
        kx_RedimSDAH(&l, 0);
    }
    EXPECT_EQ(kx_NDependents(r), 5); // the template, both copies and both hand-built arcs
    kxtest::expectLinksConsistent(model);
}

} // namespace

namespace {

// Every road that names an object anew (a copy, a rename, copies of a
// template) holds the name to one rule: refused with the rename's code, or
// written and read back as it stands, in both writer modes, and undone and
// redone with its object.
TEST_F(Copies, EveryRoadNamesObjectsByOneRule) {
    const struct {
        const char *name;
        int code;
    } bad[] = {{"a b", 29},      {"q?", 29}, {"", 30},      {"EndModel", 29}, {"BeginModel", 29}, {"a;b", 29},
               {"*X=0", 29},     {"[", 29},  {"]", 29},     {"a{b", 29},      {"}", 29},          {"5", 29},
               {"1e2", 29},      {"a\"b", 29}, {"a\tb", 29}, {"seventeen_chars_", 0},
               {"seventeen_chars_x", 44}};
    const int before = kx_NObjects(model);
    for (const auto &c : bad) {
        SCOPED_TRACE(c.name);
        if (c.code == 0) continue; // sixteen characters: taken (below)
        EXPECT_EQ(kx_ValidObjectName(model, c.name), c.code);
        EXPECT_EQ(kx_SetObjectName(d, c.name), c.code);
        EXPECT_EQ(kx_CopyObject(t, c.name), nullptr);
        EXPECT_STREQ(kx_GetObjectName(d), "D");
    }
    EXPECT_EQ(kx_NObjects(model), before);
    SDAH l = list({t, c, d});
    int made = -1;
    for (const char *base : {"EndModel", "5", "1e"})
        EXPECT_EQ(kx_CreateCopies(&l, 0, base, 1, 0, &made, nullptr), KX_COPIES_BAD_BASE) << base;
    EXPECT_EQ(kx_NObjects(model), before);
    kx_RedimSDAH(&l, 0);

    // Names the model text carries, given to copies: written and read back
    // in both writer modes, undone and redone with their objects.
    const char *good[] = {"@123", "Rem", "[a", "a]", "p!1", "EndModelX", "seventeen_chars_"};
    ASSERT_EQ(kx_UndoEnable(1), 0);
    kx_MODEL m = kx_CreateModel("App", nullptr);
    int id = 0;
    ASSERT_EQ(kx_UndoStartTransaction(m, "point", 5, 0, &id), 1);
    kx_OBJ p = kxtest::point(m, "p", 1, 2, 3);
    ASSERT_NE(p, nullptr);
    kx_SetObjectFormatted(p, 1);
    ASSERT_EQ(kx_UndoEndTransaction(m, id), 1);
    ASSERT_EQ(kx_UndoStartTransaction(m, "copies", 6, 0, &id), 1);
    for (const char *n : good) ASSERT_NE(kx_CopyObject(p, n), nullptr) << n;
    ASSERT_EQ(kx_UndoEndTransaction(m, id), 1);
    for (int formatReals = 0; formatReals < 2; ++formatReals) {
        char dir[] = "/tmp/kxnamesXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        const std::string path = std::string(dir) + "/names.vz2";
        ASSERT_EQ(kx_SaveModelToFile(path.c_str(), m, formatReals, 0), 0);
        kx_MODEL back = nullptr;
        kx_LoadModelFromFile(path.c_str(), nullptr, &back);
        std::remove(path.c_str());
        rmdir(dir);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(kx_NObjects(back), 1 + int(std::size(good)));
        for (const char *n : good) {
            kx_OBJ o = kx_GetObjectFromName(back, n);
            ASSERT_NE(o, nullptr) << n << " " << formatReals;
            EXPECT_EQ(kx_GetObjectError(o), 0) << n;
            EXPECT_EQ(kx_GetObjectType(o), kx_GetObjectType(p)) << n;
        }
        kx_DestroyModel(back);
    }
    ASSERT_EQ(kx_Undo(m), 1);
    for (const char *n : good) EXPECT_EQ(kx_GetObjectFromName(m, n), nullptr) << n;
    ASSERT_EQ(kx_Redo(m), 1);
    for (const char *n : good) EXPECT_NE(kx_GetObjectFromName(m, n), nullptr) << n;
    kx_DestroyModel(m);
    kx_UndoEnable(0);
}

} // namespace
