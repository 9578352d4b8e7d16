// NURB approximations of curves against analytic shapes, NURB curve
// records made into model objects (and removed again after a failure), and
// the breaks of a knot vector.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "../../../KXKernel/src/core/work_counts.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/nurb_forms.h"

namespace {

using kxtest::build;
using kxtest::point;

using Form = kxtest::CurveForm;

std::vector<double> evalForm(const NURBCurve &c, int n) {
    kx::ScopedArray p(kx_ARRAY_REAL), r(kx_ARRAY_REAL);
    kx_Redim(&p, 1, 0, n);
    for (int i = 0; i <= n; ++i)
        kx::A1(&p, i) = double(i) / n;
    kx_Redim(&r, 3, 0, n, 0, 1, 1, c.dim);
    EXPECT_EQ(kx_NURBCurveEval(&c, &p, 0, &r, nullptr), 0);
    std::vector<double> out;
    for (int i = 0; i <= n; ++i)
        for (int k = 1; k <= c.dim; ++k)
            out.push_back(kx::A3(&r, i, 0, k));
    return out;
}

int objectCount(kx_MODEL m) {
    int n = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        ++n;
    return n;
}

class NurbApproxCurves : public kxtest::KernelTest {};

TEST_F(NurbApproxCurves, LowestOrderWithinTheTolerance) {
    // A straight line: order 2 with its two end points.
    kx_OBJ a = point(model, "A", 1, 2, 3), b = point(model, "B", 7, -1, 4);
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, a, b}, {16, 1});
    Form f;
    double rms = -1, dev[2];
    ASSERT_EQ(kx_MakeCurveNURBApprox(line, 1e-6, 0, &f.c, &rms, dev), 0);
    EXPECT_EQ(f.c.order, 2);
    EXPECT_EQ(f.c.nv, 2);
    EXPECT_NEAR(kx::A2(&f.c.ctrlPts, 2, 1), 7.0, 1e-12);
    EXPECT_LT(rms, 1e-9);

    // A half circle of radius 5 about the origin in z = 0: a cubic whose
    // every point lies on the circle within the tolerance (dense sampling),
    // first and last control points on the ends.
    kx_OBJ p = point(model, "P", 5, 0, 0), q = point(model, "Q", 0, 5, 0), r = point(model, "R", -5, 0, 0);
    kx_OBJ arc = build(model, "ARC", "Arc", {kx_DEFAULTOBJECT, p, q, r}, {32, 2, 1});
    for (double tol : {1e-3, 1e-5}) {
        Form g;
        ASSERT_EQ(kx_MakeCurveNURBApprox(arc, tol, 0, &g.c, &rms, dev), 0) << tol;
        EXPECT_EQ(g.c.order, 4);
        EXPECT_LE(rms, tol);
        EXPECT_GE(dev[0], rms);
        const std::vector<double> pts = evalForm(g.c, 1000);
        double worst = 0;
        for (size_t i = 0; i < pts.size(); i += 3) {
            worst = std::max(worst, std::fabs(std::hypot(pts[i], pts[i + 1]) - 5.0));
            EXPECT_NEAR(pts[i + 2], 0.0, 1e-12);
        }
        EXPECT_LT(worst, 4 * tol) << tol;
        EXPECT_NEAR(kx::A2(&g.c.ctrlPts, 1, 1), 5.0, 1e-12);
        EXPECT_NEAR(kx::A2(&g.c.ctrlPts, g.c.nv, 1), -5.0, 1e-12);
    }
    // A tolerance no count up to 256 can meet: 246 with the last fit.
    Form h;
    EXPECT_EQ(kx_MakeCurveNURBApprox(arc, 1e-30, 0, &h.c, &rms, dev), 246);
    EXPECT_GE(h.c.nv, 4);
    EXPECT_GT(rms, 0.0);
}

