// Exact NURB forms of curves and snakes: a table over the type branches
// (exact types reproduce their evaluator, the others answer not exact),
// then the flags, relabels, straight tables and surface edges.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/nurb_forms.h"
#include "support/surface_builders.h"

namespace {

using kxtest::Arg;
using kxtest::build;

using Form = kxtest::CurveForm;

// Gives n + 1 evenly spaced values with both ends included, so params(40) has 41 entries: 0,
// 0.025, ... 1. n must be positive, since n = 0 would compute 0 / 0.
std::vector<double> params(int n) {
    std::vector<double> t;
    for (int i = 0; i <= n; ++i)
        t.push_back(double(i) / n);
    return t;
}

// Points of a form at the parameters, dim coordinates each.
std::vector<double> evalForm(const NURBCurve &c, const std::vector<double> &ts) {
    // The result is flat: coordinate k (from 1) of point i sits at dim * i + k - 1, the layout
    // byType also uses, so the two can be compared index by index.
    kx::ScopedArray p(kx_ARRAY_REAL), r(kx_ARRAY_REAL);
    kx_Redim(&p, 1, 0, int(ts.size()) - 1);
    for (size_t i = 0; i < ts.size(); ++i)
        kx::A1(&p, int(i)) = ts[i];
    // The middle index has the single slot 0 and coordinates count from 1, so the reads below use
    // (i, 0, k) with k up to c.dim.
    kx_Redim(&r, 3, 0, int(ts.size()) - 1, 0, 1, 1, c.dim);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
    // Success is 0 here, whereas the by-type evaluators answer 1.
    EXPECT_EQ(kx_NURBCurveEval(&c, &p, 0, &r, nullptr), 0);
    std::vector<double> out;
    for (size_t i = 0; i < ts.size(); ++i)
        for (int k = 1; k <= c.dim; ++k)
            out.push_back(kx::A3(&r, int(i), 0, k));
    return out;
}

// Holds the objects the tests share: a flat plane, a curved sphere octant and five points,
// together with helpers that build snakes and compare a form with its object's evaluator.
class NurbFormsCurves : public kxtest::KernelTest {
protected:
    void SetUp() override {
        // The base setup comes first because the builder and the points below are made in the
        // inherited model.
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
        plane = sb->plane(-2, -2, 4, 4, 1.0);
        sphere = sb->sphereOctant(1.5);
        p = kxtest::point(model, "P", 1, 2, 3);
        q = kxtest::point(model, "Q", 4, -1, 0.5);
        r = kxtest::point(model, "R", 0, 5, 2);
        s = kxtest::point(model, "S", 6, 4, -1);
        t = kxtest::point(model, "T", 8, 1, 0.25);
    }
    // The name is asked from the builder instead of being a literal, since one test makes many
    // magnets through this helper.
    kx_OBJ mag(kx_OBJ surf, double u, double v) {
        return build(model, sb->name("M").c_str(), "AbsMagnet", {surf, u, v});
    }
    // Puts kx_DEFAULTOBJECT in front of the caller's arguments, the slot where the curve table
    // passes a relabel. For example {sphere} becomes {kx_DEFAULTOBJECT, sphere}. The vector is
    // taken by value, so the insertion leaves the caller's copy alone.
    kx_OBJ snake(const char *type, std::vector<Arg> args, std::vector<int32_t> ints,
                 std::vector<int32_t> sizes = {}) {
        args.insert(args.begin(), Arg(kx_DEFAULTOBJECT));
        return build(model, sb->name("S").c_str(), type, args, ints, sizes);
    }
    // The form matches the type's own evaluator (not the interpolating
    // dispatcher) at 41 parameters.
    std::vector<double> byType(kx_OBJ o, int dim, const std::vector<double> &ts) {
        kx::ScopedArray pa(kx_ARRAY_REAL), out(kx_ARRAY_REAL);
        kx_Redim(&pa, 1, 0, int(ts.size()) - 1);
        for (size_t i = 0; i < ts.size(); ++i)
            kx::A1(&pa, int(i)) = ts[i];
        kx_Redim(&out, 3, 0, int(ts.size()) - 1, 0, 1, 1, dim);
        kx_OBJ host = nullptr;
        // The recursive call asks for dim 2, which fails this condition, so it goes one level deep
        // and no further.
        if (dim == 3 && kx_GetObjectSubClass(o) == 'n') {
            // A snake in space: its (u, v) by its own evaluator, carried
            // onto its surface (evaluated from the surface's exact form).
            const std::vector<double> uv = byType(o, 2, ts);
            // uv holds two numbers per parameter and xyz three: 82 and 123 entries for 41
            // parameters.
            std::vector<double> xyz(ts.size() * 3);
            EXPECT_EQ(kx_EvalSurface(kx_GetObjectHost(o, 2), uv.data(), int(ts.size()), xyz.data()), 1);
            return xyz;
        }
        // dim selects the evaluator: 3 for a curve in space, 2 for a snake in (u, v). The snake
        // evaluator also takes a place for a host surface, which is not used here.
        const int ok =
            dim == 3 ? kx_EvalCurveByType(o, &pa, 1, &out) : kx_EvalSnakeByType(o, &pa, 1, &host, &out);
        EXPECT_EQ(ok, 1);
        // This local r hides the fixture's point of the same name.
        std::vector<double> r;
        for (size_t i = 0; i < ts.size(); ++i)
            for (int k = 1; k <= dim; ++k)
                r.push_back(kx::A3(&out, int(i), 0, k));
        return r;
    }
    // The ASSERTs here return from this helper only, so a mismatch marks the test failed while the
    // caller goes on to its next row.
    void expectMatches(kx_OBJ o, const NURBCurve &c, int dim, const char *what) {
        const std::vector<double> ts = params(40);
        // Checked before the comparison because evalForm writes c.dim numbers per point; with
        // another dimension the two flat arrays would run out of step.
        ASSERT_EQ(c.dim, dim) << what;
        const std::vector<double> ev = byType(o, dim, ts), fm = evalForm(c, ts);
        // Integer division turns the flat index back into its parameter: with dim 3, i = 7 is the
        // second coordinate of point 2, at t = 0.05.
        for (size_t i = 0; i < ev.size(); ++i)
            ASSERT_NEAR(fm[i], ev[i], 1e-12) << what << " at t = " << ts[i / size_t(dim)];
    }
    void expectCurveMatches(kx_OBJ o, const NURBCurve &c, const char *what) { expectMatches(o, c, 3, what); }
    void expectSnakeMatches(kx_OBJ o, const NURBCurve &c, const char *what) { expectMatches(o, c, 2, what); }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
    // Some tests declare a local p, r or t, which then hides the member.
    kx_OBJ plane = nullptr, sphere = nullptr, p = nullptr, q = nullptr, r = nullptr, s = nullptr, t = nullptr;
};

TEST_F(NurbFormsCurves, EveryCurveTypeIsExactOrSaysSo) {
    // The values are uneven, and the last two rows of the table use them to show that a Line and a
    // CCurve, exact without a relabel, are no longer so with one.
    kx_OBJ rl = build(model, "RL", "Relabel", {0.0, 0.125, 0.5, 1.0}, {2}, {4});
    // Distinct knots number points - degree + 1. The NURBCurve rows have five points and degree 2,
    // so four values are needed; changing the points or the degree means changing this list.
    kx_OBJ kl = build(model, "KL", "KnotList", {0.0, 0.25, 0.5, 1.0}, {}, {4});
    // A cubic on five points, the last integer being the degree. It is the base of most derived
    // rows below, so altering it alters them too.
    kx_OBJ bc = build(model, "BC", "BCurve", {kx_DEFAULTOBJECT, p, q, r, s, t}, {6, 2, 3}, {5});
    kx_OBJ xplane = build(model, "XP", "XPlane", {1.5});
    kx_OBJ axis = build(model, "AX", "Line", {kx_DEFAULTOBJECT, p, s}, {2, 1});
    struct Case {
        const char *what;
        kx_OBJ o;
        // The expected answer of kx_IsCurveNURBExact; it also decides whether the row's form is
        // compared with the evaluator.
        int exact;
    };
    // Projecting, mirroring, rotating or scaling a NURB curve amounts to applying the same map to
    // its control points with the weights unchanged, so those rows expect 1 on an exact base,
    // rational or not.
    const std::vector<Case> cases = {
        {"Line", build(model, "L", "Line", {kx_DEFAULTOBJECT, p, q}, {10, 1}), 1},
        {"BCurve", bc, 1},
        {"quadratic BCurve", build(model, "B2", "BCurve", {kx_DEFAULTOBJECT, p, q, r, s}, {6, 2, 2}, {4}), 1},
        {"CCurve", build(model, "CC", "CCurve", {kx_DEFAULTOBJECT, p, q, r, s, t}, {6, 2, 3}, {5}), 1},
        {"MCurve", build(model, "MC", "MCurve", {kx_DEFAULTOBJECT, 0.5, 0.25, p, q, r, s, t}, {6, 2}, {5}),
         1},
        {"XCurve",
         build(model, "XC", "XCurve", {kx_DEFAULTOBJECT, 0.5, -0.25, 0.125, 0.0, r, p, q, s, t}, {6, 2, 1, 1},
               {5}),
         1},
        {"NURBCurve",
         build(model, "NC", "NURBCurve", {kx_DEFAULTOBJECT, kl, p, 1.0, q, 2.0, r, 0.5, s, 1.0, t, 1.0},
               {6, 2, 2}, {5}),
         1},
        {"CopyCurve",
         build(model, "CP", "CopyCurve", {kx_DEFAULTOBJECT, bc, kx_DEFAULTOBJECT, p, 2.0, 1.0, 0.5}, {6, 2}),
         1},
        {"RelCurve", build(model, "RC", "RelCurve", {kx_DEFAULTOBJECT, bc, r, t, kx_DEFAULTOBJECT}, {6, 2}),
         1},
        {"ProjCurve onto a plane", build(model, "PC", "ProjCurve", {kx_DEFAULTOBJECT, bc, xplane}, {6, 2}),
         1},
        {"ProjCurve onto a line", build(model, "PL", "ProjCurve", {kx_DEFAULTOBJECT, bc, axis}, {6, 2}), 1},
        {"MirrCurve in a plane", build(model, "MP", "MirrCurve", {kx_DEFAULTOBJECT, bc, xplane}, {6, 2}), 1},
        {"MirrCurve in a point", build(model, "MO", "MirrCurve", {kx_DEFAULTOBJECT, bc, r}, {6, 2}), 1},
        {"RotatCurve", build(model, "RT", "RotatCurve", {kx_DEFAULTOBJECT, bc, axis, 37.0}, {6, 2}), 1},
        {"RotatCurve of a rational curve",
         build(model, "RN", "RotatCurve",
               {kx_DEFAULTOBJECT,
                build(model, "NR", "NURBCurve",
                      {kx_DEFAULTOBJECT, kl, p, 1.0, q, 2.0, r, 0.5, s, 1.0, t, 1.0}, {6, 2, 2}, {5}),
                axis, -120.0},
               {6, 2}),
         1},
        {"Arc", build(model, "A", "Arc", {kx_DEFAULTOBJECT, p, q, r}, {10, 1, 1}), 0},
        {"RadiusArc", build(model, "RA", "RadiusArc", {kx_DEFAULTOBJECT, 5.0, p, q, r}, {10, 1, 1}), 0},
        {"Conic", build(model, "K", "Conic", {kx_DEFAULTOBJECT, p, q, r, -60.0, 75.0}, {10, 1, 1}), 0},
        {"Line with a relabel", build(model, "LR", "Line", {rl, p, q}, {10, 1}), 0},
        {"CCurve with a relabel", build(model, "CR", "CCurve", {rl, p, q, r, s, t}, {6, 2, 3}, {5}), 0},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.o, nullptr) << c.what;
        // Comes before the question of exactness so that a row expecting 0 cannot pass merely
        // because its object failed to evaluate. The error code is printed to tell the two apart.
        ASSERT_EQ(kx_ForceValidTable(c.o), 1) << c.what << " " << kx_GetObjectError(c.o);
        Form f;
        // At tolerance -1 only forms exact by construction count; a positive tolerance can also
        // accept a straight table, as a later test shows.
        ASSERT_EQ(kx_IsCurveNURBExact(c.o, -1.0, &f.c), c.exact) << c.what;
        if (c.exact) expectCurveMatches(c.o, f.c, c.what);
    }
    // A RelCurve on a point: the point raised to a degenerate segment, then
    // moved by the displacements of its two ends: the segment from R to T.
    kx_OBJ onPoint = build(model, "RP", "RelCurve", {kx_DEFAULTOBJECT, p, r, t, kx_DEFAULTOBJECT}, {6, 2});
    ASSERT_NE(onPoint, nullptr);
    Form rp;
    ASSERT_EQ(kx_IsCurveNURBExact(onPoint, -1.0, &rp.c), 1);
    ASSERT_EQ(rp.c.order, 2);
    ASSERT_EQ(rp.c.nv, 2);
    const std::vector<double> ends = evalForm(rp.c, {0.0, 0.5, 1.0});
    // The base point cancels: P + (1 - t)(R - P) + t(T - P) = (1 - t)R + tT. With R = (0, 5, 2)
    // and T = (8, 1, 0.25) the middle is (4, 3, 1.125).
    const double want[9] = {0, 5, 2, 4, 3, 1.125, 8, 1, 0.25};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(ends[size_t(i)], want[i], 1e-12) << i;
    // A graph blending the displacements in another way: no exact form.
    kx_OBJ graph = build(model, "BG", "BGraph", {0.0, 0.3, 1.0}, {2}, {3});
    kx_OBJ graphed = build(model, "RG", "RelCurve", {kx_DEFAULTOBJECT, bc, r, t, graph}, {6, 2});
    // The graphed curve itself evaluates without error, so the 0 expected below concerns its form
    // alone.
    ASSERT_EQ(kx_ForceValidTable(graphed), 1) << kx_GetObjectError(graphed);
    Form rg;
    EXPECT_EQ(kx_IsCurveNURBExact(graphed, -1.0, &rg.c), 0);
    // A point object: a one-point form.
    Form f;
    ASSERT_EQ(kx_IsCurveNURBExact(p, -1.0, &f.c), 1);
    EXPECT_EQ(f.c.order, 1);
    EXPECT_EQ(f.c.nv, 1);
    // Row 1, coordinate 3 is the z of P = (1, 2, 3).
    EXPECT_DOUBLE_EQ(kx::A2(&f.c.ctrlPts, 1, 3), 3.0);
}

