// The floating balance of a box barge: the sink of a given weight, the trim
// of an off-centre weight, nothing to do when nothing may move, and a
// weight the hull cannot carry reported as no balance.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "analysis/station_fixture.h"
#include "kxkernel/hydrostatics.h"

namespace {

using stest::StationFile;

struct Barge {
    StationFile f;
    Barge() {
        for (double x : {0.0, 5.0, 10.0})
            f.polyline(x, stest::box(4, 3));
    }
    // Displacement and LCB at a state.
    s_HydrostaticsResult at(const double state[3]) {
        s_HydrostaticsInput in = stest::input(state[0], state[1], state[2]);
        s_HydrostaticsResult r{};
        EXPECT_EQ(kx_FlotanCalc(5.0, f.file(), f.ends(), &in, nullptr, nullptr, nullptr, &r), 0);
        return r;
    }
};

TEST(HydrostaticBalance, FindsTheSinkAndTrimOfAWeight) {
    Barge b;
    const double zero[3] = {0, 0, 0};
    {
        SCOPED_TRACE("sink only");
        const double w[4] = {48, 48 * 5.0, 0, 48 * 2.0};
        const int freeFlags[3] = {1, 0, 0};
        double state[3] = {0.5, 0, 0}, r[3];
        EXPECT_EQ(kx_FlotanBalance(b.f.file(), b.f.ends(), 1.0, w, zero, freeFlags, state, r), 0);
        EXPECT_NEAR(state[0], 48.0 / 40, 1e-4);
        EXPECT_EQ(state[1], 0);
        EXPECT_EQ(std::ftell(b.f.file()), 0);
    }
    {
        SCOPED_TRACE("sink and trim");
        const double W = 60, lcg = 5.6;
        const double w[4] = {W, W * lcg, 0, W * 2.0};
        const int freeFlags[3] = {1, 1, 0};
        double state[3] = {1.0, 0, 0}, r[3];
        EXPECT_EQ(kx_FlotanBalance(b.f.file(), b.f.ends(), 1.0, w, zero, freeFlags, state, r), 0);
        EXPECT_GT(state[1], 0.1); // the aft end goes down
        const s_HydrostaticsResult res = b.at(state);
        EXPECT_NEAR(res.slot[KX_HYD_DISPLACEMENT] / W, 1, 1e-3);
        EXPECT_NEAR(res.slot[KX_HYD_LCB], lcg, 1e-3);
    }
}

// The same barge in metres and kilograms (1025 per cubic metre) and in
// millimetres (0.001025 per cubic millimetre, lengths 1000 times): the sink
// of a weight is W / (specific weight x L x B), and a weight aft of the
// middle trims the barge until the centre of buoyancy lies under it.
TEST(HydrostaticBalance, KilogramsAndMillimetres) {
    const struct {
        double scale, sw;
    } cases[] = {{1, 1025}, {1000, 0.001025}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scale);
        const double s = c.scale;
        StationFile f;
        for (double x : {0.0, 5.0, 10.0})
            f.polyline(x * s, stest::box(4 * s, 3 * s));
        const double zero[3] = {0, 0, 0};
        {
            const double W = c.sw * 48 * s * s * s;
            const double w[4] = {W, W * 5 * s, 0, W * 2 * s};
            const int freeFlags[3] = {1, 0, 0};
            double state[3] = {0.5 * s, 0, 0}, r[3];
            EXPECT_EQ(kx_FlotanBalance(f.file(), f.ends(), c.sw, w, zero, freeFlags, state, r), 0);
            EXPECT_NEAR(state[0] / s, 1.2, 1e-4);
        }
        const double W = c.sw * 60 * s * s * s, lcg = 5.6 * s;
        const double w[4] = {W, W * lcg, 0, W * 2 * s};
        const int freeFlags[3] = {1, 1, 0};
        double state[3] = {1.0 * s, 0, 0}, r[3];
        EXPECT_EQ(kx_FlotanBalance(f.file(), f.ends(), c.sw, w, zero, freeFlags, state, r), 0);
        s_HydrostaticsInput in = stest::input(state[0], state[1], state[2], 0, 1);
        in.specificWeight = float(c.sw);
        s_HydrostaticsResult res{};
        EXPECT_EQ(kx_FlotanCalc(5.0 * s, f.file(), f.ends(), &in, nullptr, nullptr, nullptr, &res), 0);
        EXPECT_NEAR(res.slot[KX_HYD_DISPLACEMENT] / W, 1, 1e-3);
        EXPECT_NEAR(res.slot[KX_HYD_LCB] / s, 5.6, 1e-3);
    }
}

