// Freezing and knot verbs called directly: fitted curves frozen into plain
// ones, curves sampled into CCurves, knot repair, the exact-NURBS test and
// the knots proposed for a fit.
#include "support/verb_fixture_b.h"

namespace {

using verbtest::VerbTest;

const char kModel[] = "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
                      "AbsPoint d 12 1 / 0 4 2 ;\nLine ln 10 1 8x1 / * a b ;\n"
                      "BCurve cu 10 1 8x4 / * 3 { a b c d } ;\n"
                      "BSurf s 1 1 6x1 4x1 0 / 1 1 2 { a b d c } ;\n"
                      "KnotList k / { 0. 0.5 1. } ;\nNURBCurve nc 11 1 8x4 / * 2 k { a 1. b 0.5 c 1. } ;\n";

class FreezeVerbs : public VerbTest {
protected:
    void SetUp() override
    {
        Open(kModel);
        fit = Build("F", "BFitCurve", {kx_DEFAULTOBJECT, -6.0, O("cu")}, {16, 1, 3, 6});
    }
    int Count()
    {
        int n = 0;
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            ++n;
        return n;
    }
    kx_OBJ fit = nullptr;
};

TEST_F(FreezeVerbs, EveryVerbNeedsAModel)
{
    for (int verb : {67, 77, 119, 121, 213})
        EXPECT_EQ(Run(FreezeKnotVerbs(), verb, "Verb", true, false).result, 2) << verb;
}

TEST_F(FreezeVerbs, BFreezeMakesPointsAndACurveSilently)
{
    ASSERT_NE(fit, nullptr);
    Select("F");
    const int before = doc->ChangeCounter();
    CommandContext ctx = Run(FreezeKnotVerbs(), 67, "BFreeze C 0 0");
    EXPECT_EQ(ctx.result, 0);
    EXPECT_EQ(Reported(), "<none>");
    // The end control points lie on a and d, which are used in their place.
    for (const char *n : {"C2", "C3", "C4", "C5"})
        EXPECT_NE(kx_GetObjectFromName(model, n), nullptr) << n;
    ASSERT_NE(kx_GetObjectFromName(model, "C"), nullptr);
    EXPECT_EQ(kx_GetObjectType(O("C")), kx_GetTypeNo("BCurve"));
    EXPECT_EQ(doc->CurrentObject(), O("C"));
    EXPECT_EQ(doc->ChangeCounter(), before + 1);

    struct Case {
        const char *select;
        const char *line;
        const char *reported;
    };
    const Case cases[] = {
        {"F", "BFreeze C", "Command: BFreeze C\nName conflict."},
        {"a", "BFreeze", "Command: BFreeze\nMust have BFit object selected."},
        {"a", "CFreeze", "Command: CFreeze\nMust have curve or snake selected."},
        {"", "BFreeze", "<none>"},
        {"a b", "CFreeze", "<none>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Select(c.select);
        const int n = Count();
        Run(FreezeKnotVerbs(), std::string(c.line).rfind("BFreeze", 0) == 0 ? 67 : 77, c.line);
        EXPECT_EQ(Reported(), c.reported);
        EXPECT_EQ(Count(), n);
    }
}

TEST_F(FreezeVerbs, CFreezeSamplesTheCurveUnderMadeNames)
{
    Select("cu");
    const int n = Count();
    Run(FreezeKnotVerbs(), 77, "CFreeze * 5");
    EXPECT_EQ(Reported(), "<none>");
    ASSERT_NE(doc->CurrentObject(), nullptr);
    EXPECT_EQ(kx_GetObjectType(doc->CurrentObject()), kx_GetTypeNo("CCurve"));
    EXPECT_GE(Count(), n + 1);
    EXPECT_LE(Count(), n + 6) << "five samples at most, and the curve";
}

TEST_F(FreezeVerbs, KnotRepairExactFormsAndProposedKnots)
{
    const std::string need = "\nRequires 1 NURBSurf, LtNURBSurf,\nNURBCurve, or NURBSnake in selection set.";
    struct Case {
        int verb;
        const char *select;
        const char *line;
        std::string reported;
    };
    const Case cases[] = {
        {213, "", "FixNURBKnots", "Command: FixNURBKnots" + need},
        {213, "cu", "FixNURBKnots", "Command: FixNURBKnots" + need},
        {213, "nc", "FixNURBKnots 0", "Command: FixNURBKnots 0\n0 knots were changed.\nmax. change was 0.00e+00"},
        {121, "cu", "NURBS-exact", " BCurve cu is NURBS-exact.\nk = 4;  4 control points"},
        {121, "s", "NURBS-exact *", "BSurf s is NURBS-exact.\nku = 2  kv =2\n2 x 2 control points"},
        {121, "a", "NURBS-exact", "<none>"},
        {121, "cu s", "NURBS-exact", "<none>"},
        {119, "cu", "~NewKnots", "<none>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Select(c.select);
        const int before = doc->ChangeCounter();
        Run(FreezeKnotVerbs(), c.verb, c.line);
        EXPECT_EQ(Reported(), c.reported);
        EXPECT_EQ(doc->ChangeCounter(), before) << "nothing changed, no undo image";
    }
    // A cubic fit of six control points: three spans, ten knots.
    Select("F");
    Run(FreezeKnotVerbs(), 119, "~NewKnots");
    const std::string knots = Reported();
    int fields = 0;
    for (size_t p = 0; (p = knots.find('.', p)) != std::string::npos; ++p)
        ++fields;
    EXPECT_EQ(fields, 10) << knots;
    EXPECT_EQ(knots.rfind("  0.0000", 0), 0u) << knots;
}

} // namespace
