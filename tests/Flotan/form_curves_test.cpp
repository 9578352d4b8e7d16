// Curves of form: the series of sinks, the values of a box against closed
// forms, the Bonjean table, and the scaling of the graph's curves.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "flotan/number_text.h"
#include "flotan/series.h"
#include "flotan_test_support.h"

using namespace flotan;
using namespace flotan::testing;

namespace {

// A box 10 long and 2 wide with its bottom at z = bottom and its deck at
// z = deck.
Hull Box(ScratchDir &dir, double bottom, double deck) {
    Hull h = LoadBox(dir, 10, 2, deck - bottom, 3, bottom);
    h.SinkFree = false;
    h.TrimFree = true;
    h.SpecWt = 1; // units: the defaults, m and MT
    return h;
}

} // namespace

TEST(FormCurves, SeriesOfSinks) {
    EXPECT_EQ(Module1::SeriesSteps(0, 10, 3), 5);
    EXPECT_EQ(Module1::SeriesSteps(10, 0, 2.5f), 5);
    EXPECT_EQ(Module1::SeriesSteps(0, 180, 5), 37);
    EXPECT_EQ(Module1::SeriesSteps(0, 180, 7), 27);
    EXPECT_EQ(Module1::SeriesSteps(0, 0.3f, 0.1f), 4);
    EXPECT_EQ(Module1::SeriesSteps(0, 180, 0), -1);
    EXPECT_EQ(Module1::SeriesSteps(0, 180, 0.001f), -1); // 180001 steps
    ScratchDir dir;
    for (auto [first, last, inc, sinks] :
         {std::tuple{0.0f, 10.0f, 3.0f, std::vector<float>{0, 3, 6, 9, 10}},
          std::tuple{10.0f, 0.0f, 2.5f, std::vector<float>{10, 7.5f, 5, 2.5f, 0}}}) {
        Hull h = Box(dir, 0, 12);
        h.FirstSink = first;
        h.LastSink = last;
        h.SinkIncrement = inc;
        RecordingHost host;
        FormCurvesResult res;
        ASSERT_TRUE(Module1::ComputeFormCurves(h, host, &res));
        ASSERT_EQ(res.Steps, 5);
        for (int k = 0; k < 5; ++k)
            EXPECT_FLOAT_EQ(res.Rows[k][FcSink], sinks[k]);
        EXPECT_FLOAT_EQ(h.Sink, last);
        EXPECT_EQ(host.progressCaptions.back(), "Calculating curves of form");
        EXPECT_EQ(host.progressMax, 5);
        EXPECT_EQ(host.lastProgress, 5);
        EXPECT_EQ(host.progressHidden, 1);
        EXPECT_EQ(host.formCurvesShown, 1);
    }
}

TEST(FormCurves, BoxValuesAndTables) {
    ScratchDir dir;
    Hull h = Box(dir, 0, 3);
    h.CG[0][0] = 5;
    h.CG[2][0] = 0.25f;
    h.FirstSink = 0.5f;
    h.LastSink = 2.5f;
    h.SinkIncrement = 0.5f;
    RecordingHost host;
    FormCurvesResult res;
    ASSERT_TRUE(Module1::ComputeFormCurves(h, host, &res));
    ASSERT_EQ(res.Steps, 5);
    for (const auto &r : res.Rows) {
        const double T = r[FcSink];
        EXPECT_FLOAT_EQ(r[FcDraft], T);
        EXPECT_NEAR(r[FcDispl], 20 * T, 20 * T * 2e-6);
        EXPECT_NEAR(r[FcXCB], 5, 1e-5);
        EXPECT_NEAR(r[FcZCB], T / 2, 1e-5);
        EXPECT_NEAR(r[FcWPArea], 20, 1e-4);
        EXPECT_NEAR(r[FcGMT], T / 2 + 4 / (12 * T) - 0.25, 1e-5);
        for (int c = FcCWP; c <= FcCM; ++c)
            EXPECT_NEAR(r[c], 1, 1e-5);
    }
    const ResultTable &b = res.Bonjean;
    ASSERT_EQ(b.Rows, 6);
    ASSERT_EQ(b.Cols, 5);
    EXPECT_EQ(b.Cell(0, 0), "ZWL (m)");
    EXPECT_EQ(b.Cell(0, 1), "Draft (m)");
    EXPECT_EQ(b.Cell(0, 2), "Sta.1");
    EXPECT_EQ(b.Cell(0, 4), "Sta.3");
    EXPECT_EQ(b.Cell(5, 3), "        5.000"); // 2 wide, 2.5 deep
    EXPECT_EQ(b.ColWidth[0], 10 * 120 + 60);
    EXPECT_EQ(b.ColWidth[2], 13 * 120 + 60);
    const ResultTable &f = res.FormTable;
    ASSERT_EQ(f.Cols, 14);
    EXPECT_EQ(f.Cell(0, 2), "Displ't (MT)");
    EXPECT_EQ(f.Cell(0, 5), "W.S. (m^2)");
    EXPECT_EQ(f.Cell(0, 13), "CM");
    EXPECT_EQ(f.Cell(1, 2), "       10.000");
    EXPECT_EQ(f.Height, 6 * (240 + 45) + 270);
}