// A weight 0.1 off the centre plane, high in a box barge (KG 1.5, draft 1):
// the wall-sided righting lever tan(phi) (GM + BM tan^2(phi) / 2) = 0.1 with
// GM = 1/3 and BM = 4/3 gives tan(phi) = 0.2634359 (2 t^3 + t = 0.3, solved
// with scipy's brentq), a heel of 14.75846 degrees to the weight's side. The
// waterline still passes the centre plane at the upright draft, so the sink
// is cos(phi).
TEST(HydrostaticBalance, HeelsToAnOffCentreWeight) {
    Barge b;
    const double zero[3] = {0, 0, 0};
    const double W = 40;
    const double w[4] = {W, W * 5.0, W * 0.1, W * 1.5};
    const int freeFlags[3] = {1, 1, 1};
    double state[3] = {1.0, 0, 0}, r[3];
    EXPECT_EQ(kx_FlotanBalance(b.f.file(), b.f.ends(), 1.0, w, zero, freeFlags, state, r), 0);
    EXPECT_NEAR(state[2], -14.758458757639735, 0.05); // the positive-y side goes down
    EXPECT_NEAR(state[1], 0, 1e-3);
    EXPECT_NEAR(state[0], 0.9670083406823603, 1e-3);
}

TEST(HydrostaticBalance, NothingFreeOrNoBalance) {
    Barge b;
    const double zero[3] = {0, 0, 0};
    const double w[4] = {48, 240, 0, 96};
    {
        const int none[3] = {0, 0, 0};
        double state[3] = {0.3, 1, 2};
        EXPECT_EQ(kx_FlotanBalance(b.f.file(), b.f.ends(), 1.0, w, zero, none, state, nullptr), 0);
        EXPECT_EQ(state[0], 0.3);
        EXPECT_EQ(state[1], 1);
        EXPECT_EQ(state[2], 2);
    }
    {
        // More than the whole hull displaces: the run must say it found no balance.
        const double heavy[4] = {500, 2500, 0, 1000};
        const int sink[3] = {1, 0, 0};
        double state[3] = {1, 0, 0}, r[3];
        EXPECT_EQ(kx_FlotanBalance(b.f.file(), b.f.ends(), 1.0, heavy, zero, sink, state, r), 1);
        EXPECT_LT(r[0], -300);
    }
    {
        // Unreadable stations: their error, the state untouched.
        StationFile bad;
        bad.raw("0 0 0 0\n", 1);
        bad.end(3);
        const int sink[3] = {1, 0, 0};
        double state[3] = {1, 0, 0};
        EXPECT_EQ(kx_FlotanBalance(bad.file(), bad.ends(), 1.0, w, zero, sink, state, nullptr),
                  KX_ERR_SYNTAX);
        EXPECT_EQ(state[0], 1);
    }
}

} // namespace

namespace {

// The trim and sink of a box barge (L 10, B 4) on uneven stations under a
// weight of 60 at x = 5.6, by hand: each section's sink is s + x sin(t),
// so V = B L (s + L/2 sin t) = 60 and the moment
// B (s L^2/2 + L^3/3 sin t) = 60 x 5.6; hence sin t = 0.108 and
// s = 1.5 - 5 sin t = 0.96. A balance that turned the wrong way, or took
// the trim as a slope instead of an angle, lands elsewhere.
TEST(HydrostaticBalance, TrimAndSinkOfABargeByHand) {
    StationFile f;
    for (double x : {0.0, 3.0, 10.0})
        f.polyline(x, stest::box(4, 3));
    const double zero[3] = {0, 0, 0}, W = 60;
    const double w[4] = {W, W * 5.6, 0, W * 2.0};
    const int freeFlags[3] = {1, 1, 0};
    double state[3] = {1.0, 0, 0}, r[3];
    ASSERT_EQ(kx_FlotanBalance(f.file(), f.ends(), 1.0, w, zero, freeFlags, state, r), 0);
    EXPECT_NEAR(state[0], 0.96, 1e-3);
    EXPECT_NEAR(state[1], std::asin(0.108) * 57.29577951308232, 0.01);
    EXPECT_EQ(state[2], 0);
}

} // namespace