TEST_F(NurbApproxCurves, ObjectsThatCannotBeApproximated) {
    kx_OBJ p = point(model, "P", 5, 0, 0), q = point(model, "Q", 0, 5, 0);
    kx_OBJ behind = point(model, "X", 10, -5, 0); // on the line q-p: no arc through the three
    kx_OBJ bad = build(model, "BAD", "Arc", {kx_DEFAULTOBJECT, p, q, behind}, {8, 1, 4});
    Form f;
    double rms = -1, dev[2];
    EXPECT_EQ(kx_MakeCurveNURBApprox(bad, 1e-3, 0, &f.c, &rms, dev), KX_APPROX_CANNOT_EVALUATE);
    EXPECT_EQ(rms, 0.0);
    EXPECT_EQ(kx_SeekNUBCurveFitX(p, 0, 1e-3, 4, 4, 20, 0, 0, nullptr, &f.c, &rms, dev), 109);
    EXPECT_EQ(kx_SeekNUBCurveFitX(bad, 0, 1e-3, 4, 4, 20, 0, 0, nullptr, &f.c, &rms, dev), 192);
    // No object, or no form to fill: nothing is made.
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, p, q}, {8, 1});
    EXPECT_EQ(kx_MakeCvSnNUBSApprox(line, 3, nullptr), 0);
    EXPECT_EQ(kx_MakeCvSnNUBSApprox(nullptr, 3, &f.c), 0);
    EXPECT_EQ(kx_GetCurveHermiteSplineAsNURB(line, nullptr), 0);
    EXPECT_EQ(kx_GetCurveHermiteSplineAsNURB(nullptr, &f.c), 0);
}

TEST_F(NurbApproxCurves, ObjectFitOfACircleArc) {
    kx_OBJ p = point(model, "P", 5, 0, 0), q = point(model, "Q", 0, 5, 0), r = point(model, "R", -5, 0, 0);
    kx_OBJ arc = build(model, "ARC", "Arc", {kx_DEFAULTOBJECT, p, q, r}, {32, 2, 1});
    Form f;
    double rms = -1, dev[2];
    ASSERT_EQ(kx_SeekNUBCurveFitX(arc, 0, 1e-5, 4, 4, 60, 0, 0, nullptr, &f.c, &rms, dev), 0);
    EXPECT_LE(rms, 1e-5);
    const std::vector<double> pts = evalForm(f.c, 1000);
    for (size_t i = 0; i < pts.size(); i += 3)
        ASSERT_NEAR(std::hypot(pts[i], pts[i + 1]), 5.0, 1e-4);
}

// Piecewise object fits: a C2 cubic through uneven points fitted at order 5
// is cut at its breaks (their order 3 is within the order's level), joined
// with four knots at each, and the removal keeps exactly the two that its
// second-derivative continuity needs: the cubic itself, 9 control points.
// A polyline with two corners keeps its triple knots, its control points at
// the thirds of each leg. A refined fit never passes the count limit.
TEST_F(NurbApproxCurves, ObjectFitJoinsPiecesAndRemovesJoinKnots) {
    auto bcurve = [&](const char *name, const std::vector<std::array<double, 3>> &p, int div, int deg) {
        std::vector<kxtest::Arg> args{kx_DEFAULTOBJECT};
        for (size_t i = 0; i < p.size(); ++i)
            args.emplace_back(point(model, (std::string(name) + std::to_string(i)).c_str(), p[i][0], p[i][1], p[i][2]));
        return build(model, name, "BCurve", args, {div, 1, deg}, {int32_t(p.size())});
    };
    kx_OBJ cubic = bcurve("CU", {{0, 0, 0}, {1.2, 2.5, 0.3}, {3.9, 2.1, 1.4}, {4.4, -0.7, 0.2}, {7.5, 0.4, 2.2}, {8.1, 3.3, 1.0}},
                          30, 3);
    ASSERT_EQ(kx_ForceValidTable(cubic), 1);
    Form f;
    double rms = -1, dev[2];
    ASSERT_EQ(kx_SeekNUBCurveFitX(cubic, 0, 1e-7, 5, 5, 40, 0, 0, nullptr, &f.c, &rms, dev), 0);
    ASSERT_EQ(f.c.nv, 9);
    const double kn[14] = {0, 0, 0, 0, 0, 1.0 / 3, 1.0 / 3, 2.0 / 3, 2.0 / 3, 1, 1, 1, 1, 1};
    for (int i = 1; i <= 14; ++i)
        EXPECT_NEAR(kx::A1(&f.c.knots, i), kn[i - 1], 1e-12) << i;
    const int n = 200;
    const std::vector<double> got = evalForm(f.c, n);
    kx::ScopedArray u(kx_ARRAY_REAL), want(kx_ARRAY_REAL);
    kx_Redim(&u, 1, 0, n);
    for (int i = 0; i <= n; ++i)
        kx::A1(&u, i) = double(i) / n;
    ASSERT_EQ(kx_CurveLevel0(cubic, &u, 0, &want), 1);
    for (int i = 0; i <= n; ++i)
        for (int k = 1; k <= 3; ++k)
            ASSERT_NEAR(got[size_t(3 * i + k - 1)], kx::A2(&want, i, k), 1e-12) << i;

    const std::vector<std::array<double, 3>> P = {{1000, 200, 50}, {2500, 900, 400}, {3100, 300, 1200}, {5000, 1500, 800}};
    kx_OBJ poly = bcurve("PL", P, 8, 1);
    ASSERT_EQ(kx_ForceValidTable(poly), 1);
    Form g;
    ASSERT_EQ(kx_SeekNUBCurveFitX(poly, 0, 0.01, 4, 4, 40, 0, 0, nullptr, &g.c, &rms, dev), 0);
    ASSERT_EQ(g.c.nv, 10);
    for (int leg = 0; leg < 3; ++leg)
        for (int j = 0; j <= 3; ++j)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(kx::A2(&g.c.ctrlPts, 1 + 3 * leg + j, k + 1), P[leg][k] + j * (P[leg + 1][k] - P[leg][k]) / 3,
                            1e-9);

    kx_OBJ a = point(model, "A", 3000, 0, 100), b = point(model, "B", 600, 2800, 900),
           c = point(model, "C", -2500, 200, 1700);
    kx_OBJ arc = build(model, "ARC", "Arc", {kx_DEFAULTOBJECT, a, b, c}, {32, 2, 1});
    for (int limit : {4, 7}) {
        Form h;
        EXPECT_EQ(kx_SeekNUBCurveFitX(arc, 0, 1e-9, 4, 4, limit, 0, 0, nullptr, &h.c, &rms, dev), 246);
        EXPECT_EQ(h.c.nv, limit);
    }
}

