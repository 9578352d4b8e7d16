// Copies, replacement, retyping, the checked replacement of the modelling
// tools and the topological sort of handle lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../../../KXKernel/src/core/work_counts.h"
#include "kxkernel/points.h"
#include "kxkernel/replace.h"
#include "support/consistency.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"
#include "support/roundtrip.h"
#include "support/sweep_models.h"

using kxtest::KernelTest;

namespace {

std::vector<kx_OBJ> supsOf(kx_OBJ o) {
    std::vector<kx_OBJ> v;
    for (int i = 0; i < kx_NSupports(o); ++i) {
        kx_OBJ s = nullptr;
        kx_GetObjectSup(o, i, &s);
        v.push_back(s);
    }
    return v;
}

kx_OBJ lastObj(kx_MODEL m) {
    kx_OBJ last = nullptr;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        last = o;
    return last;
}

// Points A, B, C; line L from A to A; curve K through A, B; bead E on K;
// surface S ruled between L and K.
class Graph : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        a = kxtest::point(model, "A", 0, 0, 0);
        b = kxtest::point(model, "B", 1, 0, 0);
        c = kxtest::point(model, "C", 0, 1, 0);
        l = kxtest::build(model, "L", "Line", {kx_DEFAULTOBJECT, a, a}, {1, 1});
        k = kxtest::build(model, "K", "Line", {kx_DEFAULTOBJECT, a, b}, {1, 1});
        e = kxtest::build(model, "E", "AbsBead", {k, 0.5});
        s = kxtest::build(model, "S", "RuledSurf", {kx_DEFAULTOBJECT, l, k}, {1, 1, 1, 1, 1});
        ASSERT_TRUE(a && b && c && l && k && e && s);
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            kx_ForceValidTable(o);
    }
    kx_OBJ a = nullptr, b = nullptr, c = nullptr, l = nullptr, k = nullptr, e = nullptr, s = nullptr;
};

TEST_F(Graph, ReplaceRedirectsEverySlotAndInvalidatesExactlyTheDependents) {
    const int idC = kx_GetObjectId(c);
    ASSERT_EQ(kx_ReplaceObject(a, c, KX_REPLACE_TAKE_NAME | KX_REPLACE_NO_CALLBACK), 1);
    EXPECT_EQ(kx_GetObjectFromName(model, "A"), c);
    EXPECT_EQ(kx_GetObjectId(c), idC);
    EXPECT_EQ(supsOf(l), (std::vector<kx_OBJ>{kx_DEFAULTOBJECT, c, c}));
    EXPECT_EQ(supsOf(k), (std::vector<kx_OBJ>{kx_DEFAULTOBJECT, c, b}));
    EXPECT_EQ(kx_NDependents(c), 3); // L twice, K once
    kxtest::expectLinksConsistent(model);
    // The dependents and what depends on them are invalid; nothing else.
    const std::set<kx_OBJ> invalid{l, k, e, s};
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        EXPECT_EQ(kx_TestObjectFlag(o, KXOF_VALID), invalid.count(o) ? 0 : 1) << kx_GetObjectName(o);
    double xyz[3] = {0, 0, 0};
    ASSERT_EQ(kx_EvalPoint(e, xyz), 1);
    EXPECT_DOUBLE_EQ(xyz[0], 0.5);
    EXPECT_DOUBLE_EQ(xyz[1], 0.5); // halfway from C (0,1,0) to B (1,0,0)
}

TEST_F(Graph, ReplaceWithoutFlagsKeepsNameAndSwapExchangesPlaces) {
    kx_OBJ d = kxtest::point(model, "D", 5, 5, 5);
    ASSERT_EQ(kx_ReplaceObject(b, d, 0), 1);
    EXPECT_EQ(kx_GetObjectFromName(model, "B"), nullptr);
    EXPECT_EQ(kx_GetObjectFromName(model, "D"), d);
    EXPECT_EQ(lastObj(model), d);

    kx_OBJ f = kxtest::point(model, "F");
    const int idA = kx_GetObjectId(a), idF = kx_GetObjectId(f);
    ASSERT_EQ(kx_ReplaceObject(a, f, KX_REPLACE_SWAP_PLACE), 1);
    EXPECT_EQ(kx_GetModelFirstObj(model), f);
    EXPECT_EQ(kx_GetObjectId(f), idA);
    EXPECT_EQ(lastObj(model), d);
    (void)idF;
    std::vector<kx_OBJ> order;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        order.push_back(o);
    EXPECT_EQ(order, (std::vector<kx_OBJ>{f, c, l, k, e, s, d}));
    kxtest::expectLinksConsistent(model);
}

