// Polyline smoothing by four-point subdivision (counts, kept points, the
// tension limit, exactness on cubics) and the smoothed outline of a mesh
// boundary split at its corners.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "mesh/mesh_support.h"

using kxtest::MeshLists;
using kxtest::TestMesh;

namespace {

const double kPi = 3.14159265358979323846;

using Pts = std::vector<std::array<double, 3>>;

void load(s_Array *a, const Pts &p) {
    kx_Redim(a, 2, 1, (int)p.size(), 0, 2);
    for (size_t i = 0; i < p.size(); ++i)
        for (int k = 0; k < 3; ++k)
            kx::A2(a, (int)i + 1, k) = p[i][k];
}

Pts rowsOf(const s_Array *a) {
    Pts p;
    for (int i = a->lower[0]; a->nDim == 2 && i <= a->upper[0]; ++i)
        p.push_back({kx::A2(a, i, 0), kx::A2(a, i, 1), kx::A2(a, i, 2)});
    return p;
}

Pts fit(const Pts &in, int levels, double w, bool closed) {
    kx::ScopedArray a, out;
    load(a.get(), in);
    EXPECT_EQ(kx_SubdivisionCurveFit(a.get(), levels, w, closed, out.get()), 0);
    return rowsOf(out.get());
}

void expectNear(const std::array<double, 3> &p, double x, double y, double z = 0.0) {
    EXPECT_NEAR(p[0], x, 1e-12);
    EXPECT_NEAR(p[1], y, 1e-12);
    EXPECT_NEAR(p[2], z, 1e-12);
}

// A disc fanned from a centre node 1 to the given boundary nodes (in order,
// anticlockwise), so the boundary is exactly that ring.
MeshLists fan(const Pts &ring) {
    MeshLists l;
    l.nodes.push_back({0, 0, 0});
    for (const auto &p : ring)
        l.nodes.push_back(p);
    const int n = (int)ring.size();
    for (int i = 0; i < n; ++i)
        l.facets.push_back({1, 2 + i, 2 + (i + 1) % n});
    return l;
}

struct Smoothed {
    Pts points;
    std::vector<int> starts;
};

// Smooths the boundary of a filled mesh; starts begins with a marker entry
// so that entries appended and a list left alone can both be seen.
Smoothed smooth(TestMesh &t, double tol) {
    kx::ScopedArray pts;
    SDAI starts{0, nullptr};
    kx_AppendToSDAI(&starts, -7);
    EXPECT_EQ(kx_SmoothTriMeshBoundary(&t.m, tol, pts.get(), &starts), 0);
    Smoothed s{rowsOf(pts.get()), {}};
    EXPECT_GE(starts.count, 1);
    if (starts.count >= 1) {
        EXPECT_EQ(starts.data[0], -7);
    }
    for (int i = 1; i < starts.count; ++i)
        s.starts.push_back(starts.data[i]);
    kx_RedimSDAI(&starts, 0);
    return s;
}

const double *boundaryPoint(const TestMesh &t, int pos) { return t.node(std::abs(t.bdry(pos))); }

// The end rule on its own: with w = 1/8 the end estimate is exact on
// quadratics, so the first and last new points of an uneven quadratic in
// space lie on it; and a tilted hook whose estimate lies far out gets the
// mid-point moved a quarter chord towards the estimate, at both ends.
TEST(SubdivisionCurveFit, EndRuleExactOnQuadraticsAndHeldOnAHook) {
    auto f = [](double x) { return 0.3 * x * x - 1.1 * x + 0.2; };
    auto g = [](double x) { return -0.2 * x * x + 0.5 * x; };
    Pts quad;
    for (int i = 0; i < 5; ++i) quad.push_back({0.7 * i, f(0.7 * i), g(0.7 * i)});
    const Pts q = fit(quad, 1, 0.125, false);
    ASSERT_EQ(q.size(), 9u);
    for (const double x : {0.35, 2.45}) {
        const std::array<double, 3> &p = q[x < 1 ? 1 : 7];
        expectNear(p, x, f(x), g(x));
    }
    const Pts hook{{0, 0, 0}, {1, 1, 0}, {5, -3, 2}};
    const double w = 0.4;
    const Pts h = fit(hook, 1, w, false);
    ASSERT_EQ(h.size(), 5u);
    for (const auto &[e, nb, far, row] : {std::tuple{0, 1, 2, 1}, std::tuple{2, 1, 0, 3}}) {
        double M[3], E[3], chord = 0, len = 0;
        for (int k = 0; k < 3; ++k) {
            M[k] = (hook[e][k] + hook[nb][k]) / 2;
            E[k] = (0.5 - w) * hook[e][k] + (2 * w + 0.5) * hook[nb][k] - w * hook[far][k];
            chord += (hook[nb][k] - hook[e][k]) * (hook[nb][k] - hook[e][k]);
            len += (E[k] - M[k]) * (E[k] - M[k]);
        }
        const double d = 0.25 * std::sqrt(chord);
        len = std::sqrt(len);
        ASSERT_GT(len, d);
        expectNear(h[size_t(row)], M[0] + d * (E[0] - M[0]) / len, M[1] + d * (E[1] - M[1]) / len,
                   M[2] + d * (E[2] - M[2]) / len);
    }
}

} // namespace

