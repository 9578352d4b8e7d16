// Developable surfaces: the strip between parallel lines, the plane between
// lines in a plane, the cone between parallel arcs of different spans with
// its cone end located, zero Gaussian curvature, the trace file, and the
// division minimum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "derived/developables_support.h"
#include "support/diagnostic_trace.h"
#include "support/progress_stopper.h"

namespace {

using devtest::P3;
using kxtest::build;
using kxtest::point;

class Developables : public kxtest::KernelTest {
protected:
    kx_OBJ line(const char *name, const P3 &a, const P3 &b) {
        const std::string n(name);
        return build(model, name, "Line",
                     {kx_DEFAULTOBJECT, point(model, (n + "a").c_str(), a[0], a[1], a[2]),
                      point(model, (n + "b").c_str(), b[0], b[1], b[2])},
                     {8, 1});
    }
    kx_OBJ arc(const char *name, const P3 &a, const P3 &b, const P3 &c) {
        const std::string n(name);
        return build(model, name, "Arc",
                     {kx_DEFAULTOBJECT, point(model, (n + "a").c_str(), a[0], a[1], a[2]),
                      point(model, (n + "b").c_str(), b[0], b[1], b[2]),
                      point(model, (n + "c").c_str(), c[0], c[1], c[2])},
                     {16, 2, 1});
    }
    kx_OBJ dev(const char *name, kx_OBJ a, kx_OBJ b, int udiv = 20) {
        return build(model, name, "DevSurf", {a, b}, {udiv, 1, 4, 1, 0});
    }
    // The surface's table nodes 0..nu x 0..nv.
    static std::vector<P3> tableNodes(kx_OBJ s) {
        int nu = 0, nv = 0;
        const s_Array *t = kx_GetSurfaceTable(s, &nu, &nv);
        std::vector<P3> out;
        for (int i = 0; t && i <= nu; ++i)
            for (int j = 0; j <= nv; ++j)
                out.push_back({kx::A3(t, i, j, 1), kx::A3(t, i, j, 2), kx::A3(t, i, j, 3)});
        return out;
    }
};

// Many rulings report their marching to the host's progress record. A
// stop ends the evaluation with 611, no table and no rulings kept; once
// the record lets it, the same surface is built again.
TEST_F(Developables, ManyRulingsReportProgressAndStopWhenAsked) {
    kx_OBJ a1 = arc("A1", {1, 0, 0}, {0, 1, 0}, {-1, 0, 0});
    kx_OBJ a2 = arc("A2", {2, 0, 1}, {0, 2, 1}, {-2, 0, 1});
    kx_OBJ s = dev("D", a1, a2, 8192);
    kxtest::ProgressStopper stopper;
    ASSERT_EQ(devtest::tableError(s), 0);
    const int reports = stopper.reports;
    EXPECT_GE(reports, 4);
    const std::vector<P3> whole = tableNodes(s);

    kx_InvalidateObjectAndDependencies(s);
    stopper.reset(2);
    EXPECT_EQ(devtest::tableError(s), KX_ERR_EVALUATION_STOPPED);
    EXPECT_EQ(stopper.reports, 2);
    EXPECT_TRUE(tableNodes(s).empty());

    stopper.reset();
    kx_ClearObjectError(s);
    kx_InvalidateObject(s);
    ASSERT_EQ(devtest::tableError(s), 0);
    EXPECT_EQ(stopper.reports, reports);
    EXPECT_EQ(tableNodes(s), whole);
}

TEST_F(Developables, StripBetweenParallelLines) {
    kx_OBJ s = dev("D", line("L1", {0, 0, 0}, {1, 0, 0}), line("L2", {0, 1, 0}, {1, 1, 0}));
    ASSERT_EQ(devtest::tableError(s), 0);
    // Rulings join equal parameters: the point at (u, v) is (u, v, 0).
    const std::vector<double> us = {0, 0.05, 0.5, 0.95, 1}, vs = {0, 0.5, 1};
    const auto got = devtest::surfaceWith(devtest::dispatchSurface, s, us, vs);
    ASSERT_FALSE(got.empty());
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j)
            EXPECT_LT(devtest::dist(got[i][j], P3{us[i], vs[j], 0}), 1e-9);
}