TEST(FormCurves, GraphScalesAndLabels) {
    ScratchDir dir;
    // Displacement 0 to 12,345: unit 2,000. Bottom at -2.2: ZCB from -1.1 to
    // -0.3, a negative curve with unit 0.2 and offset 6.
    Hull h = Box(dir, -2.2, 2.5);
    h.SpecWt = 12345.0f / 76; // 20 m^2 a metre of draft, 3.8 deep at the last
    h.WeightUnit = "lb";
    h.FirstSink = 0;
    h.LastSink = 1.6f;
    h.SinkIncrement = 0.4f;
    RecordingHost host;
    FormCurvesResult res;
    ASSERT_TRUE(Module1::ComputeFormCurves(h, host, &res));
    ASSERT_EQ(res.Steps, 5);
    EXPECT_EQ(res.GraphLabel[0], " Displ't: 1 unit = 2000 lb");
    EXPECT_EQ(res.GraphLabel[2], " ZCB: 1 unit = 0.2 m ( ZCB = 0 @ X = 6)");
    EXPECT_EQ(res.GraphLabel[8], " CWP: 1 unit = 0.2 ");
    const GraphData &g = res.Graph;
    ASSERT_EQ(g.Sets.size(), 12u);
    EXPECT_EQ(g.Sets[0].Legend, "Displ't");
    EXPECT_NEAR(g.Sets[0].Points[4].X, 12345.0 / 2000, 1e-3);
    EXPECT_NEAR(g.Sets[2].Points[0].X, -1.1 / 0.2 + 6, 1e-3);
    EXPECT_TRUE(g.FixedYRange);
    EXPECT_NEAR(g.YMin, 2.2, 1e-9);
    EXPECT_NEAR(g.YMax, 3.8, 1e-9);
    EXPECT_EQ(g.YTicks, 5);
}

