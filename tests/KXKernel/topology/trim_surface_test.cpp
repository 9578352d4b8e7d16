// Trimmed surfaces built from snakes and magnets on a base surface: loop
// joining and orientation, every validation code, point queries against the
// closed form, triangulated areas against exact ones, the check report, the
// bounding box and the model-file round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "kxkernel/contours.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/kxkernel.h"
#include "kxkernel/minimise.h"
#include "kxkernel/trimmed.h"
#include "support/kernel_fixture.h"
#include "support/roundtrip.h"
#include "support/surface_builders.h"
#include "topology/trim_fixture.h"

using namespace kxtest;

namespace {

class TrimSurfTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<SurfaceBuilder>(model);
        base = sb->plane(0, 0, 1, 1, 0);
    }
    TrimBuilder tb() { return TrimBuilder{*sb, base}; }
    kx_OBJ mag(double u, double v, kx_OBJ on = nullptr) { return tb().mag(u, v, on); }
    kx_OBJ line(double u0, double v0, double u1, double v1, kx_OBJ on = nullptr) {
        return tb().line(u0, v0, u1, v1, on);
    }
    std::vector<Arg> polygon(const std::vector<UV> &c) { return tb().polygon(c); }
    std::vector<Arg> circle(double cu, double cv, double r) { return tb().circle(cu, cv, r); }
    kx_OBJ trim(std::vector<Arg> loops, int mode = 1, int ntri = 400, int orient = 0, kx_OBJ on = nullptr) {
        return tb().trim(std::move(loops), mode, ntri, orient, on);
    }
    static std::vector<Arg> join(std::vector<Arg> a, const std::vector<Arg> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    // The tabulated loops of a boundary, closing rows left out.
    static std::vector<Loop> loopsOf(const TrimBoundary *b) {
        const s_Array *uv = nullptr;
        const SDAI *starts = nullptr;
        kx_GetTrimBoundaryTables(b, &uv, nullptr, &starts, nullptr);
        std::vector<Loop> loops;
        const int M = kx_UBound(uv, 1);
        for (int k = 0; k < starts->count; ++k) {
            const int end = (k + 1 < starts->count ? starts->data[k + 1] : M + 1) - 1;
            Loop l;
            for (int r = starts->data[k]; r < end; ++r)
                l.emplace_back(kx::A2(uv, r, 1), kx::A2(uv, r, 2));
            loops.push_back(l);
        }
        return loops;
    }
    static double area3D(const TrimSurfTriangulation &t) {
        double a = 0;
        for (int i = 0; i < t.triangles.count / 3; ++i) {
            const double *p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = t.vertices.data + 8 * (t.triangles.data[3 * i + k] - 1) + 2;
            const double e[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const double f[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            a += 0.5 *
                 std::hypot(e[1] * f[2] - e[2] * f[1], e[2] * f[0] - e[0] * f[2], e[0] * f[1] - e[1] * f[0]);
        }
        return a;
    }
    std::unique_ptr<SurfaceBuilder> sb;
    kx_OBJ base = nullptr;
};

TEST_F(TrimSurfTest, SquareWithCircularHoleTriangulatesToItsArea) {
    const double side = 0.8, r = 0.2;
    kx_OBJ ts = trim(join(polygon({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}), circle(0.5, 0.5, r)));
    ASSERT_TRUE(kx_ForceValidTable(ts)) << kx_GetObjectError(ts) << " " << kx_GetObjectErrorDetails(ts);
    const TrimBoundary *b = kx_GetTrimSurfBoundary(ts);
    ASSERT_NE(b, nullptr);
    const std::vector<Loop> loops = loopsOf(b);
    ASSERT_EQ(loops.size(), 2u);
    // The loops are the square (counter-clockwise) and the circle (clockwise).
    EXPECT_NEAR(loopArea(loops[0]), side * side, 1e-12);
    EXPECT_LT(loopArea(loops[1]), 0.0);
    for (const UV &p : loops[1])
        EXPECT_NEAR(std::hypot(p.first - 0.5, p.second - 0.5), r, 1e-5);
    TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(ts);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(kx_GetTrimSurfTriangulation(ts), t); // cached
    const MeshFacts f = meshFacts(*t, loops);
    // Exactly the tabulated polygon's area, and the closed form within the chord error.
    EXPECT_NEAR(f.area, loopArea(loops[0]) + loopArea(loops[1]), 1e-12);
    const double L = kx_TrimSurfEdgeLength(b, 400);
    const double chordError = 2 * M_PI * r * (L * L / (8 * r));
    EXPECT_NEAR(area3D(*t), side * side - M_PI * r * r, chordError);
    EXPECT_GT(f.minArea, 0.0);
    EXPECT_EQ(f.euler(), 0);
    EXPECT_EQ(f.outside, 0);
    // Corners: the four square corners and the two arc joins.
    EXPECT_EQ(t->corners.count, 6);
    // The check report of a correct triangulation finds nothing.
    FILE *log = std::tmpfile();
    EXPECT_EQ(kx_CheckTrimSurfTriangles(ts, log), 0);
    std::rewind(log);
    char line[200];
    ASSERT_NE(std::fgets(line, sizeof line, log), nullptr);
    ASSERT_NE(std::fgets(line, sizeof line, log), nullptr);
    EXPECT_EQ(std::string(line).rfind("Checking triangulation of ", 0), 0u);
    std::fclose(log);
}

// The check report names each kind of fault of a triangulation: the cached
// record of a fresh square is spoilt one way at a time and checked.
TEST_F(TrimSurfTest, CheckReportNamesEachFaultOfATriangulation) {
    struct Case {
        const char *what;
        std::function<void(TrimSurfTriangulation &)> spoil;
        std::vector<std::string> lines;
    } cases[] = {
        {"nothing wrong", [](TrimSurfTriangulation &) {}, {}},
        {"a triangle turned over",
         [](TrimSurfTriangulation &t) { std::swap(t.triangles.data[1], t.triangles.data[2]); },
         {"itri    1 has negative area ", " has 0 matches\n"}},
        {"a triangle twice",
         [](TrimSurfTriangulation &t) {
             for (int k = 0; k < 3; ++k)
                 kx_AppendToSDAI(&t.triangles, t.triangles.data[k]);
         },
         {"itri    1 has 1 duplicate triangles\n", " has 2 matches\n"}},
        {"two corners in one",
         [](TrimSurfTriangulation &t) { t.triangles.data[2] = t.triangles.data[1]; },
         {"itri    1 has zero area; corners are ", "itri    1 has a zero-length side; vtx "}},
        {"a corner outside the boundary",
         [](TrimSurfTriangulation &t) {
             // The first vertex that is not a boundary point, moved past u = 1.
             for (int v = 1; v <= t.vertices.count / 8; ++v) {
                 bool onBoundary = false;
                 for (int i = 0; i < t.boundary.count; ++i)
                     onBoundary = onBoundary || std::abs(t.boundary.data[i]) == v;
                 if (onBoundary) continue;
                 t.vertices.data[8 * (v - 1)] = 3;
                 return;
             }
         },
         {" crosses boundary link ("}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kx_OBJ ts = trim(polygon({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}), 1, 40);
        TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(ts);
        ASSERT_NE(t, nullptr);
        c.spoil(*t);
        FILE *log = std::tmpfile();
        ASSERT_NE(log, nullptr);
        const int problems = kx_CheckTrimSurfTriangles(ts, log);
        std::rewind(log);
        std::string text;
        char buf[256];
        while (std::fgets(buf, sizeof buf, log))
            text += buf;
        std::fclose(log);
        EXPECT_EQ(problems == 0, c.lines.empty()) << problems << "\n" << text;
        for (const std::string &l : c.lines)
            EXPECT_NE(text.find(l), std::string::npos) << l << "\n" << text;
        // Every problem is one line of the report.
        size_t itri = 0;
        for (size_t at = 0; (at = text.find("\nitri ", at)) != std::string::npos; ++at)
            ++itri;
        EXPECT_EQ(itri, size_t(problems));
        // The heading: the model's title and the kernel's date stamp
        // ("14-Dec-2026  19:05:33"), then the object and its counts.
        const size_t eol = text.find('\n');
        ASSERT_NE(eol, std::string::npos);
        const std::string head = text.substr(0, eol);
        ASSERT_GE(head.size(), 21u);
        const std::string stamp = head.substr(head.size() - 21);
        EXPECT_TRUE(std::isdigit(stamp[0]) && std::isdigit(stamp[1]) && stamp[2] == '-' && stamp[6] == '-' &&
                    std::isupper(stamp[3]) && std::islower(stamp[4]) && stamp.substr(11, 2) == "  " &&
                    stamp[15] == ':' && stamp[18] == ':')
            << head;
        EXPECT_NE(text.find("\nChecking triangulation of TrimSurf "), std::string::npos);
        const std::string loop =
            " boundary points\n1 loops\nloop  0 start= 1 end= " + std::to_string(t->boundary.count) +
            "\nChecking ";
        EXPECT_NE(text.find(loop), std::string::npos) << text.substr(0, 300);
        EXPECT_NE(text.find("Checking for matching of all triangle sides\n"), std::string::npos);
        EXPECT_NE(text.find("Checking for duplicate triangles.\n"), std::string::npos);
    }
}

TEST_F(TrimSurfTest, PointQueriesAgreeWithTheClosedForm) {
    kx_OBJ ts = trim(join(polygon({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}), circle(0.5, 0.5, 0.2)));
    const TrimBoundary *b = kx_GetTrimSurfBoundary(ts);
    ASSERT_NE(b, nullptr);
    const std::vector<Loop> loops = loopsOf(b);
    int checked = 0;
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 40; ++j) {
            const double uv[2] = {i / 40.0 + 0.001, j / 40.0 + 0.0007};
            const double rr = std::hypot(uv[0] - 0.5, uv[1] - 0.5);
            const bool inSquare = uv[0] > 0.1 && uv[0] < 0.9 && uv[1] > 0.1 && uv[1] < 0.9;
            // Away from the tabulated circle's chords, the closed form decides.
            if (std::fabs(rr - 0.2) < 0.01) {
                EXPECT_EQ(kx_ClassifyPtWrtBoundary(b, uv, nullptr),
                          insideEvenOdd(loops, uv[0], uv[1]) ? 1 : 2);
                continue;
            }
            EXPECT_EQ(kx_ClassifyPtWrtBoundary(b, uv, nullptr), inSquare && rr > 0.2 ? 1 : 2)
                << uv[0] << " " << uv[1];
            ++checked;
        }
    EXPECT_GT(checked, 1000);
    // On the boundary: a square corner, a square edge, a point of the circle.
    struct OnCase {
        double u, v;
    } on[] = {{0.1, 0.1}, {0.5, 0.1}, {0.9, 0.37}, {0.7, 0.5}, {0.3, 0.5}};
    for (const OnCase &c : on) {
        const double uv[2] = {c.u, c.v};
        TrimSegment *seg = nullptr;
        EXPECT_EQ(kx_ClassifyPtWrtBoundary(b, uv, &seg), 3) << c.u << " " << c.v;
        ASSERT_NE(seg, nullptr);
        const bool onCircle = std::fabs(std::hypot(c.u - 0.5, c.v - 0.5) - 0.2) < 1e-9;
        EXPECT_EQ(std::string(kx_GetTypeName(kx_GetObjectType(kx_GetTrimSegmentObject(seg)))),
                  onCircle ? "ArcSnake" : "LineSnake");
    }
    // With a 3-D tolerance a point near the boundary is on it; just outside
    // the loop's box it stays outside.
    const double near[2] = {0.1 + 1e-7, 0.1 + 1e-7};
    EXPECT_EQ(kx_ClassifyPtWrtTrimSurf(ts, near, 1e-3, nullptr), 3);
    EXPECT_EQ(kx_ClassifyPtWrtTrimSurf(ts, near, 0, nullptr), 1);
    const double beyond[2] = {0.5, 0.1 - 1e-7};
    EXPECT_EQ(kx_ClassifyPtWrtTrimSurf(ts, beyond, 1e-3, nullptr), 2);
    // Distances: from the centre of the hole, and from a point in the band.
    const double centre[2] = {0.5, 0.5};
    // (the circle is tabulated by 16 chords a half, so the nearest chord is r cos(pi/32) away)
    EXPECT_NEAR(kx_Get2DDistFromBoundary(b, centre), 0.2 * std::cos(M_PI / 32), 1e-5);
    const double band[2] = {0.2, 0.5};
    EXPECT_NEAR(kx_Get2DDistFromBoundary(b, band), 0.1, 1e-12);
}

// On a base of 2000 mm by 500 mm a (u,v) step is four times longer in u
// than in v, so a 3-D tolerance of 0.1 mm takes in a point 1e-4 in v from a
// hole's corner (0.05 mm away) but not one 1e-4 in u from it (0.2 mm): the
// first is on the boundary, the second inside the hole.
TEST_F(TrimSurfTest, ToleranceOfPointQueriesIsALengthOnTheBase) {
    base = sb->plane(0, 0, 2000, 500, 0);
    ASSERT_TRUE(kx_ForceValidTable(base));
    kx_OBJ ts = trim(join(polygon({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}),
                          polygon({{0.4, 0.4}, {0.4, 0.6}, {0.6, 0.6}, {0.6, 0.4}})));
    ASSERT_TRUE(kx_ForceValidTable(ts)) << kx_GetObjectError(ts);
    const double alongU[2] = {0.6 - 1e-4, 0.6 - 1e-6}, alongV[2] = {0.6 - 1e-6, 0.6 - 1e-4};
    TrimSegment *seg = nullptr;
    EXPECT_EQ(kx_ClassifyPtWrtTrimSurf(ts, alongU, 0.1, &seg), 2);
    EXPECT_EQ(seg, nullptr);
    EXPECT_EQ(kx_ClassifyPtWrtTrimSurf(ts, alongV, 0.1, &seg), 3);
    EXPECT_NE(seg, nullptr);
    EXPECT_EQ(kx_ClassifyPtWrtTrimSurf(ts, alongU, 0.3, nullptr), 3);
    // The crossings' 3-D points lie on the base in millimetres.
    const double a[2] = {0.0, 0.5}, z[2] = {1.0, 0.5};
    double frac = -1, uv[2], p[3];
    EXPECT_EQ(kx_IntersectSegmentWithTrimBoundary(ts, z, a, 0, &frac, uv, p), 4);
    EXPECT_NEAR(frac, 0.1, 1e-12);
    EXPECT_NEAR(p[0], 1800, 1e-6);
    EXPECT_NEAR(p[1], 250, 1e-6);
}

// Mode 1 spaces the boundary points by length in the surface's metric: on a
// plane 2000 mm by 500 mm a step in u is four times one in v (aspect factor
// c = 4), so a side along u gets ceil(0.8 sqrt(c) / L) intervals and one
// along v ceil(0.8 / sqrt(c) / L); on a square plane both get the same.
TEST_F(TrimSurfTest, BoundaryPointsAreSpacedInTheSurfacesMetric) {
    for (double len : {500.0, 2000.0}) {
        SCOPED_TRACE(len);
        base = sb->plane(0, 0, 2000, len, 0);
        ASSERT_TRUE(kx_ForceValidTable(base));
        kx_OBJ ts = trim(join(polygon({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}),
                              polygon({{0.4, 0.4}, {0.4, 0.6}, {0.6, 0.6}, {0.6, 0.4}})));
        ASSERT_TRUE(kx_ForceValidTable(ts)) << kx_GetObjectError(ts);
        const TrimBoundary *b = kx_GetTrimSurfBoundary(ts);
        const double L = kx_TrimSurfEdgeLength(b, 400), c = 2000 / len;
        auto steps = [&](double du, double dv) { return int(std::ceil(std::sqrt(du * du * c + dv * dv / c) / L)); };
        const std::vector<Loop> loops = loopsOf(b);
        ASSERT_EQ(loops.size(), 2u);
        EXPECT_EQ(int(loops[0].size()), 2 * steps(0.8, 0) + 2 * steps(0, 0.8));
        EXPECT_EQ(int(loops[1].size()), 2 * steps(0.2, 0) + 2 * steps(0, 0.2));
    }
}

TEST_F(TrimSurfTest, SegmentCrossingsOfTheBoundary) {
    kx_OBJ ts = trim(polygon({{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}}));
    // Upwards through the bottom edge (the loop's first) and out through the top.
    const double a[2] = {0.5, 0}, bb[2] = {0.5, 1};
    double frac = -1, uv[2], p[3];
    EXPECT_EQ(kx_IntersectSegmentWithTrimBoundary(ts, a, bb, 0, &frac, uv, p), 2);
    EXPECT_NEAR(frac, 0.25, 1e-12);
    EXPECT_NEAR(p[1], 0.25, 1e-9);
    EXPECT_EQ(kx_IntersectSegmentWithTrimBoundary(ts, a, bb, 2, &frac, uv, p), 2);
    EXPECT_NEAR(uv[1], 0.75, 1e-12);
    frac = -1;
    EXPECT_EQ(kx_IntersectSegmentWithTrimBoundary(ts, a, bb, 3, &frac, uv, p), 2);
    EXPECT_NEAR(frac, 0.75, 1e-12);
    const double c[2] = {0.4, 0.4}, d[2] = {0.6, 0.6};
    EXPECT_EQ(kx_IntersectSegmentWithTrimBoundary(ts, c, d, 0, &frac, uv, p), 0);
}

TEST_F(TrimSurfTest, LoopsJoinInAnyDirectionAndTakeTheirOrientation) {
    // Clockwise outer loop drawn with one snake reversed, a magnet between
    // two snakes, and a hole drawn counter-clockwise.
    std::vector<Arg> outer = {line(0.1, 0.1, 0.1, 0.9), line(0.9, 0.9, 0.1, 0.9), mag(0.9, 0.9),
                              line(0.9, 0.9, 0.9, 0.1), line(0.9, 0.1, 0.1, 0.1)};
    kx_OBJ ts = trim(join(outer, polygon({{0.4, 0.4}, {0.6, 0.4}, {0.6, 0.6}, {0.4, 0.6}})));
    ASSERT_TRUE(kx_ForceValidTable(ts)) << kx_GetObjectError(ts) << " " << kx_GetObjectErrorDetails(ts);
    const std::vector<Loop> loops = loopsOf(kx_GetTrimSurfBoundary(ts));
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_NEAR(loopArea(loops[0]), 0.64, 1e-12);
    EXPECT_NEAR(loopArea(loops[1]), -0.04, 1e-12);
    const double hole[2] = {0.5, 0.5}, kept[2] = {0.2, 0.2};
    EXPECT_EQ(kx_ClassifyPtWrtTrimSurf(ts, hole, 0, nullptr), 2);
    EXPECT_EQ(kx_ClassifyPtWrtTrimSurf(ts, kept, 0, nullptr), 1);
    // Both loops were turned round: each still starts and ends on its first
    // point, and its second row follows the first along a side (0.1 away at
    // most for the outer loop's tabulation, 0.05 for the hole's).
    {
        const s_Array *uv = nullptr;
        const SDAI *starts = nullptr;
        kx_GetTrimBoundaryTables(kx_GetTrimSurfBoundary(ts), &uv, nullptr, &starts, nullptr);
        const int M = kx_UBound(uv, 1);
        for (int k = 0; k < starts->count; ++k) {
            const int first = starts->data[k], last = (k + 1 < starts->count ? starts->data[k + 1] : M + 1) - 1;
            EXPECT_EQ(kx::A2(uv, last, 1), kx::A2(uv, first, 1)) << k;
            EXPECT_EQ(kx::A2(uv, last, 2), kx::A2(uv, first, 2)) << k;
            const double step = std::hypot(kx::A2(uv, first + 1, 1) - kx::A2(uv, first, 1),
                                           kx::A2(uv, first + 1, 2) - kx::A2(uv, first, 2));
            EXPECT_GT(step, 0) << k;
            EXPECT_LE(step, 0.1 + 1e-12) << k;
        }
    }

    // Three loops where the second is the largest: it becomes the outer one.
    kx_OBJ ts3 = trim(join(join(polygon({{0.2, 0.2}, {0.3, 0.2}, {0.3, 0.3}, {0.2, 0.3}}),
                                polygon({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}})),
                           polygon({{0.6, 0.6}, {0.7, 0.6}, {0.7, 0.7}, {0.6, 0.7}})));
    ASSERT_TRUE(kx_ForceValidTable(ts3));
    const std::vector<Loop> l3 = loopsOf(kx_GetTrimSurfBoundary(ts3));
    ASSERT_EQ(l3.size(), 3u);
    EXPECT_NEAR(loopArea(l3[0]), 0.64, 1e-12);
    EXPECT_NEAR(l3[1][0].first, 0.2, 1e-12);
    EXPECT_NEAR(l3[2][0].first, 0.6, 1e-12);
}

TEST_F(TrimSurfTest, EveryValidationCodeHasItsCase) {
    kx_OBJ other = sb->plane(0, 0, 2, 2, 1);
    kx_OBJ firstTrim = trim(polygon({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}));
    struct Case {
        const char *what;
        kx_OBJ ts;
        int code;
        const char *details;
    } cases[] = {
        {"gap between snakes",
         trim({line(0.1, 0.1, 0.9, 0.1), line(0.9, 0.1002, 0.5, 0.9), line(0.5, 0.9, 0.1, 0.1)}),
         KX_ERR_TRIMSURF_LOOPS_NOT_CLOSED, "8 1 2 u,v 0.000200 0.000100"},
        {"loop that does not close",
         trim({line(0.1, 0.1, 0.9, 0.1), line(0.9, 0.1, 0.5, 0.9), line(0.5, 0.9, 0.1, 0.2)}),
         KX_ERR_TRIMSURF_LOOPS_NOT_CLOSED, "8 3 1 u,v 0.100000 0.000100"},
        {"self-crossing outer loop", trim(polygon({{0.1, 0.1}, {0.9, 0.9}, {0.9, 0.1}, {0.1, 0.9}})),
         KX_ERR_TRIMSURF_LOOP_CROSSES_ITSELF, "9 0"},
        {"crossing loops",
         trim(join(polygon({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}),
                   polygon({{0.5, 0.5}, {0.95, 0.5}, {0.95, 0.6}, {0.5, 0.6}}))),
         KX_ERR_TRIMSURF_LOOPS_CROSS, "10 1 0"},
        {"hole outside the outer loop",
         trim(join(polygon({{0.1, 0.1}, {0.6, 0.1}, {0.6, 0.6}, {0.1, 0.6}}),
                   polygon({{0.7, 0.7}, {0.8, 0.7}, {0.8, 0.8}, {0.7, 0.8}}))),
         KX_ERR_TRIMSURF_LOOP_OUTSIDE_OUTER, "11 0 1"},
        {"hole inside a hole",
         trim(join(join(polygon({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}),
                        polygon({{0.2, 0.2}, {0.7, 0.2}, {0.7, 0.7}, {0.2, 0.7}})),
                   polygon({{0.3, 0.3}, {0.4, 0.3}, {0.4, 0.4}, {0.3, 0.4}}))),
         KX_ERR_TRIMSURF_LOOP_INSIDE_INNER, "11 2 1"},
        {"loop of points only", trim({mag(0.5, 0.5), mag(0.5, 0.5)}), KX_ERR_TRIMSURF_OUTER_LOOP_ZERO_AREA,
         nullptr},
        {"snake on another surface", trim({line(0.1, 0.1, 0.9, 0.1, other)}),
         KX_ERR_TRIMSURF_DIFFERENT_SURFACES, nullptr},
        {"trimmed base", trim(polygon({{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}}), 1, 100, 0, firstTrim),
         KX_ERR_TRIMSURF_AS_SUPPORT, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.ts, nullptr);
        EXPECT_FALSE(kx_ForceValidTable(c.ts));
        EXPECT_EQ(kx_GetObjectError(c.ts), c.code);
        if (c.details) {
            EXPECT_STREQ(kx_GetObjectErrorDetails(c.ts), c.details);
        }
        EXPECT_EQ(kx_GetTrimSurfBoundary(c.ts), nullptr);
        EXPECT_EQ(kx_GetTrimSurfTriangulation(c.ts), nullptr);
    }
}

// A gap of exactly the joining tolerance joins; a lone magnet inside the
// outer loop is a hole of one point, which takes no area; a boundary snake
// replaced by another changes the region at the next evaluation.
TEST_F(TrimSurfTest, GapsLoneMagnetsAndReplacedSnakes) {
    kx_OBJ joined = trim({line(0, 0, 0.9, 0), line(0.9, 0, 0.5, 0.9), line(0.5, 0.9, 0, 1e-4)});
    EXPECT_TRUE(kx_ForceValidTable(joined))
        << kx_GetObjectError(joined) << " " << kx_GetObjectErrorDetails(joined);
    // The last side ends within the tolerance past the first one's start,
    // on the first side: the loop closes at the first side's start (a
    // segment's end is the next one's start), without folding back along it.
    // Drawn either way round, with the first side drawn backwards, and with
    // the overshoot on the last side's own line (which then runs back along
    // the first side).
    const std::vector<std::vector<Arg>> overshoots = {
        {line(0, 0, 0.9, 0), line(0.9, 0, 0.5, 0.9), line(0.5, 0.9, 5e-5, 0)},
        {line(0, 0, 0.9, 0), line(0.9, 0, 0.5, 0.9), line(0.5, 0.9, 1e-4, 0)},
        {line(0, 0, 0.9, 0), line(0.9, 0, 0.5, 0.9), line(0.5, 0.9, 5e-5, 5e-5)},
        {line(0.9, 0, 0, 0), line(0.9, 0, 0.5, 0.9), line(0.5, 0.9, 5e-5, 0)},
        {line(0, 0, 0.5, 0.9), line(0.5, 0.9, 0.9, 0), line(0.9, 0, -5e-5, 0)},
        {line(0, 0, 0.5, 0.9), line(0.5, 0.9, 0.9, 0), line(0.9, 0, 5e-5, 0)},
        {line(5e-5, 0, 0.5, 0.9), line(0.5, 0.9, 0.9, 0), line(0.9, 0, 0, 0)},
        {line(0.5, 0.9, 0.9, 0), line(0.9, 0, 0, 0), line(5e-5, 0, 0.5, 0.9)},
    };
    for (size_t k = 0; k < overshoots.size(); ++k) {
        kx_OBJ over = trim(overshoots[k]);
        SCOPED_TRACE(k);
        ASSERT_TRUE(kx_ForceValidTable(over)) << kx_GetObjectError(over) << " " << kx_GetObjectErrorDetails(over);
        const std::vector<Loop> l = loopsOf(kx_GetTrimSurfBoundary(over));
        ASSERT_EQ(l.size(), 1u);
        EXPECT_NEAR(std::fabs(loopArea(l[0])), 0.9 * 0.9 / 2, 1e-4);
    }

    kx_OBJ dotted = trim(join(polygon({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}), {mag(0.5, 0.5)}));
    ASSERT_TRUE(kx_ForceValidTable(dotted)) << kx_GetObjectError(dotted);
    const std::vector<Loop> loops = loopsOf(kx_GetTrimSurfBoundary(dotted));
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(loops[1].size(), 1u);
    const double near[2] = {0.5, 0.51}, at[2] = {0.5, 0.5};
    EXPECT_EQ(kx_ClassifyPtWrtTrimSurf(dotted, near, 0, nullptr), 1);
    EXPECT_EQ(kx_ClassifyPtWrtTrimSurf(dotted, at, 0, nullptr), 3);

    std::vector<Arg> sides = polygon({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}});
    kx_OBJ ts = trim(sides);
    ASSERT_TRUE(kx_ForceValidTable(ts));
    const double p[2] = {0.5, 0.05};
    EXPECT_EQ(kx_ClassifyPtWrtTrimSurf(ts, p, 0, nullptr), 2);
    // The bottom side moved down to v = 0.02, drawn the other way.
    kx_OBJ lower = line(0.9, 0.02, 0.1, 0.02);
    kx_OBJ left = line(0.1, 0.9, 0.1, 0.02), right = line(0.9, 0.02, 0.9, 0.9);
    int canDelete = 0;
    ASSERT_EQ(kx_ReplaceObject2(sides[0].obj, lower, &canDelete), 1);
    ASSERT_EQ(kx_ReplaceObject2(sides[1].obj, right, &canDelete), 1);
    ASSERT_EQ(kx_ReplaceObject2(sides[3].obj, left, &canDelete), 1);
    ASSERT_TRUE(kx_ForceValidTable(ts)) << kx_GetObjectError(ts) << " " << kx_GetObjectErrorDetails(ts);
    EXPECT_EQ(kx_ClassifyPtWrtTrimSurf(ts, p, 0, nullptr), 1);
    EXPECT_NEAR(loopArea(loopsOf(kx_GetTrimSurfBoundary(ts))[0]), 0.8 * 0.88, 1e-12);
}

