// Bezier control points from Hermite data: whole curves with their joints,
// Hermite splines with breaks, surface lines of the Hermite table.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

class BezierPoints : public kxtest::KernelTest {};

TEST_F(BezierPoints, ACurveOfFourDivisions) {
    kx_OBJ a = point(model, "A", 0, 0, 0), b = point(model, "B", 4, 2, 0);
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, a, b}, {4, 1});
    const s_Array *z = kx_GetCvSnBezierPoints(line, 0);
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(z->upper[0], 12);
    ASSERT_EQ(z->upper[1], 3);
    for (int r = 0; r <= 12; ++r) {
        const double t = r / 12.0;
        EXPECT_NEAR(kx::A2(z, r, 0), t, 1e-15);
        EXPECT_NEAR(kx::A2(z, r, 1), 4 * t, 1e-12); // evenly along the line
        EXPECT_NEAR(kx::A2(z, r, 2), 2 * t, 1e-12);
    }
    EXPECT_EQ(kx_GetCvSnBezierPoints(line, 0), z); // cached
}

TEST_F(BezierPoints, ABreakInTheListGivesNoSegment) {
    s_Array list, table, out;
    for (s_Array *x : {&list, &table, &out})
        kx_InitializeArray(x, 1);
    kx_Redim(&list, 1, 0, 3);
    kx_Redim(&table, 3, 0, 3, 0, 1, 1, 3);
    const double ts[4] = {0, 0.5, 0.5, 1};
    for (int i = 0; i < 4; ++i) {
        kx::A1(&list, i) = ts[i];
        kx::A3(&table, i, 0, 1) = ts[i];
        kx::A3(&table, i, 1, 1) = i < 2 ? 1.0 : 3.0; // the tangent jumps at 0.5
    }
    kx_CurvePtsToBezierPts(&list, &table, &out);
    ASSERT_EQ(out.upper[0], 6);
    EXPECT_NEAR(kx::A2(&out, 2, 1), 0.5 - 0.5 / 3 * 1.0, 1e-15); // tangent before
    EXPECT_NEAR(kx::A2(&out, 4, 1), 0.5 + 0.5 / 3 * 3.0, 1e-15); // tangent after
    for (s_Array *x : {&list, &table, &out})
        kx_Redim(x, 0);
}

TEST_F(BezierPoints, SurfaceLinesOfTheHermiteTable) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ s = sb.plane(0, 0, 2, 3, 1.0, 4);
    ASSERT_EQ(kx_ForceValidTable(s), 1);
    s_Array out;
    kx_InitializeArray(&out, 1);
    EXPECT_EQ(kx_GetBezierPtsForUConst(s, 0.25, &out), 0);
    ASSERT_EQ(out.upper[0], 12);
    for (int r = 0; r <= 12; ++r) {
        EXPECT_NEAR(kx::A2(&out, r, 1), 0.5, 1e-12);
        EXPECT_NEAR(kx::A2(&out, r, 2), 3.0 * r / 12, 1e-12);
    }
    // A u that is not a table parameter leaves the output alone.
    kx::A2(&out, 0, 1) = 42.0;
    EXPECT_EQ(kx_GetBezierPtsForUConst(s, 0.3, &out), 0);
    EXPECT_EQ(kx::A2(&out, 0, 1), 42.0);
    kx_Redim(&out, 0);
}

} // namespace