TEST_F(NurbFormsCurves, EverySnakeTypeIsExactInUVOrSaysSo) {
    // Serves as a row of its own and as the base of the RelSnake, CopySnake and, through the ring,
    // SubSnake rows.
    kx_OBJ base = snake("LineSnake", {mag(plane, 0.1, 0.2), mag(plane, 0.9, 0.6)}, {8, 1});
    // Three values suit the NURBSnake row: four magnets at degree 2 give 4 - 2 + 1 = 3 distinct
    // knots.
    kx_OBJ kl = build(model, "KL", "KnotList", {0.0, 0.4, 1.0}, {}, {3});
    kx_OBJ ring = build(model, "RG", "AbsRing", {base, 0.3});
    struct Case {
        const char *what;
        kx_OBJ o;
        int exact;
    };
    // Exactness is asked in (u, v), so the curved sphere under some rows does not matter. In the
    // RelSnake row the base runs from (0.1, 0.2) to (0.9, 0.6), so its ends move by (0.1, 0) and
    // (0, 0.2); a linear blend added to a non-rational base keeps it polynomial.
    std::vector<Case> cases = {
        {"LineSnake", base, 1},
        {"BSnake",
         snake("BSnake",
               {mag(sphere, 0.1, 0.1), mag(sphere, 0.4, 0.3), mag(sphere, 0.5, 0.7), mag(sphere, 0.9, 0.5),
                mag(sphere, 0.8, 0.1)},
               {16, 1, 3}, {5}),
         1},
        {"CSnake",
         snake("CSnake",
               {mag(sphere, 0.1, 0.1), mag(sphere, 0.4, 0.3), mag(sphere, 0.5, 0.7), mag(sphere, 0.9, 0.5),
                mag(sphere, 0.8, 0.1)},
               {16, 1, 3}, {5}),
         1},
        {"NURBSnake",
         snake("NURBSnake",
               {kl, mag(sphere, 0.1, 0.1), 1.0, mag(sphere, 0.4, 0.3), 1.5, mag(sphere, 0.5, 0.7), 0.7,
                mag(sphere, 0.9, 0.5), 1.0},
               {16, 1, 2}, {4}),
         1},
        {"RelSnake",
         snake("RelSnake", {base, mag(plane, 0.2, 0.2), mag(plane, 0.9, 0.8), kx_DEFAULTOBJECT}, {8, 1}), 1},
        {"ArcSnake",
         snake("ArcSnake", {mag(plane, 0.1, 0.1), mag(plane, 0.5, 0.6), mag(plane, 0.9, 0.2)}, {8, 1, 1}), 0},
        {"SubSnake", snake("SubSnake", {kx_BEAD0OBJECT, ring}, {8, 1}), 0},
        {"CopySnake", snake("CopySnake", {base, sphere, 1.0, 0.0}, {8, 1}), 0},
        {"UVSnake 1", snake("UVSnake", {mag(sphere, 0.3, 0.6)}, {8, 1, 1}), 1},
        {"UVSnake -2", snake("UVSnake", {mag(sphere, 0.3, 0.6)}, {8, 1, -2}), 1},
    };
    // Covers the four edges in both directions. These rows are appended in a loop, which is why
    // this table is not const like the one for curves.
    for (int e : {1, 2, 3, 4, -1, -2, -3, -4})
        cases.push_back({"EdgeSnake", snake("EdgeSnake", {sphere}, {8, 1, e}), 1});
    for (const Case &c : cases) {
        ASSERT_NE(c.o, nullptr) << c.what;
        ASSERT_EQ(kx_ForceValidTable(c.o), 1) << c.what << " " << kx_GetObjectError(c.o);
        Form f;
        // This call asks for the form in (u, v), while kx_IsCurveNURBExact on the same snake asks
        // for the one in space. The answers can differ, so the two are tested separately.
        ASSERT_EQ(kx_IsSnakeNURBExact(c.o, -1.0, &f.c), c.exact) << c.what;
        if (c.exact) expectSnakeMatches(c.o, f.c, c.what);
    }
    // A magnet is a one-point form in (u, v).
    Form f;
    ASSERT_EQ(kx_IsSnakeNURBExact(mag(sphere, 0.25, 0.5), -1.0, &f.c), 1);
    EXPECT_EQ(f.c.dim, 2);
    // Coordinate 2 of the single point is the magnet's v, 0.5.
    EXPECT_DOUBLE_EQ(kx::A2(&f.c.ctrlPts, 1, 2), 0.5);
}

