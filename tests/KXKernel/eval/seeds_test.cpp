// Seeds: their host solid, their parameters and their points in a box whose
// points are known exactly, chains of relative seeds, and the failures of a
// seed whose solid cannot be evaluated.
#include <gtest/gtest.h>

#include <cstring>

#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

using kxtest::build;
using kxtest::point;

namespace {

// A box from (1, 2, 3) to (5, 4, 9): (u, v, w) lies at (1 + 4u, 2 + 2v, 3 + 6w).
kx_OBJ box(kx_MODEL model) {
    return build(model, "box", "BlockSolid",
                 {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT,
                  point(model, "c0", 1, 2, 3), point(model, "c1", 5, 4, 9)},
                 {4, 1, 4, 1, 4, 1, 0});
}

TEST_F(Seeds, SeedsInABoxGiveTheirHostParametersAndPoints) {
    kx_OBJ solid = box(model);
    ASSERT_NE(solid, nullptr);
    kx_OBJ abs = build(model, "s1", "AbsSeed", {solid, 0.1, 0.2, 0.3}, {0});
    kx_OBJ rel = build(model, "s2", "RelSeed", {abs, 0.25, 0.5, -0.125}, {0});
    kx_OBJ rel2 = build(model, "s3", "RelSeed", {rel, 0.5, 0.125, 0.5}, {0});
    ASSERT_TRUE(abs && rel && rel2);
    struct Case {
        kx_OBJ seed;
        double uvw[3];
    };
    // Each relative seed adds its offsets to the parameters of the seed it
    // stands on; every seed reports the AbsSeed's solid as its host.
    const Case cases[] = {{abs, {0.1, 0.2, 0.3}}, {rel, {0.35, 0.7, 0.175}}, {rel2, {0.85, 0.825, 0.675}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(kx_GetObjectName(c.seed));
        kx_OBJ host = nullptr;
        double uvw[3] = {-1, -1, -1};
        ASSERT_EQ(kx_EvalSeed(c.seed, &host, uvw), 1) << kx_GetObjectError(c.seed);
        EXPECT_EQ(host, solid);
        double p[3] = {0, 0, 0};
        ASSERT_EQ(kx_EvalPoint(c.seed, p), 1);
        const double want[3] = {1 + 4 * c.uvw[0], 2 + 2 * c.uvw[1], 3 + 6 * c.uvw[2]};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(uvw[i], c.uvw[i], 1e-15) << i;
            EXPECT_NEAR(p[i], want[i], 1e-12) << i;
        }
        EXPECT_EQ(kx_GetObjectError(c.seed), 0);
    }
    // Moving the AbsSeed moves the seeds on it.
    ASSERT_EQ(kx_SetObjectReal(abs, 0, 0.0), 0);
    kx_InvalidateObjectAndDependencies(abs);
    kx_OBJ host = nullptr;
    double uvw[3];
    ASSERT_EQ(kx_EvalSeed(rel2, &host, uvw), 1);
    EXPECT_NEAR(uvw[0], 0.75, 1e-15);
}

// In a solid ruled between a plane and a curved roof, away from the table's
// nodes, a seed evaluated exactly lies at (1 - w) floor(u, v) + w roof(u, v)
// (the roof's closed form gives z = 0.45 x 1.58209 there); the coarse table
// of the solid would give 0.652.
TEST_F(Seeds, SeedsInACurvedSolidLieOnItsRulings) {
    kx_SetUseEvalTable(model, 0);
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ floor = sb.plane(0, 0, 2, 2, 0);
    kx_OBJ roof = sb.bsurf({{0, 0, 1}, {1, 0, 1.4}, {2, 0, 1}, {0, 1, 1.5}, {1, 1, 2.5}, {2, 1, 1.3}, {0, 2, 1},
                            {1, 2, 1.6}, {2, 2, 1.1}},
                           3, 2, 2, 2);
    kx_OBJ solid = build(model, "RS", "RuledSolid", {kx_DEFAULTOBJECT, floor, roof}, {2, 1, 2, 1, 2, 1, 0});
    const double uvw[3] = {0.37, 0.62, 0.45};
    kx_OBJ seed = build(model, "cs", "AbsSeed", {solid, uvw[0], uvw[1], uvw[2]}, {0});
    ASSERT_TRUE(solid && seed);
    double p[3], top[3];
    ASSERT_EQ(kx_EvalPoint(seed, p), 1) << kx_GetObjectError(seed);
    ASSERT_EQ(kx_SurfacePt(roof, uvw, top), 1);
    const double bottom[3] = {2 * uvw[0], 2 * uvw[1], 0};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(p[k], (1 - uvw[2]) * bottom[k] + uvw[2] * top[k], 1e-12) << k;
    EXPECT_NEAR(top[2], 1.582087, 1e-6);
}

// A pick from an object list stands for the seed it picks; a pick of
// something else, or past the list's end, fails with its own error.
TEST_F(Seeds, APickedSeedIsTheSeedItPicks) {
    kx_OBJ solid = box(model);
    kx_OBJ abs = build(model, "s1", "AbsSeed", {solid, 0.1, 0.2, 0.3}, {0});
    kx_OBJ rel = build(model, "s2", "RelSeed", {abs, 0.25, 0.5, -0.125}, {0});
    kx_OBJ pt = point(model, "p", 1, 2, 3);
    kx_OBJ list = build(model, "OL", "ObjectList", {pt, rel}, {}, {2});
    ASSERT_TRUE(solid && abs && rel && list);
    struct Case {
        const char *name;
        double index;
        int ok;
        int error;
    } cases[] = {
        {"onSeed", 2.0, 1, 0},
        {"onPoint", 1.0, 0, KX_ERR_LIST_SELECTION_WRONG_CLASS},
        {"pastEnd", 3.0, 0, KX_ERR_LIST_INDEX_PAST_END},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kx_OBJ pick = build(model, c.name, "LSObject", {list, c.index});
        ASSERT_NE(pick, nullptr);
        kx_OBJ host = kx_INVALIDOBJECT;
        double uvw[3] = {-1, -1, -1};
        ASSERT_EQ(kx_EvalSeed(pick, &host, uvw), c.ok);
        EXPECT_EQ(kx_GetObjectError(pick), c.error);
        if (!c.ok) continue;
        EXPECT_EQ(host, solid);
        EXPECT_NEAR(uvw[0], 0.35, 1e-15);
        EXPECT_NEAR(uvw[1], 0.7, 1e-15);
        EXPECT_NEAR(uvw[2], 0.175, 1e-15);
    }
}

TEST_F(Seeds, SeedsFailWithTheirSolidsError) {
    // A ruled solid without its surfaces cannot be evaluated.
    kx_OBJ solid = build(model, "so", "RuledSolid", {}, {1, 1, 1, 1, 1, 1, 0});
    ASSERT_NE(solid, nullptr);
    kx_OBJ abs = build(model, "s1", "AbsSeed", {solid, 0.1, 0.2, 0.3}, {0});
    kx_OBJ rel = build(model, "s2", "RelSeed", {abs, 0.1, 0.1, 0.1}, {0});
    ASSERT_TRUE(abs && rel);
    kx_OBJ host = kx_INVALIDOBJECT;
    double uvw[3] = {-1, -1, -1};
    EXPECT_EQ(kx_EvalSeed(rel, &host, uvw), 0);
    EXPECT_EQ(host, nullptr);
    EXPECT_EQ(uvw[0], -1); // nothing written on failure
    // The seed names its failing support.
    EXPECT_EQ(kx_GetObjectError(abs), 192);
    ASSERT_NE(kx_GetObjectErrorDetails(abs), nullptr);
    EXPECT_NE(std::strstr(kx_GetObjectErrorDetails(abs), "RuledSolid so"), nullptr);
    EXPECT_EQ(kx_GetObjectError(rel), 192);
    EXPECT_NE(std::strstr(kx_GetObjectErrorDetails(rel), "AbsSeed s1"), nullptr);
    double p[3];
    EXPECT_EQ(kx_EvalPoint(rel, p), 0);

    // An object that is no seed gives nothing.
    kx_OBJ pt = point(model, "p", 1, 2, 3);
    EXPECT_EQ(kx_EvalSeed(pt, &host, uvw), 0);
    EXPECT_EQ(host, nullptr);
}

} // namespace
