// Bounding boxes and the arbitrary-axis algorithm.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kxkernel/bbox.h"
#include "support/refnum.h"

namespace {

BBox box(double x0, double y0, double z0, double x1, double y1, double z1) {
    BBox b{{x0, y0, z0}, {x1, y1, z1}, 1};
    return b;
}

TEST(BBox, EmptyBoxesGrowByPoints) {
    BBox b;
    kx_InitBBox(&b);
    EXPECT_EQ(b.valid, 0);
    EXPECT_EQ(b.min[0], 1.7976931348623157e308);
    EXPECT_EQ(b.max[2], -1.7976931348623157e308);
    EXPECT_EQ(kx_GetBBoxSize(&b), 0.0);
    const double p[3] = {1, 2, 3}, q[3] = {4, -1, 6};
    kx_UpdateBBoxFromPoint(&b, p);
    EXPECT_EQ(b.valid, 1);
    EXPECT_EQ(kx_GetBBoxSize(&b), 0.0);
    kx_UpdateBBoxFromPoint(&b, q);
    EXPECT_EQ(b.min[1], -1.0);
    EXPECT_EQ(b.max[0], 4.0);
    EXPECT_DOUBLE_EQ(kx_GetBBoxSize(&b), (3.0 + 3.0 + 3.0) / 3.0);
    BBox2D b2;
    kx_Init2DBBox(&b2);
    const double r[2] = {1, 5}, s[2] = {-1, 2};
    kx_Update2DBBoxFromPoint(&b2, r);
    kx_Update2DBBoxFromPoint(&b2, s);
    EXPECT_EQ(b2.valid, 1);
    EXPECT_DOUBLE_EQ(kx_Get2DBBoxSize(&b2), 2.5);

    double c[24];
    BBox u = box(0, 0, 0, 1, 2, 3);
    kx_GetBBoxCorners(&u, c);
    const double expect[24] = {0, 0, 0, 1, 0, 0, 1, 2, 0, 0, 2, 0, 0, 0, 3, 1, 0, 3, 1, 2, 3, 0, 2, 3};
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(c[i], expect[i]) << i;
}

// A box whose flag is 0 is empty whatever numbers it still holds; only
// the point distance reads the numbers alone.
TEST(BBox, AClearedFlagMakesABoxEmpty) {
    BBox stale = box(7, 7, 7, 8, 8, 8), a = box(0, 0, 0, 1, 1, 1), out;
    stale.valid = 0;
    EXPECT_EQ(kx_GetBBoxSize(&stale), 0.0);
    ASSERT_EQ(kx_UniteBBoxes(&stale, &a, &out), 1);
    EXPECT_EQ(out.max[0], 1.0);
    out.valid = 1;
    EXPECT_EQ(kx_IntersectBBoxes(&a, &stale, 10.0, &out), 0);
    EXPECT_EQ(out.valid, 0);
    double d = -1;
    EXPECT_EQ(kx_DistanceBetweenBBoxes2(&stale, &a, &d), 0);
    EXPECT_EQ(d, 0.0);
    const double p[3] = {7.5, 9, 7.5};
    EXPECT_DOUBLE_EQ(kx_DistancePtToBBox(p, &stale, nullptr), 1.0);
    const double q[3] = {0, 0, 0};
    kx_UpdateBBoxFromPoint(&stale, q);
    EXPECT_EQ(stale.valid, 1);
    EXPECT_EQ(stale.max[0], 0.0);
    EXPECT_EQ(kx_GetBBoxSize(&stale), 0.0);
    BBox2D flat{{5, 5}, {6, 6}, 0};
    EXPECT_EQ(kx_Get2DBBoxSize(&flat), 0.0);
    const double r[2] = {-1, -2};
    kx_Update2DBBoxFromPoint(&flat, r);
    EXPECT_EQ(flat.valid, 1);
    EXPECT_EQ(flat.max[0], -1.0);
    EXPECT_EQ(flat.max[1], -2.0);
}

TEST(BBox, UnionAndTolerantIntersection) {
    BBox e, a = box(0, 0, 0, 1, 1, 1), b = box(1.001, 0, 0, 2, 1, 1), out;
    kx_InitBBox(&e);
    EXPECT_EQ(kx_UniteBBoxes(&e, &a, &out), 1);
    EXPECT_EQ(out.max[0], 1.0);
    out = box(7, 7, 7, 8, 8, 8);
    EXPECT_EQ(kx_UniteBBoxes(&e, &e, &out), 0);
    EXPECT_EQ(out.min[0], 7.0); // numbers untouched
    BBox c = a;
    EXPECT_EQ(kx_UniteBBoxes(&c, &b, &c), 1); // out may be an input
    EXPECT_EQ(c.max[0], 2.0);
    EXPECT_EQ(c.min[0], 0.0);

    ASSERT_EQ(kx_IntersectBBoxes(&a, &b, 0.001, &out), 1);
    EXPECT_NEAR(out.min[0], 1.001 - 0.001, 1e-15);
    EXPECT_NEAR(out.max[0], 1.0 + 0.001, 1e-15);
    EXPECT_EQ(out.min[1], 0.0);
    EXPECT_EQ(kx_IntersectBBoxes(&a, &b, 0.0004, &out), 0);
    EXPECT_EQ(kx_IntersectBBoxes(&a, &e, 1.0, &out), 0);
    // Boxes that touch meet in their common face, not widened.
    const BBox f = box(1, 0.25, 0, 2, 2, 1);
    ASSERT_EQ(kx_IntersectBBoxes(&a, &f, 0.1, &out), 1);
    EXPECT_EQ(out.min[0], 1.0);
    EXPECT_EQ(out.max[0], 1.0);
    EXPECT_EQ(out.min[1], 0.25);
}

TEST(BBox, Distances) {
    BBox a = box(0, 0, 0, 1, 1, 1), b = box(3, 0, 0, 4, 1, 1), e;
    kx_InitBBox(&e);
    double d = -1;
    EXPECT_EQ(kx_DistanceBetweenBBoxes2(&a, &b, &d), 1);
    EXPECT_DOUBLE_EQ(d, 2.0);
    EXPECT_EQ(kx_DistanceBetweenBBoxes2(&b, &a, &d), 1);
    EXPECT_DOUBLE_EQ(d, 2.0);
    EXPECT_EQ(kx_DistanceBetweenBBoxes2(&a, &a, &d), 1);
    EXPECT_EQ(d, 0.0);
    // Gaps on two axes: the root mean square over the separating axes.
    BBox diag = box(3, -6, 0.5, 4, -5, 2);
    EXPECT_EQ(kx_DistanceBetweenBBoxes2(&a, &diag, &d), 1);
    EXPECT_DOUBLE_EQ(d, std::sqrt((4.0 + 25.0) / 2.0));
    EXPECT_EQ(kx_DistanceBetweenBBoxes2(&diag, &a, &d), 1);
    EXPECT_DOUBLE_EQ(d, std::sqrt((4.0 + 25.0) / 2.0));
    EXPECT_EQ(kx_DistanceBetweenBBoxes(&a, &b, &d), 1);
    EXPECT_DOUBLE_EQ(d, std::sqrt((9.0 + 9.0) / 6.0));
    EXPECT_EQ(kx_DistanceBetweenBBoxes(&a, &e, &d), 0);
    EXPECT_EQ(d, 0.0);

    const double inside[3] = {0.5, 0.2, 0.9}, outside[3] = {2, 0.5, -1};
    double n[3];
    EXPECT_EQ(kx_DistancePtToBBox(inside, &a, n), 0.0);
    EXPECT_EQ(n[0], 0.5);
    EXPECT_DOUBLE_EQ(kx_DistancePtToBBox(outside, &a, n), std::sqrt(2.0));
    EXPECT_EQ(n[0], 1.0);
    EXPECT_EQ(n[2], 0.0);
}

TEST(ArbitraryAxis, DocumentedNormals) {
    double ax[9];
    const double z[3] = {0, 0, 1}, mz[3] = {0, 0, -1}, x[3] = {1, 0, 0}, zero[3] = {0, 0, 0};
    ASSERT_EQ(kx_DXFarbaxis(z, ax), 1);
    EXPECT_EQ(ax[0], 1.0);
    EXPECT_EQ(ax[4], 1.0);
    ASSERT_EQ(kx_DXFarbaxis(mz, ax), 1);
    EXPECT_EQ(ax[0], -1.0);
    EXPECT_EQ(ax[4], 1.0);
    ASSERT_EQ(kx_DXFarbaxis(x, ax), 1);
    EXPECT_EQ(ax[1], 1.0);
    EXPECT_EQ(ax[5], 1.0);
    EXPECT_EQ(kx_DXFarbaxis(zero, ax), 0);
    const double longN[3] = {0, 0, 5};
    ASSERT_EQ(kx_DXFarbaxis(longN, ax), 1);
    EXPECT_EQ(ax[8], 5.0); // N enters unnormalised
}

TEST(ArbitraryAxis, MatchesEzdxfOcsOverManyNormals) {
    KX_REQUIRE_PYTHON("ezdxf");
    std::vector<std::vector<double>> normals = {{0.01, 0.001, 1}, {1.0 / 64, 0, 1}, {0.0156, 0.0156, -1},
                                                {-0.3, 0.2, 0.1}, {0, 1, 0},        {0, -1, 0},
                                                {1, 2, 3}};
    for (int i = 0; i < 40; ++i) {
        const double t = 0.37 * i, p = 0.11 * i - 2.0;
        normals.push_back({std::cos(t) * std::cos(p), std::sin(t) * std::cos(p), std::sin(p)});
    }
    // Unit normals: the threshold applies to N as given, and the DXF
    // standard gives unit extrusion directions (ezdxf normalises them).
    for (auto &n : normals) {
        const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (double &c : n)
            c /= l;
    }
    normals.push_back({1.0 / 64 - 1e-12, 0, std::sqrt(1 - std::pow(1.0 / 64 - 1e-12, 2))});
    normals.push_back({1.0 / 64 + 1e-12, 0, std::sqrt(1 - std::pow(1.0 / 64 + 1e-12, 2))});
    std::string script = "from ezdxf.math import OCS\n";
    for (auto &n : normals)
        script += "o=OCS(tuple(" + refnum::pyList(n) + "))\nprint(*o.ux, *o.uy, *o.uz)\n";
    auto ref = refnum::runNumbers(script);
    ASSERT_EQ(ref.size(), normals.size() * 9);
    for (size_t i = 0; i < normals.size(); ++i) {
        double ax[9];
        ASSERT_EQ(kx_DXFarbaxis(normals[i].data(), ax), 1);
        const double len = std::sqrt(ax[6] * ax[6] + ax[7] * ax[7] + ax[8] * ax[8]);
        for (int k = 0; k < 9; ++k) {
            const double mine = k < 6 ? ax[k] : ax[k] / len;
            EXPECT_NEAR(mine, ref[9 * i + k], 1e-12) << "normal " << i << " element " << k;
        }
    }
}

} // namespace

