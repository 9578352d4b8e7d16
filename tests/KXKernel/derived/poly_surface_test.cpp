// Poly surfaces: components in any of their eight orientations are joined
// side by side in u, continuous across the joints; gaps and falling end
// values are refused.
#include <gtest/gtest.h>

#include <string>

#include "derived/developables_support.h"
#include "support/surface_builders.h"

namespace {

using devtest::P3;
using kxtest::build;

class PolySurfaces : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
    }
    // A quadratic patch over [x0, x0 + 1] x [0, 1] with a bump, drawn with
    // its parameters as the code says (bit 1 reverses s, bit 2 t, bit 4
    // takes x from t and y from s).
    kx_OBJ patch(double x0, int code, double gapY = 0) {
        kxtest::Net pts;
        for (int b = 0; b < 3; ++b)
            for (int a = 0; a < 3; ++a) {
                double s = a / 2.0, t = b / 2.0;
                if (code & 1) s = 1 - s;
                if (code & 2) t = 1 - t;
                const double x = (code & 4) ? t : s, y = (code & 4) ? s : t;
                const double z = (x == 0.5 && y == 0.5) ? 1.0 : 0.0;
                pts.push_back({x0 + x, y + gapY, z + 0.2 * (x0 + x) * y});
            }
        return sb->bsurf(pts, 3, 2, 2);
    }
    kx_OBJ poly(const char *name, std::vector<kxtest::Arg> items, int n) {
        return build(model, name, "PolySurf", items, {8, 1, 8, 1, 0}, {n});
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
    const std::vector<double> us = {0, 0.1, 0.25, 0.4999, 0.5, 0.6, 0.9, 1}, vs = {0, 0.2, 0.5, 0.85, 1};
};

TEST_F(PolySurfaces, ComponentsInEveryOrientationJoin) {
    // The reference: both patches drawn the usual way.
    kx_OBJ ref = poly("REF", {patch(0, 0), 0.5, patch(1, 0), 1.0}, 2);
    const auto want = devtest::surfaceWith(kx_EvalPolySurf, ref, us, vs);
    ASSERT_FALSE(want.empty()) << kx_GetObjectError(ref);
    SDAI *codes = kx_GetSurfMCReversals(ref);
    ASSERT_TRUE(codes && codes->count == 2);
    EXPECT_EQ(codes->data[0], 0);
    EXPECT_EQ(codes->data[1], 0);
    // Points: the first patch on u < 0.5 at local u = 2u, the second after.
    const auto a = devtest::surfaceWith(devtest::dispatchSurface, patch(0, 0), {0.5}, vs);
    for (size_t j = 0; j < vs.size(); ++j)
        EXPECT_LT(devtest::dist(want[2][j], a[0][j]), 1e-12);
    // The first component's own direction across the joint sets the poly
    // surface's v; every drawing of the second component then gives the
    // same surface: the reference, or the reference with v reversed.
    std::vector<double> rvs;
    for (double v : vs)
        rvs.push_back(1 - v);
    const auto flipped = devtest::surfaceWith(kx_EvalPolySurf, ref, us, rvs);
    int n = 0;
    for (int c1 = 0; c1 < 8; ++c1)
        for (int c2 = 0; c2 < 8; ++c2) {
            const std::string name = "POLY" + std::to_string(n++);
            kx_OBJ p = poly(name.c_str(), {patch(0, c1), 0.5, patch(1, c2), 1.0}, 2);
            const auto got = devtest::surfaceWith(kx_EvalPolySurf, p, us, vs);
            ASSERT_FALSE(got.empty()) << c1 << " " << c2 << " error " << kx_GetObjectError(p);
            const bool same = devtest::dist(got[0][0], want[0][0]) < 1e-12;
            const auto &expect = same ? want : flipped;
            for (size_t i = 0; i < us.size(); ++i)
                for (size_t j = 0; j < vs.size(); ++j)
                    ASSERT_LT(devtest::dist(got[i][j], expect[i][j]), 1e-12)
                        << c1 << " " << c2 << " " << i << " " << j;
            // The code found undoes the drawing: the second patch's has bit 4
            // exactly when it was drawn transposed.
            const SDAI *k = kx_GetSurfMCReversals(p);
            ASSERT_TRUE(k && k->count == 2);
            EXPECT_EQ((k->data[1] & 4) != 0, (c2 & 4) != 0) << c1 << " " << c2;
        }
    // Through the table: continuous across the joint.
    ASSERT_EQ(devtest::tableError(ref), 0);
    const auto left = devtest::surfaceWith(devtest::dispatchSurface, ref, {0.5 - 1e-9}, vs);
    const auto right = devtest::surfaceWith(devtest::dispatchSurface, ref, {0.5}, vs);
    for (size_t j = 0; j < vs.size(); ++j)
        EXPECT_LT(devtest::dist(left[0][j], right[0][j]), 1e-6);
}

