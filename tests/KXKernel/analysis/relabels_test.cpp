// Relabels made from speed profiles and repaired into order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kxkernel/shaping.h"
#include "support/degenerate_frames.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::Arg;
using kxtest::build;
using kxtest::point;

using RelabelTools = kxtest::KernelTest;

std::vector<double> values(kx_OBJ r) {
    std::vector<double> v;
    for (int j = 0; j < kx_NRealsAndRealSups(r); ++j) {
        double x = NAN;
        kx_GetObjectReal(r, j, &x);
        v.push_back(x);
    }
    return v;
}

TEST_F(RelabelTools, ForceMonotone) {
    struct Case {
        std::vector<double> in;
        std::vector<double> out;
        double change;
    };
    const std::vector<Case> cases = {
        {{0.1, 0.4, 0.3, 0.9}, {0, 0.35, 0.35, 1}, 0.1},
        {{0, 0.5, 1.4, 0.8, 1}, {0, 0.5, 0.9, 0.9, 1}, 0.4},
        {{0, 0.25, 0.5, 1}, {0, 0.25, 0.5, 1}, 0.0},
    };
    for (const Case &c : cases) {
        restart(nullptr);
        std::vector<Arg> args(c.in.begin(), c.in.end());
        kx_OBJ r = build(model, "R", "Relabel", args, {2}, {int32_t(c.in.size())});
        ASSERT_NE(r, nullptr);
        double change = -1;
        ASSERT_EQ(kx_RelabelForceMonotone(r, &change), 1);
        const auto got = values(r);
        ASSERT_EQ(got.size(), c.out.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.out[i], 1e-12) << i;
        EXPECT_NEAR(change, c.change, 1e-12);
    }
}

// One run of means can fall below the value before the run (0.5, then the
// mean 0.45 of 0.9 and 0): the repair goes on until the values never
// decrease, pooling the run with the value before it. A value given by a
// Real object stays and bounds the values after it from below.
TEST_F(RelabelTools, ForceMonotoneNeverLeavesAValueBelowTheOneBefore) {
    kx_OBJ r = build(model, "R", "Relabel", {0.0, 0.5, 0.9, 0.0, 0.95, 1.0}, {2}, {6});
    ASSERT_NE(r, nullptr);
    double change = -1;
    ASSERT_EQ(kx_RelabelForceMonotone(r, &change), 1);
    const std::vector<double> want = {0, 1.4 / 3, 1.4 / 3, 1.4 / 3, 0.95, 1};
    auto got = values(r);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-12) << i;
    EXPECT_GE(change, 0.45);

    kx_OBJ half = build(model, "H", "Variable", {0.5, 0.0, 1.0});
    kx_OBJ f = build(model, "RF", "Relabel", {0.0, Arg(half), 0.1, 1.0}, {1}, {4});
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(kx_RelabelForceMonotone(f, &change), 1);
    got = values(f);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[1], 0.5);
    EXPECT_GE(got[2], 0.5);
    EXPECT_LE(got[2], 1.0);
    EXPECT_EQ(got[3], 1.0);
    for (size_t i = 1; i < got.size(); ++i)
        EXPECT_GE(got[i], got[i - 1]) << i;

    // The run before a fixed value is pooled up to the value next to it:
    // 0.5, 0.45, 0.45 become their common mean under the Real 0.95.
    kx_OBJ high = build(model, "V", "Variable", {0.95, 0.0, 1.0});
    kx_OBJ g = build(model, "RG", "Relabel", {0.0, 0.5, 0.9, 0.0, Arg(high), 1.0}, {2}, {6});
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(kx_RelabelForceMonotone(g, &change), 1);
    got = values(g);
    const std::vector<double> pooled = {0, 1.4 / 3, 1.4 / 3, 1.4 / 3, 0.95, 1};
    ASSERT_EQ(got.size(), pooled.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], pooled[i], 1e-12) << i;
}