// The host hears of the replacement once, and never of the destruction of
// the old object; its callbacks are on again afterwards.
TEST_F(Graph, ReplacementIsReportedAndTheOldObjectLeavesSilently) {
    using kxtest::CallbackLog;
    CallbackLog::calls().clear();
    kx_SetCallback(KXCB_OBJECT_DESTROYED, CallbackLog::record<KXCB_OBJECT_DESTROYED>);
    kx_SetCallback(KXCB_OBJECT_REPLACED, CallbackLog::record<KXCB_OBJECT_REPLACED>);
    kx_OBJ d = kxtest::point(model, "D", 5, 5, 5);
    ASSERT_EQ(kx_ReplaceObject(b, d, 0), 1);
    EXPECT_EQ(CallbackLog::count(KXCB_OBJECT_REPLACED), 1);
    EXPECT_EQ(CallbackLog::count(KXCB_OBJECT_DESTROYED), 0);
    kx_ObjectDestroy(e);
    EXPECT_EQ(CallbackLog::count(KXCB_OBJECT_DESTROYED), 1);
    // The new object takes the old one's attributes in place of its own.
    s_AttributeDef *tag = nullptr, *own = nullptr;
    ASSERT_EQ(kx_RegisterAttribute(model, "Tag", KX_ATTR_INTEGER, 0, &tag), 0);
    ASSERT_EQ(kx_RegisterAttribute(model, "Own", KX_ATTR_INTEGER, 0, &own), 0);
    kx_OBJ g = kxtest::point(model, "G", 7, 7, 7);
    ASSERT_EQ(kx_SetIntegerAttribute(c, tag, 2), 0);
    ASSERT_EQ(kx_SetIntegerAttribute(g, tag, 1), 0);
    ASSERT_EQ(kx_SetIntegerAttribute(g, own, 5), 0);
    ASSERT_EQ(kx_ReplaceObject(c, g, 0), 1);
    int32_t v = 0;
    EXPECT_EQ(kx_GetIntegerAttribute(g, tag, &v), 0);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(kx_HasAttrInstance(g, own), KX_ERR_ATTR_NO_VALUE); // its own value is gone
    kx_SetCallback(KXCB_OBJECT_DESTROYED, nullptr);
    kx_SetCallback(KXCB_OBJECT_REPLACED, nullptr);
}

TEST_F(Graph, CopyKeepsValuesAndRetypeChangesCounts) {
    kx_SetObjectLocked(k, 1);
    kx_SetObjectLayer(k, 7);
    kx_SetObjectColor(k, 4);
    kx_SetObjectUnitWt(k, 2.5);
    kx_OBJ copy = kx_CopyObject(k, "K2");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(kx_GetObjectLocked(copy), 1);
    EXPECT_EQ(kx_GetObjectLayer(copy), 7);
    EXPECT_EQ(kx_GetObjectColor(copy), 4);
    EXPECT_EQ(kx_GetObjectUnitWt(copy), 2.5);
    EXPECT_EQ(supsOf(copy), supsOf(k));
    EXPECT_EQ(kx_TestObjectFlag(copy, KXOF_FORMATTED), 1);
    EXPECT_EQ(kx_NDependents(b), 2);
    EXPECT_EQ(kx_CopyObject(k, "A"), nullptr); // a name in use is refused

    EXPECT_EQ(kx_SetObjectType(a, 500), KX_ERR_UNKNOWN_ENTITY);
    // Three numbers where a point and three numbers belong: refused.
    const int before = kx_NObjectsOfType(model, KX_TYPE_ABSPOINT);
    EXPECT_EQ(kx_SetObjectType(a, KX_TYPE_RELPOINT), KX_ERR_UNKNOWN_ENTITY);
    EXPECT_EQ(kx_GetObjectType(a), KX_TYPE_ABSPOINT);
    kx_OBJ x = kxtest::build(model, "X", "XPlane", {2.0});
    ASSERT_EQ(kx_SetObjectType(x, KX_TYPE_YPLANE), 0);
    EXPECT_EQ(kx_GetObjectType(x), KX_TYPE_YPLANE);
    EXPECT_EQ(kx_NObjectsOfType(model, KX_TYPE_XPLANE), 0);
    EXPECT_EQ(kx_NObjectsOfType(model, KX_TYPE_YPLANE), 1);
    EXPECT_EQ(kx_NObjectsOfType(model, KX_TYPE_ABSPOINT), before);
}