TEST_F(PolySurfaces, OneComponentIsThatComponent) {
    kx_OBJ a = patch(0, 6);
    kx_OBJ p = poly("ONE", {a, 0.25}, 1);
    const auto got = devtest::surfaceWith(kx_EvalPolySurf, p, us, vs);
    const auto want = devtest::surfaceWith(devtest::dispatchSurface, a, us, vs);
    ASSERT_FALSE(got.empty() || want.empty());
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j)
            EXPECT_LT(devtest::dist(got[i][j], want[i][j]), 1e-12);
}

TEST_F(PolySurfaces, ErrorsOfPolySurfaces) {
    kx_OBJ gapped = poly("GAP", {patch(0, 0), 0.5, patch(1, 0, 1e-3), 1.0}, 2);
    s_UnitDimensions len{};
    kx_MakeUnitDimension(KXUD_L, 1, &len);
    kx_OBJ metres = build(model, "m", "Variable", {0.5, -10.0, 10.0});
    ASSERT_EQ(kx_SetRealUnitDimensions(metres, len), 0);
    // A trimmed surface: a cylinder cut by a snake between two magnets.
    kx_OBJ cyl = sb->cylinderQuarter(1, 1);
    kx_OBJ m1 = build(model, "M1", "AbsMagnet", {cyl, 0.1, 0.3}),
           m2 = build(model, "M2", "AbsMagnet", {cyl, 0.9, 0.6});
    kx_OBJ snake = build(model, "SN", "LineSnake", {kx_DEFAULTOBJECT, m1, m2}, {8, 1});
    kx_OBJ trim = build(model, "TRIM", "TrimSurf", {cyl, snake}, {8, 1, 8, 1, 0, 1, 100}, {1});
    ASSERT_NE(trim, nullptr);
    struct Case {
        const char *what;
        kx_OBJ obj;
        int code;
    } cases[] = {
        {"trimmed component", poly("TRIMMED", {patch(0, 0), 0.5, trim, 1.0}, 2),
         KX_ERR_TRIMSURF_AS_SUPPORT},
        {"end values not rising", poly("FALL", {patch(0, 0), 0.5, patch(1, 0), 0.5, patch(2, 0), 1.0}, 3),
         KX_ERR_POLYSURF_LABELS},
        {"gap between the patches", gapped, KX_ERR_POLYSURF_DISCONTINUOUS},
        {"end value with units", poly("UNIT", {patch(0, 0), metres, patch(1, 0), 1.0}, 2),
         KX_ERR_SUPPORT_UNITS_WRONG},
        {"component in error",
         poly("BAD", {patch(0, 0), 0.5, sb->bsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 2, 1, 1), 1.0}, 2),
         KX_ERR_SUPPORT_IN_ERROR},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.obj, nullptr) << c.what;
        EXPECT_EQ(devtest::tableError(c.obj), c.code) << c.what;
    }
    // The details name joint 1, the v of the largest gap and the gap.
    int kind = 0, joint = 0;
    double v = -1, gap = 0, tol = 0;
    ASSERT_EQ(
        std::sscanf(kx_GetObjectErrorDetails(gapped), "%d %d %lf %lf %lf", &kind, &joint, &v, &gap, &tol), 5);
    EXPECT_EQ(kind, 20);
    EXPECT_EQ(joint, 1);
    EXPECT_GE(v, 0.0);
    EXPECT_LE(v, 1.0);
    EXPECT_NEAR(gap, 1e-3, 1e-7);
    EXPECT_LT(tol, gap);
}

