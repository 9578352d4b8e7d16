// Panel and cell counts with their symmetry images, and combined boxes.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "kxkernel/clearance.h"
#include "kxkernel/exchange.h"
#include "kxkernel/mesh.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

class PanelCounts : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        kx_SetAllLayers(model, 1);
    }
    kx_OBJ bsurf(const char *name, double x0) {
        std::vector<kxtest::Arg> pts;
        int k = 0;
        for (double y : {0.0, 1.0})
            for (double x : {x0, x0 + 1})
                pts.emplace_back(point(model, (std::string(name) + std::to_string(k++)).c_str(), x, y, 0));
        return build(model, name, "BSurf", pts, {4, 2, 3, 2, 0, 1, 1, 2}, {4});
    }
};

TEST_F(PanelCounts, VisibleSurfacesOnEnabledLayersWithTheirImages) {
    kx_OBJ s = bsurf("S", 0);
    ASSERT_NE(s, nullptr);
    int objects = -1, images = -1;
    EXPECT_EQ(kx_CountPanels(model, nullptr, &objects, &images), 48);
    EXPECT_EQ(objects, 1);
    EXPECT_EQ(images, 1);
    kx_SetModelSymmetry(model, 1, 1, 0, 0, 3, 2);
    kx_CountPanels(model, nullptr, &objects, &images);
    EXPECT_EQ(images, 6);
    // Hidden, or on a disabled layer: not counted, in a list or not.
    kx_OBJ hidden = bsurf("H", 3);
    kx_SetObjectVis(hidden, 0);
    kx_OBJ off = bsurf("O", 6);
    kx_SetObjectLayer(off, 7);
    kx_SetLayerState(model, 7, 0);
    EXPECT_EQ(kx_CountPanels(model, nullptr, &objects, &images), 48);
    kx_OBJ listed[2] = {hidden, off};
    SDAH list{2, listed};
    EXPECT_EQ(kx_CountPanels(model, &list, &objects, &images), 0);
    EXPECT_EQ(objects, 0);
    // Curves only: no panels.
    kx_OBJ line = build(model, "L", "Line",
                        {kx_DEFAULTOBJECT, point(model, "A", 0, 0, 0), point(model, "B", 1, 0, 0)}, {4, 1});
    SDAH curves{1, &line};
    EXPECT_EQ(kx_CountPanels(model, &curves, &objects, &images), 0);
    EXPECT_EQ(objects, 0);
    EXPECT_EQ(kx_CountCells(model, nullptr, &objects, &images), 0);
}