TEST_F(TrimSurfTest, ModesCountsAndTheUntrimmedEvaluation) {
    const auto square = [&] { return polygon({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}); };
    // Mode 0: evaluates, but no triangulation.
    kx_OBJ none = trim(square(), 0);
    EXPECT_TRUE(kx_ForceValidTable(none));
    EXPECT_EQ(kx_GetTrimSurfTriangulation(none), nullptr);
    EXPECT_EQ(kx_GetTrimSurfTriangulation(none), nullptr);
    // A base point outside the trim still evaluates as the base.
    double p[3];
    const double corner[2] = {0.02, 0.03};
    ASSERT_TRUE(kx_SurfacePt(none, corner, p));
    EXPECT_NEAR(p[0], 0.02, 1e-9);
    EXPECT_NEAR(p[1], 0.03, 1e-9);
    // Just outside the square too, as the base answers there; the TrimSurf
    // stays valid and serves a magnet afterwards.
    for (const auto &uv : {std::array<double, 2>{1.05, 0.5}, {-0.05, 0.5}, {0.5, 1.05}, {1.05, -0.05}}) {
        SCOPED_TRACE(uv[0]);
        double q[3], r[3];
        ASSERT_TRUE(kx_SurfacePt(base, uv.data(), r));
        ASSERT_TRUE(kx_SurfacePt(none, uv.data(), q));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(q[c], r[c], 1e-12);
        EXPECT_EQ(kx_GetObjectError(none), 0);
    }
    EXPECT_TRUE(kx_ForceValidTable(none));
    kx_OBJ onTrim = mag(0.5, 0.5, none);
    ASSERT_TRUE(kx_ForceValidTable(onTrim));
    EXPECT_EQ(kx_GetObjectError(onTrim), 0);
    // Integer 6 of 0 counts as 1; a division multiplier of 2 wants four times as many.
    kx_OBJ one = trim(square(), 3, 0);
    kx_OBJ many = trim(square(), 2, 100);
    ASSERT_NE(kx_GetTrimSurfTriangulation(one), nullptr);
    TrimSurfTriangulation *t1 = kx_GetTrimSurfTriangulation(many);
    ASSERT_NE(t1, nullptr);
    const int n1 = t1->triangles.count / 3;
    kx_SetModelDivMult(model, 2);
    kx_InvalidateObjectAndDependencies(many);
    TrimSurfTriangulation *t2 = kx_GetTrimSurfTriangulation(many);
    ASSERT_NE(t2, nullptr);
    EXPECT_GT(t2->triangles.count / 3, 3 * n1);
    // Both orientations pass the check report.
    for (int orient : {0, 1}) {
        kx_OBJ ts = trim(join(square(), circle(0.5, 0.5, 0.2)), 1, 300, orient);
        FILE *log = std::tmpfile();
        EXPECT_EQ(kx_CheckTrimSurfTriangles(ts, log), 0) << orient;
        std::fclose(log);
    }
    FILE *log = std::tmpfile();
    EXPECT_EQ(kx_CheckTrimSurfTriangles(none, log), -1);
    std::fclose(log);
}