namespace {

// A circular cylinder of radius R (axis at height R, length 10, stations of
// 64 segments a side) carrying a weight whose centre lies off the centre
// plane and below the axis. Whatever the draft, a circle's centre of
// buoyancy lies under its axis, so the hull heels until G lies under the
// axis too: tan(heel) = yG / (zG - R), the positive-y side down. The axis
// then stands c above the water where the segment area
// R^2 acos(c/R) - c sqrt(R^2 - c^2) is V / L; here c = R/4 gives the weight,
// so the sink is R cos(heel) - R/4. In metres and in millimetres; the
// polygon's own area and centre differ from the circle's by parts in 10^4.
TEST(HydrostaticBalance, CylinderHeelsUntilItsWeightLiesUnderTheAxis) {
    const double R = 2, c = R / 4, yG = 0.3, zG = 1.2;
    const double V = 10 * (R * R * std::acos(c / R) - c * std::sqrt(R * R - c * c));
    const double heel = std::atan(yG / (zG - R)), sink = R * std::cos(heel) - c;
    const struct {
        double scale, sw;
    } cases[] = {{1, 1025}, {1000, 0.001025}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.scale);
        const double s = k.scale;
        StationFile f;
        for (double x : {0.0, 5.0, 10.0}) {
            std::vector<stest::YZ> loop = stest::circle(R * s, R * s, 64);
            f.polyline(x * s, loop);
        }
        const double W = k.sw * V * s * s * s;
        const double w[4] = {W, W * 5 * s, W * yG * s, W * zG * s};
        const double zero[3] = {0, 0, 0};
        const int freeFlags[3] = {1, 1, 1};
        double state[3] = {1.5 * s, 0, 0}, r[3];
        ASSERT_EQ(kx_FlotanBalance(f.file(), f.ends(), k.sw, w, zero, freeFlags, state, r), 0);
        EXPECT_NEAR(state[2], heel * 57.29577951308232, 2e-3);
        EXPECT_NEAR(state[1], 0, 1e-3);
        EXPECT_NEAR(state[0] / s, sink, 1e-3);
    }
}

} // namespace

namespace {

// A hull started clear of the water displaces nothing, so every difference
// is 0 and the system is singular: each round lowers the hull by 0.05 of its
// size until it reaches the water, where Newton takes over and finds the
// sink of the weight, W / (specific weight x L x B) (metres and millimetres,
// with trim and heel free as well, the barge upright and level).
TEST(HydrostaticBalance, HullStartedClearOfTheWaterComesDownToItsSink) {
    for (double s : {1.0, 1000.0}) {
        SCOPED_TRACE(s);
        StationFile f;
        for (double x : {0.0, 5.0, 10.0})
            f.polyline(x * s, stest::box(4 * s, 3 * s));
        const double sw = 1.0 / (s * s * s), W = 48;
        const double w[4] = {W, W * 5 * s, 0, W * 2 * s};
        const double zero[3] = {0, 0, 0};
        for (const auto &freeFlags : {std::array<int, 3>{1, 0, 0}, std::array<int, 3>{1, 1, 1}}) {
            double state[3] = {-3.0 * s, 0, 0}, r[3];
            ASSERT_EQ(kx_FlotanBalance(f.file(), f.ends(), sw, w, zero, freeFlags.data(), state, r), 0);
            EXPECT_NEAR(state[0] / s, 1.2, 1e-4);
            EXPECT_NEAR(state[1], 0, 1e-6);
            EXPECT_NEAR(state[2], 0, 1e-6);
        }
    }
}

} // namespace

namespace {

// Offsets are subtracted from the residuals: with 12 taken off the
// displacement residual the barge floats at a displacement of W - 12
// (sink 36 / 40), and the returned residual is the one less the offset.
TEST(HydrostaticBalance, OffsetsShiftTheBalance) {
    Barge b;
    const double w[4] = {48, 48 * 5.0, 0, 48 * 2.0};
    const double offset[3] = {-12, 0, 0};
    const int freeFlags[3] = {1, 0, 0};
    double state[3] = {0.5, 0, 0}, r[3];
    ASSERT_EQ(kx_FlotanBalance(b.f.file(), b.f.ends(), 1.0, w, offset, freeFlags, state, r), 0);
    EXPECT_NEAR(state[0], 0.9, 1e-4);
    EXPECT_LT(std::fabs(r[0]), 2e-3); // within 1e-5 of the size cubed
}

} // namespace
