// The end matching that joins the lines of one contour level: the order,
// gap and code are those of the rule "the closest pair of end points left,
// the first in row then column order among equal distances, n - 1 times"
// (written out below as a comparison of every pair at every step), and the
// work grows with the number of lines, not with its cube.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "kxkernel/array.h"
#include "kxkernel/contours.h"
#include "kxkernel/error_codes.h"

#include "../../../KXKernel/src/core/work_counts.h"

namespace {

using Ends = std::vector<std::array<double, 3>>;

struct Result {
    int code = 0;
    std::vector<int> order;
    double gap = 0;
    int row = 0;
    bool operator==(const Result &o) const {
        return code == o.code && order == o.order && gap == o.gap && row == o.row;
    }
};

Result chain(const Ends &e, double tol) {
    s_Array ends;
    kx_InitializeArray(&ends, 1);
    kx_Redim(&ends, 2, 0, int(e.size()) - 1, 1, 3);
    for (size_t i = 0; i < e.size(); ++i)
        for (int c = 0; c < 3; ++c)
            kx::A2(&ends, int(i), c + 1) = e[i][size_t(c)];
    SDAI order{0, nullptr};
    Result r;
    r.code = kx_ChainContourLines(&ends, tol, &order, &r.gap, &r.row);
    for (int k = 0; k < kx_GetSizeSDAI(&order); ++k)
        r.order.push_back(kx_GetAtSDAI(&order, k));
    kx_RedimSDAI(&order, 0);
    kx_Redim(&ends, 0);
    return r;
}

double dist(const std::array<double, 3> &a, const std::array<double, 3> &b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The rule itself: a table of all distances, scanned whole at every step.
Result byTable(const Ends &e, double tol) {
    const int m = int(e.size()), n = m / 2;
    std::vector<double> D(size_t(m * m), -1.0);
    for (int i = 0; i < m; ++i)
        for (int j = i + 1; j < m; ++j)
            if (!(n > 1 && i / 2 == j / 2)) D[size_t(i * m + j)] = dist(e[size_t(i)], e[size_t(j)]);
    std::vector<std::array<int, 2>> matches;
    Result r;
    for (int k = 0; k < n - 1; ++k) {
        int bi = -1, bj = -1;
        double best = 0;
        for (int i = 0; i < m; ++i)
            for (int j = i + 1; j < m; ++j) {
                const double d = D[size_t(i * m + j)];
                if (d >= 0 && (bi < 0 || d < best)) best = d, bi = i, bj = j;
            }
        if (bi < 0) {
            r.code = KX_ERR_CONTOURCURV_CUTS_NOT_ASSEMBLED;
            return r;
        }
        auto sign = [](int x) { return (x % 2 ? 1 : -1) * (x / 2 + 1); };
        matches.push_back({sign(bi), sign(bj)});
        for (int x : {bi, bj})
            for (int y = 0; y < m; ++y)
                D[size_t(x * m + y)] = D[size_t(y * m + x)] = -1;
        r.gap = best;
        r.row = bi;
    }
    std::vector<int> count(size_t(n + 1), 0);
    for (const auto &mt : matches)
        for (int v : mt)
            ++count[size_t(std::abs(v))];
    int start = 0;
    bool allTwo = true;
    for (int v = 1; v <= n; ++v) {
        if (n > 1 && (count[size_t(v)] < 1 || count[size_t(v)] > 2)) {
            r.code = KX_ERR_CONTOURCURV_CUTS_NOT_ASSEMBLED;
            return r;
        }
        if (count[size_t(v)] == 1 && !start) start = v;
        if (count[size_t(v)] != 2) allTwo = false;
    }
    if (n == 1) {
        r.order = {1};
    } else {
        if (allTwo) {
            r.code = KX_ERR_CONTOURCURV_CLOSED_CONTOUR;
            return r;
        }
        auto find = [&](int value, int &row, int &col) {
            for (row = 0; row < int(matches.size()); ++row)
                for (col = 0; col < 2; ++col)
                    if (matches[size_t(row)][size_t(col)] == value) return true;
            return false;
        };
        int row = 0, col = 0;
        if (!find(start, row, col)) find(-start, row, col);
        r.order.push_back(matches[size_t(row)][size_t(col)]);
        int other = matches[size_t(row)][size_t(1 - col)];
        r.order.push_back(-other);
        while (int(r.order.size()) < n) {
            if (!find(-other, row, col)) {
                r.code = KX_ERR_CONTOURCURV_CUTS_NOT_ASSEMBLED;
                return r;
            }
            other = matches[size_t(row)][size_t(1 - col)];
            r.order.push_back(-other);
        }
    }
    const int f = std::abs(r.order.front()) - 1, l = std::abs(r.order.back()) - 1;
    const int fe = r.order.front() > 0 ? 2 * f : 2 * f + 1, le = r.order.back() > 0 ? 2 * l + 1 : 2 * l;
    if (dist(e[size_t(fe)], e[size_t(le)]) <= tol) r.code = KX_ERR_CONTOURCURV_CLOSED_CONTOUR;
    else if (r.gap > tol) r.code = KX_ERR_CONTOURCURV_CUTS_NOT_JOINED;
    return r;
}

// n lines along a wave, cut where they meet (each end moved by up to
// `jitter`), listed in a shuffled order and each run either way.
Ends waveLines(int n, double jitter, unsigned seed) {
    std::vector<std::array<double, 3>> joint(static_cast<size_t>(n + 1));
    for (int k = 0; k <= n; ++k)
        joint[size_t(k)] = {0.01 * k, std::sin(0.05 * k), 0.2 * std::cos(0.013 * k)};
    std::vector<int> perm(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        perm[size_t(k)] = k;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xffff;
    };
    for (int k = n - 1; k > 0; --k)
        std::swap(perm[size_t(k)], perm[size_t(next() % unsigned(k + 1))]);
    Ends e;
    for (int k : perm) {
        auto a = joint[size_t(k)], b = joint[size_t(k + 1)];
        for (auto *p : {&a, &b})
            for (double &x : *p)
                x += jitter * (double(next()) / 65535.0 - 0.5);
        if (next() % 2) std::swap(a, b);
        e.push_back(a);
        e.push_back(b);
    }
    return e;
}

// Ends on the nodes of a small grid: many equal distances, loops, stray
// lines and joints of length zero.
Ends gridLines(int n, unsigned side, unsigned seed) {
    Ends e;
    for (int k = 0; k < 2 * n; ++k) {
        std::array<double, 3> p{};
        for (double &x : p) {
            seed = seed * 1103515245u + 12345u;
            x = double((seed >> 8) % side);
        }
        e.push_back(p);
    }
    return e;
}

} // namespace

TEST(ContourJoin, MatchesTheRuleOfAllPairsTiesIncluded) {
    int compared = 0;
    for (unsigned seed = 1; seed <= 60; ++seed)
        for (int n : {1, 2, 3, 5, 9, 17, 40}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << n << " lines");
            for (const Ends &e : {waveLines(n, 0.0, seed), waveLines(n, 2e-3, seed), gridLines(n, 2, seed),
                                  gridLines(n, 3, seed), gridLines(n, 5, seed)}) {
                const Result want = byTable(e, 1e-3), got = chain(e, 1e-3);
                EXPECT_EQ(got.code, want.code);
                EXPECT_EQ(got.gap, want.gap);
                EXPECT_EQ(got.row, want.row);
                if (want.code == 0 || want.code == KX_ERR_CONTOURCURV_CUTS_NOT_JOINED)
                    EXPECT_EQ(got.order, want.order);
                ++compared;
            }
        }
    EXPECT_EQ(compared, 60 * 7 * 5);
}

