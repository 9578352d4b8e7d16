// The model's extents and R-tree follow the evaluated objects.
#include <gtest/gtest.h>

#include "support/kernel_fixture.h"

using kxtest::KernelTest;

namespace {

TEST_F(KernelTest, ExtentsGrowWithEvaluatedObjects) {
    // Both points exist from here on, but just the evaluated one counts: kx_ForceValidTable brings
    // an object's box into the model's extents.
    kx_OBJ a = kxtest::point(model, "a", 1, 2, 3);
    kx_OBJ b = kxtest::point(model, "b", -1, 5, 0);
    ASSERT_EQ(kx_ForceValidTable(a), 1);
    BBox box;
    ASSERT_EQ(kx_GetModelBBox(model, 0, &box), 1);
    // With a alone evaluated the box is the point (1, 2, 3); b's x of -1 has no part in it yet.
    EXPECT_EQ(box.min[0], 1);
    EXPECT_EQ(box.max[2], 3);
    // The six slots name the object that sets a side of the box: 0 to 2 hold the minima of x, y
    // and z, 3 to 5 the maxima. A single object fills them all.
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

TEST_F(KernelTest, RTreeHoldsTheBoxesOfEvaluatedObjects) {
    // The tree is switched on before the model is created, and the test makes its own model for
    // it.
    kx_RTreeEnable();
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    ASSERT_NE(kx_GetModelRTree(m), nullptr);
    kx_OBJ a = kxtest::point(m, "a", 1, 2, 3);
    kx_OBJ b = kxtest::point(m, "b", 10, -2, 0);
    ASSERT_EQ(kx_ForceValidTable(a), 1);
    ASSERT_EQ(kx_ForceValidTable(b), 1);
    EXPECT_EQ(kx_TestObjectFlag(a, KXOF_IN_RTREE), 1);
    EXPECT_EQ(kx_GetRTreeOccupancy(kx_GetModelRTree(m)), 2);
    BBox box;
    ASSERT_EQ(kx_GetModelBBox(m, 0, &box), 1);
    EXPECT_FLOAT_EQ(float(box.max[0]), 10.0f);
    EXPECT_FLOAT_EQ(float(box.min[1]), -2.0f);
    // Invalidation and destruction take objects out of the tree.
    kx_InvalidateObject(a);
    EXPECT_EQ(kx_TestObjectFlag(a, KXOF_IN_RTREE), 0);
    EXPECT_EQ(kx_GetRTreeOccupancy(kx_GetModelRTree(m)), 1);
    kx_ObjectDestroy(b);
    EXPECT_EQ(kx_GetRTreeOccupancy(kx_GetModelRTree(m)), 0);
    // Evaluating a again puts it back, so the occupancy runs 2, 1, 0, 1.
    ASSERT_EQ(kx_ForceValidTable(a), 1);
    EXPECT_EQ(kx_GetRTreeOccupancy(kx_GetModelRTree(m)), 1);
    kx_DestroyModel(m);
}

} // namespace
