// Magnets, rings and snakes on meshes, and level contours: magnets at
// coarse locations mapped onto subdivided meshes, geodesic snakes through
// magnets, boundary snakes, a query outside an open snake's range that
// fails without touching the snake, and sphere level contours.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "kxkernel/exchange.h"
#include "mesh/mesh_support.h"
#include "support/kernel_fixture.h"
#include "support/sweep_models.h"
#include "support/temp_folder.h"

using kxtest::Arg;
using kxtest::build;
using kxtest::ltMesh;
using kxtest::MeshLists;
using kxtest::TestMesh;
using MeshPoints = kxtest::KernelTest;
constexpr auto pos = kxtest::evaluatedPoint;

TEST_F(MeshPoints, AbsMagnetsOnCoarseAndSubdividedMeshes) {
    MeshLists l = kxtest::flatGrid(2, 2, 2.0, 2.0);
    kx_OBJ mesh = ltMesh(model, "M", l);
    kx_OBJ g = build(model, "G", "TMAbsMagnet", {mesh, 0.2, 0.3}, {2});
    ASSERT_NE(g, nullptr);
    // Facet 2 = (1, 5, 4): 0.2 P1 + 0.3 P5 + 0.5 P4.
    const auto p = pos(g);
    EXPECT_NEAR(p[0], 0.3 * 1 + 0.5 * 0, 1e-12);
    EXPECT_NEAR(p[1], 0.3 * 1 + 0.5 * 1, 1e-12);
    kx_OBJ host = nullptr;
    TMLocn fine{};
    ASSERT_EQ(kx_EvalTMMagnet(g, 1, &host, &fine), 1);
    EXPECT_EQ(host, mesh);
    EXPECT_EQ(fine.facet, 2); // degree 0: unchanged
    kx_OBJ none = build(model, "G0", "TMAbsMagnet", {mesh, 0.2, 0.3}, {0});
    kx_ForceValidTable(none);
    EXPECT_EQ(kx_GetObjectError(none), KX_ERR_HOST_SURFACE_EVALUATION); // facet 0 has no point
    // Degree 1: the location goes to the middle child, fine facet 8.
    kx_SetTriMeshDegree(mesh, 1);
    kx_InvalidateObjectAndDependencies(mesh);
    ASSERT_EQ(kx_EvalTMMagnet(g, 1, &host, &fine), 1);
    EXPECT_EQ(fine.facet, 8);
    EXPECT_NEAR(fine.weights[0], 0.6, 1e-12);
    EXPECT_NEAR(fine.weights[1], 0.4, 1e-12);
    // Facet indices outside the evaluated (fine) mesh of 32 facets: 365;
    // facet 0 and facets that exist only on the fine mesh: no point (235).
    for (int bad : {-1, 33, 0, 9, 32}) {
        kx_OBJ b =
            build(model, ("B" + std::to_string(bad + 1)).c_str(), "TMAbsMagnet", {mesh, 0.2, 0.3}, {bad});
        kx_ForceValidTable(b);
        EXPECT_EQ(kx_GetObjectError(b), bad < 0 || bad > 32 ? 365 : KX_ERR_HOST_SURFACE_EVALUATION) << bad;
    }
    // A projected magnet onto the mesh from above along the plane z = 0's normal.
    kx_OBJ a = kxtest::point(model, "A", 1.3, 0.4, 5.0);
    kx_OBJ pm = build(model, "PM", "TMProjMagnet", {a, mesh, kx_GetObjectFromName(model, "*Z=0")});
    ASSERT_NE(pm, nullptr);
    const auto q = pos(pm);
    EXPECT_EQ(kx_GetObjectError(pm), 0) << kx_GetObjectErrorDetails(pm);
    EXPECT_NEAR(q[0], 1.3, 1e-12);
    EXPECT_NEAR(q[1], 0.4, 1e-12);
    EXPECT_NEAR(q[2], 0.0, 1e-12);
}

// A point projected onto a mesh by every kind of target, from a magnet's
// start or the mesh's own, and the projections that cannot be made.
TEST_F(MeshPoints, ProjectedMagnetTargets) {
    kx_OBJ mesh = ltMesh(model, "M", kxtest::flatGrid(2, 2, 2.0, 2.0));
    kx_OBJ other = ltMesh(model, "N", kxtest::flatGrid(1, 1, 2.0, 2.0));
    kx_OBJ a = kxtest::point(model, "A", 1.3, 0.4, 5.0);
    kx_OBJ start = build(model, "G", "TMAbsMagnet", {mesh, 0.2, 0.3}, {2});
    kx_OBJ above = kxtest::point(model, "Up", 1.3, 0.4, 10.0);
    kx_OBJ overLine = build(
        model, "OL", "Line",
        {kx_DEFAULTOBJECT, kxtest::point(model, "L0", 0, 0.4, 10), kxtest::point(model, "L1", 1, 0.4, 10)},
        {8, 1});
    // A plane that cannot be evaluated (its point destroyed): the support's
    // error, as for a line or a point target, not a failed projection.
    kx_OBJ lost = kxtest::point(model, "P0", 0, 0, 1);
    kx_OBJ broken = build(model, "BP", "Plane3",
                          {lost, kxtest::point(model, "P1", 1, 0, 1), kxtest::point(model, "P2", 0, 1, 1)});
    kx_ObjectDestroy(lost);
    struct Case {
        const char *what;
        kx_OBJ from, target;
        int error;
    } cases[] = {
        {"from a point above", mesh, above, 0},
        {"along a plane that cannot be evaluated", mesh, broken, KX_ERR_SUPPORT_IN_ERROR},
        {"from a line above, starting at a magnet", start, overLine, 0},
        {"closest point on the mesh", mesh, mesh, 0},
        {"closest point from a magnet's start", start, mesh, 0},
        {"another mesh as target", mesh, other, 175},
        {"along a plane that misses the mesh", mesh, kx_GetObjectFromName(model, "*X=0"), 171},
        {"from the point itself", mesh, a, 171},
    };
    int k = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kx_OBJ pm = build(model, ("PM" + std::to_string(k++)).c_str(), "TMProjMagnet", {a, c.from, c.target});
        ASSERT_NE(pm, nullptr);
        kx_ForceValidTable(pm);
        EXPECT_EQ(kx_GetObjectError(pm), c.error);
        if (c.error) continue;
        const auto q = pos(pm);
        EXPECT_NEAR(q[0], 1.3, 1e-12);
        EXPECT_NEAR(q[1], 0.4, 1e-12);
        EXPECT_NEAR(q[2], 0.0, 1e-12);
    }
    // The host replaced by a coarser mesh: a magnet on a facet the new mesh
    // lacks is in error, not left at its old place.
    kx_OBJ far = build(model, "Far", "TMAbsMagnet", {mesh, 0.2, 0.3}, {7});
    ASSERT_EQ(kx_ForceValidTable(far), 1);
    int canDelete = 0;
    ASSERT_EQ(kx_ReplaceObject2(mesh, other, &canDelete), 1);
    EXPECT_EQ(kx_ForceValidTable(far), 0);
    EXPECT_EQ(kx_GetObjectError(far), 365);
    ASSERT_EQ(kx_ForceValidTable(start), 1);
    kx_OBJ host = nullptr;
    TMLocn l{};
    ASSERT_EQ(kx_EvalTMMagnet(start, 0, &host, &l), 1);
    EXPECT_EQ(host, other);
}

// A projected magnet whose point sits on its target, exactly and one ulp
// off, in metres and millimetres: on an oblique axis line, on a target
// point, and a line of no length as the axis; and a projected snake that
// starts there. Each twin fails as the exact case does, where it used to go
// along a direction of rounding.
TEST_F(MeshPoints, ProjectionsFromTheirOwnTargetAndTheirTwins) {
    int id = 0;
    for (double u : {1.0, 1000.0}) {
        kx_OBJ mesh =
            ltMesh(model, ("TW" + std::to_string(id++)).c_str(), kxtest::cylinderMesh(u, 2 * u, 24, 3));
        auto pt = [&](double x, double y, double z) {
            return kxtest::point(model, ("TP" + std::to_string(id++)).c_str(), x, y, z);
        };
        auto ulp = [](double x) { return std::nextafter(x, 1e300) - x; };
        auto line = [&](kx_OBJ a, kx_OBJ b) {
            return build(model, ("TL" + std::to_string(id++)).c_str(), "Line", {kx_DEFAULTOBJECT, a, b},
                         {8, 1});
        };
        // P = A + 0.75 (B - A) exactly.
        const double P[3] = {0.125 * u, -0.0625 * u, 1.25 * u};
        kx_OBJ A = pt(-0.25 * u, 0.125 * u, 0.5 * u), B = pt(0.25 * u, -0.125 * u, 1.5 * u);
        const double Q[3] = {0.5 * u, 0.25 * u, u};
        struct Row {
            const char *what;
            double p[3];
            std::function<kx_OBJ()> target;
        } rows[] = {
            {"on the axis", {P[0], P[1], P[2]}, [&] { return line(A, B); }},
            {"on the axis, one ulp off", {P[0], P[1], P[2] + ulp(P[2])}, [&] { return line(A, B); }},
            {"at the target", {P[0], P[1], P[2]}, [&] { return pt(P[0], P[1], P[2]); }},
            {"at the target, one ulp off",
             {P[0], P[1], P[2]},
             [&] { return pt(P[0] + ulp(P[0]), P[1], P[2]); }},
            {"axis of no length",
             {Q[0], Q[1], Q[2]},
             [&] { return line(pt(P[0], P[1], P[2]), pt(P[0], P[1], P[2])); }},
            {"axis one ulp long",
             {Q[0], Q[1], Q[2]},
             [&] { return line(pt(P[0], P[1], P[2]), pt(P[0] + ulp(P[0]), P[1], P[2])); }},
        };
        int exact = -1, exactSnake = -1;
        for (size_t r = 0; r < sizeof rows / sizeof rows[0]; ++r) {
            SCOPED_TRACE(::testing::Message() << u << " " << rows[r].what);
            kx_OBJ pm = build(model, ("TM" + std::to_string(id++)).c_str(), "TMProjMagnet",
                              {pt(rows[r].p[0], rows[r].p[1], rows[r].p[2]), mesh, rows[r].target()});
            kx_ForceValidTable(pm);
            // A projected snake whose first point is that point, oblique.
            const double *q = rows[r].p;
            kx_OBJ src = line(pt(q[0], q[1], q[2]), pt(q[0] + 0.3 * u, q[1] + 0.2 * u, q[2] + 0.1 * u));
            kx_OBJ ps = build(model, ("TS" + std::to_string(id++)).c_str(), "TMProjSnake",
                              {kx_DEFAULTOBJECT, src, mesh, rows[r].target(), 0.0}, {8, 1});
            kx_ForceValidTable(ps);
            const int err = kx_GetObjectError(pm), serr = kx_GetObjectError(ps);
            if (r % 2 == 0) {
                exact = err;
                exactSnake = serr;
                EXPECT_NE(err, 0);
                EXPECT_NE(serr, 0);
            } else {
                EXPECT_EQ(err, exact);
                EXPECT_EQ(serr, exactSnake);
            }
        }
    }
}

// A point projected onto a curved mesh (a 24-sided prism in millimetres)
// by each kind of target lands where its own direction meets the prism: along
// a tilted plane's normal, perpendicular to the axis line, towards a target
// point, and at the foot of the nearest facet for the mesh itself. On a flat
// mesh with the point straight above, all four give one answer.
TEST_F(MeshPoints, ProjectedMagnetsOnAPrismByEveryTarget) {
    const double r = 1000, h = 2000;
    const int na = 24;
    kx_OBJ mesh = ltMesh(model, "T", kxtest::cylinderMesh(r, h, na, 3));
    const double P[3] = {1500, 300, 700};
    kx_OBJ a = kxtest::point(model, "A", P[0], P[1], P[2]);
    kx_OBJ o = kxtest::point(model, "O", 0, 0, 0);
    kx_OBJ tilted = build(model, "TP", "Plane3",
                          {o, kxtest::point(model, "Q1", 0, 1, 0), kxtest::point(model, "Q2", 1, 0, -2)});
    kx_OBJ axis = build(model, "AX", "Line", {kx_DEFAULTOBJECT, o, kxtest::point(model, "Z1", 0, 0, 1)}, {8, 1});
    // The hit of the line P + t d with the prism: in each column the
    // vertical plane through its chord, the nearest hit within the column.
    auto hit = [&](const double d[3], double out[3]) {
        double best = 1e300;
        for (int i = 0; i < na; ++i) {
            const double t0 = 2 * M_PI * i / na, t1 = 2 * M_PI * (i + 1) / na;
            const double ax = r * std::cos(t0), ay = r * std::sin(t0);
            const double bx = r * std::cos(t1), by = r * std::sin(t1);
            const double nx = by - ay, ny = -(bx - ax);
            const double den = nx * d[0] + ny * d[1];
            if (den == 0) continue;
            const double t = (nx * (ax - P[0]) + ny * (ay - P[1])) / den;
            const double x = P[0] + t * d[0], y = P[1] + t * d[1], z = P[2] + t * d[2];
            const double f =
                ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
            if (f < 0 || f > 1 || z < 0 || z > h) continue;
            if (std::fabs(t) < best) {
                best = std::fabs(t);
                out[0] = x;
                out[1] = y;
                out[2] = z;
            }
        }
        return best < 1e300;
    };
    const double nrm = std::sqrt(5.0);
    struct Case {
        const char *what;
        kx_OBJ target;
        double d[3];
    } cases[] = {
        {"tilted plane", tilted, {2 / nrm, 0, 1 / nrm}},
        {"axis line", axis, {P[0], P[1], 0}},
        {"point", o, {P[0], P[1], P[2]}},
    };
    int k = 0;
    for (const Case &c : cases) {
        kx_OBJ pm = build(model, ("PM" + std::to_string(k++)).c_str(), "TMProjMagnet", {a, mesh, c.target});
        kx_ForceValidTable(pm);
        EXPECT_EQ(kx_GetObjectError(pm), 0) << c.what;
        const auto q = pos(pm);
        double w[3];
        ASSERT_TRUE(hit(c.d, w));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(q[i], w[i], 1e-6) << c.what;
    }
    // The closest point: the foot on the plane of the column facing P.
    kx_OBJ cm = build(model, "CM", "TMProjMagnet", {a, mesh, mesh});
    const auto q = pos(cm);
    const double th = std::atan2(P[1], P[0]);
    const int i = int(std::floor(th / (2 * M_PI / na)));
    const double mid = 2 * M_PI * (i + 0.5) / na, apo = r * std::cos(M_PI / na);
    const double off = P[0] * std::cos(mid) + P[1] * std::sin(mid) - apo;
    const double w[3] = {P[0] - off * std::cos(mid), P[1] - off * std::sin(mid), P[2]};
    for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(q[j], w[j], 1e-6);
}

// A projected magnet on a curved mesh subdivided once (the bowl z = 0.1 x^2
// + 0.05 y^2 on a 4 x 4 grid, in metres and millimetres) keeps its location
// on the coarse mesh: a point straight above lands straight below it on the
// subdivided mesh, from the mesh's own start and from a magnet's, and the
// kept facet is a coarse one. The supports that do not serve: a start that
// is neither a mesh magnet nor a mesh (109), a projected point destroyed and
// a starting magnet in error (the support's error).
TEST_F(MeshPoints, ProjectedMagnetOnASubdividedCurvedMeshKeepsItsCoarseLocation) {
    int n = 0;
    for (double S : {1.0, 1000.0}) {
        const std::string k = std::to_string(n++);
        auto z = [S](double x, double y) { return (0.1 * x * x + 0.05 * y * y) / S; };
        kx_OBJ mesh = ltMesh(model, ("BM" + k).c_str(), kxtest::gridMesh(4, 4, 4.0 * S, 4.0 * S, z), 1);
        ASSERT_EQ(kx_ForceValidTable(mesh), 1);
        kx_OBJ start = build(model, ("BG" + k).c_str(), "TMAbsMagnet", {mesh, 0.2, 0.3}, {9});
        kx_OBJ zaxis = kx_GetObjectFromName(model, "*Z=0");
        int m = 0;
        for (auto xy : std::vector<std::array<double, 2>>{{1.3, 0.4}, {2.7, 3.1}, {0.45, 2.2}}) {
            for (kx_OBJ from : {mesh, start}) {
                const std::string j = k + "_" + std::to_string(m++);
                SCOPED_TRACE(j);
                kx_OBJ a = kxtest::point(model, ("BA" + j).c_str(), xy[0] * S, xy[1] * S, 9 * S);
                kx_OBJ pm = build(model, ("BP" + j).c_str(), "TMProjMagnet", {a, from, zaxis});
                ASSERT_EQ(kx_ForceValidTable(pm), 1) << kx_GetObjectError(pm);
                const auto q = pos(pm);
                EXPECT_NEAR(q[0], xy[0] * S, 1e-9 * S);
                EXPECT_NEAR(q[1], xy[1] * S, 1e-9 * S);
                kx_OBJ host = nullptr;
                TMLocn coarse{};
                ASSERT_EQ(kx_EvalTMMagnet(pm, 0, &host, &coarse), 1);
                EXPECT_EQ(host, mesh);
                EXPECT_GE(coarse.facet, 1);
                EXPECT_LE(coarse.facet, 32); // 4 x 4 x 2 coarse facets
                // The point of the mesh at the kept location, read apart.
                double w[3];
                ASSERT_EQ(kx_TriMeshPoint(mesh, 1, &coarse, w), 1);
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(q[size_t(c)], w[c], 1e-12 * S) << c;
            }
        }
        kx_OBJ a = kxtest::point(model, ("BX" + k).c_str(), 1.1 * S, 1.2 * S, 9 * S);
        kx_OBJ notMesh = build(model, ("BN" + k).c_str(), "TMProjMagnet", {a, a, zaxis});
        kx_ForceValidTable(notMesh);
        EXPECT_EQ(kx_GetObjectError(notMesh), KX_ERR_PROGRAM_MATH);
        kx_OBJ bad = build(model, ("BB" + k).c_str(), "TMAbsMagnet", {mesh, 0.2, 0.3}, {-1});
        kx_OBJ fromBad = build(model, ("BF" + k).c_str(), "TMProjMagnet", {a, bad, zaxis});
        kx_ForceValidTable(fromBad);
        EXPECT_EQ(kx_GetObjectError(fromBad), KX_ERR_SUPPORT_IN_ERROR);
        kx_OBJ gone = kxtest::point(model, ("BZ" + k).c_str(), 1.1 * S, 1.2 * S, 9 * S);
        kx_OBJ lost = build(model, ("BL" + k).c_str(), "TMProjMagnet", {gone, mesh, zaxis});
        ASSERT_EQ(kx_ForceValidTable(lost), 1);
        kx_ObjectDestroy(gone);
        kx_ForceValidTable(lost);
        const int e = kx_GetObjectError(lost);
        EXPECT_TRUE(e == KX_ERR_SUPPORT_IN_ERROR || e == KX_ERR_SUPPORT_EVALUATION) << e;
    }
}

