// Draping: free fall of an LtTriMesh follows the step integration exactly,
// bad drape files and non-positive masses are refused without moving the
// mesh, and node positions go out and back through the mesh's frame.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "mesh/mesh_support.h"
#include "support/kernel_fixture.h"

using kxtest::Arg;
using kxtest::build;
using Drape = kxtest::KernelTest;

namespace {

kx_OBJ plate(kx_MODEL model, const char *name, double scale) {
    kxtest::MeshLists l = kxtest::flatGrid(2, 2, 1.0, 1.0);
    std::vector<Arg> args{kx_DEFAULTOBJECT, scale, scale, scale};
    for (const auto &n : l.nodes)
        for (double x : n)
            args.emplace_back(x / scale);
    std::vector<int32_t> ints{0, 0, 0};
    for (const auto &f : l.facets)
        for (int v : f)
            ints.push_back(v);
    ints.push_back(0);
    return build(model, name, "LtTriMesh", args, ints,
                 {(int32_t)l.nodes.size(), (int32_t)l.facets.size(), 1});
}

FILE *drapeFile(const std::string &text) {
    FILE *f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    return f;
}

struct StopAfter {
    int left;
    static int call(double, void *d, int) { return --static_cast<StopAfter *>(d)->left <= 0; }
};

double zOf(kx_OBJ mesh, int node) { return kx::A2(&kx_GetTriMeshData(mesh)->xyz, node, 2); }

} // namespace

TEST_F(Drape, FreeFallDropsAsTheStepsIntegrate) {
    kx_OBJ m = plate(model, "Cloth", 2.0);
    ASSERT_EQ(kx_ForceValidTable(m), 1);
    for (int k : {1, 3, 7}) {
        kx_OBJ mesh = plate(model, ("C" + std::to_string(k)).c_str(), 2.0);
        FILE *f = drapeFile("free fall\n\nC" + std::to_string(k) + " 0 0.5\nCloth\n\ng 9.8\n");
        StopAfter stop{k};
        kx_DrapeProgress p{StopAfter::call, &stop};
        int steps = 0;
        ASSERT_EQ(kx_DrapeTriMesh(model, f, 0.01, &steps, &p), 0);
        std::fclose(f);
        EXPECT_EQ(steps, k);
        for (int n = 1; n <= 9; ++n)
            EXPECT_NEAR(zOf(mesh, n), -0.01 * 0.01 * 9.8 * k * (k + 1) / 2, 1e-12) << k;
    }
}

// The fall does not depend on the node masses: a plate in millimetres (facet
// areas of 10^5), a heavy cloth (10^4 per unit area) and a cylinder of
// uneven facets in millimetres all drop by dt^2 g k (k + 1) / 2 after k steps,
// keeping their shape (a translation: no stretch).
TEST_F(Drape, HeavyAndLargeMeshesFallAsLightOnes) {
    struct Case {
        const char *name;
        kxtest::MeshLists lists;
        const char *rho;
    } cases[] = {
        {"Millimetres", kxtest::flatGrid(2, 2, 1000.0, 1000.0), "2.5"},
        {"Heavy", kxtest::flatGrid(2, 2, 1.0, 1.0), "1e4"},
        {"Cylinder", kxtest::cylinderMesh(1000, 2000, 24, 3), "0.5"},
    };
    const int k = 3;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kx_OBJ mesh = kxtest::ltMesh(model, c.name, c.lists);
        ASSERT_EQ(kx_ForceValidTable(mesh), 1);
        const int n = kx_GetTriMeshData(mesh)->nnodes;
        std::vector<std::array<double, 3>> before;
        for (int i = 1; i <= n; ++i)
            before.push_back({kx::A2(&kx_GetTriMeshData(mesh)->xyz, i, 0),
                              kx::A2(&kx_GetTriMeshData(mesh)->xyz, i, 1), zOf(mesh, i)});
        FILE *f = drapeFile(std::string("fall\n\n") + c.name + " 0 " + c.rho + "\n\ng 9.8\n");
        StopAfter stop{k};
        kx_DrapeProgress p{StopAfter::call, &stop};
        ASSERT_EQ(kx_DrapeTriMesh(model, f, 0.01, nullptr, &p), 0);
        std::fclose(f);
        ASSERT_EQ(kx_ForceValidTable(mesh), 1);
        const TriMeshData *d = kx_GetTriMeshData(mesh);
        for (int i = 1; i <= n; ++i) {
            EXPECT_NEAR(kx::A2(&d->xyz, i, 0), before[size_t(i - 1)][0], 1e-9) << i;
            EXPECT_NEAR(kx::A2(&d->xyz, i, 1), before[size_t(i - 1)][1], 1e-9) << i;
            EXPECT_NEAR(zOf(mesh, i), before[size_t(i - 1)][2] - 0.01 * 0.01 * 9.8 * k * (k + 1) / 2, 1e-9) << i;
        }
    }
}