TEST_F(NurbFormsCurves, EdgeSnakesOfAnExactSurfaceAreExactInSpace) {
    // The sphere octant's edges are rational quarter circles; -3 is the
    // v = 1 edge reversed.
    for (int e : {1, 2, 3, 4, -1, -3}) {
        kx_OBJ es = snake("EdgeSnake", {sphere}, {16, 1, e});
        ASSERT_EQ(kx_ForceValidTable(es), 1);
        Form f;
        ASSERT_EQ(kx_IsCurveNURBExact(es, -1.0, &f.c), 1) << e;
        // Order 3 is degree 2, the lowest at which a rational curve can be a circular arc.
        EXPECT_EQ(f.c.order, 3);
        // es is a snake compared in space, so byType evaluates its (u, v) and carries the points
        // onto the sphere.
        expectCurveMatches(es, f.c, "edge of the sphere");
    }
}

TEST_F(NurbFormsCurves, SnakesInSpaceOnFlatSurfacesOrStraightTables) {
    // On a flat parallelogram an exact (u, v) form maps exactly into space,
    // with or without a tolerance.
    kx_OBJ flat = snake("LineSnake", {mag(plane, 0.1, 0.2), mag(plane, 0.9, 0.6)}, {8, 1});
    ASSERT_EQ(kx_ForceValidTable(flat), 1);
    Form a;
    ASSERT_EQ(kx_IsCurveNURBExact(flat, -1.0, &a.c), 1);
    // A parallelogram maps (u, v) to space affinely, so a straight snake keeps order 2.
    EXPECT_EQ(a.c.order, 2);
    expectCurveMatches(flat, a.c, "snake on a plane");
    // Along a cylinder's rulings a LineSnake is straight in space but not
    // exact by construction: only a tolerance lets its table count as a
    // line.
    kx_OBJ cyl = sb->cylinderQuarter(2.0, 3.0);
    kx_OBJ ruling = snake("LineSnake", {mag(cyl, 0.3, 0.1), mag(cyl, 0.3, 0.9)}, {8, 1});
    ASSERT_EQ(kx_ForceValidTable(ruling), 1);
    Form b, c;
    EXPECT_EQ(kx_IsCurveNURBExact(ruling, -1.0, &b.c), 0);
    // A separate Form is used from the refused call above, so nothing of that attempt can enter
    // the comparison.
    ASSERT_EQ(kx_IsCurveNURBExact(ruling, 1e-6, &c.c), 1);
    EXPECT_EQ(c.c.order, 2);
    EXPECT_EQ(c.c.nv, 2);
    // The 1e-6 decides only whether the table is accepted as a line; the resulting form is still
    // held to the 1e-12 of expectMatches.
    expectCurveMatches(ruling, c.c, "straight snake");
}

