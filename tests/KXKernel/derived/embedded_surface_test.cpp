// Embedded surfaces: a base surface carried from one box into another is
// the composition of the two box maps; a box carried into itself is the
// identity, also through relabels; the errors of the type.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kxkernel/kxkernel.h"
#include "kxkernel/replace.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

class EmbeddedSurface : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb.model = model;
    }
    kxtest::SurfaceBuilder sb{nullptr};
    kx_OBJ box(const char *name, const double a[3], const double b[3], kx_OBJ ur = kx_DEFAULTOBJECT,
               kx_OBJ vr = kx_DEFAULTOBJECT) {
        const std::string s(name);
        return build(model, name, "BlockSolid",
                     {ur, vr, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT,
                      point(model, (s + "0").c_str(), a[0], a[1], a[2]),
                      point(model, (s + "1").c_str(), b[0], b[1], b[2])},
                     {4, 1, 4, 1, 4, 1, 0});
    }
    kx_OBJ embed(const char *name, kx_OBJ base, kx_OBJ block, kx_OBJ target) {
        return build(model, name, "EmbedSurf", {base, block, target}, {4, 1, 4, 1, 0});
    }
    // A doubly curved base surface inside the unit box.
    kx_OBJ base() {
        return sb.bsurf({{0.1, 0.1, 0.2},
                         {0.5, 0.2, 0.5},
                         {0.9, 0.1, 0.3},
                         {0.1, 0.5, 0.6},
                         {0.5, 0.5, 0.9},
                         {0.9, 0.6, 0.4},
                         {0.2, 0.9, 0.3},
                         {0.5, 0.8, 0.7},
                         {0.8, 0.9, 0.2}},
                        3, 2, 2, 4);
    }
    static std::vector<double> grid() { return {0, 0.25, 0.5, 0.75, 1}; }
};

TEST_F(EmbeddedSurface, CarriedIntoAnotherBoxIsTheComposition) {
    const double o[3] = {0, 0, 0}, one[3] = {1, 1, 1}, a[3] = {-1, 2, 0.5}, b[3] = {3, 3, 2.5};
    kx_OBJ s = base(), unit = box("U", o, one), target = box("T", a, b);
    kx_OBJ e = embed("E", s, unit, target);
    const auto ref = kxtest::surfaceGrid(s, grid(), grid());
    const auto got = kxtest::surfaceGrid(e, grid(), grid());
    ASSERT_EQ(got.size(), ref.size()) << kx_GetObjectError(e);
    for (size_t k = 0; k < ref.size(); k += 3)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[k + size_t(c)], a[c] + (b[c] - a[c]) * ref[k + size_t(c)], 1e-12);
}

// The target replaced by another box: the surface is carried into the new
// one.
TEST_F(EmbeddedSurface, FollowsItsReplacedTarget) {
    const double o[3] = {0, 0, 0}, one[3] = {1, 1, 1}, a[3] = {-1, 2, 0.5}, b[3] = {3, 3, 2.5};
    kx_OBJ s = base(), unit = box("U", o, one), first = box("T", o, one), second = box("T2", a, b);
    kx_OBJ e = embed("E", s, unit, first);
    ASSERT_EQ(kx_ForceValidTable(e), 1) << kx_GetObjectError(e);
    ASSERT_EQ(kx_ReplaceObject(first, second, 0), 1);
    const auto ref = kxtest::surfaceGrid(s, grid(), grid());
    const auto got = kxtest::surfaceGrid(e, grid(), grid());
    ASSERT_EQ(got.size(), ref.size()) << kx_GetObjectError(e);
    for (size_t k = 0; k < ref.size(); k += 3)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[k + size_t(c)], a[c] + (b[c] - a[c]) * ref[k + size_t(c)], 1e-12);
}

