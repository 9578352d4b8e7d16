// Section integration: polygons cut at the waterplane, area moments, girth
// and waterline, and the integrals over the stations.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flotan/derived_values.h"
#include "flotan/integration.h"
#include "flotan/offsets.h"
#include "flotan/position.h"
#include "flotan_test_support.h"

using namespace flotan;
using namespace flotan::testing;

namespace {

// Relative tolerance of values summed in single precision.
constexpr float kRel = 2e-6f;

} // namespace

TEST(SectionIntegration, UprightRectangleSection) {
    // File points (0, 0), (1, 0), (1, 2), (0, 2), waterplane at height 1,
    // side 0 polygon: last point, then the points in order.
    std::vector<Module1::SectionRow> poly = {
        {0, 2, 0, 1}, {0, 0, 0, -1}, {1, 0, 1, -1}, {1, 2, 1, 1}, {0, 2, 0, 1}};
    poly.resize(9);
    int last = 4;
    Module1::CutSectionAtWaterplane(last, poly);
    ASSERT_EQ(last, 4); // two crossings, two rows above dropped, closed again
    const auto am = Module1::SectionAreaMoments(last, poly);
    EXPECT_FLOAT_EQ(am.A, 1.0f);
    EXPECT_FLOAT_EQ(am.Ay, 0.5f);
    EXPECT_FLOAT_EQ(am.Az, 0.5f);
    Module1::WaterlineExtremes wl;
    const auto gw = Module1::SectionGirthAndWaterline(last, poly, wl);
    EXPECT_FLOAT_EQ(gw.b, 1.0f);
    EXPECT_FLOAT_EQ(gw.g, 2.0f); // bottom and side; the centre-plane edge is not wetted
    EXPECT_FLOAT_EQ(gw.yy, 1.0f / 3.0f);
    EXPECT_TRUE(wl.Started);
    EXPECT_FLOAT_EQ(wl.Max - wl.Min, 1.0f);
}

TEST(SectionIntegration, TouchingTheWaterplaneAddsNoCrossing) {
    // A diamond whose lowest vertex lies exactly in the waterplane.
    std::vector<Module1::SectionRow> poly = {{0, 2, 0, 2}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 2, 0, 2}};
    poly.resize(7);
    int last = 3;
    Module1::CutSectionAtWaterplane(last, poly);
    EXPECT_EQ(last, 1); // the vertex, closed by itself
    EXPECT_FLOAT_EQ(Module1::SectionAreaMoments(last, poly).A, 0.0f);
}

TEST(SectionIntegration, BoxIntegrals) {
    ScratchDir dir;
    Hull h = LoadHull(WriteOffsetFile(dir.File("b.ofe"), BoxStations(10, 2, 2, 2)));
    PlaceAt(h, 1, 0, 0);
    const float *I = h.Integrals;
    EXPECT_NEAR(I[0], 20.0f, 20 * kRel);
    EXPECT_NEAR(I[4], 20.0f, 20 * kRel);
    EXPECT_NEAR(I[7], 20.0f / 3, 20 * kRel);
    EXPECT_NEAR(I[8], 40.0f, 40 * kRel);
    EXPECT_NEAR(I[12], 100.0f, 100 * kRel);
    EXPECT_NEAR(I[13], 2000.0f / 3, 2000 * kRel);
    EXPECT_NEAR(h.CB[0][0], 5.0f, 5 * kRel);
    EXPECT_NEAR(h.CB[1][0], 0.0f, 1e-6f);
    EXPECT_NEAR(h.CB[2][0], 0.5f, kRel);
    EXPECT_NEAR(h.CB[2][1], -0.5f, kRel);
    EXPECT_FLOAT_EQ(h.SectionArea[1], 2.0f);
    EXPECT_FLOAT_EQ(h.SectionGirth[2], 4.0f);
    EXPECT_FLOAT_EQ(h.SectionWidth[2], 2.0f);
    EXPECT_FLOAT_EQ(h.SectionDeltaX[1], 0.0f);
    EXPECT_FLOAT_EQ(h.SectionDeltaX[2], 10.0f);
    EXPECT_FLOAT_EQ(h.WLBeam, 2.0f);
    EXPECT_FLOAT_EQ(h.SectionZCenter[1], 0.5f);
    EXPECT_FLOAT_EQ(h.Displ, h.SpecWt * h.Volume);
}

