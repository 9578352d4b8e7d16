// Freezing and knot verbs called directly: fitted curves frozen into plain
// ones, curves sampled into CCurves, knot repair, the exact-NURBS test and
// the knots proposed for a fit.
#include "support/verb_fixture_b.h"

#include <algorithm>
#include <array>
#include <cmath>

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
        {119, "F", "~NewKnots 0", "<none>"}, // no spans: refused, nothing shown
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

// The knots shown are NEWNOT's for the fit's own form, with the spans and
// the crowding cap the words give: on a fit of a cubic of three uneven pieces
// (a single cubic has no jumps to crowd towards) they are not the uniform
// ones; a cap of 5 on 5 spans of 3 pieces leaves no room to crowd, and they
// become uniform.
TEST_F(FreezeVerbs, NewKnotsShowsTheKnotsPlacedForTheFitsForm)
{
    Close();
    Open("AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
         "AbsPoint d 12 1 / 0 4 2 ;\nAbsPoint e 12 1 / 1 9 -1 ;\nAbsPoint f 12 1 / 9 9 3 ;\n"
         "BCurve cw 10 1 8x4 / * 3 { a b c d e f } ;\n");
    fit = Build("F", "BFitCurve", {kx_DEFAULTOBJECT, -6.0, O("cw")}, {16, 1, 3, 6});
    ASSERT_NE(fit, nullptr);
    ASSERT_NE(kx_ForceValidTable(fit), 0) << kx_GetObjectError(O("cw")) << " " << kx_GetObjectError(fit);
    NURBSRepCurve *rep = kx_GetCurveNURBSRep(fit);
    ASSERT_TRUE(rep && rep->valid);
    const int k = rep->nurb.order;
    ASSERT_EQ(k, 4);
    auto placed = [&](int spans, int cap) {
        s_Array kn;
        kx_InitializeArray(&kn, 1);
        kx_NewKnots(&rep->nurb, spans, cap, &kn);
        std::vector<double> out;
        for (int i = 1; i <= spans + 2 * k - 1; ++i)
            out.push_back(kx::A1(&kn, i));
        kx_Redim(&kn, 0);
        return out;
    };
    struct Case {
        const char *line;
        int spans, cap;
    } cases[] = {{"~NewKnots", 3, 0}, {"~NewKnots 5", 5, 0}, {"~NewKnots 5 5", 5, 5}};
    const std::vector<double> capped = placed(5, 5), free = placed(5, 0);
    double moved = 0;
    for (size_t i = 0; i < free.size(); ++i)
        moved = std::max(moved, std::fabs(capped[i] - free[i]));
    ASSERT_GT(moved, 1e-3) << "the cap must matter on this fixture";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Select("F");
        Run(FreezeKnotVerbs(), 119, c.line);
        std::istringstream in(Reported());
        std::vector<double> shown;
        for (double v; in >> v;)
            shown.push_back(v);
        const std::vector<double> want = placed(c.spans, c.cap);
        ASSERT_EQ(shown.size(), want.size());
        double uneven = 0;
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_NEAR(shown[i], want[i], 5.1e-5) << i;
            // The clamped uniform vector on [0, 1] with the same spans.
            const double uniform = std::clamp(double(int(i) - (k - 1)) / c.spans, 0.0, 1.0);
            uneven = std::max(uneven, std::fabs(shown[i] - uniform));
        }
        if (c.cap == 0)
            EXPECT_GT(uneven, 2e-3);
        else
            EXPECT_LT(uneven, 1e-4);
    }
}

