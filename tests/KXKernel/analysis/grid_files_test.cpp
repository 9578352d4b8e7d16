// PAT, UTP and GR records: line layouts, pens, symmetry images with their
// reversed rows and mirrored normals, and the refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/kernel_fixture.h"

namespace {

using kxtest::build;
using kxtest::point;

std::vector<std::string> linesOf(FILE *f) {
    std::rewind(f);
    std::vector<std::string> out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) out.emplace_back(buf);
    return out;
}

class GridFiles : public kxtest::KernelTest {
protected:
    // A flat BSurf over [0,2] x [0,1] at z = 0 with u x v divisions.
    kx_OBJ patch(const char *n, int du, int dv) {
        const std::string s(n);
        return build(model, n, "BSurf",
                     {point(model, (s + "a").c_str(), 0, 0, 0), point(model, (s + "b").c_str(), 2, 0, 0),
                      point(model, (s + "c").c_str(), 0, 1, 0), point(model, (s + "d").c_str(), 2, 1, 0)},
                     {du, 1, dv, 1, 0, 1, 1, 2}, {4});
    }
};

TEST_F(GridFiles, PatchRowsPensImagesAndNormals) {
    kx_SetModelPlaces(model, 3);
    kx_OBJ s = patch("S", 2, 1);
    kx_SetObjectColor(s, 0); // colour 0 writes pen 16
    FILE *f = std::tmpfile();
    ASSERT_EQ(kx_WritePATForObject(model, s, 0, 1, 0, f), 6);
    std::vector<std::string> L = linesOf(f);
    ASSERT_EQ(L.size(), 6u);
    EXPECT_EQ(L[0], " 0    0.00000    0.00000    0.00000\n");
    EXPECT_EQ(L[1], "16    1.00000    0.00000    0.00000\n");
    EXPECT_EQ(L[5], "16    2.00000    1.00000    0.00000\n");
    // A second surface in the file starts with a separator line.
    ASSERT_EQ(kx_WritePATForObject(model, s, 0, 2, 0, f), 6);
    L = linesOf(f);
    ASSERT_EQ(L.size(), 13u);
    EXPECT_EQ(L[6], " 0    0.00000    0.00000    0.00000\n");
    std::fclose(f);

    // x symmetry with images: own rows, a separator, the mirror image with
    // its rows reversed and its normals' x negated.
    kx_SetModelSymmetry(model, 1, 1, 0, 0, 3, 0);
    kx_OBJ tilted = build(model, "T", "BSurf",
                          {point(model, "t0", 0, 0, 0), point(model, "t1", 1, 0, 1), point(model, "t2", 0, 1, 0),
                           point(model, "t3", 1, 1, 1)},
                          {1, 1, 1, 1, 0, 1, 1, 2}, {4});
    f = std::tmpfile();
    ASSERT_EQ(kx_WritePATForObject(model, tilted, 1, 1, 1, f), 8);
    L = linesOf(f);
    ASSERT_EQ(L.size(), 9u);
    EXPECT_EQ(L[4].substr(0, 2), " 0");
    double own[6], img[6];
    std::istringstream(L[0].substr(2)) >> own[0] >> own[1] >> own[2] >> own[3] >> own[4] >> own[5];
    // The image's first row is the mirror of the last row: (x, y) = (0, 1).
    std::istringstream(L[5].substr(2)) >> img[0] >> img[1] >> img[2] >> img[3] >> img[4] >> img[5];
    EXPECT_EQ(img[1], 1.0);
    EXPECT_NEAR(img[3], -own[3], 1e-4);
    EXPECT_NEAR(img[5], own[5], 1e-4);
    EXPECT_NE(own[3], 0.0);
    std::fclose(f);
    // Without images the symmetry adds nothing.
    f = std::tmpfile();
    EXPECT_EQ(kx_WritePATForObject(model, tilted, 0, 1, 1, f), 4);
    EXPECT_EQ(linesOf(f).size(), 4u);
    std::fclose(f);
}

