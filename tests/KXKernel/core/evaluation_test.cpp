// Lazy evaluation: objects evaluate once, after their supports, and are
// cleared with everything downstream; division counts; breaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "kxkernel/undo.h"
#include "mesh/mesh_support.h"
#include "support/cyclic_models.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"
#include "support/surface_builders.h"
#include "support/table_states.h"

using kxtest::KernelTest;
using kxtest::MeshLists;

namespace {

std::map<kx_OBJ, int> &evaluations() {
    static std::map<kx_OBJ, int> m;
    return m;
}

std::vector<kx_OBJ> &evaluationOrder() {
    static std::vector<kx_OBJ> v;
    return v;
}

std::vector<kx_OBJ> &errorReports() {
    static std::vector<kx_OBJ> v;
    return v;
}

class Evaluation : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        evaluations().clear();
        evaluationOrder().clear();
        errorReports().clear();
        kx_SetCallback(KXCB_OBJECT_EVALUATED, [](void *arg) {
            kx_OBJ o = static_cast<KXEvaluatedNote *>(arg)->object;
            evaluations()[o]++;
            evaluationOrder().push_back(o);
        });
        kx_SetCallback(KXCB_OBJECT_ERROR,
                       [](void *arg) { errorReports().push_back(static_cast<kx_OBJ>(arg)); });
    }

    // A Formula over the given arguments with the given postfix code.
    kx_OBJ formula(const char *name, std::vector<kxtest::Arg> args, std::vector<uint8_t> code) {
        kx_OBJ f = kxtest::build(model, name, "Formula", args);
        EXPECT_NE(f, nullptr);
        s_UnitDimensions none{};
        EXPECT_EQ(kx_SetFormulaCode(f, code.data(), int(code.size()), none), 0);
        return f;
    }
};

