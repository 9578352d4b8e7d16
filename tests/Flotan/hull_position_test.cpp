// Hull position: mirrored sections, rotation and sink, extents, the ends of
// the waterline, and moved points.
#include <cmath>

#include <gtest/gtest.h>

#include "flotan/derived_values.h"
#include "flotan/position.h"
#include "flotan_test_support.h"

using namespace flotan;
using namespace flotan::testing;

namespace {

void Transform(Hull& h, float sink, float trim, float heel)
{
    h.Sink = sink;
    h.Trim = trim;
    h.Heel = heel;
    Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
}

} // namespace

TEST(HullPosition, ZeroPositionHoldsTheMirroredOffsets)
{
    ScratchDir dir;
    std::vector<TestStation> st(2);
    st[0].x = 1;
    st[0].points = {{0, -1}, {2, 0}, {0, 1}};
    st[1].x = 6;
    st[1].points = {{0, -1}, {1, -0.5}, {2, 0}, {1, 0.5}, {0, 1}};
    Hull h = LoadHull(WriteOffsetFile(dir.File("m.ofe"), st));
    Transform(h, 0, 0, 0);
    ASSERT_EQ(h.TransformedY.Cols(), 9);
    const float y1[5] = {0, 2, 0, -2, 0};
    const float z1[5] = {-1, 0, 1, 0, -1};
    for (int j = 1; j <= 5; ++j) {
        EXPECT_FLOAT_EQ(h.TransformedX(1, j), 1.0f);
        EXPECT_FLOAT_EQ(h.TransformedY(1, j), y1[j - 1]) << j;
        EXPECT_FLOAT_EQ(h.TransformedZ(1, j), z1[j - 1]) << j;
    }
    // Each station mirrors with its own point count: point n + i of the
    // second station is the mirror of its point n - i.
    for (int i = 1; i <= 4; ++i) {
        EXPECT_FLOAT_EQ(h.TransformedY(2, 5 + i), -h.HalfBreadth(2, 5 - i)) << i;
        EXPECT_FLOAT_EQ(h.TransformedZ(2, 5 + i), h.Height(2, 5 - i)) << i;
    }
    EXPECT_FLOAT_EQ(h.XMin, 1.0f);
    EXPECT_FLOAT_EQ(h.XMax, 6.0f);
    EXPECT_FLOAT_EQ(h.YMin, -2.0f);
    EXPECT_FLOAT_EQ(h.YMax, 2.0f);
    EXPECT_FLOAT_EQ(h.ZMin, -1.0f);
    EXPECT_FLOAT_EQ(h.ZMax, 1.0f);
}

TEST(HullPosition, HeelTrimAndSinkMovePoints)
{
    float sink = 0.25f, trim = 0, heel = 90;
    float p[3] = {0, 1, 0};
    Module1::TransformPoints(p, sink, trim, heel);
    EXPECT_NEAR(p[1], 0.0f, 1e-6f);
    EXPECT_NEAR(p[2], 0.75f, 1e-6f);

    trim = 5;
    heel = 0;
    float q[3] = {10, 0, 0};
    Module1::TransformPoints(q, sink, trim, heel);
    EXPECT_NEAR(q[2], 10 * std::sin(5 * M_PI / 180) - 0.25, 1e-5);
    EXPECT_NEAR(q[0], 10 * std::cos(5 * M_PI / 180), 1e-5);
}

TEST(HullPosition, CriticalPointsMoveWithTheHull)
{
    ScratchDir dir;
    Hull h = LoadHull(WriteOffsetFile(dir.File("b.ofe"), BoxStations(10, 2, 2)));
    h.CritPtPos[2][0] = 3;
    h.CritPtPos[2][1] = -1;
    h.CritPtPos[2][2] = 2;
    Transform(h, 0.5f, -3, 12);
    float p[3] = {3, -1, 2};
    float sink = 0.5f, trim = -3, heel = 12;
    Module1::TransformPoints(p, sink, trim, heel);
    for (int a = 0; a < 3; ++a) EXPECT_FLOAT_EQ(h.CritPtMoved[2][a], p[a]);
}

TEST(HullPosition, WaterlineEndsOfAnImmersedBoxFollowTheBow)
{
    ScratchDir dir;
    Hull h = LoadHull(WriteOffsetFile(dir.File("b.ofe"), BoxStations(10, 2, 2)));
    h.BowAtLowerX = true;
    Transform(h, 1, 0, 0);
    EXPECT_FLOAT_EQ(h.WLFwdX, 0.0f);
    EXPECT_FLOAT_EQ(h.WLAftX, 10.0f);
    // Bow at the higher x with its station immersed: the waterline still
    // runs over the whole box (transom aft end at the first station).
    h.BowAtLowerX = false;
    Transform(h, 1, 0, 0);
    EXPECT_FLOAT_EQ(h.WLFwdX, 10.0f);
    EXPECT_FLOAT_EQ(h.WLAftX, 0.0f);
}