// A box 20 long from x = -19 to 1, 2 wide, its centre of gravity 1.23
// above the keel, at drafts 0.195, 0.595 and 0.995. XCB and XCF are -9 at
// every draft: largest and smallest alike, so the curve counts as plain, of
// span 9 and unit 1 (q = 90), with no offset. GMT = T/2 + 1/(3T) - 1.23
// runs from 0.577 down to -0.397 (the table's three decimals): a mixed
// curve of span 0.974, unit 0.1 (q = 98), 9.74 units wide, more than 9.5,
// so its zero is put at its own place, 3.97 units.
TEST(FormCurves, GraphScalesOfLargeAndMixedCurves) {
    ScratchDir dir;
    std::vector<TestStation> st = BoxStations(20, 2, 3, 3);
    for (TestStation &s : st) s.x -= 19;
    Hull h = LoadHull(WriteOffsetFile(dir.File("n.ofe"), st));
    h.SinkFree = false;
    h.TrimFree = true;
    h.SpecWt = 1;
    h.CG[0][0] = -9;
    h.CG[2][0] = 1.23f;
    h.FirstSink = 0.195f;
    h.LastSink = 0.995f;
    h.SinkIncrement = 0.4f;
    RecordingHost host;
    FormCurvesResult res;
    ASSERT_TRUE(Module1::ComputeFormCurves(h, host, &res));
    ASSERT_EQ(res.Steps, 3);
    EXPECT_EQ(res.GraphLabel[1], " XCB: 1 unit = 1 m");
    EXPECT_EQ(res.GraphLabel[5], " XCF: 1 unit = 1 m");
    EXPECT_EQ(res.GraphLabel[6], " GMT: 1 unit = 0.1 m ( GMT = 0 @ X = 3.97)");
    EXPECT_NEAR(res.Graph.Sets[1].Points[0].X, -9, 1e-6);
    EXPECT_NEAR(res.Graph.Sets[6].Points[2].X, -0.397 / 0.1 + 3.97, 1e-6);

    // The multiplier of the unit over spans at the ends of its ranges: the
    // displacement runs from 0 to 40 times the specific weight (a draft of
    // 2), so spans of 2000, 2050, 2100, 4000, 4100, 5000 and 5100 (q = 20,
    // 21 for 20.5, 21, 40, 41, 50, 51) take the units 200, 400, 400, 400,
    // 500, 500 and 1000.
    for (auto [specWt, unit] : {std::pair{50.0f, "200"}, {51.25f, "400"}, {52.5f, "400"}, {100.0f, "400"},
                                {102.5f, "500"}, {125.0f, "500"}, {127.5f, "1000"}}) {
        Hull b = Box(dir, 0, 3);
        b.SpecWt = specWt;
        b.WeightUnit = "lb";
        b.FirstSink = 0;
        b.LastSink = 2;
        b.SinkIncrement = 1;
        FormCurvesResult whole;
        ASSERT_TRUE(Module1::ComputeFormCurves(b, host, &whole));
        EXPECT_EQ(whole.GraphLabel[0], std::string(" Displ't: 1 unit = ") + unit + " lb") << specWt;
    }
}

TEST(FormCurves, RefusedIncrement) {
    ScratchDir dir;
    Hull h = Box(dir, 0, 3);
    h.FirstSink = 0;
    h.LastSink = 3;
    h.SinkIncrement = -1;
    RecordingHost host;
    EXPECT_FALSE(Module1::ComputeFormCurves(h, host));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Increment is too small. Please enter a value greater than 1E-08.");
    EXPECT_EQ(host.formCurvesShown, 0);
}

// A series whose Bonjean table (a column a station) would not fit in memory
// is refused before anything is computed, naming the least increment that
// fits; that increment is then accepted.
TEST(FormCurves, SeriesBeyondItsTableIsRefused) {
    ScratchDir dir;
    Hull h = LoadBox(dir, 10, 2, 3, 1000);
    h.FirstSink = 3;
    h.LastSink = 0;
    h.SinkIncrement = 3.0f / 2000; // 2001 sinks of 1002 columns
    RecordingHost host;
    EXPECT_FALSE(Module1::ComputeFormCurves(h, host));
    ASSERT_EQ(host.messages.size(), 1u);
    const std::string prefix = texts::IncrementTooSmall;
    ASSERT_EQ(host.messages[0].text.rfind(prefix, 0), 0u) << host.messages[0].text;
    const double least = std::stod(host.messages[0].text.substr(prefix.size()));
    const long long rows = Module1::kMaxSeriesCells / 1002;
    EXPECT_NEAR(least, 3.0 / (rows - 2), 1e-6);
    EXPECT_EQ(host.progressMax, -1); // nothing computed
    EXPECT_EQ(host.formCurvesShown, 0);

    h.SinkIncrement = static_cast<float>(least) * 1.0001f;
    host.messages.clear();
    FormCurvesResult res;
    ASSERT_TRUE(Module1::ComputeFormCurves(h, host, &res)) << host.messages[0].text;
    EXPECT_LE(static_cast<long long>(res.Bonjean.Rows) * res.Bonjean.Cols, Module1::kMaxSeriesCells);
    EXPECT_EQ(host.formCurvesShown, 1);
}

