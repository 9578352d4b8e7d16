// Snakes asked for their Hermite table or their arc length answer from their
// own tables and stay valid; what is built on those answers (arc-length beads
// and rings, the ARCLEN built-in, polyline approximations, developables
// between snakes) lands where the closed form says. The host is a quarter of
// the cylinder of radius 2 and height 3, whose v runs straight up (z = 3v).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "kxkernel/formula.h"
#include "kxkernel/kxkernel.h"
#include "kxkernel/points.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;

constexpr double kR = 2.0, kH = 3.0;

class SnakeArcLength : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
        cyl = sb->cylinderQuarter(kR, kH, 16);
        // The quarter circle at z = 1.5 (length pi) and a ruling from
        // z = 0.3 to z = 2.7 (length 2.4).
        arc = snake(0.0, 0.5, 1.0, 0.5);
        ruling = snake(0.3, 0.1, 0.3, 0.9);
        ASSERT_NE(arc, nullptr);
        ASSERT_NE(ruling, nullptr);
    }
    kx_OBJ mag(double u, double v) {
        return build(model, sb->name("M").c_str(), "AbsMagnet", {cyl, u, v});
    }
    kx_OBJ snake(double u0, double v0, double u1, double v1) {
        return build(model, sb->name("S").c_str(), "LineSnake", {kx_DEFAULTOBJECT, mag(u0, v0), mag(u1, v1)},
                     {16, 1});
    }
    static void expectValid(kx_OBJ o, const char *what) {
        EXPECT_EQ(kx_GetObjectValid(o), 1) << what;
        EXPECT_EQ(kx_GetObjectError(o), 0) << what;
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
    kx_OBJ cyl = nullptr, arc = nullptr, ruling = nullptr;
};

TEST_F(SnakeArcLength, HermiteTablesInSpaceAndInTheSurface) {
    for (int snakeFlag : {0, 1})
        for (const auto &[t0, t1] : {std::pair{0.2, 0.7}, std::pair{0.7, 0.2}, std::pair{0.0, 1.0}}) {
            ASSERT_EQ(kx_ForceValidTable(arc), 1);
            kx::ScopedArray params(kx_ARRAY_REAL), values(kx_ARRAY_REAL);
            ASSERT_EQ(kx_GetCurveSnakeHermiteTable(arc, t0, t1, snakeFlag, 1, &params, &values), 1)
                << snakeFlag << " " << t0 << " " << kx_GetObjectError(arc);
            expectValid(arc, "snake after its Hermite table");
            const int m = params.a.upper[0];
            ASSERT_GE(m, 1);
            EXPECT_EQ(kx::A1(&params, 0), t0);
            EXPECT_EQ(kx::A1(&params, m), t1);
            const double sign = t1 > t0 ? 1.0 : -1.0;
            for (int r = 0; r <= m; ++r) {
                const double t = kx::A1(&params, r);
                if (snakeFlag) {
                    // (u, v) = (t, 0.5); d(u, v)/dt = (1, 0), negated when reversed.
                    ASSERT_EQ(values.a.upper[2], 2);
                    EXPECT_NEAR(kx::A3(&values, r, 0, 1), t, 1e-12);
                    EXPECT_NEAR(kx::A3(&values, r, 0, 2), 0.5, 1e-12);
                    EXPECT_NEAR(kx::A3(&values, r, 1, 1), sign, 1e-9);
                    EXPECT_NEAR(kx::A3(&values, r, 1, 2), 0.0, 1e-12);
                } else {
                    // On the circle of radius 2 at z = 1.5, the tangent
                    // square to the radius.
                    ASSERT_EQ(values.a.upper[2], 3);
                    const double x = kx::A3(&values, r, 0, 1), y = kx::A3(&values, r, 0, 2);
                    EXPECT_NEAR(std::hypot(x, y), kR, 1e-5) << t;
                    EXPECT_NEAR(kx::A3(&values, r, 0, 3), 1.5, 1e-12);
                    EXPECT_NEAR(x * kx::A3(&values, r, 1, 1) + y * kx::A3(&values, r, 1, 2), 0.0, 1e-3) << t;
                }
            }
        }
}

TEST_F(SnakeArcLength, ArcDistancesAndTheArclenBuiltIn) {
    struct Case {
        kx_OBJ o;
        double t0, t1, length, tol;
    } cases[] = {
        {arc, 0.0, 1.0, M_PI, 1e-5},   {arc, 1.0, 0.0, -M_PI, 1e-5}, {arc, 0.25, 0.25, 0.0, 0.0},
        {ruling, 0.0, 1.0, 2.4, 1e-12}, {ruling, 0.75, 0.25, -1.2, 1e-12},
    };
    for (const Case &c : cases) {
        double L = NAN;
        ASSERT_EQ(kx_CurveArcDistance(c.o, c.t0, c.t1, &L), 1) << c.t0 << " " << c.t1;
        EXPECT_NEAR(L, c.length, c.tol) << c.t0 << " " << c.t1;
        expectValid(c.o, "snake after its arc length");
    }
    const s_FormulaFuncDef *fn = kx_FindFormulaFunc("ARCLEN");
    ASSERT_NE(fn, nullptr);
    const s_UnitDimensions none{{0, 0, 0, 0}};
    const s_FormulaOperand args[3] = {{arc, {0, none}, 0}, {nullptr, {0.0, none}, 1}, {nullptr, {0.5, none}, 1}};
    s_UnitedReal r{-1, none};
    ASSERT_EQ(kx_CallFormulaFunc(fn->code, args, 3, &r), 0);
    EXPECT_NEAR(r.value, M_PI / 2, 1e-5);
    expectValid(arc, "snake after ARCLEN");
}