// A record that could not be read is kept as its text, which names the
// original: a copy under another final name would be saved as a second
// record of that name and open in error (10) in place of the copy. Such a
// copy is refused; a working copy under a temporary name is still made.
TEST(CopyKeptRecord, CopyUnderAFinalNameIsRefused) {
    kx_AccessInit(nullptr);
    const std::string text = "Vesmar 1.34\nUnits: none\nBeginModel;\nAbsPoint a 1 1 / 1 2 3 ;\n"
                             "AbsPoint s 1 1 / 1 2 x y ;\nEndModel;\n";
    int rc = 0;
    kx_MODEL m = kxtest::readText(text, &rc);
    ASSERT_NE(m, nullptr);
    kx_OBJ s = kx_GetObjectFromName(m, "s");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(kx_HasSyntaxError(s), 1);
    const int count = kx_NObjects(m);
    EXPECT_EQ(kx_CopyObject(s, "c"), nullptr);
    EXPECT_EQ(kx_GetObjectFromName(m, "c"), nullptr);
    EXPECT_EQ(kx_NObjects(m), count);
    // A sound record copies under any free name.
    kx_OBJ a2 = kx_CopyObject(kx_GetObjectFromName(m, "a"), "a2");
    ASSERT_NE(a2, nullptr);
    kx_OBJ work = kx_CopyObject(s, kx_MakeTempName(m));
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(kx_GetObjectError(work), kx_GetObjectError(s));
    kx_ObjectDestroy(work);

    kxtest::ReportLog::install();
    kx_MODEL back = kxtest::readText(kxtest::writeText(m), &rc);
    ASSERT_NE(back, nullptr);
    int inUse = 0;
    for (const auto &r : kxtest::ReportLog::all()) inUse += r.error == KX_ERR_NAME_IN_USE;
    EXPECT_EQ(inUse, 0) << kxtest::ReportLog::dump();
    EXPECT_EQ(kx_NObjects(back), kx_NObjects(m));
    EXPECT_NE(kx_GetObjectFromName(back, "a2"), nullptr);
    kx_DestroyModel(back);
    kx_DestroyModel(m);
    kx_AccessDone();
}

// A copy of a Formula computes what the Formula does, in its units; a copy
// of a Variable keeps its units.
TEST_F(Graph, CopiesOfVariablesAndFormulasKeepUnitsAndExpression) {
    kx_OBJ v = kxtest::build(model, "v", "Variable", {2.0, 0.0, 10.0});
    s_UnitDimensions len{};
    len.power[KXUD_L] = 1;
    ASSERT_EQ(kx_SetRealUnitDimensions(v, len), 0);
    kx_OBJ f = kxtest::build(model, "f", "Formula", {v, 3.0});
    const uint8_t code[] = {0, 1, KXFC_MUL};
    ASSERT_EQ(kx_SetFormulaCode(f, code, 3, len), 0);
    kx_OBJ vc = kx_CopyObject(v, "vc");
    kx_OBJ fc = kx_CopyObject(f, "fc");
    ASSERT_TRUE(vc && fc);
    for (kx_OBJ o : {vc, fc}) {
        s_UnitedReal r{};
        ASSERT_EQ(kx_EvalReal(o, &r), 1) << kx_GetObjectName(o) << " " << kx_GetObjectError(o);
        EXPECT_DOUBLE_EQ(r.value, o == vc ? 2.0 : 6.0);
        EXPECT_EQ(kx_SameUnitDimensions(r.dims, len), 1) << kx_GetObjectName(o);
    }
    // The copy owns its expression: the original's later change leaves it.
    const uint8_t add[] = {0, 1, KXFC_ADD};
    ASSERT_EQ(kx_SetFormulaCode(f, add, 3, len), 0);
    kx_InvalidateObjectAndDependencies(fc);
    double x = 0;
    ASSERT_EQ(kx_GetRealValue(fc, &x), 1);
    EXPECT_DOUBLE_EQ(x, 6.0);
}