// Five box stations 1 wide at x = 0..4, each from its keel height up to 3.
static std::vector<TestStation> BoxStationsOnKeel(const std::vector<double> &keel)
{
    std::vector<TestStation> st;
    for (size_t i = 0; i < keel.size(); ++i) {
        TestStation s;
        s.x = double(i);
        s.points = {{0, keel[i]}, {1, keel[i]}, {1, 3}, {0, 3}};
        st.push_back(s);
    }
    return st;
}

TEST(HullPosition, WaterlineEndsAtKeelCrossings)
{
    ScratchDir dir;
    // Keel heights 1.4, 1.3, 1.2, 0.8, 0.8 at x = 0..4; at sink 1 the keel
    // line crosses the waterplane between stations 3 and 4 (t = 0.2 and
    // -0.2) and the last station is immersed.
    Hull h = LoadHull(WriteOffsetFile(dir.File("k.ofe"), BoxStationsOnKeel({1.4, 1.3, 1.2, 0.8, 0.8})));
    h.BowAtLowerX = true;
    Transform(h, 1, 0, 0);
    EXPECT_NEAR(h.WLFwdX, 2.5f, 1e-6f);
    EXPECT_FLOAT_EQ(h.WLAftX, 4.0f);
    h.BowAtLowerX = false; // the bow station immersed
    Transform(h, 1, 0, 0);
    EXPECT_FLOAT_EQ(h.WLFwdX, 4.0f);
    EXPECT_NEAR(h.WLAftX, 2.5f, 1e-6f);
    // Wholly out of the water: no waterline.
    Transform(h, 0, 0, 0);
    EXPECT_FLOAT_EQ(h.WLFwdX, 0.0f);
    EXPECT_FLOAT_EQ(h.WLAftX, 0.0f);
}

// Keel heights 1.2, 0.8, 0.8, 0.8, 1.2 at x = 0..4: at sink 1 the keel
// line crosses the waterplane between the first two stations and between
// the last two (t = 0.2 and -0.2), so the waterline runs from 0.5 to 3.5.
TEST(HullPosition, WaterlineOfAHullRaisedAtBothEnds)
{
    ScratchDir dir;
    Hull h = LoadHull(WriteOffsetFile(dir.File("r.ofe"), BoxStationsOnKeel({1.2, 0.8, 0.8, 0.8, 1.2})));
    h.BowAtLowerX = true;
    Transform(h, 1, 0, 0);
    EXPECT_NEAR(h.WLFwdX, 0.5f, 1e-6f);
    EXPECT_NEAR(h.WLAftX, 3.5f, 1e-6f);
    h.BowAtLowerX = false;
    Transform(h, 1, 0, 0);
    EXPECT_NEAR(h.WLFwdX, 3.5f, 1e-6f);
    EXPECT_NEAR(h.WLAftX, 0.5f, 1e-6f);
}

TEST(HullPosition, ZeroWidthKeelCountsWithItsTopPoint)
{
    ScratchDir dir;
    // A skeg without thickness from z = 0 to 0.6 under a box bottom at 0.6,
    // at both stations. At sink 0.8 the skeg's top is 0.2 below the
    // waterplane, so the stations are immersed; at sink 0.5 only the skeg
    // reaches below, and its top point (0.1 above) counts: not immersed.
    std::vector<TestStation> st(2);
    for (int i = 0; i < 2; ++i) {
        st[i].x = 10.0 * i;
        st[i].points = {{0, 0}, {0, 0.3}, {0, 0.6}, {1, 0.6}, {1, 2}, {0, 2}};
    }
    Hull h = LoadHull(WriteOffsetFile(dir.File("s.ofe"), st));
    Transform(h, 0.8f, 0, 0);
    EXPECT_FLOAT_EQ(h.WLFwdX, 0.0f);
    EXPECT_FLOAT_EQ(h.WLAftX, 10.0f);
    Transform(h, 0.5f, 0, 0);
    EXPECT_FLOAT_EQ(h.WLAftX - h.WLFwdX, 0.0f);
}