// The boundary's points between corners (mode 1: the span cut into E equal
// steps) carry the bits of their snake asked for one point at a time, at
// w = m / E from either end: lines, arcs and a closed NURB snake on a wavy
// base, with the tables in use and without them.
TEST_F(TrimSurfTest, BoundaryPointsAreThoseOfSinglePointEvaluation) {
    Net net;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            net.push_back({double(i), double(j) + 0.3 * i, std::sin(i + 2.0 * j)});
    kx_OBJ wavy = sb->bsurf(net, 4, 3, 3);
    TrimBuilder b{*sb, wavy};
    std::vector<Arg> loops = b.polygon({{0.05, 0.05}, {0.95, 0.1}, {0.9, 0.95}, {0.1, 0.9}});
    for (const Arg &a : b.circle(0.3, 0.3, 0.12))
        loops.push_back(a);
    // A closed quadratic (u, v) record made into a NURB snake on the base.
    NURBCurve f;
    kx_InitializeNURBCurve(&f);
    kx_InitNURBCurve(&f, 3, 5, 2);
    const double knots[8] = {0, 0, 0, 0.3, 0.6, 1, 1, 1};
    const double cp[5][2] = {{0.6, 0.6}, {0.8, 0.6}, {0.8, 0.8}, {0.6, 0.75}, {0.6, 0.6}};
    for (int i = 0; i < 8; ++i)
        kx::A1(&f.knots, i + 1) = knots[i];
    for (int i = 0; i < 5; ++i) {
        kx::A2(&f.ctrlPts, i + 1, 1) = cp[i][0];
        kx::A2(&f.ctrlPts, i + 1, 2) = cp[i][1];
        kx::A1(&f.weights, i + 1) = 1.0;
    }
    f.unif_wts = 1;
    kx_OBJ nurbSnake = kx_NURBCurveAddToModel(model, &f, "NS", wavy);
    kx_DeallocateNURBCurve(&f);
    ASSERT_NE(nurbSnake, nullptr);
    loops.emplace_back(nurbSnake);
    std::vector<kx_OBJ> snakes;
    for (const Arg &a : loops)
        snakes.push_back(a.obj);
    kx_OBJ ts = b.trim(loops, 1, 600);
    for (int tables : {kx_GetUseEvalTable(model, 0), 0}) {
        SCOPED_TRACE(tables);
        kx_SetUseEvalTable(model, tables);
        ASSERT_TRUE(kx_ForceValidTable(ts)) << kx_GetObjectError(ts);
        const s_Array *uv = nullptr, *xyz = nullptr;
        const SDAI *starts = nullptr, *corners = nullptr;
        ASSERT_EQ(kx_GetTrimBoundaryTables(kx_GetTrimSurfBoundary(ts), &uv, &xyz, &starts, &corners), 2);
        // Whether row r holds the point of a snake at one of the parameters.
        auto singlePoint = [&](int r, const std::vector<double> &ts) {
            for (kx_OBJ s : snakes)
                for (double t : ts) {
                    double p[2], x[3];
                    kx_OBJ host = nullptr;
                    if (!kx_SnakePt(s, t, &host, p) || !kx_CurvePt(s, t, x)) continue;
                    if (p[0] == kx::A2(uv, r, 1) && p[1] == kx::A2(uv, r, 2) && x[0] == kx::A2(xyz, r, 1) &&
                        x[1] == kx::A2(xyz, r, 2) && x[2] == kx::A2(xyz, r, 3))
                        return true;
                }
            return false;
        };
        int checked = 0;
        const int M = kx_UBound(uv, 1);
        for (int k = 0; k < starts->count; ++k) {
            const int first = starts->data[k], end = k + 1 < starts->count ? starts->data[k + 1] - 1 : M;
            std::vector<int> cornerRows; // corner numbers leave out earlier loops' closing rows
            for (int i = 0; i < corners->count; ++i)
                if (corners->data[i] + k >= first && corners->data[i] + k < end)
                    cornerRows.push_back(corners->data[i] + k);
            std::sort(cornerRows.begin(), cornerRows.end());
            ASSERT_FALSE(cornerRows.empty());
            for (size_t c = 0; c < cornerRows.size(); ++c) {
                const int from = cornerRows[c], to = c + 1 < cornerRows.size() ? cornerRows[c + 1] : end;
                const int E = to - from;
                for (int m = 1; m < E; ++m) {
                    const double w[2] = {double(m) / E, double(E - m) / E};
                    EXPECT_TRUE(singlePoint(from + m, {w[0], 1 - w[0], w[1], 1 - w[1]}))
                        << k << " " << from + m;
                    ++checked;
                }
            }
        }
        EXPECT_GT(checked, 40);
    }
}