// Boxes of models and object lists; only objects that evaluate to a box
// contribute.
#include "support/kernel_fixture.h"

namespace {

using kxtest::KernelTest;
using ModelBoxes = KernelTest;

TEST_F(ModelBoxes, ModelAndListBoxesCountOnlyObjectsWithBoxes) {
    BBox b;
    b.valid = 1;
    EXPECT_EQ(kx_CalculateModelBBox(model, 1, &b), 0);
    EXPECT_EQ(b.valid, 0);
    EXPECT_EQ(b.min[0], 1.7976931348623157e308);

    kx_OBJ p = kxtest::point(model, "p", 1, 2, 3);
    kx_OBJ q = kxtest::point(model, "q", -1, 5, 0);
    kx_OBJ v = kxtest::build(model, "v", "Variable", {2.5});
    ASSERT_TRUE(p && q && v);
    SDAH list{0, nullptr};
    kx_AppendToSDAH(&list, v);
    kx_AppendToSDAH(&list, p);
    kx_AppendToSDAH(&list, q);
    kx_OBJ ext[6];
    BBox lb;
    const int n = kx_BBoxOfObjects(&list, &lb, ext);
    const int pointsEvaluate = kx_ForceValidTable(p);
    if (pointsEvaluate) {
        EXPECT_EQ(n, 2);
        EXPECT_EQ(lb.min[0], -1.0);
        EXPECT_EQ(lb.max[1], 5.0);
        EXPECT_EQ(ext[0], q);
        EXPECT_EQ(ext[2], q);
        EXPECT_EQ(ext[3], p);
        EXPECT_EQ(ext[5], p);
        EXPECT_EQ(kx_CalculateModelBBox(model, 0, &b), 1);
        EXPECT_EQ(b.max[2], 3.0);
    } else {
        // Until points evaluate, nothing contributes: an empty box and no
        // extreme objects.
        EXPECT_EQ(n, 0);
        EXPECT_EQ(lb.valid, 0);
        for (kx_OBJ e : ext)
            EXPECT_EQ(e, nullptr);
        EXPECT_EQ(kx_CalculateModelBBox(model, 0, &b), 0);
    }
    EXPECT_EQ(kx_BBoxOfObjects(&list, nullptr, nullptr), n);
    kx_RedimSDAH(&list, 0);
}

} // namespace