TEST_F(Graph, CheckedReplacement) {
    int canDelete = -1;
    // A point in place of a point: L uses A twice, K once; all move.
    ASSERT_EQ(kx_CanReplace(a, c, &canDelete), 1);
    EXPECT_EQ(canDelete, 1);
    ASSERT_EQ(kx_ReplaceObject2(a, c, &canDelete), 1);
    EXPECT_EQ(kx_NDependents(a), 0);
    EXPECT_EQ(supsOf(l), (std::vector<kx_OBJ>{kx_DEFAULTOBJECT, c, c}));
    kxtest::expectLinksConsistent(model);

    // A bead on K in place of B: K is the bead's ancestor and keeps B.
    ASSERT_EQ(kx_CanReplace(b, e, &canDelete), 1);
    EXPECT_EQ(canDelete, 0);
    EXPECT_EQ(kx_ReplaceObject2(b, e, &canDelete), 0);
    EXPECT_EQ(supsOf(k)[2], b);

    // A surface in a curve slot is refused (a point would serve: the curve
    // letter accepts points).
    kx_OBJ s2 = kxtest::build(model, "S2", "RuledSurf", {kx_DEFAULTOBJECT, l, l}, {1, 1, 1, 1, 1});
    ASSERT_NE(s2, nullptr);
    EXPECT_EQ(kx_CanReplace(k, s2, &canDelete), 0);
    EXPECT_EQ(canDelete, 0);
    EXPECT_EQ(kx_ReplaceObject2(k, s2, &canDelete), 0);
    EXPECT_EQ(supsOf(s)[2], k);

    // Without dependents: allowed, nothing to change.
    EXPECT_EQ(kx_CanReplace(s, s, &canDelete), 1);
    EXPECT_EQ(canDelete, 1);
    kx_OBJ v = kxtest::build(model, "V", "Variable", {1.0, 0.0, 0.0});
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(kx_CanReplace(v, c, &canDelete), 0); // real-valued objects are never replaced
    EXPECT_EQ(kx_CanReplace(kx_DEFAULTOBJECT, c, &canDelete), 0);

    SDAH anc{0, nullptr};
    EXPECT_EQ(kx_GetNonPtAncestors(s, &anc), 2);
    EXPECT_TRUE(kx_IsInSDAH(&anc, l) && kx_IsInSDAH(&anc, k));
    kx_RedimSDAH(&anc, 0);
}

// A refused replacement never reports the replacee as free to delete: the
// host takes "refused, may delete" for "had no dependents" and deletes it.
TEST_F(KernelTest, RefusedReplacementLeavesTheReplaceeInUse) {
    kx_OBJ ratio = kx_CreateObjectFromSyntax(model, "Variable ratio / 2.5 ;", nullptr);
    kx_OBJ g = kx_CreateObjectFromSyntax(model, "Formula g / { ratio * 1.5 } ;", nullptr);
    kx_OBJ ratio2 = kx_CreateObjectFromSyntax(model, "Variable ratio2 / 3.0 ;", nullptr);
    kx_OBJ p = kxtest::point(model, "P");
    ASSERT_TRUE(ratio && g && ratio2 && p);
    ASSERT_EQ(kx_NDependents(ratio), 1);
    struct Case {
        const char *what;
        kx_OBJ replacee, replacer;
    } cases[] = {{"a real by a real", ratio, ratio2},
                 {"a real by a point", ratio, p},
                 {"a point by a real", p, ratio},
                 {"the default object", kx_DEFAULTOBJECT, p}};
    for (const Case &c : cases) {
        int canDelete = -1;
        EXPECT_EQ(kx_CanReplace(c.replacee, c.replacer, &canDelete), 0) << c.what;
        EXPECT_EQ(canDelete, 0) << c.what;
        canDelete = -1;
        EXPECT_EQ(kx_ReplaceObject2(c.replacee, c.replacer, &canDelete), 0) << c.what;
        EXPECT_EQ(canDelete, 0) << c.what;
    }
    EXPECT_EQ(supsOf(g), (std::vector<kx_OBJ>{ratio}));
    double v = 0;
    ASSERT_EQ(kx_GetRealValue(g, &v), 1);
    EXPECT_DOUBLE_EQ(v, 3.75);
    kxtest::expectLinksConsistent(model);
}