// A triangle count past what any triangulation of the boundary can use (its
// vertex numbers stay below 65536) is refused at once with the reason in
// words; a long triangulation is stopped by the installed progress record and
// fails like any other.
TEST_F(TrimSurfTest, HugeTriangleCountsAreRefusedAndLongRunsStop) {
    const auto square = [&] { return polygon({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}); };
    struct Case {
        int ntri, divMult;
    } cases[] = {{2147483647, 1}, {300000000, 1}, {10000000, 1}, {70000, 1}, {30000, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ntri);
        kx_SetModelDivMult(model, c.divMult);
        kx_OBJ ts = trim(square(), 1, c.ntri);
        EXPECT_EQ(kx_GetTrimSurfTriangulation(ts), nullptr);
        EXPECT_EQ(kx_GetObjectError(ts), KX_ERR_TRIMSURF_TRIANGULATION_FAILED);
        const char *why = kx_GetObjectErrorDetails(ts);
        ASSERT_NE(why, nullptr);
        EXPECT_NE(std::string(why).find("triangles wanted"), std::string::npos) << why;
    }
    kx_SetModelDivMult(model, 1);
    // A coarse tolerance bounds the count further: no triangle need have
    // sides shorter than it.
    kx_OBJ coarse = trim(square(), 1, 1000);
    ASSERT_EQ(kx_SetObjectTolerance(coarse, 0.2 * kx_GetObjectSize(coarse)), 0);
    EXPECT_EQ(kx_GetTrimSurfTriangulation(coarse), nullptr);
    EXPECT_EQ(kx_GetObjectError(coarse), KX_ERR_TRIMSURF_TRIANGULATION_FAILED);
    ASSERT_NE(kx_GetObjectErrorDetails(coarse), nullptr);
    EXPECT_NE(std::string(kx_GetObjectErrorDetails(coarse)).find("tolerance"), std::string::npos);
    ASSERT_EQ(kx_SetObjectTolerance(coarse, 0.01 * kx_GetObjectSize(coarse)), 0);
    kx_InvalidateObject(coarse);
    EXPECT_NE(kx_GetTrimSurfTriangulation(coarse), nullptr);

    struct Stopper {
        int calls = 0;
        double last = 0;
        static int answer(double, double now, void *user, int mayCancel, s_SolveControl *) {
            auto *s = static_cast<Stopper *>(user);
            ++s->calls;
            s->last = now;
            return mayCancel; // stop at the first report
        }
    } stopper;
    s_SolveControl control{&Stopper::answer, 0, &stopper};
    EXPECT_EQ(kx_SetTriangulationProgress(&control), nullptr);
    kx_OBJ big = trim(square(), 1, 60000);
    EXPECT_EQ(kx_GetTrimSurfTriangulation(big), nullptr);
    EXPECT_EQ(kx_GetObjectError(big), KX_ERR_TRIMSURF_TRIANGULATION_FAILED);
    EXPECT_EQ(stopper.calls, 1);
    EXPECT_LT(stopper.last, 10000.0); // stopped near the first report, not at the end
    // A run that goes on when asked: reports, and the triangulation is made.
    struct Counter {
        int calls = 0;
        static int answer(double before, double now, void *user, int, s_SolveControl *) {
            EXPECT_LT(before, now);
            ++static_cast<Counter *>(user)->calls;
            return 0;
        }
    } counter;
    s_SolveControl goOn{&Counter::answer, 0, &counter};
    EXPECT_EQ(kx_SetTriangulationProgress(&goOn), &control);
    kx_OBJ fine = trim(square(), 1, 20000);
    ASSERT_NE(kx_GetTrimSurfTriangulation(fine), nullptr);
    EXPECT_GT(counter.calls, 0);
    EXPECT_EQ(kx_SetTriangulationProgress(nullptr), &goOn);
}