TEST_F(NurbApproxCurves, HermiteSegmentsBetweenBreaks) {
    kx_OBJ a = point(model, "A", 0, 0, 0), b = point(model, "B", 1, 2, 0), c = point(model, "C", 3, 1, 1),
           d = point(model, "D", 4, 3, 0);
    // A single cubic: one segment reproduces it, knots 0 0 0 0 1 1 1 1.
    kx_OBJ cubic = build(model, "CU", "BCurve", {kx_DEFAULTOBJECT, a, b, c, d}, {8, 1, 3}, {4});
    Form f;
    ASSERT_EQ(kx_MakeCvSnNUBSApprox(cubic, 3, &f.c), 1);
    ASSERT_EQ(f.c.nv, 4);
    EXPECT_EQ(f.c.order, 4);
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(kx::A1(&f.c.knots, i), i <= 4 ? 0.0 : 1.0);
    int n = 0;
    const s_Array *T = kx_GetCurveTable(cubic, &n);
    const std::vector<double> pts = evalForm(f.c, n);
    for (int i = 0; i <= n; ++i)
        for (int k = 1; k <= 3; ++k)
            EXPECT_NEAR(pts[size_t(3 * i + k - 1)], kx::A3(T, i, 0, k), 1e-12);
    // A polyline with a corner at 0.5: the knot 0.5 three times and the
    // corner among the control points.
    kx_OBJ poly = build(model, "PL", "BCurve", {kx_DEFAULTOBJECT, a, b, c}, {8, 1, 1}, {3});
    ASSERT_EQ(kx_ForceValidTable(poly), 1);
    ASSERT_GE(kx_NumCurveBreaks(poly, -1), 1);
    Form g;
    ASSERT_EQ(kx_MakeCvSnNUBSApprox(poly, 3, &g.c), 1);
    int halves = 0, corner = 0;
    for (int i = 1; i <= g.c.nv + 4; ++i)
        if (std::fabs(kx::A1(&g.c.knots, i) - 0.5) < 1e-12) ++halves;
    for (int i = 1; i <= g.c.nv; ++i)
        if (kx::A2(&g.c.ctrlPts, i, 1) == 1.0 && kx::A2(&g.c.ctrlPts, i, 2) == 2.0) ++corner;
    EXPECT_EQ(halves, 3);
    EXPECT_EQ(corner, 1);
    const std::vector<double> q = evalForm(g.c, 40);
    const s_Array *U = kx_GetCurveTable(poly, &n);
    ASSERT_EQ(n % 40 == 0 || 40 % n == 0, true);
    for (int i = 0; i <= n; ++i)
        for (int k = 1; k <= 3; ++k)
            EXPECT_NEAR(q[size_t(3 * (i * 40 / n) + k - 1)], kx::A3(U, i, 0, k), 1e-12);
    // A point has no table.
    EXPECT_EQ(kx_MakeCvSnNUBSApprox(a, 3, &g.c), 0);
}