namespace {

// Planes and frames have no place in the model's box; a curve's box does;
// the symmetry flag widens the result as the model's symmetry says. Among
// objects tied on an extreme the first in the list is named.
TEST_F(ModelBoxes, PlanesAndFramesAreLeftOutAndTiesNameTheFirst) {
    kx_OBJ p = kxtest::point(model, "p", 1, 2, 3), q = kxtest::point(model, "q", -1, 5, 0),
           r = kxtest::point(model, "r", 4, -3, 1);
    kx_OBJ line = kxtest::build(model, "L", "Line", {kx_DEFAULTOBJECT, p, r}, {4, 1});
    kx_OBJ plane = kxtest::build(model, "ZP", "ZPlane", {70.0});
    kx_OBJ frame =
        kxtest::build(model, "FR", "Frame3",
                      {kxtest::point(model, "f0", 50, 50, 50), kxtest::point(model, "f1", 60, 50, 50),
                       kxtest::point(model, "f2", 50, 60, 50)});
    // The frame's own points count as points; the frame and the plane
    // add nothing of their own.
    ASSERT_TRUE(line && plane && frame);
    BBox b;
    ASSERT_EQ(kx_CalculateModelBBox(model, 0, &b), 1);
    EXPECT_EQ(b.min[0], -1.0);
    EXPECT_EQ(b.min[1], -3.0);
    EXPECT_EQ(b.max[1], 60.0);
    EXPECT_EQ(b.max[2], 50.0); // not the plane at z = 70
    EXPECT_EQ(b.max[0], 60.0);

    ASSERT_EQ(kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0), 0);
    BBox plain = b, sym;
    ASSERT_EQ(kx_ApplySymmetryToBBox(model, &plain), 1);
    ASSERT_EQ(kx_CalculateModelBBox(model, 1, &sym), 1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(sym.min[k], plain.min[k]) << k;
        EXPECT_EQ(sym.max[k], plain.max[k]) << k;
    }