TEST_F(Drape, RefusedFilesLeaveTheMeshAlone) {
    kx_OBJ mesh = plate(model, "Cloth", 1.0);
    kx_OBJ a = kxtest::point(model, "A", 0, 0, 0);
    kx_OBJ tri = build(model, "T", "TriMesh",
                       {a, kxtest::point(model, "B", 1, 0, 0), kxtest::point(model, "C", 0, 1, 0)},
                       {0, 0, 0, 1, 2, 3, 0}, {3, 1, 1});
    ASSERT_NE(tri, nullptr);
    struct Case {
        const char *text;
        int code;
    } cases[] = {
        {"no objects\n\n\ng 9.8\n", KX_DRAPE_NO_OBJECTS},
        {"x\n\nNobody 0 1\n", KX_DRAPE_UNKNOWN_OBJECT},
        {"x\n\nT 0 1\n", KX_DRAPE_NOT_LTTRIMESH},
        {"x\n\nCloth 0 0\n", KX_DRAPE_BAD_MASS},
        {"x\n\nCloth 0\n", KX_DRAPE_BAD_MASS},
        {"x\n\nCloth 0 -2\n", KX_DRAPE_BAD_MASS},
    };
    for (const Case &c : cases) {
        FILE *f = drapeFile(c.text);
        EXPECT_EQ(kx_DrapeTriMesh(model, f, 0.01, nullptr, nullptr), c.code) << c.text;
        std::fclose(f);
        EXPECT_EQ(zOf(mesh, 5), 0.0);
    }
    // No gravity: every step leaves the nodes where they are.
    FILE *f = drapeFile("x\n\nCloth 0 1\n\ng 0\n");
    EXPECT_EQ(kx_DrapeTriMesh(model, f, 0.01, nullptr, nullptr), 0);
    std::fclose(f);
    EXPECT_NEAR(zOf(mesh, 5), 0.0, 1e-15);
    EXPECT_NEAR(kx::A2(&kx_GetTriMeshData(mesh)->xyz, 9, 0), 1.0, 1e-12);
    // Keys other than "g" are ignored, whatever their value: the default
    // gravity acts, one step moves every node down by 0.01^2 x 9.8.
    kx_OBJ other = plate(model, "Other", 1.0);
    FILE *g = drapeFile("x\n\nOther 0 1\n\ngravity 0\nh 0\n");
    StopAfter stop{1};
    kx_DrapeProgress p{StopAfter::call, &stop};
    EXPECT_EQ(kx_DrapeTriMesh(model, g, 0.01, nullptr, &p), 0);
    std::fclose(g);
    EXPECT_NEAR(zOf(other, 5), -0.01 * 0.01 * 9.8, 1e-12);
}