// The residual off the surface, on a skew pair C1(t) = (2t, 0.3, 0.5) and
// C2(t) = (0.2, 3t, 1.5): with r = C2 - C1 = (0.2 - 2 t1, 3 t2 - 0.3, 1) and
// C1' x C2' = (0, 0, 6), R = 6 / (|r| 2 3) = 1 / |r|.
TEST_F(Developables, ResidualOfASkewPair) {
    kx_OBJ c1 = line("S1", {0, 0.3, 0.5}, {2, 0.3, 0.5}), c2 = line("S2", {0.2, 0, 1.5}, {0.2, 3, 1.5});
    s_Array l1, h1, l2, h2;
    for (s_Array *a : {&l1, &h1, &l2, &h2})
        kx_InitializeArray(a, 1);
    ASSERT_EQ(kx_GetCurveSnakeHermiteTable(c1, 0.0, 1.0, 0, 1, &l1, &h1), 1);
    ASSERT_EQ(kx_GetCurveSnakeHermiteTable(c2, 0.0, 1.0, 0, 1, &l2, &h2), 1);
    for (auto [t1, t2] : {std::pair{0.25, 0.5}, std::pair{0.7, 0.1}, std::pair{0.05, 0.9}}) {
        const double r[3] = {0.2 - 2 * t1, 3 * t2 - 0.3, 1.0};
        EXPECT_NEAR(kx_DevSurfResidual(&l1, &h1, &l2, &h2, t1, t2),
                    1 / std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]), 1e-12)
            << t1 << " " << t2;
    }
    for (s_Array *a : {&l1, &h1, &l2, &h2})
        kx_Redim(a, 0);
}

// The margin rulings of the table grid (u = -1/n and 1 + 1/n) extend the
// strip between two parallel lines along the lines.
TEST_F(Developables, MarginRulingsExtendTheStrip) {
    kx_OBJ s = dev("D", line("L1", {0, 0, 0}, {1, 0, 0}), line("L2", {0, 1, 0}, {1, 1, 0}), 16);
    std::vector<double> us;
    for (int i = -1; i <= 17; ++i)
        us.push_back(i / 16.0);
    const std::vector<double> vs = {0, 0.25, 1};
    const auto got = devtest::surfaceWith(kx_EvalDevSurf, s, us, vs);
    ASSERT_FALSE(got.empty()) << kx_GetObjectError(s);
    for (size_t i : {size_t(0), us.size() - 1})
        for (size_t j = 0; j < vs.size(); ++j)
            EXPECT_LT(devtest::dist(got[i][j], P3{us[i], vs[j], 0}), 1e-12) << us[i] << " " << vs[j];
}

TEST_F(Developables, LinesInATiltedPlaneSpanThatPlane) {
    // The plane x + y + z = 1 holds both lines.
    kx_OBJ s = dev("D", line("L1", {1, 0, 0}, {0, 1, 0}), line("L2", {2, 0, -1}, {-1, 3, -1}));
    ASSERT_EQ(devtest::tableError(s), 0);
    for (const P3 &p : tableNodes(s))
        EXPECT_NEAR(p[0] + p[1] + p[2], 1.0, 1e-9);
}

