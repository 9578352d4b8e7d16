// The model's extents and R-tree follow the evaluated objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "support/kernel_fixture.h"

using kxtest::KernelTest;
using ModelExtents = KernelTest;

namespace {

TEST_F(ModelExtents, ExtentsGrowWithEvaluatedObjects) {
    kx_OBJ a = kxtest::point(model, "a", 1, 2, 3);
    kx_OBJ b = kxtest::point(model, "b", -1, 5, 0);
    ASSERT_EQ(kx_ForceValidTable(a), 1);
    BBox box;
    ASSERT_EQ(kx_GetModelBBox(model, 0, &box), 1);
    EXPECT_EQ(box.min[0], 1);
    EXPECT_EQ(box.max[2], 3);
    kx_OBJ *slots = kx_GetModelBBoxObjects(model);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(slots[i], a);
    ASSERT_EQ(kx_ForceValidTable(b), 1);
    kx_GetModelBBox(model, 0, &box);
    EXPECT_EQ(box.min[0], -1);
    EXPECT_EQ(box.max[1], 5);
    EXPECT_EQ(box.min[2], 0);
    EXPECT_EQ(slots[0], b); // minimum x
    EXPECT_EQ(slots[3], a); // maximum x
    EXPECT_EQ(slots[4], b); // maximum y
    // Extents only shrink when recomputed.
    kx_ObjectDestroy(b);
    kx_GetModelBBox(model, 0, &box);
    EXPECT_EQ(box.min[0], -1);
    kx_UpdateExtents(model);
    kx_GetModelBBox(model, 0, &box);
    EXPECT_EQ(box.min[0], 1);
    EXPECT_EQ(box.max[1], 2);
}

// A later object that only ties an end keeps the first one as that end's
// object; planes and frames are sized from the extents and never grow them.
TEST_F(ModelExtents, TiesKeepTheFirstObjectAndPlanesNeverGrowTheExtents) {
    kx_OBJ a = kxtest::point(model, "a", 1, 2, 3);
    kx_OBJ b = kxtest::point(model, "b", 1, 7, 3);
    kx_OBJ x = kxtest::build(model, "X", "XPlane", {50.0});
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(kx_ForceValidTable(a), 1);
    ASSERT_EQ(kx_ForceValidTable(b), 1);
    kx_OBJ *slots = kx_GetModelBBoxObjects(model);
    EXPECT_EQ(slots[0], a); // minimum x, tied by b
    EXPECT_EQ(slots[3], a); // maximum x, tied by b
    EXPECT_EQ(slots[4], b); // maximum y
    ASSERT_EQ(kx_ForceValidTable(x), 1);
    BBox box;
    ASSERT_EQ(kx_GetModelBBox(model, 0, &box), 1);
    EXPECT_EQ(box.max[0], 1);
    EXPECT_EQ(box.min[0], 1);
    EXPECT_EQ(slots[3], a);
}

// The R-tree switch cannot be cleared once set, so the test runs in a
// child process and leaves the other tests' models without trees.
void rtreeScenario() {
    kx_RTreeEnable();
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    auto check = [](bool ok, int code) {
        if (!ok) std::exit(code);
    };
    check(kx_GetModelRTree(m) != nullptr, 10);
    kx_OBJ a = kxtest::point(m, "a", 1, 2, 3);
    kx_OBJ b = kxtest::point(m, "b", 10, -2, 0);
    check(kx_ForceValidTable(a) == 1 && kx_ForceValidTable(b) == 1, 11);
    check(kx_TestObjectFlag(a, KXOF_IN_RTREE) == 1, 12);
    check(kx_GetRTreeOccupancy(kx_GetModelRTree(m)) == 2, 13);
    BBox box;
    check(kx_GetModelBBox(m, 0, &box) == 1, 14);
    check(float(box.max[0]) == 10.0f && float(box.min[1]) == -2.0f, 15);
    // Invalidation and destruction take objects out of the tree.
    kx_InvalidateObject(a);
    check(kx_TestObjectFlag(a, KXOF_IN_RTREE) == 0, 16);
    check(kx_GetRTreeOccupancy(kx_GetModelRTree(m)) == 1, 17);
    kx_ObjectDestroy(b);
    check(kx_GetRTreeOccupancy(kx_GetModelRTree(m)) == 0, 18);
    check(kx_ForceValidTable(a) == 1 && kx_GetRTreeOccupancy(kx_GetModelRTree(m)) == 1, 19);
    kx_DestroyModel(m);
    std::exit(0);
}

TEST_F(ModelExtents, RTreeHoldsTheBoxesOfEvaluatedObjects) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(rtreeScenario(), ::testing::ExitedWithCode(0), "");
}

} // namespace