// Dependents that move to a replacer standing after them in the model's
// order would be written before it: the replacer moves before the first of
// them, with the supports of its own that stand after that dependent, in
// their order; nothing else moves.
TEST_F(KernelTest, ReplacementKeepsEveryObjectAfterItsSupports) {
    auto order = [&] {
        std::string names;
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            names += std::string(kx_GetObjectName(o)) + " ";
        return names;
    };
    auto supportsFirst = [&] {
        std::set<kx_OBJ> seen;
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
            for (kx_OBJ s : supsOf(o))
                if (s && !kx_IsSystemObject(s) && !seen.count(s)) return false;
            seen.insert(o);
        }
        return true;
    };
    kx_OBJ a = kxtest::point(model, "A", 0, 0, 0);
    kx_OBJ b = kxtest::point(model, "B", 1, 0, 0);
    kx_OBJ l = kxtest::build(model, "L", "Line", {kx_DEFAULTOBJECT, a, b}, {1, 1});
    kx_OBJ w = kxtest::point(model, "W", 5, 5, 0);
    kx_OBJ d = kxtest::point(model, "D", 0, 2, 0);
    kx_OBJ e = kxtest::point(model, "E", 2, 2, 0);
    kx_OBJ k = kxtest::build(model, "K", "Line", {kx_DEFAULTOBJECT, d, e}, {1, 1});
    kx_OBJ m = kxtest::build(model, "M", "AbsBead", {k, 0.25});
    kx_OBJ x = kxtest::point(model, "X", 9, 9, 9);
    ASSERT_TRUE(a && b && l && w && d && e && k && m && x);
    ASSERT_EQ(order(), "A B L W D E K M X ");

    // A replacer already before its new dependents: the order stays.
    int canDelete = -1;
    ASSERT_EQ(kx_ReplaceObject2(b, a, &canDelete), 1);
    EXPECT_EQ(order(), "A B L W D E K M X ");
    // The bead on K in place of A in L: the bead, its curve and the curve's
    // points go before L; W and X stay where they were.
    ASSERT_EQ(kx_ReplaceObject2(a, m, &canDelete), 1);
    EXPECT_EQ(canDelete, 1);
    EXPECT_EQ(supsOf(l), (std::vector<kx_OBJ>{kx_DEFAULTOBJECT, m, m}));
    EXPECT_EQ(order(), "A B D E K M L W X ");
    EXPECT_TRUE(supportsFirst()) << order();
    EXPECT_EQ(lastObj(model), x);
    kxtest::expectLinksConsistent(model);
    double xyz[3] = {0, 0, 0};
    ASSERT_TRUE(kx_EvalPoint(m, xyz));
    EXPECT_NEAR(xyz[1], 2.0, 1e-12);
}

TEST_F(Graph, TopologicalSortExamples) {
    auto sorted = [](std::vector<kx_OBJ> in) {
        SDAH l{0, nullptr};
        for (kx_OBJ o : in)
            kx_AppendToSDAH(&l, o);
        EXPECT_EQ(kx_TopologicalSort(&l), 1);
        std::vector<kx_OBJ> out(l.data, l.data + l.count);
        kx_RedimSDAH(&l, 0);
        return out;
    };
    EXPECT_EQ(sorted({e, k, a}), (std::vector<kx_OBJ>{a, k, e}));
    EXPECT_EQ(sorted({k, c, a}), (std::vector<kx_OBJ>{a, k, c}));
    EXPECT_EQ(sorted({c, k, a}), (std::vector<kx_OBJ>{c, a, k}));
    EXPECT_EQ(sorted({s, e}), (std::vector<kx_OBJ>{s, e})); // K is not in the list
}

