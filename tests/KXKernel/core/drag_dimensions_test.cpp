// Drag dimensions: the reals, integers and location size a drag of each
// draggable type rewrites, and every draggable type of the table answers.
#include <gtest/gtest.h>

#include "support/kernel_fixture.h"

using DragDimensions = kxtest::KernelTest;

// Checks the table in both directions: the listed types must give the listed sizes, and the types
// marked draggable must be listed. A type newly made draggable therefore fails the second loop
// until it gets a row.
TEST_F(DragDimensions, EachDraggableTypeAnswersFromTheTable) {
    struct Row {
        const char *type;
        int reals, ints, sum;
    };
    // sum is not reals plus ints. AbsBead rewrites 1 real but has size 4, and TMAbsMagnet has 2
    // reals, 1 integer and size 5.
    const Row rows[] = {
        {"AbsPoint", 3, 0, 3},   {"RelPoint", 3, 0, 3},  {"PolarRelPt", 3, 0, 3}, {"FrameAbsPt", 3, 0, 3},
        {"FrameRelPt", 3, 0, 3}, {"FramePoint", 3, 0, 3}, {"PolarPoint", 3, 0, 3}, {"RotatPoint", 1, 0, 3},
        {"OffsetPt", 1, 0, 3},   {"TanPoint", 1, 0, 3},  {"AbsBead", 1, 0, 4},    {"RelBead", 1, 0, 4},
        {"ArcLenBead", 1, 0, 4}, {"XYZBead", 1, 0, 4},   {"AbsRing", 1, 0, 6},    {"RelRing", 1, 0, 6},
        {"ArcLenRing", 1, 0, 6}, {"XYZRing", 1, 0, 6},   {"AbsMagnet", 2, 0, 5},  {"RelMagnet", 2, 0, 5},
        {"XYZMagnet", 2, 0, 5},  {"TanMagnet", 1, 0, 5}, {"TMAbsMagnet", 2, 1, 5}, {"TMAbsRing", 1, 1, 6},
        {"TMXYZRing", 1, 0, 6},
    };
    for (const Row &r : rows) {
        const int t = kx_GetTypeNo(r.type);
        ASSERT_GE(t, 0) << r.type;
        // No row expects -1, so an output the call leaves unwritten shows up as a mismatch.
        int reals = -1, ints = -1, sum = -1;
        kx_GetDragDimensions(t, &reals, &ints, &sum);
        EXPECT_EQ(reals, r.reals) << r.type;
        EXPECT_EQ(ints, r.ints) << r.type;
        EXPECT_EQ(sum, r.sum) << r.type;
    }
    // Every type the entity table calls draggable has a row above.
    for (int t = 0; t < kx_NTypes(); ++t) {
        if (!kx_IsDraggableType(t)) continue;
        bool listed = false;
        for (const Row &r : rows)
            listed = listed || kx_GetTypeNo(r.type) == t;
        EXPECT_TRUE(listed) << kx_GetTypeName(t);
    }
}

TEST_F(DragDimensions, AnUndraggableSubclassLeavesRealsAndSizeAlone) {
    // The 7s show which outputs are written. Only ints is reset, to 0, so a caller must give reals
    // and sum a value before asking about such a type.
    int reals = 7, ints = 7, sum = 7;
    kx_GetDragDimensions(kx_GetTypeNo("BCurve"), &reals, &ints, &sum);
    EXPECT_EQ(reals, 7);
    EXPECT_EQ(sum, 7);
    EXPECT_EQ(ints, 0);
}