// The least increment named when a series is refused is written with seven
// digits; every increment typed above the number written must be accepted,
// also where the exact bound lies between that number and its next seven
// digit neighbour (0 to 3.7 by a 16-bit count: 3.7 / 32766 = 0.000112921...).
TEST(FormCurves, EveryIncrementAboveTheNamedLeastIsAccepted) {
    struct Case {
        float first, last;
        int columns;
    } cases[] = {
        {0, 3.7f, 13}, {0, 4, 13}, {-1.3f, 2.9f, 13}, {0, 180, 17}, {-180, 180, 17}, {3, 0, 1002}, {0, 7.3f, 40001},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << " to " << c.last << ", " << c.columns << " columns");
        float least = 0;
        ASSERT_EQ(Module1::SeriesStepsWithin(c.first, c.last, 1e-7f, c.columns, least), -1);
        const std::string written = Module1::SettingsNumberText(least);
        const double stated = std::stod(written);
        // Just above the number written, as a user types it (read as a
        // double, held as a single).
        for (double above : {stated * (1 + 1e-9), std::nextafter(stated, 1.0)}) {
            float dummy = 0;
            EXPECT_GE(Module1::SeriesStepsWithin(c.first, c.last, static_cast<float>(above), c.columns, dummy), 0)
                << written << " then " << above;
        }
    }
}

namespace {

// A hull whose sections change shape along its length: at station x the
// half-breadth is a + b z (a = 1 - x / 20, b = x / 20; a box at x = 0, a
// flared section at x = 10), 2 deep, 41 stations. Section areas and
// waterline widths are linear in x, so XCB and XCF differ, the waterplane
// coefficient is not 1 and the sides are not vertical.
std::vector<TestStation> FlaredStations() {
    std::vector<TestStation> st;
    for (int i = 0; i <= 40; ++i) {
        const double x = 0.25 * i, a = 1 - 0.05 * x, b = 0.05 * x;
        st.push_back({x, {{0, 0}, {a, 0}, {a + 2 * b, 2}, {0, 2}}});
    }
    return st;
}

} // namespace