// A line of exactly 127 characters is one line: the free text does not spill
// into an empty line that would end block 1, and the object line does not hide
// the settings block behind a spurious empty line.
TEST_F(Drape, LinesOfTheLongestAllowedLengthAreReadWhole) {
    auto padded = [](std::string s) {
        s.resize(127, ' ');
        return s;
    };
    kx_OBJ mesh = plate(model, "Cloth", 1.0);
    const std::string text = std::string(126, '-') + "+\n\n" + padded("Cloth 0 1") + "\n\ng 1.62\n";
    FILE *f = drapeFile(text);
    StopAfter stop{1};
    kx_DrapeProgress p{StopAfter::call, &stop};
    EXPECT_EQ(kx_DrapeTriMesh(model, f, 0.01, nullptr, &p), 0);
    std::fclose(f);
    EXPECT_NEAR(zOf(mesh, 5), -0.01 * 0.01 * 1.62, 1e-12);
}

// A plate held in a tilted, shifted frame with uneven scale factors falls
// along the world's z: after k steps every node has dropped by
// 0.01^2 x 9.8 x k (k + 1) / 2 in world coordinates and kept its x and y.
TEST_F(Drape, FreeFallInATiltedFrameIsAlongTheWorldsZ) {
    kx_OBJ o = kxtest::point(model, "O", 1, 2, 3);
    kx_OBJ frame =
        build(model, "FR", "Frame3",
              {o, kxtest::point(model, "FX", 1.6, 2.0, 3.8), kxtest::point(model, "FY", 0.2, 2.9, 3.6)});
    ASSERT_NE(frame, nullptr);
    kxtest::MeshLists l = kxtest::flatGrid(2, 2, 1.0, 1.0);
    std::vector<Arg> args{frame, 2.0, 0.5, 1.5};
    for (const auto &n : l.nodes)
        for (double x : n)
            args.emplace_back(x);
    std::vector<int32_t> ints{0, 0, 0};
    for (const auto &f : l.facets)
        for (int v : f)
            ints.push_back(v);
    ints.push_back(0);
    kx_OBJ mesh = build(model, "Tilted", "LtTriMesh", args, ints,
                        {(int32_t)l.nodes.size(), (int32_t)l.facets.size(), 1});
    ASSERT_EQ(kx_ForceValidTable(mesh), 1) << kx_GetObjectError(mesh);
    std::vector<std::array<double, 3>> before;
    for (int n = 1; n <= 9; ++n)
        before.push_back({kx::A2(&kx_GetTriMeshData(mesh)->xyz, n, 0),
                          kx::A2(&kx_GetTriMeshData(mesh)->xyz, n, 1), zOf(mesh, n)});
    ASSERT_GT(std::fabs(before[8][2] - before[0][2]), 0.1); // the plate is not level
    const int k = 3;
    FILE *f = drapeFile("tilted\n\nTilted 0 0.5\n\ng 9.8\n");
    StopAfter stop{k};
    kx_DrapeProgress p{StopAfter::call, &stop};
    ASSERT_EQ(kx_DrapeTriMesh(model, f, 0.01, nullptr, &p), 0);
    std::fclose(f);
    ASSERT_EQ(kx_ForceValidTable(mesh), 1);
    for (int n = 1; n <= 9; ++n) {
        const TriMeshData *d = kx_GetTriMeshData(mesh);
        EXPECT_NEAR(kx::A2(&d->xyz, n, 0), before[size_t(n - 1)][0], 1e-12) << n;
        EXPECT_NEAR(kx::A2(&d->xyz, n, 1), before[size_t(n - 1)][1], 1e-12) << n;
        EXPECT_NEAR(zOf(mesh, n), before[size_t(n - 1)][2] - 0.01 * 0.01 * 9.8 * k * (k + 1) / 2, 1e-12) << n;
    }
}