// A surface whose orientation flag is set is written with its rows
// reversed, and its normals must turn with it: the surface through (0,0,0),
// (1,0,1), (0,1,0), (1,1,1) has Su x Sv along (-1, 0, 1), so its oriented
// unit normal is (1, 0, -1) / sqrt 2, as the written rows (v running back)
// also say. Its x mirror image keeps the row order and mirrors the normal.
TEST_F(GridFiles, NormalsFollowTheSurfacesOrientation) {
    kx_SetModelPlaces(model, 3);
    kx_SetModelSymmetry(model, 1, 1, 0, 0, 3, 0);
    kx_OBJ s = build(model, "T", "BSurf",
                     {point(model, "t0", 0, 0, 0), point(model, "t1", 1, 0, 1), point(model, "t2", 0, 1, 0),
                      point(model, "t3", 1, 1, 1)},
                     {1, 1, 1, 1, 1, 1, 1, 2}, {4});
    ASSERT_NE(s, nullptr);
    FILE *f = std::tmpfile();
    ASSERT_EQ(kx_WritePATForObject(model, s, 1, 1, 1, f), 8);
    const std::vector<std::string> L = linesOf(f);
    std::fclose(f);
    ASSERT_EQ(L.size(), 9u);
    const double h = std::sqrt(0.5);
    for (size_t k : {0u, 1u, 2u, 3u, 5u, 6u, 7u, 8u}) {
        double v[6];
        std::istringstream(L[k].substr(2)) >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5];
        const double sx = k < 4 ? 1.0 : -1.0; // the image is mirrored in x
        EXPECT_NEAR(v[3], sx * h, 1e-4) << L[k];
        EXPECT_NEAR(v[4], 0.0, 1e-4) << L[k];
        EXPECT_NEAR(v[5], -h, 1e-4) << L[k];
    }
    // The own rows run back in v: the first row is the one at y = 1.
    EXPECT_EQ(L[0].substr(0, 24), " 0    0.00000    1.00000");
}

// Rotational images: a quarter turn (4-fold symmetry) about each axis in
// turn takes the axis's next coordinate a and the one after it b to
// (b, -a), and leaves the axis's own coordinate alone; the rows keep their
// order (no mirror).
TEST_F(GridFiles, RotationImagesTurnAboutTheirAxis) {
    kx_SetModelPlaces(model, 3);
    kx_OBJ s = build(model, "T", "BSurf",
                     {point(model, "t0", 1, 2, 3), point(model, "t1", 2, 2, 3), point(model, "t2", 1, 3, 4),
                      point(model, "t3", 2, 3, 4)},
                     {1, 1, 1, 1, 0, 1, 1, 2}, {4});
    struct Case {
        int axis;
        double first[3]; // the image of the first point (1, 2, 3)
    } cases[] = {{1, {1, 3, -2}}, {2, {-3, 2, 1}}, {3, {2, -1, 3}}};
    for (const Case &c : cases) {
        kx_SetModelSymmetry(model, 1, 0, 0, 0, c.axis, 3);
        FILE *f = std::tmpfile();
        ASSERT_EQ(kx_WritePATForObject(model, s, 1, 1, 0, f), 16) << c.axis;
        const std::vector<std::string> L = linesOf(f);
        std::fclose(f);
        ASSERT_EQ(L.size(), 19u);
        double p[3];
        std::istringstream(L[5].substr(2)) >> p[0] >> p[1] >> p[2];
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], c.first[k], 1e-12) << "axis " << c.axis << " coordinate " << k;
    }
}

