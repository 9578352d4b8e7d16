// Triangle-mesh objects from Line objects (a triangle, a tetrahedron's six
// edges, a square with a diagonal, lines that close nothing) and from a
// surface triangulated in a turned and moved frame.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

class TriMeshObjects : public kxtest::KernelTest {
protected:
    kx_OBJ line(kx_OBJ a, kx_OBJ b) {
        return build(model, ("L" + std::to_string(++n)).c_str(), "Line", {kx_DEFAULTOBJECT, a, b}, {2, 1});
    }
    // The triangles of a mesh object: the integers after the first three.
    std::vector<std::vector<int>> facets(kx_OBJ mesh, int m) {
        std::vector<std::vector<int>> out;
        for (int f = 0; f < m; ++f) {
            std::vector<int> t(3);
            for (int c = 0; c < 3; ++c) {
                int32_t v = 0;
                kx_GetObjectInt(mesh, 3 + 3 * f + c, &v);
                t[size_t(c)] = v;
            }
            out.push_back(t);
        }
        return out;
    }
    int n = 0;
};

TEST_F(TriMeshObjects, TrianglesClosedByLines) {
    kx_OBJ a = point(model, "a"), b = point(model, "b", 1), c = point(model, "c", 0, 1), d = point(model, "d", 0, 0, 1);
    // One triangle: a and b, the ends of the first line, come first.
    kx_OBJ one[] = {line(a, b), line(b, c), line(c, a)};
    SDAH three{3, one};
    kx_OBJ mesh = nullptr;
    ASSERT_EQ(kx_MakeTriMeshObjectFromLines(&three, 0, "T1", 3, 1, 0, 0, 0, nullptr, nullptr, 0, &mesh), 0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(kx_GetObjectType(mesh), KX_TYPE_TRIMESH);
    EXPECT_EQ(facets(mesh, 1)[0], (std::vector<int>{1, 2, 3}));
    int32_t boundary = -1;
    kx_GetObjectInt(mesh, 6, &boundary);
    EXPECT_EQ(boundary, 0) << "no boundary array: a single 0";
    EXPECT_EQ(kx_NSupports(mesh), 3);

    // A tetrahedron's six edges: four triangles, no edge in more than two.
    kx_OBJ six[] = {line(a, b), line(a, c), line(a, d), line(b, c), line(b, d), line(c, d)};
    SDAH edges{6, six};
    ASSERT_EQ(kx_MakeTriMeshObjectFromLines(&edges, 1, "T4", 3, 1, 0, 0, 0, nullptr, nullptr, 0, &mesh), 0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(kx_GetObjectType(mesh), KX_TYPE_LTTRIMESH);
    const auto tets = facets(mesh, 4);
    std::map<std::pair<int, int>, int> uses;
    std::set<std::set<int>> distinct;
    for (const auto &t : tets) {
        distinct.insert({t[0], t[1], t[2]});
        for (int k = 0; k < 3; ++k) {
            const int p = t[size_t(k)], q = t[size_t((k + 1) % 3)];
            ++uses[{std::min(p, q), std::max(p, q)}];
        }
    }
    EXPECT_EQ(distinct.size(), 4u);
    EXPECT_EQ(uses.size(), 6u);
    for (const auto &[edge, count] : uses) EXPECT_EQ(count, 2);
    EXPECT_EQ(kx_ForceValidTable(mesh), 1) << kx_GetObjectError(mesh);

    // A square with one diagonal: two triangles.
    kx_OBJ e = point(model, "e", 1, 1);
    kx_OBJ five[] = {line(a, b), line(b, e), line(e, c), line(c, a), line(a, e)};
    SDAH square{5, five};
    ASSERT_EQ(kx_MakeTriMeshObjectFromLines(&square, 0, "T2", 3, 1, 0, 0, 0, nullptr, nullptr, 0, &mesh), 0);
    int32_t count = 0;
    kx_GetObjectVLListSize(mesh, 1, &count);
    EXPECT_EQ(count, 2);

    kx_OBJ two[] = {line(a, b), line(b, c)};
    SDAH open{2, two};
    mesh = nullptr;
    EXPECT_EQ(kx_MakeTriMeshObjectFromLines(&open, 0, "T0", 3, 1, 0, 0, 0, nullptr, nullptr, 0, &mesh),
              KX_ERR_TRIMESH_BAD_DATA);
    EXPECT_EQ(mesh, nullptr);
}

TEST_F(TriMeshObjects, SurfaceMeshInATurnedFrame) {
    // The frame: origin (5, 0, 0), x axis along +Y, y axis along -X.
    kx_OBJ frame = build(model, "F", "Frame3", {point(model, "O", 5), point(model, "X", 5, 1), point(model, "XY", 4, 1)});
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ s = sb.plane(0, 0, 2, 1, 0.5, 2);
    kx_OBJ mesh = nullptr;
    ASSERT_EQ(kx_MakeTriMeshObjectFromSurface(s, 0, "TS", 3, 1, 0, 0, 0, frame, "N", 14, 2, 2, 0, &mesh), 0);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(kx_ForceValidTable(mesh), 1) << kx_GetObjectError(mesh);
    const int nodes = kx_NSupports(mesh);
    EXPECT_EQ(nodes, 9) << "a 2 x 2 grid of cells";
    for (int i = 0; i < nodes; ++i) {
        kx_OBJ p = nullptr;
        ASSERT_EQ(kx_GetObjectSup(mesh, i, &p), 0);
        EXPECT_EQ(kx_GetObjectType(p), KX_TYPE_FRAMEPOINT);
        double w[3], L[3];
        ASSERT_EQ(kx_EvalPoint(p, w), 1);
        for (int k = 0; k < 3; ++k) kx_GetObjectReal(p, k, &L[k]);
        // On the surface, and its reals are the frame coordinates.
        EXPECT_NEAR(w[2], 0.5, 1e-9);
        EXPECT_GE(w[0], -1e-9);
        EXPECT_LE(w[0], 2 + 1e-9);
        EXPECT_NEAR(L[0], w[1], 1e-6);
        EXPECT_NEAR(L[1], 5 - w[0], 1e-6);
        EXPECT_NEAR(L[2], w[2], 1e-6);
    }
    // No frame (or no surface) is a caller's error, not a support in error.
    kx_OBJ none = nullptr;
    EXPECT_EQ(kx_MakeTriMeshObjectFromSurface(s, 0, "TN", 3, 1, 0, 0, 0, nullptr, "N", 14, 2, 2, 0, &none),
              KX_ERR_PROGRAM_MATH);
    EXPECT_EQ(kx_MakeTriMeshObjectFromSurface(nullptr, 0, "TN", 3, 1, 0, 0, 0, frame, "N", 14, 2, 2, 0, &none),
              KX_ERR_PROGRAM_MATH);
    EXPECT_EQ(none, nullptr);
}

// A 3 x 3 grid of points joined by its twelve sides and a diagonal in each
// square, with one side given twice: eight triangles on the nine points.
TEST_F(TriMeshObjects, GridOfSquaresWithDiagonals) {
    kx_OBJ g[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            g[i][j] = point(model, ("g" + std::to_string(i) + std::to_string(j)).c_str(), i, j);
    std::vector<kx_OBJ> ls;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) {
            ls.push_back(line(g[i][j], g[i][j + 1]));
            ls.push_back(line(g[j][i], g[j + 1][i]));
        }
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            ls.push_back(line(g[i][j], g[i + 1][j + 1]));
    ls.push_back(line(g[0][0], g[0][1]));
    SDAH all{int32_t(ls.size()), ls.data()};
    kx_OBJ mesh = nullptr;
    ASSERT_EQ(kx_MakeTriMeshObjectFromLines(&all, 0, "GR", 3, 1, 0, 0, 0, nullptr, nullptr, 0, &mesh), 0);
    int32_t count = 0;
    kx_GetObjectVLListSize(mesh, 1, &count);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(kx_NSupports(mesh), 9);
}

// An octant of the sphere of radius 2 in a frame at (1, 2, 3) whose x axis
// is (0.6, 0.8, 0) and whose y axis is +z, on a 3 x 3 grid: 16 grid points
// less three at the pole, 18 triangles less three that close up there. The
// light mesh holds the points' frame coordinates exactly; the mesh of frame
// points writes them with the model's three decimals.
TEST_F(TriMeshObjects, SphereMeshInASkewFrame) {
    const double R = 2, O[3] = {1, 2, 3}, ex[3] = {0.6, 0.8, 0}, ey[3] = {0, 0, 1}, ez[3] = {0.8, -0.6, 0};
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ sph = sb.sphereOctant(R, 4);
    kx_OBJ frame =
        build(model, "SF", "Frame3",
              {point(model, "FO", 1, 2, 3), point(model, "FX", 1.6, 2.8, 3), point(model, "FY", 1, 2, 4)});
    ASSERT_EQ(kx_GetModelPlaces(model), 3);
    for (int light : {0, 1}) {
        SCOPED_TRACE(light);
        kx_OBJ mesh = nullptr;
        ASSERT_EQ(kx_MakeTriMeshObjectFromSurface(sph, light, light ? "SL" : "SP", 3, 1, 0, 0, 0, frame, "Q",
                                                  14, 3, 3, 0, &mesh),
                  0);
        ASSERT_EQ(kx_ForceValidTable(mesh), 1) << kx_GetObjectError(mesh);
        int32_t nodes = 0, tris = 0;
        kx_GetObjectVLListSize(mesh, 0, &nodes);
        kx_GetObjectVLListSize(mesh, 1, &tris);
        EXPECT_EQ(nodes, 13);
        EXPECT_EQ(tris, 15);
        for (int i = 0; i < nodes; ++i) {
            double L[3], P[3];
            kx_OBJ p = nullptr;
            if (!light) ASSERT_EQ(kx_GetObjectSup(mesh, i, &p), 0);
            for (int k = 0; k < 3; ++k)
                kx_GetObjectReal(light ? mesh : p, light ? 3 + 3 * i + k : k, &L[k]);
            for (int k = 0; k < 3; ++k)
                P[k] = O[k] + L[0] * ex[k] + L[1] * ey[k] + L[2] * ez[k];
            EXPECT_NEAR(std::sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]), R, light ? 1e-12 : 1e-3) << i;
            if (!light) {
                double w[3];
                ASSERT_EQ(kx_EvalPoint(p, w), 1);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(w[k], P[k], 1e-12);
            }
        }
    }
}

} // namespace
