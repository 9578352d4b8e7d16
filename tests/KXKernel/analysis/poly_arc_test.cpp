// Poly-arcs and duplicate points: checked against circles and lines whose
// arcs are known, and against the rows that must go.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kxkernel/shaping.h"
#include "support/kxarrays.h"

namespace {

using kxt::Arr;
using kxt::Mat;

// Rows 0 .. size-1 of the given points.
void rows0(Arr &a, const Mat &m) {
    const int cols = int(m[0].size());
    kx_Redim(a.p(), 2, 0, int(m.size()) - 1, 1, cols);
    for (int i = 0; i < int(m.size()); ++i)
        for (int j = 1; j <= cols; ++j)
            a(i, j) = m[static_cast<size_t>(i)][static_cast<size_t>(j - 1)];
}

Mat arcPoints(double cx, double cy, double r, double a0, double a1, int n) {
    Mat m;
    for (int i = 0; i <= n; ++i) {
        const double t = a0 + (a1 - a0) * i / n;
        m.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
    }
    return m;
}

TEST(RemoveDuplicatePoints, DropsRowsWithinTolAndKeepsTheEnds) {
    struct Case {
        const char *what;
        Mat in;
        double tol;
        Mat out;
    };
    const std::vector<Case> cases = {
        {"repeated inner row", {{0, 0}, {1, 0}, {1, 0}, {2, 0}}, 0.1, {{0, 0}, {1, 0}, {2, 0}}},
        {"rows at the end within tol of the last",
         {{0, 0}, {1, 0}, {2.95, 0}, {2.97, 0}, {3, 0}},
         0.1,
         {{0, 0}, {1, 0}, {3, 0}}},
        {"a run compared with the last kept row",
         {{0, 0}, {0.06, 0}, {0.12, 0}, {0.18, 0}, {1, 0}},
         0.1,
         {{0, 0}, {0.12, 0}, {1, 0}}},
        {"all columns count",
         {{0, 0, 0}, {0, 0, 5}, {1, 0, 0}, {2, 0, 0}},
         0.1,
         {{0, 0, 0}, {0, 0, 5}, {1, 0, 0}, {2, 0, 0}}},
        {"three rows are left alone", {{0, 0}, {0, 0}, {1, 0}}, 0.1, {{0, 0}, {0, 0}, {1, 0}}},
        // Exactly tol apart: dropped going forward (at most tol), kept at
        // the end (strictly within tol of the last).
        {"rows exactly tol apart",
         {{0, 0}, {0.5, 0}, {1.5, 0}, {2.5, 0}, {3, 0}},
         0.5,
         {{0, 0}, {1.5, 0}, {2.5, 0}, {3, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Arr a;
        rows0(a, c.in);
        const int n = kx_RemoveDuplicatePoints(a.p(), c.tol);
        EXPECT_EQ(n, int(c.out.size()) - 1);
        EXPECT_EQ(kx_UBound(a.p(), 1), n);
        EXPECT_EQ(kxt::read2(a), c.out);
    }
}

struct ArcCase {
    const char *what;
    Mat pts;
    std::vector<int> ends; // the rows where the arcs end, in order
    std::vector<double> sweeps;
};

TEST(PolyArcApprox, ArcsOfKnownShapes) {
    const double pi = std::acos(-1.0);
    Mat lineZigzag = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}};
    Mat closed = arcPoints(0, 0, 2, 0, 2 * pi, 8);
    closed[8] = closed[0];
    Mat sCurve = arcPoints(0, 0, 1, pi, 0, 6);    // clockwise half circle
    Mat left = arcPoints(2, 0, 1, pi, 2 * pi, 6); // then anticlockwise
    for (size_t i = 1; i < left.size(); ++i)
        sCurve.push_back(left[i]);
    const std::vector<ArcCase> cases = {
        {"one anticlockwise arc", arcPoints(1, 2, 3, 0.2, 1.7, 12), {12}, {1.5}},
        {"one clockwise arc", arcPoints(0, 0, 5, 1.0, -0.5, 20), {20}, {-1.5}},
        {"collinear points", {{0, 0}, {1, 1}, {2, 2}, {3.5, 3.5}}, {3}, {0.0}},
        {"two straight runs", lineZigzag, {3, 5}, {0.0, 0.0}},
        {"closed outline cut at its middle", closed, {4, 8}, {pi, pi}},
        {"reversing bend", sCurve, {6, 12}, {-pi, pi}},
        {"two points", {{0, 0}, {1, 0}}, {1}, {0.0}},
        // The corners lie on one circle, but arcs through them would stand
        // 0.2 off the sides.
        {"a square, closed", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, {1, 2, 3, 4}, {0.0, 0.0, 0.0, 0.0}},
        {"a square's three sides", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {1, 2, 3}, {0.0, 0.0, 0.0}},
    };
    for (const ArcCase &c : cases) {
        SCOPED_TRACE(c.what);
        Arr pts, arc;
        rows0(pts, c.pts);
        kx_PolyArcApprox(pts.p(), 1e-6, arc.p());
        ASSERT_EQ(kx_UBound(arc.p(), 1), int(c.ends.size()));
        EXPECT_EQ(kx_LBound(arc.p(), 1), 0);
        EXPECT_DOUBLE_EQ(arc(0, 1), c.pts[0][0]);
        EXPECT_DOUBLE_EQ(arc(0, 2), c.pts[0][1]);
        EXPECT_EQ(arc(0, 3), 0.0);
        for (int k = 1; k <= int(c.ends.size()); ++k) {
            const auto &end = c.pts[static_cast<size_t>(c.ends[static_cast<size_t>(k - 1)])];
            EXPECT_DOUBLE_EQ(arc(k, 1), end[0]);
            EXPECT_DOUBLE_EQ(arc(k, 2), end[1]);
            EXPECT_NEAR(arc(k, 3), c.sweeps[static_cast<size_t>(k - 1)], 1e-9);
        }
    }
}

// Three points between A = (0, 0) and B = (2, 0), each on the circle
// through A and B on which its turning angle is 0.1, 0.2 and 0.6: the sweep
// is the largest plus the smallest, 0.7 (twice the mean would be 0.6, twice
// the first 0.2, twice the middle one 0.4).
TEST(PolyArcApprox, SweepOfUnevenTurningAnglesIsTheirLargestPlusSmallest) {
    Arr pts, arc;
    rows0(pts, {{0, 0},
                {0.5, -0.037554748072990307},
                {1, -0.10033467208545055},
                {1.5, -0.23729052776640058},
                {2, 0}});
    kx_PolyArcApprox(pts.p(), 1.0, arc.p());
    ASSERT_EQ(kx_UBound(arc.p(), 1), 1);
    EXPECT_NEAR(arc(1, 3), 0.7, 1e-12);
    EXPECT_EQ(arc(1, 1), 2);
    EXPECT_EQ(arc(1, 2), 0);
}

TEST(PolyArcApprox, SampledCircleGivesOneArcOfItsRadius) {
    // Points with a little noise, well within the tolerance: one arc whose
    // chord and sweep give back the circle's radius.
    Mat pts = arcPoints(4, -3, 7.5, -0.3, 2.2, 40);
    for (size_t i = 1; i + 1 < pts.size(); ++i)
        pts[i][0] += (i % 2 ? 1 : -1) * 1e-5;
    Arr p, arc;
    rows0(p, pts);
    kx_PolyArcApprox(p.p(), 1e-3, arc.p());
    ASSERT_EQ(kx_UBound(arc.p(), 1), 1);
    const double chord = std::hypot(arc(1, 1) - arc(0, 1), arc(1, 2) - arc(0, 2));
    EXPECT_NEAR(0.5 * chord / std::sin(0.5 * arc(1, 3)), 7.5, 1e-4);
    EXPECT_NEAR(arc(1, 3), 2.5, 1e-4);

    // A tolerance tighter than the noise splits it into several arcs, each
    // still of that radius and together sweeping the whole angle.
    kx_PolyArcApprox(p.p(), 1e-7, arc.p());
    const int m = kx_UBound(arc.p(), 1);
    EXPECT_GT(m, 1);
    double total = 0.0;
    for (int k = 1; k <= m; ++k)
        total += arc(k, 3);
    EXPECT_NEAR(total, 2.5, 1e-2);
}

TEST(PolyArcApprox, DegeneratePolylinesEnd) {
    struct Case {
        const char *what;
        Mat pts;
        int m;
    };
    const std::vector<Case> cases = {
        {"one point", {{1, 2}}, 0},
        {"two points within tol", {{1, 2}, {1, 2.01}}, 0},
        {"out and back to the start", {{0, 0}, {1, 0}, {2, 0}, {1, 0}, {0, 0}}, 2},
        {"repeated points", {{0, 0}, {0, 0}, {0, 0}, {1, 0}}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Arr p, arc;
        rows0(p, c.pts);
        kx_PolyArcApprox(p.p(), 0.1, arc.p());
        EXPECT_EQ(kx_UBound(arc.p(), 1), c.m);
        EXPECT_DOUBLE_EQ(arc(0, 1), c.pts[0][0]);
    }
}

} // namespace