TEST_F(Evaluation, ValidObjectsAreNeverEvaluatedAgain) {
    kx_OBJ v = kxtest::build(model, "v", "Variable", {2.0, 0.0, 10.0});
    kx_OBJ f = formula("f", {v, 3.0}, {0, 1, KXFC_ADD});
    kx_OBJ g = formula("g", {f, 2.0}, {0, 1, KXFC_MUL});
    ASSERT_EQ(kx_ForceValidTable(g), 1);
    double x = 0;
    ASSERT_EQ(kx_GetRealValue(g, &x), 1);
    kx_GetRealValue(g, &x);
    EXPECT_DOUBLE_EQ(x, 10.0);
    const int first = evaluations()[g];
    EXPECT_EQ(first, 1);
    // Supports finish evaluating before the objects built on them.
    EXPECT_EQ(evaluationOrder(), (std::vector<kx_OBJ>{v, f, g}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(kx_ForceValidTable(g), 1);
    EXPECT_EQ(evaluations()[g], 1);
    EXPECT_EQ(evaluations()[f], 1);
    EXPECT_EQ(evaluations()[v], 1);

    // Changing the Variable clears exactly what depends on it.
    kx_OBJ other = kxtest::build(model, "w", "Variable", {1.0, 0.0, 10.0});
    ASSERT_EQ(kx_ForceValidTable(other), 1);
    ASSERT_EQ(kx_SetObjectReal(v, 0, 4.0), 0);
    kx_InvalidateObjectAndDependencies(v);
    EXPECT_EQ(kx_GetObjectValid(v), 0);
    EXPECT_EQ(kx_GetObjectValid(f), 0);
    EXPECT_EQ(kx_GetObjectValid(g), 0);
    EXPECT_EQ(kx_GetObjectValid(other), 1);
    ASSERT_EQ(kx_ForceValidTable(g), 1);
    kx_GetRealValue(g, &x);
    EXPECT_DOUBLE_EQ(x, 14.0);
    EXPECT_EQ(evaluations()[g], 2);
    EXPECT_EQ(evaluations()[other], 1);
}

TEST_F(Evaluation, CyclesAreRefusedAndNothingBecomesValid) {
    // Formulas over each other, as a model file may hold them.
    kx_MODEL cyc = kxtest::readRecords("Formula f1 / { f2 + 1 } ;\nFormula f2 / { f1 + 1 } ;\n");
    ASSERT_NE(cyc, nullptr);
    kx_OBJ f1 = kx_GetObjectFromName(cyc, "f1"), f2 = kx_GetObjectFromName(cyc, "f2");
    ASSERT_TRUE(f1 && f2);
    ASSERT_EQ(kx_IsSupport(f1, f2), 1);
    EXPECT_EQ(kx_ForceValidTable(f1), 0);
    EXPECT_EQ(kx_GetObjectValid(f1), 0);
    EXPECT_EQ(kx_GetObjectValid(f2), 0);
    int cycle = 0;
    SDAH all{0, nullptr};
    kx_AppendToSDAH(&all, f1);
    kx_AppendToSDAH(&all, f2);
    kx_CleanSupports(&all);
    EXPECT_EQ(kx_TouchSupports(f1, &cycle), 1);
    // Invalidating a cycle ends.
    kx_InvalidateObjectAndDependencies(f1);
    kx_RedimSDAH(&all, 0);
    kx_DestroyModel(cyc);
}

TEST_F(Evaluation, ObjectsInErrorAreNotEvaluatedAndUnservedTypesFailHonestly) {
    kx_OBJ v = kxtest::build(model, "v", "Variable", {2.0, 0.0, 10.0});
    kx_SetObjectError(v, 192);
    evaluations().clear();
    EXPECT_EQ(kx_ForceValidTable(v), 0);
    EXPECT_EQ(evaluations().count(v), 0u);

    // An object that cannot be evaluated (a poly surface without pieces)
    // reports error 109 and the host still hears of the attempt.
    kx_OBJ l = kxtest::build(model, "l", "PolySurf", {}, {4, 1, 4, 1, 0});
    EXPECT_EQ(kx_ForceValidTable(l), 0);
    EXPECT_EQ(kx_GetObjectError(l), KX_ERR_PROGRAM_MATH);
    EXPECT_EQ(evaluations()[l], 1);
    int n = 0, m = 0;
    EXPECT_EQ(kx_GetSurfaceTable(l, &n, &m), nullptr);
    EXPECT_EQ(n, 0);
    // Invalidation clears an evaluation error (not a syntax error).
    kx_InvalidateObject(l);
    EXPECT_EQ(kx_GetObjectError(l), 0);
    kx_SetObjectError(l, 50);
    kx_InvalidateObject(l);
    EXPECT_EQ(kx_GetObjectError(l), KX_ERR_TAG_COLON_MISSING);
}

TEST_F(Evaluation, InvalidationClearsDependentsBeforeTheirSupports) {
    kx_OBJ a = kxtest::point(model, "A");
    kx_OBJ b = kxtest::build(model, "B", "Line", {kx_DEFAULTOBJECT, a, a}, {1, 1});
    kx_OBJ c = kxtest::build(model, "C", "AbsBead", {b, 0.5});
    kx_OBJ unrelated = kxtest::point(model, "U");
    for (kx_OBJ o : {a, b, c, unrelated})
        kx_SetObjectError(o, 192);
    errorReports().clear();
    kx_InvalidateObjectAndDependencies(a);
    EXPECT_EQ(errorReports(), (std::vector<kx_OBJ>{c, b, a}));
    EXPECT_EQ(kx_GetObjectError(unrelated), KX_ERR_SUPPORT_IN_ERROR);
}

// An LSObject is made valid as the item of its list that it selects; a
// selection past the end of the list makes nothing valid.
TEST_F(Evaluation, AnLSObjectIsValidAsTheItemItSelects) {
    kx_OBJ a = kxtest::point(model, "a", 1, 0, 0), b = kxtest::point(model, "b", 2, 0, 0);
    kx_OBJ list = kxtest::build(model, "List", "ObjectList", {a, b}, {}, {2});
    kx_OBJ second = kxtest::build(model, "Second", "LSObject", {list, 2.0});
    kx_OBJ far = kxtest::build(model, "Far", "LSObject", {list, 7.0});
    ASSERT_TRUE(list && second && far);
    EXPECT_EQ(kx_ForceValidTable(second), 1);
    EXPECT_EQ(kx_GetObjectValid(b), 1);
    EXPECT_EQ(kx_GetObjectValid(a), 0);
    EXPECT_EQ(kx_ForceValidTable(far), 0);
}

// Invalidating a SolveSet clears the objects it varies (its first supports)
// with everything downstream of them, but not its other supports.
TEST_F(Evaluation, InvalidatingASolveSetClearsTheObjectsItVaries) {
    kx_OBJ v = kxtest::build(model, "v", "Variable", {1.0, 0.0, 10.0});
    kx_OBJ t = kxtest::build(model, "t", "Variable", {2.0, 0.0, 10.0});
    kx_OBJ f = formula("f", {v, v}, {0, 1, KXFC_MUL});
    kx_OBJ s = kxtest::build(model, "S", "SolveSet", {0.0, v, f, t}, {0, 1}, {3});
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(kx_NFreeObjects(s), 1);
    for (kx_OBJ o : {v, t, f, s})
        kx_SetObjectError(o, 192);
    errorReports().clear();
    kx_InvalidateObjectAndDependencies(s);
    EXPECT_EQ(errorReports(), (std::vector<kx_OBJ>{f, v, s}));
    EXPECT_EQ(kx_GetObjectError(t), KX_ERR_SUPPORT_IN_ERROR);
}

// Points that rest on each other: the first request fails and leaves
// neither valid, although each evaluator on its own would succeed.
TEST_F(Evaluation, PointsThatRestOnEachOtherNeverBecomeValid) {
    kx_MODEL cyc = kxtest::readRecords("AbsPoint A 1 1 / 1 2 3 ;\nRelPoint P 1 1 / Q 1 0 0 ;\n"
                                       "RelPoint Q 1 1 / P 0 1 0 ;\n");
    ASSERT_NE(cyc, nullptr);
    kx_OBJ p = kx_GetObjectFromName(cyc, "P"), q = kx_GetObjectFromName(cyc, "Q");
    ASSERT_TRUE(p && q);
    EXPECT_EQ(kx_ForceValidTable(p), 0);
    EXPECT_EQ(kx_GetObjectValid(p), 0);
    EXPECT_EQ(kx_GetObjectValid(q), 0);
    kx_DestroyModel(cyc);
}

// A chain of hosts: two lines on their points, a bead on the first line, a
// ruled surface between the lines and a magnet on it. Clearing at one link
// clears what lies downstream of it and nothing else; an object asked
// before its supports evaluates them first; a destroyed support fails its
// dependents; an undone change brings back the values it replaced.
TEST_F(Evaluation, HostChainsClearFromTheChangedLinkOnly) {
    kx_UndoEnable(1);
    kx_DestroyModel(model);
    model = kxtest::readText("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                             "AbsPoint p1 1 1 / 0 0 0 ;\nAbsPoint p2 1 1 / 2 0 0 ;\n"
                             "AbsPoint p3 1 1 / 0 1 1 ;\nAbsPoint p4 1 1 / 2 1 1 ;\n"
                             "Line l1 1 1 10x1 / * p1 p2 ;\nLine l2 1 1 10x1 / * p3 p4 ;\n"
                             "AbsBead bd 1 1 / l1 0.25 ;\n"
                             "RuledSurf rs 2 1 10x1 10x1 0 / * l1 l2 ;\n"
                             "AbsMagnet mg 1 1 / rs 0.5 0.5 ;\nEndModel;\n");
    ASSERT_NE(model, nullptr);
    auto o = [&](const char *n) { return kx_GetObjectFromName(model, n); };
    auto at = [&](const char *n) {
        std::array<double, 3> x{NAN, NAN, NAN};
        EXPECT_EQ(kx_EvalPoint(o(n), x.data()), 1) << n;
        return x;
    };
    auto valid = [&]() {
        std::string v;
        for (const char *n : {"p1", "p2", "p3", "p4", "l1", "l2", "bd", "rs", "mg"})
            if (kx_GetObjectValid(o(n))) v += std::string(v.empty() ? "" : " ") + n;
        return v;
    };
    kx_InvalidateAllObjects(model);
    evaluationOrder().clear();
    // The magnet asked first: every support is done before its user.
    ASSERT_EQ(kx_ForceValidTable(o("mg")), 1);
    const std::vector<kx_OBJ> &ord = evaluationOrder();
    auto pos = [&](const char *n) { return std::find(ord.begin(), ord.end(), o(n)) - ord.begin(); };
    for (auto [sup, user] : std::vector<std::pair<const char *, const char *>>{
             {"p1", "l1"}, {"p2", "l1"}, {"p3", "l2"}, {"l1", "rs"}, {"l2", "rs"}, {"rs", "mg"}})
        EXPECT_LT(pos(sup), pos(user)) << sup << " before " << user;
    EXPECT_EQ(pos("bd"), std::ptrdiff_t(ord.size())); // not asked, not evaluated
    ASSERT_EQ(kx_ForceValidTable(o("bd")), 1);
    EXPECT_EQ(at("bd"), (std::array<double, 3>{0.5, 0, 0}));
    EXPECT_EQ(at("mg"), (std::array<double, 3>{1, 0.5, 0.5}));

    // Cleared at the second line: its surface and magnet go, the first
    // line's branch stays.
    kx_InvalidateObjectAndDependencies(o("l2"));
    EXPECT_EQ(valid(), "p1 p2 p3 p4 l1 bd");
    ASSERT_EQ(kx_ForceValidTable(o("mg")), 1);
    // Cleared at a point of the first line: the bead goes as well.
    kx_InvalidateObjectAndDependencies(o("p2"));
    EXPECT_EQ(valid(), "p1 p3 p4 l2");
    // Cleared at the magnet: only the magnet.
    ASSERT_EQ(kx_ForceValidTable(o("mg")), 1);
    ASSERT_EQ(kx_ForceValidTable(o("bd")), 1);
    kx_InvalidateObjectAndDependencies(o("mg"));
    EXPECT_EQ(valid(), "p1 p2 p3 p4 l1 l2 bd rs");

    // A change undone: the end of the first line moves to x = 4, the bead
    // and magnet follow; undone, they are back and the other branch was
    // never evaluated again.
    ASSERT_EQ(kx_ForceValidTable(o("mg")), 1);
    evaluations().clear();
    int id = 0;
    ASSERT_TRUE(kx_UndoStartTransaction(model, "move", 4, 0, &id));
    ASSERT_EQ(kx_SetObjectReal(o("p2"), 0, 4.0), 0);
    kx_InvalidateObjectAndDependencies(o("p2"));
    ASSERT_EQ(kx_UndoEndTransaction(model, id), 1);
    EXPECT_EQ(at("bd"), (std::array<double, 3>{1, 0, 0}));
    EXPECT_EQ(at("mg"), (std::array<double, 3>{1.5, 0.5, 0.5}));
    ASSERT_EQ(kx_Undo(model), 1);
    EXPECT_EQ(at("bd"), (std::array<double, 3>{0.5, 0, 0}));
    EXPECT_EQ(at("mg"), (std::array<double, 3>{1, 0.5, 0.5}));
    EXPECT_EQ(at("p2"), (std::array<double, 3>{2, 0, 0}));
    for (const char *n : {"p3", "p4", "l2"})
        EXPECT_EQ(evaluations().count(o(n)), 0u) << n;

    // The first line's place taken by a line 2 higher: the bead, the
    // surface and the magnet follow it at once.
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "AbsPoint q1 1 1 / 0 0 2 ;", nullptr), nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "AbsPoint q2 1 1 / 2 0 2 ;", nullptr), nullptr);
    kx_OBJ l3 = kx_CreateObjectFromSyntax(model, "Line l3 1 1 10x1 / * q1 q2 ;", nullptr);
    ASSERT_NE(l3, nullptr);
    ASSERT_EQ(kx_ForceValidTable(o("mg")), 1);
    ASSERT_EQ(kx_ForceValidTable(o("bd")), 1);
    int canDelete = 0;
    ASSERT_EQ(kx_ReplaceObject2(o("l1"), l3, &canDelete), 1);
    EXPECT_EQ(at("bd"), (std::array<double, 3>{0.5, 0, 2}));
    EXPECT_EQ(at("mg"), (std::array<double, 3>{1, 0.5, 1.5}));
    kx_OBJ host = nullptr;
    ASSERT_EQ(kx_GetObjectUnrealSup(o("bd"), 0, &host), 0);
    EXPECT_EQ(host, l3);

    // The second line destroyed: the surface and the magnet on it fail, the
    // bead on the first line does not.
    kx_ObjectDestroy(o("l2"));
    kx_InvalidateAllObjects(model);
    EXPECT_EQ(kx_ForceValidTable(o("mg")), 0);
    EXPECT_EQ(kx_GetObjectValid(o("rs")), 0);
    EXPECT_NE(kx_GetObjectError(o("rs")), 0);
    EXPECT_EQ(kx_ForceValidTable(o("bd")), 1);
    kx_UndoEnable(0);
}