// Random acyclic graphs of points and poly-lines: every object comes after
// its supports that are in the list; a cycle is refused with the list kept.
TEST_F(KernelTest, TopologicalSortRandomGraphs) {
    std::mt19937 rng(15);
    for (int round = 0; round < 20; ++round) {
        restart(nullptr);
        // Points, lines between earlier points or beads, beads on earlier
        // lines: chains of any depth.
        std::vector<kx_OBJ> objs, pointLike, lines;
        for (int i = 0; i < 80; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "N%d", i);
            const unsigned pickKind = pointLike.size() < 2 ? 0 : rng() % 3;
            kx_OBJ made = nullptr;
            if (pickKind == 0) {
                made = kxtest::point(model, name, i, i % 7, 0);
                pointLike.push_back(made);
            } else if (pickKind == 1 || lines.empty()) {
                kx_OBJ p = pointLike[rng() % pointLike.size()], q = pointLike[rng() % pointLike.size()];
                made = kxtest::build(model, name, "Line", {kx_DEFAULTOBJECT, p, q}, {1, 1});
                lines.push_back(made);
            } else {
                made = kxtest::build(model, name, "AbsBead", {lines[rng() % lines.size()], 0.25});
                pointLike.push_back(made);
            }
            ASSERT_NE(made, nullptr);
            objs.push_back(made);
        }
        std::vector<kx_OBJ> pick;
        for (kx_OBJ o : objs)
            if (rng() % 4 != 0) pick.push_back(o);
        std::shuffle(pick.begin(), pick.end(), rng);
        SDAH l{0, nullptr};
        for (kx_OBJ o : pick)
            kx_AppendToSDAH(&l, o);
        ASSERT_EQ(kx_TopologicalSort(&l), 1);
        ASSERT_EQ(l.count, int(pick.size()));
        std::vector<kx_OBJ> out(l.data, l.data + l.count);
        EXPECT_EQ(std::multiset<kx_OBJ>(out.begin(), out.end()),
                  std::multiset<kx_OBJ>(pick.begin(), pick.end()));
        for (size_t i = 0; i < out.size(); ++i)
            for (kx_OBJ sup : supsOf(out[i])) {
                auto at = std::find(out.begin(), out.end(), sup);
                if (at != out.end()) {
                    EXPECT_LT(size_t(at - out.begin()), i);
                }
            }
        kx_RedimSDAH(&l, 0);
    }
}

// Objects standing on each other, as a model file may hold them (the
// reader marks them 42; no setter makes such a cycle): the sort refuses
// and leaves the list as it was.
TEST(TopologicalSort, RefusesACycle) {
    kx_AccessInit(nullptr);
    kx_MODEL m = kxtest::readText("Vesmar 1.34\nUnits: none\nBeginModel;\nAbsPoint A 1 1 / 0 0 0 ;\n"
                                  "RelPoint P 1 1 / Q 1 0 0 ;\nRelPoint Q 1 1 / P 0 1 0 ;\n"
                                  "RelPoint R 1 1 / A 0 0 1 ;\nEndModel;\n");
    ASSERT_NE(m, nullptr);
    kx_OBJ p = kx_GetObjectFromName(m, "P"), q = kx_GetObjectFromName(m, "Q"),
           r = kx_GetObjectFromName(m, "R");
    ASSERT_TRUE(p && q && r);
    EXPECT_EQ(kx_GetObjectError(p), KX_ERR_CYCLIC_DEPENDENCY);
    SDAH l{0, nullptr};
    for (kx_OBJ o : {r, p, q})
        kx_AppendToSDAH(&l, o);
    EXPECT_EQ(kx_TopologicalSort(&l), 0);
    EXPECT_EQ(std::vector<kx_OBJ>(l.data, l.data + l.count), (std::vector<kx_OBJ>{r, p, q}));
    kx_RedimSDAH(&l, 0);
    kx_DestroyModel(m);
    kx_AccessDone();
}

} // namespace

namespace {

std::vector<kx_OBJ> depsOf(kx_OBJ o) {
    std::vector<kx_OBJ> v;
    for (int i = 0; i < kx_NDependents(o); ++i) {
        kx_OBJ d = nullptr;
        kx_GetObjectDep(o, i, &d);
        v.push_back(d);
    }
    return v;
}

// n RelPoints on one support: dependents made in order.
std::vector<kx_OBJ> fan(kx_MODEL m, kx_OBJ base, int n) {
    std::vector<kx_OBJ> v;
    for (int i = 0; i < n; ++i) {
        const std::string name = "R" + std::to_string(i);
        v.push_back(kxtest::build(m, name.c_str(), "RelPoint", {base, double(i), 0.0, 0.0}));
    }
    return v;
}

} // namespace