TEST_F(TrimSurfTest, BoundingBoxCoversTheKeptPart) {
    kx_OBJ ts = trim(polygon({{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}}));
    ASSERT_TRUE(kx_ForceValidTable(ts));
    BBox box;
    kx_GetObjectBBox(ts, &box);
    EXPECT_NEAR(box.min[0], 0.0, 1e-12);
    EXPECT_NEAR(box.max[0], 0.5, 1e-12);
    EXPECT_NEAR(box.max[1], 1.0, 1e-12);
}

// The box of a trimmed surface on a rational base with a peak inside, with
// an L-shaped outer loop and a round hole: the table nodes the boundary keeps and the
// boxes of the boundary supports, every node classified here, bit for bit
// (the box skips the classification of nodes inside what it already holds).
TEST_F(TrimSurfTest, BoxIsThatOfTheKeptNodesAndTheSupports) {
    Net pts;
    std::vector<double> w;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // A peak inside the kept region, away from its boundary.
            pts.push_back(
                {double(j), double(i), (i == 1 && j == 1 ? 3.0 : 0.0) + 0.2 * std::sin(1.3 * i + 0.7 * j)});
            w.push_back(0.8 + 0.15 * ((i + 2 * j) % 3));
        }
    kx_OBJ bumpy = sb->nurbsurf(pts, w, 4, 3, 3, nullptr, nullptr, 16);
    ASSERT_TRUE(kx_ForceValidTable(bumpy));
    TrimBuilder on{*sb, bumpy};
    kx_OBJ ts = on.trim(
        join(on.polygon({{0.05, 0.05}, {0.95, 0.05}, {0.95, 0.5}, {0.5, 0.5}, {0.5, 0.95}, {0.05, 0.95}}),
             on.circle(0.75, 0.25, 0.1)));
    ASSERT_TRUE(kx_ForceValidTable(ts));
    int nu = 0, nv = 0;
    const s_Array *t = kx_GetSurfaceTable(ts, &nu, &nv);
    ASSERT_NE(t, nullptr);
    ASSERT_GE(nu, 8);
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    int kept = 0, cut = 0;
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
            const double uv[2] = {double(i) / nu, double(j) / nv};
            if (kx_ClassifyPtWrtTrimSurf(ts, uv, 0.0, nullptr) == 2) {
                ++cut;
                continue;
            }
            ++kept;
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], kx::A3(t, i, j, c + 1));
                hi[c] = std::max(hi[c], kx::A3(t, i, j, c + 1));
            }
        }
    EXPECT_GT(kept, 0);
    EXPECT_GT(cut, 0); // the hole and the cut corner leave nodes out
    for (int k = 1; k < kx_NSupports(ts); ++k) {
        kx_OBJ sup = nullptr;
        BBox sb2;
        if (kx_GetObjectSup(ts, k, &sup) != 0 || !sup || kx_IsSystemObject(sup) ||
            !kx_GetObjectBBox(sup, &sb2))
            continue;
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], sb2.min[c]);
            hi[c] = std::max(hi[c], sb2.max[c]);
        }
    }
    BBox box;
    ASSERT_TRUE(kx_GetObjectBBox(ts, &box));
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(box.min[c], lo[c]) << c;
        EXPECT_EQ(box.max[c], hi[c]) << c;
    }
}