// A procedural curve traces a point set off from a bead that slides along a
// line, the graph driving the offset's first real: at t the bead is at
// L(t) and the point at L(t) + (t, 0.5, 0.5). Each evaluation takes its
// drivers afresh, so a moved line end moves the curve; the bead and the
// point it drives are left as they stood. A poly curve cleared and evaluated again
// gives the same table bits.
TEST_F(Evaluation, ProceduralAndPolyCurvesFollowTheirSupportsAfterClearing) {
    kx_DestroyModel(model);
    model = kxtest::readText("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                             "AbsPoint L0 1 1 / 0 0 0 ;\nAbsPoint L1 1 1 / 4 1 0 ;\n"
                             "AbsPoint L2 1 1 / 4 3 0 ;\n"
                             "Line L 1 1 8x1 / * L0 L1 ;\nLine M 1 1 8x1 / * L1 L2 ;\n"
                             "AbsBead Bd 1 1 / L 0.2 ;\nRelPoint Rp 1 1 / Bd 0 0.5 0.5 ;\n"
                             "BGraph G\n    A:KXKListCount(1)\n    A:KXKListSize0(2) / 1\n    { 0 1 } ;\n"
                             "ProcCurve PC 1 1 8x1 / * Rp { Bd G } ;\n"
                             "PolyCurve PL 1 1 8x2 / * { L 0.3 M 1 } ;\nEndModel;\n");
    ASSERT_NE(model, nullptr);
    auto o = [&](const char *n) { return kx_GetObjectFromName(model, n); };
    auto table = [&](const char *n) {
        s_Array a;
        kx_InitializeArray(&a, kx_ARRAY_DOUBLE);
        int nu = 0, nv = 0;
        std::vector<double> v;
        if (kx_GetFromTable(o(n), &nu, &nv, 0, 3, &a) == 1)
            for (int i = 0; i <= nu; ++i)
                for (int c = 1; c <= 3; ++c)
                    v.push_back(kx::A3(&a, i, 0, c));
        kx_Redim(&a, 0);
        return v;
    };
    auto expectShiftedLine = [&](double x1, double y1) {
        const std::vector<double> v = table("PC");
        ASSERT_EQ(v.size(), 27u);
        for (int i = 0; i <= 8; ++i) {
            const double t = i / 8.0;
            EXPECT_NEAR(v[3 * i], (x1 + 1) * t, 1e-9) << i;
            EXPECT_NEAR(v[3 * i + 1], y1 * t + 0.5, 1e-9) << i;
            EXPECT_NEAR(v[3 * i + 2], 0.5, 1e-9) << i;
        }
    };
    expectShiftedLine(4, 1);
    double bd[3] = {0, 0, 0};
    ASSERT_EQ(kx_EvalPoint(o("Bd"), bd), 1);
    EXPECT_NEAR(bd[0], 0.8, 1e-12);
    EXPECT_NEAR(bd[1], 0.2, 1e-12);
    double rp[3] = {0, 0, 0};
    ASSERT_EQ(kx_EvalPoint(o("Rp"), rp), 1);
    EXPECT_NEAR(rp[0], 0.8, 1e-12);
    EXPECT_NEAR(rp[1], 0.7, 1e-12);
    EXPECT_NEAR(rp[2], 0.5, 1e-12);

    const std::vector<double> poly = table("PL");
    ASSERT_EQ(poly.size(), 51u);
    ASSERT_EQ(kx_NumCurveBreaks(o("PL"), -1), 1);
    kx_InvalidateObject(o("PL"));
    kx_InvalidateObject(o("PC"));
    EXPECT_EQ(table("PL"), poly);
    EXPECT_EQ(kx_NumCurveBreaks(o("PL"), -1), 1);

    ASSERT_EQ(kx_SetObjectReal(o("L1"), 0, 2.0), 0);
    kx_InvalidateObjectAndDependencies(o("L1"));
    expectShiftedLine(2, 1);
    ASSERT_EQ(kx_EvalPoint(o("Bd"), bd), 1);
    EXPECT_NEAR(bd[0], 0.4, 1e-12);
    // The poly curve's first piece now ends at (2, 1, 0), reached at 0.3.
    const std::vector<double> moved = table("PL");
    ASSERT_EQ(moved.size(), 51u);
    // Row 0.3 x 16 = 4.8 is not a node; node 4 (t = 0.25) lies on the first
    // piece at 0.25 / 0.3 of it.
    EXPECT_NEAR(moved[3 * 4], 2 * 0.25 / 0.3, 1e-9);
    EXPECT_NEAR(moved[3 * 4 + 1], 1 * 0.25 / 0.3, 1e-9);
    EXPECT_NEAR(moved[3 * 16], 4, 1e-9);
    EXPECT_NEAR(moved[3 * 16 + 1], 3, 1e-9);
}

// Breaks of B-spline curves of degree 1: a corner at the middle of a
// polygon through (0,0,0), (1,0,0), (1,2,0) is a break of order 1 with the
// two chord slopes 2 (1,0,0) and 2 (0,2,0) on its sides; the same polygon
// straightened keeps its break at order 2 (the slopes agree).
TEST_F(Evaluation, BSplineCornersAreOrder1BreaksWithTheirChordSlopes) {
    kx_DestroyModel(model);
    model = kxtest::readText("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                             "AbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 1 0 0 ;\n"
                             "AbsPoint c 1 1 / 1 2 0 ;\nAbsPoint d 1 1 / 2 0 0 ;\n"
                             "BCurve bent 1 1 8x1 / * 1 { a b c } ;\n"
                             "BCurve flat 1 1 8x1 / * 1 { a b d } ;\nEndModel;\n");
    ASSERT_NE(model, nullptr);
    kx_OBJ bent = kx_GetObjectFromName(model, "bent"), flat = kx_GetObjectFromName(model, "flat");
    ASSERT_EQ(kx_ForceValidTable(bent), 1) << kx_GetObjectError(bent);
    ASSERT_EQ(kx_NumCurveBreaks(bent, -1), 1);
    const s_Break *b = kx_GetCurveBreak(bent, -1, 1);
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(b->t, 0.5, 1e-15);
    EXPECT_EQ(b->order, 1);
    const double left[3] = {2, 0, 0}, right[3] = {0, 4, 0}, at[3] = {1, 0, 0};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(b->left[c], left[c], 1e-9) << c;
        EXPECT_NEAR(b->right[c], right[c], 1e-9) << c;
        EXPECT_NEAR(b->value[c], at[c], 1e-12) << c;
    }
    EXPECT_EQ(kx_NumCurveBreaks(bent, 0), 0);
    EXPECT_EQ(kx_NumCurveBreaks(bent, 1), 1);
    ASSERT_EQ(kx_NumCurveBreaks(flat, -1), 1);
    EXPECT_EQ(kx_GetCurveBreak(flat, -1, 1)->order, 2);
    EXPECT_EQ(kx_NumCurveBreaks(flat, 1), 0);
    EXPECT_EQ(kx_GetCurveBreak(flat, 1, 1), nullptr);
}