TEST_F(Developables, ConeBetweenParallelArcsWithItsConeEnd) {
    // A half circle of radius 1 at z = 0 and a quarter circle of radius 2 at
    // z = 1: rulings join equal angles up to the quarter's end, then fan
    // from that end. Every point lies on the cone r = 1 + z or on the fan.
    kxtest::DiagnosticTrace trace({3}, "devsurf");
    ASSERT_TRUE(trace.Started());
    kx_OBJ a1 = arc("A1", {1, 0, 0}, {0, 1, 0}, {-1, 0, 0});
    kx_OBJ a2 = arc("A2", {2, 0, 1}, {std::sqrt(2.0), std::sqrt(2.0), 1}, {0, 2, 1});
    kx_OBJ s = dev("D", a1, a2, 40);
    ASSERT_EQ(devtest::tableError(s), 0);
    trace.Stop();

    // On the frustum part (u <= 0.75) points lie on the cone r = 1 + z.
    const std::vector<double> us = {0.1, 0.3, 0.5, 0.7}, vs = {0, 0.3, 0.6, 1};
    const auto got = devtest::surfaceWith(devtest::dispatchSurface, s, us, vs);
    ASSERT_FALSE(got.empty());
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j) {
            const P3 &p = got[i][j];
            EXPECT_NEAR(std::hypot(p[0], p[1]), 1 + p[2], 2e-4) << us[i] << " " << vs[j];
        }
    // Zero Gaussian curvature at the interior nodes of the table, but on
    // the ruling of the cone end (u = 0.75, node 30), where frustum and fan
    // meet at a crease that the differences straddle.
    int nu = 0, nv = 0;
    const s_Array *t = kx_GetSurfaceTable(s, &nu, &nv);
    ASSERT_NE(t, nullptr);
    double worst = 0;
    for (int i = 2; i < nu - 1; ++i)
        for (int j = 1; j < nv && i != 30; ++j) {
            double n[4], first[4], second[4];
            kx_FundForms(nu, nv, t, 2, 0, i, j, n, first, second);
            const double K =
                (second[1] * second[3] - second[2] * second[2]) / (first[1] * first[3] - first[2] * first[2]);
            worst = std::max(worst, std::fabs(K));
        }
    EXPECT_LT(worst, 1e-4);

    // The trace names the cone end where the quarter circle ends: t1 = 0.5,
    // t2 = 1, so u = 0.75 and w = -0.25.
    ASSERT_TRUE(trace.Has("%devsurf.txt"));
    const std::string text = trace.Text("%devsurf.txt");
    const size_t at = text.find("cone_ends:");
    ASSERT_NE(at, std::string::npos) << text;
    std::istringstream ends(text.substr(text.find('\n', at) + 1));
    std::vector<std::array<double, 5>> rows;
    std::string row;
    while (std::getline(ends, row)) {
        std::array<double, 5> r{};
        if (std::sscanf(row.c_str(), "%lf %lf %lf %lf %lf", &r[0], &r[1], &r[2], &r[3], &r[4]) == 5)
            rows.push_back(r);
    }
    ASSERT_EQ(rows.size(), 3u) << text;
    EXPECT_NEAR(rows[0][1], 0.0, 1e-12);
    EXPECT_NEAR(rows[1][1], 0.75, 1e-4);
    EXPECT_NEAR(rows[1][2], -0.25, 1e-4);
    EXPECT_NEAR(rows[2][1], 1.0, 1e-12);
}

TEST_F(Developables, ArcAndAPointSpanACone) {
    // A curve that stands at one point: every ruling runs from the arc to
    // that apex.
    kx_OBJ a1 = arc("A1", {1, 0, 0}, {0, 1, 0}, {-1, 0, 0});
    kx_OBJ apex = line("AP", {0, 0, 2}, {0, 0, 2});
    kx_OBJ s = dev("D", a1, apex, 24);
    ASSERT_EQ(devtest::tableError(s), 0);
    const std::vector<double> us = {0, 0.2, 0.5, 0.9, 1}, vs = {0, 0.5, 1};
    const auto got = devtest::surfaceWith(devtest::dispatchSurface, s, us, vs);
    ASSERT_FALSE(got.empty());
    for (size_t i = 0; i < us.size(); ++i) {
        EXPECT_LT(devtest::dist(got[i][2], P3{0, 0, 2}), 1e-9);
        // Halfway up the cone the radius is one half.
        EXPECT_NEAR(std::hypot(got[i][1][0], got[i][1][1]), 0.5, 1e-6);
        EXPECT_NEAR(got[i][1][2], 1.0, 1e-9);
    }
}

TEST_F(Developables, BeadsChooseTheStartingRuling) {
    kxtest::DiagnosticTrace trace({3}, "devsurf");
    ASSERT_TRUE(trace.Started());
    kx_OBJ l1 = line("L1", {0, 0, 0}, {1, 0, 0}), l2 = line("L2", {0, 1, 0}, {1, 1, 0});
    kx_OBJ b1 = build(model, "B1", "AbsBead", {l1, 0.3}), b2 = build(model, "B2", "AbsBead", {l2, 0.5});
    kx_OBJ s = dev("D", b1, b2, 20);
    ASSERT_EQ(devtest::tableError(s), 0);
    trace.Stop();
    const std::string text = trace.Text("%devsurf.txt");
    const size_t at = text.find("  i      t1       t2\n");
    ASSERT_NE(at, std::string::npos);
    int first = -1;
    ASSERT_EQ(std::sscanf(text.c_str() + at + 21, "%d", &first), 1);
    EXPECT_EQ(first, 8); // floor(0.4 n + 0.5)
}