// The same curved cloth in a model in metres, in the model converted to
// millimetres and to feet: with the default gravity each falls the same
// physical distance, 0.01^2 x 9.8 x k (k + 1) / 2 m after k steps, so the
// millimetre nodes end 1000 times as far from the origin as the metre ones
// and the feet nodes 1 / 0.3048 times; a g given in the file is in the
// model's own units.
TEST_F(Drape, DefaultGravityIsInTheModelsLengthUnit) {
    const kxtest::MeshLists l =
        kxtest::gridMesh(4, 3, 2.0, 1.5, [](double x, double y) { return 0.3 * std::sin(x) * std::cos(y); });
    const int k = 3;
    const double drop = 0.01 * 0.01 * 9.8 * k * (k + 1) / 2;
    auto fall = [&](int units, const char *settings) {
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        EXPECT_EQ(kx_SetModelUnits(m, KXU_M_KG), 0);
        kx_OBJ mesh = kxtest::ltMesh(m, "Cloth", l);
        EXPECT_EQ(kx_ConvertModelUnits(m, units), 0);
        FILE *f = drapeFile(std::string("cloth\n\nCloth 0 0.4\n\n") + settings);
        StopAfter stop{k};
        kx_DrapeProgress p{StopAfter::call, &stop};
        EXPECT_EQ(kx_DrapeTriMesh(m, f, 0.01, nullptr, &p), 0);
        std::fclose(f);
        EXPECT_EQ(kx_ForceValidTable(mesh), 1);
        return mesh;
    };
    struct Case {
        int units;
        double factor;
        const char *settings;
        double g; // in the model's units
    } cases[] = {
        {KXU_M_KG, 1.0, "", 9.8},
        {KXU_MM_G, 1000.0, "", 9800.0},
        {KXU_FT_LB, 1 / 0.3048, "", 9.8 / 0.3048},
        {KXU_MM_G, 1000.0, "g 1620\n", 1620.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.units);
        SCOPED_TRACE(c.settings);
        const TriMeshData *d = kx_GetTriMeshData(fall(c.units, c.settings));
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->nnodes, (int)l.nodes.size());
        const double dz = 0.01 * 0.01 * c.g * k * (k + 1) / 2;
        for (int i = 1; i <= d->nnodes; ++i) {
            const auto &p = l.nodes[size_t(i - 1)];
            EXPECT_NEAR(kx::A2(&d->xyz, i, 0), c.factor * p[0], 1e-9 * c.factor) << i;
            EXPECT_NEAR(kx::A2(&d->xyz, i, 1), c.factor * p[1], 1e-9 * c.factor) << i;
            EXPECT_NEAR(kx::A2(&d->xyz, i, 2), c.factor * p[2] - dz, 1e-9 * c.factor) << i;
        }
        if (c.settings[0] == 0) EXPECT_NEAR(dz, c.factor * drop, 1e-12 * c.factor);
    }
}

// Node positions go in and out only through rows of three reals: a table of
// two columns is refused by both (writing it back would take each node's z
// from the next row, and the last node's from past the table's end), and
// the mesh keeps its nodes.
TEST_F(Drape, NodeTablesWithoutRoomForXYZAreRefused) {
    kx_OBJ mesh = plate(model, "Cloth", 2.0);
    ASSERT_EQ(kx_ForceValidTable(mesh), 1);
    kx::ScopedArray two(kx_ARRAY_REAL), ints(kx_ARRAY_INT);
    ASSERT_EQ(kx_Redim(two.get(), 2, 1, 9, 0, 1), 0);
    for (int i = 1; i <= 9; ++i)
        kx::A2(two.get(), i, 0) = kx::A2(two.get(), i, 1) = 7.0;
    EXPECT_EQ(kx_TriMeshNodesToWorld(mesh, two.get()), 0);
    EXPECT_EQ(kx_WorldToLtTriMeshNodes(two.get(), mesh), 0);
    ASSERT_EQ(kx_Redim(ints.get(), 2, 1, 9, 0, 5), 0);
    EXPECT_EQ(kx_WorldToLtTriMeshNodes(ints.get(), mesh), 0);
    ASSERT_EQ(kx_ForceValidTable(mesh), 1);
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(zOf(mesh, n), 0.0) << n;
    EXPECT_EQ(kx::A2(&kx_GetTriMeshData(mesh)->xyz, 9, 0), 1.0);
}