TEST_F(EmbeddedSurface, CarriedIntoItsOwnBoxIsTheIdentityThroughRelabels) {
    const double o[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    kx_OBJ ru = build(model, "Ru", "Relabel", {0.0, 0.1, 0.5, 1.0}, {2}, {4});
    kx_OBJ rv = build(model, "Rv", "Relabel", {0.0, 0.6, 1.0}, {1}, {3});
    kx_OBJ s = base(), block = box("B", o, one, ru, rv);
    kx_OBJ e = embed("E", s, block, block);
    // Solid points exactly, not interpolated in the box's table (bit 32).
    kx_SetUseEvalTable(model, kx_GetUseEvalTable(model, 0) & ~32);
    const auto ref = kxtest::surfaceGrid(s, grid(), grid());
    const auto got = kxtest::surfaceGrid(e, grid(), grid());
    ASSERT_EQ(got.size(), ref.size()) << kx_GetObjectError(e);
    for (size_t k = 0; k < ref.size(); ++k)
        EXPECT_NEAR(got[k], ref[k], 1e-8);
}

TEST_F(EmbeddedSurface, ErrorsOfTheType) {
    const double o[3] = {0, 0, 0}, one[3] = {1, 1, 1}, flat[3] = {0, 1, 1};
    kx_OBJ s = base(), unit = box("U", o, one), thin = box("Th", o, flat);
    // A base lying in the plane x = 0 maps even into a box of no x extent.
    kx_OBJ wall = sb.bsurf({{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}}, 2, 1, 1, 4);
    kx_OBJ inWall = embed("Ew", wall, thin, unit);
    EXPECT_EQ(kx_ForceValidTable(inWall), 1) << kx_GetObjectError(inWall);
    kx_OBJ ruled = build(model, "Rs", "RuledSolid", {kx_DEFAULTOBJECT, s, wall}, {4, 1, 4, 1, 4, 1, 0});
    ASSERT_NE(ruled, nullptr);
    kx_OBJ failing = embed("Ef", s, ruled, unit);
    struct Case {
        const char *what;
        kx_OBJ surface;
        int code;
    } cases[] = {
        {"a first solid that is no BlockSolid", embed("E327", s, ruled, unit), 327},
        {"a box of no x extent", embed("E328", s, thin, unit), 328},
        {"a base surface that fails", embed("E192", failing, unit, unit), 192},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.surface, nullptr) << c.what;
        EXPECT_EQ(kx_ForceValidTable(c.surface), 0) << c.what;
        EXPECT_EQ(kx_GetObjectError(c.surface), c.code) << c.what;
    }
}