TEST_F(RelabelTools, SimilarLabelToArcLengthOfAnUnevenCurve) {
    // A line of uniform speed needs no relabel: the values are the
    // identity's.
    kx_OBJ a = point(model, "a", 0, 0, 0), b = point(model, "b", 4, 0, 0);
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, a, b}, {4, 1});
    double err = -1;
    ASSERT_EQ(kx_SimilarLabel(kx_DEFAULTOBJECT, line, 0, 0, 0, "RL", &err), 0);
    EXPECT_LT(err, 0.001);
    kx_OBJ rl = nullptr;
    kx_GetObjectRelabel(line, &rl);
    ASSERT_NE(rl, kx_DEFAULTOBJECT);
    EXPECT_EQ(kx_IsRelabelIdentity(rl, 1e-4), 1);
    // The line had coarse divisions (4 x 1): the relabelled line gets 8 x 4.
    int32_t div[2] = {0, 0};
    int count = 0;
    kx_GetObjectDivisions(line, div, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(div[0], 8);
    EXPECT_EQ(div[1], 4);

    // A curve through unevenly spaced points: after relabelling, equal steps
    // of t cover nearly equal lengths.
    kx_OBJ p[5];
    const double xs[5] = {0, 0.2, 0.5, 2.0, 4.0};
    const char *names[5] = {"p0", "p1", "p2", "p3", "p4"};
    for (int i = 0; i < 5; ++i)
        p[i] = point(model, names[i], xs[i], 0.3 * xs[i] * xs[i] / 4, 0);
    kx_OBJ cv =
        build(model, "C", "CCurve", {Arg(kx_DEFAULTOBJECT), p[0], p[1], p[2], p[3], p[4]}, {6, 2, 3}, {5});
    ASSERT_NE(cv, nullptr);
    ASSERT_EQ(kx_SimilarLabel(kx_DEFAULTOBJECT, cv, 0, 0, 0, "", &err), 0);
    const int n = 50;
    std::vector<double> ts, out(static_cast<size_t>(n + 1) * 3);
    for (int i = 0; i <= n; ++i)
        ts.push_back(double(i) / n);
    ASSERT_TRUE(kx_EvalCurve(cv, ts.data(), n + 1, 0, 0, out.data()));
    std::vector<double> steps;
    double total = 0;
    for (int i = 1; i <= n; ++i) {
        const double *q = &out[static_cast<size_t>(i) * 3], *r = &out[static_cast<size_t>(i - 1) * 3];
        steps.push_back(std::hypot(q[0] - r[0], q[1] - r[1], q[2] - r[2]));
        total += steps.back();
    }
    for (double s : steps)
        EXPECT_NEAR(s, total / n, 0.05 * total / n);

    // A destination of no length fails and keeps the relabel it had.
    kx_OBJ dot = build(model, "DOT", "Line", {Arg(rl), a, a}, {4, 1});
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(kx_SimilarLabel(kx_DEFAULTOBJECT, dot, 0, 0, 0, "", &err), 3);
    kx_OBJ kept = nullptr;
    kx_GetObjectRelabel(dot, &kept);
    EXPECT_EQ(kept, rl);
    EXPECT_EQ(kx_SimilarLabel(a, b, 0, 0, 0, "", &err), 2) << "a point is no destination";

    // A source that stands still over its last two thirds (a straight
    // B-spline of degree 1 through a, b, b, b) has no matching place on a
    // moving destination there: the matching fails.
    kx_OBJ still = build(model, "ST", "BCurve", {kx_DEFAULTOBJECT, a, b, b, b}, {8, 1, 1}, {4});
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(kx_SimilarLabel(still, line, 9, 0, 0, "", &err), 3);
}

// The identity of degree 2 with four values has its values at the Greville
// abscissae 0, 1/4, 3/4, 1 of its knots, not at even steps; an ExpRelabel
// is the identity only with exponent 0.
TEST_F(RelabelTools, IdentityIsJudgedAtTheGrevilleAbscissae) {
    struct Case {
        const char *name;
        std::vector<double> values;
        int identity;
    } cases[] = {
        {"G", {0.0, 0.25, 0.75, 1.0}, 1},
        {"U", {0.0, 1.0 / 3, 2.0 / 3, 1.0}, 0},
    };
    for (const Case &c : cases) {
        std::vector<Arg> args(c.values.begin(), c.values.end());
        kx_OBJ r = build(model, c.name, "Relabel", args, {2}, {int32_t(c.values.size())});
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(kx_IsRelabelIdentity(r, 1e-3), c.identity) << c.name;
    }
    EXPECT_EQ(kx_IsRelabelIdentity(build(model, "E0", "ExpRelabel", {0.0}, {1}), 1e-6), 1);
    EXPECT_EQ(kx_IsRelabelIdentity(build(model, "E5", "ExpRelabel", {0.5}, {1}), 1e-6), 0);
}

