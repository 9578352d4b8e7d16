// The floating balance of a box barge: the sink of a given weight, the trim
// of an off-centre weight, nothing to do when nothing may move, and a
// weight the hull cannot carry reported as no balance.
#include <gtest/gtest.h>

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