    kx_OBJ twin = kxtest::point(model, "twin", -1, 0, 0); // ties q on min x
    SDAH list{0, nullptr};
    for (kx_OBJ o : {q, twin, line})
        kx_AppendToSDAH(&list, o);
    kx_OBJ ext[6];
    BBox lb;
    EXPECT_EQ(kx_BBoxOfObjects(&list, &lb, ext), 3);
    EXPECT_EQ(ext[0], q);    // min x: q first, twin tied
    EXPECT_EQ(ext[1], line); // min y -3
    EXPECT_EQ(ext[2], q);    // min z: q first at 0, twin tied
    EXPECT_EQ(ext[3], line); // max x 4
    EXPECT_EQ(ext[4], q);    // max y 5
    EXPECT_EQ(ext[5], line); // max z 3
    EXPECT_EQ(lb.max[0], 4.0);
    kx_RedimSDAH(&list, 0);
}

} // namespace

namespace {

// The model's box: a hidden point counts, a line's box stops at its end
// points (its table's rows -1 and n + 1 lie beyond them), and the symmetry
// widens it by hand numbers: mirrors take the larger magnitude, a rotation
// widens its two axes only from three copies on (stored count 2).
TEST_F(ModelBoxes, HiddenObjectsCountAndSymmetryWidensByItsRule) {
    kx_OBJ p = kxtest::point(model, "P", 1000, 200, 50), r = kxtest::point(model, "R", 4000, -300, 900);
    kx_OBJ line = kxtest::build(model, "L", "Line", {kx_DEFAULTOBJECT, p, r}, {4, 1});
    kx_OBJ h = kxtest::point(model, "H", 2000, -3500, 300);
    ASSERT_TRUE(line && h);
    ASSERT_EQ(kx_SetObjectVis(h, 0), 0);
    ASSERT_EQ(kx_ForceValidTable(line), 1);
    int n = 0;
    const s_Array *T = kx_GetCurveTable(line, &n);
    ASSERT_LT(kx::A3(T, -1, 0, 1), 1000.0);
    ASSERT_GT(kx::A3(T, n + 1, 0, 1), 4000.0);
    struct Case {
        int my, mz, axis, stored;
        double lo[3], hi[3];
    } cases[] = {
        {0, 0, 0, 0, {1000, -3500, 50}, {4000, 200, 900}},
        {1, 1, 0, 0, {1000, -3500, -900}, {4000, 3500, 900}},
        {0, 0, 3, 1, {1000, -3500, 50}, {4000, 200, 900}},
        {0, 0, 3, 2, {-4000, -4000, 50}, {4000, 4000, 900}},
        {0, 0, 1, 2, {1000, -3500, -3500}, {4000, 3500, 3500}},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(kx_SetModelSymmetry(model, 1, 0, c.my, c.mz, c.axis, c.stored), 0);
        BBox b;
        ASSERT_EQ(kx_CalculateModelBBox(model, 1, &b), 1);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(b.min[k], c.lo[k]) << c.axis << " " << c.stored << " " << k;
            EXPECT_EQ(b.max[k], c.hi[k]) << c.axis << " " << c.stored << " " << k;
        }
    }
}

} // namespace