TEST_F(RelabelTools, BalancePolyCurveMatchesSpeedsAtTheJoins) {
    kx_OBJ a = point(model, "a", 0, 0, 0), b = point(model, "b", 1, 0, 0), c = point(model, "c", 1, 3, 0),
           d = point(model, "d", 0, 3, 0);
    kx_OBJ l1 = build(model, "L1", "Line", {kx_DEFAULTOBJECT, a, b}, {4, 1});
    kx_OBJ l2 = build(model, "L2", "Line", {kx_DEFAULTOBJECT, b, c}, {4, 1});
    kx_OBJ l3 = build(model, "L3", "Line", {kx_DEFAULTOBJECT, d, c}, {4, 1}); // runs backwards
    struct Case {
        std::vector<kx_OBJ> parts;
        std::vector<double> breaks;
    };
    const std::vector<Case> cases = {
        {{l1, l2}, {0.25, 1.0}},
        {{l1, l2, l3}, {0.2, 0.8, 1.0}},
        {{l2}, {1.0}},
    };
    const char *names[3] = {"PC1", "PC2", "PC3"};
    for (size_t n = 0; n < cases.size(); ++n) {
        const Case &k = cases[n];
        std::vector<Arg> args{Arg(kx_DEFAULTOBJECT)};
        for (size_t i = 0; i < k.parts.size(); ++i) {
            args.emplace_back(k.parts[i]);
            args.emplace_back(double(i + 1) / double(k.parts.size()));
        }
        kx_OBJ pc = build(model, names[n], "PolyCurve", args, {8, 1}, {int32_t(k.parts.size())});
        ASSERT_NE(pc, nullptr);
        ASSERT_EQ(kx_BalancePolyCurve(pc), 0);
        EXPECT_EQ(values(pc).size(), k.breaks.size());
        for (size_t i = 0; i < k.breaks.size(); ++i)
            EXPECT_NEAR(values(pc)[i], k.breaks[i], 1e-12);
    }
    EXPECT_EQ(kx_BalancePolyCurve(l1), 1);

    // A middle component whose speed differs at its ends (2 at its start,
    // 6 at its end) between lines of speed 1 and 3: the spans follow the
    // speeds join by join, a, 2a and a, so the breaks are 1/4, 3/4, 1.
    kx_OBJ e = point(model, "e", 2, 0, 0), f = point(model, "f", 2, 3, 0), g = point(model, "g", 2, 6, 0);
    kx_OBJ q = build(model, "Q", "BCurve", {kx_DEFAULTOBJECT, b, e, f}, {8, 1, 2}, {3});
    kx_OBJ l4 = build(model, "L4", "Line", {kx_DEFAULTOBJECT, f, g}, {4, 1});
    kx_OBJ pc = build(model, "PC4", "PolyCurve", {Arg(kx_DEFAULTOBJECT), l1, 0.3, q, 0.6, l4, 1.0}, {8, 1}, {3});
    ASSERT_NE(pc, nullptr);
    ASSERT_EQ(kx_BalancePolyCurve(pc), 0);
    const std::vector<double> want = {0.25, 0.75, 1.0};
    ASSERT_EQ(values(pc).size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(values(pc)[i], want[i], 1e-9) << i;
    // A piece that cannot be evaluated (its end point was destroyed): 2,
    // the breaks as they were.
    kx_OBJ gone = point(model, "gone", 2, 0, 0);
    kx_OBJ bad = build(model, "BAD", "Line", {kx_DEFAULTOBJECT, b, gone}, {4, 1});
    kx_OBJ broken = build(model, "PCB", "PolyCurve", {kx_DEFAULTOBJECT, l1, 0.5, bad, 1.0}, {8, 1}, {2});
    ASSERT_NE(broken, nullptr);
    kx_ObjectDestroy(gone);
    EXPECT_EQ(kx_BalancePolyCurve(broken), 2);
    EXPECT_EQ(values(broken)[0], 0.5);
}

// A component whose speed differs at its two ends, drawn against the chain:
// the span must follow its speed at the end that meets the neighbour. The
// parabola through (1, 4), (1, 1), (1, 0) has speed 6 at its start and 2 at
// its end, which meets the unit line (speed 1): spans 1/3 and 2/3.
TEST_F(RelabelTools, BalancePolyCurveUsesTheSpeedAtTheJoinOfAReversedCurve) {
    kx_OBJ a = point(model, "a", 0, 0, 0), b = point(model, "b", 1, 0, 0);
    kx_OBJ q0 = point(model, "q0", 1, 4, 0), q1 = point(model, "q1", 1, 1, 0);
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, a, b}, {4, 1});
    kx_OBJ back = build(model, "Q", "BCurve", {kx_DEFAULTOBJECT, q0, q1, b}, {8, 1, 2}, {3});
    ASSERT_NE(back, nullptr);
    struct Case {
        const char *name;
        kx_OBJ first, second;
        double firstBreak;
    } cases[] = {
        {"PA", line, back, 1.0 / 3}, // the parabola's end (speed 2) meets the line
        {"PB", back, line, 2.0 / 3}, // the parabola first, its end still at the join
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kx_OBJ pc = build(model, c.name, "PolyCurve", {Arg(kx_DEFAULTOBJECT), c.first, 0.5, c.second, 1.0}, {8, 1},
                          {2});
        ASSERT_NE(pc, nullptr);
        ASSERT_EQ(kx_BalancePolyCurve(pc), 0);
        ASSERT_EQ(values(pc).size(), 2u);
        EXPECT_NEAR(values(pc)[0], c.firstBreak, 1e-9);
        EXPECT_NEAR(values(pc)[1], 1.0, 1e-12);
    }
}