TEST_F(SnakeArcLength, ArcLengthBeadsAndRingsOnSnakes) {
    const double h = std::sqrt(0.5) * kR;
    auto expectAt = [](kx_OBJ o, double x, double y, double z, double tol, const char *what) {
        ASSERT_EQ(kx_ForceValidTable(o), 1) << what << " error " << kx_GetObjectError(o);
        double p[3];
        ASSERT_EQ(kx_EvalPoint(o, p), 1) << what;
        EXPECT_NEAR(p[0], x, tol) << what;
        EXPECT_NEAR(p[1], y, tol) << what;
        EXPECT_NEAR(p[2], z, tol) << what;
    };
    // Half the quarter circle: the 45 degree point; 1.2 up the ruling from
    // its start: z = 0.3 + 1.2 above the same (x, y).
    expectAt(build(model, "B1", "ArcLenBead", {arc, M_PI / 2}), h, h, 1.5, 1e-5, "bead on the arc");
    double ruling0[3];
    const double t0 = 0.0;
    ASSERT_EQ(kx_EvalCurve(ruling, &t0, 1, 0, 0, ruling0), 1);
    expectAt(build(model, "B2", "ArcLenBead", {ruling, 1.2}), ruling0[0], ruling0[1], 1.5, 1e-9,
             "bead on the ruling");
    // Rings measured from a ring at the start, and back from the end.
    kx_OBJ start = build(model, "R0", "AbsRing", {arc, 0.0});
    kx_OBJ end = build(model, "R1", "AbsRing", {arc, 1.0});
    expectAt(build(model, "A1", "ArcLenRing", {start, M_PI / 2}), h, h, 1.5, 1e-5, "ring from the start");
    // pi/3 back from the end at 90 degrees is 30 degrees of radius 2: 60.
    expectAt(build(model, "A2", "ArcLenRing", {end, -M_PI / 3}), kR * std::cos(M_PI / 3),
             kR * std::sin(M_PI / 3), 1.5, 1e-5, "ring back from the end");
    expectValid(arc, "snake under its beads and rings");
    expectValid(ruling, "ruling under its bead");
}

TEST_F(SnakeArcLength, PolylineOfASnakeLiesOnIt) {
    kx::ScopedArray out(kx_ARRAY_REAL);
    ASSERT_EQ(kx_PolyLineApprox(arc, 0, 0, 0, 0, &out), 1) << kx_GetObjectError(arc);
    expectValid(arc, "snake after its polyline");
    const int lo = out.a.lower[0], hi = out.a.upper[0];
    ASSERT_GE(hi - lo, 16);
    for (int i = lo; i <= hi; ++i) {
        EXPECT_NEAR(std::hypot(kx::A2(&out, i, 1), kx::A2(&out, i, 2)), kR, 1e-5) << i;
        EXPECT_NEAR(kx::A2(&out, i, 3), 1.5, 1e-12) << i;
    }
    EXPECT_NEAR(kx::A2(&out, lo, 1), kR, 1e-12);
    EXPECT_NEAR(kx::A2(&out, hi, 2), kR, 1e-12);
}

TEST_F(SnakeArcLength, DevelopableBetweenTwoSnakesIsTheCylinderBand) {
    // Two circles of one radius, one above the other: the developable
    // between them is the band of the cylinder.
    kx_OBJ low = snake(0.0, 0.1, 1.0, 0.1), high = snake(0.0, 0.9, 1.0, 0.9);
    kx_OBJ dev = build(model, "DEV", "DevSurf", {low, high}, {16, 1, 4, 1, 0});
    ASSERT_NE(dev, nullptr);
    ASSERT_EQ(kx_ForceValidTable(dev), 1) << kx_GetObjectError(dev);
    expectValid(low, "lower snake");
    expectValid(high, "upper snake");
    for (double u : {0.0, 0.3, 0.5, 1.0})
        for (double v : {0.0, 0.5, 1.0}) {
            const double uv[2] = {u, v};
            double p[3];
            ASSERT_EQ(kx_EvalSurface(dev, uv, 1, p), 1);
            EXPECT_NEAR(std::hypot(p[0], p[1]), kR, 1e-4) << u << " " << v;
            EXPECT_GE(p[2], 0.3 - 1e-9);
            EXPECT_LE(p[2], 2.7 + 1e-9);
        }
}

} // namespace
