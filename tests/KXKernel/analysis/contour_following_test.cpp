// Contour following on tabulated surfaces: waterlines of an exact sphere
// octant are arcs of radius sqrt(R^2 - z^2) on both grid forms, with z equal
// to the level and horizontal unit tangents along the line; a tilted plane
// cut stays on its plane; a point cut of a flat face is a closed loop found
// inside the grid; an untrusted node flags its line; a level nobody crosses
// gives nothing; normal-angle lines of a cylinder run along its generators;
// one node placed on one edge, and arguments off the grid refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "kxkernel/analysis.h"
#include "kxkernel/contours.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"
#include "support/temp_folder.h"

namespace {

using kxtest::build;
using kxtest::point;

struct Tables {
    kx::ScopedArray P, Du, Dv, F, mask{kx_ARRAY_INT};
};

struct Line {
    std::vector<ContourPoint> nodes;
};

// The list split into lines by pen; the list is emptied.
std::vector<Line> takeLines(ContourPoint *list)
{
    std::vector<Line> lines;
    ContourPoint rec{};
    while (list) {
        list = kx_GetContourNode(list, &rec);
        if (rec.pen == 0 || lines.empty())
            lines.emplace_back();
        lines.back().nodes.push_back(rec);
    }
    return lines;
}

double norm3(const double *v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

class ContourFollowing : public kxtest::KernelTest {
protected:
    void SetUp() override
    {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
    }
    int contour(kx_OBJ s, const ImplicitSurface *cut, int uniform, Tables &t, double level, std::vector<Line> &lines,
                std::vector<int> &flags, bool withMask = false)
    {
        ContourPoint *list = nullptr;
        int count = 0;
        SDAI f{0, nullptr};
        const int rc = kx_Contour(s, level, cut, uniform, t.P.get(), t.Du.get(), t.Dv.get(), t.F.get(), 1,
                                  withMask ? t.mask.get() : nullptr, &list, &count, &f);
        lines = takeLines(list);
        size_t total = 0;
        for (const Line &l : lines)
            total += l.nodes.size();
        EXPECT_EQ(int(total), count);
        flags.assign(f.data, f.data + f.count);
        kx_RedimSDAI(&f, 0);
        return rc;
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
};

TEST_F(ContourFollowing, WaterlinesOfASphereOnBothGrids)
{
    const double R = 2;
    kx_OBJ sphere = sb->sphereOctant(R, 8);
    const ImplicitSurface z{{0, 0, 1}, {0, 0, 0}, 3, nullptr};
    for (int uniform : {0, 1}) {
        SCOPED_TRACE(uniform ? "uniform grid" : "Hermite grid");
        Tables t;
        ASSERT_EQ(kx_TabulateImplicitValues(sphere, &z, uniform, t.P.get(), t.Du.get(), t.Dv.get(), t.F.get(),
                                            t.mask.get()),
                  0);
        for (double h : {0.25, 0.5, 1.0, 1.5, 1.9}) {
            std::vector<Line> lines;
            std::vector<int> flags;
            ASSERT_EQ(contour(sphere, &z, uniform, t, h, lines, flags, true), 0);
            ASSERT_EQ(lines.size(), 1u) << h;
            EXPECT_EQ(flags, std::vector<int>{1});
            const auto &n = lines[0].nodes;
            ASSERT_GE(n.size(), 3u);
            EXPECT_EQ(n[0].pen, 0);
            const double r = std::sqrt(R * R - h * h);
            for (size_t k = 0; k < n.size(); ++k) {
                EXPECT_EQ(n[k].xyz[2], h) << "exactly on the level";
                // The table's cubic Hermite interpolation of the octant
                // (8 divisions) is good to about 1e-5 of the radius.
                EXPECT_NEAR(std::hypot(n[k].xyz[0], n[k].xyz[1]), r, 1e-4 * R) << h << " node " << k;
                EXPECT_NEAR(norm3(n[k].tangent), 1.0, 1e-9);
                EXPECT_EQ(n[k].tangent[2], 0.0);
                if (k > 0) {
                    const double d[3] = {n[k].xyz[0] - n[k - 1].xyz[0], n[k].xyz[1] - n[k - 1].xyz[1], 0};
                    EXPECT_GT(d[0] * n[k].tangent[0] + d[1] * n[k].tangent[1], 0) << "tangents run with the line";
                }
            }
            // The quarter arc runs from one meridian plane to the other.
            const double *a = n.front().xyz, *b = n.back().xyz;
            EXPECT_NEAR(std::min(std::fabs(a[0]), std::fabs(a[1])), 0, 1e-9);
            EXPECT_NEAR(std::min(std::fabs(b[0]), std::fabs(b[1])), 0, 1e-9);
        }
        // Above the top and below the bottom nothing crosses.
        std::vector<Line> lines;
        std::vector<int> flags;
        EXPECT_EQ(contour(sphere, &z, uniform, t, 2.5, lines, flags), 0);
        EXPECT_TRUE(lines.empty());
        EXPECT_TRUE(flags.empty());
    }
}

TEST_F(ContourFollowing, TiltedPlaneCutStaysOnThePlane)
{
    const double R = 2;
    kx_OBJ sphere = sb->sphereOctant(R, 8);
    const double s = std::sqrt(0.5);
    const ImplicitSurface plane{{-s, 0, s}, {0, 0, 0}, 0, nullptr};
    Tables t;
    ASSERT_EQ(kx_TabulateImplicitValues(sphere, &plane, 0, t.P.get(), t.Du.get(), t.Dv.get(), t.F.get(), nullptr),
              0);
    std::vector<Line> lines;
    std::vector<int> flags;
    ASSERT_EQ(contour(sphere, &plane, 0, t, 0.5, lines, flags), 0);
    ASSERT_EQ(lines.size(), 1u);
    for (const ContourPoint &n : lines[0].nodes) {
        EXPECT_NEAR((n.xyz[2] - n.xyz[0]) * s, 0.5, 1e-3);
        EXPECT_NEAR(norm3(n.xyz), R, 2e-3 * R);
        EXPECT_NEAR(n.tangent[0] * plane.normal[0] + n.tangent[2] * plane.normal[2], 0, 1e-9) << "in the plane";
    }
}

TEST_F(ContourFollowing, ClosedLoopAroundAPointAndAnUntrustedNode)
{
    kx_OBJ flat = sb->plane(0, 0, 4, 4, 0, 8);
    const ImplicitSurface centre{{0, 0, 0}, {2, 2, 0}, -1, nullptr};
    Tables t;
    ASSERT_EQ(kx_TabulateImplicitValues(flat, &centre, 1, t.P.get(), t.Du.get(), t.Dv.get(), t.F.get(), t.mask.get()),
              0);
    std::vector<Line> lines;
    std::vector<int> flags;
    ASSERT_EQ(contour(flat, &centre, 1, t, 1.0, lines, flags, true), 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(flags, std::vector<int>{1});
    const auto &n = lines[0].nodes;
    ASSERT_GE(n.size(), 8u);
    for (const ContourPoint &p : n)
        EXPECT_NEAR(std::hypot(p.xyz[0] - 2, p.xyz[1] - 2), 1.0, 1e-3);
    // No node repeats the first: the loop closes by itself.
    const double *a = n.front().xyz, *b = n.back().xyz;
    EXPECT_GT(std::hypot(a[0] - b[0], a[1] - b[1]), 1e-3);
    // The tangents go round one way: the sum of the turning is one turn.
    double turn = 0;
    for (size_t k = 0; k < n.size(); ++k) {
        const ContourPoint &p = n[k], &q = n[(k + 1) % n.size()];
        turn += std::atan2(p.tangent[0] * q.tangent[1] - p.tangent[1] * q.tangent[0],
                           p.tangent[0] * q.tangent[0] + p.tangent[1] * q.tangent[1]);
    }
    EXPECT_NEAR(std::fabs(turn), 2 * M_PI, 1e-6);
    // A node the line touches marked untrusted flags the line 0.
    for (int ni = 0; ni <= 8; ++ni)
        for (int nj = 0; nj <= 8; ++nj)
            kx_SetArray(t.mask.get(), ni, nj, std::hypot(ni * 0.5 - 2, nj * 0.5 - 2) < 1 ? 0 : 1);
    ASSERT_EQ(contour(flat, &centre, 1, t, 1.0, lines, flags, true), 0);
    EXPECT_EQ(flags, std::vector<int>{0});
}

TEST_F(ContourFollowing, NormalAngleLinesOfACylinderRunAlongItsGenerators)
{
    kx_OBJ cyl = sb->cylinderQuarter(2, 3, 8);
    const double d[3] = {1, 0, 0};
    Tables t;
    ASSERT_EQ(kx_TabulateNormalAngles(cyl, d, t.P.get(), t.Du.get(), t.Dv.get(), t.F.get()), 0);
    ContourPoint *list = nullptr;
    int count = 0;
    ASSERT_EQ(kx_Contour(cyl, 30.0, nullptr, 0, t.P.get(), t.Du.get(), t.Dv.get(), t.F.get(), 1, nullptr, &list,
                         &count, nullptr),
              0);
    ASSERT_GT(count, 1);
    kx_SetContourNodeTangents(cyl, d, count, list);
    const std::vector<Line> lines = takeLines(list);
    ASSERT_EQ(lines.size(), 1u);
    for (const ContourPoint &p : lines[0].nodes) {
        // The normal's angle to the plane x = 0 is 30 degrees: the nodes lie
        // (within the linear node placement) where x / r = sin 30.
        EXPECT_NEAR(p.xyz[0] / 2, 0.5, 0.02);
        EXPECT_NEAR(norm3(p.tangent), 1.0, 1e-9);
        // The normal's derivatives come from differences, one-sided at the
        // surface's edges v = 0 and 1.
        if (p.uv[1] > 1e-9 && p.uv[1] < 1 - 1e-9) {
            EXPECT_NEAR(std::fabs(p.tangent[2]), 1.0, 1e-6) << "along the generator at v = " << p.uv[1];
        }
    }
}

// Two normal-angle lines in one list (levels 30 and 60 degrees): every
// node's tangent, the first of each line included, runs with its own line.
TEST_F(ContourFollowing, NormalAngleTangentsFollowTheirOwnLine) {
    kx_OBJ cyl = sb->cylinderQuarter(2, 3, 8);
    const double d[3] = {1, 0, 0};
    Tables t;
    ASSERT_EQ(kx_TabulateNormalAngles(cyl, d, t.P.get(), t.Du.get(), t.Dv.get(), t.F.get()), 0);
    ContourPoint *list = nullptr;
    int total = 0;
    for (double level : {30.0, 60.0}) {
        int count = 0;
        ASSERT_EQ(kx_Contour(cyl, level, nullptr, 0, t.P.get(), t.Du.get(), t.Dv.get(), t.F.get(), 1, nullptr,
                             &list, &count, nullptr),
                  0);
        total += count;
    }
    kx_SetContourNodeTangents(cyl, d, total, list);
    const std::vector<Line> lines = takeLines(list);
    ASSERT_EQ(lines.size(), 2u);
    for (const Line &l : lines) {
        const auto &n = l.nodes;
        ASSERT_GE(n.size(), 3u);
        for (size_t k = 0; k < n.size(); ++k) {
            const ContourPoint &a = n[k == 0 ? 0 : k - 1], &b = n[k + 1 < n.size() ? k + 1 : k];
            const double run = (b.xyz[0] - a.xyz[0]) * n[k].tangent[0] +
                               (b.xyz[1] - a.xyz[1]) * n[k].tangent[1] +
                               (b.xyz[2] - a.xyz[2]) * n[k].tangent[2];
            EXPECT_GT(run, 0) << "node " << k << " at z = " << n[k].xyz[2];
        }
    }
}

TEST_F(ContourFollowing, OneNodeOnOneEdgeAndBadArguments)
{
    kx_OBJ sphere = sb->sphereOctant(2, 8);
    const ImplicitSurface z{{0, 0, 1}, {0, 0, 0}, 3, nullptr};
    Tables t;
    ASSERT_EQ(kx_TabulateImplicitValues(sphere, &z, 0, t.P.get(), t.Du.get(), t.Dv.get(), t.F.get(), nullptr), 0);
    const int NI = kx_UBound(t.P.get(), 1), NJ = kx_UBound(t.P.get(), 2);
    // Find a v edge (along j) at i = 0 whose ends straddle z = 1.
    for (int j = 0; j < NJ; ++j) {
        const double a = kx::A2(t.F.get(), 0, j), b = kx::A2(t.F.get(), 0, j + 1);
        if ((a - 1) * (b - 1) >= 0)
            continue;
        double p[3], uv[2], tan[3];
        ASSERT_EQ(kx_ContourInterp(sphere, 0, t.P.get(), t.Du.get(), t.Dv.get(), t.F.get(), 1.0, 0, j, 1, 1, p, uv,
                                   tan, &z),
                  0);
        EXPECT_EQ(p[2], 1.0);
        EXPECT_NEAR(std::hypot(p[0], p[1]), std::sqrt(3.0), 2e-3);
        EXPECT_NEAR(norm3(tan), 1.0, 1e-9);
    }
    double p[3], uv[2], tan[3];
    EXPECT_EQ(kx_ContourInterp(sphere, 0, t.P.get(), t.Du.get(), t.Dv.get(), t.F.get(), 1.0, NI, 0, 2, 1, p, uv, tan,
                               &z),
              1)
        << "an edge leaving the grid";
    std::vector<unsigned char> flags(size_t((NI + 1) * (NJ + 1)), 0);
    ContourPoint *list = nullptr;
    int count = -1;
    EXPECT_EQ(kx_FollowContour(sphere, 0, t.P.get(), t.Du.get(), t.Dv.get(), t.F.get(), 1.0, flags.data(), 0, 1, 0,
                               nullptr, 1, &list, &z, &count),
              1)
        << "cell 0 does not exist";
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list, nullptr);
    // No tables for a point object.
    Tables none;
    EXPECT_EQ(kx_TabulateImplicitValues(point(model, "p", 0, 0, 0), &z, 0, none.P.get(), none.Du.get(),
                                        none.Dv.get(), none.F.get(), nullptr),
              1);
}

// A node value that is not a number counts as below the level; the node
// placed on its edge lies off the edge, which the host hears of as an
// assertion, and the other lines are still followed.
TEST_F(ContourFollowing, NodeOffItsEdgeIsReported) {
    static std::vector<std::string> notes;
    notes.clear();
    const kx_CallbackFn previous = kx_GetCallback(KXCB_ASSERTION);
    kx_SetCallback(KXCB_ASSERTION,
                   [](void *arg) { notes.push_back(static_cast<KXAssertNote *>(arg)->expression); });
    kx_OBJ flat = sb->plane(0, 0, 4, 4, 0, 8);
    const ImplicitSurface x{{1, 0, 0}, {0, 0, 0}, 1, nullptr};
    Tables t;
    ASSERT_EQ(kx_TabulateImplicitValues(flat, &x, 0, t.P.get(), t.Du.get(), t.Dv.get(), t.F.get(), nullptr),
              0);
    std::vector<Line> lines;
    std::vector<int> flags;
    ASSERT_EQ(contour(flat, &x, 0, t, 1.25, lines, flags), 0);
    EXPECT_TRUE(notes.empty());
    const size_t clean = lines.size();
    kx::A2(t.F.get(), 3, 4) = std::nan("");
    ASSERT_EQ(contour(flat, &x, 0, t, 1.25, lines, flags), 0);
    kx_SetCallback(KXCB_ASSERTION, previous);
    EXPECT_NE(std::find(notes.begin(), notes.end(), std::string("xih >= 0. && xih <= 1.")), notes.end());
    EXPECT_GE(lines.size(), clean);
}

// The follower's trace: written to "%contour.txt" in the diagnostic folder
// only while the diagnostic list holds 1, appended to by every call; each
// line followed, each node placed and the nodes of the list as the
// follower returned them.
TEST_F(ContourFollowing, TraceFileOfTheFollower) {
    kxtest::TempFolder tmp;
    ASSERT_FALSE(tmp.dir.empty());
    kx_SetModelFilename(model, "/models/hull.vzf");
    kx_SetDateTimeStamp("05-Mar-2026  10:20:30");
    kx_OBJ flat = sb->plane(0, 0, 4, 4, 0, 8);
    const ImplicitSurface centre{{0, 0, 0}, {2, 2, 0}, -1, nullptr};
    Tables t;
    ASSERT_EQ(
        kx_TabulateImplicitValues(flat, &centre, 1, t.P.get(), t.Du.get(), t.Dv.get(), t.F.get(), nullptr),
        0);
    auto run = [&](const std::vector<int> &diagnostics, std::vector<ContourPoint> &nodes) {
        SDAI traces{0, nullptr};
        for (int d : diagnostics)
            kx_AppendToSDAI(&traces, d);
        kx_SetDiagnosticPrint(tmp.dir.c_str(), &traces);
        kx_RedimSDAI(&traces, 0);
        ContourPoint *list = nullptr;
        int count = 0;
        const int rc = kx_Contour(flat, 0.9, &centre, 1, t.P.get(), t.Du.get(), t.Dv.get(), t.F.get(), 1,
                                  nullptr, &list, &count, nullptr);
        kx_SetDiagnosticPrint(nullptr, nullptr);
        nodes.clear();
        ContourPoint c{};
        while (list) {
            list = kx_GetContourNode(list, &c);
            nodes.push_back(c);
        }
        EXPECT_EQ(int(nodes.size()), count);
        return rc;
    };
    auto read = [&] {
        std::ifstream in(tmp.path("%contour.txt"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    std::vector<ContourPoint> nodes;
    ASSERT_EQ(run({2, 3}, nodes), 0);
    EXPECT_EQ(read(), "") << "not asked for";
    // Numbers with a decimal point whatever the process locale.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE.utf8");
    const int rc = run({4, 1}, nodes);
    std::setlocale(LC_NUMERIC, "C");
    ASSERT_EQ(rc, 0);
    if (!comma) std::cerr << "no locale with a decimal comma installed\n";
    ASSERT_GE(nodes.size(), 8u);
    std::istringstream lines(read());
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line))
        all.push_back(line);
    ASSERT_GE(all.size(), 6u);
    EXPECT_EQ(all[0], "HULL  05-Mar-2026  10:20:30");
    // One closed line: its call, its first node on the entry edge, the
    // others on the exit edges, each with its placed node.
    ASSERT_EQ(all[1].rfind("   Calling kx_FollowContour(2). i,j,k ", 0), 0u) << all[1];
    int ci = 0, cj = 0, side = -1;
    ASSERT_EQ(std::sscanf(all[1].c_str(), "   Calling kx_FollowContour(2). i,j,k %d %d %d", &ci, &cj, &side),
              3);
    EXPECT_EQ(side, 3);
    ASSERT_EQ(all[2].rfind("      Calling kx_ContourInterp(1). ii0,jj0,m3 ", 0), 0u) << all[2];
    size_t k = 2, placed = 0;
    for (; k + 1 < all.size() && all[k].rfind("      Calling kx_ContourInterp(", 0) == 0; k += 2, ++placed) {
        EXPECT_EQ(all[k].rfind(placed == 0 ? "      Calling kx_ContourInterp(1)"
                                           : "      Calling kx_ContourInterp(2)",
                               0),
                  0u)
            << all[k];
        double u = 0, v = 0, x = 0, y = 0, z = 9;
        ASSERT_EQ(std::sscanf(all[k + 1].c_str(), "      Returned uv: %lf %lf xyz: %lf %lf %lf", &u, &v, &x,
                              &y, &z),
                  5)
            << all[k + 1];
        EXPECT_NEAR(std::hypot(x - 2, y - 2), 0.9, 2e-3);
        EXPECT_NEAR(u * 4, x, 1e-3);
    }
    EXPECT_GE(placed, nodes.size());
    ASSERT_LT(k + 2, all.size());
    EXPECT_EQ(all[k], "   Returned; err = 0");
    EXPECT_EQ(all[k + 1], "   Exiting kx_Contour; err = 0");
    EXPECT_EQ(all[k + 2], "  i  pen    X       Y       Z      u      v     ut");
    ASSERT_EQ(all.size(), k + 3 + nodes.size());
    for (size_t n = 0; n < nodes.size(); ++n) {
        const ContourPoint &c = nodes[n];
        char want[160];
        std::snprintf(want, sizeof want, "%4d %2d  %7.3f %7.3f %7.3f %6.3f %6.3f %7.3f %7.3f %7.3f",
                      int(n + 1), c.pen, c.xyz[0], c.xyz[1], c.xyz[2], c.uv[0], c.uv[1], c.tangent[0],
                      c.tangent[1], c.tangent[2]);
        EXPECT_EQ(all[k + 3 + n], want);
    }
    // A second run appends.
    ASSERT_EQ(run({1}, nodes), 0);
    const std::string twice = read();
    EXPECT_EQ(twice.find("HULL  05-Mar-2026  10:20:30\n", 10), twice.size() / 2);
    kx_SetDateTimeStamp(nullptr);
}

// A quarter of the cylinder of radius 2 cut by the slanting plane
// z = z0 + x / 2: a quarter of an ellipse from x = 2 (u = 0) round to
// y = 2. Nodes on the arcs between table nodes lie on the cylinder, not on
// the chords; every node lies on the plane and its tangent runs along the
// ellipse. With z0 = 0.5 the plane passes through the table node at the
// middle of the side u = 0, which is the line's first node, once.
TEST_F(ContourFollowing, SlantingPlaneCutsACylinderInAnEllipse) {
    const double R = 2, ta = 0.5, nn = std::sqrt(1 + ta * ta);
    kx_OBJ cyl = sb->cylinderQuarter(R, 3, 8);
    const ImplicitSurface plane{{-ta / nn, 0, 1 / nn}, {0, 0, 0}, 0, nullptr};
    for (int uniform : {0, 1}) {
        Tables t;
        ASSERT_EQ(kx_TabulateImplicitValues(cyl, &plane, uniform, t.P.get(), t.Du.get(), t.Dv.get(),
                                            t.F.get(), nullptr),
                  0);
        for (double z0 : {0.5, 0.4321}) {
            SCOPED_TRACE(z0);
            std::vector<Line> lines;
            std::vector<int> flags;
            ASSERT_EQ(contour(cyl, &plane, uniform, t, z0 / nn, lines, flags), 0);
            ASSERT_EQ(lines.size(), 1u);
            const auto &n = lines[0].nodes;
            ASSERT_GE(n.size(), 9u);
            EXPECT_NEAR(n.front().xyz[0], R, 1e-12);
            EXPECT_NEAR(n.front().xyz[1], 0, 1e-12);
            EXPECT_NEAR(n.front().xyz[2], z0 + R * ta, 1e-12);
            EXPECT_NEAR(n.back().xyz[0], 0, 1e-12);
            EXPECT_NEAR(n.back().xyz[2], z0, 1e-12);
            for (size_t k = 0; k < n.size(); ++k) {
                EXPECT_NEAR(std::hypot(n[k].xyz[0], n[k].xyz[1]), R, 5e-5) << k;
                EXPECT_NEAR(n[k].xyz[2] - ta * n[k].xyz[0], z0, 1e-12) << k;
                const double ph = std::atan2(n[k].xyz[1], n[k].xyz[0]);
                const double d[3] = {-std::sin(ph), std::cos(ph), -ta * std::sin(ph)};
                EXPECT_NEAR((d[0] * n[k].tangent[0] + d[1] * n[k].tangent[1] + d[2] * n[k].tangent[2]) /
                                norm3(d),
                            1, 1e-6)
                    << k;
            }
        }
    }
}

} // namespace

namespace {

// Normal-angle lines of the paraboloid z = x^2 + y^2 (an exact biquadratic
// over [-1, 1]^2, its Hermite grid 8 x 8), whose unit normal is
// (-2x, -2y, 1) / sqrt(1 + 4 r^2): against z the 30-degree line is the
// circle r = tan(60 deg) / 2 = sqrt(3) / 2, against x each node's normal
// makes its level's angle with the plane x = 0. Placed linearly on the
// grid's edges the ring strays by 1.5 %; every node lies on the surface
// where the angle is the level.
TEST_F(ContourFollowing, NormalAngleNodesOfAParaboloidLieWhereTheAngleIsTheLevel) {
    kxtest::Net net;
    const double c[3] = {1, -1, 1}; // x^2 on [-1, 1] as a quadratic Bezier
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            net.push_back({i - 1.0, j - 1.0, c[i] + c[j]});
    kx_OBJ bowl = sb->bsurf(net, 3, 2, 2);
    struct Case {
        double d[3];
        double level;
        size_t lines;
    } cases[] = {{{0, 0, 1}, 30.0, 1}, {{1, 0, 0}, 30.0, 1}, {{1, 0, 0}, -45.0, 1}, {{0, 0.6, 0.8}, 50.0, 1}};
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.d[0]) + " " + std::to_string(k.level));
        Tables t;
        ASSERT_EQ(kx_TabulateNormalAngles(bowl, k.d, t.P.get(), t.Du.get(), t.Dv.get(), t.F.get()), 0);
        ContourPoint *list = nullptr;
        int count = 0;
        ASSERT_EQ(kx_Contour(bowl, k.level, nullptr, 0, t.P.get(), t.Du.get(), t.Dv.get(), t.F.get(), 1,
                             nullptr, &list, &count, nullptr),
                  0);
        const std::vector<Line> lines = takeLines(list);
        ASSERT_EQ(lines.size(), k.lines);
        ASSERT_GE(lines[0].nodes.size(), 6u);
        for (const ContourPoint &p : lines[0].nodes) {
            const double x = p.xyz[0], y = p.xyz[1];
            EXPECT_NEAR(p.xyz[2], x * x + y * y, 1e-9);
            double q[3];
            ASSERT_EQ(kx_SurfacePt(bowl, p.uv, q), 1);
            EXPECT_NEAR(std::hypot(q[0] - x, q[1] - y), 0, 1e-12);
            const double w = std::sqrt(1 + 4 * (x * x + y * y));
            const double a = std::asin((-2 * x * k.d[0] - 2 * y * k.d[1] + k.d[2]) / w) * 180 / M_PI;
            EXPECT_NEAR(a, k.level, 1e-8);
            if (k.d[2] == 1) EXPECT_NEAR(std::hypot(x, y), std::sqrt(3.0) / 2, 1e-9);
        }
    }
}

} // namespace