// A skeg without thickness from z = 0 to 0.6 under a box bottom at 0.6,
// half-breadth 1, floating 1 deep: each side wets one face of the skeg
// (0.6), its half of the bottom (1) and its side up to the waterline
// (0.4); the cut between the two halves is not wetted.
TEST(SectionIntegration, SkegWithoutThicknessWetsOneFaceASide) {
    ScratchDir dir;
    std::vector<TestStation> st(2);
    for (int i = 0; i < 2; ++i) {
        st[i].x = 10.0 * i;
        st[i].points = {{0, 0}, {0, 0.3}, {0, 0.6}, {1, 0.6}, {1, 2}, {0, 2}};
    }
    Hull h = LoadHull(WriteOffsetFile(dir.File("s.ofe"), st));
    PlaceAt(h, 1, 0, 0);
    EXPECT_NEAR(h.SectionGirth[1], 4.0f, 4 * kRel);
    EXPECT_NEAR(h.SectionArea[1], 0.8f, kRel);
    // Wetted surface centre: skeg faces at z 0.3, bottom at 0.6, sides at
    // 0.8: (1.2 0.3 + 2 0.6 + 0.8 0.8) / 4.
    EXPECT_NEAR(h.CWS[2], (1.2 * 0.3 + 2 * 0.6 + 0.8 * 0.8) / 4, 4 * kRel);
}

TEST(SectionIntegration, WhollyAboveOrBelowTheWaterplane) {
    ScratchDir dir;
    Hull h = LoadHull(WriteOffsetFile(dir.File("b.ofe"), BoxStations(10, 2, 2, 3)));
    PlaceAt(h, -0.5f, 0, 0);
    EXPECT_FLOAT_EQ(h.Volume, 0.0f);
    EXPECT_FLOAT_EQ(h.SectionArea[2], 0.0f);
    PlaceAt(h, 3, 0, 0); // deck 1 below the waterplane
    EXPECT_NEAR(h.Volume, 40.0f, 40 * kRel);
    EXPECT_FLOAT_EQ(h.SectionWidth[2], 0.0f);
    EXPECT_FLOAT_EQ(h.Integrals[4], 0.0f);
    EXPECT_FLOAT_EQ(h.SectionGirth[2], 8.0f); // bottom, sides and deck
}

TEST(SectionIntegration, HeeledAndTrimmedBoxAgainstClosedForms) {
    ScratchDir dir;
    Hull h = LoadHull(WriteOffsetFile(dir.File("b.ofe"), BoxStations(10, 2, 2, 3)));
    // Heel: the waterline z = (S - y sin p) / cos p stays between bottom and
    // deck, so the section area is 2S / cos p and its y moment
    // -(2/3) tan p.
    const double S = 1, p = 12 * M_PI / 180;
    PlaceAt(h, 1, 0, 12);
    EXPECT_NEAR(h.SectionArea[2], 2 * S / std::cos(p), 4 * kRel);
    EXPECT_NEAR(h.SectionYCenter[2] * h.SectionArea[2], -(2.0 / 3) * std::tan(p), 4 * kRel);
    EXPECT_NEAR(h.Volume, 10 * 2 * S / std::cos(p), 40 * kRel);
    // Trim: the waterline z = (S - x sin t) / cos t along the box.
    const double t = -4 * M_PI / 180; // Trim -4 lowers the high-x end
    PlaceAt(h, 1, -4, 0);
    const double vol = 2 * (S * 10 - std::sin(t) * 50) / std::cos(t);
    EXPECT_NEAR(h.Volume, vol, vol * 4 * kRel);
}