// Cells of visible solids: a box of 2 x 3 x 4 cells counts 24; a solid that
// asks for 2000 x 1 cells each way (8e9, past the divisions limit) stays in
// error with no table and adds neither cells nor an object.
TEST_F(PanelCounts, CellsOfSolidsLeaveOutSolidsOverTheDivisionsLimit) {
    std::string net;
    for (int k = 0; k < 8; ++k) {
        const std::string r = "AbsPoint c" + std::to_string(k) + " 1 1 / " + std::to_string(k & 1) + " " +
                              std::to_string((k >> 1) & 1) + " " + std::to_string((k >> 2) & 1) + " ;";
        ASSERT_NE(kx_CreateObjectFromSyntax(model, r.c_str(), nullptr), nullptr) << r;
        net += " c" + std::to_string(k);
    }
    const std::string box = "BSolid box 5 1 2x1 3x1 4x1 0 / * * * 2 2 2 2 2 {" + net + " } ;";
    const std::string big = "BSolid big 5 1 2000x1 2000x1 2000x1 0 / * * * 2 2 2 2 2 {" + net + " } ;";
    ASSERT_NE(kx_CreateObjectFromSyntax(model, box.c_str(), nullptr), nullptr);
    int objects = -1, images = -1;
    EXPECT_EQ(kx_CountCells(model, nullptr, &objects, &images), 24);
    EXPECT_EQ(objects, 1);
    kx_OBJ b = kx_CreateObjectFromSyntax(model, big.c_str(), nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(kx_GetObjectError(b), KX_ERR_SURFACE_DIVISIONS_OVER_LIMIT);
    EXPECT_EQ(kx_CountCells(model, nullptr, &objects, &images), 24);
    EXPECT_EQ(objects, 1);
    SDAH only{1, &b};
    EXPECT_EQ(kx_CountCells(model, &only, &objects, &images), 0);
    EXPECT_EQ(objects, 0);
}

// The counts are of the panels the exports write: a division multiplier of
// 3 multiplies the sub-divisions each way, so 48 panels become 432, which is
// what the PNL writer writes as quadrilaterals and the STL writer as 864
// facets; a solid's cells grow by the multiplier cubed.
TEST_F(PanelCounts, DivisionMultiplierCountsWhatTheWritersWrite) {
    kx_OBJ s = bsurf("S", 0);
    ASSERT_NE(s, nullptr);
    std::string net;
    for (int k = 0; k < 8; ++k) {
        const std::string r = "AbsPoint c" + std::to_string(k) + " 1 1 / " + std::to_string(k & 1) + " " +
                              std::to_string((k >> 1) & 1) + " " + std::to_string(2 + ((k >> 2) & 1)) + " ;";
        ASSERT_NE(kx_CreateObjectFromSyntax(model, r.c_str(), nullptr), nullptr) << r;
        net += " c" + std::to_string(k);
    }
    const std::string box = "BSolid box 5 1 2x1 3x1 4x1 0 / * * * 2 2 2 2 2 {" + net + " } ;";
    ASSERT_NE(kx_CreateObjectFromSyntax(model, box.c_str(), nullptr), nullptr);
    for (int mult : {1, 2, 3}) {
        SCOPED_TRACE(mult);
        kx_SetModelDivMult(model, mult);
        kx_InvalidateAllObjects(model);
        int objects = -1, images = -1;
        const int panels = kx_CountPanels(model, nullptr, &objects, &images);
        EXPECT_EQ(panels, 48 * mult * mult);
        EXPECT_EQ(objects, 1);
        EXPECT_EQ(kx_CountCells(model, nullptr, &objects, &images), 24 * mult * mult * mult);
        void *one[1] = {s};
        SDAP list{1, one};
        FILE *pnl = std::tmpfile();
        ASSERT_NE(pnl, nullptr);
        EXPECT_EQ(kx_WritePNL(&list, 0, 0, 1e-6, "", pnl), panels);
        std::fclose(pnl);
        kx_OBJ surf[1] = {s};
        SDAH slist{1, surf};
        FILE *stl = std::tmpfile();
        ASSERT_NE(stl, nullptr);
        EXPECT_EQ(kx_WriteSTL(&slist, stl, nullptr, 0, 0), 2 * panels);
        unsigned char count[4] = {};
        std::fseek(stl, 80, SEEK_SET);
        ASSERT_EQ(std::fread(count, 1, 4, stl), 4u);
        std::fclose(stl);
        EXPECT_EQ(count[0] | count[1] << 8 | count[2] << 16 | count[3] << 24, 2 * panels);
    }
}

TEST_F(PanelCounts, CombinedBoxes) {
    kx_OBJ a = bsurf("S", 0), b = bsurf("T", 5);
    kx_OBJ both[2] = {a, b};
    SDAH list{2, both};
    BBox box;
    kx_GetCombinedBBox(&list, &box);
    EXPECT_EQ(box.min[0], 0);
    EXPECT_EQ(box.max[0], 6);
    EXPECT_EQ(box.max[1], 1);
    SDAH empty{0, nullptr};
    kx_GetCombinedBBox(&empty, &box);
    EXPECT_FALSE(box.valid);
    // Hide the second surface and its corner points.
    kx_SetObjectVis(b, 0);
    for (int i = 0; i < kx_NSupports(b); ++i) {
        kx_OBJ p = nullptr;
        kx_GetObjectSup(b, i, &p);
        kx_SetObjectVis(p, 0);
    }
    kx_GetVisibleBBox(model, &box);
    EXPECT_EQ(box.max[0], 1);
}

} // namespace