TEST(SubdivisionCurveFit, CountsAndKeptPointsPerLevel) {
    const Pts wavy{{0, 0, 0}, {1, 0.4, 0.1}, {2, -0.3, 0}, {3, 0.2, 0.5}, {4, 0, 0}};
    struct Case {
        int levels;
        bool closed;
        size_t rows;
    } cases[] = {{1, false, 9}, {2, false, 17}, {3, false, 33}, {1, true, 10}, {3, true, 40}};
    for (const Case &c : cases) {
        const Pts out = fit(wavy, c.levels, 0.1, c.closed);
        ASSERT_EQ(out.size(), c.rows) << c.levels << " " << c.closed;
        // Interpolating: the input points survive at every 2^levels-th row.
        const size_t step = size_t(1) << c.levels;
        for (size_t i = 0; i < wavy.size(); ++i)
            expectNear(out[i * step], wavy[i][0], wavy[i][1], wavy[i][2]);
    }
    EXPECT_EQ(fit({{0, 0, 0}, {1, 1, 0}, {3, 0, 0}}, 1, 0.1, false).size(), 5u);
    // Two points have nothing to refine.
    EXPECT_EQ(fit({{0, 0, 0}, {1, 1, 0}}, 3, 0.1, false).size(), 2u);
    EXPECT_EQ(fit({{0, 0, 0}, {1, 1, 0}}, 3, 0.1, true).size(), 2u);
}

TEST(SubdivisionCurveFit, StraightEvenRunGetsMidpointsAtEveryLevel) {
    const Pts line{{0, 0, 0}, {1, 2, 3}, {2, 4, 6}, {3, 6, 9}};
    const Pts out = fit(line, 3, 0.1, false);
    ASSERT_EQ(out.size(), 25u);
    for (size_t i = 0; i < out.size(); ++i)
        expectNear(out[i], i / 8.0, 2 * (i / 8.0), 3 * (i / 8.0));
}

TEST(SubdivisionCurveFit, ClosedSquareAndTheTensionLimit) {
    const Pts square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const Pts out = fit(square, 1, 0.1, true);
    ASSERT_EQ(out.size(), 8u);
    expectNear(out[1], 0.5, -0.1);
    expectNear(out[3], 1.1, 0.5);
    expectNear(out[5], 0.5, 1.1);
    expectNear(out[7], -0.1, 0.5);
    // A large tension is held to a quarter of the chord from the mid-point.
    const Pts held = fit(square, 1, 5.0, true);
    expectNear(held[1], 0.5, -0.25);
    // The open end rule is held the same way: the end estimate of a sharp
    // hook lies further out, so the new point is a quarter chord from M.
    const Pts hook = fit({{0, 0, 0}, {1, 0, 0}, {2, 10, 0}}, 1, 1.0, false);
    ASSERT_EQ(hook.size(), 5u);
    expectNear(hook[1], 0.5, -0.25);
}

TEST(SubdivisionCurveFit, FourPointRuleIsExactOnCubics) {
    // With w = 1/8 the interior rule is 9/16 of the interval's ends less 1/16
    // of the outer neighbours, the classic four-point scheme, which
    // reproduces cubic polynomials: interior new points lie on the curve.
    auto f = [](double x) { return 0.1 * x * x * x - 0.3 * x * x + 0.2 * x; };
    Pts cubic;
    for (int i = 0; i <= 6; ++i)
        cubic.push_back({double(i), f(i), 0});
    const Pts out = fit(cubic, 1, 0.125, false);
    ASSERT_EQ(out.size(), 13u);
    for (int i = 3; i <= 9; i += 2) // the new points of intervals 2..5
        expectNear(out[i], i / 2.0, f(i / 2.0));
}