// One end with two partners at the same distance, one on each side of it
// along the axis searched: the rule takes the partner of the lower number.
TEST(ContourJoin, ATieAtOneEndGoesToTheLowerNumber) {
    const std::vector<Ends> cases = {
        {{0, 0, 0}, {10, 10, 0}, {-1, 0, 0}, {-20, 0, 0}, {1, 0, 0}, {20, 0, 0}},
        {{0, 0, 0}, {10, 10, 0}, {1, 0, 0}, {20, 0, 0}, {-1, 0, 0}, {-20, 0, 0}},
        {{0, 0, 0}, {0, 10, 10}, {0, 0, -1}, {0, 0, -20}, {0, 0, 1}, {0, 0, 20}},
    };
    for (const Ends &e : cases) {
        const Result want = byTable(e, 1e-3), got = chain(e, 1e-3);
        EXPECT_EQ(got.code, want.code);
        EXPECT_EQ(got.gap, want.gap);
        EXPECT_EQ(got.row, want.row);
        EXPECT_EQ(got.order, want.order);
    }
}

// Ends that are not numbers never match; ends at infinity match last.
TEST(ContourJoin, EndsThatAreNotFiniteFollowTheSameRule) {
    const double inf = INFINITY, nan = NAN;
    const std::vector<Ends> cases = {
        {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, {inf, 0, 0}, {3, 0, 0}},
        {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {nan, 0, 0}, {2, 0, 0}, {3, 0, 0}},
        {{nan, 0, 0}, {1, 0, 0}, {nan, 0, 0}, {nan, 0, 0}},
    };
    for (const Ends &e : cases) {
        const Result want = byTable(e, 1e-3), got = chain(e, 1e-3);
        EXPECT_EQ(got.code, want.code);
        EXPECT_EQ(got.row, want.row);
        if (want.code == 0 || want.code == KX_ERR_CONTOURCURV_CUTS_NOT_JOINED) EXPECT_EQ(got.order, want.order);
    }
}

// 100, 1,000 and 10,000 lines of one long contour: the same chain each
// time, and ten times the lines cost about ten times the work (the table
// of all pairs scanned at every step costs a thousand times).
TEST(ContourJoin, WorkGrowsWithTheNumberOfLines) {
    std::vector<uint64_t> work;
    for (int n : {100, 1000, 10000}) {
        SCOPED_TRACE(n);
        const Ends e = waveLines(n, 1e-5, 7);
        kxw_ResetWorkCounts();
        const Result r = chain(e, 1e-3);
        work.push_back(kxw_GetWorkCount(KXW_CONTOUR_JOIN_STEPS));
        ASSERT_EQ(r.code, 0);
        ASSERT_EQ(int(r.order.size()), n);
        // Consecutive lines of the order meet.
        for (size_t k = 0; k + 1 < r.order.size(); ++k) {
            const int a = r.order[k], b = r.order[k + 1];
            const int exitEnd = a > 0 ? 2 * (a - 1) + 1 : 2 * (-a - 1);
            const int entryEnd = b > 0 ? 2 * (b - 1) : 2 * (-b - 1) + 1;
            EXPECT_LT(dist(e[size_t(exitEnd)], e[size_t(entryEnd)]), 1e-4);
        }
        EXPECT_GE(work.back(), uint64_t(n));
        EXPECT_LT(work.back(), uint64_t(60) * uint64_t(n));
    }
    EXPECT_LT(work[1], 20 * work[0]);
    EXPECT_LT(work[2], 20 * work[1]);
}
