// Station mesh: the number and shape of the triangles of a strip, the
// diagonal chosen between equal stations, the marked edges, and strips
// that cannot span a triangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "flotan/host.h"
#include "flotan/hull.h"
#include "flotan/offsets.h"
#include "station_mesh.h"

using namespace flotan;

namespace {

// A hull from (half-breadth, height) lists per station.
Hull Stations(const std::vector<std::pair<float, std::vector<std::pair<float, float>>>> &st) {
    Hull h;
    h.StationCount = int(st.size());
    size_t mp = 1;
    for (auto &s : st)
        mp = std::max(mp, s.second.size());
    h.StationX.assign(st.size() + 1, 0.0f);
    h.StationPointCount.assign(st.size() + 1, 0);
    h.HalfBreadth.Resize(int(st.size()), int(mp));
    h.Height.Resize(int(st.size()), int(mp));
    for (size_t i = 0; i < st.size(); ++i) {
        h.StationX[i + 1] = st[i].first;
        h.StationPointCount[i + 1] = int16_t(st[i].second.size());
        for (size_t p = 0; p < st[i].second.size(); ++p) {
            h.HalfBreadth(int(i + 1), int(p + 1)) = st[i].second[p].first;
            h.Height(int(i + 1), int(p + 1)) = st[i].second[p].second;
        }
    }
    return h;
}

TEST(StationMesh, StripOfThreeAndFivePointsHasSixTriangles) {
    Hull h =
        Stations({{0, {{0, 0}, {1, 0.5f}, {1, 1}}}, {1, {{0, 0}, {0.5f, 0}, {1, 0}, {1, 0.5f}, {1, 1}}}});
    StationMesh m;
    BuildStationMesh(h, m);
    ASSERT_EQ(m.Strips.size(), 1u);
    ASSERT_EQ(m.TriangleCount(0), 6);
    const auto &s = m.Strips[0];
    EXPECT_TRUE(s[0].DrawFirstEdge);
    // Every triangle: vertex 1 on the first station, vertex 2 on the
    // second; the last closes on the last points of both.
    for (const MeshTriangle &t : s) {
        EXPECT_EQ(t.V[0].Station, 1);
        EXPECT_EQ(t.V[1].Station, 2);
    }
    const MeshTriangle &last = s.back();
    const bool endsAtLast = (last.V[2].Station == 1 && last.V[2].Point == 3 && last.V[1].Point == 5) ||
                            (last.V[2].Station == 2 && last.V[2].Point == 5 && last.V[0].Point == 3);
    EXPECT_TRUE(endsAtLast);
}

TEST(StationMesh, EqualStationsSplitEveryQuadAlongTheSameDiagonal) {
    std::vector<std::pair<float, float>> sec = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Hull h = Stations({{0, sec}, {2, sec}});
    StationMesh m;
    BuildStationMesh(h, m);
    ASSERT_EQ(m.TriangleCount(0), 6);
    const auto &s = m.Strips[0];
    for (int k = 0; k < 3; ++k) {
        // First triangle of quad k advances on the first station (ties go
        // there), the second on the second station.
        EXPECT_EQ(s[size_t(2 * k)].V[2].Station, 1);
        EXPECT_EQ(s[size_t(2 * k)].V[2].Point, k + 2);
        EXPECT_EQ(s[size_t(2 * k + 1)].V[2].Station, 2);
        EXPECT_EQ(s[size_t(2 * k + 1)].V[2].Point, k + 2);
    }
    // The square section folds by 90 degrees at its corners: creases are
    // marked there.
    int marked = 0;
    for (const MeshTriangle &t : s)
        marked += t.DrawFirstEdge;
    EXPECT_GE(marked, 3);
}

// Two equal stations of three points whose section bends by a given angle
// at its middle point: the last triangle of the first quad and the first of
// the second lie in planes that turn by that angle. Only a turn of more
// than 45 degrees marks the rung between them, as the second triangle's
// first edge and the first one's closing diagonal.
TEST(StationMesh, OnlyAFoldOfMoreThanFortyFiveDegreesIsMarked) {
    for (double deg : {10.0, 44.0, 45.0, 46.0, 90.0, 135.0}) {
        SCOPED_TRACE(deg);
        const double a = deg * M_PI / 180;
        std::vector<std::pair<float, float>> sec = {
            {0, 0}, {1, 0}, {float(1 + std::cos(a)), float(std::sin(a))}};
        Hull h = Stations({{0, sec}, {1.5f, sec}});
        StationMesh m;
        BuildStationMesh(h, m);
        ASSERT_EQ(m.TriangleCount(0), 4);
        const auto &s = m.Strips[0];
        EXPECT_TRUE(s[0].DrawFirstEdge);  // the first rung of the strip
        EXPECT_FALSE(s[1].DrawFirstEdge); // inside a flat quad
        EXPECT_FALSE(s[0].DrawDiagonal);
        const bool fold = deg > 45.5;
        EXPECT_EQ(s[2].DrawFirstEdge, fold);
        EXPECT_EQ(s[1].DrawDiagonal, fold);
        EXPECT_FALSE(s[3].DrawFirstEdge);
        EXPECT_FALSE(s[3].DrawDiagonal);
        // The rung marked joins point 2 of both stations.
        EXPECT_EQ(s[2].V[0].Point, 2);
        EXPECT_EQ(s[2].V[1].Point, 2);
    }
}

TEST(StationMesh, StationsOfSinglePointsSpanNothingAndAreNotReadPast) {
    Hull h = Stations({{0, {{0, 0}}}, {1, {{0, 1}}}, {2, {{0, 0}, {1, 0}, {1, 1}}}, {3, {{0, 0}}}});
    StationMesh m;
    BuildStationMesh(h, m);
    ASSERT_EQ(m.Strips.size(), 3u);
    EXPECT_EQ(m.TriangleCount(0), 0); // two single points
    EXPECT_EQ(m.TriangleCount(1), 2); // a fan from the single point
    EXPECT_EQ(m.TriangleCount(2), 2);
    for (size_t s = 0; s < m.Strips.size(); ++s)
        for (const MeshTriangle &t : m.Strips[s])
            for (const MeshVertex &v : t.V)
                EXPECT_LE(v.Point, h.StationPointCount[size_t(v.Station)]);
}

TEST(StationMesh, AnglesAndNormals) {
    EXPECT_DOUBLE_EQ(MeshAtan2(0, 0), 0.0);
    EXPECT_NEAR(MeshAtan2(1, 0), 1.5707965, 1e-6);
    EXPECT_NEAR(MeshAtan2(0, -1), -3.141593, 1e-6); // on the negative x axis: -pi
    const float a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, c[3] = {-1, 0, 0};
    EXPECT_NEAR(AngleBetween(a, b), 1.5707965, 1e-6);
    EXPECT_NEAR(std::fabs(AngleBetween(a, c)), 3.141593, 1e-5);
    const float p1[3] = {0, 0, 0}, p2[3] = {2, 0, 0}, p3[3] = {0, 2, 0};
    float n[3];
    TriangleNormal(p1, p2, p3, n);
    EXPECT_FLOAT_EQ(n[2], 1.0f);
}

} // namespace