TEST_F(MeshPoints, GeodesicSnakeThroughMagnetsAndOutOfRangeQueries) {
    MeshLists l = kxtest::flatGrid(6, 6, 3.0, 3.0);
    kx_OBJ mesh = ltMesh(model, "M", l);
    kx_OBJ g0 = build(model, "G0", "TMAbsMagnet", {mesh, 0.2, 0.3}, {1});
    kx_OBJ g1 = build(model, "G1", "TMAbsMagnet", {mesh, 0.3, 0.3}, {40});
    kx_OBJ g2 = build(model, "G2", "TMAbsMagnet", {mesh, 0.5, 0.2}, {70});
    // Type 1 (geodesic polygon), 10 divisions: two spans of 5 intervals.
    kx_OBJ s = build(model, "S", "TMBSnake", {kx_DEFAULTOBJECT, g0, g1, g2}, {10, 1, 1, 0}, {3});
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    const SDAofTMLocn *locs = nullptr;
    s_Array *table = nullptr;
    int periodic = -1;
    ASSERT_EQ(kx_GetTMSnakeLocns(s, &locs, &table, &periodic), 11);
    EXPECT_EQ(periodic, 0);
    const auto p1 = pos(g1), p0 = pos(g0), p2 = pos(g2);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(kx::A3(table, 5, 0, k + 1), p1[k], 1e-9);
        EXPECT_NEAR(kx::A3(table, 0, 0, k + 1), p0[k], 1e-9);
        // Flat mesh: entry 2 lies on the straight segment g0-g1 at 2/5.
        EXPECT_NEAR(kx::A3(table, 2, 0, k + 1), p0[k] + 0.4 * (p1[k] - p0[k]), 1e-9);
        EXPECT_NEAR(kx::A3(table, 10, 0, k + 1), p2[k], 1e-9);
    }
    // A parameter beyond an open snake's range fails: the list handed in
    // stays as it was and the valid snake keeps no error.
    kx::ScopedArray params(kx_ARRAY_REAL);
    kx_Redim(params.get(), 1, 0, 2);
    kx::A1(params.get(), 0) = 0.1;
    kx::A1(params.get(), 1) = 0.5;
    kx::A1(params.get(), 2) = 1.2;
    SDAofTMLocn out{0, nullptr};
    kx_OBJ host = nullptr;
    EXPECT_EQ(kx_TMSnake(s, params.get(), 0, 0, &host, &out, nullptr), 0);
    EXPECT_EQ(out.count, 0);
    EXPECT_EQ(kx_GetObjectError(s), 0);
    EXPECT_EQ(kx_GetTMSnakeLocns(s, nullptr, nullptr, nullptr), 11);
    kx::A1(params.get(), 2) = 1.0;
    ASSERT_EQ(kx_TMSnake(s, params.get(), 0, 0, &host, &out, nullptr), 1);
    ASSERT_EQ(out.count, 3);
    EXPECT_EQ(host, mesh);
    kx_FreeSDAofTMLocn(&out);
    // Arc distance is signed.
    double d1 = 0, d2 = 0;
    ASSERT_EQ(kx_TMSnakeArcDistance(s, 0.1, 0.3, &d1), 1);
    ASSERT_EQ(kx_TMSnakeArcDistance(s, 0.3, 0.1, &d2), 1);
    EXPECT_GT(d1, 0);
    EXPECT_EQ(d1, -d2);
    // Interval weights: 0.1 to 0.3 covers intervals 1 and 2 whole (each a
    // fifth of g0-g1); 0.35 to 0.55 half of interval 3, interval 4 and half
    // of 5 (one and a half fifths of g0-g1, a half fifth of g1-g2); equal
    // parameters give 0.
    const double span1 = std::hypot(p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]);
    const double span2 = std::hypot(p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]);
    EXPECT_NEAR(d1, 0.4 * span1, 1e-9);
    ASSERT_EQ(kx_TMSnakeArcDistance(s, 0.35, 0.55, &d1), 1);
    EXPECT_NEAR(d1, 0.3 * span1 + 0.1 * span2, 1e-9);
    d1 = -1;
    ASSERT_EQ(kx_TMSnakeArcDistance(s, 0.3, 0.3, &d1), 1);
    EXPECT_EQ(d1, 0);
    // Geodesic distances within one facet: 0 for one location, else the
    // straight distance; both answered with 1.
    const TriMeshData *md = kx_GetTriMeshData(mesh);
    const TMLocn la{1, {0.2, 0.3, 0.5}}, lb{1, {0.5, 0.25, 0.25}};
    double xa[3], xb[3], gd = -1;
    ASSERT_EQ(kx_TriMeshDataPoint(md, &la, xa), 1);
    ASSERT_EQ(kx_TriMeshDataPoint(md, &lb, xb), 1);
    EXPECT_EQ(kx_TMGeodesicDist(md, &la, &la, 10, &gd), 1);
    EXPECT_EQ(gd, 0);
    EXPECT_EQ(kx_TMGeodesicDist(md, &la, &lb, 10, &gd), 1);
    EXPECT_NEAR(gd, std::hypot(xb[0] - xa[0], xb[1] - xa[1], xb[2] - xa[2]), 1e-15);
    // Seven intervals over two spans do not divide evenly: six samples a
    // span are resampled evenly over the twelve of the chain, so entry k lies
    // at chain position 12k/7, on g0-g1 up to 6 and on g1-g2 beyond.
    kx_OBJ s7 = build(model, "S7", "TMBSnake", {kx_DEFAULTOBJECT, g0, g1, g2}, {7, 1, 1, 0}, {3});
    ASSERT_NE(s7, nullptr);
    ASSERT_EQ(kx_ForceValidTable(s7), 1) << kx_GetObjectError(s7);
    s_Array *t7 = nullptr;
    ASSERT_EQ(kx_GetTMSnakeLocns(s7, nullptr, &t7, nullptr), 8);
    for (int i = 0; i <= 7; ++i) {
        const double c = 12.0 * i / 7;
        for (int k = 0; k < 3; ++k) {
            const double want = c <= 6 ? p0[k] + c / 6 * (p1[k] - p0[k]) : p1[k] + (c - 6) / 6 * (p2[k] - p1[k]);
            EXPECT_NEAR(kx::A3(t7, i, 0, k + 1), want, 1e-9) << "entry " << i;
        }
    }
    // A ring at t = 0 sits on the first magnet; t = 1.2 is refused.
    kx_OBJ r = build(model, "R", "TMAbsRing", {s, 0.0});
    ASSERT_NE(r, nullptr);
    const auto rp = pos(r);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(rp[k], p0[k], 1e-9);
    TMLocn tl{};
    EXPECT_EQ(kx_TMSnakePt(s, 1.2, 0, nullptr, &tl), 0);
    // A magnet on a facet the mesh does not have, and a ring past the end of
    // its open snake, fail to evaluate and keep an error.
    kx_OBJ badMagnet = build(model, "GX", "TMAbsMagnet", {mesh, 0.2, 0.3}, {999});
    kx_OBJ badRing = build(model, "RX", "TMAbsRing", {s, 1.5});
    for (kx_OBJ bad : {badMagnet, badRing}) {
        ASSERT_NE(bad, nullptr);
        EXPECT_EQ(kx_ForceValidTable(bad), 0) << kx_GetObjectName(bad);
        EXPECT_NE(kx_GetObjectError(bad), 0) << kx_GetObjectName(bad);
    }
}

// On a 24-sided prism in millimetres (developable: its strip unrolls onto a
// plane) the geodesic snake between two magnets a third of the way round
// follows the straight line of the unrolled strip, entry k at k/10 of it,
// to within the two straightening passes of the geodesic (a few mm over
// 2100 mm); the straight 3-D chord taken to the mesh would stray 54 mm.
TEST_F(MeshPoints, GeodesicSnakeOnAPrismFollowsTheUnrolledStrip) {
    const double r = 1000, h = 2000;
    const int na = 24, nz = 3;
    kx_OBJ mesh = ltMesh(model, "T", kxtest::cylinderMesh(r, h, na, nz));
    const double c = 2 * r * std::sin(M_PI / na); // width of a column unrolled
    // Facet 2 (j na + i) + 1 has the corners (i, j), (i + 1, j), (i + 1, j + 1).
    auto magnet = [&](const char *name, int i, int j, double u, double v, double at[2]) {
        at[0] = (i + 1 - u) * c;
        at[1] = h * (j + 1 - u - v) / nz;
        return build(model, name, "TMAbsMagnet", {mesh, u, v}, {2 * (j * na + i) + 1});
    };
    double a[2], b[2];
    kx_OBJ g0 = magnet("G0", 1, 0, 0.2, 0.3, a), g1 = magnet("G1", 8, 2, 0.6, 0.1, b);
    kx_OBJ s = build(model, "S", "TMBSnake", {kx_DEFAULTOBJECT, g0, g1}, {10, 1, 1, 0}, {2});
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    s_Array *table = nullptr;
    ASSERT_EQ(kx_GetTMSnakeLocns(s, nullptr, &table, nullptr), 11);
    const double L = std::hypot(b[0] - a[0], b[1] - a[1]);
    for (int k = 0; k <= 10; ++k) {
        // Unroll the entry: its column from its angle, its place on the column's chord.
        const double X = kx::A3(table, k, 0, 1), Y = kx::A3(table, k, 0, 2), Z = kx::A3(table, k, 0, 3);
        const double th = std::fmod(std::atan2(Y, X) + 2 * M_PI, 2 * M_PI);
        const int col = int(std::floor(th / (2 * M_PI / na)));
        const double t0 = 2 * M_PI * col / na, t1 = 2 * M_PI * (col + 1) / na;
        const double ax = r * std::cos(t0), ay = r * std::sin(t0);
        const double f = ((X - ax) * (r * std::cos(t1) - ax) + (Y - ay) * (r * std::sin(t1) - ay)) / (c * c);
        const double S = (col + f) * c;
        const double along = ((S - a[0]) * (b[0] - a[0]) + (Z - a[1]) * (b[1] - a[1])) / L;
        const double across = ((S - a[0]) * (b[1] - a[1]) - (Z - a[1]) * (b[0] - a[0])) / L;
        EXPECT_NEAR(std::hypot(X, Y), r * std::cos(M_PI / na) / std::cos(th - (t0 + t1) / 2), 1e-6) << k;
        EXPECT_NEAR(along, L * k / 10, 0.005 * L) << k;
        EXPECT_NEAR(across, 0, 0.005 * L) << k;
    }
    // A ring at t = 0.3 sits on entry 3; one at 0.35, between entries 3 and
    // 4 (in different columns), at the foot of their midpoint on the facet
    // plane of its column.
    const auto rp = pos(build(model, "R", "TMAbsRing", {s, 0.3}));
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(rp[k], kx::A3(table, 3, 0, k + 1), 1e-6 * r);
    double m[3];
    for (int k = 0; k < 3; ++k)
        m[k] = (kx::A3(table, 3, 0, k + 1) + kx::A3(table, 4, 0, k + 1)) / 2;
    const double th = std::fmod(std::atan2(m[1], m[0]) + 2 * M_PI, 2 * M_PI);
    const double mid = 2 * M_PI * (std::floor(th / (2 * M_PI / na)) + 0.5) / na;
    const double off = m[0] * std::cos(mid) + m[1] * std::sin(mid) - r * std::cos(M_PI / na);
    ASSERT_LT(off, -1.0); // inside the prism: the midpoint is not on it
    const auto between = pos(build(model, "R2", "TMAbsRing", {s, 0.35}));
    EXPECT_NEAR(between[0], m[0] - off * std::cos(mid), 1e-6);
    EXPECT_NEAR(between[1], m[1] - off * std::sin(mid), 1e-6);
    EXPECT_NEAR(between[2], m[2], 1e-6);
}

TEST_F(MeshPoints, EdgeSnakeRunsAlongTheBoundaryLoop) {
    MeshLists l = kxtest::flatGrid(4, 4, 4.0, 4.0);
    kx_OBJ mesh = ltMesh(model, "M", l);
    // Facet 1 = (1, 2, 7): weight 1 at node 1, the square's corner (0, 0).
    kx_OBJ g0 = build(model, "G0", "TMAbsMagnet", {mesh, 1.0, 0.0}, {1});
    kx_OBJ same = build(model, "S", "TMEdgeSnake", {kx_DEFAULTOBJECT, g0, g0}, {16, 1, 0});
    ASSERT_EQ(kx_ForceValidTable(same), 1) << kx_GetObjectError(same);
    EXPECT_EQ(kx_GetTMSnakePeriodic(same), 1);
    int n = 0;
    s_Array *t = kx_GetCurveTable(same, &n);
    ASSERT_EQ(n, 16);
    // Once round the 16-unit boundary in 16 steps: every step is 1 long and
    // every point lies on the square's outline.
    for (int i = 0; i <= n; ++i) {
        const double x = kx::A3(t, i, 0, 1), y = kx::A3(t, i, 0, 2);
        EXPECT_NEAR(std::fmin(std::fmin(x, 4 - x), std::fmin(y, 4 - y)), 0.0, 1e-12) << i;
    }
    double len = 0;
    kx_TMSnakeArcDistance(same, 0, 1, &len);
    EXPECT_NEAR(len, 16.0, 1e-9);
    // A magnet inside the mesh is off the boundary.
    kx_OBJ in = build(model, "G1", "TMAbsMagnet", {mesh, 0.3, 0.3}, {10});
    kx_OBJ bad = build(model, "B", "TMEdgeSnake", {kx_DEFAULTOBJECT, g0, in}, {16, 1, 0});
    kx_ForceValidTable(bad);
    EXPECT_EQ(kx_GetObjectError(in), 0);
    EXPECT_EQ(kx_GetObjectError(bad), KX_ERR_TMEDGESNAKE_MAGNET_OFF_BOUNDARY);
}

// On a grid with uneven spacing (0, 1, 3, 6, 10 both ways) a boundary snake
// is parametrised by link count, not by length: from x = 4 on the bottom
// (link position 2 + 1/3 counter-clockwise) to y = 2 on the right side
// (position 5.5), Type 0 runs forward in ten equal steps of 0.31667 links,
// Type 1 backward round the other way in steps of 1.28333 links.
TEST_F(MeshPoints, EdgeSnakeStepsByLinksForwardOrBackward) {
    const double xs[5] = {0, 1, 3, 6, 10};
    MeshLists l = kxtest::flatGrid(4, 4, 4.0, 4.0);
    for (auto &n : l.nodes) {
        n[0] = xs[std::lround(n[0])];
        n[1] = xs[std::lround(n[1])];
    }
    kx_OBJ mesh = ltMesh(model, "M", l);
    std::vector<std::array<double, 2>> loop; // the outline counter-clockwise from (0, 0)
    for (int i = 0; i < 4; ++i)
        loop.push_back({xs[i], 0});
    for (int i = 0; i < 4; ++i)
        loop.push_back({10, xs[i]});
    for (int i = 4; i > 0; --i)
        loop.push_back({xs[i], 10});
    for (int i = 4; i > 0; --i)
        loop.push_back({0, xs[i]});
    const int L = int(loop.size());
    auto linkPosition = [&](double x, double y) {
        for (int k = 0; k < L; ++k) {
            const auto a = loop[size_t(k)], b = loop[size_t((k + 1) % L)];
            const double dx = b[0] - a[0], dy = b[1] - a[1];
            const double t = ((x - a[0]) * dx + (y - a[1]) * dy) / (dx * dx + dy * dy);
            if (t >= -1e-12 && t <= 1 + 1e-12 && std::fabs((x - a[0]) * dy - (y - a[1]) * dx) < 1e-9) return k + t;
        }
        return -1.0;
    };
    // x = 4 on the bottom: facet 5 = (3, 0), (6, 0), (6, 1); y = 2 on the
    // right: facet 15 = (10, 1)'s square, corners (6, 1), (10, 1), (10, 3).
    kx_OBJ a = build(model, "GA", "TMAbsMagnet", {mesh, 2.0 / 3, 1.0 / 3}, {5});
    kx_OBJ b = build(model, "GB", "TMAbsMagnet", {mesh, 0.0, 0.5}, {15});
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        kx_OBJ s = build(model, ("S" + std::to_string(type)).c_str(), "TMEdgeSnake", {kx_DEFAULTOBJECT, a, b},
                         {10, 1, type});
        ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
        EXPECT_EQ(kx_GetTMSnakePeriodic(s), 0);
        int n = 0;
        s_Array *t = kx_GetCurveTable(s, &n);
        ASSERT_EQ(n, 10);
        const double p0 = 2 + 1.0 / 3, p1 = type == 0 ? 5.5 : 5.5 - L;
        for (int i = 0; i <= n; ++i) {
            const double want = std::fmod(p0 + (p1 - p0) * i / n + L, double(L));
            EXPECT_NEAR(linkPosition(kx::A3(t, i, 0, 1), kx::A3(t, i, 0, 2)), want, 1e-9) << i;
        }
    }
}

// Snakes on meshes that cannot be made: supports on two meshes or two
// snakes, rings out of order, a zero-length projection line, a target mesh
// that is not the host, edge magnets on two boundary loops, a ring beyond
// the end of an open snake (its snake could not be evaluated there).
TEST_F(MeshPoints, MeshSnakeRefusals) {
    // A 4 x 4 square with the middle square (1..2) x (1..2) cut out.
    MeshLists l = kxtest::flatGrid(4, 4, 4.0, 4.0);
    std::vector<std::array<int, 3>> kept;
    for (const auto &f : l.facets) {
        double cx = 0, cy = 0;
        for (int k = 0; k < 3; ++k) {
            cx += l.nodes[size_t(f[k] - 1)][0] / 3;
            cy += l.nodes[size_t(f[k] - 1)][1] / 3;
        }
        if (!(cx > 1 && cx < 2 && cy > 1 && cy < 2)) kept.push_back(f);
    }
    l.facets = kept;
    kx_OBJ mesh = ltMesh(model, "M", l);
    kx_OBJ other = ltMesh(model, "N", kxtest::flatGrid(2, 2, 4.0, 4.0));
    ASSERT_EQ(kx_ForceValidTable(mesh), 1) << kx_GetObjectError(mesh);
    ASSERT_EQ(kx_GetTriMeshData(mesh)->nloops, 2);
    auto at = [&](kx_OBJ host, const std::string &name, double x, double y) {
        const double p[3] = {x, y, 0};
        TMLocn loc{};
        kx_TriMeshClosestPoint(kx_GetTriMeshData(host), p, nullptr, nullptr, &loc, nullptr);
        return build(model, name.c_str(), "TMAbsMagnet", {host, loc.weights[0], loc.weights[1]}, {loc.facet});
    };
    kx_OBJ a = at(mesh, "A", 0.5, 0.5), b = at(mesh, "B", 3.5, 3.5), c = at(other, "C", 3.5, 0.5);
    kx_OBJ s = build(model, "S", "TMBSnake", {kx_DEFAULTOBJECT, a, b}, {10, 1, 1, 0}, {2});
    kx_OBJ s2 = build(model, "S2", "TMBSnake", {kx_DEFAULTOBJECT, b, a}, {10, 1, 1, 0}, {2});
    auto ring = [&](kx_OBJ on, double t) {
        static int k = 0;
        return build(model, ("R" + std::to_string(k++)).c_str(), "TMAbsRing", {on, t});
    };
    kx_OBJ dot = kxtest::point(model, "D", 1, 1, 1);
    kx_OBJ zeroLine = build(model, "ZL", "Line", {kx_DEFAULTOBJECT, dot, dot}, {8, 1});
    kx_OBJ src = build(
        model, "Src", "Line",
        {kx_DEFAULTOBJECT, kxtest::point(model, "S0", 0.5, 0.5, 1), kxtest::point(model, "S1", 3.5, 0.6, 1)},
        {8, 1});
    struct Case {
        const char *what;
        kx_OBJ o;
        int code;
    } cases[] = {
        {"magnets on two meshes",
         build(model, "X1", "TMBSnake", {kx_DEFAULTOBJECT, a, c}, {10, 1, 1, 0}, {2}), 158},
        {"rings on two snakes",
         build(model, "X2", "TMBSubSnake", {kx_DEFAULTOBJECT, ring(s, 0.2), ring(s2, 0.5)}, {8, 1, 1, 0},
               {2}),
         149},
        {"rings back and forth",
         build(model, "X3", "TMBSubSnake", {kx_DEFAULTOBJECT, ring(s, 0.2), ring(s, 0.8), ring(s, 0.5)},
               {8, 1, 1, 0}, {3}),
         330},
        {"projection line of zero length",
         build(model, "X4", "TMProjSnake", {kx_DEFAULTOBJECT, src, mesh, zeroLine, 0.0}, {8, 1}), 128},
        {"another mesh as target",
         build(model, "X5", "TMProjSnake", {kx_DEFAULTOBJECT, src, mesh, other, 0.0}, {8, 1}), 175},
        {"edge magnets on two loops",
         build(model, "X6", "TMEdgeSnake", {kx_DEFAULTOBJECT, at(mesh, "E0", 0, 2), at(mesh, "E1", 1, 1.5)},
               {16, 1, 0}),
         376},
        {"ring beyond the end", ring(s, 1.2), 347},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_NE(k.o, nullptr);
        EXPECT_EQ(kx_ForceValidTable(k.o), 0);
        EXPECT_EQ(kx_GetObjectError(k.o), k.code);
    }
}

