// Rings: the snake types they live on are not evaluated yet, so every ring
// type must fail honestly, naming the support that failed, and the ring
// queries must give nothing made up.
#include <gtest/gtest.h>

#include <string>

#include "kxkernel/kxkernel.h"
#include "kxkernel/points.h"
#include "support/kernel_fixture.h"
#include "support/point_ref.h"

namespace {

using kxtest::build;

class RingsTest : public kxtest::PointFixture {
protected:
    void SetUp() override {
        PointFixture::SetUp();
        snake = build(model, "Sn", "LineSnake",
                      {kx_DEFAULTOBJECT, build(model, "M1", "AbsMagnet"), build(model, "M2", "AbsMagnet")},
                      {8, 1});
        ASSERT_NE(snake, nullptr);
    }
    kx_OBJ snake = nullptr;
};

TEST_F(RingsTest, EveryRingTypeReportsItsFailingSupport) {
    kx_OBJ abs = build(model, "R0", "AbsRing", {snake, 0.5});
    kx_OBJ target = build(model, "Z", "ZPlane", {1.0});
    kx_OBJ p = kxtest::point(model, "P", 0, 0, 1);
    kx_OBJ list = build(model, "L", "ObjectList", {abs}, {}, {1});
    struct Case {
        const char *type;
        std::vector<kxtest::Arg> args;
        std::vector<int32_t> ints;
        kx_OBJ named; // the support the error names
    } cases[] = {
        {"AbsRing", {snake, 0.25}, {}, snake},
        {"RelRing", {abs, 0.25}, {}, abs},
        {"IntRing", {snake, target, p}, {}, snake},
        {"IntRing2", {abs, abs}, {}, abs},
        {"ArcLenRing", {abs, 1.0}, {}, abs},
        {"CopyRing", {abs, snake, kx_DEFAULTOBJECT}, {}, abs},
        {"XYZRing", {snake, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, 1.0}, {1}, snake},
        {"ProxRing", {snake, target}, {0, 1}, snake},
        {"LSRing", {list, 1.0}, {}, abs},
        {"BreakRing", {snake}, {-1, 1}, snake},
    };
    char expectedName[80];
    int n = 0;
    for (const Case &c : cases) {
        const std::string name = "T" + std::to_string(n++);
        kx_OBJ r = build(model, name.c_str(), c.type, c.args, c.ints);
        ASSERT_NE(r, nullptr) << c.type;
        EXPECT_EQ(evalError(r), 192) << c.type;
        const char *details = kx_GetObjectErrorDetails(r);
        ASSERT_NE(details, nullptr) << c.type;
        kx_GetObjectFullName(c.named, expectedName);
        EXPECT_EQ(std::string(details).rfind("13 " + std::string(expectedName) + " ", 0), 0u)
            << c.type << ": " << details;
        // Nothing is made up by the queries.
        kx_OBJ s = p, surface = p;
        double t = -7, uv[2] = {-7, -7};
        EXPECT_EQ(kx_EvalRing(r, &s, &t, &surface, uv), 0) << c.type;
        EXPECT_EQ(s, nullptr);
        EXPECT_EQ(surface, nullptr);
        EXPECT_EQ(t, -7.0);
        double u = -7, v = -7;
        EXPECT_EQ(kx_Ring(r, &s, &t, &surface, &u, &v), 0);
        EXPECT_EQ(u, -7.0);
        double pt[3];
        EXPECT_EQ(kx_EvalPoint(r, pt), 0);
    }
}

TEST_F(RingsTest, SelectionAndSupportKindErrors) {
    kx_OBJ p = kxtest::point(model, "P", 0, 0, 1);
    kx_OBJ list = build(model, "L", "ObjectList", {p}, {}, {1});
    EXPECT_EQ(evalError(build(model, "S1", "LSRing", {list, 1.0})), 163);
    EXPECT_EQ(evalError(build(model, "S0", "LSRing", {list, 0.0})), 145);
    EXPECT_EQ(evalError(build(model, "S2", "LSRing", {list, 2.0})), 151);
    // IntRing2 takes snakes and rings only.
    kx_OBJ line =
        build(model, "Ln", "Line", {kx_DEFAULTOBJECT, p, kxtest::point(model, "Q", 1, 0, 0)}, {4, 1});
    EXPECT_EQ(evalError(build(model, "I2", "IntRing2", {line, snake})), 109);
    EXPECT_EQ(evalError(build(model, "Bk", "BreakRing", {snake}, {-2, 1})), 192);
}

TEST_F(RingsTest, SnakeServicesFailWithoutTables) {
    double t1 = 0.25, t2 = 0.75;
    EXPECT_EQ(kx_ClosestSnakeTablePoints(snake, snake, &t1, &t2, nullptr), 0);
    EXPECT_EQ(t1, 0.25);
    kx_OBJ failing = nullptr;
    EXPECT_EQ(kx_SnakeSnakeIntersect(snake, snake, 30, 0.0, &t1, &t2, &failing), 192);
    EXPECT_EQ(failing, snake);
}

} // namespace