namespace {

// Two curved stations 6 apart, of seven unevenly spaced points each: from
// the second triangle on, the smoothness term (0.1 times the squared
// station spacing times the difference of the squared turning angles)
// outweighs the difference of the diagonals at two places. The mesh as an
// independent stitching by the same rule gives it; the shorter diagonal
// alone would advance on the first station at triangle 7 and on the
// second at triangle 9.
TEST(StationMesh, SmoothnessOutweighsTheShorterDiagonalBetweenCurvedStations) {
    Hull h = Stations({{0.0f,
                        {{0.0f, 0.0f}, {0.669f, 0.85f}, {0.815f, 1.14f}, {0.945f, 1.53f}, {0.966f, 1.63f},
                         {0.973f, 1.67f}, {1.0f, 2.0f}}},
                       {6.0f,
                        {{0.0f, 0.0f}, {1.647f, 1.16f}, {1.789f, 1.35f}, {1.949f, 1.68f}, {1.974f, 1.77f},
                         {1.982f, 1.81f}, {2.0f, 2.0f}}}});
    StationMesh m;
    BuildStationMesh(h, m);
    ASSERT_EQ(m.Strips.size(), 1u);
    // The third vertex of each triangle, as station.point.
    const char *third[] = {"1.2", "2.2", "1.3", "1.4", "1.5", "1.6", "1.7", "2.3", "2.4", "2.5", "2.6", "2.7"};
    ASSERT_EQ(m.TriangleCount(0), 12);
    for (int t = 0; t < 12; ++t) {
        const MeshVertex &v = m.Strips[0][size_t(t)].V[2];
        EXPECT_EQ(std::to_string(v.Station) + "." + std::to_string(v.Point), third[t]) << "triangle " << t + 1;
    }
}

} // namespace

// Offsets as the modelling program writes them (examples/contours_hull.ofe,
// its offsets export of examples/contours_hull.vz2 with the deck added),
// narrowing to the bow: seen from above, the mesh of every strip reaches
// out to the straight line between the widest points of its two stations,
// so the plan view shows the half-breadths and no narrowing between them.
TEST(StationMesh, PlanOutlineOfWrittenOffsetsFollowsTheHalfBreadths) {
    Hull h;
    FlotanHost quiet;
    ASSERT_TRUE(ReadOffsetFile(h, quiet, CONTOURS_OFFSETS));
    ASSERT_EQ(h.StationCount, 21);
    StationMesh mesh;
    BuildStationMesh(h, mesh);
    ASSERT_EQ(mesh.Strips.size(), 20u);
    auto widest = [&](int s) {
        float w = 0;
        for (int p = 1; p <= h.StationPointCount[size_t(s)]; ++p)
            w = std::max(w, h.HalfBreadth(s, p));
        return w;
    };
    for (size_t s = 0; s < mesh.Strips.size(); ++s) {
        SCOPED_TRACE(s + 1);
        // The outline half way between the stations: the widest edge
        // joining the two stations there.
        float reach = 0;
        for (const MeshTriangle &t : mesh.Strips[s])
            for (const MeshVertex &a : t.V)
                for (const MeshVertex &b : t.V)
                    if (a.Station < b.Station)
                        reach = std::max(reach, (h.HalfBreadth(a.Station, a.Point) + h.HalfBreadth(b.Station, b.Point)) / 2);
        const int j = int(s) + 1;
        EXPECT_FLOAT_EQ(reach, (widest(j) + widest(j + 1)) / 2);
    }
    // The bow's half-breadth at the deck is a tenth of the widest station's.
    EXPECT_LT(widest(21), 0.11f * widest(9));
}