// Every column of the curves of form against the closed forms of that hull.
// The x-moment of the volume is exact for the area varying linearly between
// stations; the transverse second moment is summed by trapezoids over the
// stations (h = 0.25): for a cubic f the sum exceeds the integral by
// h^2 / 12 (f'(L) - f'(0)) exactly.
TEST(FormCurves, FlaredHullColumnsAgainstClosedForms) {
    ScratchDir dir;
    Hull h = LoadHull(WriteOffsetFile(dir.File("flared.ofe"), FlaredStations()));
    h.SinkFree = false;
    h.SpecWt = 1.025f;
    h.CG[0][0] = 5;
    h.CG[2][0] = 0.5f;
    h.FirstSink = 0.4f;
    h.LastSink = 1.6f;
    h.SinkIncrement = 0.4f;
    RecordingHost host;
    FormCurvesResult res;
    ASSERT_TRUE(Module1::ComputeFormCurves(h, host, &res));
    ASSERT_EQ(res.Steps, 4);
    const double L = 10, step = 0.25, KG = 0.5;
    for (int k = 0; k < 4; ++k) {
        const auto &r = res.Rows[size_t(k)];
        const double T = r[FcSink];
        SCOPED_TRACE(T);
        // Section area A = al + be x, waterline width w = 2 + ga x.
        const double al = 2 * T, be = 0.05 * T * T - 0.1 * T, ga = 0.1 * T - 0.1;
        const double V = al * L + be * L * L / 2;
        const double Mx = al * L * L / 2 + be * L * L * L / 3;
        const double Mz = T * T * L + (-0.05 * T * T + 0.1 / 3 * T * T * T) * L * L / 2;
        const double Awp = 2 * L + ga * L * L / 2;
        const double xcf = (L * L + ga * L * L * L / 3) / Awp;
        auto w = [&](double x) { return 2 + ga * x; };
        const double It = (std::pow(w(L), 4) - std::pow(w(0), 4)) / (48 * ga) +
                          step * step / 12 * (w(L) * w(L) - w(0) * w(0)) * ga / 4;
        const double Il = 2 * L * L * L / 3 + ga * L * L * L * L / 4 - Awp * xcf * xcf;
        const double u = 0.05 * L;
        const double ws =
            2 * (L - 0.025 * L * L) + 2 * T / 0.05 * 0.5 * (u * std::sqrt(1 + u * u) + std::asinh(u));
        const double beam = std::max(w(0), w(L)), maxA = std::max(al, al + be * L);
        const double zcb = Mz / V;
        EXPECT_NEAR(r[FcDraft], T, 1e-6);
        EXPECT_NEAR(r[FcDispl], 1.025 * V, V * 2e-6);
        EXPECT_NEAR(r[FcXCB], Mx / V, 1e-5);
        EXPECT_NEAR(r[FcZCB], zcb, 1e-5);
        EXPECT_NEAR(r[FcWSArea], ws, ws * 1e-5);
        EXPECT_NEAR(r[FcWPArea], Awp, Awp * 1e-6);
        EXPECT_NEAR(r[FcXCF], xcf, 1e-5);
        EXPECT_NEAR(r[FcGMT], It / V + zcb - KG, 1e-5);
        EXPECT_NEAR(r[FcGML], Il / V + zcb - KG, 1e-5);
        EXPECT_NEAR(r[FcCWP], Awp / (beam * L), 1e-6);
        EXPECT_NEAR(r[FcCP], V / (maxA * L), 1e-6);
        EXPECT_NEAR(r[FcCB], V / (beam * L * T), 1e-6);
        EXPECT_NEAR(r[FcCM], maxA / (T * beam), 1e-6);
        // The table shows each value in its own column.
        for (int c = FcSink; c < FcColumnCount; ++c)
            EXPECT_NEAR(std::stod(res.FormTable.Cell(k + 1, c)), r[size_t(c)], 6e-4) << c;
    }
}

// A constant trim: the box 10 x 2 at sink 1 with the trim held at 2 degrees
// (the user's trim -2: in hull axes the waterline lies at
// (s - x sin t) / cos t, lower towards the high x). Volume, its centre and
// the waterplane follow the tilted plane.
TEST(FormCurves, ConstantTrimTiltsTheWaterplane) {
    ScratchDir dir;
    Hull h = LoadBox(dir, 10, 2, 3, 41);
    h.SinkFree = false;
    h.SpecWt = 1;
    h.Trim = 2;
    h.FirstSink = 1.0f;
    h.LastSink = 1.5f;
    h.SinkIncrement = 0.5f;
    RecordingHost host;
    FormCurvesResult res;
    ASSERT_TRUE(Module1::ComputeFormCurves(h, host, &res));
    ASSERT_EQ(res.Steps, 2);
    const double t = 2 * M_PI / 180, L = 10, B = 2;
    for (const auto &r : res.Rows) {
        const double s = r[FcSink];
        SCOPED_TRACE(s);
        // Section area B (s - x tan t) / ... : A = al + be x.
        const double al = B * s / std::cos(t), be = -B * std::tan(t);
        const double V = al * L + be * L * L / 2;
        const double Mx = al * L * L / 2 + be * L * L * L / 3;
        EXPECT_NEAR(r[FcDispl], V, V * 2e-6);
        EXPECT_NEAR(r[FcXCB], Mx / V, 1e-5);
        EXPECT_NEAR(r[FcWPArea], B * L / std::cos(t), 1e-4);
        EXPECT_NEAR(r[FcXCF], L / 2, 1e-5);
    }
}