TEST_F(TrimSurfTest, DisplayChainHoldsClippedIsoLinesAndTheBoundary) {
    std::vector<Arg> args = {base};
    for (const Arg &a : polygon({{0.25, 0.1}, {0.75, 0.1}, {0.75, 0.9}, {0.25, 0.9}}))
        args.push_back(a);
    kx_OBJ ts = build(model, "TD", "TrimSurf", args, {4, 1, 4, 1, 0, 1, 50}, {4});
    ASSERT_TRUE(kx_ForceValidTable(ts));
    // Three nodes: the u lines at 0.25, 0.5 and 0.75 (those on the loop's
    // sides run along them), the v lines at 0.25, 0.5 and 0.75, and the
    // boundary loop closed by its first point.
    const int expectedLines[3] = {3, 3, 1};
    int nodes = 0, lastPoints = 0;
    for (const TableChain *n = kx_GetObjectTableChain(ts); n; n = n->next, ++nodes) {
        ASSERT_LT(nodes, 3);
        EXPECT_EQ(n->columns, 3);
        EXPECT_EQ(n->lines, expectedLines[nodes]);
        EXPECT_EQ(n->line[0].first, 1);
        for (int k = 0; k < n->lines; ++k)
            EXPECT_EQ(n->line[k].color, kx_GetObjectColor(ts) + 1);
        lastPoints = n->rows;
        for (int i = 0; i < n->rows; ++i) {
            EXPECT_GE(n->points[3 * i], 0.25 - 1e-12);
            EXPECT_LE(n->points[3 * i], 0.75 + 1e-12);
            EXPECT_GE(n->points[3 * i + 1], 0.1 - 1e-12);
            EXPECT_LE(n->points[3 * i + 1], 0.9 + 1e-12);
        }
    }
    EXPECT_EQ(nodes, 3);
    // Each u line is one piece across the whole loop, at its own u.
    const TableChain *uLines = kx_GetObjectTableChain(ts);
    ASSERT_NE(uLines, nullptr);
    for (int k = 0; k < uLines->lines; ++k) {
        const int first = uLines->line[k].first - 1;
        const int last = (k + 1 < uLines->lines ? uLines->line[k + 1].first - 1 : uLines->rows) - 1;
        SCOPED_TRACE(k);
        EXPECT_NEAR(uLines->points[3 * first], 0.25 * (k + 1), 1e-12);
        EXPECT_NEAR(uLines->points[3 * last], 0.25 * (k + 1), 1e-12);
        EXPECT_NEAR(uLines->points[3 * first + 1], 0.1, 1e-9);
        EXPECT_NEAR(uLines->points[3 * last + 1], 0.9, 1e-9);
    }
    // And each v line across it at its own v.
    const TableChain *vLines = uLines->next;
    ASSERT_NE(vLines, nullptr);
    for (int k = 0; k < vLines->lines; ++k) {
        const int first = vLines->line[k].first - 1;
        const int last = (k + 1 < vLines->lines ? vLines->line[k + 1].first - 1 : vLines->rows) - 1;
        SCOPED_TRACE(k);
        for (int i = first; i <= last; ++i)
            EXPECT_NEAR(vLines->points[3 * i + 1], 0.25 * (k + 1), 1e-12);
        EXPECT_NEAR(vLines->points[3 * first], 0.25, 1e-9);
        EXPECT_NEAR(vLines->points[3 * last], 0.75, 1e-9);
    }
    // On a triangle the v lines end on its slanted sides: the line at v
    // runs from u = 0.2 + 0.3 (v - 0.1) / 0.8 to 1 minus that.
    std::vector<Arg> targs = {base};
    for (const Arg &a : polygon({{0.2, 0.1}, {0.8, 0.1}, {0.5, 0.9}}))
        targs.push_back(a);
    kx_OBJ tri = build(model, "TT", "TrimSurf", targs, {4, 1, 4, 1, 0, 1, 50}, {3});
    ASSERT_TRUE(kx_ForceValidTable(tri));
    const TableChain *triV = kx_GetObjectTableChain(tri) ? kx_GetObjectTableChain(tri)->next : nullptr;
    ASSERT_NE(triV, nullptr);
    ASSERT_EQ(triV->lines, 3);
    for (int k = 0; k < triV->lines; ++k) {
        const int first = triV->line[k].first - 1;
        const int last = (k + 1 < triV->lines ? triV->line[k + 1].first - 1 : triV->rows) - 1;
        const double v = 0.25 * (k + 1), u0 = 0.2 + 0.3 * (v - 0.1) / 0.8;
        SCOPED_TRACE(v);
        EXPECT_NEAR(triV->points[3 * first], u0, 1e-9);
        EXPECT_NEAR(triV->points[3 * last], 1 - u0, 1e-9);
        EXPECT_NEAR(triV->points[3 * first + 1], v, 1e-12);
    }
    // The chain accessors see the same nodes and lines; a line number equal
    // to the node's line count is past the end.
    EXPECT_EQ(kx_GetTableChainNumNodes(ts), nodes);
    int n = 0;
    for (const TableChain *c = kx_GetObjectTableChain(ts); c; c = c->next, ++n) {
        int count = 0, columns = 0;
        ASSERT_EQ(kx_GetObjectTableChainNode(ts, n), c);
        EXPECT_EQ(c->reference, nullptr);
        EXPECT_EQ(kx_GetTableChainNodeLine(ts, n, 0, &count, &columns), c->points);
        EXPECT_EQ(count, c->lines > 1 ? c->line[1].first - 1 : c->rows);
        EXPECT_EQ(columns, 3);
        EXPECT_EQ(kx_GetTableChainNodeLine(ts, n, c->lines, &count, &columns), nullptr);
        EXPECT_EQ(count, 0);
    }
    EXPECT_EQ(kx_GetObjectTableChainNode(ts, nodes), nullptr);
    const s_Array *uv = nullptr;
    kx_GetTrimBoundaryTables(kx_GetTrimSurfBoundary(ts), &uv, nullptr, nullptr, nullptr);
    EXPECT_EQ(lastPoints, kx_UBound(uv, 1));
}

