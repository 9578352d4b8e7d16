// PLX sections of trimmed surfaces: the nodes, links and triangles come
// from the trimmed surface's triangulation (its vertices lifted by half the
// thickness, its boundary vertices flagged), every node lies inside the
// trimming loop, the section reads back to the same points and triangles,
// and a trimmed surface with a hole is refused without writing a byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/temp_folder.h"

namespace {

std::vector<std::string> linesOf(const std::string &path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    std::string l;
    while (std::getline(in, l))
        out.push_back(l);
    return out;
}

class PlxTrimmed : public kxtest::KernelTest {
protected:
    kxtest::TempFolder tmp;
    kx_OBJ trim = nullptr, holed = nullptr;
    void SetUp() override {
        KernelTest::SetUp();
        // A flat plate 4 by 2 in z = 0; the trimming loop is the rectangle
        // u 0.25..0.75, v 0.25..0.75 (x 1..3, y 0.5..1.5); the second
        // surface has a square hole in it as well.
        for (const char *r : {"AbsPoint p0 1 1 / 0 0 0 ;", "AbsPoint p1 1 1 / 4 0 0 ;", "AbsPoint p2 1 1 / 0 2 0 ;",
                              "AbsPoint p3 1 1 / 4 2 0 ;", "BSurf base 1 1 8x1 8x1 0 / 1 1 2 { p0 p1 p2 p3 } ;",
                              "AbsMagnet m1 1 1 / base 0.25 0.25 ;", "AbsMagnet m2 1 1 / base 0.75 0.25 ;",
                              "AbsMagnet m3 1 1 / base 0.75 0.75 ;", "AbsMagnet m4 1 1 / base 0.25 0.75 ;",
                              "LineSnake e1 1 1 8x1 / * m1 m2 ;", "LineSnake e2 1 1 8x1 / * m2 m3 ;",
                              "LineSnake e3 1 1 8x1 / * m3 m4 ;", "LineSnake e4 1 1 8x1 / * m4 m1 ;",
                              "AbsMagnet h1 1 1 / base 0.4 0.4 ;", "AbsMagnet h2 1 1 / base 0.4 0.6 ;",
                              "AbsMagnet h3 1 1 / base 0.6 0.6 ;", "AbsMagnet h4 1 1 / base 0.6 0.4 ;",
                              "LineSnake i1 1 1 8x1 / * h1 h2 ;", "LineSnake i2 1 1 8x1 / * h2 h3 ;",
                              "LineSnake i3 1 1 8x1 / * h3 h4 ;", "LineSnake i4 1 1 8x1 / * h4 h1 ;"})
            ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r;
        trim = kx_CreateObjectFromSyntax(model, "TrimSurf T 1 3 8x1 8x1 0 / 1 100 base { e1 e2 e3 e4 } ;", nullptr);
        holed = kx_CreateObjectFromSyntax(
            model, "TrimSurf H 1 3 8x1 8x1 0 / 1 100 base { e1 e2 e3 e4 i1 i2 i3 i4 } ;", nullptr);
        ASSERT_NE(trim, nullptr);
        ASSERT_NE(holed, nullptr);
        ASSERT_TRUE(kx_ForceValidTable(trim)) << kx_GetObjectError(trim);
    }
};

TEST_F(PlxTrimmed, SectionIsTheTriangulationOfTheTrimmedPart) {
    const TrimSurfTriangulation *tri = kx_GetTrimSurfTriangulation(trim);
    ASSERT_NE(tri, nullptr);
    const int vertices = tri->vertices.count / 8, triangles = tri->triangles.count / 3;
    ASSERT_GT(vertices, 3);
    ASSERT_GT(triangles, 1);

    const std::string path = tmp.path("t.plx");
    ASSERT_EQ(kx_WritePLXHeader(path.c_str(), "trimmed", 1, model), 0);
    EXPECT_EQ(kx_WritePLX(path.c_str(), trim, 2.0, 30, 0.2, 1, 2, 5), 0);
    const auto L = linesOf(path);
    ASSERT_GT(L.size(), 8u);
    EXPECT_EQ(L[4], "surface: T");
    // The grid's E, style and angle do not apply: the trimmed form's own.
    EXPECT_EQ(L[5], " nu=0 nv=0 E=  1.000 CONSTRAINT= 1  STYLE= 0 THETA=  0.000 THICKNESS=  0.2000 ORIENTATION= 0");
    EXPECT_EQ(L[6], std::to_string(vertices) + " nodes  1  2");
    int boundary = 0;
    for (int k = 0; k < vertices; ++k) {
        int n = 0, flag = 0;
        double u, v, x, y, z, c;
        ASSERT_EQ(std::sscanf(L[size_t(7 + k)].c_str(), "%d %lf %lf %lf %lf %lf %lf %d", &n, &u, &v, &x, &y, &z, &c,
                              &flag),
                  8)
            << L[size_t(7 + k)];
        EXPECT_EQ(n, k + 1);
        // Inside the loop (the writer's six decimals), on the flat plate:
        // x = 4u, y = 2v, lifted by half the thickness along the normal.
        EXPECT_GE(u, 0.25 - 1e-6);
        EXPECT_LE(u, 0.75 + 1e-6);
        EXPECT_GE(v, 0.25 - 1e-6);
        EXPECT_LE(v, 0.75 + 1e-6);
        EXPECT_NEAR(x, 4 * u, 1e-4);
        EXPECT_NEAR(y, 2 * v, 1e-4);
        EXPECT_NEAR(std::fabs(z), 0.1, 1e-9);
        EXPECT_EQ(c, 0.0); // a plane has no curvature
        const bool onLoop = std::fabs(u - 0.25) < 1e-6 || std::fabs(u - 0.75) < 1e-6 ||
                            std::fabs(v - 0.25) < 1e-6 || std::fabs(v - 0.75) < 1e-6;
        if (flag == 0) {
            ++boundary;
            EXPECT_TRUE(onLoop) << L[size_t(7 + k)];
        } else {
            EXPECT_EQ(flag, -1);
        }
    }
    EXPECT_GE(boundary, 4);

    // Links: each edge of the triangles once, every factor 1, lengths the
    // distances of the plate (a plane's geodesics are straight).
    const size_t linkHead = size_t(7 + vertices);
    int links = 0;
    ASSERT_EQ(std::sscanf(L[linkHead].c_str(), "%d links", &links), 1);
    std::set<std::pair<int, int>> edges;
    for (int k = 0; k < triangles; ++k) {
        const int *t = tri->triangles.data + 3 * k;
        for (int e = 0; e < 3; ++e)
            edges.insert({std::min(t[e], t[(e + 1) % 3]), std::max(t[e], t[(e + 1) % 3])});
    }
    EXPECT_EQ(size_t(links), edges.size());
    for (int k = 0; k < links; ++k) {
        const std::string &l = L[linkHead + 1 + size_t(k)];
        EXPECT_EQ(l.substr(l.size() - 6), " 1.000") << l;
    }
    const size_t triHead = linkHead + 1 + size_t(links);
    EXPECT_EQ(L[triHead], std::to_string(triangles) + " triangles");

    // The reader brings back every node and the triangles as patches.
    kx_MODEL back = kx_CreateModel("Back", nullptr);
    ASSERT_EQ(kx_ImportPLX(back, path.c_str(), nullptr, 3, 0), 0);
    EXPECT_EQ(kx_NObjectsOfType(back, KX_TYPE_FRAMEPOINT), vertices);
    EXPECT_EQ(kx_NObjectsOfType(back, KX_TYPE_LINE), links);
    EXPECT_EQ(kx_NObjectsOfType(back, KX_TYPE_BSURF), triangles);
}

TEST_F(PlxTrimmed, HoleIsRefusedAndNothingIsAppended) {
    const std::string path = tmp.path("h.plx");
    ASSERT_EQ(kx_WritePLXHeader(path.c_str(), "holed", 1, model), 0);
    const auto before = linesOf(path);
    EXPECT_EQ(kx_WritePLX(path.c_str(), holed, 1, 0, 0, 0, 2, 4), KX_PLX_INNER_LOOPS);
    EXPECT_EQ(linesOf(path), before);
}

} // namespace