TEST(MeshContours, SphereLevelsAreNearCircles) {
    const double R = 2.0;
    TestMesh t(kxtest::sphereMesh(R, 40, 48));
    ASSERT_EQ(t.fill(), 0);
    kx::ScopedArray values(kx_ARRAY_REAL);
    kx_Redim(values.get(), 1, 1, t.m.nnodes);
    for (int i = 1; i <= t.m.nnodes; ++i)
        kx::A1(values.get(), i) = t.node(i)[2];
    for (double z : {0.6, -1.3, 0.05}) {
        SDAofSDAofTMLocn chains{0, nullptr};
        SDAI closed{0, nullptr};
        ASSERT_EQ(kx_TriMeshContourAtLevel(&t.m, values.get(), z, 1e-9, &chains, &closed), 1) << z;
        EXPECT_EQ(closed.data[0], 1);
        const SDAofTMLocn *c = chains.data[0];
        EXPECT_EQ(c->count, 96); // two facets a band cell
        for (int i = 0; i < c->count; ++i) {
            double p[3];
            kx_TriMeshDataPoint(&t.m, c->data[i], p);
            EXPECT_NEAR(p[2], z, 1e-12);
            EXPECT_NEAR(std::hypot(p[0], p[1]), std::sqrt(R * R - z * z), 0.01 * R);
        }
        kx_FreeSDAofSDAofTMLocn(&chains);
        kx_RedimSDAI(&closed, 0);
    }
    // Outside the range of values: nothing. Through the north pole only:
    // the facets touch the level at one node and make no segment.
    for (double z : {2.5, R}) {
        SDAofSDAofTMLocn chains{0, nullptr};
        SDAI closed{0, nullptr};
        EXPECT_EQ(kx_TriMeshContourAtLevel(&t.m, values.get(), z, 1e-9, &chains, &closed), 0) << z;
        kx_FreeSDAofSDAofTMLocn(&chains);
        kx_RedimSDAI(&closed, 0);
    }
}

TEST(MeshContours, FlatLevelRunsBoundaryToBoundaryWithLowSideOnTheLeft) {
    TestMesh t(kxtest::flatGrid(4, 3, 1.0, 1.0));
    ASSERT_EQ(t.fill(), 0);
    kx::ScopedArray values(kx_ARRAY_REAL);
    kx_Redim(values.get(), 1, 1, t.m.nnodes);
    for (int i = 1; i <= t.m.nnodes; ++i)
        kx::A1(values.get(), i) = t.node(i)[0];
    SDAofSDAofTMLocn chains{0, nullptr};
    SDAI closed{0, nullptr};
    ASSERT_EQ(kx_TriMeshContourAtLevel(&t.m, values.get(), 0.6, 1e-9, &chains, &closed), 1);
    EXPECT_EQ(closed.data[0], 0);
    const SDAofTMLocn *c = chains.data[0];
    double first[3], last[3];
    kx_TriMeshDataPoint(&t.m, c->data[0], first);
    kx_TriMeshDataPoint(&t.m, c->data[c->count - 1], last);
    EXPECT_NEAR(first[0], 0.6, 1e-12);
    EXPECT_NEAR(last[0], 0.6, 1e-12);
    // Facets face +z; x < 0.6 on the left means the chain runs toward +y.
    EXPECT_LT(first[1], last[1]);
    kx_FreeSDAofSDAofTMLocn(&chains);
    kx_RedimSDAI(&closed, 0);
}