// The curves of form at a constant trim on a hull that is no box (pointed,
// flared, keel rising to the ends, stations uneven), every integral column
// and every Bonjean area against an independent integration of the same
// offsets at each sink. At a trim the waterplane's moments carry powers of
// cos(trim) and the centre of gravity follows the buoyancy along the
// inclined waterplane: a wrong power, a centre of flotation measured along
// the plane in place of hull x, or a GM taken from upright centres answers
// differently here.
TEST(FormCurves, TrimmedFlaredHullAgainstAnIndependentIntegration) {
    ScratchDir dir;
    const std::vector<TestStation> stations = FlaredHullStations();
    const std::string path = WriteOffsetFile(dir.File("flared.ofe"), stations);
    Hull h = LoadHull(path);
    h.SinkFree = false;
    h.SpecWt = 1.025f;
    h.CG[0][0] = 11;
    h.CG[1][0] = 0;
    h.CG[2][0] = 1.1f;
    const double trim = 2.5, KG = 1.1;
    h.Trim = float(trim);
    h.Heel = 0;
    h.FirstSink = 1.0f;
    h.LastSink = 2.2f;
    h.SinkIncrement = 0.4f;
    RecordingHost host;
    FormCurvesResult res;
    ASSERT_TRUE(Module1::ComputeFormCurves(h, host, &res));
    ASSERT_EQ(res.Steps, 4);
    const double st = std::sin(trim * M_PI / 180), ct = std::cos(trim * M_PI / 180);
    for (int k = 0; k < res.Steps; ++k) {
        const auto &r = res.Rows[size_t(k)];
        const double sink = r[FcSink];
        SCOPED_TRACE(sink);
        const auto ref = ReferenceIntegration(path, sink, trim, 0);
        ASSERT_FALSE(ref.empty());
        const double V = ref.at("I0");
        // The deepest point of the turned hull.
        double zmin = 0;
        for (const TestStation &s : stations)
            for (auto [y, z] : s.points)
                zmin = std::min(zmin, MoveToPosition(s.x, y, z, sink, trim, 0).z);
        // The centre of gravity slid along the hull until it stands over the
        // centre of buoyancy at the position.
        const double xg = (ref.at("CBpx") + st * KG) / ct;
        const double zg = MoveToPosition(xg, 0, KG, sink, trim, 0).z;
        EXPECT_NEAR(r[FcDraft], -zmin, 1e-5);
        EXPECT_NEAR(r[FcDispl], 1.025 * V, V * 2e-5);
        EXPECT_NEAR(r[FcXCB], ref.at("CBx"), 2e-4);
        EXPECT_NEAR(r[FcZCB], ref.at("CBz"), 2e-4);
        EXPECT_NEAR(r[FcWSArea], ref.at("I8"), ref.at("I8") * 2e-5);
        EXPECT_NEAR(r[FcWPArea], ref.at("I4"), ref.at("I4") * 2e-5);
        EXPECT_NEAR(r[FcXCF], ref.at("CFx"), 2e-4);
        EXPECT_NEAR(r[FcGMT], ref.at("IT") / V + ref.at("CBpz") - zg, 5e-4);
        EXPECT_NEAR(r[FcGML], ref.at("IL") / V + ref.at("CBpz") - zg, 2e-4 * ref.at("IL") / V);
        // Each value in its own column of the table, every station's area in
        // its Bonjean column.
        for (int c = FcSink; c < FcColumnCount; ++c)
            EXPECT_NEAR(std::stod(res.FormTable.Cell(k + 1, c)), r[size_t(c)], 6e-4) << c;
        for (int s = 1; s <= h.StationCount; ++s) {
            const double a = ref.at("S" + std::to_string(s) + "A");
            EXPECT_NEAR(res.SectionAreas[size_t(k)][size_t(s - 1)], a, 2e-5 + 2e-5 * a) << s;
            EXPECT_NEAR(std::stod(res.Bonjean.Cell(k + 1, s + 1)), a, 6e-4) << s;
        }
    }
}
