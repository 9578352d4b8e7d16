// Copied surfaces and solids: a copy between equal frames with unit factors
// is its source; a negative factor mirrors it; frames and factors move it
// by the closed-form map; factors with units are refused by both types.
#include <gtest/gtest.h>

#include "derived/developables_support.h"
#include "support/surface_builders.h"

namespace {

using devtest::P3;
using kxtest::build;
using kxtest::point;

// Fixture for tests that sample a copied surface or solid on a parameter grid and compare every
// sample with a map worked out by hand. SetUp makes the source sphere that the surface tests copy,
// and the helpers build copies and a turned frame in the same model. Because source and copy are
// compared at equal parameters, a copy must keep the source's parameterisation as well as its
// shape.
class CopiedObjects : public kxtest::KernelTest {
protected:
    void SetUp() override {
        // Runs before the builder is made, because the builder takes the inherited model.
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
        sphere = sb->sphereOctant(2.0);
    }
    kx_OBJ copySurf(const char *name, kx_OBJ s, kx_OBJ f0, kx_OBJ f1, kxtest::Arg fx, kxtest::Arg fy,
                    kxtest::Arg fz) {
        // The supports go in the order source, source frame, target frame, then the x, y and z
        // factors. A factor is an Arg so that a test can pass either a plain number or a variable
        // object.
        return build(model, name, "CopySurf", {s, f0, f1, fx, fy, fz}, {8, 1, 8, 1, 0});
    }
    // Frame at (1, 2, 3) with x along world y and y along world -x.
    kx_OBJ turnedFrame(const char *name) {
        // The three points take their names from the frame's, so "F" gives Fo, Fx and Fy. The
        // temporary strings behind c_str() live until the return statement ends, which covers both
        // the point and build calls.
        const std::string n(name);
        return build(model, name, "Frame3",
                     {point(model, (n + "o").c_str(), 1, 2, 3), point(model, (n + "x").c_str(), 1, 3, 3),
                      point(model, (n + "y").c_str(), 0, 2, 3)});
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
    kx_OBJ sphere = nullptr;
    // Both lists include the ends 0 and 1, and the inner values are unevenly spaced. Results are
    // indexed by us first, then vs.
    const std::vector<double> us = {0, 0.2, 0.5, 0.9, 1}, vs = {0, 0.3, 0.7, 1};
};

TEST_F(CopiedObjects, CopyMapsEveryPointOfItsSource) {
    kx_OBJ F = turnedFrame("F");
    // One copy to build and the map its points must obey. The map is a plain function pointer, so
    // the lambdas cannot capture and have the frame's numbers written into them.
    struct Case {
        const char *what;
        kx_OBJ f0, f1;
        double f[3];
        P3 (*map)(const P3 &);
    } cases[] = {
        {"same frames, unit factors",
         kx_DEFAULTOBJECT,
         kx_DEFAULTOBJECT,
         {1, 1, 1},
         [](const P3 &p) { return p; }},
        {"mirror in x = 0",
         kx_DEFAULTOBJECT,
         kx_DEFAULTOBJECT,
         {-1, 1, 1},
         [](const P3 &p) {
             return P3{-p[0], p[1], p[2]};
         }},
        {"scaled into the turned frame",
         kx_DEFAULTOBJECT,
         F,
         {2, 1, 0.5},
         // (2x, y, z/2) placed with x along +y and y along -x from (1, 2, 3).
         [](const P3 &p) {
             // For example (1, 1, 2) scales to (2, 1, 1) and lands at (0, 4, 4).
             return P3{1 - p[1], 2 + 2 * p[0], 3 + 0.5 * p[2]};
         }},
        {"from the turned frame back to the world",
         F,
         kx_DEFAULTOBJECT,
         {1, 1, 1},
         [](const P3 &p) {
             // The inverse placement: subtract the origin (1, 2, 3), then project on the frame's
             // axes. For example (0, 4, 4) gives (2, 1, 1).
             return P3{p[1] - 2, 1 - p[0], p[2] - 3};
         }},
    };
    const auto src = devtest::surfaceWith(devtest::dispatchSurface, sphere, us, vs);
    // An empty result must stop the test here, since the loops below index src without checking.
    ASSERT_FALSE(src.empty());
    int n = 0;
    for (const Case &c : cases) {
        const std::string name = "C" + std::to_string(n++);
        kx_OBJ copy = copySurf(name.c_str(), sphere, c.f0, c.f1, c.f[0], c.f[1], c.f[2]);
        ASSERT_NE(copy, nullptr) << c.what;
        // Calls the copy's own evaluator directly, while the source was sampled through the
        // dispatcher.
        const auto got = devtest::surfaceWith(kx_EvalCopySurf, copy, us, vs);
        ASSERT_FALSE(got.empty()) << c.what;
        for (size_t i = 0; i < us.size(); ++i)
            for (size_t j = 0; j < vs.size(); ++j)
                EXPECT_LT(devtest::dist(got[i][j], c.map(src[i][j])), 1e-12)
                    << c.what << " " << i << " " << j;
        // The copy's table is built through the surface dispatcher.
        EXPECT_EQ(devtest::tableError(copy), 0) << c.what;
    }
}

TEST_F(CopiedObjects, CopyOfABoxSolidIsTheMovedBox) {
    kx_OBJ box = build(model, "B", "BlockSolid",
                       {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT,
                        point(model, "b0"), point(model, "b1", 1, 2, 3)},
                       {4, 1, 4, 1, 4, 1, 0});
    // The frame turns the box and the factor -1 mirrors it in z, so the solid's handedness is
    // reversed.
    kx_OBJ copy = build(model, "CS", "CopySolid", {box, kx_DEFAULTOBJECT, turnedFrame("F"), 1.0, 1.0, -1.0},
                        {4, 1, 4, 1, 4, 1, 0});
    ASSERT_NE(copy, nullptr);
    const std::vector<double> t = {0, 0.25, 1};
    const auto got = devtest::solidWith(kx_EvalCopySolid, copy, t, t, t);
    ASSERT_FALSE(got.empty()) << kx_GetObjectError(copy);
    for (size_t i = 0; i < t.size(); ++i)
        for (size_t j = 0; j < t.size(); ++j)
            for (size_t k = 0; k < t.size(); ++k) {
                // The box spans (0, 0, 0) to (1, 2, 3) and is linear in its parameters, so this is
                // the source point in closed form.
                const P3 p{t[i], 2 * t[j], 3 * t[k]};
                // For example parameters (0.25, 1, 1) give p = (0.25, 2, 3), which moves to (-1,
                // 2.25, 0).
                const P3 want{1 - p[1], 2 + p[0], 3 - p[2]};
                EXPECT_LT(devtest::dist(got[i][j][k], want), 1e-12);
            }
    EXPECT_EQ(devtest::tableError(copy), 0);
    double p[3];
    // Checks the public point call at the far corner: (1, 2, 3) moves to (-1, 3, 0). The assertion
    // comes before p is read, as p starts uninitialised.
    ASSERT_EQ(kx_SolidPt(copy, 1, 1, 1, p), 1);
    EXPECT_NEAR(p[0], -1, 1e-12);
    EXPECT_NEAR(p[1], 3, 1e-12);
    EXPECT_NEAR(p[2], 0, 1e-12);
}

// Both frames turned and unequal factors: each factor scales the point's
// coordinate along its axis of the source frame, and the scaled
// coordinates are laid along the same axes of the target frame (scaling
// the world coordinates before or after the frames answers differently).
TEST_F(CopiedObjects, FactorsActAlongTheSourceFrameAxes) {
    // Source: origin (1, 2, 3), axes (0, 0.6, 0.8), (1, 0, 0), (0, 0.8, -0.6).
    kx_OBJ f0 = build(model, "S0", "Frame3",
                      {point(model, "S0o", 1, 2, 3), point(model, "S0x", 1, 2.6, 3.8), point(model, "S0y", 2, 2, 3)});
    // Target: origin (-5, 4, 0), axes along world y, z and x.
    kx_OBJ f1 = build(model, "S1", "Frame3",
                      {point(model, "S1o", -5, 4, 0), point(model, "S1x", -5, 5, 0), point(model, "S1y", -5, 4, 1)});
    // Three different factors, so that applying one to the wrong axis changes the result.
    kx_OBJ copy = copySurf("CF", sphere, f0, f1, 2.0, 3.0, 0.5);
    ASSERT_NE(copy, nullptr);
    const auto src = devtest::surfaceWith(devtest::dispatchSurface, sphere, us, vs);
    const auto got = devtest::surfaceWith(kx_EvalCopySurf, copy, us, vs);
    ASSERT_FALSE(got.empty()) << kx_GetObjectError(copy);
    // The third row of a0 is the cross product of the first two. The rows are unit length and
    // perpendicular, so plain dot products give the frame coordinates.
    const double a0[3][3] = {{0, 0.6, 0.8}, {1, 0, 0}, {0, 0.8, -0.6}}, f[3] = {2, 3, 0.5};
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j) {
            const P3 &p = src[i][j];
            // Scaled coordinates in the source frame. For p = (2, 0, 0) the offset is (1, -2, -3),
            // giving c = (-7.2, 3, 0.1).
            double c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = f[k] * ((p[0] - 1) * a0[k][0] + (p[1] - 2) * a0[k][1] + (p[2] - 3) * a0[k][2]);
            // The target's x, y and z axes are world y, z and x, hence the order c[2], c[0], c[1].
            // The example above lands at (-4.9, -3.2, 3).
            EXPECT_LT(devtest::dist(got[i][j], P3{-5 + c[2], 4 + c[0], c[1]}), 1e-12) << i << " " << j;
        }
}

TEST_F(CopiedObjects, ErrorsOfCopies) {
    s_UnitDimensions len{};
    kx_MakeUnitDimension(KXUD_L, 1, &len);
    // The value 2 would be a usable factor without units, so the length dimension set next is the
    // only reason for refusal.
    kx_OBJ metres = build(model, "m", "Variable", {2.0, -10.0, 10.0});
    ASSERT_EQ(kx_SetRealUnitDimensions(metres, len), 0);
    kx_OBJ box = build(model, "B", "BlockSolid",
                       {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT,
                        point(model, "b0"), point(model, "b1", 1, 1, 1)},
                       {2, 1, 2, 1, 2, 1, 0});
    // A frame whose points coincide cannot be evaluated.
    kx_OBJ o = point(model, "o");
    kx_OBJ badFrame = build(model, "BF", "Frame3", {o, o, o});
    kx_OBJ d = kx_DEFAULTOBJECT;
    struct Case {
        const char *what;
        kx_OBJ obj;
        // All objects are built while this array is initialised, before any check runs. Bad
        // factors and failing supports expect different codes.
        int code;
    } cases[] = {
        {"surface factor with units", copySurf("S1", sphere, d, d, metres, 1.0, 1.0),
         KX_ERR_SUPPORT_UNITS_WRONG},
        {"solid factor with units",
         build(model, "O1", "CopySolid", {box, d, d, 1.0, 1.0, metres}, {2, 1, 2, 1, 2, 1, 0}),
         KX_ERR_SUPPORT_UNITS_WRONG},
        {"surface target frame fails", copySurf("S2", sphere, d, badFrame, 1.0, 1.0, 1.0),
         KX_ERR_SUPPORT_IN_ERROR},
        {"surface source fails",
         copySurf("S3", build(model, "BS", "Plane3", {o, o, o}), d, d, 1.0, 1.0, 1.0), KX_ERR_SUPPORT_IN_ERROR},
        {"solid source fails",
         build(model, "O3", "CopySolid",
               {build(model, "BB", "BlockSolid", {d, d, d, badFrame, point(model, "c0"), point(model, "c1", 1, 1, 1)},
                      {2, 1, 2, 1, 2, 1, 0}),
                d, d, 1.0, 1.0, 1.0},
               {2, 1, 2, 1, 2, 1, 0}),
         KX_ERR_SUPPORT_IN_ERROR},
        {"solid source frame fails",
         build(model, "O2", "CopySolid", {box, badFrame, d, 1.0, 1.0, 1.0}, {2, 1, 2, 1, 2, 1, 0}),
         KX_ERR_SUPPORT_IN_ERROR},
    };
    for (const Case &c : cases) {
        // Creation itself must succeed even with bad supports; the error is expected only when the
        // table is asked for.
        ASSERT_NE(c.obj, nullptr) << c.what;
        EXPECT_EQ(devtest::tableError(c.obj), c.code) << c.what;
    }
}

} // namespace