// A relative curve adds (1 - t) D0 + t D1 to its base. On a rational base
// the control points moved by the Greville blend give a different curve, so
// such a curve has no exact form unless both ends move alike. The fixture is
// a tilted quarter circle of radius 1500 with weights (1, sqrt(1/2), 1).
TEST_F(NurbFormsCurves, RelativeCurvesOnRationalBasesBlendLinearlyInT) {
    // h is the cosine of 45 degrees, the middle weight that makes a quadratic with end weights 1 a
    // quarter circle.
    const double R = 1500, h = std::sqrt(0.5);
    // c0 is the centre; e1 and e2 are perpendicular unit vectors (0.36 + 0.64 = 1), which the
    // circle depends on.
    const double c0[3] = {1000, 200, 50}, e1[3] = {0.6, 0, 0.8}, e2[3] = {0, 1, 0};
    double cp[3][3];
    for (int k = 0; k < 3; ++k) {
        // The outer points lie on the circle and the middle one where the end tangents meet:
        // (1900, 200, 1250), (1900, 1700, 1250) and (1000, 1700, 50).
        cp[0][k] = c0[k] + R * e1[k];
        cp[1][k] = c0[k] + R * (e1[k] + e2[k]);
        cp[2][k] = c0[k] + R * e2[k];
    }
    // The arc by its rational Bernstein form.
    auto arc = [&](double t, int k) {
        // Written out here so that the kernel is not checked against itself. At t = 0.5 the terms
        // are 0.25, about 0.354 and 0.25, and dividing by their sum, about 0.854, puts the point
        // on the circle.
        const double b0 = (1 - t) * (1 - t), b1 = 2 * t * (1 - t) * h, b2 = t * t;
        return (b0 * cp[0][k] + b1 * cp[1][k] + b2 * cp[2][k]) / (b0 + b1 + b2);
    };
    kx_OBJ kl = build(model, "KL", "KnotList", {0.0, 1.0}, {}, {2});
    kx_OBJ a0 = kxtest::point(model, "A0", cp[0][0], cp[0][1], cp[0][2]);
    kx_OBJ a1 = kxtest::point(model, "A1", cp[1][0], cp[1][1], cp[1][2]);
    kx_OBJ a2 = kxtest::point(model, "A2", cp[2][0], cp[2][1], cp[2][2]);
    kx_OBJ base =
        build(model, "ARC", "NURBCurve", {kx_DEFAULTOBJECT, kl, a0, 1.0, a1, h, a2, 1.0}, {16, 1, 2}, {3});
    kx_OBJ e0 = kxtest::point(model, "E0", 450, -300, 150),
           e1p = kxtest::point(model, "E1", 1350, 1050, -600);
    // Displacements of the two ends: D0 = (-1450, -500, -1100) and D1 = (350, -650, -650). They
    // must differ, or the blend would be a plain translation and the curve exact.
    const double D0[3] = {450 - cp[0][0], -300 - cp[0][1], 150 - cp[0][2]};
    const double D1[3] = {1350 - cp[2][0], 1050 - cp[2][1], -600 - cp[2][2]};
    kx_OBJ moved =
        build(model, "RC", "RelCurve", {kx_DEFAULTOBJECT, base, e0, e1p, kx_DEFAULTOBJECT}, {16, 1});
    ASSERT_EQ(kx_ForceValidTable(moved), 1) << kx_GetObjectError(moved);
    Form f;
    // Over the arc's quadratic denominator, a displacement linear in t gives a cubic numerator,
    // which moved control points of a quadratic cannot represent. With D0 = D1 the displacement is
    // constant and the cubic part vanishes.
    EXPECT_EQ(kx_IsCurveNURBExact(moved, -1.0, &f.c), 0);
    // Its points stay those of the blend.
    for (int i = 0; i <= 8; ++i) {
        // The curve has 16 divisions, so these parameters fall on table nodes: 3/8 is node 6.
        const double t = i / 8.0;
        double p[3];
        ASSERT_EQ(kx_CurvePt(moved, t, p), 1);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], arc(t, k) + (1 - t) * D0[k] + t * D1[k], 1e-6) << "t = " << t;
    }
    // Both ends moved by the same vector: the arc translated, exactly.
    kx_OBJ s0 = kxtest::point(model, "S0", cp[0][0] + 10, cp[0][1] + 20, cp[0][2] + 30);
    kx_OBJ s1 = kxtest::point(model, "S1", cp[2][0] + 10, cp[2][1] + 20, cp[2][2] + 30);
    kx_OBJ shifted =
        build(model, "RS", "RelCurve", {kx_DEFAULTOBJECT, base, s0, s1, kx_DEFAULTOBJECT}, {16, 1});
    ASSERT_EQ(kx_ForceValidTable(shifted), 1);
    Form g;
    ASSERT_EQ(kx_IsCurveNURBExact(shifted, -1.0, &g.c), 1);
    const std::vector<double> ts = params(16), pts = evalForm(g.c, ts);
    const double shift[3] = {10, 20, 30};
    for (size_t i = 0; i < ts.size(); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(pts[3 * i + size_t(k)], arc(ts[i], k) + shift[k], 1e-9);
    // The same on a rational snake in (u, v).
    kx_OBJ cyl = sb->cylinderQuarter(1500, 3000);
    kx_OBJ ku = build(model, "KU", "KnotList", {0.0, 0.4, 1.0}, {}, {3});
    kx_OBJ ns = snake("NURBSnake",
                      {ku, mag(cyl, 0.1, 0.1), 1.0, mag(cyl, 0.4, 0.3), 1.5, mag(cyl, 0.5, 0.7), 0.7,
                       mag(cyl, 0.9, 0.5), 1.0},
                      {16, 1, 2}, {4});
    // The base snake runs from (0.1, 0.1) to (0.9, 0.5), so its ends move by (0.1, 0.1) and (0,
    // 0.3). Unequal moves on a rational base are what make the expected answer 0.
    kx_OBJ rs = snake("RelSnake", {ns, mag(cyl, 0.2, 0.2), mag(cyl, 0.9, 0.8), kx_DEFAULTOBJECT}, {16, 1});
    ASSERT_EQ(kx_ForceValidTable(rs), 1) << kx_GetObjectError(rs);
    Form uv;
    EXPECT_EQ(kx_IsSnakeNURBExact(rs, -1.0, &uv.c), 0);
}