// Many dependents leaving one support cost work in proportion to their
// number (dependents-list entries scanned or moved, counted by the kernel),
// not to its square: all of them moved by a replacement, the checked
// replacement, and deletions newest first (as undo makes them). Those that
// stay keep their order.
TEST_F(KernelTest, DependentsLeaveASharedSupportInLinearWork) {
    const int n = 3000;
    kx_OBJ base = kxtest::point(model, "Base", 0, 0, 0);
    kx_OBJ other = kxtest::point(model, "Other", 1, 0, 0);
    kx_OBJ third = kxtest::point(model, "Third", 2, 0, 0);
    const std::vector<kx_OBJ> users = fan(model, base, n);
    ASSERT_EQ(int(depsOf(base).size()), n);

    kxw_ResetWorkCounts();
    ASSERT_EQ(kx_ReplaceObject(base, other, KX_REPLACE_NO_CALLBACK), 1);
    EXPECT_LE(kxw_GetWorkCount(KXW_DEPENDENT_ENTRIES), uint64_t(4 * n));
    EXPECT_EQ(depsOf(other), users) << "moved in their order";
    EXPECT_EQ(supsOf(users[17])[0], other);

    int canDelete = 0;
    kxw_ResetWorkCounts();
    ASSERT_EQ(kx_ReplaceObject2(other, third, &canDelete), 1);
    EXPECT_LE(kxw_GetWorkCount(KXW_DEPENDENT_ENTRIES), uint64_t(4 * n));
    EXPECT_EQ(kx_NDependents(other), 0);
    EXPECT_EQ(depsOf(third), users);

    // One from the middle: the others keep their order.
    kx_ObjectDestroy(users[1234]);
    std::vector<kx_OBJ> rest = users;
    rest.erase(rest.begin() + 1234);
    EXPECT_EQ(depsOf(third), rest);

    kxw_ResetWorkCounts();
    for (auto it = rest.rbegin(); it != rest.rend(); ++it)
        kx_ObjectDestroy(*it);
    EXPECT_LE(kxw_GetWorkCount(KXW_DEPENDENT_ENTRIES), uint64_t(4 * n));
    EXPECT_EQ(kx_NDependents(third), 0);
}

// A dependent on one support through several slots leaves it whole.
TEST_F(Graph, DestroyRemovesEveryEntryOfTheDependent) {
    ASSERT_EQ(kx_NDependents(a), 3); // L twice, K once
    kx_ObjectDestroy(s);
    kx_ObjectDestroy(l);
    EXPECT_EQ(depsOf(a), std::vector<kx_OBJ>{k});
}

// A replacer that is itself a dependent of the replacee (a point placed
// relative to it) keeps the replacee: pointing it at itself would close a
// loop. The others move, and the replacee may not be deleted.
TEST_F(Graph, ReplacementByADirectDependentKeepsItsOwnSupport) {
    kx_OBJ r = kxtest::build(model, "R", "RelPoint", {a, 0.0, 0.0, 2.0});
    ASSERT_NE(r, nullptr);
    int canDelete = -1;
    ASSERT_EQ(kx_CanReplace(a, r, &canDelete), 1);
    EXPECT_EQ(canDelete, 0);
    ASSERT_EQ(kx_ReplaceObject2(a, r, &canDelete), 1);
    EXPECT_EQ(canDelete, 0);
    EXPECT_EQ(supsOf(r)[0], a);
    EXPECT_EQ(supsOf(l), (std::vector<kx_OBJ>{kx_DEFAULTOBJECT, r, r}));
    EXPECT_EQ(supsOf(k), (std::vector<kx_OBJ>{kx_DEFAULTOBJECT, r, b}));
    EXPECT_EQ(depsOf(a), (std::vector<kx_OBJ>{r}));
    kxtest::expectLinksConsistent(model);
    double p[3];
    ASSERT_EQ(kx_EvalPoint(e, p), 1); // the bead halfway along K, now from R to B
    EXPECT_DOUBLE_EQ(p[0], 0.5);
    EXPECT_DOUBLE_EQ(p[2], 1.0);
}