TEST_F(Developables, DivisionMinimumAndLaterQueries) {
    kx_OBJ l1 = line("L1", {0, 0, 0}, {1, 0, 0}), l2 = line("L2", {0, 1, 0}, {1, 1, 1});
    kx_OBJ few = dev("F", l1, l2, 15);
    EXPECT_EQ(devtest::tableError(few), KX_ERR_DEVSURF_TOO_FEW_U_DIVISIONS);
    kx_OBJ s = dev("D", l1, l2, 16);
    ASSERT_EQ(devtest::tableError(s), 0);
    // Outside table building another grid is answered from the table.
    const std::vector<double> us = {0.13, 0.5, 0.77}, vs = {0.2, 0.9};
    const auto direct = devtest::surfaceWith(kx_EvalDevSurf, s, us, vs);
    const auto dispatched = devtest::surfaceWith(devtest::dispatchSurface, s, us, vs);
    ASSERT_FALSE(direct.empty() || dispatched.empty());
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j)
            EXPECT_LT(devtest::dist(direct[i][j], dispatched[i][j]), 1e-12);
    // A support in error: an arc whose middle point lies beyond its end.
    kx_OBJ bad = dev("BAD", l1, arc("BA", {0, 0, 0}, {3, 0, 0}, {2, 0, 0}));
    EXPECT_EQ(devtest::tableError(bad), KX_ERR_SUPPORT_IN_ERROR);
}