// The joint tolerance is 1e-6 of the mean edge of all components' box, not
// of the first component's: three patches of z = xy over x in [0, 1],
// [1, 3] and [3, 3.5] (box edges 3.5, 1, 3.5: tolerance 2.67e-6) accept a
// 1.5e-6 gap at joint 2 on their first evaluation and refuse a 3e-6 one.
TEST_F(PolySurfaces, JointToleranceComesFromEveryComponentsBox) {
    auto xy = [&](double x0, double x1, double dy) {
        kxtest::Net pts;
        for (double y : {0.0, 1.0})
            for (double x : {x0, x1})
                pts.push_back({x, y + dy, x * y});
        return sb->bsurf(pts, 2, 1, 1);
    };
    for (double gap : {1.5e-6, 3e-6}) {
        kx_OBJ p = poly(gap < 2e-6 ? "NEAR" : "FAR",
                        {xy(0, 1, 0), 1 / 3.5, xy(1, 3, 0), 3 / 3.5, xy(3, 3.5, gap), 1.0}, 3);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(devtest::tableError(p), gap < 2e-6 ? 0 : KX_ERR_POLYSURF_DISCONTINUOUS) << gap;
        if (gap > 2e-6) {
            int kind = 0, joint = 0;
            double v = -1, g = 0, tol = 0;
            ASSERT_EQ(
                std::sscanf(kx_GetObjectErrorDetails(p), "%d %d %lf %lf %lf", &kind, &joint, &v, &g, &tol),
                5);
            EXPECT_EQ(joint, 2);
            EXPECT_NEAR(g, gap, 1e-9);
            EXPECT_NEAR(tol, 1e-6 * (3.5 + 1 + 3.5) / 3, 5e-8); // printed to 7 places
        }
    }
}

// The orientation steps through the C interface: the first patch drawn the
// usual way gets code 0 and passes on its u = 1 side (v = 1 to v = 0); the
// second, drawn in each of the eight ways, gets the code of that drawing
// and passes on its own far side; a component in error gives 0.
TEST_F(PolySurfaces, OrientationStepsThroughTheInterface) {
    const double firstExit[3][3] = {{1, 1, 0.2}, {1, 0.5, 0.1}, {1, 0, 0}};
    const double nextExit[3][3] = {{2, 1, 0.4}, {2, 0.5, 0.2}, {2, 0, 0}};
    for (int c = 0; c < 8; ++c) {
        kx_OBJ a = patch(0, 0), b = patch(1, c);
        int code = -1;
        double exit[3][3];
        ASSERT_EQ(kx_PolySurfOrientFirst(a, b, 1e-6, &code, exit), 1);
        EXPECT_EQ(code, 0);
        for (int k = 0; k < 3; ++k)
            for (int x = 0; x < 3; ++x)
                EXPECT_NEAR(exit[k][x], firstExit[k][x], 1e-12) << c;
        ASSERT_EQ(kx_PolySurfOrientNext(b, &code, exit), 1);
        // The drawing reverses before it exchanges, the code after: one
        // reversal with the exchange names the other parameter.
        static const int sameDrawing[8] = {0, 1, 2, 3, 4, 6, 5, 7};
        EXPECT_EQ(code, sameDrawing[c]);
        for (int k = 0; k < 3; ++k)
            for (int x = 0; x < 3; ++x)
                EXPECT_NEAR(exit[k][x], nextExit[k][x], 1e-12) << c;
    }
    // The first patch met along its v = 0 side (the second below it, drawn
    // down y): code 5.
    kx_OBJ below = sb->bsurf({{0, 0, 0}, {1, 0, 0}, {0, -1, 0}, {1, -1, 0}}, 2, 1, 1);
    int code = -1;
    double exit[3][3];
    ASSERT_EQ(kx_PolySurfOrientFirst(patch(0, 0), below, 1e-6, &code, exit), 1);
    EXPECT_EQ(code, 5);
    kx_OBJ gap = poly("GAP", {patch(0, 0), 0.5, patch(1, 0, 0.5), 1.0}, 2);
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(kx_PolySurfOrientNext(gap, &code, exit), 0);
    EXPECT_EQ(kx_PolySurfOrientFirst(gap, below, 1e-6, &code, exit), 0);
}

} // namespace
