// Seeds: their host solid and parameters, and honest failures while no
// solid type evaluates.
#include <gtest/gtest.h>

#include <cstring>

#include "support/kernel_fixture.h"

using kxtest::KernelTest;

namespace {

TEST_F(Seeds, SeedsFailWithTheirSolidsError) {
    kx_OBJ solid = kxtest::build(model, "so", "RuledSolid", {}, {1, 1, 1, 1, 1, 1, 0});
    ASSERT_NE(solid, nullptr);
    kx_OBJ abs = kxtest::build(model, "s1", "AbsSeed", {solid, 0.1, 0.2, 0.3}, {0});
    kx_OBJ rel = kxtest::build(model, "s2", "RelSeed", {abs, 0.1, 0.1, 0.1}, {0});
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
    kx_OBJ pt = kxtest::point(model, "p", 1, 2, 3);
    EXPECT_EQ(kx_EvalSeed(pt, &host, uvw), 0);
    EXPECT_EQ(host, nullptr);
}

} // namespace