// A poly snake balances the speeds of its snakes in (u, v): on a plane 6
// wide in u and 1 tall in v, a snake 0.4 along u and one 0.4 along v (drawn
// back) have the same (u, v) speed, so the join is at 1/2 (their speeds in
// space, 2.4 and 0.4, would put it at 6/7).
TEST_F(RelabelTools, BalancePolySnakeUsesParameterPlaneSpeeds) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ pl = sb.plane(0, 0, 6, 1, 0);
    kx_OBJ m1 = build(model, "M1", "AbsMagnet", {pl, 0.1, 0.5}), m2 = build(model, "M2", "AbsMagnet", {pl, 0.5, 0.5}),
           m3 = build(model, "M3", "AbsMagnet", {pl, 0.5, 0.9});
    kx_OBJ s1 = build(model, "S1", "LineSnake", {kx_DEFAULTOBJECT, m1, m2}, {8, 1});
    kx_OBJ s2 = build(model, "S2", "LineSnake", {kx_DEFAULTOBJECT, m3, m2}, {8, 1});
    kx_OBJ ps = build(model, "PS", "PolySnake", {Arg(kx_DEFAULTOBJECT), s1, 0.3, s2, 1.0}, {8, 1}, {2});
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(kx_BalancePolyCurve(ps), 0);
    ASSERT_EQ(values(ps).size(), 2u);
    EXPECT_NEAR(values(ps)[0], 0.5, 1e-9);
    EXPECT_NEAR(values(ps)[1], 1.0, 1e-12);
}

// A source whose speed grows along it (x = t^2, speed 2t) laid onto a line
// of uniform speed: the line must cover the same fraction of its length at
// each t, so after relabelling it stands at x = 4 t^2.
TEST_F(RelabelTools, SimilarLabelCopiesTheSpeedProfileOfACurvedSource) {
    kx_OBJ o = point(model, "o");
    kx_OBJ src = build(model, "SRC", "BCurve", {kx_DEFAULTOBJECT, o, point(model, "o1"), point(model, "o2", 1, 1)},
                       {8, 1, 2}, {3});
    kx_OBJ dst = build(model, "DST", "Line", {kx_DEFAULTOBJECT, point(model, "d0"), point(model, "d1", 4)}, {8, 1});
    ASSERT_NE(src, nullptr);
    ASSERT_NE(dst, nullptr);
    double err = -1;
    ASSERT_EQ(kx_SimilarLabel(src, dst, 0, 0, 0, "SL", &err), 0);
    EXPECT_LT(err, 0.001);
    const int n = 20;
    std::vector<double> ts, out(static_cast<size_t>(n + 1) * 3);
    for (int i = 0; i <= n; ++i)
        ts.push_back(double(i) / n);
    ASSERT_TRUE(kx_EvalCurve(dst, ts.data(), n + 1, 0, 0, out.data()));
    for (int i = 0; i <= n; ++i)
        EXPECT_NEAR(out[static_cast<size_t>(i) * 3], 4 * ts[static_cast<size_t>(i)] * ts[static_cast<size_t>(i)], 1e-4)
            << ts[static_cast<size_t>(i)];
}