TEST(SectionIntegration, FixedPositionMakesTheLastGoodPosition) {
    ScratchDir dir;
    Hull h = LoadHull(WriteOffsetFile(dir.File("b.ofe"), BoxStations(10, 2, 2, 3)));
    PlaceAt(h, 1.25f, 2, 3);
    EXPECT_FLOAT_EQ(h.LastGoodSink, 1.25f);
    EXPECT_FLOAT_EQ(h.LastGoodTrim, 2.0f);
    EXPECT_FLOAT_EQ(h.LastGoodHeel, 3.0f);
    h.SinkFree = true;
    h.Sink = 0.5f;
    Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
    Module1::ComputeHydrostatics(h);
    EXPECT_FLOAT_EQ(h.LastGoodSink, 1.25f);
}

TEST(SectionIntegration, HeeledAndTrimmedWigleyAgainstReference) {
    // Reference by direct integration over the hull surface, computed now by
    // support/wigley_reference.py (numpy): L 100, B 10, T 6.25 with the deck
    // at the design waterline, sink 5, trim 1, heel 10. Fails without
    // python3 or numpy.
    double V = 0, xb = 0, yb = 0, zb = 0;
    const std::string cmd = "/usr/bin/python3 " FLOTAN_TEST_SUPPORT_DIR "/wigley_reference.py 1000";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr) << cmd;
    char line[256] = {};
    const bool got = std::fgets(line, sizeof line, p) != nullptr;
    const int status = pclose(p);
    ASSERT_TRUE(got && status == 0) << cmd << " failed (python3 with numpy is needed)";
    ASSERT_EQ(std::sscanf(line, "V=%lf xb=%lf yb=%lf zb=%lf", &V, &xb, &yb, &zb), 4) << line;
    ScratchDir dir;
    Hull h = LoadHull(WriteOffsetFile(dir.File("w.ofe"), WigleyStations(100, 10, 6.25, 101, 52)));
    PlaceAt(h, 5, 1, 10);
    // Stations 1 apart and points 1/50 of the draft apart: trapezoid errors
    // of about 1e-4 of the volume each way (see the upright Wigley test).
    EXPECT_NEAR(h.Volume, V, V * 2.5e-4);
    EXPECT_NEAR(h.CB[0][0], xb, 100 * 2e-5); // of the length

    EXPECT_NEAR(h.CB[1][0], yb, 10 * 1e-4);
    EXPECT_NEAR(h.CB[2][0], zb, 6.25 * 1e-4);
}

// A horizontal circular cylinder (radius 1, length 10, keel at 0) at three
// drafts against the circular segment: volume L R^2 (t - sin t cos t), the
// centre of buoyancy at R - 4 R sin^3 t / (3 (2t - sin 2t)) above the keel,
// waterplane L 2R sin t with its second moment L (2R sin t)^3 / 12, wetted
// girth 2 R t, where cos t = (R - T) / R. 181 points a half section: the
// polygon is within a few parts in ten thousand of the circle.
TEST(SectionIntegration, CircularCylinderAgainstTheSegment) {
    ScratchDir dir;
    const double R = 1, L = 10;
    Hull h = LoadHull(WriteOffsetFile(dir.File("cylinder.ofe"), CylinderStations(R, L, 5, 181)));
    for (double T : {0.3, 1.0, 1.7}) {
        SCOPED_TRACE(T);
        PlaceAt(h, static_cast<float>(T), 0, 0);
        const double t = std::acos((R - T) / R);
        const double area = R * R * (t - std::sin(t) * std::cos(t));
        const double kb = R - 4 * R * std::pow(std::sin(t), 3) / (3 * (2 * t - std::sin(2 * t)));
        const double b = 2 * R * std::sin(t);
        EXPECT_NEAR(h.Volume, L * area, 5e-4 * L * area);
        EXPECT_NEAR(h.CB[2][0], kb, 5e-4);
        EXPECT_NEAR(h.Integrals[4], L * b, 5e-4 * L * b);
        EXPECT_NEAR(h.Integrals[7], L * b * b * b / 12, 1e-3 * L * b * b * b / 12);
        EXPECT_NEAR(h.Integrals[8], L * 2 * R * t, 5e-4 * L * 2 * R * t);
    }
}