TEST_F(Evaluation, DivisionCountsAndTheirErrors) {
    kx_OBJ p = kxtest::point(model, "p");
    int n = -1;
    EXPECT_EQ(kx_CurvDivn(p, 1, &n), 1);
    EXPECT_EQ(n, 0);
    kx_OBJ l = kxtest::build(model, "l", "Line", {kx_DEFAULTOBJECT, p, p}, {4, 2});
    kx_SetModelDivMult(model, 2);
    EXPECT_EQ(kx_CurvDivn(l, 1, &n), 1);
    EXPECT_EQ(n, 16);
    EXPECT_EQ(kx_CurvDivn(l, 0, &n), 1);
    EXPECT_EQ(n, 8);
    kx_OBJ tab = kxtest::build(model, "t", "TabCurve", {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT}, {4, 2, 1});
    EXPECT_EQ(kx_CurvDivn(tab, 1, &n), 1);
    EXPECT_EQ(n, 8);
    kx_OBJ z = kxtest::build(model, "z", "Line", {kx_DEFAULTOBJECT, p, p}, {0, 2});
    EXPECT_EQ(kx_CurvDivn(z, 1, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(kx_GetObjectError(z), KX_ERR_ZERO_CURVE_DIVISIONS);
    EXPECT_EQ(kx_CurvDivn(kx_GetObjectFromName(model, "p"), 0, nullptr), 1);

    int d[7];
    kx_OBJ s = kxtest::build(model, "s", "RevSurf", {}, {0, 1, 1, 0, 0});
    EXPECT_EQ(kx_SurfDivn(s, 1, &d[0], &d[1], &d[2], &d[3], &d[4]), 0);
    EXPECT_EQ(kx_GetObjectError(s), KX_ERR_ZERO_V_DIVISIONS);
    kx_OBJ s2 = kxtest::build(model, "s2", "RevSurf", {}, {0, 1, 1, 1, 1});
    EXPECT_EQ(kx_SurfDivn(s2, 1, &d[0], &d[1], &d[2], &d[3], &d[4]), 0);
    EXPECT_EQ(kx_GetObjectError(s2), KX_ERR_ZERO_U_DIVISIONS);
    kx_OBJ s3 = kxtest::build(model, "s3", "RevSurf", {}, {3, 2, 5, 4, 1});
    EXPECT_EQ(kx_SurfDivn(s3, 1, &d[0], &d[1], &d[2], &d[3], &d[4]), 1);
    EXPECT_EQ(d[1], 4);
    EXPECT_EQ(d[3], 8);
    EXPECT_EQ(d[4], 1);
    // A list selection answers with the divisions of the surface it picks;
    // a pick that is no surface is the selection's error 163.
    kx_OBJ slist = kxtest::build(model, "slist", "ObjectList", {p, s3}, {}, {2});
    kx_OBJ pickS = kxtest::build(model, "pickS", "LSObject", {slist, 2.0});
    kx_OBJ pickP = kxtest::build(model, "pickP", "LSObject", {slist, 1.0});
    ASSERT_TRUE(slist && pickS && pickP);
    EXPECT_EQ(kx_SurfDivn(pickS, 1, &d[0], &d[1], &d[2], &d[3], &d[4]), 1);
    EXPECT_EQ((std::vector<int>{d[0], d[1], d[2], d[3], d[4]}), (std::vector<int>{3, 4, 5, 8, 1}));
    EXPECT_EQ(kx_SurfDivn(pickP, 1, &d[0], &d[1], &d[2], &d[3], &d[4]), 0);
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(kx_GetObjectError(pickP), KX_ERR_LIST_SELECTION_WRONG_CLASS);
    // A pick that selects a pick is followed to the surface at its end.
    kx_OBJ picks = kxtest::build(model, "picks", "ObjectList", {pickS, s2}, {}, {2});
    kx_OBJ chain = kxtest::build(model, "chain", "LSObject", {picks, 1.0});
    ASSERT_TRUE(picks && chain);
    EXPECT_EQ(kx_SurfDivn(chain, 0, &d[0], &d[1], &d[2], &d[3], &d[4]), 1);
    EXPECT_EQ((std::vector<int>{d[0], d[1], d[2], d[3], d[4]}), (std::vector<int>{3, 2, 5, 4, 1}));

    struct {
        std::vector<int32_t> ints;
        int code;
    } solids[] = {{{0, 1, 1, 1, 1, 1, 0}, 260}, {{1, 1, 1, 0, 1, 1, 0}, 261}, {{1, 1, 1, 1, 0, 1, 0}, 262}};
    int k = 0;
    for (auto &c : solids) {
        char name[16];
        std::snprintf(name, sizeof name, "so%d", k++);
        kx_OBJ so = kxtest::build(model, name, "RuledSolid", {}, c.ints);
        EXPECT_EQ(kx_SolidDivn(so, 1, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6]), 0);
        EXPECT_EQ(kx_GetObjectError(so), c.code);
    }
    kx_OBJ so = kxtest::build(model, "sok", "RuledSolid", {}, {1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(kx_SolidDivn(so, 1, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6]), 1);
    EXPECT_EQ(d[5], 12);
    EXPECT_EQ(d[6], 7);
    EXPECT_DOUBLE_EQ(kx_GetObjectTableSizeMb(l), 2 * (4 * 2 + 3) * 2 * 3 * 8.0 / 1048576.0);
}

TEST_F(Evaluation, BreakListsStayOrderedAndFreeOfNearDuplicates) {
    kx_OBJ c = kxtest::build(model, "c", "BCurve", {kx_DEFAULTOBJECT}, {1, 1, 2});
    s_Break b{};
    b.dim = 3;
    b.order = 2;
    b.t = 0.5;
    EXPECT_EQ(kx_AppendCurveBreak(c, &b), 1);
    b.t = 0.5 + 1e-9;
    EXPECT_EQ(kx_AppendCurveBreak(c, &b), 0);
    b.t = 0.5 + 2e-8;
    EXPECT_EQ(kx_AppendCurveBreak(c, &b), 1);
    b.t = 0.999999995;
    EXPECT_EQ(kx_AppendCurveBreak(c, &b), 0);
    b.t = 5e-9;
    EXPECT_EQ(kx_AddCvSnBreak(c, &b, 0), 0);
    EXPECT_EQ(kx_NumCurveBreaks(c, -1), 2);

    b.t = 0.25;
    b.order = 1;
    kx_AddCvSnBreak(c, &b, 0); // inserted first
    b.t = 0.5 + 5e-9;
    b.order = 3;
    kx_AddCvSnBreak(c, &b, 0); // near 0.5, higher order: no change
    EXPECT_EQ(kx_NumCurveBreaks(c, -1), 3);
    EXPECT_EQ(kx_GetCurveBreak(c, -1, 2)->order, 2);
    b.order = 0;
    kx_AddCvSnBreak(c, &b, 0); // near 0.5, lower order: takes the record
    EXPECT_EQ(kx_NumCurveBreaks(c, -1), 3);
    EXPECT_EQ(kx_GetCurveBreak(c, -1, 2)->order, 0);
    EXPECT_DOUBLE_EQ(kx_GetCurveBreak(c, -1, 1)->t, 0.25);
    EXPECT_EQ(kx_NumCurveBreaks(c, 1), 2);
    EXPECT_EQ(kx_GetCurveBreak(c, 1, 3), nullptr);
    EXPECT_EQ(kx_NumCurveBreaks(kx_DEFAULTOBJECT, -1), 0);
    EXPECT_EQ(kx_NumSnakeBreaks(c, -1), 0);

    kx_OBJ s = kxtest::build(model, "s", "RevSurf", {}, {1, 1, 1, 1, 0});
    s_BreakLine bl{0.4, 2};
    EXPECT_EQ(kx_AddSurfBreak(s, 1, &bl), 1);
    bl = {0.4 + 5e-9, 1};
    kx_AddSurfBreak(s, 1, &bl);
    bl = {0.4 + 5e-9, 3};
    kx_AddSurfBreak(s, 1, &bl);
    EXPECT_EQ(kx_NumSurfBreaks(s, 1, -1), 1);
    EXPECT_EQ(kx_GetSurfBreak(s, 1, -1, 1)->order, 1);
    EXPECT_EQ(kx_NumSurfBreaks(s, 2, -1), 0);
    double t = 0.41;
    EXPECT_EQ(kx_IsOnSurfaceBreakline(s, &t, 1, -1, 0.0), 0);
    EXPECT_EQ(kx_IsOnSurfaceBreakline(s, &t, 1, -1, 0.02), 1);
    EXPECT_DOUBLE_EQ(t, 0.4);

    SDAF params{0, nullptr};
    SDAI orders{0, nullptr};
    kx_InsertBreakParam(&params, &orders, 0.5, 2, 1e-6);
    kx_InsertBreakParam(&params, &orders, 0.2, 1, 1e-6);
    kx_InsertBreakParam(&params, &orders, 0.5 + 1e-7, 0, 1e-6);
    EXPECT_EQ(kx_InsertBreakParam(&params, &orders, 1e-7, 0, 1e-6), 0);
    EXPECT_EQ(kx_InsertBreakParam(&params, &orders, 1 - 1e-7, 0, 1e-6), 0); // within tol of the end
    ASSERT_EQ(params.count, 2);
    EXPECT_DOUBLE_EQ(params.data[0], 0.2);
    EXPECT_EQ(orders.data[1], 0);
    s_Array sp, tb;
    kx_InitializeArray(&sp, 1);
    kx_InitializeArray(&tb, 1);
    EXPECT_EQ(kx_MakeBreakSampleParams(&params, 1e-6, 3, &sp, &tb), 2);
    EXPECT_DOUBLE_EQ(kx::A1(&sp, 4), 0.5 - 1e-6);
    EXPECT_DOUBLE_EQ(kx::A1(&sp, 5), 0.5);
    kx_Redim(&sp, 0);
    kx_Redim(&tb, 0);
    kx_RedimSDAF(&params, 0);
    kx_RedimSDAI(&orders, 0);
}

} // namespace

namespace {

// Hermite rows of a curve between two parameters: grid rows, and one or
// two rows per break.
TEST_F(Evaluation, CurveHermiteTableRows) {
    kx_OBJ a = kxtest::point(model, "a", 0, 0, 0);
    kx_OBJ b = kxtest::point(model, "b", 10, 0, 0);
    kx_OBJ l = kxtest::build(model, "l", "Line", {kx_DEFAULTOBJECT, a, b}, {10, 1});
    ASSERT_EQ(kx_ForceValidTable(l), 1);
    s_Array p, v;
    kx_InitializeArray(&p, 1);
    kx_InitializeArray(&v, 1);
    ASSERT_EQ(kx_GetCurveSnakeHermiteTable(l, 0.35, 0.36, 0, 1, &p, &v), 1);
    EXPECT_EQ(kx_UBound(&p, 1), 1);
    EXPECT_DOUBLE_EQ(kx::A3(&v, 1, 0, 1), 3.6);
    ASSERT_EQ(kx_GetCurveSnakeHermiteTable(l, 0.0, 1.0, 0, 1, &p, &v), 1);
    EXPECT_EQ(kx_UBound(&p, 1), 10); // 11 rows
    s_Break br{};
    br.dim = 3;
    br.order = 1;
    br.t = 0.5;
    br.value[0] = 5;
    ASSERT_EQ(kx_AddCvSnBreak(l, &br, 0), 1);
    ASSERT_EQ(kx_GetCurveSnakeHermiteTable(l, 0.0, 1.0, 0, 1, &p, &v), 1);
    EXPECT_EQ(kx_UBound(&p, 1), 11); // a break on a grid value adds one row
    EXPECT_DOUBLE_EQ(kx::A1(&p, 5), 0.5);
    EXPECT_DOUBLE_EQ(kx::A1(&p, 6), 0.5);
    br.t = 0.55;
    ASSERT_EQ(kx_AddCvSnBreak(l, &br, 0), 1);
    ASSERT_EQ(kx_GetCurveSnakeHermiteTable(l, 0.0, 1.0, 0, 1, &p, &v), 1);
    EXPECT_EQ(kx_UBound(&p, 1), 13); // one between grid values adds two
    // Reversed: parameters run backwards and first derivatives change sign.
    ASSERT_EQ(kx_GetCurveSnakeHermiteTable(l, 0.36, 0.35, 0, 1, &p, &v), 1);
    EXPECT_DOUBLE_EQ(kx::A1(&p, 0), 0.36);
    EXPECT_DOUBLE_EQ(kx::A3(&v, 0, 1, 1), -10.0);
    // Equal ends are not reversed: the derivative keeps its sign.
    ASSERT_EQ(kx_GetCurveSnakeHermiteTable(l, 0.35, 0.35, 0, 1, &p, &v), 1);
    EXPECT_DOUBLE_EQ(kx::A3(&v, 0, 0, 1), 3.5);
    EXPECT_DOUBLE_EQ(kx::A3(&v, 0, 1, 1), 10.0);
    // With 100 intervals n * t lands a hair off the grid node it names (100
    // * 0.57 is 56.99999999999999, 100 * 0.07 is 7.000000000000001): the
    // node is the end row itself, never a second row of the same parameter.
    // Ends on nodes k0 and k1 give k1 - k0 + 1 rows.
    kx_OBJ fine = kxtest::build(model, "fine", "Line", {kx_DEFAULTOBJECT, a, b}, {100, 1});
    ASSERT_EQ(kx_ForceValidTable(fine), 1);
    struct {
        double t0, t1;
        int rows;
    } ends[] = {{0.57, 0.9, 34}, {0.02, 0.07, 6}, {0.29, 0.58, 30}, {0.07, 0.14, 8}, {0.14, 0.07, 8}};
    for (const auto &c : ends) {
        SCOPED_TRACE(std::to_string(c.t0) + " to " + std::to_string(c.t1));
        ASSERT_EQ(kx_GetCurveSnakeHermiteTable(fine, c.t0, c.t1, 0, 1, &p, &v), 1);
        EXPECT_EQ(kx_UBound(&p, 1) + 1, c.rows);
        const double dir = c.t1 > c.t0 ? 1.0 : -1.0;
        for (int r = 1; r <= kx_UBound(&p, 1); ++r) EXPECT_GT(dir * (kx::A1(&p, r) - kx::A1(&p, r - 1)), 0.0) << r;
        EXPECT_EQ(kx::A1(&p, 0), c.t0);
        EXPECT_EQ(kx::A1(&p, kx_UBound(&p, 1)), c.t1);
    }
    kx_Redim(&p, 0);
    kx_Redim(&v, 0);
}

} // namespace

namespace {

// Table interpolation of a line from (0, 0, 0) to (1, 2, 0) in 10
// intervals: linear in the table (extrapolated past its last row) with a
// three-point derivative; parameters beyond one step and a thousandth past
// either end are refused unless any range is allowed.
TEST_F(Evaluation, TableInterpolationOfCurvesAndPoints) {
    kx_SetCallback(KXCB_ASSERTION, [](void *) {});
    kx_OBJ a = kxtest::point(model, "A", 0, 0, 0), b = kxtest::point(model, "B", 1, 2, 0);
    kx_OBJ l = kxtest::build(model, "L", "Line", {kx_DEFAULTOBJECT, a, b}, {10, 1});
    kx::ScopedArray params(kx_ARRAY_REAL), out(kx_ARRAY_REAL);
    kx_Redim(&params, 1, 0, 0);
    // Never evaluated: nothing to read, refused without touching the output.
    kx::A1(&params, 0) = 0.5;
    EXPECT_EQ(kx_InterpolateCvSnTable(l, &params, 1, nullptr, 0, &out), 0);
    ASSERT_EQ(kx_ForceValidTable(l), 1);
    struct Case {
        double t;
        int anyRange, result;
    };
    for (const Case &c : {Case{0.35, 0, 1}, Case{1.1, 0, 1}, Case{-0.1, 0, 1}, Case{1.2, 0, 0},
                          Case{1.2, 1, 1}, Case{-0.2, 0, 0}}) {
        kx::A1(&params, 0) = c.t;
        ASSERT_EQ(kx_InterpolateCvSnTable(l, &params, 1, nullptr, c.anyRange, &out), c.result) << c.t;
        if (!c.result) continue;
        EXPECT_NEAR(kx::A3(&out, 0, 0, 1), c.t, 1e-12);
        EXPECT_NEAR(kx::A3(&out, 0, 0, 2), 2 * c.t, 1e-12);
        EXPECT_NEAR(kx::A3(&out, 0, 1, 1), 1.0, 1e-9);
        EXPECT_NEAR(kx::A3(&out, 0, 1, 2), 2.0, 1e-9);
    }
    // A point: its position everywhere, derivatives 0; a host is asked only
    // of magnets, rings and snakes.
    kx::A1(&params, 0) = 0.7;
    ASSERT_EQ(kx_InterpolateCvSnTable(b, &params, 1, nullptr, 0, &out), 1);
    EXPECT_EQ(kx::A3(&out, 0, 0, 2), 2.0);
    EXPECT_EQ(kx::A3(&out, 0, 1, 2), 0.0);
    kx_OBJ host = nullptr;
    EXPECT_EQ(kx_InterpolateCvSnTable(l, &params, 1, &host, 0, &out), 0);
}

// A snake answers in (u, v) on its host surface when the host is asked for:
// a LineSnake from (0.1, 0.2) to (0.7, 0.9) on a plane runs linearly in
// (u, v), so the table gives those values exactly.
TEST_F(Evaluation, SnakeTablesAnswerInTheParametersOfTheirHost) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ plane = sb.plane(0, 0, 2, 2, 0);
    kx_OBJ m1 = kxtest::build(model, "M1", "AbsMagnet", {plane, 0.1, 0.2});
    kx_OBJ m2 = kxtest::build(model, "M2", "AbsMagnet", {plane, 0.7, 0.9});
    kx_OBJ sn = kxtest::build(model, "SN", "LineSnake", {kx_DEFAULTOBJECT, m1, m2}, {8, 1});
    ASSERT_NE(sn, nullptr);
    ASSERT_EQ(kx_ForceValidTable(sn), 1);
    kx::ScopedArray params(kx_ARRAY_REAL), out(kx_ARRAY_REAL);
    kx_Redim(&params, 1, 0, 0);
    kx::A1(&params, 0) = 0.25;
    kx_OBJ host = nullptr;
    ASSERT_EQ(kx_InterpolateCvSnTable(sn, &params, 1, &host, 0, &out), 1);
    EXPECT_EQ(host, plane);
    EXPECT_NEAR(kx::A3(&out, 0, 0, 1), 0.25, 1e-12);
    EXPECT_NEAR(kx::A3(&out, 0, 0, 2), 0.375, 1e-12);
    EXPECT_NEAR(kx::A3(&out, 0, 1, 1), 0.6, 1e-12);
    EXPECT_NEAR(kx::A3(&out, 0, 1, 2), 0.7, 1e-12);
}

// On a curved table the derivative comes from the three rows round the
// parameter: a half circle of radius 1 about (1, 0, 0) from (0, 0, 0) over
// (1, 1, 0) to (2, 0, 0) in 8 intervals, at angle pi (1 - t), has the
// derivative pi (sin, -cos) of that angle. The three-point rule is within
// 0.05 of it at these parameters; the rows one interval further off give
// errors of 0.4 and more (both found with numpy on the rows
// (1 + cos(pi (1 - i/8)), sin(pi (1 - i/8)))).
TEST_F(Evaluation, TableDerivativeOfACurvedCurveUsesTheRowsRoundTheParameter) {
    kx_OBJ a = kxtest::point(model, "A", 0, 0, 0), b = kxtest::point(model, "B", 1, 1, 0),
           c = kxtest::point(model, "C", 2, 0, 0);
    kx_OBJ arc = kxtest::build(model, "ARC", "Arc", {kx_DEFAULTOBJECT, a, b, c}, {8, 1, 1});
    ASSERT_EQ(kx_ForceValidTable(arc), 1);
    kx::ScopedArray params(kx_ARRAY_REAL), out(kx_ARRAY_REAL);
    const double ts[] = {0.3, 0.42, 0.55, 0.7};
    kx_Redim(&params, 1, 0, 3);
    for (int i = 0; i < 4; ++i) kx::A1(&params, i) = ts[i];
    ASSERT_EQ(kx_InterpolateCvSnTable(arc, &params, 1, nullptr, 0, &out), 1);
    for (int i = 0; i < 4; ++i) {
        const double th = M_PI * (1 - ts[i]);
        EXPECT_NEAR(kx::A3(&out, i, 1, 1), M_PI * std::sin(th), 0.1) << ts[i];
        EXPECT_NEAR(kx::A3(&out, i, 1, 2), -M_PI * std::cos(th), 0.1) << ts[i];
    }
    // Exactly: values interpolate the rows linearly, and the stencil leans
    // forward past the middle of an interval (and before the first row),
    // back otherwise: a stencil always centred on the nearer row misses by
    // up to 0.05 here. Rows in closed form, margins included.
    auto row = [](int k, int c) {
        const double a = M_PI * (1 - k / 8.0);
        return c == 1 ? 1 + std::cos(a) : std::sin(a);
    };
    const double more[] = {0.3, 0.42, 0.55, 0.7, 0.01, 0.99, -0.05, 1.05};
    kx_Redim(&params, 1, 0, 7);
    for (int i = 0; i < 8; ++i) kx::A1(&params, i) = more[i];
    ASSERT_EQ(kx_InterpolateCvSnTable(arc, &params, 1, nullptr, 0, &out), 1);
    for (int i = 0; i < 8; ++i) {
        int k = int(std::floor(8 * more[i]));
        k = std::max(-1, std::min(8, k));
        const double f = 8 * more[i] - k;
        const bool ahead = (f > 0.5 || k < 0) && k < 8;
        const int first = ahead ? k : k - 1;
        const double x = ahead ? f - 1 : f;
        for (int c = 1; c <= 2; ++c) {
            const double value = (1 - f) * row(k, c) + f * row(k + 1, c);
            const double slope =
                8 * ((x - 0.5) * row(first, c) - 2 * x * row(first + 1, c) + (x + 0.5) * row(first + 2, c));
            EXPECT_NEAR(kx::A3(&out, i, 0, c), value, 1e-12) << more[i] << " " << c;
            EXPECT_NEAR(kx::A3(&out, i, 1, c), slope, 1e-11) << more[i] << " " << c;
        }
    }
}

// The table copy: each entry is the object's table point, the curve at
// t = i/n (with the margin rows at t = -1/n and (n + 1)/n), laid out
// [first..last][0..0][1..components]; nu counts the table's intervals,
// which carry the model's division multiplier.
class TableCopy : public Evaluation {
protected:
    // The half circle of radius 1 about (1, 0, 0) from (0, 0, 0) over
    // (1, 1, 0) to (2, 0, 0), at angle pi (1 - t).
    static std::array<double, 3> halfCircle(double t) {
        const double a = M_PI * (1 - t);
        return {1 + std::cos(a), std::sin(a), 0.0};
    }
    // The quarter cylinder of radius r and height h made by
    // SurfaceBuilder::cylinderQuarter: a rational quadratic in u (weights 1,
    // sqrt(1/2), 1), linear in v.
    static std::array<double, 3> cylinder(double r, double h, double u, double v) {
        const double w = std::sqrt(0.5), b0 = (1 - u) * (1 - u), b1 = 2 * u * (1 - u) * w, b2 = u * u;
        const double d = b0 + b1 + b2;
        return {r * (b0 + b1) / d, r * (b1 + b2) / d, h * v};
    }
    // The bounds of a three-dimensional array, lower and upper by dimension.
    static std::vector<int> bounds(const s_Array *a) {
        if (!a || a->nDim != 3) return {};
        return {a->lower[0], a->upper[0], a->lower[1], a->upper[1], a->lower[2], a->upper[2]};
    }
    static std::vector<std::string> &asserted() {
        static std::vector<std::string> seen;
        return seen;
    }
    void SetUp() override {
        Evaluation::SetUp();
        asserted().clear();
        kx_SetCallback(KXCB_ASSERTION, [](void *arg) {
            asserted().emplace_back(static_cast<KXAssertNote *>(arg)->expression);
        });
    }
    void TearDown() override {
        kx_SetCallback(KXCB_ASSERTION, nullptr);
        Evaluation::TearDown();
    }
};

TEST_F(TableCopy, CurveEntriesAreTheCurveAtTheTableParameters) {
    struct Case {
        const char *what;
        int units, mult, margin;
    } cases[] = {
        {"millimetres, multiplier 2, margin", KXU_MM_G, 2, 1},
        {"millimetres, multiplier 2", KXU_MM_G, 2, 0},
        {"metres, multiplier 2, margin", KXU_M_MT, 2, 1},
        {"metres, multiplier 1", KXU_M_MT, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        kx_SetModelUnits(m, c.units);
        kx_SetModelDivMult(m, c.mult);
        kx_OBJ a = kxtest::point(m, "A", 0, 0, 0), b = kxtest::point(m, "B", 1, 1, 0),
               cc = kxtest::point(m, "C", 2, 0, 0);
        // 4 divisions of 2 sub-divisions: 8 intervals, 16 with the multiplier 2.
        kx_OBJ arc = kxtest::build(m, "ARC", "Arc", {kx_DEFAULTOBJECT, a, b, cc}, {4, 2, 1});
        ASSERT_NE(arc, nullptr);
        const int n = 8 * c.mult;
        int nu = -5, nv = -5;
        kx::ScopedArray T(kx_ARRAY_REAL);
        ASSERT_EQ(kx_GetFromTable(arc, &nu, &nv, c.margin, 3, &T), 1);
        EXPECT_EQ(nu, n);
        EXPECT_EQ(nv, 0);
        const int lo = c.margin ? -1 : 0, hi = c.margin ? n + 1 : n;
        ASSERT_EQ(bounds(T.get()), (std::vector<int>{lo, hi, 0, 0, 1, 3}));
        for (int i = lo; i <= hi; ++i) {
            const auto p = halfCircle(double(i) / n);
            for (int k = 1; k <= 3; ++k)
                EXPECT_NEAR(kx::A3(T.get(), i, 0, k), p[k - 1], 1e-12) << i << " " << k;
        }
        // The getter under it: [-1..n+1][0..1][1..3], point and derivative
        // at t = i/n, n its intervals.
        int gn = -5;
        const s_Array *t = kx_GetCurveTable(arc, &gn);
        EXPECT_EQ(gn, n);
        ASSERT_EQ(bounds(t), (std::vector<int>{-1, n + 1, 0, 1, 1, 3}));
        for (int i = -1; i <= n + 1; ++i) {
            const double ang = M_PI * (1 - double(i) / n);
            EXPECT_NEAR(kx::A3(t, i, 1, 1), M_PI * std::sin(ang), 1e-9) << i;
            EXPECT_NEAR(kx::A3(t, i, 1, 2), -M_PI * std::cos(ang), 1e-9) << i;
        }
        // A pick answers with what it selects.
        kx_OBJ other = kxtest::point(m, "O", 5, 5, 5);
        kx_OBJ list = kxtest::build(m, "OL", "ObjectList", {other, arc}, {}, {2});
        kx_OBJ pick = kxtest::build(m, "Pick", "LSObject", {list, 2.0});
        ASSERT_NE(pick, nullptr);
        kx::ScopedArray P(kx_ARRAY_REAL);
        nu = nv = -5;
        EXPECT_EQ(kx_GetFromTable(pick, &nu, &nv, c.margin, 3, &P), 1);
        EXPECT_EQ(nu, n);
        EXPECT_EQ(nv, 0);
        ASSERT_EQ(bounds(P.get()), bounds(T.get()));
        for (int i = lo; i <= hi; ++i)
            for (int k = 1; k <= 3; ++k)
                EXPECT_EQ(kx::A3(P.get(), i, 0, k), kx::A3(T.get(), i, 0, k)) << i;
        kx_DestroyModel(m);
    }
}

// A LineSnake from (0.1, 0.2) to (0.9, 0.7) on the quarter cylinder runs
// linearly in (u, v): five components give the point on the cylinder and
// that (u, v); three give the point alone.
TEST_F(TableCopy, SnakeEntriesCarryTheirHostParameters) {
    kx_SetModelDivMult(model, 2);
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ cyl = sb.cylinderQuarter(1.5, 2.0, 8);
    kx_OBJ m1 = kxtest::build(model, "M1", "AbsMagnet", {cyl, 0.1, 0.2});
    kx_OBJ m2 = kxtest::build(model, "M2", "AbsMagnet", {cyl, 0.9, 0.7});
    kx_OBJ sn = kxtest::build(model, "SN", "LineSnake", {kx_DEFAULTOBJECT, m1, m2}, {5, 1});
    ASSERT_NE(sn, nullptr);
    const int n = 10;
    for (int margin : {0, 1})
        for (int comps : {3, 5}) {
            SCOPED_TRACE(std::to_string(margin) + " margin, components " + std::to_string(comps));
            int nu = -5, nv = -5;
            kx::ScopedArray T(kx_ARRAY_REAL);
            ASSERT_EQ(kx_GetFromTable(sn, &nu, &nv, margin, comps, &T), 1);
            EXPECT_EQ(nu, n);
            EXPECT_EQ(nv, 0);
            const int lo = margin ? -1 : 0, hi = margin ? n + 1 : n;
            ASSERT_EQ(bounds(T.get()), (std::vector<int>{lo, hi, 0, 0, 1, comps}));
            for (int i = lo; i <= hi; ++i) {
                const double t = double(i) / n, u = 0.1 + 0.8 * t, v = 0.2 + 0.5 * t;
                const auto p = cylinder(1.5, 2.0, u, v);
                for (int k = 1; k <= 3; ++k)
                    EXPECT_NEAR(kx::A3(T.get(), i, 0, k), p[k - 1], 1e-9) << i << " " << k;
                if (comps == 5) {
                    EXPECT_NEAR(kx::A3(T.get(), i, 0, 4), u, 1e-12) << i;
                    EXPECT_NEAR(kx::A3(T.get(), i, 0, 5), v, 1e-12) << i;
                }
            }
        }
    int gn = -5;
    const s_Array *uv = kx_GetSnakeTable(sn, &gn);
    EXPECT_EQ(gn, n);
    ASSERT_EQ(bounds(uv), (std::vector<int>{-1, n + 1, 0, 1, 1, 2}));
    for (int i = -1; i <= n + 1; ++i) {
        EXPECT_NEAR(kx::A3(uv, i, 1, 1), 0.8, 1e-9) << i;
        EXPECT_NEAR(kx::A3(uv, i, 1, 2), 0.5, 1e-9) << i;
    }
}

// Surfaces: [0..nu][0..nv] (a margin row and column each side with the
// flag), nu across u. The cylinder has 3 x 1 divisions in u and 5 x 1 in v,
// doubled by the multiplier: a copy that swapped u and v, or took nu from
// the divisions without the multiplier, reads other points.
TEST_F(TableCopy, SurfaceEntriesAreTheSurfaceOnItsGrid) {
    kx_SetModelDivMult(model, 2);
    const double w = std::sqrt(0.5);
    std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT};
    const double net[6][3] = {{1.5, 0, 0}, {1.5, 1.5, 0}, {0, 1.5, 0},
                              {1.5, 0, 2}, {1.5, 1.5, 2}, {0, 1.5, 2}};
    for (int i = 0; i < 6; ++i) {
        args.emplace_back(
            kxtest::point(model, ("P" + std::to_string(i)).c_str(), net[i][0], net[i][1], net[i][2]));
        args.emplace_back(i % 3 == 1 ? w : 1.0);
    }
    kx_OBJ cyl = kxtest::build(model, "CYL", "NURBSurf", args, {3, 1, 5, 1, 0, 2, 1, 3}, {6});
    ASSERT_NE(cyl, nullptr);
    const int NU = 6, NV = 10;
    for (int margin : {0, 1}) {
        SCOPED_TRACE(margin ? "margin" : "no margin");
        int nu = -5, nv = -5;
        kx::ScopedArray T(kx_ARRAY_REAL);
        ASSERT_EQ(kx_GetFromTable(cyl, &nu, &nv, margin, 3, &T), 1);
        EXPECT_EQ(nu, NU);
        EXPECT_EQ(nv, NV);
        const int lo = margin ? -1 : 0;
        ASSERT_EQ(bounds(T.get()), (std::vector<int>{lo, NU - lo, lo, NV - lo, 1, 3}));
        const s_Array *t = kx_GetSurfaceTable(cyl, nullptr, nullptr);
        ASSERT_NE(t, nullptr);
        for (int i = lo; i <= NU - lo; ++i)
            for (int j = lo; j <= NV - lo; ++j) {
                const bool inside = i >= 0 && i <= NU && j >= 0 && j <= NV;
                const auto p = cylinder(1.5, 2.0, double(i) / NU, double(j) / NV);
                for (int k = 1; k <= 3; ++k) {
                    if (inside)
                        EXPECT_NEAR(kx::A3(T.get(), i, j, k), p[k - 1], 1e-9) << i << " " << j << " " << k;
                    EXPECT_EQ(kx::A3(T.get(), i, j, k), kx::A3(t, i, j, k)) << i << " " << j << " " << k;
                }
            }
    }
    int gu = -5, gv = -5;
    EXPECT_NE(kx_GetSurfaceTable(cyl, &gu, &gv), nullptr);
    EXPECT_EQ(gu, NU);
    EXPECT_EQ(gv, NV);
}

// Patches read from IGES owe their point table until it is asked for: the
// copy makes it, and every entry is the patch's exact form on the grid.
TEST_F(TableCopy, PatchesReadFromIgesGiveTheirExactFormOnTheGrid) {
    for (int lt = 0; lt <= 1; ++lt) {
        SCOPED_TRACE(lt ? "lightweight" : "NURBSurf");
        kx_MODEL m = kxtest::readIgesModel(KX_TEST_DATA_DIR "/iges/surfaces.igs", lt);
        ASSERT_NE(m, nullptr);
        int seen = 0;
        for (kx_OBJ s = kx_GetModelFirstObj(m); s; s = kx_GetObjectNextObj(s)) {
            if (kx_GetObjectClass(s) != KX_CLASS_SURFACE) continue;
            SCOPED_TRACE(kx_GetObjectName(s));
            ++seen;
            kxtest::oweTables(s);
            int nu = 0, nv = 0;
            kx::ScopedArray T(kx_ARRAY_REAL);
            ASSERT_EQ(kx_GetFromTable(s, &nu, &nv, 0, 3, &T), 1);
            ASSERT_GT(nu, 0);
            ASSERT_GT(nv, 0);
            ASSERT_EQ(bounds(T.get()), (std::vector<int>{0, nu, 0, nv, 1, 3}));
            std::vector<double> us, vs;
            for (int i = 0; i <= nu; ++i)
                us.push_back(double(i) / nu);
            for (int j = 0; j <= nv; ++j)
                vs.push_back(double(j) / nv);
            const std::vector<double> g = kxtest::surfaceGrid(s, us, vs);
            ASSERT_EQ(g.size(), size_t(nu + 1) * size_t(nv + 1) * 3);
            for (int i = 0; i <= nu; ++i)
                for (int j = 0; j <= nv; ++j)
                    for (int k = 1; k <= 3; ++k)
                        EXPECT_NEAR(kx::A3(T.get(), i, j, k), g[(size_t(i) * (nv + 1) + j) * 3 + k - 1], 1e-9)
                            << i << " " << j << " " << k;
        }
        EXPECT_GT(seen, 0);
        kx_DestroyModel(m);
    }
}

// Points copy nothing; the default and invalid objects are reported and
// answer 0; an object that cannot be made valid answers 0; another class is
// reported as "FALSE".
TEST_F(TableCopy, ObjectsWithoutATableAnswerAsTheirClassSays) {
    kx_OBJ p = kxtest::point(model, "P", 1, 2, 3);
    kx::ScopedArray T(kx_ARRAY_REAL);
    int nu = -5, nv = -5;
    EXPECT_EQ(kx_GetFromTable(p, &nu, &nv, 1, 3, &T), 0) << "a point has no division integers";
    EXPECT_EQ(nu, 0);
    EXPECT_EQ(nv, 0);
    EXPECT_TRUE(asserted().empty());

    for (kx_OBJ o : {kx_DEFAULTOBJECT, kx_INVALIDOBJECT}) {
        nu = nv = -5;
        EXPECT_EQ(kx_GetFromTable(o, &nu, &nv, 0, 3, &T), 0);
        EXPECT_EQ(nu, 0);
        EXPECT_EQ(nv, 0);
    }
    EXPECT_EQ(asserted(), (std::vector<std::string>{"hObj != kx_DEFAULTOBJECT", "hObj != kx_INVALIDOBJECT"}));
    asserted().clear();

    // A line of zero divisions is in error and cannot be evaluated.
    kx_OBJ a = kxtest::point(model, "A", 0, 0, 0), b = kxtest::point(model, "B", 1, 0, 0);
    kx_OBJ bad = kxtest::build(model, "BAD", "Line", {kx_DEFAULTOBJECT, a, b}, {0, 1});
    ASSERT_NE(bad, nullptr);
    nu = nv = -5;
    EXPECT_EQ(kx_GetFromTable(bad, &nu, &nv, 1, 3, &T), 0);
    EXPECT_EQ(nu, 0);
    EXPECT_NE(kx_GetObjectError(bad), 0);
    EXPECT_EQ(kx_GetCurveTable(bad, &nu), nullptr);
    EXPECT_TRUE(asserted().empty());

    kx_OBJ v = kxtest::build(model, "V", "Variable", {2.0, 0.0, 10.0});
    nu = nv = -5;
    EXPECT_EQ(kx_GetFromTable(v, &nu, &nv, 0, 3, &T), 0);
    EXPECT_EQ(nu, 0);
    EXPECT_EQ(asserted(), (std::vector<std::string>{"FALSE"}));
}

// A mesh snake is curve-like: its copy is its table, [0..n] from its own
// table of n intervals, the margin rows carrying the end intervals on. On a
// flat mesh the geodesic from one magnet to the other is the straight line,
// at t = i/n.
TEST_F(TableCopy, MeshSnakeEntriesAreItsPoints) {
    MeshLists l = kxtest::flatGrid(2, 2, 2.0, 2.0);
    kx_OBJ mesh = kxtest::ltMesh(model, "M", l);
    kx_OBJ g0 = kxtest::build(model, "G0", "TMAbsMagnet", {mesh, 0.2, 0.3}, {2});
    kx_OBJ g1 = kxtest::build(model, "G1", "TMAbsMagnet", {mesh, 0.2, 0.3}, {7});
    kx_OBJ s = kxtest::build(model, "S", "TMBSnake", {kx_DEFAULTOBJECT, g0, g1}, {10, 1, 1, 0}, {2});
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    const auto a = kxtest::evaluatedPoint(g0), b = kxtest::evaluatedPoint(g1);
    for (int margin : {0, 1}) {
        SCOPED_TRACE(margin ? "margin" : "no margin");
        int nu = -5, nv = -5;
        kx::ScopedArray T(kx_ARRAY_REAL);
        ASSERT_EQ(kx_GetFromTable(s, &nu, &nv, margin, 3, &T), 1);
        EXPECT_TRUE(asserted().empty());
        EXPECT_EQ(nu, 10);
        EXPECT_EQ(nv, 0);
        const int lo = margin ? -1 : 0, hi = margin ? 11 : 10;
        ASSERT_EQ(bounds(T.get()), (std::vector<int>{lo, hi, 0, 0, 1, 3}));
        for (int i = lo; i <= hi; ++i)
            for (int k = 1; k <= 3; ++k)
                EXPECT_NEAR(kx::A3(T.get(), i, 0, k), a[k - 1] + (b[k - 1] - a[k - 1]) * i / 10.0, 1e-9)
                    << i << " " << k;
    }
}

} // namespace