// The knots shown against de Boor's NEWNOT worked here from the fit's B-spline
// form alone: the jump of the (k-1)th derivative at each break (its size as a
// vector), the piecewise constant density (jump_i + jump_i+1)^(1/k) and the
// knots that cut its integral into equal parts. The fit follows a circular arc
// through three tilted points, so every break has its own jump.
TEST_F(FreezeVerbs, NewKnotsAreThoseOfNewnotOnTheFitsBreaks)
{
    Close();
    Open("AbsPoint P 12 1 / 1 2 3 ;\nAbsPoint Q 12 1 / 4 -1 0.5 ;\nAbsPoint R 12 1 / 0 5 2 ;\n"
         "Arc A 10 1 10x1 / * 1 P Q R ;\nBFitCurve FA 1 1 16x1 / * 3 8 0 A ;\n");
    ASSERT_NE(kx_ForceValidTable(O("FA")), 0) << kx_GetObjectError(O("A")) << " " << kx_GetObjectError(O("FA"));
    const NURBCurve &c = kx_GetCurveNURBSRep(O("FA"))->nurb;
    const int k = c.order, n = c.nv;
    ASSERT_EQ(k, 4);
    ASSERT_EQ(n, 8);
    // Derivative control points, order by order; the last row holds the
    // constant (k-1)th derivative of each piece.
    std::vector<std::array<double, 3>> d(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < 3; ++j)
            d[size_t(i)][size_t(j)] = kx::A2(&c.ctrlPts, i + 1, j + 1);
    auto t = [&](int i) { return kx::A1(&c.knots, i + 1); }; // 0-based
    for (int r = 1; r < k; ++r) {
        for (int i = 0; i + r < n; ++i)
            for (int j = 0; j < 3; ++j)
                d[size_t(i)][size_t(j)] =
                    (k - r) * (d[size_t(i) + 1][size_t(j)] - d[size_t(i)][size_t(j)]) / (t(i + k) - t(i + r));
    }
    const int pieces = n - k + 1;
    std::vector<double> br;
    for (int i = k - 1; i <= n; ++i)
        br.push_back(t(i));
    auto jump = [&](int i) { // between pieces i-1 and i (0-based), over the two pieces' span
        double s = 0;
        for (int j = 0; j < 3; ++j)
            s += std::pow(d[size_t(i)][size_t(j)] - d[size_t(i) - 1][size_t(j)], 2);
        return std::sqrt(s) / (br[size_t(i) + 1] - br[size_t(i) - 1]);
    };
    std::vector<double> dens(static_cast<size_t>(pieces)), at(static_cast<size_t>(pieces) + 1, 0.0);
    double prev = jump(1);
    for (int i = 1; i < pieces; ++i) {
        const double now = jump(i);
        dens[size_t(i) - 1] = std::pow(prev + now, 1.0 / k);
        prev = now;
    }
    dens[size_t(pieces) - 1] = std::pow(2 * prev, 1.0 / k);
    for (int i = 0; i < pieces; ++i)
        at[size_t(i) + 1] = at[size_t(i)] + dens[size_t(i)] * (br[size_t(i) + 1] - br[size_t(i)]);
    for (int spans : {5, 3, 8}) {
        SCOPED_TRACE(spans);
        std::vector<double> want(size_t(k - 1), 0.0);
        want.push_back(0.0);
        for (int i = 1; i < spans; ++i) {
            const double target = at.back() * i / spans;
            int p = 0;
            while (at[size_t(p) + 1] < target)
                ++p;
            want.push_back(br[size_t(p)] + (target - at[size_t(p)]) / dens[size_t(p)]);
        }
        want.insert(want.end(), size_t(k), 1.0);
        Select("FA");
        Run(FreezeKnotVerbs(), 119, spans == 5 ? "~NewKnots" : "~NewKnots " + std::to_string(spans));
        std::istringstream in(Reported());
        std::vector<double> shown;
        for (double v; in >> v;)
            shown.push_back(v);
        ASSERT_EQ(shown.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(shown[i], want[i], 5.1e-5) << i;
    }
}

// Knots that need a change, on quadratic NURBCurves: four equal interior
// knots are one too many, so the last moves one step (10^-places) towards
// the widest gap; a knot off the sixth decimal is rounded to it. Each
// change is one undo step; the list keeps its ends.
TEST_F(FreezeVerbs, FixNURBKnotsMovesTheKnotsThatNeedIt)
{
    for (const char *rec : {"AbsPoint e 12 1 / 2 6 1 ;", "AbsPoint f 12 1 / 5 7 0 ;", "AbsPoint g 12 1 / 8 5 3 ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, rec, nullptr), nullptr) << rec;
    struct Case {
        const char *knots, *points, *places;
        std::vector<double> after;
        const char *change;
    };
    const Case cases[] = {
        {"0 0.3 0.3 0.3 0.3 1", "a 1 b 1 c 1 d 1 e 1 f 1 g 1", " 3", {0, 0.3, 0.3, 0.3, 0.301, 1}, "1.00e-03"},
        {"0 0.3 0.3 0.3 0.3 1", "a 1 b 1 c 1 d 1 e 1 f 1 g 1", "", {0, 0.3, 0.3, 0.3, 0.300001, 1}, "1.00e-06"},
        {"0 0.25 0.6000004 1", "a 1 b 0.5 c 1 d 1 e 1", " 3", {0, 0.25, 0.6, 1}, "4.00e-07"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.knots);
        const std::string list = "kq" + std::to_string(++n), curve = "nq" + std::to_string(n);
        ASSERT_NE(kx_CreateObjectFromSyntax(model, ("KnotList " + list + " / { " + c.knots + " } ;").c_str(), nullptr),
                  nullptr);
        ASSERT_NE(kx_CreateObjectFromSyntax(
                      model, ("NURBCurve " + curve + " 11 1 8x4 / * 2 " + list + " { " + c.points + " } ;").c_str(),
                      nullptr),
                  nullptr);
        Select(curve.c_str());
        const int before = doc->ChangeCounter();
        const std::string line = std::string("FixNURBKnots") + c.places;
        Run(FreezeKnotVerbs(), 213, line);
        EXPECT_EQ(Reported(), "Command: " + line + "\n1 knots were changed.\nmax. change was " + c.change);
        EXPECT_NE(doc->ChangeCounter(), before);
        kx_OBJ kl = O(list.c_str());
        ASSERT_EQ(kx_NRealsAndRealSups(kl), int(c.after.size()));
        for (size_t i = 0; i < c.after.size(); ++i) {
            double v = -1;
            kx_GetObjectReal(kl, int(i), &v);
            EXPECT_NEAR(v, c.after[i], 1e-12) << i;
        }
    }
}

// A fit of a fit: nu fits fb with knots of its own. However the fits come
// to be evaluated (the model opened, a view drawing them in its order, a
// command asking for one), fb keeps its own uniform form: the points it
// has without nu, and BFreeze V 1 of it makes its curves and the loft.
TEST_F(FreezeVerbs, AFitKeepsItsOwnFormWhateverFitsIt)
{
    const std::string fits =
        "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 3 0 1 ;\nAbsPoint c 12 1 / 5 0 -1 ;\n"
        "AbsPoint d 12 1 / 7 0 2 ;\nAbsPoint e 12 1 / 9 0 0 ;\nAbsPoint f 12 1 / 10 0 1 ;\n"
        "AbsPoint g 12 1 / 12 0 0 ;\nBCurve k 10 1 8x2 / * 3 { a b c d e f g } ;\n"
        "AbsPoint p 12 1 / 0 5 0 ;\nAbsPoint q 12 1 / 12 5 0 ;\nLine m 10 1 8x2 / * p q ;\n"
        "RuledSurf r 6 1 16x2 16x2 0 / * k m ;\nKnotList kn / { 0 0.2 1 } ;\n"
        "BFitSurf fb 1 1 16x2 16x2 0 / 3 5 3 5 0. r ;\n"
        "NUBFitSurf nv 1 1 8x2 8x2 0 / 3 *UNIFORM 5 3 kn 5 0. r ;\n";
    const std::string nu = "NUBFitSurf nu 1 1 8x2 8x2 0 / 3 kn 5 3 *UNIFORM 5 -0.6266 fb ;\n";
    auto points = [&] {
        std::vector<double> out;
        for (double u : {0.0, 0.1, 0.3, 0.7, 1.0})
            for (double v : {0.0, 0.5, 1.0}) {
                const double uv[2] = {u, v};
                double xyz[3] = {0, 0, 0};
                EXPECT_NE(kx_SurfacePt(O("fb"), uv, xyz), 0);
                out.insert(out.end(), xyz, xyz + 3);
            }
        return out;
    };
    Close();
    Open(fits.c_str());
    const std::vector<double> own = points();

    // Evaluated as opened, then again with every fit made anew in an order.
    const std::vector<std::vector<const char *>> orders = {
        {}, {"fb", "nu"}, {"nu", "fb"}, {"nv", "nu", "fb"}};
    for (const auto &order : orders) {
        std::string trace = "evaluated anew:";
        for (const char *n : order)
            trace += std::string(" ") + n;
        SCOPED_TRACE(trace);
        Close();
        Open((fits + nu).c_str());
        if (!order.empty()) {
            kx_InvalidateObjectAndDependencies(O("r"));
            for (const char *n : order)
                EXPECT_TRUE(kx_ForceValidTable(O(n))) << n;
        }
        const std::vector<double> got = points();
        ASSERT_EQ(got.size(), own.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], own[i], 1e-9) << "coordinate " << i;
        const int before = Count();
        Select("fb");
        CommandInterpreter fresh;
        interp = fresh;
        interp.SetCommandPath(cmdDir.path());
        Run(FreezeKnotVerbs(), 67, "BFreeze V 1");
        EXPECT_EQ(interp.LastOutcome().failure.toStdString(), "");
        EXPECT_GT(Count(), before + 5);
        EXPECT_NE(kx_GetObjectFromName(model, "V1"), nullptr);
    }
}


// Each fitted object frozen into plain ones: the new curve or surface traces
// the fit to the rounding of its new points to the model's three places, in
// every result form. A NUBFitCurve and the NUBFitSurfs keep their own knots
// (knot lists made for the frozen forms); the loft with master curves along v
// runs its u along the fit's v. A loft needs uniform knots across its master
// curves, and is refused otherwise.
TEST_F(FreezeVerbs, FrozenFitsTraceTheirFits)
{
    Close();
    Open("AbsPoint P 12 1 / 1 2 3 ;\nAbsPoint Q 12 1 / 4 -1 0.5 ;\nAbsPoint R 12 1 / 0 5 2 ;\n"
         "AbsPoint S 12 1 / 6 4 -1 ;\nAbsPoint T 12 1 / 8 1 0.25 ;\nArc A 10 1 10x1 / * 1 P Q R ;\n"
         "BCurve BC 10 1 8x4 / * 3 { P Q R S T } ;\nBFitCurve F 1 1 16x1 / * 3 8 0 A ;\n"
         "KnotList kn / { 0 0.2 1 } ;\nKnotList kn3 / { 0 0.15 0.5 1 } ;\n"
         "NUBFitCurve NF 1 1 16x1 / * 3 kn3 6 0 A ;\n"
         "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 3 0 1 ;\nAbsPoint c 12 1 / 5 0 -1 ;\n"
         "AbsPoint d 12 1 / 7 0 2 ;\nAbsPoint e 12 1 / 9 0 0 ;\nAbsPoint f 12 1 / 10 0 1 ;\n"
         "AbsPoint g 12 1 / 12 0 0 ;\nBCurve k 10 1 8x2 / * 3 { a b c d e f g } ;\n"
         "AbsPoint p 12 1 / 0 5 0 ;\nAbsPoint q 12 1 / 12 6 3 ;\nLine m 10 1 8x2 / * p q ;\n"
         "RuledSurf r 6 1 16x2 16x2 0 / * k m ;\nBFitSurf fb 1 1 16x2 16x2 0 / 3 5 3 4 0. r ;\n"
         "NUBFitSurf nv 1 1 8x2 8x2 0 / 3 *UNIFORM 5 3 kn 5 0. r ;\n"
         "NUBFitSurf nu 1 1 8x2 8x2 0 / 3 kn 5 3 *UNIFORM 4 0. r ;\n");
    struct Case {
        const char *fit, *line, *frozen, *type;
        bool swapped;
    } cases[] = {{"F", "BFreeze CF", "CF", "BCurve", false},     {"NF", "BFreeze CN", "CN", "NURBCurve", false},
                 {"fb", "BFreeze B0 0", "B0", "BSurf", false},   {"fb", "BFreeze B1 1", "B1", "BLoftSurf", false},
                 {"fb", "BFreeze B2 2", "B2", "BLoftSurf", true}, {"nv", "BFreeze V0 0", "V0", "NURBSurf", false},
                 {"nv", "BFreeze V2 2", "V2", "BLoftSurf", true}, {"nu", "BFreeze U0 0", "U0", "NURBSurf", false},
                 {"nu", "BFreeze U1 1", "U1", "BLoftSurf", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Select(c.fit);
        Run(FreezeKnotVerbs(), 67, c.line);
        EXPECT_EQ(Reported(), "<none>");
        kx_OBJ fit = O(c.fit), frozen = kx_GetObjectFromName(model, c.frozen);
        ASSERT_NE(frozen, nullptr);
        EXPECT_STREQ(kx_GetTypeName(kx_GetObjectType(frozen)), c.type);
        EXPECT_EQ(kx_GetObjectError(frozen), 0);
        double worst = 0;
        for (int i = 0; i <= 20; ++i)
            for (int j = 0; j <= (kx_GetObjectClass(fit) == KX_CLASS_SURFACE ? 20 : 0); ++j) {
                double a[3], b[3];
                if (kx_GetObjectClass(fit) == KX_CLASS_SURFACE) {
                    const double uv[2] = {i / 20.0, j / 20.0}, vu[2] = {uv[1], uv[0]};
                    ASSERT_TRUE(kx_SurfacePt(fit, uv, a));
                    ASSERT_TRUE(kx_SurfacePt(frozen, c.swapped ? vu : uv, b));
                } else {
                    ASSERT_TRUE(kx_CurvePt(fit, i / 20.0, a));
                    ASSERT_TRUE(kx_CurvePt(frozen, i / 20.0, b));
                }
                for (int x = 0; x < 3; ++x)
                    worst = std::max(worst, std::fabs(a[x] - b[x]));
            }
        EXPECT_LT(worst, 5.1e-4);
    }
    for (const char *fit : {"nv", "nu"}) {
        SCOPED_TRACE(fit);
        Select(fit);
        Run(FreezeKnotVerbs(), 67, fit[1] == 'v' ? "BFreeze W 1" : "BFreeze W 2");
        EXPECT_EQ(Reported(), fit[1] == 'v' ? "Command: BFreeze W 1\nSurface is nonuniform in v direction."
                                            : "Command: BFreeze W 2\nSurface is nonuniform in u direction.");
        EXPECT_EQ(kx_GetObjectFromName(model, "W"), nullptr);
    }
}

} // namespace