// The destination is measured without the relabel it had: a line that
// carries t -> t^2 gets a relabel of uniform length again, x = 4 t.
TEST_F(RelabelTools, SimilarLabelMeasuresTheDestinationWithoutItsOldRelabel) {
    kx_OBJ sq = build(model, "SQ", "Relabel", {0.0, 0.0, 1.0}, {2}, {3});
    kx_OBJ dst = build(model, "DST", "Line", {sq, point(model, "d0"), point(model, "d1", 4)}, {8, 1});
    ASSERT_NE(dst, nullptr);
    double x[3];
    const double half = 0.5;
    ASSERT_TRUE(kx_EvalCurve(dst, &half, 1, 0, 0, x));
    ASSERT_NEAR(x[0], 1.0, 1e-9); // 4 (1/2)^2 through the old relabel
    double err = -1;
    ASSERT_EQ(kx_SimilarLabel(kx_DEFAULTOBJECT, dst, 0, 0, 0, "SL", &err), 0);
    kx_OBJ now = nullptr;
    kx_GetObjectRelabel(dst, &now);
    EXPECT_NE(now, sq);
    for (double t : {0.1, 0.3, 0.5, 0.8}) {
        ASSERT_TRUE(kx_EvalCurve(dst, &t, 1, 0, 0, x));
        EXPECT_NEAR(x[0], 4 * t, 1e-4) << t;
    }
}

// Values given by Real objects at the ends stay where they are (the first
// is not set to 0 nor the last to 1), and a free value below the fixed one
// before it is raised to it. Fixed values out of order, or above 1, refuse
// the repair: nothing changes and the change reported is 0.
TEST_F(RelabelTools, ForceMonotoneWithFixedEndsAndRefusals) {
    kx_OBJ low = build(model, "LOW", "Variable", {0.2, 0.0, 1.0});
    kx_OBJ high = build(model, "HIGH", "Variable", {0.9, 0.0, 1.0});
    kx_OBJ mid = build(model, "MID", "Variable", {0.6, 0.0, 1.0});
    kx_OBJ over = build(model, "OVER", "Variable", {1.2, 0.0, 2.0});
    ASSERT_TRUE(low && high && mid && over);
    double change = -1;
    kx_OBJ ends = build(model, "RE", "Relabel", {Arg(low), 0.1, 0.5, Arg(high)}, {2}, {4});
    ASSERT_NE(ends, nullptr);
    ASSERT_EQ(kx_RelabelForceMonotone(ends, &change), 1);
    EXPECT_EQ(values(ends), (std::vector<double>{0.2, 0.2, 0.5, 0.9}));
    EXPECT_NEAR(change, 0.1, 1e-15);

    struct Case {
        const char *name;
        std::vector<Arg> in;
        std::vector<double> kept;
    };
    const std::vector<Case> refused = {{"RA", {0.0, Arg(mid), 0.3, Arg(low), 1.0}, {0.0, 0.6, 0.3, 0.2, 1.0}},
                                       {"RB", {0.1, Arg(over), 0.8}, {0.1, 1.2, 0.8}}};
    for (const Case &c : refused) {
        kx_OBJ r = build(model, c.name, "Relabel", c.in, {2}, {int32_t(c.in.size())});
        ASSERT_NE(r, nullptr) << c.name;
        change = -1;
        EXPECT_EQ(kx_RelabelForceMonotone(r, &change), 0) << c.name;
        EXPECT_EQ(change, 0.0) << c.name;
        EXPECT_EQ(values(r), c.kept) << c.name;
    }
}

} // namespace

// A destination of no length fails (3) at the exact point and at its
// one-ulp twin, oblique, in metres and in millimetres (at 60 m in
// millimetres the twin's length is 7e-12, which an absolute 1e-12 took for
// a length); a micrometre is a length in both.
TEST_F(RelabelTools, DestinationOfNoLengthAndItsTwinInMetresAndMillimetres) {
    int k = 0;
    for (const double f : {1.0, 1000.0}) {
        kx_SetModelUnits(model, f == 1.0 ? 2 : 7);
        for (const kxtest::EndTwin &c : kxtest::endTwins()) {
            SCOPED_TRACE(std::string(c.what) + (f == 1.0 ? " in metres" : " in millimetres"));
            const std::string n = std::to_string(k++);
            const int rc = c.micro > 0 ? 0 : 3;
            double a[3], b[3];
            kxtest::endTwinPoints(c, f, a, b);
            kx_OBJ A = point(model, ("A" + n).c_str(), a[0], a[1], a[2]),
                   B = point(model, ("B" + n).c_str(), b[0], b[1], b[2]);
            kx_OBJ line = build(model, ("L" + n).c_str(), "Line", {kx_DEFAULTOBJECT, A, B}, {4, 1});
            ASSERT_NE(line, nullptr);
            double err = -1;
            EXPECT_EQ(kx_SimilarLabel(kx_DEFAULTOBJECT, line, 0, 0, 0, "", &err), rc);
        }
    }
}
