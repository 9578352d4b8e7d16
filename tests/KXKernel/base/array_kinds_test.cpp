// Arrays of reals come in two kinds, 1 and 2, both of 8-byte doubles: every
// function that reads or fills reals takes both, each test below runs once a
// kind. Outputs that arrive empty in another kind are filled as doubles, and
// the whole-table copies of the curve and snake dispatchers copy only into
// an output of the table's own layout.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;

constexpr int kRealKinds[] = {kx_ARRAY_REAL, kx_ARRAY_DOUBLE};

// A kernel array of the kind, rows lo.. with the given columns.
struct Rows : kx::ScopedArray {
    Rows(int kind, int lo, const std::vector<std::vector<double>> &rows) : kx::ScopedArray(kind) {
        const int cols = rows.empty() ? 1 : int(rows[0].size());
        kx_Redim(get(), 2, lo, lo + int(rows.size()) - 1, 1, cols);
        for (size_t i = 0; i < rows.size(); ++i)
            for (int c = 0; c < cols; ++c)
                kx::A2(get(), lo + int(i), c + 1) = rows[i][size_t(c)];
    }
};

TEST(ArrayKinds, DuplicatePointsAreRemovedFromEitherKind) {
    for (int kind : kRealKinds) {
        SCOPED_TRACE(kind);
        Rows a(kind, 0, {{0}, {1}, {1}, {2}});
        EXPECT_EQ(kx_RemoveDuplicatePoints(a.get(), 0.1), 2);
        ASSERT_EQ(kx_UBound(a.get(), 1), 2);
        EXPECT_EQ(kx::A2(a.get(), 0, 1), 0);
        EXPECT_EQ(kx::A2(a.get(), 1, 1), 1);
        EXPECT_EQ(kx::A2(a.get(), 2, 1), 2);
    }
}

// A quarter circle of radius 2 within 1e-9 is one arc sweeping a quarter
// turn (the sign tells the sense), whatever the kinds of points and answer.
TEST(ArrayKinds, PolyArcOfAQuarterCircleFromEitherKind) {
    std::vector<std::vector<double>> quarter;
    for (int i = 0; i <= 12; ++i)
        quarter.push_back({2 * std::cos(M_PI / 2 * i / 12), 2 * std::sin(M_PI / 2 * i / 12)});
    for (int in : kRealKinds)
        for (int out : {kx_ARRAY_REAL, kx_ARRAY_DOUBLE, kx_ARRAY_INT}) {
            SCOPED_TRACE(testing::Message() << in << " into " << out);
            Rows pts(in, 0, quarter);
            kx::ScopedArray arc(out);
            kx_PolyArcApprox(pts.get(), 1e-9, arc.get());
            ASSERT_EQ(kx_NDims(arc.get()), 2);
            EXPECT_TRUE(kx::IsReal(arc.get()));
            ASSERT_EQ(kx_UBound(arc.get(), 1), 1);
            EXPECT_NEAR(kx::A2(arc.get(), 1, 1), 0, 1e-12);
            EXPECT_NEAR(kx::A2(arc.get(), 1, 2), 2, 1e-12);
            EXPECT_NEAR(std::fabs(kx::A2(arc.get(), 1, 3)), M_PI / 2, 1e-9);
        }
}

TEST(ArrayKinds, SpatialSortOfEitherKindFindsTheStraightRun) {
    for (int kind : kRealKinds) {
        SCOPED_TRACE(kind);
        Rows pts(kind, 1, {{0, 0}, {3, 0}, {1, 0}, {4, 0}, {2, 0}});
        SDAI order{0, nullptr};
        double length = 0;
        EXPECT_GT(kx_SpatialSortPoints(0.9, pts.get(), &order, &length), 0);
        EXPECT_NEAR(length, 4.0, 1e-12);
        EXPECT_EQ(order.count, 5);
        kx_RedimSDAI(&order, 0);
    }
}

TEST(ArrayKinds, SubdivisionFitOfEitherKind) {
    for (int in : kRealKinds)
        for (int out : {kx_ARRAY_REAL, kx_ARRAY_DOUBLE, kx_ARRAY_INT}) {
            SCOPED_TRACE(testing::Message() << in << " into " << out);
            Rows pts(in, 1, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
            kx::ScopedArray fit(out);
            ASSERT_EQ(kx_SubdivisionCurveFit(pts.get(), 2, 0.0625, 0, fit.get()), 0);
            EXPECT_TRUE(kx::IsReal(fit.get()));
            // 4 points, twice refined: 13, evenly along the line (columns 0 to 2).
            ASSERT_EQ(kx_UBound(fit.get(), 1), 13);
            for (int i = 1; i <= 13; ++i) {
                EXPECT_NEAR(kx::A2(fit.get(), i, 0), double(i - 1) / 4, 1e-12);
                EXPECT_EQ(kx::A2(fit.get(), i, 1), 0);
            }
        }
}

class ArrayKindsOfObjects : public kxtest::KernelTest {};

// The whole table asked for (parameters -1/n .. 1 + 1/n, one derivative):
// every row filled, whatever the kinds of the parameters and the answer and
// whatever room the answer has for more derivatives or coordinates.
TEST_F(ArrayKindsOfObjects, WholeTablesOfCurvesAndSnakesFillEveryRow) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ plane = sb.plane(0, 0, 2, 4, 1);
    const int n = 8;
    kx_OBJ line = build(model, "L", "Line",
                        {kx_DEFAULTOBJECT, kxtest::point(model, "A", 0, 0, 0), kxtest::point(model, "B", 8, 0, 0)},
                        {n, 1});
    kx_OBJ edge = build(model, "E", "EdgeSnake", {kx_DEFAULTOBJECT, plane}, {n, 1, 1});
    ASSERT_TRUE(kx_ForceValidTable(line));
    ASSERT_TRUE(kx_ForceValidTable(edge));
    for (int pk : kRealKinds)
        for (int ok : kRealKinds)
            for (int extra : {0, 1}) {
                SCOPED_TRACE(testing::Message() << pk << " " << ok << " " << extra);
                kx::ScopedArray t(pk), c(ok), s(ok);
                kx_Redim(t.get(), 1, -1, n + 1);
                kx_FillParamList(1, 0.0, 1.0, t.get());
                kx_Redim(c.get(), 3, -1, n + 1, 0, 1 + extra, 1, 3);
                kx_Redim(s.get(), 3, -1, n + 1, 0, 1 + extra, 1, 2 + extra);
                kx_ZeroArray(c.get());
                kx_ZeroArray(s.get());
                ASSERT_EQ(kx_Curve(line, t.get(), 0, 1, c.get()), 1);
                kx_OBJ host = nullptr;
                ASSERT_EQ(kx_Snake(edge, t.get(), 0, 1, &host, s.get()), 1);
                EXPECT_EQ(host, plane);
                for (int i = -1; i <= n + 1; ++i) {
                    const double ti = double(i) / n;
                    EXPECT_NEAR(kx::A3(c.get(), i, 0, 1), 8 * ti, 1e-12) << i;
                    EXPECT_NEAR(kx::A3(c.get(), i, 1, 1), 8, 1e-9) << i;
                    // EdgeSnake kind 1: v = 0, u running 0 to 1.
                    EXPECT_NEAR(kx::A3(s.get(), i, 0, 1), ti, 1e-12) << i;
                    EXPECT_NEAR(kx::A3(s.get(), i, 0, 2), 0, 1e-12) << i;
                    EXPECT_NEAR(kx::A3(s.get(), i, 1, 1), 1, 1e-9) << i;
                }
            }
}

} // namespace
