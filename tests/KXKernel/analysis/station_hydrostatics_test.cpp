// Station-wireframe hydrostatics against closed forms: a box barge, a cube
// and a cylinder half immersed, a Wigley hull; the waterplane moved by
// sink, trim and heel; unreadable station files refused with every output
// cleared; the specific weight of water per unit system.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "analysis/station_fixture.h"
#include "kxkernel/hydrostatics.h"
#include "kxkernel/kxkernel.h"

namespace {

using stest::StationFile;

struct Calc {
    int rc = -1, stations = -1, points = -1;
    s_HydrostaticsResult r{};
    double size = 0;
};

Calc calc(StationFile &f, const s_HydrostaticsInput &in, s_Array *table = nullptr) {
    Calc run;
    run.r.slot[0] = 12345.0; // the caller's: never written
    BBox box;
    run.size = kx_FlotanExtents(f.file(), f.ends(), &box);
    run.rc = kx_FlotanCalc(run.size, f.file(), f.ends(), &in, &run.stations, &run.points, table, &run.r);
    return run;
}

// Box barge L x B, depth D, floating at draft T.
TEST(StationHydrostatics, BoxBargeMatchesItsClosedForms) {
    const double L = 10, B = 4, D = 3, T = 1.5, zcg = 2.0;
    StationFile f;
    for (double x : {0.0, 5.0, 10.0})
        f.polyline(x, stest::box(B, D));
    kx::ScopedArray table;
    const Calc run = calc(f, stest::input(T, 0, 0, zcg, 1.025), table.get());
    ASSERT_EQ(run.rc, 0);
    EXPECT_EQ(run.stations, 3);
    EXPECT_EQ(run.points, 21);
    const double *s = run.r.slot;
    const double V = L * B * T, kgw = zcg - T;
    EXPECT_EQ(s[0], 12345.0);
    EXPECT_NEAR(s[KX_HYD_FWD_X], 0, 1e-9);
    EXPECT_NEAR(s[KX_HYD_AFT_X], L, 1e-9);
    EXPECT_NEAR(s[KX_HYD_LWL], L, 1e-9);
    EXPECT_NEAR(s[KX_HYD_BWL], B, 1e-9);
    EXPECT_NEAR(s[KX_HYD_DRAFT], T, 1e-6);
    EXPECT_NEAR(s[KX_HYD_VOLUME], V, 1e-6);
    EXPECT_NEAR(s[KX_HYD_LCB], L / 2, 1e-9);
    EXPECT_NEAR(s[KX_HYD_LCB_PCT], 50, 1e-9);
    EXPECT_NEAR(s[KX_HYD_DISPLACEMENT], 1.025f * V, 1e-4);
    EXPECT_NEAR(s[KX_HYD_TCB], 0, 1e-12);
    EXPECT_NEAR(s[KX_HYD_VCB], -T / 2, 1e-6);
    EXPECT_NEAR(s[KX_HYD_WP_AREA], L * B, 1e-9);
    EXPECT_NEAR(s[KX_HYD_LCF], L / 2, 1e-9);
    EXPECT_NEAR(s[KX_HYD_WETTED], L * (B + 2 * T), 1e-6);
    EXPECT_NEAR(s[KX_HYD_WS_Z], -T * (T + B) / (B + 2 * T), 1e-6);
    EXPECT_NEAR(s[KX_HYD_GMT], B * B / (12 * T) - kgw - T / 2, 1e-6);
    EXPECT_NEAR(s[KX_HYD_GML], L * L / (12 * T) - kgw - T / 2, 1e-6);
    EXPECT_NEAR(s[KX_HYD_RMPD_T], s[KX_HYD_DISPLACEMENT] * s[KX_HYD_GMT] / 57.3, 1e-9);
    for (int k : {KX_HYD_CWP, KX_HYD_CP, KX_HYD_CB, KX_HYD_CM})
        EXPECT_NEAR(s[k], 1, 1e-6) << k;
    EXPECT_NEAR(s[KX_HYD_DISP_LENGTH], V * 28571 / (L * L * L), 1e-3);
    EXPECT_NEAR(s[KX_HYD_LP_AREA], L * T, 1e-6);
    EXPECT_NEAR(s[KX_HYD_LP_X], L / 2, 1e-9);
    EXPECT_NEAR(s[KX_HYD_LP_Z], -T / 2, 1e-6);
    // One row a station: X, area, centres, girth, width.
    ASSERT_EQ(kx_UBound(table.get(), 1), 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(kx::A2(table.get(), i, 1), 5.0 * (i - 1), 1e-9);
        EXPECT_NEAR(kx::A2(table.get(), i, 2), B * T, 1e-6);
        EXPECT_NEAR(kx::A2(table.get(), i, 3), 0, 1e-12);
        EXPECT_NEAR(kx::A2(table.get(), i, 4), -T / 2, 1e-6);
        EXPECT_NEAR(kx::A2(table.get(), i, 5), B + 2 * T, 1e-6);
        EXPECT_NEAR(kx::A2(table.get(), i, 6), B, 1e-9);
    }
}

// A barge tapering from beam B0 at x = 0 to B1 at x = L, stations unevenly
// spaced: its centres and longitudinal moments are those of the linear
// taper (LCB = LCF = L (B0 + 2 B1) / (3 (B0 + B1)), I = the second moment
// of the waterplane about LCF), which a wrong moment coefficient or rule
// for uneven spacing misses.
TEST(StationHydrostatics, TaperedBargeOnUnevenStations) {
    const double L = 10, B0 = 4, B1 = 2, T = 1.5, zcg = 2.0;
    StationFile f;
    for (double x : {0.0, 3.0, 10.0})
        f.polyline(x, stest::box(B0 + (B1 - B0) * x / L, 3));
    const Calc run = calc(f, stest::input(T, 0, 0, zcg, 1));
    ASSERT_EQ(run.rc, 0);
    const double *s = run.r.slot;
    const double Aw = L * (B0 + B1) / 2, Mx = B0 * L * L / 2 + (B1 - B0) * L * L / 3,
                 Mxx = B0 * L * L * L / 3 + (B1 - B0) * L * L * L / 4;
    const double V = T * Aw, lc = Mx / Aw, I = Mxx - Aw * lc * lc;
    EXPECT_NEAR(lc, L * (B0 + 2 * B1) / (3 * (B0 + B1)), 1e-12);
    EXPECT_NEAR(s[KX_HYD_VOLUME], V, 1e-6);
    EXPECT_NEAR(s[KX_HYD_LCB], lc, 1e-6);
    EXPECT_NEAR(s[KX_HYD_LCB_PCT], lc * 100 / L, 1e-5);
    EXPECT_NEAR(s[KX_HYD_WP_AREA], Aw, 1e-6);
    EXPECT_NEAR(s[KX_HYD_LCF], lc, 1e-6);
    EXPECT_NEAR(s[KX_HYD_GML], I / V - (zcg - T) - T / 2, 1e-5);
    EXPECT_NEAR(s[KX_HYD_BWL], B0, 1e-9);
}

// A raked bow: the first station lies clear of the water, the next two
// widen from 1 to 3. The forward end is the larger of the draft's
// interpolation (keel from +1 to -T over 0..2: x = 2 / (1 + T)) and the
// width's extrapolation to zero (2 - 1 x 2 / 2 = 1), so LWL = 10 - 1.
TEST(StationHydrostatics, ForwardEndFromTheWidthsExtrapolatedToZero) {
    const double T = 1.5;
    StationFile f;
    auto lifted = [](double b, double keel) {
        std::vector<stest::YZ> s = stest::box(b, 1);
        for (stest::YZ &p : s)
            p.z += keel;
        return s;
    };
    f.polyline(0, lifted(2, T + 1));
    f.polyline(2, stest::box(1, 3));
    f.polyline(4, stest::box(3, 3));
    f.polyline(10, stest::box(3, 3));
    const Calc run = calc(f, stest::input(T));
    ASSERT_EQ(run.rc, 0);
    EXPECT_NEAR(run.r.slot[KX_HYD_FWD_X], 1.0, 1e-9);
    EXPECT_NEAR(run.r.slot[KX_HYD_AFT_X], 10.0, 1e-9);
    EXPECT_NEAR(run.r.slot[KX_HYD_LWL], 9.0, 1e-9);
}

TEST(StationHydrostatics, HalfImmersedCubeAndCylinder) {
    {
        SCOPED_TRACE("cube");
        const double s = 2;
        StationFile f;
        for (double x : {0.0, s})
            f.polyline(x, stest::box(s, s));
        const Calc run = calc(f, stest::input(s / 2));
        ASSERT_EQ(run.rc, 0);
        EXPECT_NEAR(run.r.slot[KX_HYD_VOLUME], s * s * s / 2, 1e-6);
        EXPECT_NEAR(run.r.slot[KX_HYD_WP_AREA], s * s, 1e-6);
    }
    {
        SCOPED_TRACE("cylinder");
        const double R = 1.5, L = 6;
        StationFile f;
        for (double x : {0.0, 2.0, 4.0, 6.0})
            f.polyline(x, stest::circle(R, R, 360));
        const Calc run = calc(f, stest::input(R));
        ASSERT_EQ(run.rc, 0);
        const double *v = run.r.slot, V = M_PI * R * R * L / 2;
        EXPECT_NEAR(v[KX_HYD_VOLUME] / V, 1, 1e-4);
        EXPECT_NEAR(v[KX_HYD_VCB], -4 * R / (3 * M_PI), 1e-4);
        EXPECT_NEAR(v[KX_HYD_BWL], 2 * R, 1e-9);
        EXPECT_NEAR(v[KX_HYD_WP_AREA], 2 * R * L, 1e-9);
        EXPECT_NEAR(v[KX_HYD_WETTED] / (M_PI * R * L), 1, 1e-4);
        EXPECT_NEAR(v[KX_HYD_CM], M_PI / 4, 1e-4);
        // Centre of gravity on the waterplane: GMt = BMt + KB = 4R/3pi - 4R/3pi.
        const Calc g = calc(f, stest::input(R, 0, 0, R));
        EXPECT_NEAR(g.r.slot[KX_HYD_GMT], 0, 1e-4);
    }
}

// Wigley hull y = B/2 (1 - (2x/L - 1)^2)(1 - (z/T)^2), z from -T up: its
// coefficients are 4/9 (block) and 2/3 (prismatic, midsection, waterplane),
// its centre of buoyancy lies 3T/8 below the waterplane.
TEST(StationHydrostatics, WigleyHullMatchesItsSeriesValues) {
    const double L = 100, B = 10, T = 6.25;
    const int nx = 81, nz = 60;
    StationFile f;
    for (int i = 0; i < nx; ++i) {
        const double x = L * i / (nx - 1), xi = 2 * x / L - 1, h = B / 2 * (1 - xi * xi);
        std::vector<stest::YZ> half{{0, 0}};
        for (int k = 0; k <= nz; ++k) {
            const double zeta = -1 + double(k) / nz; // -1 at the keel, 0 at the waterline
            half.push_back({h * (1 - zeta * zeta), T * (1 + zeta)});
        }
        half.push_back({0, T + 1});
        f.polyline(x, stest::mirrored(half));
    }
    const Calc run = calc(f, stest::input(T, 0, 0, T));
    ASSERT_EQ(run.rc, 0);
    const double *v = run.r.slot;
    EXPECT_NEAR(v[KX_HYD_CB], 4.0 / 9, 2e-3);
    EXPECT_NEAR(v[KX_HYD_CP], 2.0 / 3, 2e-3);
    EXPECT_NEAR(v[KX_HYD_CM], 2.0 / 3, 2e-3);
    EXPECT_NEAR(v[KX_HYD_CWP], 2.0 / 3, 2e-3);
    EXPECT_NEAR(v[KX_HYD_VOLUME] / (4.0 / 9 * L * B * T), 1, 2e-3);
    EXPECT_NEAR(v[KX_HYD_LCB], L / 2, 1e-6);
    EXPECT_NEAR(v[KX_HYD_VCB] / (-3 * T / 8), 1, 2e-3);
    // BMt = I / V with I = (2/3)(B/2)^3 (16/35) L; the centre of gravity on
    // the waterplane makes GMt = BMt + VCB.
    const double I = 2.0 / 3 * std::pow(B / 2, 3) * 16.0 / 35 * L;
    EXPECT_NEAR((v[KX_HYD_GMT] - v[KX_HYD_VCB]) / (I / v[KX_HYD_VOLUME]), 1, 3e-3);
}

TEST(StationHydrostatics, SinkTrimAndHeelMoveTheWaterplane) {
    const double L = 10, B = 4, D = 3;
    StationFile f;
    for (double x : {0.0, 5.0, 10.0})
        f.polyline(x, stest::box(B, D));
    // Trim by the angle whose sine lowers the aft end by 1: draft 1 forward, 2 aft.
    const double trim = std::asin(0.1) * 57.29577951308232;
    const Calc t = calc(f, stest::input(1.0, trim));
    EXPECT_NEAR(t.r.slot[KX_HYD_VOLUME], B * L * 1.5, 1e-4);
    EXPECT_GT(t.r.slot[KX_HYD_LCB], L / 2);
    EXPECT_NEAR(t.r.slot[KX_HYD_DRAFT], 2.0, 1e-4);
    // Heel turns the hull about its keel line: the positive-y side rises, the
    // centre of buoyancy moves to -y, and the centre plane is immersed to
    // sink / cos(heel).
    const Calc h = calc(f, stest::input(1.5, 0, 5));
    EXPECT_LT(h.r.slot[KX_HYD_TCB], -0.05);
    EXPECT_NEAR(h.r.slot[KX_HYD_VOLUME], B * L * 1.5 / std::cos(5 / 57.29577951308232), 1e-4);
    // The deepest point is the low bilge corner, not the keel at the centre
    // plane where each section's loop ends.
    EXPECT_NEAR(h.r.slot[KX_HYD_DRAFT], 1.5 + B / 2 * std::sin(5 / 57.29577951308232), 1e-5);
    // Above the water: nothing immersed, a negative draft, no stability.
    const Calc dry = calc(f, stest::input(-0.5, 0, 0, 1));
    ASSERT_EQ(dry.rc, 0);
    EXPECT_EQ(dry.r.slot[KX_HYD_VOLUME], 0);
    EXPECT_EQ(dry.r.slot[KX_HYD_GMT], 0);
    EXPECT_NEAR(dry.r.slot[KX_HYD_DRAFT], -0.5, 1e-6);
}

// Trimmed until one end of the keel leaves the water: the waterline ends where
// the keel line crosses the waterplane (the draft rule), not half-way to the
// next station (the width rule), and the volume is the rule's linear sum.
TEST(StationHydrostatics, WaterlineEndsWhereTheTrimmedKeelLeavesTheWater) {
    StationFile f;
    for (double x : {0.0, 5.0, 10.0, 15.0, 20.0})
        f.polyline(x, stest::box(4, 3));
    const double trim = std::asin(0.2) * 57.29577951308232; // keel height 0.2 x - sink
    struct Case {
        const char *what;
        double sink, trim, fwd, aft, volume;
    } cases[] = {
        // Keel at -1.25, -0.25, 0.75 ... below the waterplane: dry from x = 6.25.
        // Areas 5, 1, 0 integrated linearly: 5 (5 + 1) / 2 + 5 (1 + 0) / 2.
        {"bow down", 1.25, -trim, 0.0, 6.25, 17.5},
        // Only the aft station is immersed (0.25 deep, 0.75 above at x = 15).
        {"stern down", -3.75, trim, 18.75, 20.0, 5 * (0 + 1.0) / 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Calc run = calc(f, stest::input(c.sink, c.trim));
        ASSERT_EQ(run.rc, 0);
        EXPECT_NEAR(run.r.slot[KX_HYD_FWD_X], c.fwd, 1e-5);
        EXPECT_NEAR(run.r.slot[KX_HYD_AFT_X], c.aft, 1e-5);
        EXPECT_NEAR(run.r.slot[KX_HYD_LWL], c.aft - c.fwd, 1e-5);
        EXPECT_NEAR(run.r.slot[KX_HYD_VOLUME], c.volume, 1e-4);
    }
}

// A pod hung below the hull by nothing the stations show: the lateral plane
// counts the depths the section covers (the hull's first metre and the pod's
// last), not the gap between them.
TEST(StationHydrostatics, LateralPlaneLeavesOutTheGapAboveAPod) {
    StationFile f;
    const std::vector<stest::YZ> hull = {{0, 3}, {2, 3}, {2, 6}, {-2, 6}, {-2, 3}, {0, 3}};
    const std::vector<stest::YZ> pod = {{0, 0}, {0.5, 0}, {0.5, 1}, {-0.5, 1}, {-0.5, 0}, {0, 0}};
    for (double x : {0.0, 10.0}) {
        f.polyline(x, hull, false);
        f.polyline(x, pod);
    }
    // Waterplane at z = 4: the hull 1 deep, the pod from 3 to 4 deep.
    const Calc run = calc(f, stest::input(4));
    ASSERT_EQ(run.rc, 0);
    EXPECT_NEAR(run.r.slot[KX_HYD_VOLUME], 10 * (4 * 1 + 1 * 1), 1e-5);
    EXPECT_NEAR(run.r.slot[KX_HYD_DRAFT], 4, 1e-6);
    EXPECT_NEAR(run.r.slot[KX_HYD_LP_AREA], 10 * 2, 1e-5);
    EXPECT_NEAR(run.r.slot[KX_HYD_LP_Z], -(0.5 + 3.5) / 2, 1e-5);
}

TEST(StationHydrostatics, UnreadableStationFilesAreRefusedWithClearedOutputs) {
    struct Case {
        const char *what, *text;
        std::vector<int> ends;
        int rc;
    } cases[] = {
        {"short file", "0 0 0 0\n1 0 1 0\n", {3}, KX_ERR_SYNTAX},
        {"bad number", "0 0 0 0\n1 0 x 0\n1 0 1 1\n", {3}, KX_ERR_SYNTAX},
        {"three fields", "0 0 0 0\n1 0 1\n1 0 1 1\n", {3}, KX_ERR_SYNTAX},
        {"ends decrease", "0 0 0 0\n1 0 1 0\n1 0 1 1\n0 1 0 0\n", {3, 2}, KX_ERR_OUT_OF_RANGE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StationFile f;
        f.raw(c.text, 0);
        for (int e : c.ends)
            f.end(e);
        kx::ScopedArray table;
        kx_Redim(table.get(), 2, 1, 1, 1, 6);
        s_HydrostaticsInput in = stest::input(0.5);
        s_HydrostaticsResult r;
        for (double &v : r.slot)
            v = 12345.0;
        int ns = 7, np = 7;
        EXPECT_EQ(kx_FlotanCalc(1.0, f.file(), f.ends(), &in, &ns, &np, table.get(), &r), c.rc);
        EXPECT_EQ(ns, 0);
        EXPECT_EQ(np, 0);
        EXPECT_EQ(kx_NDims(table.get()), 0);
        EXPECT_EQ(r.slot[0], 12345.0); // the caller's slot stays
        for (int k = 1; k < 30; ++k)
            EXPECT_EQ(r.slot[k], 0.0) << k;
    }
}

TEST(StationHydrostatics, ExtentsAreTheMeanSideOfTheStationPoints) {
    StationFile f;
    for (double x : {0.0, 6.0})
        f.polyline(x, stest::box(4, 2));
    BBox box;
    EXPECT_NEAR(kx_FlotanExtents(f.file(), f.ends(), &box), (6.0 + 4.0 + 2.0) / 3, 1e-12);
    EXPECT_EQ(std::ftell(f.file()), 0);
}

TEST(StationHydrostatics, SpecificWeightOfWaterPerUnitSystem) {
    struct Case {
        int units;
        float factor;
    } cases[] = {{0, 62.4f}, {1, 62.4f},    {2, 1000.0f}, {3, 0.0312f}, {4, 0.02786f},
                 {5, 1.0f},  {6, 0.03611f}, {7, 0.001f},  {8, 1.0f},    {42, 1.0f}};
    for (const Case &c : cases)
        EXPECT_EQ(kx_SpecificWeight(c.units, 1.025), double(float(double(c.factor) * 1.025))) << c.units;
}

} // namespace

namespace {

// Damaged station files: every read is checked, so a calculation either
// succeeds or fails with every output cleared, never reading past the file.
// Lines ended by CR LF or by a lone CR read as the same stations.
TEST(StationHydrostatics, CarriageReturnLineEndsReadAsNewlines) {
    StationFile good;
    for (double x : {0.0, 5.0, 10.0})
        good.polyline(x, stest::box(4, 3));
    const std::string text = good.text();
    const s_HydrostaticsInput in = stest::input(1.5);
    s_HydrostaticsResult want;
    int ns = -1, np = -1;
    ASSERT_EQ(kx_FlotanCalc(5.0, good.file(), good.ends(), &in, &ns, &np, nullptr, &want), 0);
    for (const char *eol : {"\r\n", "\r"}) {
        std::string t;
        for (char c : text)
            t += c == '\n' ? std::string(eol) : std::string(1, c);
        StationFile f;
        f.raw(t.c_str(), 0);
        for (int e : {7, 14, 21})
            f.end(e);
        s_HydrostaticsResult r;
        ASSERT_EQ(kx_FlotanCalc(5.0, f.file(), f.ends(), &in, &ns, &np, nullptr, &r), 0) << (eol[1] ? "CR LF" : "CR");
        EXPECT_EQ(np, 21);
        EXPECT_EQ(r.slot[KX_HYD_VOLUME], want.slot[KX_HYD_VOLUME]);
    }
}

TEST(StationHydrostatics, DamagedStationFilesFailCleanly) {
    StationFile good;
    for (double x : {0.0, 5.0, 10.0})
        good.polyline(x, stest::box(4, 3));
    const std::string text = good.text();
    std::mt19937 rng(101);
    const char alphabet[] = "0123456789 -+.e\nx";
    for (int k = 0; k < 300; ++k) {
        std::string t = text;
        for (int e = 0, n = 1 + int(rng() % 5); e < n; ++e) {
            const size_t at = rng() % t.size();
            if (rng() % 2)
                t[at] = alphabet[rng() % (sizeof alphabet - 1)];
            else
                t.erase(at, 1 + rng() % 12);
            if (t.empty()) t = "x";
        }
        StationFile f;
        f.raw(t.c_str(), 0);
        for (int e : {7, 14, 21})
            f.end(e);
        const s_HydrostaticsInput in = stest::input(1.5);
        s_HydrostaticsResult r;
        int ns = -1, np = -1;
        const int rc = kx_FlotanCalc(5.0, f.file(), f.ends(), &in, &ns, &np, nullptr, &r);
        if (rc != 0) {
            EXPECT_EQ(rc, KX_ERR_SYNTAX);
            EXPECT_EQ(ns, 0);
            EXPECT_EQ(r.slot[KX_HYD_VOLUME], 0);
        } else {
            EXPECT_EQ(ns, 3);
            EXPECT_EQ(np, 21);
        }
    }
}

} // namespace

namespace {

// A box barge heeled 5 degrees and trimmed by the bow, on unevenly spaced
// stations: each section is a wall-sided rectangle cut by a tilted line, so
// its ten values have closed forms at its own sink s (the sink plus
// X sin(trim), trim negative: the bow deeper). With c = 1/cos(heel) and
// k = tan(heel), in the waterplane frame: area B s c, waterline width B c
// centred at y' = -s k, lateral depth down to the low bilge corner,
// s + B/2 sin(heel). The longitudinal sums take the values as linear
// between stations (Simpson's rule, exact for the products with x and
// x^2). Every slot then follows from the table of slot rules; a rule that
// measured heights from the hull's base instead of the waterplane, left
// the trim out of KGw or took the waterline's own centre for the second
// moment answers differently.
TEST(StationHydrostatics, HeeledAndTrimmedBoxBargeSlotByClosedForms) {
    const double B = 4, D = 3, sink = 1.5, zcg = 2.2;
    const std::vector<double> X = {0.0, 3.0, 10.0};
    StationFile f;
    for (double x : X)
        f.polyline(x, stest::box(B, D));
    const float trimDeg = float(-std::asin(0.05) * 57.29577951308232), heelDeg = 5.0f;
    const double t = trimDeg / 57.29577951308232, h = heelDeg / 57.29577951308232;
    const double sh = std::sin(h), ch = std::cos(h), c = 1 / ch, k = std::tan(h);
    // Station values 1 .. 10 at sink s in the waterplane frame.
    auto values = [&](double s) {
        std::vector<double> v(11, 0.0);
        auto zp = [&](double y, double z) { return y * sh + z * ch - s; };
        const double A = B * s * c;
        const double ybar = -k * B * B / (12 * s * c), zbar = s * c / 2 + k * k * B * B / (24 * s * c);
        v[1] = A;
        v[2] = A * (ybar * ch - zbar * sh);
        v[3] = A * (ybar * sh + zbar * ch - s);
        const double zr = s * c - B / 2 * k, zl = s * c + B / 2 * k; // wetted heights of the sides
        v[4] = B + zr + zl;
        v[6] = B * zp(0, 0) + zr * zp(B / 2, zr / 2) + zl * zp(-B / 2, zl / 2);
        const double y0 = -B / 2 * c - s * k, y1 = B / 2 * c - s * k; // waterline ends in y'
        v[7] = y1 - y0;
        v[8] = (y1 * y1 * y1 - y0 * y0 * y0) / 3;
        v[9] = s + B / 2 * sh;
        v[10] = -v[9] * v[9] / 2;
        return v;
    };
    std::vector<std::vector<double>> st;
    for (double x : X)
        st.push_back(values(sink + x * std::sin(t)));
    // Integral of v x^p over the hull, v linear between stations.
    auto integral = [&](int i, int p) {
        double sum = 0;
        for (size_t n = 1; n < X.size(); ++n) {
            const double a = X[n - 1], b = X[n], m = (a + b) / 2;
            const double va = st[n - 1][i], vb = st[n][i];
            sum += (b - a) / 6 * (va * std::pow(a, p) + 4 * (va + vb) / 2 * std::pow(m, p) + vb * std::pow(b, p));
        }
        return sum;
    };
    const double V = integral(1, 0), LCB = integral(1, 1) / V, Aw = integral(7, 0), LCF = integral(7, 1) / Aw;
    const double VCB = integral(3, 0) / V, KGw = zcg - sink - std::sin(t) * LCB;
    const Calc run = calc(f, stest::input(sink, trimDeg, heelDeg, zcg, 1.025));
    ASSERT_EQ(run.rc, 0);
    const double *r = run.r.slot;
    const double deepest = std::max(sink, sink + X.back() * std::sin(t));
    const struct {
        int slot;
        double want;
    } cases[] = {
        {KX_HYD_FWD_X, 0},
        {KX_HYD_AFT_X, 10},
        {KX_HYD_LWL, 10},
        {KX_HYD_BWL, B * c},
        {KX_HYD_DRAFT, deepest + B / 2 * sh},
        {KX_HYD_VOLUME, V},
        {KX_HYD_LCB, LCB},
        {KX_HYD_TCB, integral(2, 0) / V},
        {KX_HYD_VCB, VCB},
        {KX_HYD_WP_AREA, Aw},
        {KX_HYD_LCF, LCF},
        {KX_HYD_WETTED, integral(4, 0)},
        {KX_HYD_WS_X, integral(4, 1) / integral(4, 0)},
        {KX_HYD_WS_Z, integral(6, 0) / integral(4, 0)},
        {KX_HYD_GMT, integral(8, 0) / V - KGw + VCB},
        {KX_HYD_GML, (integral(7, 2) - Aw * LCF * LCF) / V - KGw + VCB},
        {KX_HYD_LP_AREA, integral(9, 0)},
        {KX_HYD_LP_X, integral(9, 1) / integral(9, 0)},
        {KX_HYD_LP_Z, integral(10, 0) / integral(9, 0)},
    };
    for (const auto &cs : cases)
        EXPECT_NEAR(r[cs.slot], cs.want, 2e-5 * std::max(1.0, std::fabs(cs.want))) << cs.slot;
}

} // namespace