TEST_F(NurbApproxCurves, HermiteSplineOfTheTable) {
    kx_OBJ a = point(model, "A", 0, 0, 0), b = point(model, "B", 1, 2, 0), c = point(model, "C", 3, 1, 1);
    // A polyline with a corner at B: the spline passes through every table
    // row, the corner's knot is tripled and the corner is a control point.
    kx_OBJ poly = build(model, "PL", "BCurve", {kx_DEFAULTOBJECT, a, b, c}, {4, 1, 1}, {3});
    Form f;
    ASSERT_EQ(kx_GetCurveHermiteSplineAsNURB(poly, &f.c), 1);
    const s_Array *B = kx_GetCvSnBezierPoints(poly, 0);
    ASSERT_NE(B, nullptr);
    const int s = B->upper[0] / 3;
    EXPECT_EQ(f.c.nv, 2 * s + 2 + 1);
    EXPECT_EQ(f.c.order, 4);
    int halves = 0, corner = 0;
    for (int i = 1; i <= f.c.nv + 4; ++i)
        if (std::fabs(kx::A1(&f.c.knots, i) - 0.5) < 1e-12) ++halves;
    for (int i = 1; i <= f.c.nv; ++i)
        if (kx::A2(&f.c.ctrlPts, i, 1) == 1.0 && kx::A2(&f.c.ctrlPts, i, 2) == 2.0) ++corner;
    EXPECT_EQ(halves, 3);
    EXPECT_EQ(corner, 1);
    int n = 0;
    const s_Array *T = kx_GetCurveTable(poly, &n);
    const std::vector<double> q = evalForm(f.c, n);
    for (int i = 0; i <= n; ++i)
        for (int k = 1; k <= 3; ++k)
            EXPECT_NEAR(q[size_t(3 * i + k - 1)], kx::A3(T, i, 0, k), 1e-12) << i;
    // A point has no table.
    EXPECT_EQ(kx_GetCurveHermiteSplineAsNURB(a, &f.c), 0);
}