namespace {

// The model's R-tree holds single-precision boxes. Each must hold its
// object's box as evaluated, so that the model box holds every point and a
// query in double precision at a point on a face of an object's box finds
// it: coordinates that float rounds down (0.7 in metres) and up (700.1 in
// millimetres), the point itself and its one-ulp twin inside its box face.
void rtreeFaceScenario() {
    kx_RTreeEnable();
    // The exit code tells the case (tens) and the check (units) that failed.
    int at = 0;
    auto check = [&at](bool ok, int what) {
        if (!ok) std::exit(at + what);
    };
    struct Case {
        double lo[3], hi[3]; // the two corners of a Line
    } cases[] = {
        {{0.1, 0.3, -0.7}, {0.7, 1.3, 0.2}},                 // metres
        {{100.1, 300.3, -700.1}, {700.1, 1300.3, 200.7}},    // millimetres
        {{-0.7, -1.3, 0.3}, {-0.1, -0.3, 0.7}},              // below the origin
    };
    for (const Case &c : cases) {
        at += 10;
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        check(m && kx_GetModelRTree(m), 1);
        kx_OBJ a = kxtest::point(m, "a", c.lo[0], c.lo[1], c.lo[2]);
        kx_OBJ b = kxtest::point(m, "b", c.hi[0], c.hi[1], c.hi[2]);
        kx_OBJ l = kxtest::build(m, "l", "Line", {kx_DEFAULTOBJECT, a, b}, {4, 1});
        check(l && kx_ForceValidTable(l) == 1, 2);
        BBox box;
        check(kx_GetModelBBox(m, 0, &box) == 1, 3);
        for (int i = 0; i < 3; ++i) check(box.min[i] <= c.lo[i] && box.max[i] >= c.hi[i], 4);
        // Every corner of the line's box, and its twin one ulp inside, found
        // by a segment of zero length and by one lying in the face.
        for (int corner = 0; corner < 8; ++corner) {
            for (int twin = 0; twin < 2; ++twin) {
                double p[3];
                for (int i = 0; i < 3; ++i) {
                    const bool high = (corner >> i) & 1;
                    p[i] = high ? c.hi[i] : c.lo[i];
                    if (twin) p[i] = std::nextafter(p[i], high ? c.lo[i] : c.hi[i]);
                }
                const double seg[2][6] = {{p[0], p[1], p[2], p[0], p[1], p[2]},
                                          {p[0], c.lo[1], p[2], p[0], c.hi[1], p[2]}};
                for (const auto &s : seg) {
                    std::vector<void *> found;
                    RTreeVisitor v{[](void *u, const RTreeEntry *, void *item) {
                                       static_cast<std::vector<void *> *>(u)->push_back(item);
                                       return 1;
                                   },
                                   &found};
                    check(kx_RayQueryRTree(kx_GetModelRTree(m), 0, s, &v) == 1, 5);
                    check(std::find(found.begin(), found.end(), l) != found.end(), 6 + twin);
                }
            }
        }
        kx_DestroyModel(m);
    }
    std::exit(0);
}

TEST_F(ModelExtents, RTreeBoxesHoldTheirObjectsBoxes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(rtreeFaceScenario(), ::testing::ExitedWithCode(0), "");
}

} // namespace