// Every integral of the section integration, and the centres and moments
// derived from them, on a hull that is no box (pointed ends, round bilge
// and flare, stations unevenly spaced with different point counts),
// heeled and trimmed, against an independent integration of the same
// offsets (support/section_reference.py: each half section clipped at the
// inclined waterplane, waterline chords found along it, Simpson along x
// for the waterplane's x moments). A wrong power of cos(trim), a waterline
// width measured in hull y, a girth that counts the waterline or leaves
// out the ends, or moments taken at the position instead of in hull axes
// would all show. Fails without python3.
//
// The same hull with open decks (no point back on the centre plane at the
// deck: each station closed by the straight edge from its deck edge to its
// keel, and the mirrored side by the mirror of that edge) is measured as
// that closed figure; the mirrored side closed from the unmirrored first
// point, or with the last point unmirrored, gives 62.11 m3 for 66.11 at
// heel 15, and upright at trim 4 a waterplane of 64.5 m2 for 37.7 with a y
// moment of -38.4 for 0.
TEST(SectionIntegration, FlaredPointedHullHeeledAndTrimmedAgainstAnIndependentIntegration) {
    ScratchDir dir;
    const double L = 24, B = 6, D = 3;
    std::vector<TestStation> openDecks = FlaredHullStations(L, B, D);
    for (size_t i = 1; i + 1 < openDecks.size(); ++i) openDecks[i].points.pop_back();
    const struct {
        float sink, trim, heel;
    } positions[] = {{1.4f, -2.5f, 15.0f}, {1.1f, 3.0f, -28.0f}, {1.6f, 0.0f, 40.0f}, {1.3f, 4.0f, 0.0f}};
    for (int deck = 0; deck < 2; ++deck)
    for (const auto &p : positions) {
        SCOPED_TRACE(::testing::Message() << (deck ? "open decks" : "closed decks") << " sink " << p.sink << " trim "
                                          << p.trim << " heel " << p.heel);
        const std::string path = WriteOffsetFile(dir.File(deck ? "open.ofe" : "flared.ofe"),
                                                 deck ? openDecks : FlaredHullStations(L, B, D));
        Hull h = LoadHull(path);
        ASSERT_EQ(h.StationCount, 17);
        PlaceAt(h, p.sink, p.trim, p.heel);
        const auto r = ReferenceIntegration(path, p.sink, p.trim, p.heel);
        ASSERT_FALSE(r.empty());
        const double V = r.at("I0"), Awp = r.at("I4"), S = r.at("I8");
        ASSERT_GT(V, 5.0);
        // Each integral to a few parts in a million of its own scale: a
        // volume, a moment of it over the length, breadth or depth, and
        // the like for the waterplane and the wetted surface.
        const double scale[14] = {V,           V * L,         V * B,         V * D,
                                  Awp,         Awp * B,       Awp * D,       Awp * B * B,
                                  S,           S * L,         S * B,         S * D,
                                  Awp * L,     Awp * L * L};
        for (int i = 0; i < 14; ++i)
            EXPECT_NEAR(h.Integrals[i], r.at("I" + std::to_string(i)), 1e-5 * scale[i]) << "Integrals(" << i << ")";
        EXPECT_NEAR(h.Volume, V, 1e-5 * V);
        const char *axes[3] = {"x", "y", "z"};
        const double size[3] = {L, B, D};
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(h.CB[a][0], r.at(std::string("CB") + axes[a]), 1e-5 * size[a]) << "CB " << axes[a];
            EXPECT_NEAR(h.CB[a][1], r.at(std::string("CBp") + axes[a]), 1e-5 * size[a]) << "CB' " << axes[a];
            EXPECT_NEAR(h.CWS[a], r.at(std::string("CWS") + axes[a]), 1e-5 * size[a]) << "CWS " << axes[a];
            EXPECT_NEAR(h.CF[a], r.at(std::string("CF") + axes[a]), 1e-5 * size[a]) << "CF " << axes[a];
        }
        EXPECT_NEAR(h.WPArea, Awp, 1e-5 * Awp);
        EXPECT_NEAR(h.WSArea, S, 1e-5 * S);
        EXPECT_NEAR(h.InertiaMomT, r.at("IT"), 1e-5 * Awp * B * B);
        EXPECT_NEAR(h.InertiaMomL, r.at("IL"), 2e-5 * Awp * L * L);
        EXPECT_NEAR(h.MaxSectionArea, r.at("MaxArea"), 1e-5 * B * D);
    }
}