namespace {

// The intersection's decisions on x, with y and z overlapping: boxes that
// touch exactly, one ulp apart, a gap of exactly twice the tolerance and one
// a little wider; a zero-extent box inside another.
TEST(BBox, IntersectionAtTouchingAndTolerantGaps) {
    const double ulp = std::nextafter(1.0, 2.0);
    struct Case {
        double b0, b1, tol;
        int valid;
        double lo, hi;
    } cases[] = {
        {1.0, 2.0, 0.0, 1, 1.0, 1.0},              // touching: the common face
        {ulp, 2.0, 0.0, 0, 0, 0},                  // one ulp apart, no tolerance
        {ulp, 2.0, 1e-9, 1, ulp - 1e-9, 1 + 1e-9}, // the gap closed by widening
        {1.5, 2.0, 0.25, 1, 1.25, 1.25},           // a gap of exactly 2 t still closes
        {1.5, 2.0, 0.2499, 0, 0, 0},               // a wider one does not
        {0.5, 0.5, 0.0, 1, 0.5, 0.5},              // a zero-extent box inside
    };
    const BBox a = box(0, 0, 0, 1, 1, 1);
    for (const Case &c : cases) {
        const BBox b = box(c.b0, 0.25, -1, c.b1, 0.75, 2);
        for (int order = 0; order < 2; ++order) {
            BBox out;
            const int v = order ? kx_IntersectBBoxes(&b, &a, c.tol, &out) : kx_IntersectBBoxes(&a, &b, c.tol, &out);
            ASSERT_EQ(v, c.valid) << c.b0 << " tol " << c.tol;
            if (!v) continue;
            EXPECT_DOUBLE_EQ(out.min[0], c.lo) << c.b0;
            EXPECT_DOUBLE_EQ(out.max[0], c.hi) << c.b0;
            EXPECT_EQ(out.min[1], 0.25);
            EXPECT_EQ(out.max[2], 1.0);
        }
    }
    // Uniting with a zero-extent box (a single point) grows on its one side.
    BBox p;
    kx_InitBBox(&p);
    const double pt[3] = {-2, 0.5, 3};
    kx_UpdateBBoxFromPoint(&p, pt);
    BBox u;
    ASSERT_EQ(kx_UniteBBoxes(&a, &p, &u), 1);
    EXPECT_EQ(u.min[0], -2.0);
    EXPECT_EQ(u.max[0], 1.0);
    EXPECT_EQ(u.min[1], 0.0);
    EXPECT_EQ(u.max[1], 1.0);
    EXPECT_EQ(u.max[2], 3.0);
    EXPECT_DOUBLE_EQ(kx_GetBBoxSize(&u), (3.0 + 1.0 + 3.0) / 3.0);
}

} // namespace