namespace {

// Normal-angle rings of a sphere octant against z near its pole: the
// normal is p / R, so the ring at angle a is z = R sin a on the sphere.
// The levels 80 to 89 cross the grid's last row of cells, whose upper
// corners are the pole, where the surface has no normal of its own; the
// nodes still lie on the sphere at their level, in metres and in
// millimetres alike, and the level 90 is the pole itself.
TEST_F(ContourFollowing, NormalAngleRingsNearASpherePoleLieOnTheirLevel) {
    const double d[3] = {0, 0, 1};
    for (double R : {2.0, 2000.0}) {
        kx_OBJ sphere = sb->sphereOctant(R, 8);
        Tables t;
        ASSERT_EQ(kx_TabulateNormalAngles(sphere, d, t.P.get(), t.Du.get(), t.Dv.get(), t.F.get()), 0);
        for (double level : {60.0, 80.0, 85.0, 89.0, 90.0}) {
            SCOPED_TRACE("R " + std::to_string(R) + " level " + std::to_string(level));
            std::vector<Line> lines;
            std::vector<int> flags;
            ASSERT_EQ(contour(sphere, nullptr, 0, t, level, lines, flags), 0);
            // The pole may come as more than one line of the pole's nodes.
            ASSERT_GE(lines.size(), 1u);
            if (level < 90) {
                ASSERT_EQ(lines.size(), 1u);
                ASSERT_GE(lines[0].nodes.size(), 2u);
            }
            for (const Line &l : lines)
                for (const ContourPoint &p : l.nodes) {
                    EXPECT_NEAR(norm3(p.xyz), R, R * 1e-12);
                    EXPECT_NEAR(p.xyz[2], R * std::sin(level * M_PI / 180), R * 1e-10);
                }
        }
    }
}

} // namespace

