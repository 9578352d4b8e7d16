// Point ordering by annealing, on circles and lines whose shortest paths are
// known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "kxkernel/sda.h"
#include "kxkernel/shaping.h"
#include "kxkernel/solvers.h"
#include "support/kxarrays.h"

namespace {

using kxt::Arr;
using kxt::Mat;

struct Order {
    SDAI s{0, nullptr};
    ~Order() { kx_RedimSDAI(&s, 0); }
    std::vector<int> v() const { return std::vector<int>(s.data, s.data + s.count); }
};

Mat shuffled(Mat pts, unsigned seed) {
    std::mt19937 g(seed);
    std::shuffle(pts.begin(), pts.end(), g);
    return pts;
}

TEST(SpatialSortPoints, PointsOfACircleComeBackInCircularOrder) {
    const double pi = std::acos(-1.0), R = 3.0;
    for (const int n : {40, 100}) {
        SCOPED_TRACE(n);
        Mat pts;
        for (int i = 0; i < n; ++i)
            pts.push_back({R * std::cos(2 * pi * i / n), R * std::sin(2 * pi * i / n), 1.0});
        Arr a;
        kxt::fill(a, shuffled(pts, 7));
        Order order;
        double L = 0.0;
        EXPECT_GT(kx_SpatialSortPoints(0.9, a.p(), &order.s, &L), 0);
        ASSERT_EQ(order.s.count, n);
        std::vector<int> sorted = order.v();
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> ident(n);
        std::iota(ident.begin(), ident.end(), 1);
        EXPECT_EQ(sorted, ident) << "a permutation of 1 .. n";

        // The best open path round the circle leaves out one chord.
        const double best = 2 * pi * R * (n - 1) / n * std::sin(pi / n) / (pi / n);
        EXPECT_NEAR(L, best, 0.01 * 2 * pi * R);
        double walked = 0.0;
        for (int i = 1; i < n; ++i) {
            const int p = order.v()[i - 1], q = order.v()[i];
            walked += std::hypot(a(p, 1) - a(q, 1), a(p, 2) - a(q, 2));
        }
        EXPECT_NEAR(walked, L, 1e-9) << "the path length is that of the order returned";

        Order again;
        double L2 = 0.0;
        kx_SpatialSortPoints(0.9, a.p(), &again.s, &L2);
        EXPECT_EQ(again.v(), order.v()) << "the same points give the same order";
    }
}

TEST(SpatialSortPoints, ShuffledLineBecomesAStraightRunInUV) {
    Mat pts;
    for (int i = 0; i < 25; ++i)
        pts.push_back({0.04 * i, 0.5});
    Arr a;
    kxt::fill(a, shuffled(pts, 3));
    Order order;
    double L = 0.0;
    kx_SpatialSortPoints(0.9, a.p(), &order.s, &L);
    EXPECT_NEAR(L, 0.96, 0.96 * 0.01);
}

TEST(SpatialSortPoints, OnePointIsItsOwnPath) {
    // One point has nothing to exchange.
    Arr one;
    kxt::fill(one, {{1, 2, 3}});
    Order order;
    double L = -1.0;
    EXPECT_EQ(kx_SpatialSortPoints(0.9, one.p(), &order.s, &L), 0);
    EXPECT_EQ(order.v(), std::vector<int>{1});
    EXPECT_EQ(L, 0.0);
}

// The number of exchanges accepted, against the annealing written out afresh
// from the same generator: scattered points in three dimensions with uneven
// extents, so a slip in the change of length, the scale or the acceptance
// test changes which exchanges are taken.
TEST(SpatialSortPoints, AcceptedExchangesMatchTheAnnealingRule) {
    const int n = 23;
    Mat pts;
    for (int i = 1; i <= n; ++i)
        pts.push_back({std::sin(i * 1.7) * 3, std::cos(i * 2.3) * (1 + i % 4), 0.3 * ((i * 7) % 5)});
    Arr a;
    kxt::fill(a, pts);
    std::vector<int> ord(n + 1);
    std::iota(ord.begin(), ord.end(), 0);
    auto d = [&](int pa, int pb) {
        const auto &u = pts[size_t(ord[pa] - 1)], &v = pts[size_t(ord[pb] - 1)];
        return std::sqrt((u[0] - v[0]) * (u[0] - v[0]) + (u[1] - v[1]) * (u[1] - v[1]) + (u[2] - v[2]) * (u[2] - v[2]));
    };
    double scale = 0;
    for (int c = 0; c < 3; ++c) {
        double lo = 1e300, hi = -1e300;
        for (const auto &p : pts) lo = std::min(lo, p[c]), hi = std::max(hi, p[c]);
        scale += (hi - lo) / 3;
    }
    const double cool = 0.85;
    int seed = -1;
    kx_Random3(&seed);
    double T = 0.5;
    int total = 0;
    for (int stage = 0; stage < 100; ++stage) {
        int taken = 0;
        for (int tries = 0; tries < 100 * n && taken < 10 * n; ++tries) {
            int p = kx_RandomInt(1, n, kx_Random3(&seed)), q = kx_RandomInt(1, n, kx_Random3(&seed));
            if (p > q) std::swap(p, q);
            if (p == q) continue;
            double delta = 0;
            if (p > 1) delta += d(p - 1, q) - d(p - 1, p);
            if (p + 1 < q) delta += d(q, p + 1) + d(q - 1, p) - d(p, p + 1) - d(q - 1, q);
            if (q < n) delta += d(p, q + 1) - d(q, q + 1);
            const double r = kx_Random3(&seed); // drawn on every try
            if (delta < 0 || r < std::exp(-(delta / scale) / T)) {
                std::swap(ord[p], ord[q]);
                ++taken;
            }
        }
        total += taken;
        if (taken == 0) break;
        T *= cool;
    }
    Order order;
    double L = 0.0;
    EXPECT_EQ(kx_SpatialSortPoints(cool, a.p(), &order.s, &L), total);
}

// Coincident points have no extent to measure a change against: no exchange
// is accepted in the first stage, so the sort answers 0 with the points in
// their given order (they were once shuffled by thousands of exchanges).
TEST(SpatialSortPoints, CoincidentPointsKeepTheirOrder) {
    Arr a;
    kxt::fill(a, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}});
    Order order;
    double L = -1.0;
    EXPECT_EQ(kx_SpatialSortPoints(0.9, a.p(), &order.s, &L), 0);
    EXPECT_EQ(order.v(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(L, 0.0);
}


// Seven scattered points of an open set and seven of a closed peanut-shaped curve
// (r = 1 + 0.7 cos 2t), where going to the nearest point next, from any
// start, is 15 and 12 per cent longer than the shortest open path: the sort
// finds the shortest path, which every ordering is searched for here.
double sortShortestPath(const Mat &p) {
    std::vector<int> o(p.size());
    std::iota(o.begin(), o.end(), 0);
    auto len = [&](const std::vector<int> &v) {
        double s = 0.0;
        for (size_t i = 1; i < v.size(); ++i) s += std::hypot(p[size_t(v[i])][0] - p[size_t(v[i - 1])][0],
                                                              p[size_t(v[i])][1] - p[size_t(v[i - 1])][1]);
        return s;
    };
    double best = 1e300;
    do best = std::min(best, len(o));
    while (std::next_permutation(o.begin(), o.end()));
    return best;
}
double sortNearestNextPath(const Mat &p) {
    double best = 1e300;
    for (size_t s = 0; s < p.size(); ++s) {
        std::vector<bool> used(p.size(), false);
        size_t at = s;
        used[at] = true;
        double L = 0.0;
        for (size_t k = 1; k < p.size(); ++k) {
            size_t next = at;
            double d = 1e300;
            for (size_t j = 0; j < p.size(); ++j) {
                const double dj = std::hypot(p[j][0] - p[at][0], p[j][1] - p[at][1]);
                if (!used[j] && dj < d) {
                    d = dj;
                    next = j;
                }
            }
            used[next] = true;
            L += d;
            at = next;
        }
        best = std::min(best, L);
    }
    return best;
}

TEST(SpatialSortPoints, ShortestPathWhereTheNearestPointNextIsWrong) {
    const double deg = std::acos(-1.0) / 180;
    Mat peanut;
    for (double t : {50, 110, 140, 200, 250, 280, 320}) {
        const double r = 1 + 0.7 * std::cos(2 * t * deg);
        peanut.push_back({r * std::cos(t * deg), r * std::sin(t * deg), 0.0});
    }
    const Mat scattered{{3.0, 0.5, 0}, {3.0, 2.5, 0}, {0.5, 4.0, 0}, {1.5, 2.0, 0}, {0.5, 0.0, 0}, {3.0, 0.0, 0},
                     {2.5, 1.5, 0}};
    for (const Mat &pts : {scattered, peanut}) {
        const double best = sortShortestPath(pts);
        ASSERT_GT(sortNearestNextPath(pts), 1.1 * best) << "the fixture defeats the nearest point next";
        Arr a;
        kxt::fill(a, shuffled(pts, 11));
        Order order;
        double L = 0.0;
        kx_SpatialSortPoints(0.9, a.p(), &order.s, &L);
        ASSERT_EQ(order.s.count, 7);
        EXPECT_NEAR(L, best, 1e-9);
        double walked = 0.0;
        for (int i = 1; i < 7; ++i) {
            const int p = order.v()[size_t(i - 1)], q = order.v()[size_t(i)];
            walked += std::hypot(a(p, 1) - a(q, 1), a(p, 2) - a(q, 2));
        }
        EXPECT_NEAR(walked, L, 1e-12);
    }
}

} // namespace