// Levels that touch nodes: outside the values no chain; at the lowest
// node's value only facets touching that node reach the level, which makes
// no segment; through a whole column of nodes the chain still runs from
// boundary to boundary along that column.
TEST(MeshContours, LevelsThroughNodes) {
    TestMesh t(kxtest::flatGrid(4, 4, 1.0, 1.0));
    ASSERT_EQ(t.fill(), 0);
    kx::ScopedArray values(kx_ARRAY_REAL);
    kx_Redim(values.get(), 1, 1, t.m.nnodes);
    for (int i = 1; i <= t.m.nnodes; ++i)
        kx::A1(values.get(), i) = t.node(i)[0] + t.node(i)[1];
    struct Case {
        double level;
        int chains;
    } cases[] = {{-0.1, 0}, {2.1, 0}, {0.0, 0}, {1.0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        SDAofSDAofTMLocn chains{0, nullptr};
        SDAI closed{0, nullptr};
        EXPECT_EQ(kx_TriMeshContourAtLevel(&t.m, values.get(), c.level, 1e-9, &chains, &closed), c.chains);
        for (int k = 0; k < chains.count; ++k) {
            EXPECT_EQ(closed.data[k], 0);
            const SDAofTMLocn *chain = chains.data[k];
            for (int i = 0; i < chain->count; ++i) {
                double p[3];
                kx_TriMeshDataPoint(&t.m, chain->data[i], p);
                EXPECT_NEAR(p[0] + p[1], c.level, 1e-12);
            }
            double a[3], b[3];
            kx_TriMeshDataPoint(&t.m, chain->data[0], a);
            kx_TriMeshDataPoint(&t.m, chain->data[chain->count - 1], b);
            // From one corner of the anti-diagonal to the other.
            EXPECT_NEAR(std::fabs(a[0] - b[0]), 1.0, 1e-12);
        }
        kx_FreeSDAofSDAofTMLocn(&chains);
        kx_RedimSDAI(&closed, 0);
    }
}

namespace {

const double *nodeXYZ(const TriMeshData *d, int n) {
    return static_cast<const double *>(d->xyz.data) + 3L * (n - d->xyz.lower[0]);
}

double meshArea(const TriMeshData *d) {
    double sum = 0;
    for (int f = 1; f <= d->ntris; ++f) {
        double a = 0;
        kx_TMDTriAreaCentroidNormal(d, f, &a, nullptr, nullptr);
        sum += a;
    }
    return sum;
}

// Nodes of a mesh lying inside a side of one of its facets (farther than a
// millionth of the side from its ends, within 1e-9 of it): each is a piece
// joined to its neighbour at a point only.
int sideNodes(const TriMeshData *d) {
    int found = 0;
    const int *tri = static_cast<const int *>(d->tri.data);
    for (int f = 0; f < d->ntris; ++f)
        for (int k = 0; k < 3; ++k) {
            const double *a = nodeXYZ(d, tri[3 * f + k]), *b = nodeXYZ(d, tri[3 * f + (k + 1) % 3]);
            const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const double len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
            for (int i = 1; i <= d->nnodes; ++i) {
                const double *p = nodeXYZ(d, i);
                const double ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
                const double f = (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / len2;
                if (f < 1e-6 || f > 1 - 1e-6) continue;
                const double q[3] = {ap[0] - f * ab[0], ap[1] - f * ab[1], ap[2] - f * ab[2]};
                found += q[0] * q[0] + q[1] * q[1] + q[2] * q[2] < 1e-18 * len2;
            }
        }
    return found;
}

} // namespace

TEST_F(MeshPoints, TrimmedMeshesAreComplementaryPiecesEndingOnTheSnake) {
    kx_OBJ mesh = ltMesh(model, "M", kxtest::flatGrid(4, 4, 4.0, 4.0));
    ASSERT_EQ(kx_ForceValidTable(mesh), 1);
    const TriMeshData *d = kx_GetTriMeshData(mesh);
    // A straight geodesic from (0, 1.3) to (4, 2.7) across the square.
    auto magnetAt = [&](const char *name, double x, double y) {
        const double p[3] = {x, y, 0};
        TMLocn l{};
        kx_TriMeshClosestPoint(d, p, nullptr, nullptr, &l, nullptr);
        return build(model, name, "TMAbsMagnet", {mesh, l.weights[0], l.weights[1]}, {l.facet});
    };
    kx_OBJ e0 = magnetAt("E0", 0, 1.3), e1 = magnetAt("E1", 4, 2.7);
    kx_OBJ cut = build(model, "Cut", "TMBSnake", {kx_DEFAULTOBJECT, e0, e1}, {16, 1, 1, 0}, {2});
    ASSERT_EQ(kx_ForceValidTable(cut), 1) << kx_GetObjectError(cut);
    kx_OBJ below = magnetAt("Lo", 3.5, 0.5), above = magnetAt("Hi", 0.5, 3.5);
    kx_OBJ a = build(model, "A", "TMTrim1", {cut, below}, {0, 0, 0}, {1, 1});
    kx_OBJ b = build(model, "B", "TMTrim1", {cut, above}, {0, 0, 0}, {1, 1});
    ASSERT_EQ(kx_ForceValidTable(a), 1) << kx_GetObjectError(a);
    ASSERT_EQ(kx_ForceValidTable(b), 1) << kx_GetObjectError(b);
    // Below the line y = 1.3 + 0.35 x: area 4 x (1.3 + 2.7) / 2 = 8.
    EXPECT_NEAR(meshArea(kx_GetTriMeshData(a)), 8.0, 1e-3);
    EXPECT_NEAR(meshArea(kx_GetTriMeshData(b)), 8.0, 1e-3);
    // The nodes on the snake's line (cut points to the minimiser's
    // tolerance): the two on the mesh's edge are break points, those inside
    // are not.
    for (kx_OBJ piece : {a, b}) {
        const TriMeshData *t = kx_GetTriMeshData(piece);
        int ends = 0, inside = 0;
        for (int n = 1; n <= t->nnodes; ++n) {
            const double *p = nodeXYZ(t, n);
            if (std::fabs(p[1] - (1.3 + 0.35 * p[0])) > 1e-4) continue;
            const bool edge = p[0] < 1e-9 || p[0] > 4 - 1e-9;
            ++(edge ? ends : inside);
            EXPECT_EQ(kx_IsTMNodeABreakPoint(t, n), edge ? 1 : 0) << p[0] << " " << p[1];
        }
        EXPECT_EQ(ends, 2);
        EXPECT_GT(inside, 3);
    }
    // A magnet on a facet the snake crosses keeps nothing.
    kx_OBJ on = magnetAt("On", 1.1, 1.72);
    kx_OBJ c = build(model, "C", "TMTrim1", {cut, on}, {0, 0, 0}, {1, 1});
    kx_ForceValidTable(c);
    EXPECT_NE(kx_GetObjectError(c), 0);
}

// The same cut on meshes bent gently and strongly out of their plane (the
// cut passes close by a node there, where on the flat grid it passes through
// it): both complementary pieces are made, and their areas add up to the
// host's.
TEST_F(MeshPoints, TrimmedCurvedMeshesAreComplementaryPieces) {
    struct Bend {
        const char *what;
        double (*z)(double, double);
    } bends[] = {
        {"wave", [](double x, double y) { return std::sin(0.7 * x + 0.3) * std::cos(0.5 * y - 0.2); }},
        {"trough", [](double x, double) { return 0.25 * (x - 2) * (x - 2); }},
        {"saddle", [](double x, double y) { return 0.25 * (x - 2) * (y - 2); }},
        {"ridge", [](double x, double y) { return 0.5 - 0.25 * std::fabs(x + y - 4); }},
    };
    int n = 0;
    for (bool onEdge : {true, false})
        for (const Bend &bend : bends)
            for (double amp : {0.05, 0.2, 1.0}) {
                SCOPED_TRACE(std::string(bend.what) + " " + std::to_string(amp) +
                             (onEdge ? " on the edge" : ""));
                const std::string k = std::to_string(n++);
                auto z = [&](double x, double y) { return amp * bend.z(x, y); };
                kx_OBJ mesh = ltMesh(model, ("M" + k).c_str(), kxtest::gridMesh(4, 4, 4.0, 4.0, z));
                ASSERT_EQ(kx_ForceValidTable(mesh), 1);
                const TriMeshData *d = kx_GetTriMeshData(mesh);
                const double host = meshArea(d);
                // The mesh point nearest the bent surface's point above (x, y),
                // a little inside the mesh's edge, or moved onto it (the weights
                // of a side it lies that near made 0).
                auto magnetAt = [&](const std::string &name, double x, double y) {
                    const double p[3] = {x, y, z(x, y)};
                    TMLocn l{};
                    kx_TriMeshClosestPoint(d, p, nullptr, nullptr, &l, nullptr);
                    double sum = 0;
                    for (double &w : l.weights)
                        sum += (w = onEdge && w < 1e-2 ? 0.0 : w);
                    return build(model, (name + k).c_str(), "TMAbsMagnet",
                                 {mesh, l.weights[0] / sum, l.weights[1] / sum}, {l.facet});
                };
                kx_OBJ e0 = magnetAt("E0", 0, 1.3), e1 = magnetAt("E1", 4, 2.7);
                kx_OBJ cut = build(model, ("Cut" + k).c_str(), "TMBSnake", {kx_DEFAULTOBJECT, e0, e1},
                                   {16, 1, 1, 0}, {2});
                ASSERT_EQ(kx_ForceValidTable(cut), 1) << kx_GetObjectError(cut);
                kx_OBJ below = magnetAt("Lo", 3.5, 0.5), above = magnetAt("Hi", 0.5, 3.5);
                kx_OBJ a = build(model, ("A" + k).c_str(), "TMTrim1", {cut, below}, {0, 0, 0}, {1, 1});
                kx_OBJ b = build(model, ("B" + k).c_str(), "TMTrim1", {cut, above}, {0, 0, 0}, {1, 1});
                const int va = kx_ForceValidTable(a), vb = kx_ForceValidTable(b);
                EXPECT_EQ(va, 1) << kx_GetObjectError(a);
                EXPECT_EQ(vb, 1) << kx_GetObjectError(b);
                if (va && vb)
                    EXPECT_NEAR(meshArea(kx_GetTriMeshData(a)) + meshArea(kx_GetTriMeshData(b)), host,
                                1e-9 * host);
            }
}

// The grid read back from a binary STL file (its nodes rounded to floats and
// merged by the importer), as a user brings a mesh in: the 6 x 5 grid of
// unit squares lifted to z = a (0.4 sin 0.9 x + 0.15 y^2), cut by a geodesic
// snake of 24 divisions from (0, 1.3) to (6, 3.9). Both pieces are made at
// every bend and make up the host.
TEST_F(MeshPoints, TrimmedMeshReadFromSTLGivesBothPieces) {
    kxtest::TempFolder dir;
    int n = 0;
    for (double amp : {0.05, 0.2, 1.0}) {
        SCOPED_TRACE("bent by " + std::to_string(amp));
        auto z = [amp](double x, double y) { return amp * (0.4 * std::sin(0.9 * x) + 0.15 * y * y); };
        const std::string path = dir.path("grid" + std::to_string(n) + ".stl");
        {
            TestMesh t(kxtest::gridMesh(6, 5, 6.0, 5.0, z));
            ASSERT_EQ(t.fill(), 0);
            FILE *f = std::fopen(path.c_str(), "wb");
            ASSERT_TRUE(f);
            int count = 0;
            EXPECT_EQ(kx_WriteTriMeshSTL(&t.m, f, 0, 1e-12, &count), 0);
            std::fclose(f);
        }
        std::vector<kx_OBJ> before;
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            before.push_back(o);
        ASSERT_EQ(kx_ImportSTL(model, path.c_str(), nullptr, 0, 0), 0);
        kx_OBJ mesh = nullptr;
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectType(o) == KX_TYPE_LTTRIMESH && std::find(before.begin(), before.end(), o) == before.end())
                mesh = o;
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(kx_ForceValidTable(mesh), 1);
        const TriMeshData *d = kx_GetTriMeshData(mesh);
        EXPECT_EQ(d->ntris, 60);
        const double host = meshArea(d);
        const std::string k = std::to_string(n++);
        auto magnetAt = [&](const std::string &name, double x, double y) {
            const double p[3] = {x, y, z(x, y)};
            TMLocn l{};
            kx_TriMeshClosestPoint(d, p, nullptr, nullptr, &l, nullptr);
            return build(model, (name + k).c_str(), "TMAbsMagnet", {mesh, l.weights[0], l.weights[1]}, {l.facet});
        };
        kx_OBJ cut = build(model, ("Cut" + k).c_str(), "TMBSnake",
                           {kx_DEFAULTOBJECT, magnetAt("E0", 0, 1.3), magnetAt("E1", 6, 3.9)}, {24, 1, 1, 0}, {2});
        ASSERT_EQ(kx_ForceValidTable(cut), 1) << kx_GetObjectError(cut);
        kx_OBJ a = build(model, ("A" + k).c_str(), "TMTrim1", {cut, magnetAt("Lo", 5.5, 0.5)}, {0, 0, 0}, {1, 1});
        kx_OBJ b = build(model, ("B" + k).c_str(), "TMTrim1", {cut, magnetAt("Hi", 0.5, 4.5)}, {0, 0, 0}, {1, 1});
        const int va = kx_ForceValidTable(a), vb = kx_ForceValidTable(b);
        EXPECT_EQ(va, 1) << kx_GetObjectError(a);
        EXPECT_EQ(vb, 1) << kx_GetObjectError(b);
        if (va && vb)
            EXPECT_NEAR(meshArea(kx_GetTriMeshData(a)) + meshArea(kx_GetTriMeshData(b)), host, 1e-9 * host);
    }
}

// A closed snake keeps the inside or the outside: the plane z = 0.93 cuts
// the bump z = 1.5 - 0.12 ((x - 5)^2 + (y - 5)^2) of a 10 x 10 grid in a
// closed intersection snake (a band of uncut facets all round it), which starts and ends at its point nearest its
// magnet. At that seam the snake's parameters of the two facets beside a
// cut link are about 0 and 1: the cut point there must still be where the
// snake crosses, so that the cap keeps no node below the plane and the rest
// none above it, and the two make up the host. The seam is put at several
// places round the loop.
TEST_F(MeshPoints, TrimmedMeshByAClosedSnakeHasNoSpikeAtItsSeam) {
    auto z = [](double x, double y) { return 1.5 - 0.12 * ((x - 5) * (x - 5) + (y - 5) * (y - 5)); };
    kx_OBJ mesh = ltMesh(model, "M", kxtest::gridMesh(10, 10, 10.0, 10.0, z));
    ASSERT_EQ(kx_ForceValidTable(mesh), 1);
    const TriMeshData *d = kx_GetTriMeshData(mesh);
    const double host = meshArea(d), level = 0.93; // through no node
    int g = 0;
    auto magnetAt = [&](double x, double y) {
        const double p[3] = {x, y, z(x, y)};
        TMLocn l{};
        kx_TriMeshClosestPoint(d, p, nullptr, nullptr, &l, nullptr);
        return build(model, ("G" + std::to_string(g++)).c_str(), "TMAbsMagnet", {mesh, l.weights[0], l.weights[1]},
                     {l.facet});
    };
    kx_OBJ at = kxtest::point(model, "At", 0, 0, level);
    kx_OBJ top = magnetAt(5.1, 4.9), foot = magnetAt(0.3, 0.4);
    const double r = std::sqrt((1.5 - level) / 0.12);
    for (double angle : {0.0, 37.0, 100.0, 200.0, 290.0}) {
        SCOPED_TRACE("seam at " + std::to_string(angle));
        const std::string k = std::to_string(int(angle));
        const double a = angle * M_PI / 180;
        kx_OBJ loop = build(model, ("Loop" + k).c_str(), "TMIntSnake",
                            {kx_DEFAULTOBJECT, magnetAt(5 + r * std::cos(a), 5 + r * std::sin(a)), kx_PLANEZ0OBJECT, at},
                            {64, 1, 0});
        ASSERT_EQ(kx_ForceValidTable(loop), 1) << kx_GetObjectError(loop);
        int periodic = 0;
        ASSERT_GT(kx_GetTMSnakeLocns(loop, nullptr, nullptr, &periodic), 0);
        ASSERT_EQ(periodic, 1);
        kx_OBJ cap = build(model, ("Cap" + k).c_str(), "TMTrim1", {loop, top}, {0, 0, 0}, {1, 1});
        kx_OBJ rest = build(model, ("Rest" + k).c_str(), "TMTrim1", {loop, foot}, {0, 0, 0}, {1, 1});
        const int vc = kx_ForceValidTable(cap), vr = kx_ForceValidTable(rest);
        EXPECT_EQ(vc, 1) << kx_GetObjectError(cap);
        EXPECT_EQ(vr, 1) << kx_GetObjectError(rest);
        if (!vc || !vr) continue;
        const TriMeshData *tc = kx_GetTriMeshData(cap), *tr = kx_GetTriMeshData(rest);
        double low = HUGE_VAL, high = -HUGE_VAL;
        for (int i = 1; i <= tc->nnodes; ++i)
            low = std::fmin(low, nodeXYZ(tc, i)[2]);
        for (int i = 1; i <= tr->nnodes; ++i)
            high = std::fmax(high, nodeXYZ(tr, i)[2]);
        // The cut points lie on the snake, which runs on chords between its
        // 64 table points: within a few thousandths of the plane.
        EXPECT_GT(low, level - 0.01);
        EXPECT_LT(high, level + 0.01);
        EXPECT_NEAR(meshArea(tc) + meshArea(tr), host, 1e-9 * host);
    }
}

// A level through mesh nodes trims as the level a hair away does: the plane
// z = 0.9 passes exactly through eight nodes of the bump (those at distance
// sqrt 5 from its top) and runs along the diagonal links between pairs of
// them, while the cut snake, a chord between its 64 table points, passes a
// few hundredths inside the turns at the others. Cut there and a hair
// above and below, on the mesh built in memory and read from OBJ text, with
// the seam on one of those nodes and between nodes: the cap keeps no node
// below the level and the rest none above it, the two make up the host, and
// the cap is the same at the three levels.
TEST_F(MeshPoints, TrimmedMeshByALevelThroughNodesIsTheLevelAHairAway) {
    auto z = [](double x, double y) { return 1.5 - 0.12 * ((x - 5) * (x - 5) + (y - 5) * (y - 5)); };
    const MeshLists lists = kxtest::gridMesh(10, 10, 10.0, 10.0, z);
    kxtest::TempFolder dir;
    std::string text;
    char line[96];
    for (const auto &n : lists.nodes) {
        std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", n[0], n[1], n[2]);
        text += line;
    }
    for (const auto &f : lists.facets)
        text += "f " + std::to_string(f[0]) + " " + std::to_string(f[1]) + " " + std::to_string(f[2]) + "\n";
    const std::string obj = dir.write("bump.obj", text);
    int g = 0;
    for (const char *road : {"memory", "OBJ"}) {
        SCOPED_TRACE(road);
        kx_OBJ mesh = nullptr;
        if (road[0] == 'm') {
            mesh = ltMesh(model, "M", lists);
        } else {
            std::vector<kx_OBJ> before;
            for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
                before.push_back(o);
            ASSERT_EQ(kx_ImportOBJ(model, obj.c_str(), nullptr, 0, 0), 0);
            for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
                if (kx_GetObjectClass(o) == KX_CLASS_TRIMESH &&
                    std::find(before.begin(), before.end(), o) == before.end())
                    mesh = o;
            ASSERT_NE(mesh, nullptr);
        }
        ASSERT_EQ(kx_ForceValidTable(mesh), 1);
        const TriMeshData *d = kx_GetTriMeshData(mesh);
        const double host = meshArea(d);
        auto magnetAt = [&](double x, double y) {
            const double p[3] = {x, y, z(x, y)};
            TMLocn l{};
            kx_TriMeshClosestPoint(d, p, nullptr, nullptr, &l, nullptr);
            return build(model, ("G" + std::to_string(g++)).c_str(), "TMAbsMagnet",
                         {mesh, l.weights[0], l.weights[1]}, {l.facet});
        };
        kx_OBJ top = magnetAt(5.1, 4.9), foot = magnetAt(0.3, 0.4);
        auto hostNode = [&](const double *p) {
            return std::any_of(lists.nodes.begin(), lists.nodes.end(), [p](const std::array<double, 3> &q) {
                return std::fabs(q[0] - p[0]) + std::fabs(q[1] - p[1]) + std::fabs(q[2] - p[2]) < 1e-6;
            });
        };
        double capAt = 0;
        for (double off : {0.0, -1e-9, 1e-9})
            for (double seam : {0.0, 2.1}) {
                const std::string k = std::to_string(g++);
                char trace[64];
                std::snprintf(trace, sizeof trace, "level 0.9 %+g, seam at %g", off, seam);
                SCOPED_TRACE(trace);
                const double level = 0.9 + off, r = std::sqrt((1.5 - level) / 0.12);
                kx_OBJ start =
                    seam == 0 ? magnetAt(6, 7) : magnetAt(5 + r * std::cos(seam), 5 + r * std::sin(seam));
                kx_OBJ cut = build(model, ("Cut" + k).c_str(), "TMIntSnake",
                                   {kx_DEFAULTOBJECT, start, kx_PLANEZ0OBJECT,
                                    kxtest::point(model, ("At" + k).c_str(), 0, 0, level)},
                                   {64, 1, 0});
                ASSERT_EQ(kx_ForceValidTable(cut), 1) << kx_GetObjectError(cut);
                kx_OBJ cap = build(model, ("Cap" + k).c_str(), "TMTrim1", {cut, top}, {0, 0, 0}, {1, 1});
                kx_OBJ rest = build(model, ("Rest" + k).c_str(), "TMTrim1", {cut, foot}, {0, 0, 0}, {1, 1});
                const int vc = kx_ForceValidTable(cap), vr = kx_ForceValidTable(rest);
                EXPECT_EQ(vc, 1) << kx_GetObjectError(cap);
                EXPECT_EQ(vr, 1) << kx_GetObjectError(rest);
                if (!vc || !vr) continue;
                const TriMeshData *tc = kx_GetTriMeshData(cap), *tr = kx_GetTriMeshData(rest);
                // Each piece's nodes on its own side: the host's nodes it
                // keeps by their level, its cut points within the chords'
                // sag (up to 0.011 inside the turns at the level's nodes).
                auto side = [&](const TriMeshData *t, double sign, const char *piece) {
                    double kept = 0, cuts = 0;
                    for (int i = 1; i <= t->nnodes; ++i) {
                        const double *p = nodeXYZ(t, i), beyond = sign * (level - p[2]);
                        double &worst = hostNode(p) ? kept : cuts;
                        worst = std::fmax(worst, beyond);
                    }
                    EXPECT_LT(kept, 1e-6) << piece;
                    EXPECT_LT(cuts, 0.012) << piece;
                };
                side(tc, 1, "cap");
                side(tr, -1, "rest");
                EXPECT_NEAR(meshArea(tc) + meshArea(tr), host, 1e-9 * host);
                // The same cap, whichever side of the nodes the level lies.
                if (seam == 0 && off == 0) capAt = meshArea(tc);
                EXPECT_NEAR(meshArea(tc), capAt, 1e-5);
            }
    }
}

// An open cut along a row of links: the plane y = 3 meets the bump along
// the links of its row of nodes from edge to edge, and the cut snake, a
// chord between its 64 table points, dips a few thousandths below the row
// at its nodes. Cut there, a hair to either side, and between rows at
// y = 3.3: each piece keeps no host node beyond the cut and no cut point
// farther beyond it than the chords' sag (up to 0.0043 at either level),
// the two make up the host, and the low piece is the same at the three
// places by the row.
TEST_F(MeshPoints, TrimmedMeshByAnOpenCutAlongARowOfLinks) {
    auto z = [](double x, double y) { return 1.5 - 0.12 * ((x - 5) * (x - 5) + (y - 5) * (y - 5)); };
    const MeshLists lists = kxtest::gridMesh(10, 10, 10.0, 10.0, z);
    kx_OBJ mesh = ltMesh(model, "M", lists);
    ASSERT_EQ(kx_ForceValidTable(mesh), 1);
    const TriMeshData *d = kx_GetTriMeshData(mesh);
    const double host = meshArea(d);
    int g = 0;
    auto magnetAt = [&](double x, double y) {
        const double p[3] = {x, y, z(x, y)};
        TMLocn l{};
        kx_TriMeshClosestPoint(d, p, nullptr, nullptr, &l, nullptr);
        return build(model, ("G" + std::to_string(g++)).c_str(), "TMAbsMagnet",
                     {mesh, l.weights[0], l.weights[1]}, {l.facet});
    };
    auto hostNode = [&](const double *p) {
        return std::any_of(lists.nodes.begin(), lists.nodes.end(), [p](const std::array<double, 3> &q) {
            return std::fabs(q[0] - p[0]) + std::fabs(q[1] - p[1]) + std::fabs(q[2] - p[2]) < 1e-9;
        });
    };
    kx_OBJ low = magnetAt(5.1, 1.2), high = magnetAt(4.9, 8.3);
    double lowAt = 0;
    for (double row : {3.0, 3 - 1e-9, 3 + 1e-9, 3.3}) {
        char trace[32];
        std::snprintf(trace, sizeof trace, "cut at y = %.10g", row);
        SCOPED_TRACE(trace);
        const std::string k = std::to_string(g++);
        kx_OBJ cut = build(model, ("Cut" + k).c_str(), "TMIntSnake",
                           {kx_DEFAULTOBJECT, magnetAt(6.3, row), kx_PLANEY0OBJECT,
                            kxtest::point(model, ("At" + k).c_str(), 0, row, 0)},
                           {64, 1, 0});
        ASSERT_EQ(kx_ForceValidTable(cut), 1) << kx_GetObjectError(cut);
        kx_OBJ a = build(model, ("Low" + k).c_str(), "TMTrim1", {cut, low}, {0, 0, 0}, {1, 1});
        kx_OBJ b = build(model, ("High" + k).c_str(), "TMTrim1", {cut, high}, {0, 0, 0}, {1, 1});
        ASSERT_EQ(kx_ForceValidTable(a), 1) << kx_GetObjectError(a);
        ASSERT_EQ(kx_ForceValidTable(b), 1) << kx_GetObjectError(b);
        const TriMeshData *ta = kx_GetTriMeshData(a), *tb = kx_GetTriMeshData(b);
        // How far a piece's host nodes and its cut points lie beyond the cut.
        auto side = [&](const TriMeshData *t, double sign, const char *piece) {
            double kept = 0, cuts = 0;
            for (int i = 1; i <= t->nnodes; ++i) {
                const double *p = nodeXYZ(t, i), beyond = sign * (p[1] - row);
                double &worst = hostNode(p) ? kept : cuts;
                worst = std::fmax(worst, beyond);
            }
            EXPECT_LT(kept, 1e-6) << piece;
            EXPECT_LT(cuts, 0.005) << piece;
        };
        side(ta, 1, "low");
        side(tb, -1, "high");
        EXPECT_NEAR(meshArea(ta) + meshArea(tb), host, 1e-9 * host);
        if (row == 3) lowAt = meshArea(ta);
        if (row < 3.1) EXPECT_NEAR(meshArea(ta), lowAt, 1e-5);
    }
}

// A straight snake from the mesh's edge x = 0 to its edge y = 0 cuts off the
// corner triangle (0, 0), (0, a), (b, 0): kept from a magnet in the corner
// it is a b / 2, kept from the far corner 16 - a b / 2. Where the snake meets
// the edge, the edge nodes beside it on the kept side belong to crossed
// facets only; their pieces of those facets are kept too.
TEST_F(MeshPoints, TrimmedMeshCutsOffACornerWhole) {
    kx_OBJ mesh = ltMesh(model, "M", kxtest::flatGrid(4, 4, 4.0, 4.0));
    ASSERT_EQ(kx_ForceValidTable(mesh), 1);
    const TriMeshData *d = kx_GetTriMeshData(mesh);
    int n = 0;
    auto magnetAt = [&](double x, double y) {
        const double p[3] = {x, y, 0};
        TMLocn l{};
        kx_TriMeshClosestPoint(d, p, nullptr, nullptr, &l, nullptr);
        return build(model, ("G" + std::to_string(n++)).c_str(), "TMAbsMagnet", {mesh, l.weights[0], l.weights[1]},
                     {l.facet});
    };
    kx_OBJ inCorner = magnetAt(0.1, 0.05), farCorner = magnetAt(3.9, 3.8);
    const std::pair<double, double> cuts[] = {{2.5, 2.5}, {1.7, 2.9}, {2.999, 1.5}, {3.6, 3.6}, {2.2, 3.1}};
    for (const auto &[a, b] : cuts) {
        kx_OBJ cut = build(model, ("S" + std::to_string(n++)).c_str(), "TMBSnake",
                           {kx_DEFAULTOBJECT, magnetAt(0, a), magnetAt(b, 0)}, {16, 1, 1, 0}, {2});
        for (kx_OBJ keep : {inCorner, farCorner}) {
            SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b) + (keep == inCorner ? " corner" : " rest"));
            kx_OBJ t = build(model, ("T" + std::to_string(n++)).c_str(), "TMTrim1", {cut, keep}, {0, 0, 0}, {1, 1});
            ASSERT_EQ(kx_ForceValidTable(t), 1) << kx_GetObjectError(t);
            const double want = keep == inCorner ? a * b / 2 : 16 - a * b / 2;
            EXPECT_NEAR(meshArea(kx_GetTriMeshData(t)), want, 1e-3);
        }
    }
    // A cut across the mesh's first facets: the far side keeps the rest
    // (the corner's magnet lies on a crossed facet and keeps nothing).
    kx_OBJ small = build(model, "Small", "TMBSnake", {kx_DEFAULTOBJECT, magnetAt(0, 0.6), magnetAt(0.8, 0)},
                         {16, 1, 1, 0}, {2});
    kx_OBJ rest = build(model, "Rest", "TMTrim1", {small, farCorner}, {0, 0, 0}, {1, 1});
    ASSERT_EQ(kx_ForceValidTable(rest), 1) << kx_GetObjectError(rest);
    EXPECT_NEAR(meshArea(kx_GetTriMeshData(rest)), 16 - 0.24, 1e-3);
}

// Two snakes that cross inside the mesh: the kept corner ends on both
// of them, through the point where they cross, and the four corners make up
// the whole mesh, flat or curved (z = a sin x cos y). A magnet on another
// mesh is refused; a snake in error is the trim's support error.
TEST_F(MeshPoints, TrimmedMeshBetweenCrossingSnakesAndItsErrors) {
    kx_OBJ other = ltMesh(model, "N", kxtest::flatGrid(2, 2, 4.0, 4.0));
    ASSERT_EQ(kx_ForceValidTable(other), 1);
    auto magnetOn = [&](kx_OBJ host, const std::string &name, double x, double y, double z) {
        const double p[3] = {x, y, z};
        TMLocn l{};
        kx_TriMeshClosestPoint(kx_GetTriMeshData(host), p, nullptr, nullptr, &l, nullptr);
        return build(model, name.c_str(), "TMAbsMagnet", {host, l.weights[0], l.weights[1]}, {l.facet});
    };
    auto snake = [&](const std::string &name, kx_OBJ a, kx_OBJ b) {
        return build(model, name.c_str(), "TMBSnake", {kx_DEFAULTOBJECT, a, b}, {16, 1, 1, 0}, {2});
    };
    // The four quarters, with the snakes listed either way round: below y =
    // 1.5 + 0.02 x and left of x = c the area is 1.5 c + 0.01 c^2, and the
    // corner where the snakes cross is a node of every piece. The crossing
    // lies in the upper facet of its square for c = 2.2 and in the lower one
    // for c = 2.8; either way one quarter keeps a piece of a facet none of
    // whose corners it keeps.
    kx_OBJ s1 = nullptr;
    int n = 0;
    const struct { double a, c; } cases[] = {{0, 2.2}, {0, 2.8}, {0.05, 2.2}, {0.05, 2.8}, {0.3, 2.2}};
    for (const auto &cs : cases) {
        const double amp = cs.a, c2 = cs.c;
        const bool curved = amp != 0;
        const double lowLeft = 1.5 * c2 + 0.01 * c2 * c2, lowRight = 1.5 * (4 - c2) + 0.01 * (16 - c2 * c2);
        const struct {
            double x, y, area;
        } quarters[] = {{0.5, 0.5, lowLeft},
                        {0.5, 3.5, 4 * c2 - lowLeft},
                        {3.5, 3.5, 4 * (4 - c2) - lowRight},
                        {3.5, 0.5, lowRight}};
        auto z = [amp](double x, double y) { return amp * std::sin(x) * std::cos(y); };
        const std::string c = std::to_string(n);
        kx_OBJ mesh = ltMesh(model, ("M" + c).c_str(), kxtest::gridMesh(4, 4, 4.0, 4.0, z));
        ASSERT_EQ(kx_ForceValidTable(mesh), 1);
        const double host = meshArea(kx_GetTriMeshData(mesh));
        auto at = [&](const std::string &name, double x, double y) {
            return magnetOn(mesh, name + c, x, y, z(x, y));
        };
        kx_OBJ a = snake("S1" + c, at("A0", 0, 1.5), at("A1", 4, 1.58));
        kx_OBJ b = snake("S2" + c, at("B0", c2, 0), at("B1", c2, 4));
        if (!curved) s1 = a;
        for (bool swapped : {false, true}) {
            double sum = 0;
            for (const auto &q : quarters) {
                SCOPED_TRACE(std::to_string(q.x) + " " + std::to_string(q.y) + " at " + std::to_string(c2) +
                             (swapped ? " swapped" : "") + " bent by " + std::to_string(amp));
                const std::string k = std::to_string(n++);
                kx_OBJ keep = at("K" + k, q.x, q.y);
                kx_OBJ t = swapped
                               ? build(model, ("Q" + k).c_str(), "TMTrim1", {b, a, keep}, {0, 0, 0}, {2, 1})
                               : build(model, ("Q" + k).c_str(), "TMTrim1", {a, b, keep}, {0, 0, 0}, {2, 1});
                ASSERT_NE(t, nullptr);
                ASSERT_EQ(kx_ForceValidTable(t), 1) << kx_GetObjectError(t);
                const TriMeshData *td = kx_GetTriMeshData(t);
                const double area = meshArea(td);
                sum += area;
                EXPECT_EQ(kx_TriMeshDataGenusX2(td), -1);
                if (curved) continue;
                EXPECT_NEAR(area, q.area, 1e-3);
                double nearest = 1e9;
                for (int i = 1; i <= td->nnodes; ++i) {
                    const double *p = nodeXYZ(td, i);
                    nearest = std::fmin(nearest, std::hypot(p[0] - c2, p[1] - (1.5 + 0.02 * c2)));
                }
                EXPECT_LT(nearest, 1e-3);
            }
            EXPECT_NEAR(sum, host, 1e-9 * host) << c2 << " bent by " << amp << (swapped ? " swapped" : "");
        }
    }

    kx_OBJ stranger =
        build(model, "T2", "TMTrim1", {s1, magnetOn(other, "X", 0.5, 0.5, 0)}, {0, 0, 0}, {1, 1});
    ASSERT_NE(stranger, nullptr);
    EXPECT_EQ(kx_ForceValidTable(stranger), 0);
    EXPECT_EQ(kx_GetObjectError(stranger), 224);
    EXPECT_EQ(kx_GetTriMeshData(stranger)->nnodes, 0);
}

