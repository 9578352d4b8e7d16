// Extreme values in model records: a degree of 2^31 - 1 asks for an order
// past every control count and gets the largest order the controls allow
// (the order is the degree plus one, at most the count); extents near the
// largest double give the figures of the largest double.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <vector>

#include "support/kernel_fixture.h"

namespace {

using kxtest::build;
using kxtest::point;

class ExtremeValues : public kxtest::KernelTest {};

// Each parameter gives three consecutive doubles, so the result holds x, y, z triples in the order
// of t. EXPECT is used because gtest's fatal ASSERT macros need a function that returns void;
// after a failure the vector is still returned at full size.
std::vector<double> curveAt(kx_OBJ c, const std::vector<double> &t) {
    std::vector<double> out(3 * t.size());
    EXPECT_EQ(kx_EvalCurve(c, t.data(), int(t.size()), 0, 0, out.data()), 1);
    return out;
}

std::vector<double> graphAt(kx_OBJ g, const std::vector<double> &t) {
    std::vector<double> out(t.size());
    EXPECT_EQ(kx_EvalGraph(g, t.data(), int(t.size()), 0, out.data()), 1);
    return out;
}

TEST_F(ExtremeValues, HugeDegreesGiveTheLargestOrderTheControlsAllow) {
    const std::vector<double> t{0.0, 0.3, 0.5, 0.8, 1.0};
    // The prefix keeps the point names of the two curves apart, since both sets are built in one
    // model.
    const auto controls = [&](const char *p) {
        const std::string s(p);
        return std::vector<kxtest::Arg>{kx_DEFAULTOBJECT, point(model, (s + "0").c_str(), 0, 0, 0),
                                        point(model, (s + "1").c_str(), 1, 2, 0),
                                        point(model, (s + "2").c_str(), 4, 0, 1)};
    };
    kx_OBJ quadratic = build(model, "Q", "BCurve", controls("q"), {8, 1, 2}, {3});
    // Three controls allow order 3 at most, which degree 2 already reaches (2 + 1 = 3), so both
    // curves must be the same. INT_MAX + 1 does not fit an int, so the limit has to hold without
    // forming that sum.
    kx_OBJ huge = build(model, "H", "BCurve", controls("h"), {8, 1, INT_MAX}, {3});
    ASSERT_NE(huge, nullptr);
    ASSERT_TRUE(kx_ForceValidTable(huge));
    EXPECT_EQ(kx_GetObjectError(huge), 0);
    const std::vector<double> want = curveAt(quadratic, t), got = curveAt(huge, t);
    // Index i counts coordinates: i / 3 is the parameter and i % 3 the axis.
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-12) << i;

    // The graph takes plain numbers as controls and gives one value per parameter; three of them
    // again make degree 2 the highest.
    kx_OBJ g2 = build(model, "G2", "BGraph", {0.0, 0.9, 0.2}, {2}, {3});
    kx_OBJ gHuge = build(model, "GH", "BGraph", {0.0, 0.9, 0.2}, {INT_MAX}, {3});
    ASSERT_NE(gHuge, nullptr);
    const std::vector<double> gw = graphAt(g2, t), gg = graphAt(gHuge, t);
    for (size_t i = 0; i < gw.size(); ++i)
        EXPECT_NEAR(gg[i], gw[i], 1e-12) << i;
}

// The fuzz seeds hold the same records as model files: they load, and the
// curve evaluates as the quadratic through its three points.
TEST_F(ExtremeValues, SeedModelsWithHugeDegreesLoad) {
    const std::string seeds = std::string(KX_TEST_DATA_DIR) + "/models/seeds/";
    for (const char *file : {"huge_bcurve_degree.vz2", "huge_bgraph_order.vz2", "extreme_extents.vz2"}) {
        SCOPED_TRACE(file);
        kx_MODEL m = nullptr;
        ASSERT_EQ(kx_LoadModelFromFile((seeds + file).c_str(), nullptr, &m), 0);
        ASSERT_NE(m, nullptr);
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
            if (kx_IsSystemObject(o)) continue;
            EXPECT_TRUE(kx_ForceValidTable(o)) << kx_GetObjectName(o);
            EXPECT_EQ(kx_GetObjectError(o), 0) << kx_GetObjectName(o);
            if (kx_GetObjectType(o) == KX_TYPE_BCURVE) {
                // The reference curve goes into the fixture's model, not into m, so the list being
                // walked does not grow.
                kx_OBJ q = build(model, "Q", "BCurve",
                                 {kx_DEFAULTOBJECT, point(model, "a", 0, 0, 0), point(model, "b", 1, 2, 0),
                                  point(model, "c", 4, 0, 1)},
                                 {8, 1, 2}, {3});
                const std::vector<double> want = curveAt(q, {0.25, 0.6}), got = curveAt(o, {0.25, 0.6});
                for (size_t i = 0; i < want.size(); ++i)
                    EXPECT_NEAR(got[i], want[i], 1e-12) << i;
            }
        }
        kx_DestroyModel(m);
    }
}

TEST_F(ExtremeValues, ExtentsNearTheLargestDoubleHaveItsFigures) {
    const int places = kx_GetModelPlaces(model);
    // 1e308 has 309 digits before the point. The first two widths, hi - lo, overflow a double to
    // infinity. The last case fits the width, 9e307 with 308 digits, rather than the largest
    // coordinate, 1e308 with 309.
    struct Case {
        double lo, hi;
        int figures;
    } cases[] = {{-1e308, 1e308, 309}, {-DBL_MAX, DBL_MAX, 309}, {0, DBL_MAX, 309}, {-1e308, -1e307, 308}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lo);
        // The y and z extents stay at 1, so x alone decides the figures.
        BBox b{{c.lo, 0, 0}, {c.hi, 1, 1}, 1};
        kx_SetModelBBox(model, &b);
        double largest = 0;
        EXPECT_EQ(kx_GetModelSignificantFigures(model, &largest), c.figures + places);
        // An infinite or NaN result fails here; the lower bound below catches a value left at 0.
        EXPECT_LE(largest, DBL_MAX);
        EXPECT_GE(largest, 1e307);
    }
}

} // namespace