TEST_F(TrimSurfTest, TrimmedCylinderAreaMatchesTheClosedForm) {
    const double r = 2, h = 3;
    kx_OBJ cyl = sb->cylinderQuarter(r, h);
    kx_OBJ ts = build(model, "TC", "TrimSurf",
                      {cyl, line(0, 0.2, 1, 0.2, cyl), line(1, 0.2, 1, 0.8, cyl), line(1, 0.8, 0, 0.8, cyl),
                       line(0, 0.8, 0, 0.2, cyl)},
                      {8, 1, 8, 1, 0, 1, 2000}, {4});
    TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(ts);
    ASSERT_NE(t, nullptr) << kx_GetObjectError(ts);
    // A quarter turn of radius r over 0.6 of the height; the polygon of
    // chords falls short by at most the chord error.
    const double exact = M_PI / 2 * r * 0.6 * h;
    EXPECT_NEAR(area3D(*t), exact, 0.01 * exact);
    EXPECT_LT(area3D(*t), exact);
    // Normals point away from the axis (radially, as r_u x r_v).
    for (int k = 0; k < t->vertices.count / 8; ++k) {
        const double *v = t->vertices.data + 8 * k;
        const double radial = (v[2] * v[5] + v[3] * v[6]) / std::hypot(v[2], v[3]);
        EXPECT_NEAR(std::fabs(radial), 1.0, 1e-6);
    }
}