TEST_F(MeshPoints, IntSnakeOnASphereIsAClosedLevelCircle) {
    const double R = 2.0;
    kx_OBJ mesh = ltMesh(model, "S", kxtest::sphereMesh(R, 24, 32));
    ASSERT_EQ(kx_ForceValidTable(mesh), 1);
    const TriMeshData *d = kx_GetTriMeshData(mesh);
    const double p[3] = {R, 0.1, 0.6};
    TMLocn l{};
    kx_TriMeshClosestPoint(d, p, nullptr, nullptr, &l, nullptr);
    kx_OBJ g = build(model, "G", "TMAbsMagnet", {mesh, l.weights[0], l.weights[1]}, {l.facet});
    kx_OBJ lvl = kxtest::point(model, "L", 5, 5, 0.6);
    double firstStepY[2] = {0, 0};
    for (int type : {0, 1}) {
        kx_OBJ s = build(model, ("I" + std::to_string(type)).c_str(), "TMIntSnake",
                         {kx_DEFAULTOBJECT, g, kx_GetObjectFromName(model, "*Z=0"), lvl}, {20, 1, type});
        ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
        EXPECT_EQ(kx_GetTMSnakePeriodic(s), 1);
        int n = 0;
        s_Array *t = kx_GetCurveTable(s, &n);
        ASSERT_EQ(n, 20);
        for (int i = 0; i <= n; ++i) {
            EXPECT_NEAR(kx::A3(t, i, 0, 3), 0.6, 1e-9) << i;
            EXPECT_NEAR(std::hypot(kx::A3(t, i, 0, 1), kx::A3(t, i, 0, 2)), std::sqrt(R * R - 0.36),
                        0.02 * R);
        }
        // It starts at the contour location nearest the magnet, and ends there.
        EXPECT_NEAR(kx::A3(t, 0, 0, 1), kx::A3(t, n, 0, 1), 1e-9);
        EXPECT_GT(kx::A3(t, 0, 0, 1), 1.8);
        firstStepY[type] = kx::A3(t, 1, 0, 2) - kx::A3(t, 0, 0, 2);
    }
    // Type 0 and Type 1 run round the circle in opposite directions.
    EXPECT_LT(firstStepY[0] * firstStepY[1], 0);
    // A level above the sphere crosses nothing.
    kx_OBJ high = kxtest::point(model, "H", 0, 0, 3);
    kx_OBJ none = build(model, "N", "TMIntSnake",
                        {kx_DEFAULTOBJECT, g, kx_GetObjectFromName(model, "*Z=0"), high}, {20, 1, 0});
    kx_ForceValidTable(none);
    EXPECT_EQ(kx_GetObjectError(none), KX_ERR_INTSNAKE_NO_INTERSECTION);
}

TEST_F(MeshPoints, SubSnakesBetweenRingsAndProjectedCurves) {
    MeshLists l = kxtest::flatGrid(6, 6, 3.0, 3.0);
    kx_OBJ mesh = ltMesh(model, "M", l);
    kx_OBJ g0 = build(model, "G0", "TMAbsMagnet", {mesh, 0.2, 0.3}, {1});
    kx_OBJ g1 = build(model, "G1", "TMAbsMagnet", {mesh, 0.5, 0.2}, {70});
    kx_OBJ s = build(model, "S", "TMBSnake", {kx_DEFAULTOBJECT, g0, g1}, {10, 1, 1, 0}, {2});
    kx_OBJ r0 = build(model, "R0", "TMAbsRing", {s, 0.2}), r1 = build(model, "R1", "TMAbsRing", {s, 0.8});
    kx_OBJ sub = build(model, "Sub", "TMBSubSnake", {kx_DEFAULTOBJECT, r0, r1}, {8, 1, 1, 0}, {2});
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(kx_ForceValidTable(sub), 1) << kx_GetObjectError(sub);
    int n = 0;
    s_Array *t = kx_GetCurveTable(sub, &n);
    const auto p0 = pos(r0), p1 = pos(r1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(kx::A3(t, 0, 0, k + 1), p0[k], 1e-9);
        EXPECT_NEAR(kx::A3(t, n, 0, k + 1), p1[k], 1e-9);
    }
    // A single ring is refused.
    kx_OBJ one = build(model, "One", "TMBSubSnake", {kx_DEFAULTOBJECT, r0}, {8, 1, 1, 0}, {1});
    kx_ForceValidTable(one);
    EXPECT_EQ(kx_GetObjectError(one), KX_ERR_BSUBSNAKE_TOO_FEW_SUPPORTS);
    // A line above the mesh projected straight down along the plane's normal.
    kx_OBJ a = kxtest::point(model, "A", 0.2, 0.4, 2), b = kxtest::point(model, "B", 2.9, 2.1, 5);
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, a, b}, {8, 1});
    kx_OBJ proj = build(model, "P", "TMProjSnake",
                        {kx_DEFAULTOBJECT, line, mesh, kx_GetObjectFromName(model, "*Z=0"), 0.0}, {8, 1});
    ASSERT_NE(proj, nullptr);
    ASSERT_EQ(kx_ForceValidTable(proj), 1) << kx_GetObjectError(proj);
    t = kx_GetCurveTable(proj, &n);
    ASSERT_EQ(n, 8);
    for (int i = 0; i <= n; ++i) {
        EXPECT_NEAR(kx::A3(t, i, 0, 1), 0.2 + 2.7 * i / 8.0, 1e-9);
        EXPECT_NEAR(kx::A3(t, i, 0, 2), 0.4 + 1.7 * i / 8.0, 1e-9);
        EXPECT_NEAR(kx::A3(t, i, 0, 3), 0.0, 1e-12);
    }
}

// A sub-snake through three rings (at 0.2, 0.5 and 0.9 of a geodesic snake
// on a prism) takes, at each of its own parameters u, the host's point at
// the B-spline of the ring parameters: broken line for Type 1, the
// quadratic (1-u)^2 c0 + 2u(1-u) c1 + u^2 c2 for Type 2; between the rings
// as well as at them.
TEST_F(MeshPoints, SubSnakeFollowsTheSplineOfItsRingParameters) {
    const int na = 24;
    kx_OBJ mesh = ltMesh(model, "T", kxtest::cylinderMesh(1000, 2000, na, 3));
    kx_OBJ g0 = build(model, "G0", "TMAbsMagnet", {mesh, 0.2, 0.3}, {3});
    kx_OBJ g1 = build(model, "G1", "TMAbsMagnet", {mesh, 0.6, 0.1}, {2 * (2 * na + 8) + 1});
    kx_OBJ s = build(model, "S", "TMBSnake", {kx_DEFAULTOBJECT, g0, g1}, {10, 1, 1, 0}, {2});
    const double c[3] = {0.2, 0.5, 0.9};
    std::vector<Arg> rings = {kx_DEFAULTOBJECT};
    for (int i = 0; i < 3; ++i)
        rings.emplace_back(build(model, ("R" + std::to_string(i)).c_str(), "TMAbsRing", {s, c[i]}));
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        kx_OBJ sub =
            build(model, ("Sub" + std::to_string(type)).c_str(), "TMBSubSnake", rings, {8, 1, type, 0}, {3});
        ASSERT_EQ(kx_ForceValidTable(sub), 1) << kx_GetObjectError(sub);
        int n = 0;
        s_Array *t = kx_GetCurveTable(sub, &n);
        ASSERT_EQ(n, 8);
        for (int k = 0; k <= n; ++k) {
            const double u = double(k) / n;
            const double broken = u < 0.5 ? c[0] + (c[1] - c[0]) * 2 * u : c[1] + (c[2] - c[1]) * (2 * u - 1);
            const double host = type == 1 ? broken : (1 - u) * (1 - u) * c[0] + 2 * u * (1 - u) * c[1] + u * u * c[2];
            const std::string name = "P" + std::to_string(type * 100 + k);
            const auto p = pos(build(model, name.c_str(), "TMAbsRing", {s, host}));
            for (int q = 0; q < 3; ++q)
                EXPECT_NEAR(kx::A3(t, k, 0, q + 1), p[size_t(q)], 1e-6) << k;
        }
    }
}

TEST_F(MeshPoints, CornerCuttingSnakesOpenAndPeriodic) {
    kx_OBJ mesh = ltMesh(model, "M", kxtest::gridMesh(8, 8, 4.0, 4.0, [](double x, double y) {
                             return 0.2 * std::sin(x) * std::cos(y);
                         }));
    const int facets[4] = {20, 30, 100, 90};
    std::vector<kxtest::Arg> g{kx_DEFAULTOBJECT};
    for (int i = 0; i < 4; ++i)
        g.emplace_back(
            build(model, ("G" + std::to_string(i)).c_str(), "TMAbsMagnet", {mesh, 0.3, 0.3}, {facets[i]}));
    kx_OBJ s2 = build(model, "S2", "TMBSnake", g, {12, 1, 2, 1}, {4});
    kx_OBJ s3 = build(model, "S3", "TMBSnake", g, {12, 1, 3, 1}, {4});
    kx_OBJ open = build(model, "SO", "TMBSnake", g, {12, 1, 2, 0}, {4});
    for (kx_OBJ s : {s2, s3, open})
        ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    int n = 0;
    s_Array *t2 = kx_GetCurveTable(s2, &n);
    s_Array *t3 = kx_GetCurveTable(s3, &n);
    ASSERT_EQ(n, 12);
    EXPECT_EQ(kx_GetTMSnakePeriodic(s2), 1);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_NEAR(kx::A3(t2, 0, 0, k), kx::A3(t2, n, 0, k), 1e-12); // closed
        for (int i = 0; i <= n; ++i)
            EXPECT_EQ(kx::A3(t2, i, 0, k), kx::A3(t3, i, 0, k)); // Type 2 = Type 3
    }
    // The open snake starts and ends at its end magnets, and every point
    // lies on the mesh, within its height range.
    s_Array *to = kx_GetCurveTable(open, &n);
    const auto p0 = pos(kx_GetObjectFromName(model, "G0")), p3 = pos(kx_GetObjectFromName(model, "G3"));
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(kx::A3(to, 0, 0, k + 1), p0[k], 1e-9);
        EXPECT_NEAR(kx::A3(to, n, 0, k + 1), p3[k], 1e-9);
    }
    for (int i = 0; i <= n; ++i)
        EXPECT_LE(std::fabs(kx::A3(to, i, 0, 3)), 0.2 + 1e-9);
}

// A cut of an open mesh snake is looked for on the snake only: a crossing
// before its start stops the search at t = 0 with result 2, where a line is
// cut beyond its end.
TEST_F(MeshPoints, CutsOfAnOpenMeshSnakeStayOnIt) {
    MeshLists l = kxtest::flatGrid(6, 6, 3.0, 3.0);
    kx_OBJ mesh = ltMesh(model, "M", l);
    kx_OBJ g0 = build(model, "G0", "TMAbsMagnet", {mesh, 0.2, 0.3}, {1});
    kx_OBJ g2 = build(model, "G2", "TMAbsMagnet", {mesh, 0.5, 0.2}, {70});
    kx_OBJ s = build(model, "S", "TMBSnake", {kx_DEFAULTOBJECT, g0, g2}, {10, 1, 1, 0}, {2});
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    const double ends[2] = {0.0, 1.0};
    double P[6];
    ASSERT_EQ(kx_EvalCurve(s, ends, 2, 0, 0, P), 1);
    double d[3], len = 0;
    for (int c = 0; c < 3; ++c) {
        d[c] = P[3 + c] - P[c];
        len += d[c] * d[c];
    }
    len = std::sqrt(len);
    ASSERT_GT(len, 0.1);
    // As a curve: on the flat grid the snake is the straight path between its
    // magnets, run at constant speed; reversed it runs back.
    const double mid[2] = {0.25, 0.5};
    double D[12], R[6];
    ASSERT_EQ(kx_EvalCurve(s, mid, 2, 0, 1, D), 1);
    ASSERT_EQ(kx_EvalCurve(s, mid, 1, 1, 0, R), 1);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(D[c], P[c] + 0.25 * d[c], 1e-9);
        EXPECT_NEAR(D[3 + c], d[c], 1e-6);
        EXPECT_NEAR(R[c], P[c] + 0.75 * d[c], 1e-9);
    }
    for (double &c : d)
        c /= len;
    auto plane = [&](double along) {
        return ImplicitSurface{
            {d[0], d[1], d[2]}, {P[0] + along * d[0], P[1] + along * d[1], P[2] + along * d[2]}, 0, nullptr};
    };
    kx_OBJ failed = nullptr;
    double p[3];
    // Halfway along the snake: found.
    const ImplicitSurface half = plane(0.5 * len);
    double t = 0.3;
    ASSERT_EQ(kx_CurveXCut(s, &half, 0.0, &t, p, &failed), 0);
    EXPECT_GT(t, 0.0);
    EXPECT_LT(t, 1.0);
    // Before its start: t stops at exactly 0, result 2.
    const ImplicitSurface before = plane(-0.5 * len);
    t = 0.3;
    EXPECT_EQ(kx_CurveXCut(s, &before, 0.0, &t, p, &failed), 2);
    EXPECT_EQ(t, 0.0);
    // A line through the same ends is cut beyond its start.
    kx_OBJ line = build(model, "L", "Line",
                        {kx_DEFAULTOBJECT, kxtest::point(model, "L0", P[0], P[1], P[2]),
                         kxtest::point(model, "L1", P[3], P[4], P[5])},
                        {4, 1});
    t = 0.3;
    ASSERT_EQ(kx_CurveXCut(line, &before, 0.0, &t, p, &failed), 0);
    EXPECT_NEAR(t, -0.5, 1e-9);
}

// A coordinate ring on a closed level snake round a 24-sided tube: the
// snake runs along the mesh, so the ring lands where the mesh has the
// coordinate, however coarsely the snake is tabulated (its table's chords
// cut across the facets, and a crossing solved on them misses the mesh).
TEST_F(MeshPoints, CoordinateRingIsSolvedOnTheSnakeAsItEvaluates) {
    kx_OBJ mesh = ltMesh(model, "T", kxtest::cylinderMesh(1.0, 2.0, 24, 3));
    ASSERT_EQ(kx_ForceValidTable(mesh), 1);
    const TriMeshData *d = kx_GetTriMeshData(mesh);
    const double at[3] = {1, 0.1, 1};
    TMLocn l{};
    kx_TriMeshClosestPoint(d, at, nullptr, nullptr, &l, nullptr);
    kx_OBJ g = build(model, "G", "TMAbsMagnet", {mesh, l.weights[0], l.weights[1]}, {l.facet});
    kx_OBJ level = kxtest::point(model, "L", 5, 5, 1);
    for (int divisions : {4, 8, 16}) {
        const std::string n = std::to_string(divisions);
        kx_OBJ s = build(model, ("S" + n).c_str(), "TMIntSnake",
                         {kx_DEFAULTOBJECT, g, kx_GetObjectFromName(model, "*Z=0"), level}, {divisions, 1, 0});
        ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
        ASSERT_EQ(kx_GetTMSnakePeriodic(s), 1);
        kx_OBJ r = build(model, ("R" + n).c_str(), "TMXYZRing", {s, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, 0.3}, {1});
        const auto p = pos(r);
        EXPECT_NEAR(p[0], 0.3, 1e-7) << divisions;
        EXPECT_NEAR(p[2], 1.0, 1e-9) << divisions;
        // On the tube's wall: between the circle and the chord of its sides.
        const double rho = std::hypot(p[0], p[1]);
        EXPECT_LE(rho, 1.0 + 1e-9) << divisions;
        EXPECT_GE(rho, std::cos(M_PI / 24) - 1e-9) << divisions;
        // The ring's parameter gives the same point through the snake.
        double t = -1;
        kx_OBJ host = nullptr;
        TMLocn rl{}, sl{};
        ASSERT_EQ(kx_EvalTMRing(r, nullptr, &t, &host, &rl), 1);
        ASSERT_EQ(kx_TMSnakePt(s, t, 0, nullptr, &sl), 1);
        EXPECT_EQ(sl.facet, rl.facet);
    }
}

// Past its end a closed snake goes round again, whether or not anything
// has evaluated it yet.
TEST_F(MeshPoints, SnakePointPastTheEndOfAClosedSnakeBeforeItsFirstEvaluation) {
    kx_OBJ mesh = ltMesh(model, "T", kxtest::cylinderMesh(1.0, 2.0, 24, 3));
    ASSERT_EQ(kx_ForceValidTable(mesh), 1);
    const double at[3] = {1, 0.1, 1};
    TMLocn l{};
    kx_TriMeshClosestPoint(kx_GetTriMeshData(mesh), at, nullptr, nullptr, &l, nullptr);
    kx_OBJ g = build(model, "G", "TMAbsMagnet", {mesh, l.weights[0], l.weights[1]}, {l.facet});
    kx_OBJ level = kxtest::point(model, "L", 5, 5, 1);
    kx_OBJ s = build(model, "S", "TMIntSnake", {kx_DEFAULTOBJECT, g, kx_GetObjectFromName(model, "*Z=0"), level},
                     {12, 1, 0});
    ASSERT_EQ(kx_GetObjectValid(s), 0) << "the fixture needs a snake not evaluated yet";
    TMLocn past{}, inside{};
    kx_OBJ host = nullptr;
    ASSERT_EQ(kx_TMSnakePt(s, 1.2, 0, &host, &past), 1);
    EXPECT_EQ(host, mesh);
    ASSERT_EQ(kx_TMSnakePt(s, 0.2, 0, nullptr, &inside), 1);
    double a[3], b[3];
    ASSERT_EQ(kx_TriMeshPoint(mesh, 1, &past, a), 1);
    ASSERT_EQ(kx_TriMeshPoint(mesh, 1, &inside, b), 1);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(a[k], b[k], 1e-9);
    // A snake in error has no point at all.
    kx_OBJ high = kxtest::point(model, "H", 0, 0, 5);
    kx_OBJ none = build(model, "N", "TMIntSnake", {kx_DEFAULTOBJECT, g, kx_GetObjectFromName(model, "*Z=0"), high},
                        {12, 1, 0});
    EXPECT_EQ(kx_TMSnakePt(none, 0.5, 0, nullptr, &inside), 0);
    EXPECT_EQ(kx_GetObjectError(none), KX_ERR_INTSNAKE_NO_INTERSECTION);
}