TEST(HullPosition, ExtentsOfATrimmedHeeledBoxFromItsCorners)
{
    // A box L x B x D with its keel at z = 0 from x = 0 to L: heeled and
    // trimmed, its extents are reached at corners. The longitudinal extent
    // is the station positions turned by the trim alone.
    const double L = 12, B = 4, D = 3, sink = 0.7;
    ScratchDir dir;
    Hull h = LoadHull(WriteOffsetFile(dir.File("b.ofe"), BoxStations(L, B, D)));
    for (const auto &[trim, heel] : {std::pair{10.0, 30.0}, {-4.0, 15.0}, {6.0, -20.0}}) {
        SCOPED_TRACE(std::to_string(trim) + " " + std::to_string(heel));
        Transform(h, float(sink), float(trim), float(heel));
        const double st = std::sin(trim * M_PI / 180), ct = std::cos(trim * M_PI / 180);
        const double sh = std::sin(heel * M_PI / 180), ch = std::cos(heel * M_PI / 180);
        const double ash = std::fabs(sh), xHigh = st > 0 ? L : 0, xLow = L - xHigh;
        EXPECT_NEAR(h.XMin, 0, 1e-5);
        EXPECT_NEAR(h.XMax, L * ct, 1e-4);
        // y' = ch y - sh z over the section: the deck corner on the side
        // that heels up reaches furthest out.
        EXPECT_NEAR(h.YMax, ch * B / 2 + (sh < 0 ? ash * D : 0), 1e-4);
        EXPECT_NEAR(h.YMin, -ch * B / 2 - (sh > 0 ? ash * D : 0), 1e-4);
        // z' = ct (ch z + sh y) + st x - sink.
        EXPECT_NEAR(h.ZMax, ct * (ch * D + ash * B / 2) + st * xHigh - sink, 1e-4);
        EXPECT_NEAR(h.ZMin, -ct * ash * B / 2 + st * xLow - sink, 1e-4);
    }
}

// A box barge of two stations trimmed by the stern until its stern deck is
// under water while its bow keel is out: the keel line z' = x sin t + 1
// crosses the waterplane at x = -1 / sin t. The deck's middle point, on
// the centre plane and under water at the stern, is no keel; taken as one,
// the keel height there would be the deck's and the crossing would move
// aft (to 4.03 instead of 2.92).
TEST(HullPosition, AnImmersedDeckIsNoKeel)
{
    ScratchDir dir;
    Hull h = LoadHull(WriteOffsetFile(dir.File("b.ofe"), BoxStations(10, 2, 1, 2)));
    h.BowAtLowerX = true;
    Transform(h, -1, -20, 0);
    EXPECT_NEAR(h.WLFwdX, -1 / std::sin(-20 * M_PI / 180), 1e-4);
    EXPECT_FLOAT_EQ(h.WLAftX, 10.0f);
}

// A hull pointed at both ends: its end stations are stems, lines in the
// centre plane from the keel (z = 0) to the deck (z = 2), and its waterplane
// a diamond whose corners lie at the stems. Floating at half its depth,
// upright or heeled and trimmed a little, the waterline runs from stem to
// stem; counting each stem with its top point, as a skeg without thickness
// is counted, would end it half way to the next station (2.5 and 7.5).
TEST(HullPosition, WaterlineOfAPointedHullEndsAtItsStems)
{
    ScratchDir dir;
    std::vector<TestStation> st(3);
    st[0] = {0, {{0, 0}, {0, 0.5}, {0, 1.5}, {0, 2}}};
    st[1] = {5, {{0, 0}, {1, 0}, {1, 2}, {0, 2}}};
    st[2] = {10, {{0, 0}, {0, 1}, {0, 2}}};
    Hull h = LoadHull(WriteOffsetFile(dir.File("p.ofe"), st));
    for (bool bowLow : {true, false})
        for (auto [trim, heel] : {std::pair{0.0f, 0.0f}, {2.0f, 10.0f}, {-2.0f, -20.0f}}) {
            SCOPED_TRACE(std::to_string(trim) + " " + std::to_string(heel));
            h.BowAtLowerX = bowLow;
            Transform(h, 1, trim, heel);
            EXPECT_FLOAT_EQ(h.WLFwdX, bowLow ? 0.0f : 10.0f);
            EXPECT_FLOAT_EQ(h.WLAftX, bowLow ? 10.0f : 0.0f);
        }
    // Lifted and trimmed until only the low stem's foot is in the water
    // (the keel line z' = x sin 5 deg - 0.3 crosses the waterplane at
    // x = 3.44, the middle station's keel 0.136 above it): the waterline
    // runs from the low stem to that crossing.
    const double s5 = std::sin(5 * M_PI / 180);
    const double t1 = -0.3, t2 = 5 * s5 - 0.3;
    h.BowAtLowerX = true;
    Transform(h, 0.3f, 5, 0);
    EXPECT_FLOAT_EQ(h.WLFwdX, 0.0f);
    EXPECT_NEAR(h.WLAftX, 0 - t1 * 5 / (t2 - t1), 1e-5);
}