TEST_F(NurbFormsCurves, WeightsEqualWithinTinyAreNonRational) {
    kx_OBJ kl = build(model, "KL", "KnotList", {0.0, 0.25, 0.5, 1.0}, {}, {4});
    struct Case {
        double w;
        int nonRational;
    };
    // Only the third weight varies; the others stay 2.0. A common weight cancels in the quotient,
    // so it need not be 1 to count as non-rational, while a difference of 2e-12 is already enough
    // to make the curve rational.
    for (const Case c : {Case{2.0, 1}, Case{2.0 + 2e-12, 0}}) {
        kx_OBJ nc = build(model, sb->name("N").c_str(), "NURBCurve",
                          {kx_DEFAULTOBJECT, kl, p, 2.0, q, 2.0, r, c.w, s, 2.0, t, 2.0}, {6, 2, 2}, {5});
        ASSERT_EQ(kx_ForceValidTable(nc), 1);
        Form f;
        ASSERT_EQ(kx_IsCurveNURBExact(nc, -1.0, &f.c), 1);
        EXPECT_EQ(f.c.unif_wts, c.nonRational) << c.w;
        // The knot spans are 0.25, 0.25 and 0.5, hence not uniform whatever the weights are.
        EXPECT_EQ(f.c.unif_knots, 0);
    }
}