// On a subdivided mesh the location is given on the coarse mesh unless the
// fine one is asked for; both name the same point.
TEST_F(MeshPoints, SnakePointOnTheCoarseOrTheFineMesh) {
    kx_OBJ mesh = ltMesh(model, "T", kxtest::cylinderMesh(1.0, 2.0, 24, 3), 1);
    ASSERT_EQ(kx_ForceValidTable(mesh), 1);
    const int coarseFacets = kx_GetTriMeshData(mesh)->ntris / 4;
    kx_OBJ g = build(model, "G", "TMAbsMagnet", {mesh, 0.3, 0.3}, {30});
    kx_OBJ level = kxtest::point(model, "L", 5, 5, 1);
    kx_OBJ s = build(model, "S", "TMIntSnake", {kx_DEFAULTOBJECT, g, kx_GetObjectFromName(model, "*Z=0"), level},
                     {12, 1, 0});
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    TMLocn coarse{}, fine{};
    ASSERT_EQ(kx_TMSnakePt(s, 0.3, 0, nullptr, &coarse), 1);
    ASSERT_EQ(kx_TMSnakePt(s, 0.3, 1, nullptr, &fine), 1);
    EXPECT_LE(coarse.facet, coarseFacets);
    EXPECT_GT(fine.facet, 0);
    double a[3], b[3];
    ASSERT_EQ(kx_TriMeshPoint(mesh, 1, &coarse, a), 1);
    ASSERT_EQ(kx_TriMeshPoint(mesh, 0, &fine, b), 1);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(a[k], b[k], 1e-9);
    EXPECT_NEAR(a[2], 1.0, 1e-9);
}

namespace {

// The facets of a mesh record as node triples in their oriented order.
std::vector<std::array<int, 3>> orientedFacets(const TriMeshData *d) {
    std::vector<std::array<int, 3>> out;
    const int *tri = static_cast<const int *>(d->tri.data);
    const int *orient = static_cast<const int *>(d->orient.data);
    for (int f = 0; f < d->ntris; ++f) {
        std::array<int, 3> t{tri[3 * f], tri[3 * f + 1], tri[3 * f + 2]};
        if (orient && orient[f] == 1) std::swap(t[1], t[2]);
        out.push_back(t);
    }
    return out;
}

// The z component of the oriented normal of each facet, summed with its
// sign: +1 for every facet facing up.
int upFacets(const TriMeshData *d) {
    int up = 0;
    for (const auto &t : orientedFacets(d)) {
        const double *a = nodeXYZ(d, t[0]), *b = nodeXYZ(d, t[1]), *c = nodeXYZ(d, t[2]);
        const double nz = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        up += nz > 0 ? 1 : -1;
    }
    return up;
}

} // namespace

// Trims of the model file's mesh (a 6 x 6 grid of half-unit squares over
// [0, 3]^2) by its plane-cut snake at x = 1.2, loaded in metres and scaled
// to millimetres: the pieces are 1.2 x 3 and 1.8 x 3 in the file's units,
// and the cut nodes lie on x = 1.2.
TEST_F(MeshPoints, TrimmedMeshOfAModelFileInMetresAndMillimetres) {
    // The fixture has started the kernel as the sweep models need it (a
    // second start would forget the fixture's model without freeing it).
    for (double scale : {1.0, 1000.0}) {
        SCOPED_TRACE(scale);
        kx_MODEL m =
            kxtest::loadSweepModel(std::string(KX_TEST_DATA_DIR) + "/models/sweep/snakes.vz2", scale);
        ASSERT_NE(m, nullptr);
        kx_OBJ mesh = kx_GetObjectFromName(m, "TM"), cut = kx_GetObjectFromName(m, "TI");
        ASSERT_EQ(kx_ForceValidTable(mesh), 1);
        ASSERT_EQ(kx_ForceValidTable(cut), 1) << kx_GetObjectError(cut);
        const TriMeshData *d = kx_GetTriMeshData(mesh);
        int n = 0;
        auto magnetAt = [&](double x, double y) {
            const double p[3] = {x * scale, y * scale, 0};
            TMLocn l{};
            kx_TriMeshClosestPoint(d, p, nullptr, nullptr, &l, nullptr);
            return build(m, ("K" + std::to_string(n++)).c_str(), "TMAbsMagnet",
                         {mesh, l.weights[0], l.weights[1]}, {l.facet});
        };
        const struct { double x, y, area; } sides[] = {{0.3, 1.6, 3.6}, {2.7, 1.4, 5.4}};
        for (const auto &s : sides) {
            kx_OBJ t = build(m, ("T" + std::to_string(n++)).c_str(), "TMTrim1", {cut, magnetAt(s.x, s.y)},
                             {0, 0, 0}, {1, 1});
            ASSERT_EQ(kx_ForceValidTable(t), 1) << kx_GetObjectError(t);
            const TriMeshData *td = kx_GetTriMeshData(t);
            EXPECT_NEAR(meshArea(td) / (scale * scale), s.area, 1e-6);
            int onCut = 0;
            for (int i = 1; i <= td->nnodes; ++i)
                onCut += std::fabs(nodeXYZ(td, i)[0] / scale - 1.2) < 1e-6;
            EXPECT_EQ(onCut, 13);
        }
        kx_DestroyModel(m);
    }
}

// Two straight snakes along the generators of an open-ended cylinder mesh
// (12 flat columns of chord width 2 r sin 15 deg): kept between them is
// the unrolled strip, h times the chord widths between the snakes, and
// its outside is the rest of the host; in millimetres as in metres. (The
// snakes themselves stray from the generators by up to 2.5e-4 of a chord.)
TEST_F(MeshPoints, TrimmedCylinderMeshIsAStripBetweenGenerators) {
    const double pi = 3.14159265358979323846;
    int n = 0;
    for (double unit : {1.0, 1000.0}) {
        SCOPED_TRACE(unit);
        const double r = 2 * unit, h = 3 * unit;
        const std::string u = std::to_string(n++);
        kx_OBJ mesh = ltMesh(model, ("C" + u).c_str(), kxtest::cylinderMesh(r, h, 12, 3));
        ASSERT_EQ(kx_ForceValidTable(mesh), 1);
        const TriMeshData *d = kx_GetTriMeshData(mesh);
        const double chord = 2 * r * std::sin(pi / 12), host = meshArea(d);
        EXPECT_NEAR(host, 12 * chord * h, 1e-9 * host);
        // The mesh point at column fraction c (column i + c) and height z.
        auto magnetAt = [&](double col, double z) {
            const int i = (int)std::floor(col);
            const double a0 = 2 * pi * i / 12, a1 = 2 * pi * (i + 1) / 12, f = col - i;
            const double p[3] = {r * ((1 - f) * std::cos(a0) + f * std::cos(a1)),
                                 r * ((1 - f) * std::sin(a0) + f * std::sin(a1)), z};
            TMLocn l{};
            kx_TriMeshClosestPoint(d, p, nullptr, nullptr, &l, nullptr);
            return build(model, ("G" + std::to_string(n++)).c_str(), "TMAbsMagnet",
                         {mesh, l.weights[0], l.weights[1]}, {l.facet});
        };
        const double ca = 1.3, cb = 4.6;
        kx_OBJ a = build(model, ("A" + u).c_str(), "TMBSnake",
                         {kx_DEFAULTOBJECT, magnetAt(ca, 0), magnetAt(ca, h)}, {16, 1, 1, 0}, {2});
        kx_OBJ b = build(model, ("B" + u).c_str(), "TMBSnake",
                         {kx_DEFAULTOBJECT, magnetAt(cb, h), magnetAt(cb, 0)}, {16, 1, 1, 0}, {2});
        const struct {
            double col, area;
        } keeps[] = {{3.0, (cb - ca) * chord * h}, {8.0, (12 - cb + ca) * chord * h}};
        for (const auto &k : keeps) {
            kx_OBJ t = build(model, ("T" + std::to_string(n++)).c_str(), "TMTrim1",
                             {a, b, magnetAt(k.col, 0.4 * h)}, {0, 0, 0}, {2, 1});
            ASSERT_EQ(kx_ForceValidTable(t), 1) << kx_GetObjectError(t);
            EXPECT_NEAR(meshArea(kx_GetTriMeshData(t)), k.area, 1e-4 * host) << k.col;
            EXPECT_EQ(kx_TriMeshDataGenusX2(kx_GetTriMeshData(t)), -1);
        }
    }
}

// A host whose facets are listed alternately one way and the other round
// (the record flags every other one reversed): the trimmed piece keeps the
// host's one facing, its area is that of the flat cut, and it is one
// oriented disc.
TEST_F(MeshPoints, TrimmedMeshOfReversedFacetsKeepsOneFacing) {
    kxtest::MeshLists l = kxtest::flatGrid(4, 4, 4.0, 4.0);
    for (size_t i = 0; i < l.facets.size(); i += 2)
        std::swap(l.facets[i][1], l.facets[i][2]);
    kx_OBJ mesh = ltMesh(model, "R", l);
    ASSERT_EQ(kx_ForceValidTable(mesh), 1);
    const TriMeshData *d = kx_GetTriMeshData(mesh);
    const int hostUp = upFacets(d);
    ASSERT_EQ(std::abs(hostUp), d->ntris);
    int n = 0;
    auto magnetAt = [&](double x, double y) {
        const double p[3] = {x, y, 0};
        TMLocn t{};
        kx_TriMeshClosestPoint(d, p, nullptr, nullptr, &t, nullptr);
        return build(model, ("G" + std::to_string(n++)).c_str(), "TMAbsMagnet",
                     {mesh, t.weights[0], t.weights[1]}, {t.facet});
    };
    kx_OBJ cut = build(model, "Cut", "TMBSnake", {kx_DEFAULTOBJECT, magnetAt(0, 1.3), magnetAt(4, 2.7)},
                       {16, 1, 1, 0}, {2});
    ASSERT_EQ(kx_ForceValidTable(cut), 1) << kx_GetObjectError(cut);
    for (const auto &[x, y] : {std::pair{3.5, 0.5}, std::pair{0.5, 3.5}}) {
        kx_OBJ t = build(model, ("T" + std::to_string(n++)).c_str(), "TMTrim1", {cut, magnetAt(x, y)},
                         {0, 0, 0}, {1, 1});
        ASSERT_EQ(kx_ForceValidTable(t), 1) << kx_GetObjectError(t);
        const TriMeshData *td = kx_GetTriMeshData(t);
        EXPECT_NEAR(meshArea(td), 8.0, 1e-3);
        EXPECT_EQ(upFacets(td), hostUp > 0 ? td->ntris : -td->ntris);
        EXPECT_EQ(kx_TriMeshDataGenusX2(td), -1);
    }
}

// Supports that cannot be evaluated: a magnet on facet 0 or on a facet past
// the host's last (errors 235 and 365 of their own), and a snake from such a
// magnet, leave the trim invalid with the support error and no record.
TEST_F(MeshPoints, TrimmedMeshWithSupportsInError) {
    kx_OBJ mesh = ltMesh(model, "M", kxtest::flatGrid(4, 4, 4.0, 4.0));
    ASSERT_EQ(kx_ForceValidTable(mesh), 1);
    kx_OBJ good0 = build(model, "G0", "TMAbsMagnet", {mesh, 0.2, 0.3}, {1});
    kx_OBJ good1 = build(model, "G1", "TMAbsMagnet", {mesh, 0.2, 0.3}, {32});
    kx_OBJ zero = build(model, "Z", "TMAbsMagnet", {mesh, 0.2, 0.3}, {0});
    kx_OBJ past = build(model, "P", "TMAbsMagnet", {mesh, 0.2, 0.3}, {40});
    kx_OBJ cut = build(model, "Cut", "TMBSnake", {kx_DEFAULTOBJECT, good0, good1}, {16, 1, 1, 0}, {2});
    ASSERT_EQ(kx_ForceValidTable(cut), 1) << kx_GetObjectError(cut);
    kx_OBJ badCut = build(model, "Bad", "TMBSnake", {kx_DEFAULTOBJECT, zero, good1}, {16, 1, 1, 0}, {2});
    int n = 0;
    for (auto [s, g] : {std::pair{cut, zero}, std::pair{cut, past}, std::pair{badCut, good0}}) {
        kx_OBJ t = build(model, ("T" + std::to_string(n++)).c_str(), "TMTrim1", {s, g}, {0, 0, 0}, {1, 1});
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(kx_ForceValidTable(t), 0);
        EXPECT_EQ(kx_GetObjectError(t), 192) << n;
        EXPECT_EQ(kx_GetTriMeshData(t)->nnodes, 0);
    }
    // Two magnets beyond two snakes keep two pieces that share no side: the
    // result is no one mesh (361).
    auto at = [&](const char *name, double x, double y) {
        const double p[3] = {x, y, 0};
        TMLocn l{};
        kx_TriMeshClosestPoint(kx_GetTriMeshData(mesh), p, nullptr, nullptr, &l, nullptr);
        return build(model, name, "TMAbsMagnet", {mesh, l.weights[0], l.weights[1]}, {l.facet});
    };
    kx_OBJ s1 = build(model, "S1", "TMBSnake", {kx_DEFAULTOBJECT, at("A0", 0, 1.3), at("A1", 4, 1.4)},
                      {16, 1, 1, 0}, {2});
    kx_OBJ s2 = build(model, "S2", "TMBSnake", {kx_DEFAULTOBJECT, at("B0", 0, 2.6), at("B1", 4, 2.8)},
                      {16, 1, 1, 0}, {2});
    kx_OBJ apart =
        build(model, "Apart", "TMTrim1", {s1, s2, at("L", 0.5, 0.5), at("H", 3.5, 3.6)}, {0, 0, 0}, {2, 2});
    EXPECT_EQ(kx_ForceValidTable(apart), 0);
    EXPECT_EQ(kx_GetObjectError(apart), 361);
    EXPECT_EQ(kx_GetTriMeshData(apart)->nnodes, 0);
}

// Three snakes that cross one another close together on an 8 x 8 grid over
// [0, 4]^2: y = 1.5 + 0.02 x, x = 2.2 and x + y = 3.6 make a small triangle
// (area 0.0102) inside facets all three cut, and six regions around it.
// Each region kept from a magnet is the square clipped by the three lines
// (shoelace area), whichever way round the snakes run and are listed; the
// small triangle, which no magnet can reach, is in none of them. Bent by z =
// 0.05 sin x cos y, the six still leave out only about the triangle; in
// millimetres as in metres.
TEST_F(MeshPoints, TrimmedMeshAroundThreeSnakesCrossingInOneFacet) {
    using Poly = std::vector<std::array<double, 2>>;
    // The part of a polygon where a x + b y + c >= 0.
    auto clip = [](const Poly &in, double a, double b, double c) {
        Poly out;
        for (size_t i = 0; i < in.size(); ++i) {
            const auto &p = in[i], &q = in[(i + 1) % in.size()];
            const double fp = a * p[0] + b * p[1] + c, fq = a * q[0] + b * q[1] + c;
            if (fp >= 0) out.push_back(p);
            if ((fp < 0) != (fq < 0)) {
                const double t = fp / (fp - fq);
                out.push_back({p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])});
            }
        }
        return out;
    };
    auto shoelace = [](const Poly &p) {
        double s = 0;
        for (size_t i = 0; i < p.size(); ++i)
            s += p[i][0] * p[(i + 1) % p.size()][1] - p[(i + 1) % p.size()][0] * p[i][1];
        return std::fabs(s) / 2;
    };
    // The lines as a x + b y + c = 0 and their ends on the mesh's edge.
    const struct {
        double a, b, c, x0, y0, x1, y1;
    } lines[] = {
        {-0.02, 1, -1.5, 0, 1.5, 4, 1.58}, {1, 0, -2.2, 2.2, 0, 2.2, 4}, {1, 1, -3.6, 0, 3.6, 3.6, 0}};
    const double keeps[][2] = {{3.5, 3.5}, {1.5, 3.5}, {0.2, 2.3}, {0.5, 0.5}, {2.6, 0.2}, {3.8, 0.7}};
    Poly small = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    for (int i = 0; i < 3; ++i)
        small = clip(small, (i == 2 ? 1 : -1) * lines[i].a, (i == 2 ? 1 : -1) * lines[i].b,
                     (i == 2 ? 1 : -1) * lines[i].c);
    const double tri = shoelace(small);
    ASSERT_NEAR(tri, 0.0102, 1e-4);
    int n = 0;
    for (double u : {1.0, 1000.0})
        for (double amp : {0.0, 0.05}) {
            auto z = [amp, u](double x, double y) { return amp * u * std::sin(x / u) * std::cos(y / u); };
            kx_OBJ mesh = ltMesh(model, ("M" + std::to_string(n++)).c_str(),
                                 kxtest::gridMesh(8, 8, 4.0 * u, 4.0 * u, z));
            ASSERT_EQ(kx_ForceValidTable(mesh), 1);
            const TriMeshData *d = kx_GetTriMeshData(mesh);
            const double host = meshArea(d) / (u * u);
            auto magnetAt = [&](double x, double y) {
                const double p[3] = {x * u, y * u, z(x * u, y * u)};
                TMLocn l{};
                kx_TriMeshClosestPoint(d, p, nullptr, nullptr, &l, nullptr);
                return build(model, ("G" + std::to_string(n++)).c_str(), "TMAbsMagnet",
                             {mesh, l.weights[0], l.weights[1]}, {l.facet});
            };
            for (int way = 0; way < 2; ++way) {
                std::vector<kx_OBJ> snakes;
                for (const auto &ln : lines) {
                    kx_OBJ e0 = magnetAt(ln.x0, ln.y0), e1 = magnetAt(ln.x1, ln.y1);
                    snakes.push_back(build(model, ("S" + std::to_string(n++)).c_str(), "TMBSnake",
                                           {kx_DEFAULTOBJECT, way ? e1 : e0, way ? e0 : e1}, {16, 1, 1, 0},
                                           {2}));
                    ASSERT_EQ(kx_ForceValidTable(snakes.back()), 1) << kx_GetObjectError(snakes.back());
                }
                if (way) std::reverse(snakes.begin(), snakes.end());
                double sum = 0;
                for (const auto &k : keeps) {
                    SCOPED_TRACE(std::to_string(k[0]) + " " + std::to_string(k[1]) + " bent by " +
                                 std::to_string(amp) + " unit " + std::to_string(u) +
                                 (way ? " reversed" : ""));
                    Poly region = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
                    for (const auto &ln : lines) {
                        const double sg = ln.a * k[0] + ln.b * k[1] + ln.c > 0 ? 1 : -1;
                        region = clip(region, sg * ln.a, sg * ln.b, sg * ln.c);
                    }
                    kx_OBJ t =
                        build(model, ("T" + std::to_string(n++)).c_str(), "TMTrim1",
                              {snakes[0], snakes[1], snakes[2], magnetAt(k[0], k[1])}, {0, 0, 0}, {3, 1});
                    ASSERT_EQ(kx_ForceValidTable(t), 1) << kx_GetObjectError(t);
                    const TriMeshData *td = kx_GetTriMeshData(t);
                    const double area = meshArea(td) / (u * u);
                    sum += area;
                    EXPECT_EQ(kx_TriMeshDataGenusX2(td), -1);
                    if (amp == 0) EXPECT_NEAR(area, shoelace(region), 1e-3);
                }
                EXPECT_NEAR(sum, host - tri, amp == 0 ? 1e-3 : 2e-3);
            }
        }
}