// The ruling steps through the C interface on the cone between two
// concentric quarter circles (radius 2 at z = 0, radius 1 at z = 1), whose
// rulings join equal parameters: the start and the next ruling find them,
// a cone-end search with one parameter fixed finds the other, rulings are
// stored into the output, the table arrays and the trace, and cone ends are
// kept sorted and spaced.
TEST_F(Developables, RulingStepsThroughTheInterface) {
    const double r = std::sqrt(0.5);
    kx_OBJ c1 = arc("A1", {2, 0, 0}, {2 * r, 2 * r, 0}, {0, 2, 0});
    kx_OBJ c2 = arc("A2", {1, 0, 1}, {r, r, 1}, {0, 1, 1});
    s_Array l1, t1, l2, t2;
    for (s_Array *a : {&l1, &t1, &l2, &t2})
        kx_InitializeArray(a, 1);
    ASSERT_EQ(kx_GetCurveSnakeHermiteTable(c1, 0.0, 1.0, 0, 1, &l1, &t1), 1);
    ASSERT_EQ(kx_GetCurveSnakeHermiteTable(c2, 0.0, 1.0, 0, 1, &l2, &t2), 1);
    EXPECT_NEAR(kx_DevSurfResidual(&l1, &t1, &l2, &t2, 0.3, 0.3), 0.0, 1e-6);

    double p1[3], d1[3], p2[3], d2[3], q[3];
    kx_DevSurfEvalPair(&l1, &t1, &l2, &t2, 0.3, 0.6, 1, p1, d1, p2, d2);
    ASSERT_EQ(kx_CurvePt(c1, 0.3, q), 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(p1[c], q[c], 1e-6);
    ASSERT_EQ(kx_CurvePt(c2, 0.6, q), 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(p2[c], q[c], 1e-6);
    EXPECT_NEAR(p1[0] * d1[0] + p1[1] * d1[1], 0.0, 1e-4); // tangent of a circle about z

    // Start: the pair of mean 0.4 where the residual vanishes.
    double a = 0.3, b = 0.5;
    kx_DevSurfStartRuling(&l1, &t1, &l2, &t2, &a, &b);
    EXPECT_DOUBLE_EQ(a + b, 0.8);
    EXPECT_NEAR(a, 0.4, 1e-3);
    a = -0.2, b = 0.1; // a mean below 0 starts at the corner
    kx_DevSurfStartRuling(&l1, &t1, &l2, &t2, &a, &b);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 0.0);
    // Next: from a pair off the cone the mean advances by e/2 exactly and
    // the ruling comes back onto it.
    kx_DevSurfNextRuling(&l1, &t1, &l2, &t2, 20, 10, 0.4, 0.42, 0.1, 9, &a, &b);
    EXPECT_NEAR(a + b, 0.92, 1e-12);
    EXPECT_NEAR(a, 0.46, 2e-3);
    // Cone end: t2 fixed at 0.5, t1 varied from 0.45 to the ruling.
    a = 0.45, b = 0.5;
    ASSERT_EQ(kx_DevSurfRefineConeEnd(&l1, &t1, &l2, &t2, 1, &a, &b), 1);
    EXPECT_NEAR(a, 0.5, 1e-3);
    EXPECT_EQ(b, 0.5);
    EXPECT_LT(std::fabs(kx_DevSurfResidual(&l1, &t1, &l2, &t2, a, b)), 1e-6);
    EXPECT_EQ(kx_DevSurfRefineConeEnd(&l1, &t1, &l2, &t2, 3, &a, &b), 0); // no such kind

    // Storing ruling 2 of a list over v = 0, 0.5, 1.
    s_Array v, out, ta, tb;
    for (s_Array *x : {&v, &out, &ta, &tb})
        kx_InitializeArray(x, 1);
    kx_Redim(&v, 1, 0, 2);
    for (int j = 0; j <= 2; ++j)
        kx::A1(&v, j) = 0.5 * j;
    kx_Redim(&out, 3, -1, 5, 0, 2, 1, 3);
    kx_Redim(&ta, 1, -1, 5);
    kx_Redim(&tb, 1, -1, 5);
    FILE *trace = std::tmpfile();
    ASSERT_NE(trace, nullptr);
    const double P1[3] = {2, 0, 0}, P2[3] = {1, 0, 1};
    kx_DevSurfStoreRuling(trace, 2, 0.25, 0.125, &v, P1, P2, &out, &ta, &tb);
    EXPECT_EQ(kx::A1(&ta, 2), 0.25);
    EXPECT_EQ(kx::A1(&tb, 2), 0.125);
    for (int c = 1; c <= 3; ++c)
        EXPECT_DOUBLE_EQ(kx::A3(&out, 2, 1, c), 0.5 * (P1[c - 1] + P2[c - 1]));
    EXPECT_DOUBLE_EQ(kx::A3(&out, 2, 2, 3), 1.0);
    std::rewind(trace);
    char line[64] = {0};
    ASSERT_NE(std::fgets(line, sizeof line, trace), nullptr);
    EXPECT_STREQ(line, "  2  0.25000  0.12500\n");
    std::fclose(trace);

    // Cone ends: sorted by u, refused near a neighbour or just below 1.
    s_Array ends;
    kx_InitializeArray(&ends, 1);
    struct Add {
        double t1, t2;
        int ok;
    } adds[] = {{0, 0, 1}, {1, 1, 1}, {0.5, 0.3, 1}, {0.4005, 0.4, 0}, {0.9996, 0.9996, 0}, {0.2, 0.2, 1}};
    for (const Add &x : adds)
        EXPECT_EQ(kx_DevSurfAddConeEnd(&ends, x.t1, x.t2, 0.001), x.ok) << x.t1 << " " << x.t2;
    ASSERT_EQ(ends.upper[0], 3);
    const double wantU[4] = {0, 0.2, 0.4, 1}, wantW[4] = {0, 0, 0.1, 0};
    for (int k = 0; k <= 3; ++k) {
        EXPECT_NEAR(kx::A2(&ends, k, 1), wantU[k], 1e-15);
        EXPECT_NEAR(kx::A2(&ends, k, 2), wantW[k], 1e-15);
    }
    for (s_Array *x : {&l1, &t1, &l2, &t2, &v, &out, &ta, &tb, &ends})
        kx_Redim(x, 0);
}

} // namespace