TEST_F(GridFiles, PanelsAndSolidGrids) {
    kx_OBJ s = patch("S", 1, 1);
    FILE *f = std::tmpfile();
    ASSERT_EQ(kx_WriteUTPForObject(s, f), 0);
    std::vector<std::string> L = linesOf(f);
    ASSERT_EQ(L.size(), 8u);
    EXPECT_EQ(L[0], "BSurf S\n");
    EXPECT_EQ(L[1], "    4     2     0     0     0\n");
    EXPECT_EQ(L[2].size(), 28u);
    EXPECT_EQ(L[7].size(), 16u);
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, point(model, "a"), point(model, "b", 1)}, {4, 1});
    EXPECT_EQ(kx_WriteUTPForObject(line, f), 3);
    EXPECT_EQ(linesOf(f).size(), 8u) << "nothing written on a refusal";
    std::fclose(f);

    const kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ box = build(model, "BOX", "BlockSolid", {d, d, d, d, point(model, "b0"), point(model, "b1", 1, 2, 3)},
                       {2, 1, 2, 1, 2, 1, 0});
    f = std::tmpfile();
    ASSERT_EQ(kx_WriteGRForObject(model, box, 0, 0, f), 27);
    L = linesOf(f);
    ASSERT_EQ(L.size(), 29u);
    EXPECT_EQ(L[0], "BOX 0 0 0 0\n");
    EXPECT_EQ(L[1].substr(0, 6), "2 2 2 ");
    std::fclose(f);
    EXPECT_EQ(kx_WriteGRForObject(model, box, 0, 0, nullptr), 0) << "no file";

    // One rotated copy about z: the second image is the box turned half a
    // turn, (x, y, z) -> (-x, -y, z); without images only the box itself.
    kx_SetModelSymmetry(model, 1, 0, 0, 0, 3, 1);
    f = std::tmpfile();
    ASSERT_EQ(kx_WriteGRForObject(model, box, 1, 0, f), 54);
    L = linesOf(f);
    ASSERT_EQ(L.size(), 58u);
    EXPECT_EQ(L[29], "BOX 0 0 0 1\n");
    double own[3], img[3];
    std::istringstream(L[28]) >> own[0] >> own[1] >> own[2];
    std::istringstream(L[57]) >> img[0] >> img[1] >> img[2];
    EXPECT_EQ(own[0], 1.0);
    EXPECT_EQ(own[1], 2.0);
    EXPECT_EQ(own[2], 3.0);
    EXPECT_NEAR(img[0], -1.0, 1e-9);
    EXPECT_NEAR(img[1], -2.0, 1e-9);
    EXPECT_NEAR(img[2], 3.0, 1e-9);
    std::fclose(f);
    f = std::tmpfile();
    EXPECT_EQ(kx_WriteGRForObject(model, box, 0, 0, f), 27);
    std::fclose(f);
}

} // namespace

namespace {

// Under a division multiplier the solid's table has the multiplied
// divisions: the grid is written whole, and the table matches its divisions,
// so the host hears of no failed assertion.
TEST_F(GridFiles, SolidGridUnderADivisionMultiplier) {
    static int assertions = 0;
    assertions = 0;
    kx_SetCallback(KXCB_ASSERTION, [](void *) { ++assertions; });
    const kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ box = build(model, "BOX", "BlockSolid", {d, d, d, d, point(model, "b0"), point(model, "b1", 1, 2, 3)},
                       {2, 1, 2, 1, 2, 1, 0});
    for (int mult : {2, 3}) {
        kx_SetModelDivMult(model, mult);
        kx_InvalidateObjectAndDependencies(box);
        FILE *f = std::tmpfile();
        const int n = 2 * mult; // intervals a direction
        EXPECT_EQ(kx_WriteGRForObject(model, box, 0, 0, f), (n + 1) * (n + 1) * (n + 1)) << mult;
        const std::vector<std::string> L = linesOf(f);
        std::fclose(f);
        ASSERT_GT(L.size(), 2u);
        EXPECT_EQ(L[1].substr(0, 6), std::to_string(n) + " " + std::to_string(n) + " " + std::to_string(n) + " ");
        // The last point is the far corner of the box.
        double p[3];
        std::istringstream(L.back()) >> p[0] >> p[1] >> p[2];
        EXPECT_NEAR(p[0], 1.0, 1e-9);
        EXPECT_NEAR(p[1], 2.0, 1e-9);
        EXPECT_NEAR(p[2], 3.0, 1e-9);
        EXPECT_EQ(assertions, 0) << "multiplier " << mult;
    }
    kx_SetCallback(KXCB_ASSERTION, nullptr);
}

} // namespace