// A sphere octant's edge v = 1 is its pole. Trimmed by the whole square or by
// a triangle with a corner there, its triangulation has no triangle of
// zero area (two corners at the pole), and the triangles still cover the
// octant's area, pi r^2 / 2, to within the chord error.
TEST_F(TrimSurfTest, NoTriangleAtThePoleOfASphereOctant) {
    const double r = 2;
    kx_OBJ oct = sb->sphereOctant(r);
    struct Case {
        const char *what;
        std::vector<Arg> loop;
        double area;
    } cases[] = {
        {"the whole square",
         {oct, line(0, 0, 1, 0, oct), line(1, 0, 1, 1, oct), line(1, 1, 0, 1, oct), line(0, 1, 0, 0, oct)},
         M_PI * r * r / 2},
        {"a triangle with its top side on the pole",
         {oct, line(0, 0, 1, 0, oct), line(1, 0, 1, 1, oct), line(1, 1, 0.5, 1, oct), line(0.5, 1, 0, 0, oct)},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kx_OBJ ts = build(model, sb->name("TO").c_str(), "TrimSurf", c.loop, {8, 1, 8, 1, 0, 1, 600},
                          {int32_t(c.loop.size()) - 1});
        TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(ts);
        ASSERT_NE(t, nullptr) << kx_GetObjectError(ts);
        int flat = 0;
        for (int i = 0; i < t->triangles.count / 3; ++i) {
            const double *p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = t->vertices.data + 8 * (t->triangles.data[3 * i + k] - 1) + 2;
            const double e[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const double f[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            const double a = 0.5 * std::hypot(e[1] * f[2] - e[2] * f[1], e[2] * f[0] - e[0] * f[2],
                                               e[0] * f[1] - e[1] * f[0]);
            if (a <= 1e-12 * r * r) ++flat;
        }
        EXPECT_EQ(flat, 0) << "of " << t->triangles.count / 3;
        if (c.area > 0) {
            EXPECT_NEAR(area3D(*t), c.area, 0.01 * c.area);
        }
        // Every vertex normal is radial (at the pole the normal extrapolated
        // from just below it, as the surface normal is there).
        for (int k = 0; k < t->vertices.count / 8; ++k) {
            const double *v = t->vertices.data + 8 * k;
            EXPECT_NEAR(std::fabs(v[2] * v[5] + v[3] * v[6] + v[4] * v[7]) / r, 1.0, 1e-4) << k;
        }
    }
}

TEST_F(TrimSurfTest, ModelRoundTripKeepsTheTriangulation) {
    kx_OBJ ts = trim(join(polygon({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}), circle(0.5, 0.5, 0.2)));
    TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(ts);
    ASSERT_NE(t, nullptr);
    const std::string name = kx_GetObjectName(ts);
    kx_SetObjectFormatted(ts, 1);
    kx_MODEL back = nullptr;
    SaveAndReadBack(model, "trim.vz2", &back);
    kx_OBJ ts2 = ObjectsByName(back)[name];
    ASSERT_NE(ts2, nullptr);
    TrimSurfTriangulation *t2 = kx_GetTrimSurfTriangulation(ts2);
    ASSERT_NE(t2, nullptr);
    ASSERT_EQ(t2->vertices.count, t->vertices.count);
    ASSERT_EQ(t2->triangles.count, t->triangles.count);
    for (int i = 0; i < t->vertices.count; ++i)
        EXPECT_NEAR(t2->vertices.data[i], t->vertices.data[i], 1e-9);
    for (int i = 0; i < t->triangles.count; ++i)
        EXPECT_EQ(t2->triangles.data[i], t->triangles.data[i]);
}

// A surface without boundary points between its snakes' ends (mode 0) is
// written as it stands and read back as it was: valid, in mode 0, with the
// same boundary and still no triangulation.
TEST_F(TrimSurfTest, ModeZeroReadsBackFromItsOwnFile) {
    kx_OBJ ts = trim(join(polygon({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}), circle(0.5, 0.5, 0.2)), 0);
    ASSERT_TRUE(kx_ForceValidTable(ts)) << kx_GetObjectError(ts);
    const std::string name = kx_GetObjectName(ts);
    const size_t loops = loopsOf(kx_GetTrimSurfBoundary(ts)).size();
    kx_SetObjectFormatted(ts, 1);
    kx_MODEL back = nullptr;
    SaveAndReadBack(model, "trim0.vz2", &back);
    kx_OBJ ts2 = ObjectsByName(back)[name];
    ASSERT_NE(ts2, nullptr);
    EXPECT_EQ(kx_GetObjectError(ts2), 0);
    ASSERT_TRUE(kx_ForceValidTable(ts2)) << kx_GetObjectError(ts2);
    int32_t mode = -1;
    ASSERT_EQ(kx_GetObjectInt(ts2, 5, &mode), 0);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(loopsOf(kx_GetTrimSurfBoundary(ts2)).size(), loops);
    EXPECT_EQ(kx_GetTrimSurfTriangulation(ts2), nullptr);
}

} // namespace

// An L-shaped loop, corners on multiples of 1/8: a point on the line of the
// notch's lower side but inside the L is inside, not on the boundary; a
// point of a side between its tabulated points is on it; the notch is
// outside. A segment from off the axes crosses a loop and a hole: every
// crossing counts, the nearest gives the fraction.
TEST_F(TrimSurfTest, PointsOnSideLinesAndSegmentsAcrossHoles) {
    kx_OBJ ts = trim(polygon({{0.125, 0.125}, {0.875, 0.125}, {0.875, 0.5}, {0.5, 0.5}, {0.5, 0.875}, {0.125, 0.875}}));
    const TrimBoundary *b = kx_GetTrimSurfBoundary(ts);
    ASSERT_NE(b, nullptr);
    struct Case {
        double u, v;
        int where;
    } cases[] = {{0.25, 0.5, 1}, {0.3, 0.125, 3}, {0.5, 0.7, 3}, {0.75, 0.75, 2}, {0.3, 0.3, 1}, {0.7, 0.3, 1}};
    for (const Case &c : cases) {
        const double uv[2] = {c.u, c.v};
        EXPECT_EQ(kx_ClassifyPtWrtBoundary(b, uv, nullptr), c.where) << c.u << " " << c.v;
    }

    // Outer square [0.1, 0.9]^2, hole [0.4, 0.6]^2; the segment v = 0.45 +
    // (u - 0.05) / 9 meets u = 0.1, 0.4, 0.6 and 0.9, the first at fraction
    // 0.05 / 0.9 of its length.
    kx_OBJ holed = trim(join(polygon({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}),
                             polygon({{0.4, 0.4}, {0.6, 0.4}, {0.6, 0.6}, {0.4, 0.6}})));
    const double a[2] = {0.05, 0.45}, e[2] = {0.95, 0.55};
    double frac = -1, uv[2] = {0, 0}, p[3];
    EXPECT_EQ(kx_IntersectSegmentWithTrimBoundary(holed, a, e, 0, &frac, uv, p), 4);
    EXPECT_NEAR(frac, 0.05 / 0.9, 1e-12);
    EXPECT_NEAR(uv[0], 0.1, 1e-12);
    EXPECT_NEAR(uv[1], 0.45 + 0.05 / 9, 1e-12);
    EXPECT_NEAR(p[1], 0.45 + 0.05 / 9, 1e-9);
}