// The host subdivided once and twice: its outline shrinks at the corners
// but stays symmetric about the square's centre, which the cut y = 1.3 +
// 0.35 x passes through, so each side keeps half the host. The magnets and
// the snake's ends are coarse locations carried onto the finer mesh.
TEST_F(MeshPoints, TrimmedSubdividedMeshKeepsHalfOnEachSide) {
    kx_OBJ mesh = ltMesh(model, "M", kxtest::flatGrid(4, 4, 4.0, 4.0));
    ASSERT_EQ(kx_ForceValidTable(mesh), 1);
    int n = 0;
    auto magnetAt = [&](double x, double y) {
        const double p[3] = {x, y, 0};
        TMLocn l{};
        kx_TriMeshClosestPoint(kx_GetTriMeshData(mesh), p, nullptr, nullptr, &l, nullptr);
        return build(model, ("G" + std::to_string(n++)).c_str(), "TMAbsMagnet",
                     {mesh, l.weights[0], l.weights[1]}, {l.facet});
    };
    kx_OBJ cut = build(model, "S", "TMBSnake", {kx_DEFAULTOBJECT, magnetAt(0, 1.3), magnetAt(4, 2.7)},
                       {16, 1, 1, 0}, {2});
    kx_OBJ a = build(model, "A", "TMTrim1", {cut, magnetAt(3.5, 0.5)}, {0, 0, 0}, {1, 1});
    kx_OBJ b = build(model, "B", "TMTrim1", {cut, magnetAt(0.5, 3.5)}, {0, 0, 0}, {1, 1});
    for (int degree : {0, 1, 2}) {
        SCOPED_TRACE(degree);
        kx_SetTriMeshDegree(mesh, degree);
        kx_InvalidateObjectAndDependencies(mesh);
        ASSERT_EQ(kx_ForceValidTable(mesh), 1);
        const double host = meshArea(kx_GetTriMeshData(mesh));
        EXPECT_LT(host, degree ? 15.8 : 16.01);
        for (kx_OBJ t : {a, b}) {
            ASSERT_EQ(kx_ForceValidTable(t), 1) << kx_GetObjectError(t);
            EXPECT_NEAR(meshArea(kx_GetTriMeshData(t)), host / 2, 1e-4);
        }
    }
}

// Two snakes that run side by side through the same facets without
// crossing (y = 1.1 + 0.05 x, and the same raised by a gap, drawn the other
// way), listed either way round: below the lower one the mesh keeps 4.8,
// above the upper one 16 - 4.8 - 4 gap, and the strip between is in neither.
TEST_F(MeshPoints, TrimmedMeshBesideTwoSnakesThroughTheSameFacets) {
    kx_OBJ grid = ltMesh(model, "M", kxtest::flatGrid(8, 8, 4.0, 4.0));
    ASSERT_EQ(kx_ForceValidTable(grid), 1);
    int n = 0;
    auto magnetAt = [&](double x, double y) {
        const double p[3] = {x, y, 0};
        TMLocn l{};
        kx_TriMeshClosestPoint(kx_GetTriMeshData(grid), p, nullptr, nullptr, &l, nullptr);
        return build(model, ("K" + std::to_string(n++)).c_str(), "TMAbsMagnet",
                     {grid, l.weights[0], l.weights[1]}, {l.facet});
    };
    auto snake = [&](double x0, double y0, double x1, double y1) {
        return build(model, ("S" + std::to_string(n++)).c_str(), "TMBSnake",
                     {kx_DEFAULTOBJECT, magnetAt(x0, y0), magnetAt(x1, y1)}, {16, 1, 1, 0}, {2});
    };
    kx_OBJ below = magnetAt(2, 0.2), above = magnetAt(2, 3.8);
    for (double gap : {0.2, 0.05, 0.01}) {
        kx_OBJ s1 = snake(0, 1.1, 4, 1.3), s2 = snake(4, 1.3 + gap, 0, 1.1 + gap);
        for (int order = 0; order < 2; ++order)
            for (kx_OBJ keep : {below, above}) {
                SCOPED_TRACE(std::to_string(gap) + (order ? " swapped" : "") +
                             (keep == below ? " below" : " above"));
                kx_OBJ t = build(model, ("T" + std::to_string(n++)).c_str(), "TMTrim1",
                                 {order ? s2 : s1, order ? s1 : s2, keep}, {0, 0, 0}, {2, 1});
                ASSERT_EQ(kx_ForceValidTable(t), 1) << kx_GetObjectError(t);
                EXPECT_NEAR(meshArea(kx_GetTriMeshData(t)), keep == below ? 4.8 : 16 - 4.8 - 4 * gap, 1e-4);
            }
    }
}

// Snakes that run along the mesh's links, straight across the grid, along
// its diagonal and along a row of diagonals, flat and bent by z = 0.05 sin x
// cos y: each side keeps exactly the facets on its side of the line (their
// area summed from the host), whichever way round. Where the snake lies on
// a side of a crossed facet, the point it cuts that side at lies on the
// side too; no triangle with its three corners on one line is made.
TEST_F(MeshPoints, TrimmedMeshAlongTheMeshLinks) {
    int n = 0;
    for (double amp : {0.0, 0.05}) {
        auto z = [amp](double x, double y) { return amp * std::sin(x) * std::cos(y); };
        kx_OBJ mesh = ltMesh(model, ("M" + std::to_string(n++)).c_str(), kxtest::gridMesh(4, 4, 4.0, 4.0, z));
        ASSERT_EQ(kx_ForceValidTable(mesh), 1);
        const TriMeshData *d = kx_GetTriMeshData(mesh);
        auto magnetAt = [&](double x, double y) {
            const double p[3] = {x, y, z(x, y)};
            TMLocn l{};
            kx_TriMeshClosestPoint(d, p, nullptr, nullptr, &l, nullptr);
            return build(model, ("G" + std::to_string(n++)).c_str(), "TMAbsMagnet",
                         {mesh, l.weights[0], l.weights[1]}, {l.facet});
        };
        const struct {
            double x0, y0, x1, y1;
        } cuts[] = {{0, 2, 4, 2}, {2, 4, 2, 0}, {0, 0, 4, 4}, {0, 1, 3, 4}, {4, 2, 0, 2}};
        for (const auto &c : cuts) {
            kx_OBJ s =
                build(model, ("S" + std::to_string(n++)).c_str(), "TMBSnake",
                      {kx_DEFAULTOBJECT, magnetAt(c.x0, c.y0), magnetAt(c.x1, c.y1)}, {16, 1, 1, 0}, {2});
            auto side = [&](double x, double y) {
                return (c.x1 - c.x0) * (y - c.y0) - (c.y1 - c.y0) * (x - c.x0) > 0;
            };
            for (const auto &[x, y] : {std::pair{3.9, 0.1}, std::pair{0.1, 3.9}}) {
                SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0) + " to " +
                             std::to_string(c.x1) + "," + std::to_string(c.y1) + " bent by " +
                             std::to_string(amp) + (x > 2 ? " low" : " high"));
                double want = 0; // the host's facets on the magnet's side
                for (int f = 1; f <= d->ntris; ++f) {
                    double a = 0, cen[3];
                    kx_TMDTriAreaCentroidNormal(d, f, &a, cen, nullptr);
                    if (side(cen[0], cen[1]) == side(x, y)) want += a;
                }
                kx_OBJ t = build(model, ("T" + std::to_string(n++)).c_str(), "TMTrim1", {s, magnetAt(x, y)},
                                 {0, 0, 0}, {1, 1});
                ASSERT_EQ(kx_ForceValidTable(t), 1) << kx_GetObjectError(t);
                EXPECT_NEAR(meshArea(kx_GetTriMeshData(t)), want, 1e-9);
            }
        }
    }
}

// A trim whose magnet lies on a crossed facet keeps nothing (366); with the
// magnet replaced by one below the cut y = 1.3 + 0.35 x it keeps 8, and
// with the snake replaced by y = 0.5 + 0.5 x it keeps 6.
TEST_F(MeshPoints, TrimmedMeshWithItsSupportsReplaced) {
    kx_OBJ mesh = ltMesh(model, "M", kxtest::flatGrid(4, 4, 4.0, 4.0));
    ASSERT_EQ(kx_ForceValidTable(mesh), 1);
    const TriMeshData *d = kx_GetTriMeshData(mesh);
    int n = 0;
    auto magnetAt = [&](double x, double y) {
        const double p[3] = {x, y, 0};
        TMLocn l{};
        kx_TriMeshClosestPoint(d, p, nullptr, nullptr, &l, nullptr);
        return build(model, ("G" + std::to_string(n++)).c_str(), "TMAbsMagnet",
                     {mesh, l.weights[0], l.weights[1]}, {l.facet});
    };
    auto snake = [&](const char *name, double y0, double y4) {
        return build(model, name, "TMBSnake", {kx_DEFAULTOBJECT, magnetAt(0, y0), magnetAt(4, y4)},
                     {16, 1, 1, 0}, {2});
    };
    kx_OBJ cut = snake("Cut", 1.3, 2.7), other = snake("Other", 0.5, 2.5);
    kx_OBJ t = build(model, "T", "TMTrim1", {cut, magnetAt(1.1, 1.72)}, {0, 0, 0}, {1, 1});
    EXPECT_EQ(kx_ForceValidTable(t), 0);
    EXPECT_EQ(kx_GetObjectError(t), 366);
    ASSERT_EQ(kx_SetObjectUnreal(t, 1, magnetAt(3.5, 0.5)), 0);
    kx_InvalidateObjectAndDependencies(t);
    ASSERT_EQ(kx_ForceValidTable(t), 1) << kx_GetObjectError(t);
    EXPECT_NEAR(meshArea(kx_GetTriMeshData(t)), 8.0, 1e-6);
    ASSERT_EQ(kx_SetObjectUnreal(t, 0, other), 0);
    kx_InvalidateObjectAndDependencies(t);
    ASSERT_EQ(kx_ForceValidTable(t), 1) << kx_GetObjectError(t);
    EXPECT_NEAR(meshArea(kx_GetTriMeshData(t)), 6.0, 1e-6);
}

// A point straight above a shared side or a node of a tilted mesh, projected
// along the normal of the plane z = 0 or towards a point above it, lands
// below it on the mesh (the line meets the side or node exactly, where a
// strict test of the facets' weights found no facet and failed with 171).
// The plane z = 0.3 x + 0.2 y on a 4 x 4 grid, in metres and millimetres.
TEST_F(MeshPoints, ProjectedMagnetAboveASharedSideOrNodeLandsOnIt) {
    int n = 0;
    for (double S : {1.0, 1000.0}) {
        auto z = [](double x, double y) { return 0.3 * x + 0.2 * y; };
        const std::string k = std::to_string(n++);
        kx_OBJ mesh = ltMesh(model, ("QM" + k).c_str(), kxtest::gridMesh(4, 4, 4.0 * S, 4.0 * S, z));
        ASSERT_EQ(kx_ForceValidTable(mesh), 1);
        int m = 0;
        for (auto xy : std::vector<std::array<double, 2>>{{2, 1.5}, {1.5, 2}, {2.5, 2.5}, {2, 2}}) {
            const double x = xy[0] * S, y = xy[1] * S;
            const std::string j = k + "_" + std::to_string(m++);
            kx_OBJ a = kxtest::point(model, ("QA" + j).c_str(), x, y, z(x, y) + 5 * S);
            kx_OBJ towards = kxtest::point(model, ("QT" + j).c_str(), x, y, z(x, y) + 9 * S);
            for (kx_OBJ target : {kx_GetObjectFromName(model, "*Z=0"), towards}) {
                SCOPED_TRACE(std::to_string(S) + " at " + std::to_string(xy[0]) + ", " + std::to_string(xy[1]) +
                             (target == towards ? " towards a point" : " along z"));
                kx_OBJ pm = build(model, ("QPM" + j + (target == towards ? "p" : "z")).c_str(), "TMProjMagnet",
                                  {a, mesh, target});
                ASSERT_EQ(kx_ForceValidTable(pm), 1) << kx_GetObjectError(pm);
                const auto q = pos(pm);
                EXPECT_NEAR(q[0], x, 1e-9 * S);
                EXPECT_NEAR(q[1], y, 1e-9 * S);
                EXPECT_NEAR(q[2], z(x, y), 1e-9 * S);
            }
        }
    }
}

// The bent 6 x 5 grid as the STL import brings it in (a model file, read
// as it stands, and scaled to millimetres), cut by a geodesic snake from
// inside the mesh near its edge x = 0 to its corner node (6, 5). The facet
// the snake starts in is not divided by it, so its corners on the edge lie
// on neither side: both pieces kept it whole, the upper one hanging by a
// corner ("the dual graph is disconnected", 361). It is cut from the
// snake's first crossing to the edge, as the pieces' own rules cut a facet
// with no kept corner beyond the cut. Both pieces are made, make up the
// host between them, join along every side, and have the same facets in
// metres and millimetres; so for the same grid built in memory (bent by
// 0.3, where the pieces differed by a facet between the units, and by 1).
TEST_F(MeshPoints, TrimmedMeshFromTheInsideToACornerNodeInMetresAndMillimetres) {
    struct Pieces {
        int below = -1, above = -1;
    };
    auto check = [&](kx_OBJ mesh, kx_OBJ below, kx_OBJ above) {
        Pieces n;
        const int vb = kx_ForceValidTable(below), va = kx_ForceValidTable(above);
        EXPECT_EQ(vb, 1) << kx_GetObjectError(below);
        EXPECT_EQ(va, 1) << kx_GetObjectError(above);
        if (!vb || !va) return n;
        const TriMeshData *h = kx_GetTriMeshData(mesh), *b = kx_GetTriMeshData(below),
                          *a = kx_GetTriMeshData(above);
        EXPECT_NEAR(meshArea(b) + meshArea(a), meshArea(h), 1e-9 * meshArea(h));
        EXPECT_EQ(sideNodes(b), 0);
        EXPECT_EQ(sideNodes(a), 0);
        n.below = b->ntris;
        n.above = a->ntris;
        return n;
    };
    std::vector<Pieces> file;
    for (double scale : {1.0, 1000.0}) {
        SCOPED_TRACE(scale);
        kx_MODEL m =
            kxtest::loadSweepModel(std::string(KX_TEST_DATA_DIR) + "/models/trim_bent_stl_mesh.vz2", scale);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(kx_ForceValidTable(kx_GetObjectFromName(m, "CUT")), 1);
        file.push_back(check(kx_GetObjectFromName(m, "tm_A"), kx_GetObjectFromName(m, "Tbelow"),
                             kx_GetObjectFromName(m, "Tabove")));
        kx_DestroyModel(m);
    }
    EXPECT_EQ(file[0].below, file[1].below);
    EXPECT_EQ(file[0].above, file[1].above);
    int n = 0;
    for (double amp : {0.3, 1.0}) {
        std::vector<Pieces> memory;
        for (double S : {1.0, 1000.0}) {
            SCOPED_TRACE(std::to_string(amp) + " by " + std::to_string(S));
            auto z = [amp, S](double x, double y) {
                return S * amp * (0.4 * std::sin(0.9 * x / S) + 0.15 * (y / S) * (y / S));
            };
            const std::string k = std::to_string(n++);
            kx_OBJ mesh = ltMesh(model, ("M" + k).c_str(), kxtest::gridMesh(6, 5, 6.0 * S, 5.0 * S, z));
            ASSERT_EQ(kx_ForceValidTable(mesh), 1);
            const TriMeshData *d = kx_GetTriMeshData(mesh);
            auto magnetAt = [&](const std::string &name, double x, double y) {
                const double p[3] = {x * S, y * S, z(x * S, y * S)};
                TMLocn l{};
                kx_TriMeshClosestPoint(d, p, nullptr, nullptr, &l, nullptr);
                return build(model, (name + k).c_str(), "TMAbsMagnet", {mesh, l.weights[0], l.weights[1]},
                             {l.facet});
            };
            // Facet 60 is (5, 4), (6, 5), (5, 5): the magnet at its corner 1.
            kx_OBJ corner = build(model, ("E1" + k).c_str(), "TMAbsMagnet", {mesh, 0.0, 1.0}, {60});
            kx_OBJ cut = build(model, ("Cut" + k).c_str(), "TMBSnake",
                               {kx_DEFAULTOBJECT, magnetAt("E0", 0.306, 1.74), corner}, {24, 1, 1, 0}, {2});
            ASSERT_EQ(kx_ForceValidTable(cut), 1) << kx_GetObjectError(cut);
            memory.push_back(check(mesh,
                                   build(model, ("A" + k).c_str(), "TMTrim1", {cut, magnetAt("Lo", 5.5, 0.5)},
                                         {0, 0, 0}, {1, 1}),
                                   build(model, ("B" + k).c_str(), "TMTrim1", {cut, magnetAt("Hi", 0.5, 4.5)},
                                         {0, 0, 0}, {1, 1})));
        }
        EXPECT_EQ(memory[0].below, memory[1].below) << amp;
        EXPECT_EQ(memory[0].above, memory[1].above) << amp;
    }
}