// A box turned a quarter about z by its frame: a point's parameters in it
// are its coordinates along the frame's axes, so carried into the unit box
// the surface turns the other way, (x, y, z) -> (y, -x, z). A base point
// that the box's relabel never reaches ends the evaluation with 329.
TEST_F(EmbeddedSurface, TurnedBoxAndARelabelWithoutInverse) {
    kx_OBJ frame =
        build(model, "FR", "Frame3",
              {point(model, "F0", 0, 0, 0), point(model, "F1", 0, 1, 0), point(model, "F2", -1, 0, 0)});
    kx_OBJ turned = build(model, "Turned", "BlockSolid",
                          {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, frame,
                           point(model, "T0", 0, 0, 0), point(model, "T1", -1, 1, 1)},
                          {4, 1, 4, 1, 4, 1, 0});
    const double o[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    kx_OBJ unit = box("U", o, one);
    kx_OBJ s = sb.bsurf({{-0.1, 0.1, 0.2}, {-0.9, 0.2, 0.5}, {-0.2, 0.8, 0.3}, {-0.7, 0.9, 0.9}}, 2, 1, 1, 4);
    kx_OBJ e = embed("E", s, turned, unit);
    const auto ref = kxtest::surfaceGrid(s, grid(), grid());
    const auto got = kxtest::surfaceGrid(e, grid(), grid());
    ASSERT_EQ(got.size(), ref.size()) << kx_GetObjectError(e);
    for (size_t k = 0; k < ref.size(); k += 3) {
        EXPECT_NEAR(got[k], ref[k + 1], 1e-12);
        EXPECT_NEAR(got[k + 1], -ref[k], 1e-12);
        EXPECT_NEAR(got[k + 2], ref[k + 2], 1e-12);
    }
    // u = log(1 + w (e^2 - 1)) / 2 takes no value for w below -1 / (e^2 - 1).
    kx_OBJ rl = build(model, "RL", "ExpRelabel", {2.0}, {1});
    kx_OBJ stretched = box("S", o, one, rl);
    kx_OBJ outside =
        sb.bsurf({{-0.5, 0.1, 0.2}, {0.9, 0.2, 0.5}, {0.2, 0.8, 0.3}, {0.7, 0.9, 0.9}}, 2, 1, 1, 4);
    kx_OBJ inside =
        sb.bsurf({{0.1, 0.1, 0.2}, {0.9, 0.2, 0.5}, {0.2, 0.8, 0.3}, {0.7, 0.9, 0.9}}, 2, 1, 1, 4);
    kx_OBJ bad = embed("E329", outside, stretched, unit), good = embed("Eok", inside, stretched, stretched);
    EXPECT_EQ(kx_ForceValidTable(bad), 0);
    EXPECT_EQ(kx_GetObjectError(bad), 329);
    EXPECT_EQ(kx_ForceValidTable(good), 1) << kx_GetObjectError(good);
}

// A surface that leaves the box's low face at its corner, x = 2 L u v in a
// target twice the box's depth: the samples of its difference table next to
// the corner lie about L h^2 from the face. On a small model (L = 0.001)
// that is below 1e-12, where a fixed threshold snapped them onto the face and
// the corner's twist came out 0; it is 2 L at either scale.
TEST_F(EmbeddedSurface, CornerTwistNextToTheLowFaceFollowsTheScale) {
    for (double L : {1.0, 0.001}) {
        SCOPED_TRACE(L);
        const double o[3] = {0, 0, 0}, one[3] = {L, L, L}, far[3] = {2 * L, 3 * L, 4 * L};
        const std::string k = L == 1.0 ? "1" : "2";
        kx_OBJ s = sb.bsurf({{0, 0, 0}, {0, L, 0}, {0, 0, L}, {L, L, L}}, 2, 1, 1, 4);
        kx_OBJ e =
            embed(("E" + k).c_str(), s, box(("U" + k).c_str(), o, one), box(("T" + k).c_str(), o, far));
        ASSERT_TRUE(kx_ForceValidTable(e)) << kx_GetObjectError(e);
        const s_Array *H = kx_GetSurfaceHermiteTable(e);
        ASSERT_NE(H, nullptr);
        const double *twist = static_cast<const double *>(H->data) + 9; // node (0, 0), kind 3
        EXPECT_NEAR(twist[0], 2 * L, 1e-6 * L);
        EXPECT_NEAR(twist[1], 0.0, 1e-6 * L);
        EXPECT_NEAR(twist[2], 0.0, 1e-6 * L);
    }
}

// A box of no depth in an oblique frame far from the origin, spanned by two
// points of its own plane, with a base surface in that plane: the box's
// depth and the points' heights over its face are roundings, about one
// part in 1e16 of the coordinates. In metres they stay below 1e-12, in
// millimetres (a ship 30 m from the origin) they do not, where the height
// over the face divided by the box's depth was taken for a parameter (w up
// to order 1, or 328). The same surface in either unit lies in the face of
// the unit box, and its other parameters are the frame's bilinear ones.
TEST_F(EmbeddedSurface, FlatBoxInAnObliqueFrameInMetresAndMillimetres) {
    for (double L : {1.0, 1000.0}) {
        SCOPED_TRACE(L);
        const std::string k = L == 1.0 ? "m" : "mm";
        const double O[3] = {30.3 * L, 12.7 * L, 4.1 * L};
        const double a[3] = {3.1 * L, 4.3 * L, 1.27 * L}, b[3] = {-4.1 * L, 2.9 * L, 0.73 * L};
        double F1[3], F2[3], P2[3];
        for (int c = 0; c < 3; ++c) {
            F1[c] = O[c] + a[c];
            F2[c] = O[c] + b[c];
            P2[c] = F1[c] + b[c];
        }
        kx_OBJ frame = build(model, ("FR" + k).c_str(), "Frame3",
                             {point(model, ("Fo" + k).c_str(), O[0], O[1], O[2]),
                              point(model, ("Fa" + k).c_str(), F1[0], F1[1], F1[2]),
                              point(model, ("Fb" + k).c_str(), F2[0], F2[1], F2[2])});
        kx_OBJ flat = build(model, ("Flat" + k).c_str(), "BlockSolid",
                            {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, frame,
                             point(model, ("Q0" + k).c_str(), O[0], O[1], O[2]),
                             point(model, ("Q1" + k).c_str(), P2[0], P2[1], P2[2])},
                            {4, 1, 4, 1, 4, 1, 0});
        const double o[3] = {0, 0, 0}, one[3] = {1, 1, 1};
        kx_OBJ unit = box(("U" + k).c_str(), o, one);
        kx_OBJ s = sb.bsurf({{O[0], O[1], O[2]}, {F1[0], F1[1], F1[2]}, {F2[0], F2[1], F2[2]},
                             {P2[0], P2[1], P2[2]}},
                            2, 1, 1, 4);
        kx_OBJ e = embed(("E" + k).c_str(), s, flat, unit);
        // Frame coordinates of the base's (u, v): (u |a| + v b.A1, v |b - (b.A1) A1|).
        const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        const double b1 = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / la;
        const auto got = kxtest::surfaceGrid(e, grid(), grid());
        ASSERT_EQ(got.size(), size_t(75)) << kx_GetObjectError(e);
        size_t n = 0;
        for (double u : grid())
            for (double v : grid()) {
                EXPECT_NEAR(got[n], (u * la + v * b1) / (la + b1), 1e-9) << u << " " << v;
                EXPECT_NEAR(got[n + 1], v, 1e-9) << u << " " << v;
                EXPECT_NEAR(got[n + 2], 0.0, 1e-9) << u << " " << v;
                n += 3;
            }
    }
}

} // namespace