TEST_F(NurbApproxCurves, RecordsBecomeModelObjects) {
    // A rational quadratic quarter circle of radius 2 with a prefix C.
    NURBCurve f;
    kx_InitializeNURBCurve(&f);
    kx_InitNURBCurve(&f, 3, 4, 3);
    const double pts[4][3] = {{2, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    const double knots[7] = {0, 0, 0, 0.5, 1, 1, 1};
    for (int i = 0; i < 7; ++i)
        kx::A1(&f.knots, i + 1) = knots[i];
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            kx::A2(&f.ctrlPts, i + 1, c + 1) = pts[i][c];
    const double w[4] = {1, 0.8, 0.9, 1};
    for (int i = 0; i < 4; ++i)
        kx::A1(&f.weights, i + 1) = w[i];
    f.unif_wts = 0;
    f.unif_knots = 0;
    kx_OBJ c = kx_NURBCurveAddToModel(model, &f, "C", nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(kx_GetObjectName(c), "C");
    EXPECT_EQ(kx_GetObjectType(c), KX_TYPE_NURBCURVE);
    for (const char *n : {"C1", "C2", "C3", "C4", "C5"})
        EXPECT_NE(kx_GetObjectFromName(model, n), nullptr) << n;
    EXPECT_EQ(kx_GetObjectType(kx_GetObjectFromName(model, "C5")), KX_TYPE_KNOTLIST);
    ASSERT_EQ(kx_ForceValidTable(c), 1) << kx_GetObjectError(c);
    // The model's curve evaluates as the record (weights and knots kept).
    const std::vector<double> ts = {0.0, 0.1, 0.37, 0.5, 0.8, 1.0};
    std::vector<double> got(ts.size() * 3);
    kx::ScopedArray tp(kx_ARRAY_REAL), out(kx_ARRAY_REAL);
    kx_Redim(&tp, 1, 0, int(ts.size()) - 1);
    for (size_t i = 0; i < ts.size(); ++i)
        kx::A1(&tp, int(i)) = ts[i];
    kx_Redim(&out, 3, 0, int(ts.size()) - 1, 0, 1, 1, 3);
    ASSERT_EQ(kx_EvalCurveByType(c, &tp, 0, &out), 1);
    kx::ScopedArray ref(kx_ARRAY_REAL);
    kx_Redim(&ref, 3, 0, int(ts.size()) - 1, 0, 1, 1, 3);
    ASSERT_EQ(kx_NURBCurveEval(&f, &tp, 0, &ref, nullptr), 0);
    for (int i = 0; i < int(ts.size()); ++i)
        for (int k = 1; k <= 3; ++k)
            EXPECT_NEAR(kx::A3(&out, i, 0, k), kx::A3(&ref, i, 0, k), 1e-12);

    // The same prefix again: names taken, nothing added.
    const int before = objectCount(model);
    EXPECT_EQ(kx_NURBCurveAddToModel(model, &f, "C", nullptr), nullptr);
    EXPECT_EQ(objectCount(model), before);
    // Without a prefix a free letter prefix is chosen.
    kx_OBJ d = kx_NURBCurveAddToModel(model, &f, nullptr, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_STRNE(kx_GetObjectName(d), "C");
    // A (u, v) record on a host that is not a surface: the magnets are
    // refused, and whatever was made before is removed again.
    f.dim = 2;
    const int before2 = objectCount(model);
    EXPECT_EQ(kx_NURBCurveAddToModel(model, &f, "S", c), nullptr);
    EXPECT_EQ(objectCount(model), before2);
    EXPECT_EQ(kx_GetObjectFromName(model, "S5"), nullptr);
    f.dim = 3;
    kx_DeallocateNURBCurve(&f);
}

// A two-point straight line as a NURB record: four objects when made
// (two points, the knot list and the curve).
void lineForm(NURBCurve *f, double x) {
    kx_InitializeNURBCurve(f);
    kx_InitNURBCurve(f, 2, 2, 3);
    const double knots[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
        kx::A1(&f->knots, i + 1) = knots[i];
    for (int c = 1; c <= 3; ++c) {
        kx::A2(&f->ctrlPts, 1, c) = x + c;
        kx::A2(&f->ctrlPts, 2, c) = x - c;
    }
    for (int i = 1; i <= 2; ++i)
        kx::A1(&f->weights, i) = 1.0;
    f->unif_wts = 1;
}

// The prefix a record of `last` - 1 points is given, found the plain way:
// every prefix A, B, ..., ZZZ in turn until it and its numbered names are
// all free.
std::string firstFreePrefix(kx_MODEL m, int last) {
    for (unsigned k = 0; k < 26 + 676 + 17576; ++k) {
        char p[8];
        kx_NameString(k, p);
        if (kx_IsNameSetUnique(m, p, 1, last, nullptr, 3)) return p;
    }
    return {};
}

TEST_F(NurbApproxCurves, RecordsMadeOneAfterAnotherLookAtFewPrefixes) {
    // Each record takes the next prefix: the prefixes looked at for each
    // record made stay the same however many records the model already
    // holds (a search from A again would look at all of them).
    Form f;
    lineForm(&f.c, 0.5);
    for (int count : {100, 1000, 10000}) {
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        kxw_ResetWorkCounts();
        std::string lastName;
        for (int i = 0; i < count; ++i) {
            kx_OBJ c = kx_NURBCurveAddToModel(m, &f.c, nullptr, nullptr);
            ASSERT_NE(c, nullptr) << i;
            lastName = kx_GetObjectName(c);
        }
        char expect[8];
        kx_NameString(unsigned(count - 1), expect);
        EXPECT_EQ(lastName, expect) << count;
        const double perRecord = double(kxw_GetWorkCount(KXW_NAME_SET_PROBES)) / count;
        EXPECT_GE(perRecord, 1.0) << count;
        EXPECT_LE(perRecord, 2.0) << count;
        kx_DestroyModel(m);
    }
}

TEST_F(NurbApproxCurves, PrefixesAreTheFirstFreeAfterRemovalsAndRenames) {
    // Records made between removals and renames of objects (curves, their
    // points, their knot lists; to other letter codes and away from them)
    // get the prefix a search from A would give.
    Form f;
    lineForm(&f.c, 1.5);
    unsigned seed = 12345;
    auto rnd = [&](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    std::vector<std::string> made;
    int reused = 0;
    for (int step = 0; step < 600; ++step) {
        const unsigned op = made.empty() ? 0 : rnd(8);
        if (op <= 2) {
            const std::string want = firstFreePrefix(model, 3);
            kx_OBJ c = kx_NURBCurveAddToModel(model, &f.c, nullptr, nullptr);
            ASSERT_NE(c, nullptr) << step;
            ASSERT_EQ(std::string(kx_GetObjectName(c)), want) << step;
            for (const std::string &p : made)
                if (p.size() > want.size() || (p.size() == want.size() && p > want)) {
                    ++reused;
                    break;
                }
            made.push_back(want);
            continue;
        }
        // An earlier record: all of its objects (the curve, its points, its
        // knot list) or one of them; those gone already are passed over.
        const std::string p = made[rnd(unsigned(made.size()))];
        std::vector<std::string> names;
        for (const char *suffix : {"", "1", "2", "3"})
            names.push_back(p + suffix);
        if (op >= 5) names = {names[rnd(4)]};
        for (const std::string &name : names) {
            kx_OBJ o = kx_GetObjectFromName(model, name.c_str());
            if (!o) continue;
            if (op == 3 || op == 5) {
                // Its dependents keep the invalid object in its place.
                kx_ObjectDestroy(o);
            } else if (op == 4 || op == 6) {
                kx_SetObjectName(o, ("x" + name).c_str());
            } else {
                // To a letter code the search has not reached yet, or to
                // one it passed and that was freed since.
                char code[8];
                kx_NameString(rnd(unsigned(made.size()) + 20), code);
                kx_SetObjectName(o, code);
            }
        }
    }
    // The runs above gave free prefixes below taken ones again.
    EXPECT_GT(reused, 20);
}

TEST_F(NurbApproxCurves, KnotBreaks) {
    kx::ScopedArray t(kx_ARRAY_REAL), params(kx_ARRAY_REAL);
    const double k[10] = {0, 0, 0, 0, 0.5, 0.5, 1, 1, 1, 1};
    kx_Redim(&t, 1, 1, 10);
    for (int i = 0; i < 10; ++i)
        kx::A1(&t, i + 1) = k[i];
    SDAF values{0, nullptr};
    SDAI orders{0, nullptr};
    ASSERT_EQ(kx_KnotBreaks(4, 6, &t, 1e-6, &values, &orders, &params), 1);
    EXPECT_EQ(values.data[0], 0.5);
    EXPECT_EQ(orders.data[0], 2);
    EXPECT_EQ(kx::A1(&params, 1), 0.5 - 1e-6);
    EXPECT_EQ(kx::A1(&params, 2), 0.5);
    EXPECT_EQ(kx::A1(&params, 3), 0.5 + 1e-6);
    kx_RedimSDAF(&values, 0);
    kx_RedimSDAI(&orders, 0);
    // Clamped uniform knots without interior values: no breaks; n < k: 0.
    kx_KNOTS(4, 4, &t);
    EXPECT_EQ(kx_KnotBreaks(4, 4, &t, 1e-6, &values, &orders, &params), 0);
    EXPECT_EQ(kx_KnotBreaks(4, 3, &t, 1e-6, &values, &orders, &params), 0);
    kx_RedimSDAF(&values, 0);
    kx_RedimSDAI(&orders, 0);
}

// A rational quadratic on the knots 2 2 2 3.11 3.11 5 5 5: uneven, off
// 0..1, with a corner at the double knot, t = 0.37, which is no table row.
// The curve at t, from its definition by the Cox-de Boor recursion.
struct NacCornerCurve {
    std::vector<double> K = {2, 2, 2, 3.11, 3.11, 5, 5, 5};
    double W[5] = {1, 0.6, 1, 1.8, 1};
    double P[5][3] = {{0, 0, 0}, {1, 2, 0.5}, {2.2, 1.1, 0.3}, {4, 2.5, 1}, {6, 0, 0}};
    double basis(int i, int k, double x) const {
        if (k == 1) {
            if (K[size_t(i)] <= x && x < K[size_t(i) + 1]) return 1;
            return x == K.back() && K[size_t(i)] < x && K[size_t(i) + 1] == x ? 1 : 0;
        }
        double a = 0, b = 0;
        if (K[size_t(i + k - 1)] > K[size_t(i)])
            a = (x - K[size_t(i)]) / (K[size_t(i + k - 1)] - K[size_t(i)]) * basis(i, k - 1, x);
        if (K[size_t(i + k)] > K[size_t(i + 1)])
            b = (K[size_t(i + k)] - x) / (K[size_t(i + k)] - K[size_t(i + 1)]) * basis(i + 1, k - 1, x);
        return a + b;
    }
    std::array<double, 3> at(double t, double unit) const {
        const double x = 2 + 3 * t;
        double w = 0, p[3] = {0, 0, 0};
        for (int i = 0; i < 5; ++i) {
            const double b = basis(i, 3, x) * W[i];
            w += b;
            for (int c = 0; c < 3; ++c)
                p[c] += b * P[i][c];
        }
        return {unit * p[0] / w, unit * p[1] / w, unit * p[2] / w};
    }
    kx_OBJ make(kx_MODEL m, double unit) const {
        kx_OBJ kl = build(m, "KL", "KnotList", {2.0, 3.11, 3.11, 5.0}, {}, {4});
        std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT, kl};
        for (int i = 0; i < 5; ++i) {
            args.emplace_back(point(m, ("P" + std::to_string(i)).c_str(), unit * P[i][0], unit * P[i][1],
                                    unit * P[i][2]));
            args.emplace_back(W[i]);
        }
        return build(m, "NC", "NURBCurve", args, {8, 4, 2}, {5});
    }
};

// Largest distance between a form and the curve over 2001 parameters.
double nacWorst(const NURBCurve &f, const NacCornerCurve &c, double unit) {
    const std::vector<double> q = evalForm(f, 2000);
    double worst = 0;
    for (int i = 0; i <= 2000; ++i) {
        const auto e = c.at(i / 2000.0, unit);
        worst = std::max(worst, std::hypot(q[size_t(3 * i)] - e[0], q[size_t(3 * i + 1)] - e[1],
                                           q[size_t(3 * i + 2)] - e[2]));
    }
    return worst;
}

// Both approximations of the corner curve, in metres and in millimetres:
// the Hermite segments end at the corner (0.37 three times, its point a
// control point) and stay within the segment tolerance, a thousandth of
// the curve's size, of the curve everywhere between the table rows; the
// segments are cut at the same parameters in both units. The lowest-order
// fit meets its tolerance with the same count in both units, its RMS
// scaled by the unit.
TEST_F(NurbApproxCurves, CornerOfAnUnevenRationalCurveInBothUnits) {
    const NacCornerCurve shape;
    std::vector<double> knots[2];
    int counts[2] = {0, 0};
    double rmsOf[2] = {0, 0};
    for (int u = 0; u < 2; ++u) {
        const double unit = u ? 1000.0 : 1.0;
        restart(nullptr);
        kx_OBJ nc = shape.make(model, unit);
        ASSERT_NE(nc, nullptr);
        ASSERT_EQ(kx_ForceValidTable(nc), 1);
        ASSERT_EQ(kx_NumCurveBreaks(nc, -1), 1);
        EXPECT_NEAR(kx_GetCurveBreak(nc, -1, 1)->t, 0.37, 1e-12);
        Form h;
        ASSERT_EQ(kx_MakeCvSnNUBSApprox(nc, 3, &h.c), 1);
        int corner = 0;
        for (int i = 1; i <= h.c.nv + 4; ++i) {
            knots[u].push_back(kx::A1(&h.c.knots, i));
            corner += std::fabs(kx::A1(&h.c.knots, i) - 0.37) < 1e-12;
        }
        EXPECT_EQ(corner, 3) << unit;
        const auto e = shape.at(0.37, unit);
        bool cornerPoint = false;
        for (int i = 1; i <= h.c.nv; ++i)
            cornerPoint |= std::hypot(kx::A2(&h.c.ctrlPts, i, 1) - e[0], kx::A2(&h.c.ctrlPts, i, 2) - e[1],
                                      kx::A2(&h.c.ctrlPts, i, 3) - e[2]) < 1e-9 * unit;
        EXPECT_TRUE(cornerPoint) << unit;
        EXPECT_LT(nacWorst(h.c, shape, unit), 0.001 * kx_GetObjectSize(nc)) << unit;

        Form f;
        double rms = -1, dev[2];
        ASSERT_EQ(kx_MakeCurveNURBApprox(nc, 0.01 * unit, 0, &f.c, &rms, dev), 0) << unit;
        EXPECT_EQ(f.c.order, 4);
        EXPECT_LE(rms, 0.01 * unit);
        counts[u] = f.c.nv;
        rmsOf[u] = rms;
    }
    ASSERT_EQ(knots[0].size(), knots[1].size());
    for (size_t i = 0; i < knots[0].size(); ++i)
        EXPECT_NEAR(knots[0][i], knots[1][i], 1e-12) << i;
    EXPECT_EQ(counts[0], counts[1]);
    EXPECT_NEAR(rmsOf[1] / rmsOf[0], 1000.0, 1e-6);
}

} // namespace

namespace {

// A PolyCurve of three lines inside a 5 x 3.5 x 1 box whose first line ends
// at a tiny parameter: the approximation is judged against the lines
// between its rows and at the corners. Within the tolerance it answers 0,
// else 246 with its true distance; never a curve that swings far outside
// the box (as a fit over the squeezed first piece did).
TEST_F(NurbApproxCurves, PolyCurveWithASqueezedFirstPiece) {
    const double pts[4][3] = {{0, 0, 0}, {5, 0.5, 1}, {4.2, 3.5, 0.2}, {0.4, 3.0, 0.9}};
    for (double k : {1.0, 1000.0})
        for (double first : {1e-3, 1e-6, 1e-16}) {
            restart(nullptr);
            std::vector<kx_OBJ> p;
            for (int i = 0; i < 4; ++i)
                p.push_back(kxtest::point(model, ("P" + std::to_string(i)).c_str(), k * pts[i][0],
                                          k * pts[i][1], k * pts[i][2]));
            auto L = [&](const char *n, int a) {
                return build(model, n, "Line", {kx_DEFAULTOBJECT, p[a], p[a + 1]}, {8, 1});
            };
            kx_OBJ pc =
                build(model, "PC", "PolyCurve",
                      {kx_DEFAULTOBJECT, L("La", 0), first, L("Lb", 1), 0.6, L("Lc", 2), 1.0}, {10, 1}, {3});
            ASSERT_EQ(kx_ForceValidTable(pc), 1) << kx_GetObjectError(pc);
            const double tol = 5e-4 * k;
            Form f;
            double rms = -1, dev[2] = {0, 0};
            const int code = kx_MakeCurveNURBApprox(pc, tol, 0, &f.c, &rms, dev);
            // Distance of each point of the form from the three segments.
            auto dist = [&](const double *x) {
                double best = HUGE_VAL;
                for (int s = 0; s < 3; ++s) {
                    double d[3], w[3], dd = 0, t = 0;
                    for (int c = 0; c < 3; ++c) {
                        d[c] = k * (pts[s + 1][c] - pts[s][c]);
                        w[c] = x[c] - k * pts[s][c];
                        dd += d[c] * d[c];
                        t += w[c] * d[c];
                    }
                    t = std::clamp(t / dd, 0.0, 1.0);
                    best = std::min(best, std::hypot(w[0] - t * d[0], w[1] - t * d[1], w[2] - t * d[2]));
                }
                return best;
            };
            const std::vector<double> g = evalForm(f.c, 2000);
            double worst = 0;
            for (size_t i = 0; i < g.size(); i += 3)
                worst = std::max(worst, dist(&g[i]));
            SCOPED_TRACE(testing::Message() << "first piece ends at " << first << ", scale " << k);
            ASSERT_TRUE(code == 0 || code == KX_ERR_SPECIFIED_TOLERANCE_NOT_MET) << code;
            // Far worse than a chord is never the answer: the form stays in
            // the box of the lines, and its RMS is that of a near miss.
            double far = 0;
            for (size_t i = 0; i < g.size(); i += 3)
                far = std::max(
                    {far, -g[i], g[i] - 5 * k, -g[i + 1], g[i + 1] - 3.5 * k, -g[i + 2], g[i + 2] - k});
            EXPECT_LT(far, 0.1 * k);
            EXPECT_LT(rms, 0.2 * k);
            // Judged between the rows: 0 only within the tolerance there. A
            // first piece above the breaks' floor of 1e-8 is cut off by its
            // break; one below it lies between the end and the first chord.
            EXPECT_EQ(code, 0);
            if (code == 0) EXPECT_LE(worst, 1.05 * tol);
        }
}

} // namespace