namespace {

// Degenerate pairs: one curve twice spans no area (every ruling has zero
// length), and a curve drawn back over a parallel one still gives the plane.
TEST_F(Developables, DegeneratePairsStayFinite) {
    kx_OBJ a1 = arc("A1", {1, 0, 0}, {0, 1, 0}, {-1, 0, 0});
    kx_OBJ twice = dev("T", a1, a1, 16);
    ASSERT_EQ(devtest::tableError(twice), 0);
    const std::vector<double> us = {0, 0.3, 0.7, 1}, vs = {0, 0.5, 1};
    const auto got = devtest::surfaceWith(devtest::dispatchSurface, twice, us, vs);
    ASSERT_FALSE(got.empty());
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j) {
            EXPECT_NEAR(std::hypot(got[i][j][0], got[i][j][1]), 1, 1e-5); // the table's Hermite error
            EXPECT_NEAR(got[i][j][2], 0, 1e-12);
        }
    kx_OBJ back = dev("B", line("L1", {0, 0, 0}, {1, 0, 0}), line("L2", {1, 1, 0}, {0, 1, 0}), 16);
    ASSERT_EQ(devtest::tableError(back), 0);
    for (const auto &row : tableNodes(back)) {
        EXPECT_TRUE(std::isfinite(row[0]) && std::isfinite(row[1]));
        EXPECT_NEAR(row[2], 0, 1e-12);
    }
}

// A side picked from an object list spans the same strip.
TEST_F(Developables, SidePickedFromAList) {
    kx_OBJ l1 = line("L1", {0, 0, 0}, {1, 0, 0}), l2 = line("L2", {0, 1, 0}, {1, 1, 0});
    kx_OBJ list = build(model, "OL", "ObjectList", {l2}, {}, {1});
    kx_OBJ pick = build(model, "Pick", "LSObject", {list, 1.0});
    kx_OBJ s = dev("D", l1, pick, 16);
    ASSERT_EQ(devtest::tableError(s), 0) << kx_GetObjectError(s);
    const auto got = devtest::surfaceWith(devtest::dispatchSurface, s, {0.25}, {0.5});
    ASSERT_FALSE(got.empty());
    EXPECT_LT(devtest::dist(got[0][0], P3{0.25, 0.5, 0}), 1e-9);
}

} // namespace

// The table of the cone with its cone end (the rulings join equal angles up
// to u = 0.75, then fan from the quarter circle's end) is linear along each
// ruling: at every entry of the u list, both sides of the cone end
// included, the v derivative is the ruling itself and the u derivative
// changes along it by the twist, to rounding. Finite differences across
// the rulings missed both by their step.
TEST_F(Developables, TheTableIsLinearAlongEachRuling) {
    kx_OBJ a1 = arc("A1", {1, 0, 0}, {0, 1, 0}, {-1, 0, 0});
    kx_OBJ a2 = arc("A2", {2, 0, 1}, {std::sqrt(2.0), std::sqrt(2.0), 1}, {0, 2, 1});
    kx_OBJ s = dev("D", a1, a2, 40);
    ASSERT_EQ(devtest::tableError(s), 0);
    int mu = 0, mv = 0;
    ASSERT_TRUE(kx_GetSurfaceHermiteTableDims(s, &mu, &mv));
    const s_Array *H = kx_GetSurfaceHermiteTable(s), *U = kx_GetSurfaceUList(s);
    bool doubled = false;
    for (int i = 1; i <= mu; ++i)
        doubled = doubled || kx::A1(U, i) == kx::A1(U, i - 1);
    EXPECT_TRUE(doubled) << "the cone end is no break of the table";
    double worst = 0;
    for (int i = 0; i <= mu; ++i)
        for (int j = 0; j <= mv; ++j)
            for (int x = 1; x <= 3; ++x) {
                const double chord = kx::A4(H, i, mv, 0, x) - kx::A4(H, i, 0, 0, x);
                const double turn = kx::A4(H, i, mv, 1, x) - kx::A4(H, i, 0, 1, x);
                worst = std::max({worst, std::fabs(kx::A4(H, i, j, 2, x) - chord),
                                  std::fabs(kx::A4(H, i, j, 3, x) - turn)});
            }
    EXPECT_LT(worst, 1e-12);
}