// Rings on a geodesic snake over a bent, subdivided mesh, in a model in
// metres and in the same model converted to millimetres: each ring keeps
// its coarse facet and weights, its point is 1000 times as far out, and it
// lies on the fine facet its location maps to (a point of that facet's
// plane, which the coarse facet's plane is not on this mesh).
TEST_F(MeshPoints, RingsOnACurvedMeshInMetresAndMillimetres) {
    const MeshLists l = kxtest::gridMesh(
        5, 4, 2.5, 2.0, [](double x, double y) { return 0.4 * std::sin(1.3 * x) + 0.25 * y * y; });
    struct Ring {
        TMLocn coarse;
        std::array<double, 3> p;
        double t;
    };
    auto rings = [&](int units) {
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        EXPECT_EQ(kx_SetModelUnits(m, KXU_M_KG), 0);
        kx_OBJ mesh = ltMesh(m, "T", l, 1);
        kx_OBJ g0 = build(m, "G0", "TMAbsMagnet", {mesh, 0.2, 0.3}, {3});
        kx_OBJ g1 = build(m, "G1", "TMAbsMagnet", {mesh, 0.5, 0.1}, {24});
        kx_OBJ g2 = build(m, "G2", "TMAbsMagnet", {mesh, 0.1, 0.6}, {37});
        kx_OBJ s = build(m, "S", "TMBSnake", {kx_DEFAULTOBJECT, g0, g1, g2}, {10, 1, 1, 0}, {3});
        build(m, "R0", "TMAbsRing", {s, 0.0});
        build(m, "R1", "TMAbsRing", {s, 0.37});
        build(m, "R2", "TMAbsRing", {s, 1.0});
        build(m, "RX", "TMXYZRing", {s, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, 1.1}, {1});
        EXPECT_EQ(kx_ConvertModelUnits(m, units), 0);
        std::vector<Ring> out;
        for (const char *name : {"R0", "R1", "R2", "RX"}) {
            kx_OBJ r = kx_GetObjectFromName(m, name);
            Ring g{};
            kx_OBJ host = nullptr;
            EXPECT_EQ(kx_EvalTMRing(r, nullptr, &g.t, &host, &g.coarse), 1)
                << name << " " << kx_GetObjectError(r);
            EXPECT_EQ(host, mesh) << name;
            g.p = pos(r);
            // On the plane of the fine facet of its location.
            TMLocn fine = g.coarse;
            kx_SubdivideLocn(1, &fine);
            const TriMeshData *d = kx_GetTriMeshData(mesh);
            double c[3], n[3];
            EXPECT_EQ(kx_TMDTriAreaCentroidNormal(d, fine.facet, nullptr, c, n), 1) << name;
            const double off = (g.p[0] - c[0]) * n[0] + (g.p[1] - c[1]) * n[1] + (g.p[2] - c[2]) * n[2];
            EXPECT_NEAR(off, 0.0, 1e-12 * d->size * 3) << name;
            out.push_back(g);
        }
        // The first and last rings sit on the end magnets.
        const auto a = pos(g0), b = pos(g2);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(out[0].p[k], a[k], 1e-9 * (1 + std::fabs(a[k])));
            EXPECT_NEAR(out[2].p[k], b[k], 1e-9 * (1 + std::fabs(b[k])));
        }
        return out;
    };
    const std::vector<Ring> metres = rings(KXU_M_KG), mm = rings(KXU_MM_G);
    ASSERT_EQ(metres.size(), mm.size());
    EXPECT_NEAR(metres[3].p[0], 1.1, 1e-7);
    for (size_t i = 0; i < metres.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mm[i].coarse.facet, metres[i].coarse.facet);
        EXPECT_NEAR(mm[i].t, metres[i].t, 1e-9);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(mm[i].coarse.weights[k], metres[i].coarse.weights[k], 1e-9);
            EXPECT_NEAR(mm[i].p[k], 1000 * metres[i].p[k], 1e-6);
        }
    }
}

// The code a mesh ring is left with says which support failed: past either
// end of a valid open snake the snake has no location there (347); on a
// snake in error, the snake is in error (192); mending the snake's magnet
// mends the ring.
TEST_F(MeshPoints, MeshRingErrorsNameTheFailingSupport) {
    const MeshLists l = kxtest::gridMesh(4, 4, 2.0, 2.0, [](double x, double y) { return 0.3 * x * y; });
    kx_OBJ mesh = ltMesh(model, "T", l);
    kx_OBJ g0 = build(model, "G0", "TMAbsMagnet", {mesh, 0.2, 0.3}, {2});
    kx_OBJ g1 = build(model, "G1", "TMAbsMagnet", {mesh, 0.3, 0.3}, {29});
    kx_OBJ s = build(model, "S", "TMBSnake", {kx_DEFAULTOBJECT, g0, g1}, {8, 1, 1, 0}, {2});
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    const struct {
        const char *name;
        double t;
        int code;
    } cases[] = {{"R1", 1.5, KX_ERR_SUPPORT_EVALUATION},
                 {"R2", -0.2, KX_ERR_SUPPORT_EVALUATION},
                 {"R3", 1.0, 0},
                 {"R4", 0.45, 0}};
    for (const auto &c : cases) {
        kx_OBJ r = build(model, c.name, "TMAbsRing", {s, c.t});
        ASSERT_NE(r, nullptr);
        kx_ForceValidTable(r);
        EXPECT_EQ(kx_GetObjectError(r), c.code) << c.name;
    }
    kx_OBJ r = kx_GetObjectFromName(model, "R4");
    ASSERT_EQ(kx_SetObjectInt(g1, 0, 999), 0); // a facet the mesh does not have
    kx_InvalidateObjectAndDependencies(g1);
    EXPECT_EQ(kx_ForceValidTable(r), 0);
    EXPECT_EQ(kx_GetObjectError(r), KX_ERR_SUPPORT_IN_ERROR);
    ASSERT_EQ(kx_SetObjectInt(g1, 0, 29), 0);
    kx_InvalidateObjectAndDependencies(g1);
    EXPECT_EQ(kx_ForceValidTable(r), 1) << kx_GetObjectError(r);
}

// A level through nodes of a tilted flat grid (z = x / 4 + y / 2 over 4 x 4
// unit squares: the level 1 passes the nodes (0, 2), (2, 1) and (4, 0) and
// crosses the links between them obliquely), at the level and one rounding
// step above it, in metres and in millimetres: a crossing at a node and one
// a rounding off it both take the node, so each piece has the same nodes
// and area in every case and no sliver facet beside a node.
TEST_F(MeshPoints, TrimmedMeshAtANodeOrARoundingOffItHasNoSliver) {
    int g = 0;
    for (double scale : {1.0, 1000.0}) {
        auto z = [](double x, double y) { return 0.25 * x + 0.5 * y; };
        kx_OBJ mesh = ltMesh(model, ("M" + std::to_string(g++)).c_str(),
                             kxtest::gridMesh(4, 4, 4.0 * scale, 4.0 * scale, z));
        ASSERT_EQ(kx_ForceValidTable(mesh), 1);
        const TriMeshData *d = kx_GetTriMeshData(mesh);
        auto magnetAt = [&](double x, double y) {
            const double p[3] = {x * scale, y * scale, z(x, y) * scale};
            TMLocn l{};
            kx_TriMeshClosestPoint(d, p, nullptr, nullptr, &l, nullptr);
            return build(model, ("G" + std::to_string(g++)).c_str(), "TMAbsMagnet",
                         {mesh, l.weights[0], l.weights[1]}, {l.facet});
        };
        int nodes[2] = {0, 0};
        for (int twin : {0, 1}) {
            const double level = twin ? std::nextafter(scale, 1e300) : scale;
            SCOPED_TRACE(std::to_string(scale) + (twin ? " rounding above" : " at the nodes"));
            const std::string k = std::to_string(g++);
            kx_OBJ cut = build(model, ("Cut" + k).c_str(), "TMIntSnake",
                               {kx_DEFAULTOBJECT, magnetAt(1, 1.5), kx_PLANEZ0OBJECT,
                                kxtest::point(model, ("At" + k).c_str(), 0, 0, level)},
                               {64, 1, 0});
            ASSERT_EQ(kx_ForceValidTable(cut), 1) << kx_GetObjectError(cut);
            const struct { double x, y, area; } sides[] = {{0.3, 0.3, 4}, {3.7, 3.7, 12}};
            for (int i = 0; i < 2; ++i) {
                kx_OBJ t = build(model, ("T" + k + std::to_string(i)).c_str(), "TMTrim1",
                                 {cut, magnetAt(sides[i].x, sides[i].y)}, {0, 0, 0}, {1, 1});
                ASSERT_EQ(kx_ForceValidTable(t), 1) << kx_GetObjectError(t);
                const TriMeshData *td = kx_GetTriMeshData(t);
                // Plan area: the level's line x / 4 + y / 2 = 1 leaves 4
                // of the 16 unit squares below it.
                const double slope = std::sqrt(1 + 0.25 * 0.25 + 0.5 * 0.5);
                EXPECT_NEAR(meshArea(td) / (scale * scale), sides[i].area * slope, 1e-9);
                if (!twin) nodes[i] = td->nnodes;
                EXPECT_EQ(td->nnodes, nodes[i]);
                // Every facet's height over its longest side well above a
                // sliver's (the thinnest here: half a unit square's).
                for (int f = 1; f <= td->ntris; ++f) {
                    const double *p[3];
                    for (int c = 0; c < 3; ++c)
                        p[c] = nodeXYZ(td, static_cast<const int *>(td->tri.data)[3 * (f - 1) + c]);
                    double e[3][3], longest = 0;
                    for (int c = 0; c < 3; ++c) {
                        for (int x = 0; x < 3; ++x)
                            e[c][x] = p[(c + 1) % 3][x] - p[c][x];
                        longest = std::fmax(longest, std::sqrt(e[c][0] * e[c][0] + e[c][1] * e[c][1] +
                                                               e[c][2] * e[c][2]));
                    }
                    const double n[3] = {e[0][1] * e[1][2] - e[0][2] * e[1][1],
                                         e[0][2] * e[1][0] - e[0][0] * e[1][2],
                                         e[0][0] * e[1][1] - e[0][1] * e[1][0]};
                    const double twiceArea = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                    EXPECT_GT(twiceArea / (longest * longest), 0.05) << "facet " << f;
                }
            }
        }
    }
}

namespace {

// A mesh read from a file written from the lists (STL or OBJ), or built in
// memory: the new mesh object.
kx_OBJ meshByRoad(kx_MODEL model, const MeshLists &lists, const std::string &road, const std::string &path,
                  const std::string &name) {
    if (road == "memory") return ltMesh(model, name.c_str(), lists);
    if (road == "STL") {
        TestMesh t(lists);
        if (t.fill()) return nullptr;
        FILE *f = std::fopen(path.c_str(), "wb");
        if (!f) return nullptr;
        int count = 0;
        const int rc = kx_WriteTriMeshSTL(&t.m, f, 0, 1e-12, &count);
        std::fclose(f);
        if (rc) return nullptr;
    } else {
        std::string text;
        char line[96];
        for (const auto &n : lists.nodes) {
            std::snprintf(line, sizeof line, "v %.17g %.17g %.17g\n", n[0], n[1], n[2]);
            text += line;
        }
        for (const auto &f : lists.facets)
            text +=
                "f " + std::to_string(f[0]) + " " + std::to_string(f[1]) + " " + std::to_string(f[2]) + "\n";
        FILE *f = std::fopen(path.c_str(), "w");
        if (!f) return nullptr;
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    std::vector<kx_OBJ> before;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        before.push_back(o);
    const int rc = road == "STL" ? kx_ImportSTL(model, path.c_str(), nullptr, 0, 0)
                                 : kx_ImportOBJ(model, path.c_str(), nullptr, 0, 0);
    if (rc) return nullptr;
    kx_OBJ mesh = nullptr;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectClass(o) == KX_CLASS_TRIMESH &&
            std::find(before.begin(), before.end(), o) == before.end())
            mesh = o;
    return mesh;
}

// Area and area-weighted centroid of a mesh.
std::array<double, 4> areaAndCentroid(const TriMeshData *d) {
    std::array<double, 4> r{0, 0, 0, 0};
    for (int f = 1; f <= d->ntris; ++f) {
        double a = 0, c[3], n[3];
        kx_TMDTriAreaCentroidNormal(d, f, &a, c, n);
        r[0] += a;
        for (int k = 0; k < 3; ++k)
            r[size_t(k) + 1] += a * c[k];
    }
    for (int k = 1; k <= 3; ++k)
        r[size_t(k)] /= r[0];
    return r;
}

// Every trim of the host by one snake, seeded from every facet in turn (a
// magnet at the facet's centroid). A seed on a facet that the snake's
// points lie on may keep nothing; every other seed gives one of two pieces
// (told apart by area and centroid), the same one for every seed on its
// side, and the two make up the host: areas summed, and centroids weighted
// by area the host's (no facet twice, none left out). Returns the two
// areas (0 where no seed gave a piece).
std::array<double, 2> trimFromEverySeed(kx_MODEL model, kx_OBJ mesh, kx_OBJ cut, const std::string &tag) {
    const TriMeshData *d = kx_GetTriMeshData(mesh);
    const auto whole = areaAndCentroid(d);
    const double host = whole[0], size = std::sqrt(host);
    std::vector<char> onSnake(size_t(d->ntris) + 1, 0);
    for (int i = 0; i <= 20000; ++i) {
        TMLocn l{};
        if (kx_TMSnakePt(cut, i / 20000.0, 1, nullptr, &l) && l.facet >= 1 && l.facet <= d->ntris)
            onSnake[size_t(l.facet)] = 1;
    }
    std::vector<std::array<double, 4>> pieces;
    for (int f = 1; f <= d->ntris; ++f) {
        SCOPED_TRACE("seed on facet " + std::to_string(f));
        kx_OBJ g = build(model, ("S" + tag + "_" + std::to_string(f)).c_str(), "TMAbsMagnet",
                         {mesh, 1.0 / 3, 1.0 / 3}, {f});
        kx_OBJ t = build(model, ("T" + tag + "_" + std::to_string(f)).c_str(), "TMTrim1", {cut, g}, {0, 0, 0},
                         {1, 1});
        if (!kx_ForceValidTable(t)) {
            EXPECT_TRUE(onSnake[size_t(f)]) << "error " << kx_GetObjectError(t);
            continue;
        }
        const auto a = areaAndCentroid(kx_GetTriMeshData(t));
        bool known = false;
        for (const auto &b : pieces)
            known = known || (std::fabs(a[0] - b[0]) <= 1e-9 * host &&
                              std::hypot(a[1] - b[1], a[2] - b[2], a[3] - b[3]) <= 1e-9 * size);
        if (!known) pieces.push_back(a);
        EXPECT_LE(pieces.size(), 2u) << "another piece of area " << a[0] << " centroid " << a[1] << " "
                                     << a[2] << " " << a[3];
    }
    EXPECT_EQ(pieces.size(), 2u);
    if (pieces.size() != 2) return {0, 0};
    const auto &p = pieces[0], &q = pieces[1];
    EXPECT_NEAR(p[0] + q[0], host, 1e-9 * host);
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(p[size_t(k)] * p[0] + q[size_t(k)] * q[0], whole[size_t(k)] * host, 1e-9 * host * size)
            << k;
    return {p[0], q[0]};
}

} // namespace

// The 6 x 5 grid bent to z = a (0.4 sin 0.9 x + 0.15 y^2), read from STL and
// built in memory, in metres and millimetres, cut by a geodesic snake from
// (0, 1.3) to (6, 3.9): every seed gives its piece. At a = 1 the piece above
// the cut seeded at (3.0, 4.8) failed with 366 where the seed at (0.5, 4.6)
// made it.
TEST_F(MeshPoints, TrimmedCurvedMeshFromEverySeedGivesComplementaryPieces) {
    kxtest::TempFolder dir;
    int n = 0;
    for (double S : {1.0, 1000.0})
        for (double amp : {0.2, 1.0})
            for (const char *road : {"memory", "STL"}) {
                SCOPED_TRACE(std::string(road) + " scale " + std::to_string(S) + " bent by " +
                             std::to_string(amp));
                auto z = [&](double x, double y) {
                    return S * amp * (0.4 * std::sin(0.9 * x / S) + 0.15 * (y / S) * (y / S));
                };
                const std::string k = std::to_string(n++);
                kx_OBJ mesh = meshByRoad(model, kxtest::gridMesh(6, 5, 6.0 * S, 5.0 * S, z), road,
                                         dir.path("g" + k + ".stl"), "M" + k);
                ASSERT_NE(mesh, nullptr);
                ASSERT_EQ(kx_ForceValidTable(mesh), 1);
                const TriMeshData *d = kx_GetTriMeshData(mesh);
                EXPECT_EQ(d->ntris, 60);
                auto magnetAt = [&](const std::string &name, double x, double y) {
                    const double p[3] = {x * S, y * S, z(x * S, y * S)};
                    TMLocn l{};
                    kx_TriMeshClosestPoint(d, p, nullptr, nullptr, &l, nullptr);
                    return build(model, (name + k).c_str(), "TMAbsMagnet", {mesh, l.weights[0], l.weights[1]},
                                 {l.facet});
                };
                kx_OBJ cut = build(model, ("Cut" + k).c_str(), "TMBSnake",
                                   {kx_DEFAULTOBJECT, magnetAt("E0", 0, 1.3), magnetAt("E1", 6, 3.9)},
                                   {24, 1, 1, 0}, {2});
                ASSERT_EQ(kx_ForceValidTable(cut), 1) << kx_GetObjectError(cut);
                for (auto seed : {std::array<double, 2>{0.5, 4.6}, {3.0, 4.8}}) {
                    kx_OBJ t = build(model, ("Hi" + k + std::to_string(int(seed[0]))).c_str(), "TMTrim1",
                                     {cut, magnetAt("H" + std::to_string(int(seed[0])), seed[0], seed[1])},
                                     {0, 0, 0}, {1, 1});
                    EXPECT_EQ(kx_ForceValidTable(t), 1) << seed[0] << " " << kx_GetObjectError(t);
                }
                trimFromEverySeed(model, mesh, cut, k);
            }
}

namespace {

// A flat 5 x 5 grid of side 5 S, read from OBJ and built in memory, cut by
// a geodesic snake from its corner (5, 0) to its corner (0, 5) through the
// grid's nodes, each end magnet moved a hair of weight off its corner: the
// two pieces are the halves, 12.5 S^2 each, from every seed.
void diagonalHalves(kx_MODEL model, double S) {
    kxtest::TempFolder dir;
    int n = 0;
    for (const char *road : {"memory", "OBJ"})
        for (double off : {0.0, 1e-14, 1e-12, 1e-10, 1e-6}) {
            SCOPED_TRACE(testing::Message() << road << " scale " << S << " off by " << off);
            const std::string k = "D" + std::to_string(int(S)) + "_" + std::to_string(n++);
            kx_OBJ mesh = meshByRoad(model, kxtest::flatGrid(5, 5, 5.0 * S, 5.0 * S), road,
                                     dir.path(k + ".obj"), "M" + k);
            ASSERT_NE(mesh, nullptr);
            ASSERT_EQ(kx_ForceValidTable(mesh), 1);
            const TriMeshData *d = kx_GetTriMeshData(mesh);
            // The magnet at a corner node, off it by `off` of weight
            // towards the facet's next corner.
            auto cornerMagnet = [&](const std::string &name, double x, double y) {
                const double p[3] = {x * S, y * S, 0};
                TMLocn l{};
                kx_TriMeshClosestPoint(d, p, nullptr, nullptr, &l, nullptr);
                int c = 0;
                for (int i = 1; i < 3; ++i)
                    if (l.weights[i] > l.weights[c]) c = i;
                double w[3] = {0, 0, 0};
                w[c] = 1 - off;
                w[(c + 1) % 3] = off;
                return build(model, (name + k).c_str(), "TMAbsMagnet", {mesh, w[0], w[1]}, {l.facet});
            };
            kx_OBJ cut = build(model, ("Cut" + k).c_str(), "TMBSnake",
                               {kx_DEFAULTOBJECT, cornerMagnet("E0", 5, 0), cornerMagnet("E1", 0, 5)},
                               {20, 1, 1, 0}, {2});
            ASSERT_EQ(kx_ForceValidTable(cut), 1) << kx_GetObjectError(cut);
            const auto a = trimFromEverySeed(model, mesh, cut, k);
            EXPECT_NEAR(a[0], 12.5 * S * S, 1e-6 * S * S);
            EXPECT_NEAR(a[1], 12.5 * S * S, 1e-6 * S * S);
        }
}

} // namespace

// The walk along the snake stepped from the node it passes into a facet of
// the node's fan that the snake only touches there (another facet in
// millimetres than in metres), called it crossed, and the kept side's flood
// stopped at it: the pieces lost the facets beside the snake's ends (11.5 +
// 11.5 for 12.5 + 12.5), or a seed below the cut kept two squares only.
TEST_F(MeshPoints, TrimmedMeshByADiagonalAHairOffItsCornersKeepsHalves) {
    diagonalHalves(model, 1.0);
    diagonalHalves(model, 1000.0);
}