// An oblique plane cut passing beside the nodes of a flat grid: the nodes
// on the two edges beside a grid node are one node when they lie within a
// micrometre, in millimetres as in metres. Through the grid nodes exactly,
// at a one-ulp twin of that, and 0.3 micrometre beside them the lines have
// the same nodes in both units (an absolute 1e-6 kept the pair apart in
// millimetres only).
TEST_F(ContourFollowing, NodesBesideGridNodesAgreeInMetresAndMillimetres)
{
    // The cut x + 3 y = 16 (in metres) passes through the grid nodes (1, 5),
    // (4, 4) and (7, 3) and meets the sides of the square between nodes.
    const double s = 1 / std::sqrt(10.0);
    struct Case {
        const char *what;
        bool ulp;     // the cut's origin one ulp off the grid node
        double shift; // or this far, in metres
    } cases[] = {{"through the nodes", false, 0.0}, {"one ulp beside", true, 0.0}, {"0.3 um beside", false, 3e-7}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<Line>> byUnit;
        for (const double f : {1.0, 1000.0}) {
            kx_SetModelUnits(model, f == 1.0 ? 2 : 7);
            kx_OBJ flat = sb->plane(0, 0, 8 * f, 8 * f, 0.5 * f, 8);
            double ox = 4 * f + c.shift * f;
            if (c.ulp) ox = std::nextafter(ox, 1e300);
            const ImplicitSurface cut{{s, 3 * s, 0}, {ox, 4 * f, 0}, 0, nullptr};
            Tables t;
            ASSERT_EQ(kx_TabulateImplicitValues(flat, &cut, 0, t.P.get(), t.Du.get(), t.Dv.get(), t.F.get(), nullptr),
                      0);
            std::vector<Line> lines;
            std::vector<int> flags;
            ASSERT_EQ(contour(flat, &cut, 0, t, 0.0, lines, flags), 0);
            ASSERT_EQ(lines.size(), 1u);
            for (const ContourPoint &n : lines[0].nodes)
                EXPECT_NEAR((n.xyz[0] + 3 * n.xyz[1] - ox - 12 * f) * s, 0, 1e-9 * f) << "on the cut";
            byUnit.push_back(lines);
        }
        const auto &m = byUnit[0][0].nodes, &mm = byUnit[1][0].nodes;
        ASSERT_EQ(m.size(), mm.size());
        for (size_t k = 0; k < m.size(); ++k)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(mm[k].xyz[j] / 1000, m[k].xyz[j], 1e-9) << "node " << k;
    }
}