// The offset file holds four decimals, so a stem or a skeg without
// thickness comes with half-breadths of 0 or of a unit of the last place:
// both must give the same waterline, in metres and in millimetres.
// - A stem at x = 0, points (y, z) = (0, 0.4), (0, 0.6), (0, 1.2), (eps, 2),
//   (0, 3), before box stations at x = 2, 6 and 10, at sink 0.7: the stem's
//   foot is under water, so the waterline runs from 0 to 10. Judged on an
//   exact 0, eps = 0.0001 made the stem a skeg under a sliver of a body and
//   moved the fore end to 0.833, with the waterline length, LCF and the
//   form coefficients.
// - A skeg from z = 0 to 0.6 under a box bottom at both stations, at sink
//   0.5: only the skeg reaches under water and its top point counts, so
//   there is no waterline; a skeg point eps off the plane made it 10 long.
TEST(HullPosition, ZeroWidthStemsAndSkegsAWhiskerOffTheCentrePlane)
{
    ScratchDir dir;
    auto stem = [](double eps) {
        std::vector<TestStation> st(4);
        st[0] = {0, {{0, 0.4}, {0, 0.6}, {0, 1.2}, {eps, 2.0}, {0, 3.0}}};
        for (int i = 1; i < 4; ++i) st[size_t(i)] = {4.0 * i - 2, {{0, 0}, {1, 0}, {1, 3}, {0, 3}}};
        return st;
    };
    auto skeg = [](double eps) {
        std::vector<TestStation> st(2);
        for (int i = 0; i < 2; ++i)
            st[size_t(i)] = {10.0 * i, {{0, 0}, {eps, 0.3}, {0, 0.6}, {1, 0.6}, {1, 2}, {0, 2}}};
        return st;
    };
    const struct {
        const char *name;
        std::vector<TestStation> (*stations)(double);
        double sink, fwd, aft;
    } hulls[] = {{"stem", +stem, 0.7, 0, 10}, {"skeg", +skeg, 0.5, 0, 0}};
    for (const auto &hull : hulls)
        for (double s : {1.0, 1000.0}) {
            Hull exact;
            for (double eps : {0.0, 1e-6, 1e-4, -1e-4}) {
                SCOPED_TRACE(::testing::Message() << hull.name << " scale " << s << " eps " << eps);
                std::vector<TestStation> st = hull.stations(eps);
                for (TestStation &t : st) {
                    t.x *= s;
                    for (auto &p : t.points) p = {p.first * s, p.second * s};
                }
                Hull h = LoadHull(WriteOffsetFile(dir.File("w.ofe"), st));
                h.BowAtLowerX = true;
                PlaceAt(h, float(hull.sink * s), 0, 0);
                Module1::ComputeCentroids(h);
                EXPECT_NEAR(h.WLFwdX, hull.fwd * s, 1e-6 * s);
                if (hull.aft > 0) EXPECT_NEAR(h.WLAftX, hull.aft * s, 1e-6 * s);
                EXPECT_NEAR(h.WLLength, (hull.aft - hull.fwd) * s, 1e-6 * s);
                if (eps == 0) {
                    exact = h;
                    continue;
                }
                // Everything measured from the waterline moves no more than
                // the whisker does (a value the hull has none of, as with
                // no waterline, stays none).
                auto same = [](const char *what, float a, float b, double tol) {
                    EXPECT_TRUE((std::isnan(a) && std::isnan(b)) || std::fabs(a - b) <= tol)
                        << what << " " << a << " against " << b;
                };
                same("LCF", h.LCF, exact.LCF, 1e-3);
                same("LCB", h.LCB, exact.LCB, 1e-3);
                same("Cw", h.WaterplaneCoeff, exact.WaterplaneCoeff, 1e-4);
                same("Cp", h.PrismaticCoeff, exact.PrismaticCoeff, 1e-4);
                same("Cb", h.BlockCoeff, exact.BlockCoeff, 1e-4);
                same("DL", h.DisplLength, exact.DisplLength, 1e-3 * std::max(1.0f, std::fabs(exact.DisplLength)));
                // The whisker's own sliver of a section (eps wide, 3 high,
                // 10 long at most) is all the volume may gain.
                same("volume", h.Volume, exact.Volume,
                     30 * std::fabs(eps) * s * s * s + 1e-5 * std::max(1.0f, exact.Volume));
                same("wetted surface", h.WSArea, exact.WSArea, 1e-4 * std::max(1.0f, exact.WSArea));
            }
        }
}