// A diamond: S stands on L and K, both on A. The order is that in which a
// depth-first walk over the supports, in slot order, finishes: L before K
// because S names L first, whatever their order in the list (a sort that
// takes ready objects in list order would put K first).
TEST_F(Graph, TopologicalSortOfADiamondFollowsTheSupportSlots) {
    for (const std::vector<kx_OBJ> &in :
         {std::vector<kx_OBJ>{s, k, l, a}, std::vector<kx_OBJ>{s, l, k, a}, std::vector<kx_OBJ>{k, s, a, l}}) {
        SDAH list{0, nullptr};
        for (kx_OBJ o : in)
            kx_AppendToSDAH(&list, o);
        EXPECT_EQ(kx_TopologicalSort(&list), 1);
        const std::vector<kx_OBJ> out(list.data, list.data + list.count);
        kx_RedimSDAH(&list, 0);
        // Started from K when K comes first: A, K, then S's walk gives L, S.
        const std::vector<kx_OBJ> want =
            in[0] == k ? std::vector<kx_OBJ>{a, k, l, s} : std::vector<kx_OBJ>{a, l, k, s};
        EXPECT_EQ(out, want);
    }
}

namespace {

std::string recordText(kx_OBJ o) {
    const int n = kx_GetObjectSyntax(o, -1, nullptr);
    if (n <= 0) return "";
    std::string text(size_t(n), '\0');
    kx_GetObjectSyntax(o, -1, text.data());
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Every type to every type: one sample object of each type found in the
// sweep models is retyped to each type of the table. A change is refused
// (the object keeps its type) or leaves an object that evaluates (possibly
// in error), is written, and reads back as the same record of the new type
// with the same outcome. A record of another class-operations record would
// be read as a record it is not (a frame taken for a formula is written
// from a formula's expression code); a pattern that does not hold the
// object's arguments would be written as a record the reader refuses.
TEST(RetypeSweep, EveryTypeToEveryTypeIsRefusedOrReadsBackTheSame) {
    kx_AccessInit(nullptr);
    std::set<int> sampled;
    int accepted = 0, tried = 0;
    for (const std::string &file : kxtest::sweepModelFiles(KX_SOURCE_DIR, KX_TEST_DATA_DIR)) {
        SCOPED_TRACE(file);
        kx_MODEL m = kxtest::loadSweepModel(file);
        ASSERT_NE(m, nullptr);
        std::vector<kx_OBJ> samples;
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectError(o) == 0 && kx_GetObjectType(o) >= 0 &&
                sampled.insert(kx_GetObjectType(o)).second)
                samples.push_back(o);
        struct Changed {
            std::string name;
            int type, valid, error;
            std::string text;
        };
        std::vector<Changed> changed;
        for (kx_OBJ s : samples) {
            const int from = kx_GetObjectType(s);
            for (int t = 0; t < KX_NTYPES; ++t) {
                if (!kx_GetTypeName(t) || t == from) continue;
                ++tried;
                // Tried on the sample itself: a refusal changes nothing.
                if (kx_SetObjectType(s, t) != 0) {
                    ASSERT_EQ(kx_GetObjectType(s), from)
                        << kx_GetTypeName(from) << " -> " << kx_GetTypeName(t);
                    continue;
                }
                ASSERT_EQ(kx_SetObjectType(s, from), 0)
                    << kx_GetTypeName(t) << " back to " << kx_GetTypeName(from);
                kx_ForceValidTable(s);
                const std::string name = "rt" + std::to_string(accepted++);
                kx_OBJ c = kx_CopyObject(s, name.c_str());
                ASSERT_NE(c, nullptr);
                ASSERT_EQ(kx_SetObjectType(c, t), 0);
                const int valid = kx_ForceValidTable(c);
                changed.push_back({name, t, valid, kx_GetObjectError(c), recordText(c)});
            }
        }
        kx_MODEL back = nullptr;
        kxtest::SaveAndReadBack(m, "retyped.vz2", &back);
        ASSERT_NE(back, nullptr);
        for (const Changed &c : changed) {
            SCOPED_TRACE(c.text);
            kx_OBJ o = kx_GetObjectFromName(back, c.name.c_str());
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(kx_GetObjectType(o), c.type);
            EXPECT_EQ(kx_ForceValidTable(o), c.valid);
            EXPECT_EQ(kx_GetObjectError(o), c.error);
            EXPECT_EQ(recordText(o), c.text);
        }
        kx_DestroyModel(back);
        kx_DestroyModel(m);
    }
    std::printf("retype sweep: %zu sampled types, %d changes tried, %d accepted\n", sampled.size(), tried,
                accepted);
    kx_SetCallback(KXCB_TEMP_FILE_NAME, nullptr);
    kx_AccessDone();
}

} // namespace