TEST(SubdivisionCurveFit, RefusesWithoutTouchingTheOutput) {
    kx::ScopedArray a, out, ints(kx_ARRAY_INT), narrow;
    load(a.get(), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    load(out.get(), {{9, 9, 9}});
    EXPECT_EQ(kx_SubdivisionCurveFit(a.get(), 0, 0.1, 0, out.get()), 1);
    kx_Redim(ints.get(), 2, 1, 3, 0, 2);
    EXPECT_EQ(kx_SubdivisionCurveFit(ints.get(), 2, 0.1, 0, out.get()), 1);
    kx_Redim(narrow.get(), 2, 1, 3, 0, 1);
    EXPECT_EQ(kx_SubdivisionCurveFit(narrow.get(), 2, 0.1, 0, out.get()), 1);
    const Pts kept = rowsOf(out.get());
    ASSERT_EQ(kept.size(), 1u);
    expectNear(kept[0], 9, 9, 9);
    // The output may be the input itself.
    EXPECT_EQ(kx_SubdivisionCurveFit(a.get(), 1, 0.1, 0, a.get()), 0);
    EXPECT_EQ(rowsOf(a.get()).size(), 5u);
}

TEST(SmoothTriMeshBoundary, SquareSplitsAtItsFourCornersOnlyBelowTheRightAngle) {
    TestMesh t(kxtest::flatGrid(4, 4, 4.0, 4.0));
    ASSERT_EQ(t.fill(), 0);
    ASSERT_EQ(t.m.nbdry, 16);
    // 0.5 rad: the four right-angle turns are corners; each side of 5 nodes
    // becomes 33 points, stored without its last.
    const Smoothed split = smooth(t, 0.5);
    EXPECT_EQ(split.starts, (std::vector<int>{1, 33, 65, 97}));
    ASSERT_EQ(split.points.size(), 128u);
    for (int s : split.starts) {
        const auto &c = split.points[s - 1];
        EXPECT_TRUE((c[0] == 0 || c[0] == 4) && (c[1] == 0 || c[1] == 4)) << c[0] << " " << c[1];
    }
    // Straight, evenly spaced sides: every fitted point stays on the square.
    for (const auto &p : split.points)
        EXPECT_NEAR(std::fmin(std::fmin(p[0], 4 - p[0]), std::fmin(p[1], 4 - p[1])), 0.0, 1e-12);
    // 2 rad: no corner; one closed curve of 16 x 8 points and no piece starts.
    const Smoothed whole = smooth(t, 2.0);
    EXPECT_TRUE(whole.starts.empty());
    ASSERT_EQ(whole.points.size(), 128u);
    for (int i = 0; i < 16; ++i) {
        const double *P = boundaryPoint(t, i + 1);
        expectNear(whole.points[8 * i], P[0], P[1], P[2]);
    }
    // The closed fit rounds the corners: points leave the square outwards.
    double out = 0;
    for (const auto &p : whole.points)
        out = std::fmax(out, std::fmax(std::fmax(-p[0], p[0] - 4), std::fmax(-p[1], p[1] - 4)));
    EXPECT_GT(out, 0.01);
}

TEST(SmoothTriMeshBoundary, BreakPointsSplitInsteadOfTurns) {
    MeshLists l = kxtest::flatGrid(4, 4, 4.0, 4.0);
    l.breaks = {{3, 8}, {23, 18}, {13}}; // two boundary break points, one inside
    TestMesh t(l);
    ASSERT_EQ(t.fill(), 0);
    t.m.nbreaks = t.m.breaks.count;
    const Smoothed s = smooth(t, 0.5); // the square's turns are no longer corners
    ASSERT_EQ(s.starts.size(), 2u);
    EXPECT_EQ(s.starts[0], 1);
    ASSERT_EQ(s.points.size(), 128u); // two pieces of 9 nodes: 65 points each less one
    std::vector<int> startNodes;
    for (int st : s.starts)
        for (int n : {3, 23})
            if (s.points[st - 1][0] == t.node(n)[0] && s.points[st - 1][1] == t.node(n)[1])
                startNodes.push_back(n);
    EXPECT_EQ(startNodes.size(), 2u);
    EXPECT_NE(startNodes[0], startNodes[1]);
}

TEST(SmoothTriMeshBoundary, TeardropHasOneCornerAtItsTip) {
    // Tip at (2, 0); the arc of the unit circle from 60 to 300 degrees meets
    // the tangents from the tip, so only the tip turns sharply.
    Pts ring{{2, 0, 0}};
    for (int i = 0; i <= 16; ++i) {
        const double a = kPi / 3 + i * (4 * kPi / 3) / 16;
        ring.push_back({std::cos(a), std::sin(a), 0});
    }
    TestMesh t(fan(ring));
    ASSERT_EQ(t.fill(), 0);
    ASSERT_EQ(t.m.nbdry, 18);
    const Smoothed s = smooth(t, 0.5);
    EXPECT_EQ(s.starts, (std::vector<int>{1}));
    ASSERT_EQ(s.points.size(), 8u * 18u); // 19 points fitted open, the tip not repeated
    expectNear(s.points.front(), 2, 0);
    EXPECT_GT(std::hypot(s.points.back()[0] - 2, s.points.back()[1]), 0.01);
}

TEST(SmoothTriMeshBoundary, CircleLikeBoundaryMovesTowardTheCircle) {
    const int n = 12;
    Pts ring;
    for (int i = 0; i < n; ++i)
        ring.push_back({std::cos(2 * kPi * i / n), std::sin(2 * kPi * i / n), 0});
    TestMesh t(fan(ring));
    ASSERT_EQ(t.fill(), 0);
    const Smoothed s = smooth(t, 1.0);
    EXPECT_TRUE(s.starts.empty());
    ASSERT_EQ(s.points.size(), 8u * n);
    // The polygon's own fine points (its edges cut at the same parameters)
    // fall short of the circle by up to 1 - cos(pi/12); the fit lies far
    // closer on every point and keeps the nodes.
    const double polygonGap = 1 - std::cos(kPi / n);
    double worst = 0;
    for (const auto &p : s.points)
        worst = std::fmax(worst, std::fabs(std::hypot(p[0], p[1]) - 1));
    EXPECT_LT(worst, 0.3 * polygonGap) << worst;
    for (int i = 0; i < n; ++i)
        expectNear(s.points[8 * i], ring[i][0], ring[i][1]);
}