// With the trim given (not free) the integration puts the centre of
// gravity's x where it stands over the centre of buoyancy at the position:
// on the heeled, trimmed flared hull with the centre of gravity off the
// centre line and high, its moved x equals the moved x of the centre of
// buoyancy found independently, while its y and z stay as entered. Taking
// CG x = CB x in hull axes, or moving the centre of gravity without its y
// and z, would leave it off that vertical.
TEST(SectionIntegration, CentreOfGravityFollowsBuoyancyAtATrim) {
    ScratchDir dir;
    const std::string path = WriteOffsetFile(dir.File("flared.ofe"), FlaredHullStations());
    const struct {
        float sink, trim, heel, yg, zg;
    } cases[] = {{1.3f, 3.0f, 12.0f, 0.4f, 2.2f}, {1.5f, -4.0f, -20.0f, -0.6f, 3.1f}, {1.2f, 2.0f, 0.0f, 0.0f, 1.0f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "trim " << c.trim << " heel " << c.heel);
        Hull h = LoadHull(path);
        h.TrimFree = false;
        h.CG[0][0] = 5.0f; // replaced
        h.CG[1][0] = c.yg;
        h.CG[2][0] = c.zg;
        PlaceAt(h, c.sink, c.trim, c.heel);
        const auto r = ReferenceIntegration(path, c.sink, c.trim, c.heel);
        ASSERT_FALSE(r.empty());
        const MovedPoint g = MoveToPosition(h.CG[0][0], c.yg, c.zg, c.sink, c.trim, c.heel);
        EXPECT_NEAR(g.x, r.at("CBpx"), 1e-5 * 24);
        EXPECT_FLOAT_EQ(h.CG[1][0], c.yg);
        EXPECT_FLOAT_EQ(h.CG[2][0], c.zg);
        // Column 1 is the moved point.
        EXPECT_NEAR(h.CG[0][1], g.x, 1e-5 * 24);
        EXPECT_NEAR(h.CG[1][1], g.y, 1e-5 * 6);
        EXPECT_NEAR(h.CG[2][1], g.z, 1e-5 * 3);
    }
}