TEST_F(NurbFormsCurves, RaiseToOrder2MakesADegenerateSegment) {
    Form f;
    const double pt[3] = {1, 2, 3};
    kx_InitNURBCurve(&f.c, 1, 1, 3);
    for (int c = 1; c <= 3; ++c)
        kx::A2(&f.c.ctrlPts, 1, c) = pt[c - 1];
    // A weight other than 1, so that a raise which reset weights instead of copying them would be
    // caught below.
    kx::A1(&f.c.weights, 1) = 0.5;
    kx_RaiseToOrder2(&f.c);
    ASSERT_EQ(f.c.order, 2);
    ASSERT_EQ(f.c.nv, 2);
    // Order 2 with two points has four knots, paired at the ends: the first two equal, the last
    // two equal and a real span between, so the segment has a parameter range although its end
    // points coincide.
    EXPECT_EQ(kx::A1(&f.c.knots, 1), kx::A1(&f.c.knots, 2));
    EXPECT_EQ(kx::A1(&f.c.knots, 3), kx::A1(&f.c.knots, 4));
    EXPECT_LT(kx::A1(&f.c.knots, 2), kx::A1(&f.c.knots, 3));
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(kx::A1(&f.c.weights, i), 0.5);
        // Comparing the second coordinate of both rows with pt's 2 shows that the point was
        // duplicated.
        EXPECT_EQ(kx::A2(&f.c.ctrlPts, i, 2), 2.0);
    }
}

} // namespace