// A station whose ends lie off the centre plane is closed on each side by
// the straight edge between its ends: the hull is that closed figure and
// its mirror image. Expected values by hand and by the shoelace formula
// (the half figure and its mirror clipped at the waterplane, in python;
// the heeled area also by counting a fine grid with numpy):
// - stations (y, z) = (0.3, 0), (1, 0), (1, 2), 10 apart, upright at sink
//   1.5: each side a triangle cut to width 0.7 - 0.35 z, area 0.65625,
//   centroid z 0.6; the waterline from y = 0.825 to 1; the wetted girth the
//   bottom 0.7, the side 1.5 and the closing edge up to (0.825, 1.5);
// - stations (0, 0), (1, 0), (1, 2) at sink 1 heeled 10 degrees: immersed
//   area 1.5112690, its y centre -0.0674432 (+0.0674432 heeled -10).
// Closing the mirrored side across the centre plane from the unmirrored
// first point gives 1.875 and y -0.090 for the first, and taking the last
// point unmirrored for the mirrored side 1.4272 for the second. Metres
// and the millimetre twin alike.
TEST(SectionIntegration, StationsEndingOffTheCentrePlaneAreOneFigureAndItsMirror) {
    ScratchDir dir;
    for (double s : {1.0, 1000.0}) {
        SCOPED_TRACE(::testing::Message() << "scale " << s);
        auto stations = [&](std::vector<std::pair<double, double>> pts) {
            std::vector<TestStation> st(2);
            for (int i = 0; i < 2; ++i) {
                st[size_t(i)].x = 10 * s * i;
                for (auto p : pts) st[size_t(i)].points.push_back({p.first * s, p.second * s});
            }
            return st;
        };
        Hull a = LoadHull(WriteOffsetFile(dir.File("a.ofe"), stations({{0.3, 0}, {1, 0}, {1, 2}})));
        PlaceAt(a, float(1.5 * s), 0, 0);
        Module1::ComputeCentroids(a);
        const double s2 = s * s, s3 = s2 * s;
        EXPECT_NEAR(a.Volume, 10 * 2 * 0.65625 * s3, 1e-6 * 13.125 * s3);
        EXPECT_NEAR(a.CB[1][0], 0.0, 1e-6 * s);
        EXPECT_NEAR(a.CB[2][0], 0.6 * s, 1e-6 * s);
        for (int k = 1; k <= 2; ++k) {
            EXPECT_NEAR(a.SectionArea[k], 2 * 0.65625 * s2, 1e-6 * s2);
            EXPECT_NEAR(a.SectionYCenter[k], 0.0, 1e-6 * s);
            EXPECT_NEAR(a.SectionWidth[k], 0.35 * s, 1e-6 * s);
            EXPECT_NEAR(a.SectionGirth[k], 2 * (0.7 + 1.5 + std::hypot(0.525, 1.5)) * s, 1e-6 * 8 * s);
        }
        EXPECT_NEAR(a.WPArea, 3.5 * s2, 1e-6 * 3.5 * s2);
        EXPECT_NEAR(a.CF[1], 0.0, 1e-6 * s);
        EXPECT_NEAR(a.WLBeam, 2 * s, 1e-6 * s);
        EXPECT_NEAR(a.InertiaMomT, 10 * 2 * (1 - 0.825 * 0.825 * 0.825) / 3 * s2 * s2, 1e-6 * 3 * s2 * s2);

        const std::string open = WriteOffsetFile(dir.File("t.ofe"), stations({{0, 0}, {1, 0}, {1, 2}}));
        for (float heel : {0.0f, 10.0f, -10.0f}) {
            SCOPED_TRACE(::testing::Message() << "heel " << heel);
            Hull t = LoadHull(open);
            PlaceAt(t, float(s), 0, heel);
            const double area = heel == 0 ? 1.5 : 1.5112690;
            const double yc = heel == 0 ? 0.0 : (heel > 0 ? -0.0674432 : 0.0674432);
            for (int k = 1; k <= 2; ++k) {
                EXPECT_NEAR(t.SectionArea[k], area * s2, 1e-6 * s2);
                EXPECT_NEAR(t.SectionYCenter[k], yc * s, 1e-6 * s);
            }
            EXPECT_NEAR(t.Volume, 10 * area * s3, 1e-5 * s3);
            EXPECT_NEAR(t.CB[1][0], yc * s, 1e-6 * s);
        }
    }
}