namespace {

// A curve built on a curve picked from an object list has the exact form
// of one built on the picked curve itself; the pick alone has it too.
TEST_F(NurbFormsCurves, CurvesOnAPickedCurveAreExact) {
    kx_OBJ bc = build(model, "BC", "BCurve", {kx_DEFAULTOBJECT, p, q, r, s, t}, {6, 2, 3}, {5});
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, p, q}, {10, 1});
    kx_OBJ list = build(model, "OL", "ObjectList", {line, bc}, {}, {2});
    // Entries count from 1, so 2.0 picks bc. The line stands first so that a pick ignoring its
    // index would yield a different curve.
    kx_OBJ pick = build(model, "Pick", "LSObject", {list, 2.0});
    kx_OBJ xplane = build(model, "XP", "XPlane", {1.5});
    ASSERT_TRUE(bc && list && pick && xplane);
    struct Case {
        const char *what;
        kx_OBJ o;
    } cases[] = {
        {"MirrCurve", build(model, "MP", "MirrCurve", {kx_DEFAULTOBJECT, pick, xplane}, {6, 2})},
        {"CopyCurve", build(model, "CP", "CopyCurve",
                            {kx_DEFAULTOBJECT, pick, kx_DEFAULTOBJECT, p, 2.0, 1.0, 0.5}, {6, 2})},
        {"RelCurve",
         build(model, "RC", "RelCurve", {kx_DEFAULTOBJECT, pick, r, t, kx_DEFAULTOBJECT}, {6, 2})},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.o, nullptr) << c.what;
        ASSERT_EQ(kx_ForceValidTable(c.o), 1) << c.what << " " << kx_GetObjectError(c.o);
        Form f;
        ASSERT_EQ(kx_IsCurveNURBExact(c.o, -1.0, &f.c), 1) << c.what;
        expectCurveMatches(c.o, f.c, c.what);
    }
    // A picked snake has its snake's form in (u, v).
    kx_OBJ sn = snake("LineSnake", {mag(plane, 0.1, 0.2), mag(plane, 0.9, 0.6)}, {8, 1});
    kx_OBJ snakes = build(model, "SL", "ObjectList", {sn}, {}, {1});
    kx_OBJ snakePick = build(model, "SnakePick", "LSObject", {snakes, 1.0});
    ASSERT_TRUE(sn && snakePick);
    Form ownUV, pickUV;
    ASSERT_EQ(kx_IsSnakeNURBExact(sn, -1.0, &ownUV.c), 1);
    ASSERT_EQ(kx_IsSnakeNURBExact(snakePick, -1.0, &pickUV.c), 1);
    // The counts must agree before the loop, which reads both nets up to ownUV's count.
    ASSERT_EQ(pickUV.c.nv, ownUV.c.nv);
    for (int i = 1; i <= ownUV.c.nv; ++i)
        for (int k = 1; k <= 2; ++k)
            EXPECT_EQ(kx::A2(&pickUV.c.ctrlPts, i, k), kx::A2(&ownUV.c.ctrlPts, i, k));
    Form direct, picked;
    // Compared with EXPECT_EQ and no tolerance: the pick is expected to give the very control
    // points of bc, not merely a curve close to it.
    ASSERT_EQ(kx_IsCurveNURBExact(bc, -1.0, &direct.c), 1);
    ASSERT_EQ(kx_IsCurveNURBExact(pick, -1.0, &picked.c), 1);
    ASSERT_EQ(picked.c.nv, direct.c.nv);
    for (int i = 1; i <= direct.c.nv; ++i)
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(kx::A2(&picked.c.ctrlPts, i, k), kx::A2(&direct.c.ctrlPts, i, k));
}

} // namespace