// The offset file holds four decimals, so the modelling program may write a
// station's first or last point a unit of the last place off the centre
// plane. Such a station is joined to its mirror as one on the plane: its
// volume, wetted surface and their centres move by no more than the
// whisker's own sliver, and the file opens without the warning for stations
// closed off the plane. Taken on an exact 0, a box station starting 1e-6 off
// it had its closing edge (the join of the two halves) counted as wetted
// skin: 60 for a wetted surface of 40 upright, and a stem station whose foot
// is a whisker off had its own height added. Boxes and a pointed end, the
// whisker at the first or the last point, heeled both ways, in metres and in
// millimetres.
TEST(SectionIntegration, EndsAWhiskerOffTheCentrePlaneJoinTheMirrorAsOnIt) {
    ScratchDir dir;
    struct Hulls {
        const char *name;
        int where; // the point of every station moved by the whisker (-1: last)
        double sink;
        std::vector<TestStation> (*stations)();
    };
    const Hulls hulls[] = {
        {"box, first point", 0, 1.0, [] { return BoxStations(10, 2, 2, 2); }},
        {"box, last point", -1, 1.0, [] { return BoxStations(10, 2, 2, 2); }},
        {"stem foot", 0, 0.7,
         [] {
             std::vector<TestStation> st(4);
             st[0] = {0, {{0, 0.4}, {0, 0.6}, {0, 1.2}, {0, 2.0}, {0, 3.0}}};
             for (int i = 1; i < 4; ++i) st[size_t(i)] = {4.0 * i - 2, {{0, 0}, {1, 0}, {1, 3}, {0, 3}}};
             return st;
         }},
    };
    for (const Hulls &hull : hulls)
        for (double s : {1.0, 1000.0})
            for (float heel : {0.0f, 8.0f, -8.0f}) {
                Hull exact;
                for (double eps : {0.0, 1e-6, 1e-4, -1e-4}) {
                    SCOPED_TRACE(::testing::Message() << hull.name << " scale " << s << " heel " << heel << " eps " << eps);
                    std::vector<TestStation> st = hull.stations();
                    for (TestStation &t : st) {
                        t.x *= s;
                        for (auto &p : t.points) p = {p.first * s, p.second * s};
                    }
                    for (TestStation &t : st)
                        if (t.x == 0 || hull.where == -1)
                            (hull.where == -1 ? t.points.back() : t.points[size_t(hull.where)]).first += eps * s;
                    Hull h;
                    RecordingHost host;
                    ASSERT_TRUE(ReadOffsetFile(h, host, WriteOffsetFile(dir.File("w.ofe"), st)));
                    EXPECT_TRUE(host.messages.empty()) << host.messages[0].text;
                    PlaceAt(h, float(hull.sink * s), 0, heel);
                    if (eps == 0) {
                        exact = h;
                        continue;
                    }
                    // The sliver: eps wide, at most 3 high, over at most 10.
                    const double sliver = 30 * std::fabs(eps) * s * s * s;
                    EXPECT_NEAR(h.Volume, exact.Volume, sliver + 1e-6 * exact.Volume);
                    EXPECT_NEAR(h.WSArea, exact.WSArea, 20 * std::fabs(eps) * s * s + 1e-6 * exact.WSArea);
                    for (int a = 0; a < 3; ++a) {
                        EXPECT_NEAR(h.CWS[a], exact.CWS[a], (1e-6 + 10 * std::fabs(eps)) * s) << "CWS " << a;
                        EXPECT_NEAR(h.CB[a][0], exact.CB[a][0], (1e-6 + 10 * std::fabs(eps)) * s) << "CB " << a;
                    }
                    for (int k = 1; k <= h.StationCount; ++k)
                        EXPECT_NEAR(h.SectionGirth[k], exact.SectionGirth[k], 4 * std::fabs(eps) * s + 1e-6 * s)
                            << "station " << k;
                }
            }
}
